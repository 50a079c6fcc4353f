// The engine's 8-bit string and the conversions to and from 16-bit text.
#pragma once

#include <cstdint>

class CStream;

class CString {
 public:
  CString();
  explicit CString(const char* text);  // null or "" give the empty string (null buffer)
  CString(const CString& other);
  CString& operator=(const CString& other);
  virtual ~CString();

  static CString CStringFromText(const char* text);
  static CString CStringFromChar(char character);
  static CString CStringCopy(const CString& other);

  void Assign(const CString& other);
  void Adopt(char* block);  // takes a zero-terminated block from EngineAlloc
  static void Concat(CString& out, const CString& left, const CString& right);
  bool Equals(const CString& other) const;
  bool EqualsText(const char* text) const;
  int Length() const;
  const char* CStr() const;  // null when empty
  // Never null: "" when empty. For callers that need a C string either way.
  const char* Text() const;
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // False, keeping the old text, when the length or the body cannot be read in full
  // or the block cannot be had.
  bool ReadFrom(CStream& stream);
  // False for texts longer than kMaxStreamTextLength and when a write falls short.
  bool WriteTo(CStream& stream) const;

 private:
  char* buffer_ = nullptr;
};

// The stream form stores the length in 16 bits.
constexpr int kMaxStreamTextLength = 65535;
// Format works in a buffer of this many bytes, so at most one less is kept.
constexpr int kFormatBufferSize = 2000;

// Result codes of the conversions.
constexpr std::uint32_t kResultOk = 0;
constexpr std::uint32_t kResultOutOfMemory = 0x8007000Eu;
// Text with no form in the other code (error 1113 as a result code).
constexpr std::uint32_t kResultNoTranslation = 0x80070459u;
constexpr std::uint32_t kResultNullPointer = 0x80004003u;

// 8-bit text in the system's code page (UTF-8 on this system) to a new zero-terminated
// 16-bit buffer, freed with FreeWideText.
std::uint32_t AnsiToWide(const char* text, char16_t** out);
// 16-bit text to a new zero-terminated buffer in the system's code page, freed with FreeAnsiText.
std::uint32_t WideToAnsi(const char16_t* text, char** out);
void FreeWideText(char16_t* text);
void FreeAnsiText(char* text);
