/*
 * Keeps each string's text in one zero-terminated EngineAlloc block that the object owns, and
 * converts between 8-bit and 16-bit text. No length is stored: Length counts up to the first zero
 * byte each time. Operations that replace the text build the new block first and then swap it in
 * through Assign or Adopt, which free the old one. The two conversions are separate from the class
 * and use malloc, so their results have their own free functions.
 */
#include "engine/io/string.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/io/stream.h"
#include "engine/platform/heap.h"
#include "host/host.h"

namespace {

// Adds the terminator itself, so text needs only length readable bytes. Null means the allocation
// failed; the constructors then leave an empty string.
char* CopyText(const char* text, std::size_t length) {
  char* block = static_cast<char*>(EngineAlloc(length + 1));
  if (block == nullptr) return nullptr;
  if (length > 0) std::memcpy(block, text, length);
  block[length] = '\0';
  return block;
}

std::size_t TextLength(const char* text) { return text == nullptr ? 0 : std::strlen(text); }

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

// If the copy cannot be allocated the string ends up empty, whereas Concat of two non-empty texts
// and Format keep the old text in that case.
void CString::Assign(const CString& other) {
  if (&other == this) return;
  int length = other.Length();
  char* block = length > 0 ? CopyText(other.buffer_, static_cast<std::size_t>(length)) : nullptr;
  EngineFree(buffer_);
  buffer_ = block;
}

// Ownership passes to the string, so the caller must not free the block afterwards. Null empties
// the string.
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
  // For "ab" and "cde" the total is 5, the block has 6 bytes and the right text starts at offset
  // 2.
  char* block = static_cast<char*>(EngineAlloc(total + 1));
  if (block == nullptr) return;
  std::memcpy(block, left.buffer_, static_cast<std::size_t>(leftLength));
  std::memcpy(block + leftLength, right.buffer_, static_cast<std::size_t>(rightLength));
  block[total] = '\0';
  out.Adopt(block);
}

bool CString::Equals(const CString& other) const { return EqualsText(other.buffer_); }

// A null text compares equal to an empty string, which lets Equals pass another string's buffer
// unchecked.
bool CString::EqualsText(const char* text) const {
  return std::strcmp(Text(), text == nullptr ? "" : text) == 0;
}

// A null buffer and a block holding just the terminator both count as length 0.
int CString::Length() const { return static_cast<int>(TextLength(buffer_)); }

const char* CString::CStr() const { return buffer_; }

const char* CString::Text() const { return buffer_ == nullptr ? "" : buffer_; }

void CString::Format(const char* format, ...) {
  char work[kFormatBufferSize];
  va_list arguments;
  va_start(arguments, format);
  // The result goes to a local buffer first, so the string's own text may be among the arguments.
  int produced = std::vsnprintf(work, sizeof work, format, arguments);
  va_end(arguments);
  if (produced < 0) work[0] = '\0';  // vsnprintf has already cut longer results at 1999
  // The length is measured again because produced is the uncut length and can exceed what work
  // holds.
  char* block = CopyText(work, std::strlen(work));
  if (block != nullptr) Adopt(block);
}

// The form is a 16-bit length followed by the bytes without a terminator: 03 00 61 62 63 reads as
// "abc". On failure the bytes already read stay consumed.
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
  // Tested before anything is written, since the cast below would turn a length of 65536 into 0.
  if (length > kMaxStreamTextLength) return false;
  if (stream.WriteUInt16(static_cast<std::uint16_t>(length)) != 2) return false;
  return length == 0 || stream.Write(buffer_, length) == length;
}

// The system's code page is UTF-8 here (file names and the locale agree on it), and
// the host speaks it in the same two conversions: a path the host hands the engine
// comes back to the host as the same bytes. Text that would not come back the same
// (bytes that are no UTF-8, half a surrogate pair) fails rather than naming another
// file.
std::uint32_t AnsiToWide(const char* text, char16_t** out) {
  if (out == nullptr) return kResultNullPointer;
  *out = nullptr;
  // Null text is a success with a null result, so kResultOk alone does not promise a buffer.
  if (text == nullptr) return kResultOk;
  const std::string bytes(text);
  const std::u16string converted = host::FromUtf8(bytes);
  if (host::ToUtf8(converted) != bytes) return kResultNoTranslation;
  // One extra unit holds the terminator: three units of text take (3 + 1) * 2 = 8 bytes.
  auto* wide = static_cast<char16_t*>(std::malloc((converted.size() + 1) * sizeof(char16_t)));
  if (wide == nullptr) return kResultOutOfMemory;
  std::memcpy(wide, converted.data(), converted.size() * sizeof(char16_t));
  wide[converted.size()] = 0;
  *out = wide;
  return kResultOk;
}

std::uint32_t WideToAnsi(const char16_t* text, char** out) {
  if (out == nullptr) return kResultNullPointer;
  *out = nullptr;
  if (text == nullptr) return kResultOk;
  const std::u16string wide(text);
  const std::string converted = host::ToUtf8(wide);
  // The same round-trip test as in AnsiToWide, run the other way, so a lone surrogate is refused.
  if (host::FromUtf8(converted) != wide) return kResultNoTranslation;
  auto* ansi = static_cast<char*>(std::malloc(converted.size() + 1));
  if (ansi == nullptr) return kResultOutOfMemory;
  std::memcpy(ansi, converted.data(), converted.size());
  ansi[converted.size()] = '\0';
  *out = ansi;
  return kResultOk;
}

// Must match the malloc in AnsiToWide; EngineFree is for CString blocks. Null is accepted.
void FreeWideText(char16_t* text) { std::free(text); }

void FreeAnsiText(char* text) { std::free(text); }
