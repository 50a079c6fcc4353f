// A stream on a file of the device's file system. A read or seek that the file system
// refuses is retried, then the file is opened again and the operation carried on.
#pragma once

#include <cstdint>
#include <string>

#include "engine/io/stream.h"
#include "engine/io/string.h"

// What the recovery tells the user.
constexpr char16_t kRestoreFailedMessage[] = u"Vannu: File Handle Restore failed.";
constexpr char16_t kRestoredMessage[] = u"Restoring 2.2 OK";
constexpr char16_t kSeekFailedMessage[] = u"Vannu: File Handle Seek failed.";

class CFileStream : public CStream {
 public:
  static constexpr int kReadRetries = 4;
  static constexpr int kSeekAttempts = 5;
  static constexpr int kReopenAttempts = 4;
  static constexpr std::uint32_t kRetryWaitMs = 500;

  CFileStream() = default;
  explicit CFileStream(CApplication* application) : application_(application) {}
  ~CFileStream() override;
  CFileStream(const CFileStream&) = delete;
  CFileStream& operator=(const CFileStream&) = delete;

  // The application is not used: a file stream needs none. An open stream is closed first.
  bool Open(CApplication* application, const CString& path, int mode) override;
  bool IsOpen() const override { return handle_ >= 0; }
  void Close() override;
  // 0 when not open; asked of the file system once, then kept until the next write.
  int Size() override;
  bool Seek(int offset, int origin) override;
  int Read(void* buffer, int count) override;
  // Writes all count bytes, looping over short writes; the count written (short on a
  // failure part-way), or -1 when nothing could be written.
  int Write(const void* buffer, int count) override;
  int Tell() override { return position_; }
  // Deletes the named file; this stream's own handle is not touched.
  void DeleteFile(const CString& path) override;

  // fsync of the open file, for callers that must know the bytes are on the medium.
  bool Sync();
  const CString& Path() const { return path_; }

 private:
  bool OpenHandle();
  bool Reopen();
  long long ReadLoop(void* buffer, int count);

  CApplication* application_ = nullptr;
  int handle_ = -1;
  CString path_;
  std::u16string widePath_;
  int mode_ = 0;
  int position_ = 0;
  int cachedSize_ = -1;
};

// The engine path as the file system takes it; false when the text cannot be converted.
bool ToFileSystemPath(const CString& path, std::u16string* out);
