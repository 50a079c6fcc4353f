// The board states of the auto-saves as the streams write them: little-endian fields,
// one after the other. The writer and the reader remember the first failure, so a
// state is written or read field by field and checked once at the end.
#pragma once

#include <cstdint>

#include "engine/io/stream.h"
#include "engine/io/string.h"

class CStateWriter {
 public:
  explicit CStateWriter(CStream* stream) : stream_(stream), ok_(stream != nullptr) {}

  void I8(std::int32_t value) { Take(ok_ && stream_->WriteInt8(static_cast<std::int8_t>(value)) == 1); }
  void I16(std::int32_t value) { Take(ok_ && stream_->WriteInt16(static_cast<std::int16_t>(value)) == 2); }
  void I32(std::int32_t value) { Take(ok_ && stream_->WriteInt32(value) == 4); }
  void U32(std::uint32_t value) { Take(ok_ && stream_->WriteUInt32(value) == 4); }
  void Bytes(const void* data, int count) { Take(ok_ && stream_->Write(data, count) == count); }
  void Text(const CString& text) { Take(ok_ && text.WriteTo(*stream_)); }
  // A part that writes itself (a stone, an effect, the timer).
  void Part(bool written) { Take(ok_ && written); }

  bool Ok() const { return ok_; }
  CStream* Stream() const { return stream_; }

 private:
  void Take(bool ok) { ok_ = ok; }

  CStream* stream_;
  bool ok_;
};

class CStateReader {
 public:
  explicit CStateReader(CStream* stream) : stream_(stream), ok_(stream != nullptr) {}

  // Each read that fails, or whose value lies outside [low, high], fails the reader;
  // the value is then 0 (and the field must not be used).
  std::int32_t I8(std::int32_t low, std::int32_t high) {
    std::int8_t v = 0;
    const bool read = ok_ && stream_->ReadInt8(&v) == 1;
    return Check(read, v, low, high);
  }
  std::int32_t I16(std::int32_t low, std::int32_t high) {
    std::int16_t v = 0;
    const bool read = ok_ && stream_->ReadInt16(&v) == 2;
    return Check(read, v, low, high);
  }
  std::int32_t I32(std::int32_t low = INT32_MIN, std::int32_t high = INT32_MAX) {
    std::int32_t v = 0;
    const bool read = ok_ && stream_->ReadInt32(&v) == 4;
    return Check(read, v, low, high);
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    if (!(ok_ && stream_->ReadUInt32(&v) == 4)) Fail();
    return ok_ ? v : 0;
  }
  void Bytes(void* data, int count) {
    if (!(ok_ && stream_->Read(data, count) == count)) Fail();
  }
  CString Text() {
    CString text;
    if (!(ok_ && text.ReadFrom(*stream_))) Fail();
    return text;
  }
  void Part(bool read) {
    if (!(ok_ && read)) Fail();
  }
  void Fail() { ok_ = false; }

  bool Ok() const { return ok_; }
  CStream* Stream() const { return stream_; }

 private:
  std::int32_t Check(bool read, std::int32_t value, std::int32_t low, std::int32_t high) {
    if (!read || value < low || value > high) {
      ok_ = false;
      return 0;
    }
    return value;
  }

  CStream* stream_;
  bool ok_;
};
