/*
 * Builds fixed-size integers and a checksum test on the Read, Write, Size and Seek that a concrete
 * stream supplies. The typed methods pass through two templates that fix the byte order by
 * shifting, so the stored form does not depend on the host's own order. VerifyCrc16 loads the
 * stream into one temporary block and hands it to StreamCrc16.
 */
#include "engine/io/stream.h"

#include "engine/platform/heap.h"

namespace {

template <typename T>
int WriteLittleEndian(CStream& stream, T value, int bytes) {
  std::uint8_t raw[4];
  // Negative values keep their low two's complement bytes: -2 written as 16 bits becomes FE FF.
  auto bits = static_cast<std::uint32_t>(value);
  for (int i = 0; i < bytes; ++i) raw[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return stream.Write(raw, bytes);
}

// The value is set only when every byte arrived.
template <typename T>
int ReadLittleEndian(CStream& stream, T* value, int bytes) {
  std::uint8_t raw[4] = {};
  int got = stream.Read(raw, bytes);
  // With a null value the bytes are still consumed, so the position moves past the field.
  if (got == bytes && value != nullptr) {
    std::uint32_t bits = 0;
    for (int i = 0; i < bytes; ++i) bits |= static_cast<std::uint32_t>(raw[i]) << (8 * i);
    *value = static_cast<T>(bits);
  }
  return got;
}

}  // namespace

CStream::~CStream() = default;

int CStream::WriteInt32(std::int32_t value) { return WriteLittleEndian(*this, value, 4); }
int CStream::ReadInt32(std::int32_t* value) { return ReadLittleEndian(*this, value, 4); }
int CStream::WriteUInt32(std::uint32_t value) { return WriteLittleEndian(*this, value, 4); }
int CStream::ReadUInt32(std::uint32_t* value) { return ReadLittleEndian(*this, value, 4); }
int CStream::WriteInt8(std::int8_t value) { return WriteLittleEndian(*this, value, 1); }
int CStream::ReadInt8(std::int8_t* value) { return ReadLittleEndian(*this, value, 1); }
int CStream::WriteInt16(std::int16_t value) { return WriteLittleEndian(*this, value, 2); }
int CStream::ReadInt16(std::int16_t* value) { return ReadLittleEndian(*this, value, 2); }
int CStream::WriteUInt16(std::uint16_t value) { return WriteLittleEndian(*this, value, 2); }
int CStream::ReadUInt16(std::uint16_t* value) { return ReadLittleEndian(*this, value, 2); }

// Asks for Size() bytes from the current position and treats a shorter read as a mismatch. The
// rewind happens only after a full read; the failing exits leave the position where it is.
bool CStream::VerifyCrc16(std::uint32_t expected) {
  int size = Size();
  if (size < 0) return false;
  auto* block = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(size)));
  if (block == nullptr) return false;
  bool complete = size == 0 || Read(block, size) == size;
  std::uint16_t crc = complete ? StreamCrc16(block, static_cast<std::size_t>(size)) : 0;
  EngineFree(block);
  if (!complete) return false;
  Seek(0, kSeekFromStart);
  return static_cast<std::uint16_t>(expected) == crc;
}

int CStream::Tell() { return -1; }

std::uint16_t StreamCrc16(const void* data, std::size_t length) {
  if (length == 0) return 0;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t byte = bytes[i];
    for (int bit = 0; bit < 8; ++bit) {
      // Bits enter lowest first, which is why the register shifts right and the polynomial is in
      // its reflected form.
      bool low = ((crc ^ byte) & 1) != 0;
      crc = static_cast<std::uint16_t>(crc >> 1);
      if (low) crc ^= 0x8408;
      byte = static_cast<std::uint8_t>(byte >> 1);
    }
  }
  crc = static_cast<std::uint16_t>(~crc);
  // For "123456789" the register holds 0x906E here, and the exchange makes it 0x6E90.
  return static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
}
