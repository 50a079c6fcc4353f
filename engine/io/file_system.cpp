/*
 * Forwards each file operation to the host layer, translating the engine's mode and origin
 * constants and turning 16-bit paths into UTF-8 on the way. Streams reach it through FileSystem(),
 * which hands out whatever gFileSystem points at; SetFileSystem switches that pointer. Nothing is
 * retried or buffered here, so results reach the caller as the host reports them.
 */
#include "engine/io/file_system.h"

#include "engine/platform/shell.h"
#include "host/host.h"

namespace {

// Translated bit by bit, so the host's constants need not equal the engine's; unknown bits are
// dropped.
int HostMode(int mode) {
  int hostMode = 0;
  if (mode & CFileSystem::kRead) hostMode |= host::kFileRead;
  if (mode & CFileSystem::kWrite) hostMode |= host::kFileWrite;
  if (mode & CFileSystem::kCreate) hostMode |= host::kFileCreate;
  return hostMode;
}

int HostOrigin(int origin) {
  switch (origin) {
    case CFileSystem::kFromCurrent:
      return host::kSeekCurrent;
    case CFileSystem::kFromEnd:
      return host::kSeekEnd;
    // An unknown origin counts as from the start.
    default:
      return host::kSeekStart;
  }
}

CFileSystem gHostFileSystem;
CFileSystem* gFileSystem = &gHostFileSystem;

}  // namespace

CFileSystem::~CFileSystem() = default;

int CFileSystem::Open(const std::u16string& path, int mode) {
  return host::FileOpen(host::ToUtf8(path), HostMode(mode));
}

long long CFileSystem::Read(int handle, void* buffer, std::size_t size) {
  return host::FileRead(handle, buffer, size);
}

long long CFileSystem::Write(int handle, const void* buffer, std::size_t size) {
  return host::FileWrite(handle, buffer, size);
}

long long CFileSystem::Seek(int handle, long long offset, int origin) {
  return host::FileSeek(handle, offset, HostOrigin(origin));
}

long long CFileSystem::Size(int handle) { return host::FileSize(handle); }

bool CFileSystem::Sync(int handle) { return host::FileSync(handle); }

bool CFileSystem::Close(int handle) { return host::FileClose(handle); }

bool CFileSystem::Delete(const std::u16string& path) { return host::FileDelete(host::ToUtf8(path)); }

bool CFileSystem::Rename(const std::u16string& from, const std::u16string& to) {
  return host::FileRename(host::ToUtf8(from), host::ToUtf8(to));
}

bool CFileSystem::SyncFolder(const std::u16string& path) {
  return host::SyncDirectory(host::ToUtf8(path));
}

bool CFileSystem::IsFolder(const std::u16string& path) { return host::IsDirectory(host::ToUtf8(path)); }

void CFileSystem::Sleep(std::uint32_t ms) { host::SleepMs(ms); }

void CFileSystem::ShowMessage(const char16_t* text) { ShowMessageBox(text); }

CFileSystem& FileSystem() { return *gFileSystem; }

CFileSystem* SetFileSystem(CFileSystem* fileSystem) {
  CFileSystem* previous = gFileSystem;
  // The object is not owned here and must live as long as it is in place. Streams look up
  // FileSystem() for each operation, so a switch while a file is open sends its handle to the new
  // system.
  gFileSystem = fileSystem != nullptr ? fileSystem : &gHostFileSystem;
  return previous;
}
