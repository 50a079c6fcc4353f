/*
 * Keeps a byte buffer that Write enlarges through Reserve, while Seek and Read stay inside what
 * has been written. The position never passes the size, nor the size the capacity, so there are no
 * unwritten gaps.
 */
#include "game/app/save_stream.h"

#include <cstring>

#include "engine/platform/heap.h"

CGrowableStream::~CGrowableStream() { Close(); }

bool CGrowableStream::Open(CApplication*, const CString&, int) {
  Close();
  return true;
}

void CGrowableStream::Close() {
  EngineFree(buffer_);
  buffer_ = nullptr;
  capacity_ = 0;
  size_ = 0;
  position_ = 0;
}

bool CGrowableStream::Reserve(int needed) {
  if (needed <= capacity_) return true;
  if (needed > limit_) return false;
  // Doubles from 4096: a need of 10000 gives 16384, cut to the limit if that is lower. Growing
  // moves the buffer, so pointers from Data go stale.
  long long grown = capacity_ > 0 ? static_cast<long long>(capacity_) * 2 : 4096;
  while (grown < needed) grown *= 2;
  if (grown > limit_) grown = limit_;
  auto* block = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(grown)));
  if (block == nullptr) return false;
  if (size_ > 0) std::memcpy(block, buffer_, static_cast<std::size_t>(size_));
  EngineFree(buffer_);
  buffer_ = block;
  capacity_ = static_cast<int>(grown);
  return true;
}

bool CGrowableStream::Seek(int offset, int origin) {
  long long target = offset;
  if ((origin & kSeekFromStart) != 0) {
    target = offset;
  } else if ((origin & kSeekFromCurrent) != 0) {
    target = static_cast<long long>(position_) + offset;
  } else if ((origin & kSeekFromEnd) != 0) {
    // The offset counts back from the end: 10 in a stream of 100 goes to 90.
    target = static_cast<long long>(size_) - offset;
  }
  if (target < 0 || target > size_) return false;
  position_ = static_cast<int>(target);
  return true;
}

int CGrowableStream::Read(void* buffer, int count) {
  if (count < 0 || (buffer == nullptr && count > 0)) return -1;
  const int left = size_ - position_;
  const int n = count < left ? count : left;
  if (n <= 0) return 0;
  std::memcpy(buffer, buffer_ + position_, static_cast<std::size_t>(n));
  position_ += n;
  return n;
}

int CGrowableStream::Write(const void* buffer, int count) {
  if (count < 0 || (buffer == nullptr && count > 0)) return -1;
  if (count == 0) return 0;
  // Subtracting avoids overflow in position_ + count. A refused write changes nothing.
  if (count > limit_ - position_ || !Reserve(position_ + count)) return -1;
  std::memcpy(buffer_ + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
  // Overwriting in the middle keeps the size.
  if (position_ > size_) size_ = position_;
  return count;
}

void CGrowableStream::DeleteFile(const CString&) {}
