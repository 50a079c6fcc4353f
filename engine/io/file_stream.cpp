/*
 * Reads, writes and seeks in an open file through the replaceable FileSystem(), keeping its own
 * position and a cached size beside the handle. Open stores the converted path and the mode,
 * because Reopen needs both to get a new handle after a failure. Read and Seek go through retries,
 * then Reopen, then one last try at an absolute position; Write has no such recovery. A negative
 * handle marks the stream closed, and a failed Reopen leaves it so until the next successful Open.
 */
#include "engine/io/file_stream.h"

#include <climits>

#include "engine/io/file_system.h"

namespace {

// Access from the read and write bits; the file must exist unless only the create bit
// asks for a new one.
int FileSystemMode(int mode, bool allowCreate) {
  int fsMode = 0;
  if (mode & kStreamRead) fsMode |= CFileSystem::kRead;
  if (mode & kStreamWrite) fsMode |= CFileSystem::kWrite;
  // Reading demands an existing file even with the create bit: write and create give kWrite |
  // kCreate, while read, write and create give kRead | kWrite.
  bool mustExist = (mode & kStreamRead) || ((mode & kStreamWrite) && !(mode & kStreamCreate));
  if (!mustExist && allowCreate) fsMode |= CFileSystem::kCreate;
  return fsMode;
}

}  // namespace

bool ToFileSystemPath(const CString& path, std::u16string* out) {
  char16_t* wide = nullptr;
  if (AnsiToWide(path.CStr(), &wide) != kResultOk) return false;
  // A successful conversion may still give no text; that counts as an empty path, which Open and
  // DeleteFile refuse themselves.
  if (wide == nullptr) {
    out->clear();
    return true;
  }
  out->assign(wide);
  FreeWideText(wide);
  return true;
}

CFileStream::~CFileStream() { Close(); }

bool CFileStream::Open(CApplication* /*application*/, const CString& path, int mode) {
  // Closing comes before the checks, so a refused path or mode also costs the stream its earlier
  // file.
  Close();
  std::u16string widePath;
  if (!ToFileSystemPath(path, &widePath) || widePath.empty()) return false;
  if ((mode & (kStreamRead | kStreamWrite)) == 0) return false;
  int handle = FileSystem().Open(widePath, FileSystemMode(mode, true));
  if (handle < 0) return false;
  handle_ = handle;
  path_.Assign(path);
  widePath_ = widePath;
  mode_ = mode;
  position_ = 0;
  cachedSize_ = -1;
  return IsOpen();
}

void CFileStream::Close() {
  if (handle_ >= 0) FileSystem().Close(handle_);
  handle_ = -1;
  cachedSize_ = -1;
  position_ = 0;
}

int CFileStream::Size() {
  if (!IsOpen()) return 0;
  if (cachedSize_ < 0) {
    long long size = FileSystem().Size(handle_);
    // A failure or a size beyond int is not cached, so the next call asks again.
    if (size < 0 || size > INT_MAX) return -1;
    cachedSize_ = static_cast<int>(size);
  }
  return cachedSize_;
}

bool CFileStream::Reopen() {
  CFileSystem& fs = FileSystem();
  fs.Close(handle_);
  handle_ = -1;
  // Never with the create bit: opening a file that is being written "anew" would
  // throw away what was already written.
  int fsMode = FileSystemMode(mode_, false);
  for (int attempt = 0; attempt < kReopenAttempts; ++attempt) {
    int handle = fs.Open(widePath_, fsMode);
    if (handle >= 0) {
      handle_ = handle;
      cachedSize_ = -1;
      return true;
    }
    // The pause follows the last failed attempt too: four failures take 4 x 500 ms before the
    // stream is given up.
    fs.Sleep(kRetryWaitMs);
  }
  position_ = 0;
  cachedSize_ = -1;
  return false;
}

long long CFileStream::ReadLoop(void* buffer, int count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  long long total = 0;
  while (total < count) {
    long long got = FileSystem().Read(handle_, bytes + total, static_cast<std::size_t>(count - total));
    // Bytes already read win over the error and are returned as a short count. A result of -1
    // therefore means that nothing arrived, and Read may fill the buffer again from its start.
    if (got < 0) return total > 0 ? total : -1;
    if (got == 0) break;  // end of the file
    total += got;
  }
  return total;
}

int CFileStream::Read(void* buffer, int count) {
  if (!IsOpen() || count < 0 || (buffer == nullptr && count > 0)) return -1;
  if (count == 0) return 0;
  CFileSystem& fs = FileSystem();
  int start = position_;
  long long got = ReadLoop(buffer, count);
  // Up to four retries, with 2 seconds of pauses, come before the file is opened again.
  for (int retry = 0; got < 0 && retry < kReadRetries; ++retry) {
    fs.Sleep(kRetryWaitMs);
    got = ReadLoop(buffer, count);
  }
  if (got < 0) {
    if (!Reopen()) {
      fs.ShowMessage(kRestoreFailedMessage);
      return -1;
    }
    // Reopen does not restore the place in the file, so the start saved before the first try is
    // set again before reading.
    if (fs.Seek(handle_, start, CFileSystem::kFromStart) != start) {
      fs.ShowMessage(kRestoreFailedMessage);
      return -1;
    }
    got = ReadLoop(buffer, count);
    if (got < 0) {
      fs.ShowMessage(kRestoreFailedMessage);
      return -1;
    }
    fs.ShowMessage(kRestoredMessage);
  }
  position_ = start + static_cast<int>(got);
  return static_cast<int>(got);
}

bool CFileStream::Seek(int offset, int origin) {
  if (!IsOpen()) return false;
  // Wider than int, so that adding the position or the size cannot overflow before the range
  // check.
  long long target = offset;
  if (origin & kSeekFromStart) {
  } else if (origin & kSeekFromCurrent) {
    target += position_;
  } else if (origin & kSeekFromEnd) {
    int size = Size();
    if (size < 0) return false;
    // The offset is added, so going back from the end takes a negative one: -22 in a file of 1000
    // bytes gives 978.
    target += size;
  }
  // A target before the start is the caller's mistake, not a fault of the medium:
  // no retries, no message.
  if (target < 0 || target > INT_MAX) return false;
  CFileSystem& fs = FileSystem();
  // Each origin has become a distance from the start by now, so the same target holds for a retry
  // and for the handle Reopen gets.
  for (int attempt = 0; attempt < kSeekAttempts; ++attempt) {
    if (attempt > 0) fs.Sleep(kRetryWaitMs);
    if (fs.Seek(handle_, target, CFileSystem::kFromStart) == target) {
      position_ = static_cast<int>(target);
      return true;
    }
  }
  if (!Reopen() || fs.Seek(handle_, target, CFileSystem::kFromStart) != target) {
    fs.ShowMessage(kSeekFailedMessage);
    return false;
  }
  position_ = static_cast<int>(target);
  return true;
}

int CFileStream::Write(const void* buffer, int count) {
  if (!IsOpen() || count < 0 || (buffer == nullptr && count > 0)) return -1;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  int total = 0;
  while (total < count) {
    long long put = FileSystem().Write(handle_, bytes + total, static_cast<std::size_t>(count - total));
    // Zero ends the loop as well; otherwise a file system that takes no bytes would keep it
    // running.
    if (put <= 0) break;
    total += static_cast<int>(put);
  }
  if (total > 0) {
    position_ += total;
    cachedSize_ = -1;  // the file may have grown
  }
  if (total == 0 && count > 0) return -1;
  return total;
}

void CFileStream::DeleteFile(const CString& path) {
  std::u16string widePath;
  if (ToFileSystemPath(path, &widePath) && !widePath.empty()) FileSystem().Delete(widePath);
}

bool CFileStream::Sync() { return IsOpen() && FileSystem().Sync(handle_); }
