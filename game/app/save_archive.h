// The saved-game archive: one small file of keyed entries ("saveresume.sav"), read by
// its table, changed in memory and written whole as a second file that then takes
// the first one's place. CSaveSlots wraps one archive for the application: the file
// name, the checksum the options record keeps of the file, and entries as streams.
//
// File (little-endian int32): N (0..100, at most 99 used); N rows of data size and
// entry offset; then each entry: key, name length L (0..98), L name bytes, the data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/io/string.h"

class CFileStream;
class CGameApp;
class CMemoryStream;
class CStream;

class CSaveArchiveEntry {
 public:
  CSaveArchiveEntry() = default;
  virtual ~CSaveArchiveEntry();
  CSaveArchiveEntry(const CSaveArchiveEntry&) = delete;
  CSaveArchiveEntry& operator=(const CSaveArchiveEntry&) = delete;

  std::int32_t key = 0;
  CString name;
  std::int32_t entryOffset = -1;  // -1: made in memory
  std::int32_t dataOffset = -1;   // -1: the data is held in memory
  std::uint8_t* data = nullptr;   // EngineAlloc block, owned
  std::int32_t dataSize = 0;
};

// The 16-bit wrapping sum of StreamCrc16 over each 4096-byte chunk of the file; 0 for a
// missing or empty file.
std::uint16_t FileChecksum(const CString& path);
// The same sum over bytes held in memory.
std::uint16_t BlockChecksum(const void* data, std::size_t size);

class CSaveArchive {
 public:
  static constexpr int kMaxEntries = 99;
  static constexpr int kMaxTableRows = 100;
  static constexpr int kMaxNameLength = 98;
  static constexpr int kTableRowSize = 8;
  static constexpr int kEntryHeaderSize = 8;
  // The second file's name: the archive's with this added.
  static constexpr char kSecondFileSuffix[] = "2";

  CSaveArchive() = default;
  // Writes what changed (and puts it in place), then clears.
  virtual ~CSaveArchive();
  CSaveArchive(const CSaveArchive&) = delete;
  CSaveArchive& operator=(const CSaveArchive&) = delete;

  // Reads the table of the file at path. A missing file is an empty archive; a damaged
  // one is reported and read as empty, to be replaced by the next write. False only
  // when no file stream can be made.
  bool Read(const CString& path);
  // The first half of a write: when loaded and changed, the whole new archive goes to
  // the second file, on the medium. True when there was nothing to write or the second
  // file is ready; false (the old file untouched) when it could not be made. The
  // archive must be read again afterwards.
  bool Write();
  // The second half: the second file replaces the archive. True when nothing was
  // pending or the new file is in place.
  bool Commit();
  // Forgets a pending second file (it is removed).
  void AbortCommit();
  bool CommitPending() const { return commitPending_; }
  // The checksum the archive's file will have once the pending file is in place.
  std::uint16_t PendingChecksum() const { return pendingChecksum_; }

  // Replaces any entry of the key by a new in-memory one that owns data (EngineAlloc);
  // false, the data freed, when 99 entries remain after the removal.
  bool Put(int key, void* data, int size, const CString& name);
  bool AddEntry(CSaveArchiveEntry* entry);
  CSaveArchiveEntry* FindEntry(int key) const;
  int IndexOf(const CSaveArchiveEntry* entry) const;
  void RemoveEntry(CSaveArchiveEntry* entry);
  void RemoveKey(int key);
  // Reads entry i's key and name at its entry offset and checks that its data lies
  // inside the file.
  bool ReadEntryHeader(int i);
  // A new EngineAlloc copy of entry i's data (its size in *size), or null.
  std::uint8_t* GetData(int i, std::int32_t* size);
  void Clear();

  int Count() const { return count_; }
  CSaveArchiveEntry* Entry(int i) const { return i >= 0 && i < count_ ? entries_[i] : nullptr; }
  bool Loaded() const { return loaded_ != 0; }
  bool Dirty() const { return dirty_ != 0; }
  // The file read was damaged: the next write replaces it.
  bool Damaged() const { return damaged_; }
  const CString& Path() const { return path_; }

 private:
  // A damaged file: nothing of it is kept, and the next write replaces it.
  bool Damage(const char* what);
  void CloseFile();
  CString SecondPath() const;

  std::int32_t count_ = 0;
  CSaveArchiveEntry* entries_[kMaxEntries] = {};
  CFileStream* file_ = nullptr;
  CString path_;
  std::uint8_t loaded_ = 0;
  std::uint8_t dirty_ = 0;
  bool damaged_ = false;
  long long fileSize_ = 0;
  bool commitPending_ = false;
  std::uint16_t pendingChecksum_ = 0;
};

class CSaveSlots {
 public:
  // The archive file's extension.
  static constexpr char kExtension[] = ".sav";

  explicit CSaveSlots(CGameApp* application) : app_(application) {}
  virtual ~CSaveSlots();
  CSaveSlots(const CSaveSlots&) = delete;
  CSaveSlots& operator=(const CSaveSlots&) = delete;

  // path = name + ".sav". A file whose checksum is not the options' is deleted (unless
  // it is the finished second file of a save cut short, which is then put in place);
  // then the archive reads the path.
  bool Open(const CString& name);
  // Writes what changed and keeps the options' checksum in step with the file: the
  // options file is written before the new archive replaces the old one and again
  // whenever the checksum changes, so a kill at any point leaves a file that the next
  // start accepts. False when a change could not be written (the old file is kept).
  bool Close();

  CMemoryStream* Get(int key);
  bool Put(int key, CStream* stream, const CString& name);
  bool Add(int key, CStream* stream, const CString& name);
  CString EntryName(int key) const;
  bool IsEmpty(int key) const;
  void Delete(int key);

  bool VerifyChecksum(const CString& path);
  void StoreChecksum(const CString& path);
  CSaveArchive* Archive() const { return archive_; }
  const CString& Path() const { return path_; }

 private:
  std::uint16_t StoredChecksum() const;
  // Sets the options' checksum and writes the options file when it changed.
  bool SetStoredChecksum(std::uint16_t checksum);

  CString path_;
  CGameApp* app_ = nullptr;
  CSaveArchive* archive_ = nullptr;
};

void DeleteArchive(CSaveArchive*& archive);
void DeleteArchiveEntry(CSaveArchiveEntry*& entry);
void DeleteSaveSlots(CSaveSlots*& slots);
