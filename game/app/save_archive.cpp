/*
 * Reads a saved-game file's table and entry headers into memory and leaves the data on disk until
 * it is asked for. Changes touch only the entry list and mark it dirty. Write then pulls the
 * remaining data into memory, builds one image and puts it in the second file, and Commit moves
 * that file over the archive. The calls go Read, changes, Write, then Commit or AbortCommit, and
 * the destructor runs Write and Commit itself. The checksum functions let a caller know the new
 * file's sum before it is in place.
 */
#include "game/app/save_archive.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/io/byte_codec.h"
#include "engine/io/durable_file.h"
#include "engine/io/file_stream.h"
#include "engine/io/file_system.h"
#include "engine/io/stream.h"
#include "engine/platform/heap.h"

namespace {

// FileChecksum and BlockChecksum must cut at the same chunk size, since the CRC starts anew for
// each chunk and the sums of one content would otherwise differ.
constexpr int kChecksumChunk = 4096;

CString Joined(const CString& a, const char* b) {
  CString out;
  CString::Concat(out, a, CString(b));
  return out;
}

}  // namespace

CSaveArchiveEntry::~CSaveArchiveEntry() {
  if (data != nullptr) EngineFree(data);
  data = nullptr;
}

// Deleting an archive also writes and commits whatever is still unsaved in it.
void DeleteArchive(CSaveArchive*& archive) {
  delete archive;
  archive = nullptr;
}

void DeleteArchiveEntry(CSaveArchiveEntry*& entry) {
  delete entry;
  entry = nullptr;
}

std::uint16_t BlockChecksum(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint16_t sum = 0;
  for (std::size_t at = 0; at < size; at += kChecksumChunk) {
    // The last chunk may be short: 10000 bytes are summed as 4096, 4096 and 1808.
    const std::size_t chunk = size - at < kChecksumChunk ? size - at : kChecksumChunk;
    // The cast keeps the low 16 bits: 40000 + 30000 gives 4464.
    sum = static_cast<std::uint16_t>(sum + StreamCrc16(bytes + at, chunk));
  }
  return sum;
}

std::uint16_t FileChecksum(const CString& path) {
  CFileStream file;
  if (!file.Open(nullptr, path, kStreamRead)) return 0;
  const int size = file.Size();
  if (size <= 0) return 0;
  std::uint8_t chunk[kChecksumChunk];
  std::uint16_t sum = 0;
  for (;;) {
    const int got = file.Read(chunk, kChecksumChunk);
    if (got <= 0) break;
    sum = static_cast<std::uint16_t>(sum + StreamCrc16(chunk, static_cast<std::size_t>(got)));
    // A short read is taken as the end of the file, which saves one more read.
    if (got < kChecksumChunk) break;
  }
  return sum;
}

// ---------------------------------------------------------------- the archive

CSaveArchive::~CSaveArchive() {
  // Must come before Clear, which drops the entries. After an explicit Write that had changes,
  // loaded_ is 0 and this second Write does nothing.
  if (Write()) Commit();
  Clear();
}

void CSaveArchive::CloseFile() {
  if (file_ == nullptr) return;
  file_->Close();
  delete file_;
  file_ = nullptr;
}

CString CSaveArchive::SecondPath() const { return Joined(path_, kSecondFileSuffix); }

// Leaves loaded_, dirty_ and path_ alone, so Read and Damage set the flags themselves.
void CSaveArchive::Clear() {
  for (int i = 0; i < count_; ++i) DeleteArchiveEntry(entries_[i]);
  count_ = 0;
  CloseFile();
}

// Returns true so that Read can pass it on as success with an empty archive. With dirty_ at 0 the
// damaged file stays on disk until an entry is put.
bool CSaveArchive::Damage(const char* what) {
  std::fprintf(stderr, "quorl: saved games %s: %s; the next save replaces the file\n", path_.Text(), what);
  Clear();
  damaged_ = true;
  loaded_ = 1;
  dirty_ = 0;
  return true;
}

bool CSaveArchive::Read(const CString& path) {
  // A loaded archive is not read again, whatever the path. A Write with changes resets loaded_,
  // and only then does Read go back to the file.
  if (loaded_ != 0) return true;
  Clear();
  path_ = path;
  damaged_ = false;
  file_ = new (std::nothrow) CFileStream();
  if (file_ == nullptr) return false;
  if (!file_->Open(nullptr, path, kStreamRead)) {
    CloseFile();
    loaded_ = 1;
    dirty_ = 0;
    return true;
  }
  fileSize_ = file_->Size();
  std::int32_t rows = 0;
  if (file_->ReadInt32(&rows) != 4) return Damage("no entry count");
  if (rows < 0 || rows > kMaxTableRows) return Damage("entry count out of range");
  // The first byte after the table: 3 rows give 4 + 8 * 3 = 28, so an offset of 27 is refused. The
  // sum is 64-bit, like the other size checks here.
  const long long firstEntry = 4 + static_cast<long long>(kTableRowSize) * rows;
  for (int i = 0; i < rows; ++i) {
    std::int32_t size = 0;
    std::int32_t offset = 0;
    if (file_->ReadInt32(&size) != 4 || file_->ReadInt32(&offset) != 4) return Damage("short table");
    // The data cannot start inside the table, nor have a negative size.
    if (size < 0 || offset < firstEntry) return Damage("a table row points nowhere");
    auto* entry = new (std::nothrow) CSaveArchiveEntry();
    if (entry == nullptr) return Damage("out of memory");
    entry->dataSize = size;
    entry->entryOffset = offset;
    if (!AddEntry(entry)) {
      // The table did not take the entry, so the Clear inside Damage would not free it.
      delete entry;
      return Damage("too many entries");
    }
  }
  // A second pass, because the table is read in sequence and ReadEntryHeader moves the file
  // position.
  for (int i = 0; i < count_; ++i) {
    if (!ReadEntryHeader(i)) return Damage("an entry lies outside the file");
  }
  loaded_ = 1;
  dirty_ = 0;
  return true;
}

bool CSaveArchive::ReadEntryHeader(int i) {
  CSaveArchiveEntry* entry = Entry(i);
  if (entry == nullptr || file_ == nullptr || entry->entryOffset < 0) return false;
  if (!file_->Seek(entry->entryOffset, kSeekFromStart)) return false;
  std::int32_t key = 0;
  std::int32_t length = 0;
  if (file_->ReadInt32(&key) != 4 || file_->ReadInt32(&length) != 4) return false;
  if (length < 0 || length > kMaxNameLength) return false;
  // Worked out in 64 bits, as an offset near INT32_MAX would overflow. Offset 28 with a 5-byte
  // name puts the data at 41, and 100 data bytes then need a file of at least 141 bytes.
  const long long dataOffset = static_cast<long long>(entry->entryOffset) + kEntryHeaderSize + length;
  if (dataOffset + entry->dataSize > fileSize_ || dataOffset > INT32_MAX) return false;
  char name[kMaxNameLength + 1] = {};
  if (length > 0 && file_->Read(name, length) != length) return false;
  name[length] = '\0';
  entry->key = key;
  entry->name = CString(name);
  entry->dataOffset = static_cast<std::int32_t>(dataOffset);
  return true;
}

// The caller owns the copy and frees it with EngineFree. The size is zeroed first, so it reads 0
// after a failure.
std::uint8_t* CSaveArchive::GetData(int i, std::int32_t* size) {
  if (size != nullptr) *size = 0;
  CSaveArchiveEntry* entry = Entry(i);
  if (loaded_ == 0 || entry == nullptr || entry->dataSize < 0) return nullptr;
  auto* copy = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(entry->dataSize)));
  if (copy == nullptr) return nullptr;
  // A negative data offset marks data held in memory; otherwise it is read from the file, which
  // must still be open.
  if (entry->dataOffset < 0) {
    if (entry->dataSize > 0) {
      if (entry->data == nullptr) {
        EngineFree(copy);
        return nullptr;
      }
      std::memcpy(copy, entry->data, static_cast<std::size_t>(entry->dataSize));
    }
  } else if (file_ == nullptr || !file_->Seek(entry->dataOffset, kSeekFromStart) ||
             (entry->dataSize > 0 && file_->Read(copy, entry->dataSize) != entry->dataSize)) {
    EngineFree(copy);
    return nullptr;
  }
  if (size != nullptr) *size = entry->dataSize;
  return copy;
}

// On success the table owns the entry. Neither duplicate keys nor dirty_ are handled here; Put
// does both.
bool CSaveArchive::AddEntry(CSaveArchiveEntry* entry) {
  if (entry == nullptr || count_ >= kMaxEntries) return false;
  entries_[count_++] = entry;
  return true;
}

CSaveArchiveEntry* CSaveArchive::FindEntry(int key) const {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i]->key == key) return entries_[i];
  }
  return nullptr;
}

int CSaveArchive::IndexOf(const CSaveArchiveEntry* entry) const {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i] == entry) return i;
  }
  return -1;
}

void CSaveArchive::RemoveEntry(CSaveArchiveEntry* entry) {
  const int at = IndexOf(entry);
  if (at < 0) return;
  DeleteArchiveEntry(entries_[at]);
  // Closes the gap and keeps the order: A, B, C without B becomes A, C. Indexes after the removed
  // entry drop by one.
  for (int i = at; i + 1 < count_; ++i) entries_[i] = entries_[i + 1];
  entries_[--count_] = nullptr;
  dirty_ = 1;
}

void CSaveArchive::RemoveKey(int key) {
  if (CSaveArchiveEntry* entry = FindEntry(key)) RemoveEntry(entry);
}

bool CSaveArchive::Put(int key, void* data, int size, const CString& name) {
  // Removing first frees a slot, so a key can be replaced even when all 99 are in use.
  RemoveKey(key);
  auto* entry = count_ < kMaxEntries && size >= 0 ? new (std::nothrow) CSaveArchiveEntry() : nullptr;
  if (entry == nullptr) {
    if (data != nullptr) EngineFree(data);
    return false;
  }
  entry->key = key;
  // Longer names could not be read back.
  if (name.Length() > kMaxNameLength) {
    char cut[kMaxNameLength + 1] = {};
    std::memcpy(cut, name.Text(), kMaxNameLength);
    entry->name = CString(cut);
  } else {
    entry->name = name;
  }
  entry->data = static_cast<std::uint8_t*>(data);
  entry->dataSize = size;
  AddEntry(entry);
  dirty_ = 1;
  return true;
}

bool CSaveArchive::Write() {
  if (loaded_ == 0 || dirty_ == 0) {
    CloseFile();
    return true;
  }
  // Every entry's data first: one that cannot be fetched is dropped here, rather than
  // written short or carried into every later save.
  for (int i = 0; i < count_;) {
    std::int32_t size = 0;
    std::uint8_t* data = GetData(i, &size);
    if (data == nullptr) {
      std::fprintf(stderr, "quorl: saved games %s: entry %d cannot be read and is dropped\n", path_.Text(),
                   entries_[i]->key);
      RemoveEntry(entries_[i]);
      continue;
    }
    // GetData returned a fresh copy, so the older block would leak. From here on the entry no
    // longer depends on the file.
    if (entries_[i]->data != nullptr) EngineFree(entries_[i]->data);
    entries_[i]->data = data;
    entries_[i]->dataSize = size;
    entries_[i]->dataOffset = -1;
    ++i;
  }
  CloseFile();
  // Cleared before the failure exits below, so the destructor does not try a failed write again.
  loaded_ = 0;

  // Two entries with names of 5 and 0 bytes and data of 100 and 20 take 20 + 113 + 28 = 161 bytes.
  // Their offsets are 20 and 133.
  long long total = 4 + static_cast<long long>(kTableRowSize) * count_;
  for (int i = 0; i < count_; ++i) total += kEntryHeaderSize + entries_[i]->name.Length() + entries_[i]->dataSize;
  if (total > INT32_MAX) {
    std::fprintf(stderr, "quorl: saved games %s: too large to write\n", path_.Text());
    return false;
  }
  auto* image = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(total)));
  if (image == nullptr) return false;
  CByteWriter out(image, static_cast<std::size_t>(total));
  out.I32(0, count_);
  // Cannot overflow in the loop, because the total has been checked against INT32_MAX.
  std::int32_t offset = 4 + kTableRowSize * count_;
  for (int i = 0; i < count_; ++i) {
    const CSaveArchiveEntry* entry = entries_[i];
    const int length = entry->name.Length();
    // Row i holds its size at 4 + 8i and its offset at 8 + 8i, so row 1 uses bytes 12 and 16.
    out.I32(4 + static_cast<std::size_t>(kTableRowSize) * i, entry->dataSize);
    out.I32(8 + static_cast<std::size_t>(kTableRowSize) * i, offset);
    out.I32(static_cast<std::size_t>(offset), entry->key);
    out.I32(static_cast<std::size_t>(offset) + 4, length);
    if (length > 0) std::memcpy(image + offset + kEntryHeaderSize, entry->name.Text(), static_cast<std::size_t>(length));
    if (entry->dataSize > 0) {
      std::memcpy(image + offset + kEntryHeaderSize + length, entry->data, static_cast<std::size_t>(entry->dataSize));
    }
    offset += kEntryHeaderSize + length + entry->dataSize;
  }
  const bool written = WriteTempFileDurably(SecondPath(), image, static_cast<std::size_t>(total));
  pendingChecksum_ = BlockChecksum(image, static_cast<std::size_t>(total));
  EngineFree(image);
  if (!written) {
    std::fprintf(stderr, "quorl: saved games %s not written; the old file is kept\n", path_.Text());
    return false;
  }
  commitPending_ = true;
  dirty_ = 0;
  return true;
}

bool CSaveArchive::Commit() {
  if (!commitPending_) return true;
  // Cleared before the attempt, so a failed replacement is not repeated by the destructor.
  commitPending_ = false;
  if (!ReplaceFileDurably(SecondPath(), path_)) return false;
  damaged_ = false;
  return true;
}

void CSaveArchive::AbortCommit() {
  if (!commitPending_) return;
  commitPending_ = false;
  CFileStream remover;
  remover.DeleteFile(SecondPath());
}
