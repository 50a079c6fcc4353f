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

bool Fail(CFileSystem& fs, int handle, const std::u16string& temp, const CString& path,
          const char* step) {
  if (handle >= 0) fs.Close(handle);
  fs.Delete(temp);
  std::fprintf(stderr, "quorl: saving %s failed at %s\n", path.Text(), step);
  return false;
}

}  // namespace

bool WriteFileDurably(const CString& path, const void* data, std::size_t size) {
  std::u16string target;
  if (!ToFileSystemPath(path, &target) || target.empty()) return false;
  if (data == nullptr && size > 0) return false;
  std::u16string temp = target;
  for (const char* c = kDurableTempSuffix; *c != '\0'; ++c) temp.push_back(static_cast<char16_t>(*c));

  CFileSystem& fs = FileSystem();
  int handle = fs.Open(temp, CFileSystem::kWrite | CFileSystem::kCreate);
  if (handle < 0) return Fail(fs, -1, temp, path, "create");
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::size_t written = 0;
  while (written < size) {
    long long put = fs.Write(handle, bytes + written, size - written);
    if (put <= 0 || static_cast<std::size_t>(put) > size - written)
      return Fail(fs, handle, temp, path, "write");
    written += static_cast<std::size_t>(put);
  }
  if (!fs.Sync(handle)) return Fail(fs, handle, temp, path, "sync");
  if (!fs.Close(handle)) return Fail(fs, -1, temp, path, "close");
  if (!fs.Rename(temp, target)) return Fail(fs, -1, temp, path, "rename");
  // The new file is in place; without the folder's fsync a power cut may still bring
  // back the old one, which is why this failure is reported too.
  if (!fs.SyncFolder(FolderOf(target))) {
    std::fprintf(stderr, "quorl: saving %s: folder sync failed\n", path.Text());
    return false;
  }
  return true;
}
