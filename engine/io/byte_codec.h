// Little-endian reads and writes at an offset into a byte block, with bounds.
// Every binary format of the engine goes through these, never through struct copies.
#pragma once

#include <cstddef>
#include <cstdint>

// Two views over a block the caller owns, one for reading and one for writing; they hold just a
// pointer and a size, so the block must outlive them. Each sized read or write passes its whole
// range through Has before touching a byte, and on false the output or the block is left
// unchanged. There is no cursor: the caller supplies each offset. Values are built byte by byte,
// so neither alignment nor the machine's byte order matters.
class CByteReader {
 public:
  CByteReader(const void* data, std::size_t size)
      : data_(static_cast<const std::uint8_t*>(data)), size_(size) {}

  std::size_t Size() const { return size_; }
  // True when [offset, offset + count) lies inside the block.
  bool Has(std::size_t offset, std::size_t count) const {
    // Subtracting only after the first test keeps a huge offset or count from wrapping: with size
    // 10, offset 8 and count 4, the test 4 <= 2 fails.
    return offset <= size_ && count <= size_ - offset;
  }
  bool U8(std::size_t offset, std::uint8_t* out) const {
    if (!Has(offset, 1)) return false;
    *out = data_[offset];
    return true;
  }
  bool U16(std::size_t offset, std::uint16_t* out) const {
    if (!Has(offset, 2)) return false;
    *out = static_cast<std::uint16_t>(data_[offset] | (data_[offset + 1] << 8));
    return true;
  }
  bool U32(std::size_t offset, std::uint32_t* out) const {
    if (!Has(offset, 4)) return false;
    *out = static_cast<std::uint32_t>(data_[offset]) |
           (static_cast<std::uint32_t>(data_[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data_[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(data_[offset + 3]) << 24);
    return true;
  }
  bool I32(std::size_t offset, std::int32_t* out) const {
    std::uint32_t value = 0;
    if (!U32(offset, &value)) return false;
    *out = static_cast<std::int32_t>(value);
    return true;
  }
  // Unlike the reads above this does no check, so call Has first for the bytes to be used.
  const std::uint8_t* At(std::size_t offset) const { return data_ + offset; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class CByteWriter {
 public:
  CByteWriter(void* data, std::size_t size) : data_(static_cast<std::uint8_t*>(data)), size_(size) {}

  // The whole block as given at construction; the writer keeps no count of what has been written.
  std::size_t Size() const { return size_; }
  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= size_ && count <= size_ - offset;
  }
  bool U8(std::size_t offset, std::uint8_t value) {
    if (!Has(offset, 1)) return false;
    data_[offset] = value;
    return true;
  }
  bool U16(std::size_t offset, std::uint16_t value) {
    if (!Has(offset, 2)) return false;
    data_[offset] = static_cast<std::uint8_t>(value);
    data_[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    return true;
  }
  bool U32(std::size_t offset, std::uint32_t value) {
    if (!Has(offset, 4)) return false;
    // Lowest byte first: 0x11223344 is stored as 44 33 22 11.
    for (int i = 0; i < 4; ++i) data_[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return true;
  }
  bool I32(std::size_t offset, std::int32_t value) {
    return U32(offset, static_cast<std::uint32_t>(value));
  }
  // The bytes written so far, for a checksum over them.
  const std::uint8_t* Data() const { return data_; }

 private:
  std::uint8_t* data_;
  std::size_t size_;
};
