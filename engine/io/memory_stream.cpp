/*
 * Keeps a whole file or archive member in one EngineAlloc block and serves reads, writes and seeks
 * from it by moving position_. The block arrives in one of three ways: Allocate makes an unfilled
 * one, LoadFromFile fills one through a temporary CFileStream, and Attach takes over one that
 * LoadArchiveMember has filled. All three close the stream first, so the old contents are lost
 * even when the new ones are refused. A non-null buffer_ is what counts as open, and size_ stays
 * fixed until the next Close.
 */
#include "engine/io/memory_stream.h"

#include <climits>
#include <cstring>
#include <new>

#include "engine/io/durable_file.h"
#include "engine/io/file_stream.h"
#include "engine/io/pak_archive.h"
#include "engine/platform/heap.h"
#include "engine/ui/application.h"

CMemoryStream::~CMemoryStream() { Close(); }

void CMemoryStream::FreeInner() {
  // Deleting the inner stream also closes its file handle, through its destructor.
  delete inner_;
  inner_ = nullptr;
}

bool CMemoryStream::Open(CApplication* application, const CString& path, int /*mode*/) {
  Close();
  // A given application is used for this call alone; the bound one stays as it is.
  CApplication* app = application != nullptr ? application : application_;
  if (app == nullptr) return false;
  return LoadArchiveMember(app->mainArchive_, app->displayArchive_, app->extraArchive_,
                           app->singleArchive_, path, *this);
}

void CMemoryStream::Close() {
  FreeInner();
  EngineFree(buffer_);
  buffer_ = nullptr;
  position_ = 0;
  size_ = 0;
}

bool CMemoryStream::Seek(int offset, int origin) {
  if (!IsOpen()) return false;
  long long target = offset;
  if (origin & kSeekFromStart) {
  } else if (origin & kSeekFromCurrent) {
    target += static_cast<long long>(position_);
  } else if (origin & kSeekFromEnd) {
    // Here the offset counts back from the end: size 10 and offset 3 give 7. CFileStream adds it
    // instead, so the same move there needs -3.
    target = static_cast<long long>(size_) - offset;
  }
  // The end itself is a valid position; Read then returns 0.
  if (target < 0 || target > size_) return false;
  position_ = static_cast<std::size_t>(target);
  return true;
}

int CMemoryStream::Read(void* buffer, int count) {
  if (count < 0 || (buffer == nullptr && count > 0)) return -1;
  // A closed stream reads as an empty one, while CFileStream answers -1.
  if (!IsOpen() || position_ >= static_cast<std::size_t>(size_)) return 0;
  std::size_t left = static_cast<std::size_t>(size_) - position_;
  std::size_t n = static_cast<std::size_t>(count) < left ? static_cast<std::size_t>(count) : left;
  if (n > 0) std::memcpy(buffer, buffer_ + position_, n);
  position_ += n;
  return static_cast<int>(n);
}

int CMemoryStream::Write(const void* buffer, int count) {
  if (!IsOpen() || count < 0 || (buffer == nullptr && count > 0)) return -1;
  // The position is tested first so that the subtraction cannot wrap. With size 10 and position 8,
  // a count of 3 exceeds the 2 bytes left and nothing is copied.
  if (position_ > static_cast<std::size_t>(size_) ||
      static_cast<std::size_t>(count) > static_cast<std::size_t>(size_) - position_)
    return -1;
  if (count > 0) std::memcpy(buffer_ + position_, buffer, static_cast<std::size_t>(count));
  position_ += static_cast<std::size_t>(count);
  return count;
}

void CMemoryStream::DeleteFile(const CString& path) {
  if (inner_ != nullptr) inner_->DeleteFile(path);
  Close();
}

bool CMemoryStream::Allocate(int size) {
  Close();
  if (size < 0) return false;
  buffer_ = static_cast<unsigned char*>(EngineAlloc(static_cast<std::size_t>(size)));
  if (buffer_ == nullptr) return false;
  size_ = size;
  return true;
}

bool CMemoryStream::SaveToFile(CApplication* /*application*/, const CString& path) {
  if (!IsOpen() || position_ == 0) return false;
  // The position sets the length: 40 bytes written into a block of 100 save 40, and seeking back
  // first would save fewer.
  return WriteFileDurably(path, buffer_, position_);
}

bool CMemoryStream::LoadFromFile(CApplication* application, const CString& path, int mode) {
  Close();
  inner_ = new (std::nothrow) CFileStream(application);
  if (inner_ == nullptr) return false;
  if (!inner_->Open(application, path, mode)) {
    FreeInner();
    return false;
  }
  int size = inner_->Size();
  if (size < 0) {
    Close();
    return false;
  }
  buffer_ = static_cast<unsigned char*>(EngineAlloc(static_cast<std::size_t>(size)));
  if (buffer_ == nullptr) {
    Close();
    return false;
  }
  size_ = size;
  // A short read counts as a failure, so the stream ends up with all the bytes Size() promised or
  // closed.
  if (size > 0 && inner_->Read(buffer_, size) != size) {
    Close();
    return false;
  }
  FreeInner();
  position_ = 0;
  return true;
}

bool CMemoryStream::Attach(void* block, int size) {
  Close();
  if (block == nullptr || size < 0) return false;
  buffer_ = static_cast<unsigned char*>(block);
  size_ = size;
  return true;
}

bool LoadArchiveMember(CPakArchive* mainArchive, CPakArchive* displayArchive,
                       CPakArchive* extraArchive, bool singleArchive, const CString& path,
                       CMemoryStream& out) {
  CPakArchive* order[3] = {mainArchive, nullptr, nullptr};
  if (singleArchive) {
    order[1] = extraArchive;
  } else {
    order[1] = displayArchive;
    order[2] = extraArchive;
  }
  int steps = singleArchive ? 2 : 3;
  for (int i = 0; i < steps; ++i) {
    CPakArchive* archive = order[i];
    if (archive == nullptr) return false;
    // Worked out for each archive anew, since the part to cut off depends on the folder that
    // archive lies in.
    CString name;
    PakRelativeName(name, *archive, path);
    int index = 0;
    if (archive->FindEntry(name.Text(), &index) != kPakOk) continue;
    int size = 0;
    if (archive->EntrySize(index, &size) != kPakOk || size < 0) return false;
    // ReadEntry is given no length, so the block must have exactly the size EntrySize reported.
    void* block = EngineAlloc(static_cast<std::size_t>(size));
    if (block == nullptr) return false;
    if (archive->ReadEntry(index, block) != kPakOk) {
      EngineFree(block);
      return false;
    }
    // From here the stream owns the block. It is non-null and the size is not negative, so Attach
    // cannot refuse it and leave it without an owner.
    return out.Attach(block, size);
  }
  return false;
}
