#include "engine/io/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/io/stream.h"
#include "engine/platform/heap.h"

namespace {

char* CopyText(const char* text, std::size_t length) {
  char* block = static_cast<char*>(EngineAlloc(length + 1));
  if (block == nullptr) return nullptr;
  if (length > 0) std::memcpy(block, text, length);
  block[length] = '\0';
  return block;
}

std::size_t TextLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones map to the same C1 code,
// as the system's own table does, so every byte converts and converts back.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t ByteToWide(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return byte;
}

bool WideToByte(char16_t character, char* out) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
    *out = static_cast<char>(character);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == character) {
      *out = static_cast<char>(0x80 + i);
      return true;
    }
  }
  return false;
}

}  // namespace

CString::CString() = default;

CString::CString(const char* text) {
  std::size_t length = TextLength(text);
  if (length > 0) buffer_ = CopyText(text, length);
}

CString::CString(const CString& other) {
  int length = other.Length();
  if (length > 0) buffer_ = CopyText(other.buffer_, static_cast<std::size_t>(length));
}

CString& CString::operator=(const CString& other) {
  Assign(other);
  return *this;
}

CString::~CString() { EngineFree(buffer_); }

CString CString::CStringFromText(const char* text) { return CString(text); }

CString CString::CStringFromChar(char character) {
  CString result;
  char text[2] = {character, '\0'};
  result.buffer_ = CopyText(text, 1);
  return result;
}

CString CString::CStringCopy(const CString& other) { return CString(other); }

void CString::Assign(const CString& other) {
  if (&other == this) return;
  int length = other.Length();
  char* block = length > 0 ? CopyText(other.buffer_, static_cast<std::size_t>(length)) : nullptr;
  EngineFree(buffer_);
  buffer_ = block;
}

void CString::Adopt(char* block) {
  if (block == buffer_) return;  // already ours: freeing it first would leave a dangling text
  EngineFree(buffer_);
  buffer_ = block;
}

void CString::Concat(CString& out, const CString& left, const CString& right) {
  int leftLength = left.Length();
  int rightLength = right.Length();
  if (leftLength == 0) {
    out.Assign(right);
    return;
  }
  if (rightLength == 0) {
    out.Assign(left);
    return;
  }
  // Built apart and adopted last, so out may be left or right.
  std::size_t total = static_cast<std::size_t>(leftLength) + static_cast<std::size_t>(rightLength);
  char* block = static_cast<char*>(EngineAlloc(total + 1));
  if (block == nullptr) return;
  std::memcpy(block, left.buffer_, static_cast<std::size_t>(leftLength));
  std::memcpy(block + leftLength, right.buffer_, static_cast<std::size_t>(rightLength));
  block[total] = '\0';
  out.Adopt(block);
}

bool CString::Equals(const CString& other) const { return EqualsText(other.buffer_); }

bool CString::EqualsText(const char* text) const {
  return std::strcmp(Text(), text == nullptr ? "" : text) == 0;
}

int CString::Length() const { return static_cast<int>(TextLength(buffer_)); }

const char* CString::CStr() const { return buffer_; }

const char* CString::Text() const { return buffer_ == nullptr ? "" : buffer_; }

void CString::Format(const char* format, ...) {
  char work[kFormatBufferSize];
  va_list arguments;
  va_start(arguments, format);
  int produced = std::vsnprintf(work, sizeof work, format, arguments);
  va_end(arguments);
  if (produced < 0) work[0] = '\0';  // vsnprintf has already cut longer results at 1999
  char* block = CopyText(work, std::strlen(work));
  if (block != nullptr) Adopt(block);
}

bool CString::ReadFrom(CStream& stream) {
  std::uint16_t length = 0;
  if (stream.ReadUInt16(&length) != 2) return false;
  char* block = static_cast<char*>(EngineAlloc(static_cast<std::size_t>(length) + 1));
  if (block == nullptr) return false;
  if (length > 0 && stream.Read(block, length) != length) {
    EngineFree(block);
    return false;
  }
  block[length] = '\0';
  Adopt(block);
  return true;
}

bool CString::WriteTo(CStream& stream) const {
  int length = Length();
  if (length > kMaxStreamTextLength) return false;
  if (stream.WriteUInt16(static_cast<std::uint16_t>(length)) != 2) return false;
  return length == 0 || stream.Write(buffer_, length) == length;
}

std::uint32_t AnsiToWide(const char* text, char16_t** out) {
  if (out == nullptr) return kResultNullPointer;
  *out = nullptr;
  if (text == nullptr) return kResultOk;
  std::size_t length = std::strlen(text);
  auto* wide = static_cast<char16_t*>(std::malloc((length + 1) * sizeof(char16_t)));
  if (wide == nullptr) return kResultOutOfMemory;
  for (std::size_t i = 0; i < length; ++i) wide[i] = ByteToWide(static_cast<unsigned char>(text[i]));
  wide[length] = 0;
  *out = wide;
  return kResultOk;
}

std::uint32_t WideToAnsi(const char16_t* text, char** out) {
  if (out == nullptr) return kResultNullPointer;
  *out = nullptr;
  if (text == nullptr) return kResultOk;
  std::size_t length = 0;
  while (text[length] != 0) ++length;
  auto* ansi = static_cast<char*>(std::malloc(2 * (length + 1)));
  if (ansi == nullptr) return kResultOutOfMemory;
  for (std::size_t i = 0; i < length; ++i) {
    if (!WideToByte(text[i], &ansi[i])) {
      // A file name with a character of another script would otherwise become a
      // different name; the caller gets a failure and no buffer.
      std::free(ansi);
      return kResultNoTranslation;
    }
  }
  ansi[length] = '\0';
  *out = ansi;
  return kResultOk;
}

void FreeWideText(char16_t* text) { std::free(text); }

void FreeAnsiText(char* text) { std::free(text); }
