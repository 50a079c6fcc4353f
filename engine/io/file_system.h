// The file system as the streams see it: one small interface whose default calls the
// host, so tests can put a scripted one in its place (failing reads, failing reopens,
// short writes) together with a fake sleeper and a recorded message sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CFileSystem {
 public:
  // Open modes (combined).
  static constexpr int kRead = 1;
  static constexpr int kWrite = 2;
  static constexpr int kCreate = 4;  // create, or empty an existing file
  // Seek origins.
  static constexpr int kFromStart = 0;
  static constexpr int kFromCurrent = 1;
  static constexpr int kFromEnd = 2;

  virtual ~CFileSystem();

  // Paths are engine paths ('\' separators) in 16-bit text. Handles: -1 = none.
  virtual int Open(const std::u16string& path, int mode);
  // Bytes moved, or -1 on failure.
  virtual long long Read(int handle, void* buffer, std::size_t size);
  virtual long long Write(int handle, const void* buffer, std::size_t size);
  // The new position from the start, or -1.
  virtual long long Seek(int handle, long long offset, int origin);
  virtual long long Size(int handle);
  virtual bool Sync(int handle);
  virtual bool Close(int handle);
  virtual bool Delete(const std::u16string& path);
  // Replaces an existing target in one step.
  virtual bool Rename(const std::u16string& from, const std::u16string& to);
  virtual bool SyncFolder(const std::u16string& path);
  // A folder stands at the path (where a file may be expected).
  virtual bool IsFolder(const std::u16string& path);

  // The pause between recovery attempts.
  virtual void Sleep(std::uint32_t ms);
  // A message the user must see (the recovery's reports).
  virtual void ShowMessage(const char16_t* text);
};

// The file system in use; the host's unless a test put another in place.
CFileSystem& FileSystem();
// Puts fileSystem in place (null: the host's again); answers the one it replaces.
CFileSystem* SetFileSystem(CFileSystem* fileSystem);
