// Files for the engine: its paths keep '\' and become host paths only here.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "host/host.h"

namespace host {

// A path without a backslash comes back unchanged, so converting twice does no harm; MakeDirectory
// relies on this when it hands its converted path to IsDirectory.
std::string ToHostPath(const std::string& enginePath) {
  std::string path = enginePath;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string ToEnginePath(const std::string& hostPath) {
  std::string path = hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// Returns a descriptor the caller must close, or -1. kFileCreate empties an existing file unless
// kFileExclusive is set too, which makes the call fail instead; kFileExclusive without kFileCreate
// has no effect.
int FileOpen(const std::string& enginePath, int mode) {
  const bool read = (mode & kFileRead) != 0;
  const bool write = (mode & kFileWrite) != 0;
  if (!read && !write) return -1;
  int flags = O_CLOEXEC | (read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY);
  if ((mode & kFileCreate) != 0) {
    if (!write) return -1;  // creating or truncating needs write access
    flags |= O_CREAT | O_TRUNC;
    if ((mode & kFileExclusive) != 0) flags |= O_EXCL;
  }
  const std::string path = ToHostPath(enginePath);
  int fd;
  do {
    fd = open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  // A folder opens for reading here, but is no file: every read of it would fail.
  struct stat info {};
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    // Set after close, which may change errno itself.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

// Reads on until size bytes have arrived or the file ends, so a count below size usually means the
// end. An error after some bytes still returns those bytes; -1 means that none were read.
long long FileRead(int fd, void* buffer, std::size_t size) {
  if (fd < 0 || (buffer == nullptr && size > 0)) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = read(fd, static_cast<char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return done > 0 ? static_cast<long long>(done) : -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

// Returns size or -1, nothing between. After -1, part of the data may already be in the file.
long long FileWrite(int fd, const void* buffer, std::size_t size) {
  if (fd < 0 || (buffer == nullptr && size > 0)) return -1;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, static_cast<const char*>(buffer) + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;  // a short write is a failed write: the data is not all there
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long long>(done);
}

long long FileSeek(int fd, long long offset, int origin) {
  const int whence = origin == kSeekCurrent ? SEEK_CUR : origin == kSeekEnd ? SEEK_END : SEEK_SET;
  // An unknown origin falls through to SEEK_SET above, so it has to be refused before lseek moves
  // the position.
  if (origin != kSeekStart && origin != kSeekCurrent && origin != kSeekEnd) return -1;
  const off_t at = lseek(fd, static_cast<off_t>(offset), whence);
  return at < 0 ? -1 : static_cast<long long>(at);
}

// Asks the file system instead of seeking to the end, so the read and write position stays put.
long long FileSize(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return -1;
  return static_cast<long long>(info.st_size);
}

bool FileSync(int fd) { return fsync(fd) == 0; }

bool FileClose(int fd) { return fd >= 0 && close(fd) == 0; }

bool FileDelete(const std::string& enginePath) { return unlink(ToHostPath(enginePath).c_str()) == 0; }

// An existing target file is replaced in one step, but a rename across file systems fails.
bool FileRename(const std::string& fromEnginePath, const std::string& toEnginePath) {
  return std::rename(ToHostPath(fromEnginePath).c_str(), ToHostPath(toEnginePath).c_str()) == 0;
}

// True for folders too; IsDirectory tells them apart.
bool FileExists(const std::string& enginePath) {
  struct stat info {};
  return stat(ToHostPath(enginePath).c_str(), &info) == 0;
}

bool IsDirectory(const std::string& enginePath) {
  struct stat info {};
  return stat(ToHostPath(enginePath).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool MakeDirectory(const std::string& enginePath) {
  std::string path = ToHostPath(enginePath);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return false;
  // Parents first, so a fresh home's ~/.local/share/quorl can be made in one call.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    // The search starts at 1 to pass over the root's slash: "/a/b/c" makes "/a", then "/a/b", and
    // the last part follows after the loop.
    const std::string parent = path.substr(0, slash);
    if (mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) break;
  }
  mkdir(path.c_str(), 0755);
  // The results of mkdir are not the answer: a folder that already existed counts as success,
  // while a plain file of that name gives false.
  return IsDirectory(path);
}

// Syncing a file does not by itself secure its name. Syncing the folder after a create or rename
// makes the entry last through a power loss.
bool SyncDirectory(const std::string& enginePath) {
  const int fd = open(ToHostPath(enginePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
}

}  // namespace host
