// The engine's byte-stream interface and its CRC-16.
#pragma once

#include <cstddef>
#include <cstdint>

class CApplication;
class CString;

// Bits of the mode of CStream::Open. The engine uses kStreamRead and
// kStreamCreate | kStreamWrite.
enum StreamOpenMode : int {
  kStreamCreate = 1,
  kStreamRead = 2,
  kStreamWrite = 4,
};

// Bits of the origin of CStream::Seek; with several set, start wins, then current.
// The file stream counts "from the end" as size + offset (offset 0 or negative), the
// memory stream as size - offset (offset 0 or positive).
enum SeekOrigin : int {
  kSeekFromStart = 1,
  kSeekFromCurrent = 2,
  kSeekFromEnd = 4,
};

class CStream {
 public:
  virtual ~CStream();

  virtual bool Open(CApplication* application, const CString& path, int mode) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // -1 when the size cannot be had.
  virtual int Size() = 0;
  // False (position unchanged) when not open, for a negative or unreachable target,
  // or when the move fails.
  virtual bool Seek(int offset, int origin) = 0;
  // Bytes moved, or -1 (not open, negative count, failure).
  virtual int Read(void* buffer, int count) = 0;
  virtual int Write(const void* buffer, int count) = 0;

  // Little-endian integers; the answer is the byte count of the read or write.
  virtual int WriteInt32(std::int32_t value);
  virtual int ReadInt32(std::int32_t* value);
  virtual int WriteUInt32(std::uint32_t value);
  virtual int ReadUInt32(std::uint32_t* value);
  virtual int WriteInt8(std::int8_t value);
  virtual int ReadInt8(std::int8_t* value);
  virtual int WriteInt16(std::int16_t value);
  virtual int ReadInt16(std::int16_t* value);
  // The same two bytes, unsigned.
  int WriteUInt16(std::uint16_t value);
  int ReadUInt16(std::uint16_t* value);

  // Reads from the current position to the end, checks the CRC-16 of those bytes
  // against the low 16 bits of expected and seeks back to the start.
  virtual bool VerifyCrc16(std::uint32_t expected);
  virtual int Tell();
  virtual void DeleteFile(const CString& path) = 0;
};

// CRC-16/X-25 with its two bytes exchanged: "123456789" -> 0x6E90, nothing -> 0.
std::uint16_t StreamCrc16(const void* data, std::size_t length);
