/*
 * Saves a block in a fixed order: create the temporary file, write it, sync, close, rename over
 * the target, sync the folder. WriteFileDurably runs the whole chain; the other two public
 * functions each run one half through the same WriteTemp and Replace. A step runs only if the one
 * before it succeeded, so the target isn't touched until the new bytes are synced and closed.
 */
#include "engine/io/durable_file.h"

#include <cstdio>

#include "engine/io/file_stream.h"
#include "engine/io/file_system.h"

namespace {

// The folder part of an engine path, for the folder's own fsync.
std::u16string FolderOf(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u'\\');
  if (slash == std::u16string::npos) return u".";
  if (slash == 0) return u"\\";
  return path.substr(0, slash);
}

// Pass -1 as the handle when none was opened or Close has already been called on it. The false
// result lets callers return this call directly.
bool Fail(CFileSystem& fs, int handle, const std::u16string& temp, const CString& path,
          const char* step) {
  if (handle >= 0) fs.Close(handle);
  fs.Delete(temp);
  std::fprintf(stderr, "quorl: saving %s failed at %s\n", path.Text(), step);
  return false;
}

bool WriteTemp(const std::u16string& temp, const CString& reportedPath, const void* data,
               std::size_t size) {
  CFileSystem& fs = FileSystem();
  int handle = fs.Open(temp, CFileSystem::kWrite | CFileSystem::kCreate);
  if (handle < 0) return Fail(fs, -1, temp, reportedPath, "create");
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t written = 0;
  while (written < size) {
    long long put = fs.Write(handle, bytes + written, size - written);
    // A short write is fine: with size 10 and a first put of 6, the next round asks for 4 bytes
    // from offset 6. Zero counts as failure, or the loop could spin forever.
    if (put <= 0 || static_cast<std::size_t>(put) > size - written)
      return Fail(fs, handle, temp, reportedPath, "write");
    written += static_cast<std::size_t>(put);
  }
  // Must come before the rename, or a power cut could leave the target's name on incomplete data.
  if (!fs.Sync(handle)) return Fail(fs, handle, temp, reportedPath, "sync");
  if (!fs.Close(handle)) return Fail(fs, -1, temp, reportedPath, "close");
  return true;
}

bool Replace(const std::u16string& temp, const std::u16string& target, const CString& path) {
  CFileSystem& fs = FileSystem();
  if (!fs.Rename(temp, target)) {
    std::fprintf(stderr, "quorl: saving %s failed at rename\n", path.Text());
    return false;
  }
  // The new file is in place; without the folder's fsync a power cut may still bring
  // back the old one, which is why this failure is reported too.
  if (!fs.SyncFolder(FolderOf(target))) {
    std::fprintf(stderr, "quorl: saving %s: folder sync failed\n", path.Text());
    return false;
  }
  return true;
}

}  // namespace

bool WriteFileDurably(const CString& path, const void* data, std::size_t size) {
  std::u16string target;
  if (!ToFileSystemPath(path, &target) || target.empty()) return false;
  // Null with size 0 is allowed and produces an empty file, since the write loop is then skipped.
  if (data == nullptr && size > 0) return false;
  std::u16string temp = target;
  for (const char* c = kDurableTempSuffix; *c != '\0'; ++c) temp.push_back(static_cast<char16_t>(*c));
  if (!WriteTemp(temp, path, data, size)) return false;
  if (!Replace(temp, target, path)) {
    // A rename that failed leaves the temporary file behind; a failed folder sync has
    // already moved it.
    FileSystem().Delete(temp);
    return false;
  }
  return true;
}

bool WriteTempFileDurably(const CString& tempPath, const void* data, std::size_t size) {
  std::u16string temp;
  if (!ToFileSystemPath(tempPath, &temp) || temp.empty()) return false;
  if (data == nullptr && size > 0) return false;
  return WriteTemp(temp, tempPath, data, size);
}

bool ReplaceFileDurably(const CString& tempPath, const CString& path) {
  std::u16string temp;
  std::u16string target;
  if (!ToFileSystemPath(tempPath, &temp) || temp.empty() || !ToFileSystemPath(path, &target) || target.empty()) {
    return false;
  }
  return Replace(temp, target, path);
}
