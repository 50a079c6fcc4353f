// A stream in memory that grows as it is written, up to a limit: the board states of
// the auto-saves have no fixed size (a full board with the Mixer running needs over
// 12 KB).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/io/stream.h"

class CGrowableStream : public CStream {
 public:
  static constexpr int kDefaultLimit = 1 << 20;

  explicit CGrowableStream(int limit = kDefaultLimit) : limit_(limit) {}
  ~CGrowableStream() override;
  CGrowableStream(const CGrowableStream&) = delete;
  CGrowableStream& operator=(const CGrowableStream&) = delete;

  // Always open; Close empties it.
  bool Open(CApplication* application, const CString& path, int mode) override;
  bool IsOpen() const override { return true; }
  void Close() override;
  int Size() override { return size_; }
  bool Seek(int offset, int origin) override;
  int Read(void* buffer, int count) override;
  // All count bytes or -1 (past the limit, or out of memory).
  int Write(const void* buffer, int count) override;
  int Tell() override { return position_; }
  void DeleteFile(const CString& path) override;

  const std::uint8_t* Data() const { return buffer_; }

 private:
  bool Reserve(int needed);

  std::uint8_t* buffer_ = nullptr;
  int capacity_ = 0;
  int size_ = 0;
  int position_ = 0;
  int limit_;
};
