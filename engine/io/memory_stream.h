// A whole file in one heap block. Its Open loads a member of the application's
// resource archives, so every resource is read from memory.
#pragma once

#include <cstddef>

#include "engine/io/stream.h"

class CFileStream;
class CPakArchive;

class CMemoryStream : public CStream {
 public:
  CMemoryStream() = default;
  // Bound to the application whose archives Open searches when it is given none.
  explicit CMemoryStream(CApplication* application) : application_(application) {}
  ~CMemoryStream() override;
  CMemoryStream(const CMemoryStream&) = delete;
  CMemoryStream& operator=(const CMemoryStream&) = delete;

  // Loads the archive member for the full resource path (the mode is ignored); the
  // application given, or else the bound one, holds the archives.
  bool Open(CApplication* application, const CString& path, int mode) override;
  bool IsOpen() const override { return buffer_ != nullptr; }
  void Close() override;
  int Size() override { return size_; }
  // Start + offset (start), position + offset (current), size - offset (end); false,
  // position unchanged, for a target outside 0..size.
  bool Seek(int offset, int origin) override;
  // min(count, bytes left); -1 for a negative count.
  int Read(void* buffer, int count) override;
  // All count bytes or nothing (-1): the buffer never grows.
  int Write(const void* buffer, int count) override;
  int Tell() override { return static_cast<int>(position_); }
  void DeleteFile(const CString& path) override;

  bool Allocate(int size);
  // Writes the bytes before the position; false when there are none or the file fails.
  bool SaveToFile(CApplication* application, const CString& path);
  bool LoadFromFile(CApplication* application, const CString& path, int mode);
  // Takes ownership of an EngineAlloc block of size bytes.
  bool Attach(void* block, int size);

  const unsigned char* Data() const { return buffer_; }

 private:
  void FreeInner();

  CApplication* application_ = nullptr;
  unsigned char* buffer_ = nullptr;
  std::size_t position_ = 0;
  int size_ = 0;
  CFileStream* inner_ = nullptr;
};

// The look-up behind CMemoryStream::Open: main archive, then display and extra (or,
// with the single-archive flag, extra alone); a missing archive ends the search. The
// first archive that holds the path's member is read into out (no other is tried).
bool LoadArchiveMember(CPakArchive* mainArchive, CPakArchive* displayArchive,
                       CPakArchive* extraArchive, bool singleArchive, const CString& path,
                       CMemoryStream& out);
