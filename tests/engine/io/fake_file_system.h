// An in-memory file system for the io tests, with faults a test can script and a
// record of the waits and messages the streams produce.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/io/file_system.h"

// Constructing one installs it through SetFileSystem, so code under test reaches it without being
// handed a pointer. Calls on files pass through Fault first, before any state changes, so an
// injected failure leaves the stored bytes alone. IsFolder, Sleep and ShowMessage bypass Fault and
// do not shift the call numbers.
class CFakeFileSystem : public CFileSystem {
 public:
  // Holds the path and not the bytes, so handles on the same path see each other's writes, each at
  // its own position.
  struct OpenFile {
    std::u16string path;
    int mode = 0;
    long long position = 0;
  };

  CFakeFileSystem() { previous_ = SetFileSystem(this); }
  // Puts back the file system found at construction, so nested fakes must be destroyed in reverse
  // order.
  ~CFakeFileSystem() override { SetFileSystem(previous_); }
  // A copy's destructor would reinstall the previous file system while the original is still in
  // use.
  CFakeFileSystem(const CFakeFileSystem&) = delete;
  CFakeFileSystem& operator=(const CFakeFileSystem&) = delete;

  // ---- the files
  std::map<std::u16string, std::string> files;
  // Entries need the trailing backslash, as in "\Save\", because InReadOnlyFolder keeps it when it
  // cuts the path.
  std::set<std::u16string> readOnlyFolders;  // nothing is created, replaced or removed there
  std::set<std::u16string> folders;          // folders standing where files may be looked for

  // ---- scripted faults: the next N calls of that kind fail
  int failReads = 0;
  int failOpens = 0;
  int failSeeks = 0;
  int failWrites = 0;
  // Each write moves at most this many bytes (0: no limit).
  std::size_t writeChunk = 0;
  // Every call counts; the call with this number fails (-1: none).
  int failCall = -1;
  // From this call on everything fails, as if the process had died (-1: never).
  int crashAtCall = -1;

  // ---- what happened
  int calls = 0;
  // Entry i names call i, counted from 0, failed calls included.
  std::vector<std::string> log;
  std::vector<std::uint32_t> sleeps;
  std::vector<std::u16string> messages;
  // An entry stays until Close, so a test can find leaked handles here.
  std::map<int, OpenFile> open;

  // Widens char by char without decoding, so test paths should be plain ASCII.
  static std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }
  void Put(const std::string& path, const std::string& bytes) { files[Wide(path)] = bytes; }
  bool Has(const std::string& path) const { return files.count(Wide(path)) != 0; }
  std::string Get(const std::string& path) const {
    auto found = files.find(Wide(path));
    return found == files.end() ? std::string() : found->second;
  }

  int Open(const std::u16string& path, int mode) override {
    // Fault comes first so that the call is counted and logged even when failOpens refuses it; a
    // call Fault refuses does not use up failOpens.
    if (Fault("open") || Take(failOpens)) return -1;
    bool exists = files.count(path) != 0;
    if (mode & kCreate) {
      if (InReadOnlyFolder(path)) return -1;
      // Creating empties an existing file at once, before any write, so the old content is already
      // lost if a later step fails.
      files[path].clear();
    } else if (!exists) {
      return -1;
    } else if ((mode & kWrite) && InReadOnlyFolder(path)) {
      return -1;
    }
    int handle = nextHandle_++;
    open[handle] = {path, mode, 0};
    return handle;
  }

  long long Read(int handle, void* buffer, std::size_t size) override {
    if (Fault("read") || Take(failReads)) return -1;
    auto file = open.find(handle);
    if (file == open.end() || !(file->second.mode & kRead)) return -1;
    const std::string& bytes = files[file->second.path];
    long long position = file->second.position;
    // A seek may leave the position beyond the end. Returning here also keeps the unsigned
    // subtraction below from wrapping.
    if (position >= static_cast<long long>(bytes.size())) return 0;
    std::size_t n = std::min(size, bytes.size() - static_cast<std::size_t>(position));
    std::memcpy(buffer, bytes.data() + position, n);
    file->second.position += static_cast<long long>(n);
    return static_cast<long long>(n);
  }

  long long Write(int handle, const void* buffer, std::size_t size) override {
    if (Fault("write") || Take(failWrites)) return -1;
    auto file = open.find(handle);
    if (file == open.end() || !(file->second.mode & kWrite)) return -1;
    // A short write is a success, and the caller must loop: 35 bytes with a chunk of 8 return 8,
    // 8, 8, 8 and 3.
    std::size_t n = writeChunk != 0 ? std::min(size, writeChunk) : size;
    std::string& bytes = files[file->second.path];
    std::size_t position = static_cast<std::size_t>(file->second.position);
    // Grows the file only when the write passes its end, filling a gap with zero bytes; an
    // overwrite in the middle keeps the tail.
    if (bytes.size() < position + n) bytes.resize(position + n);
    std::memcpy(&bytes[position], buffer, n);
    file->second.position += static_cast<long long>(n);
    return static_cast<long long>(n);
  }

  long long Seek(int handle, long long offset, int origin) override {
    if (Fault("seek") || Take(failSeeks)) return -1;
    auto file = open.find(handle);
    if (file == open.end()) return -1;
    // An origin other than start or current counts from the end of the file. A target before byte
    // 0 is refused and the position stays; one past the end is accepted.
    long long base = origin == kFromStart     ? 0
                     : origin == kFromCurrent ? file->second.position
                                              : static_cast<long long>(files[file->second.path].size());
    if (base + offset < 0) return -1;
    file->second.position = base + offset;
    return file->second.position;
  }

  long long Size(int handle) override {
    if (Fault("size")) return -1;
    auto file = open.find(handle);
    if (file == open.end()) return -1;
    return static_cast<long long>(files[file->second.path].size());
  }

  bool Sync(int handle) override { return !Fault("sync") && open.count(handle) != 0; }

  bool Close(int handle) override {
    // A close always lets go of the handle, as the system's does.
    bool ok = !Fault("close");
    // The erase stands left of && so that it runs even when the close is made to fail.
    return open.erase(handle) != 0 && ok;
  }

  bool Delete(const std::u16string& path) override {
    if (Fault("delete") || InReadOnlyFolder(path)) return false;
    return files.erase(path) != 0;
  }

  // Replaces an existing target in one step. All checks come before the first change, so a failed
  // rename leaves both files as they were.
  bool Rename(const std::u16string& from, const std::u16string& to) override {
    if (Fault("rename") || InReadOnlyFolder(from) || InReadOnlyFolder(to)) return false;
    auto found = files.find(from);
    if (found == files.end()) return false;
    // The bytes are copied out first because erase invalidates found; this also keeps the file
    // when from and to are equal.
    std::string bytes = found->second;
    files.erase(found);
    files[to] = bytes;
    return true;
  }

  bool SyncFolder(const std::u16string&) override { return !Fault("syncfolder"); }
  bool IsFolder(const std::u16string& path) override { return folders.count(path) != 0; }

  void Sleep(std::uint32_t ms) override { sleeps.push_back(ms); }
  void ShowMessage(const char16_t* text) override { messages.emplace_back(text); }

 private:
  // With failCall = 3 only the fourth call fails; with crashAtCall = 3 the fourth and all later
  // ones do.
  bool Fault(const char* what) {
    int call = calls++;
    log.emplace_back(what);
    return call == failCall || (crashAtCall >= 0 && call >= crashAtCall);
  }
  // Uses up one scripted failure; at zero or below the call goes ahead and the counter stays.
  static bool Take(int& counter) {
    if (counter <= 0) return false;
    --counter;
    return true;
  }
  // Looks at the immediate folder only: "\Save\a.sav" gives "\Save\", a path without a backslash
  // gives the empty string. Subfolders need entries of their own.
  bool InReadOnlyFolder(const std::u16string& path) const {
    std::size_t slash = path.find_last_of(u'\\');
    std::u16string folder = slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
    return readOnlyFolders.count(folder) != 0;
  }

  CFileSystem* previous_ = nullptr;
  // Handles count up and are not reused, so a closed one is not found again and its calls fail.
  int nextHandle_ = 3;
};
