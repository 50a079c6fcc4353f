/*
 * Turns raw stream bytes into lines, splits lines into a key and a value, and converts values into
 * numbers, flags, lists and names. Level data typically passes from ReadTextLine through
 * SplitKeyValue to ParseInt, ParseFixed or SplitList. The functions share no state; what carries
 * over between two reads is the stream position. Results are gathered in a std::string and
 * converted at the end.
 */
#include "game/app/text_file.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/io/stream.h"

namespace {

constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;
constexpr unsigned char kTab = 9;
constexpr unsigned char kSpace = ' ';
constexpr unsigned char kSlash = '/';

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLineBreak(unsigned char c) { return c == kCr || c == kLf; }
bool IsSeparator(unsigned char c) { return c == '=' || c == ':'; }

bool ReadByte(CStream& stream, unsigned char* out) { return stream.Read(out, 1) == 1; }

// The conversion goes through a C string, so a zero byte among the bytes ends the result there.
CString FromBytes(const std::string& bytes) { return CString(bytes.c_str()); }

// The bytes of a CString, as unsigned characters; never null.
const unsigned char* Bytes(const CString& text) {
  return reinterpret_cast<const unsigned char*>(text.Text());
}

// The part of the text that holds digits: after a leading '-', which makes it negative.
struct NumberText {
  const unsigned char* begin = nullptr;
  std::size_t length = 0;
  bool negative = false;
};

// Null leaves begin null and length 0, so callers must stay within length before they read. "-12"
// gives the two characters "12" with negative set; a '+' is not taken off and counts as an
// ordinary non-digit.
NumberText SplitSign(const char* text) {
  NumberText number;
  if (text == nullptr) return number;
  number.begin = reinterpret_cast<const unsigned char*>(text);
  number.length = std::strlen(text);
  if (number.length > 0 && number.begin[0] == '-') {
    number.negative = true;
    ++number.begin;
    --number.length;
  }
  return number;
}

// Casting a double outside the 32-bit range is undefined, so both limits are tested before the
// cast. NaN needs its own test because every comparison with it is false.
std::int32_t ClampToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(value);  // truncates toward zero
}

}  // namespace

// Works in two phases: skip to the first content byte, then collect up to a line break. Of a CR LF
// pair only the first byte is consumed with the line; the next call skips the other as an empty
// line. "a=1 // x" gives "a=1 " with its space.
CString ReadTextLine(CStream& stream) {
  unsigned char c = 0;
  bool inComment = false;
  for (;;) {
    if (!ReadByte(stream, &c)) return CString();
    if (IsLineBreak(c)) {
      inComment = false;
    } else if (inComment || c == kSpace || c == kTab) {
    } else if (c == kSlash) {
      // A lone '/' before the content also takes its neighbour with it: "/ab" yields the line "b".
      unsigned char next = 0;
      if (!ReadByte(stream, &next)) return CString();
      if (next == kSlash) inComment = true;
    } else {
      break;
    }
  }

  // The loop above has already consumed the first content byte, so the line has to start with it.
  std::string line(1, static_cast<char>(c));
  for (;;) {
    // The end of the data closes a line just as a break does, so a last line without a break is
    // still returned.
    if (!ReadByte(stream, &c) || IsLineBreak(c)) break;
    if (c != kSlash) {
      line.push_back(static_cast<char>(c));
      continue;
    }
    unsigned char next = 0;
    if (!ReadByte(stream, &next)) break;
    if (next == kSlash) {
      // Step back onto the comment so the next call skips it with its line.
      stream.Seek(-2, kSeekFromCurrent);
      break;
    }
    // A lone '/' swallows the byte after it, a line break included.
  }
  return FromBytes(line);
}

// The "//" test comes before the separator test at each position, so "a//b=c" has no separator.
// Lines of one character are refused, which makes a lone ":" a value in SplitKeyValue.
bool HasKeySeparator(CString line) {
  if (line.Length() < 2) return false;
  for (const unsigned char* p = Bytes(line); *p != 0; ++p) {
    if (p[0] == kSlash && p[1] == kSlash) return false;
    if (IsSeparator(*p)) return true;
  }
  return false;
}

// Later separators vanish from the value as well: "time = 1:30" gives the key "time" and the value
// "130".
bool SplitKeyValue(CString line, CString& key, CString& value) {
  key = CString();
  value = CString();
  if (line.Length() == 0) return false;
  if (!HasKeySeparator(line)) {
    value = TrimTrailingBlanks(line);
    return true;
  }
  std::string keyBytes;
  std::string valueBytes;
  bool afterSeparator = false;
  bool valueStarted = false;
  for (const unsigned char* p = Bytes(line); *p != 0; ++p) {
    unsigned char c = *p;
    if (IsSeparator(c)) {
      afterSeparator = true;
    } else if (!afterSeparator) {
      keyBytes.push_back(static_cast<char>(c));
    } else if (valueStarted || (c != kSpace && c != kTab)) {
      // From the first non-blank on, blanks belong to the value, so "a = b c" keeps the space in
      // "b c".
      valueStarted = true;
      valueBytes.push_back(static_cast<char>(c));
    }
  }
  key = TrimTrailingBlanks(FromBytes(keyBytes));
  value = TrimTrailingBlanks(FromBytes(valueBytes));
  return true;
}

CString TrimTrailingBlanks(CString text) {
  int length = text.Length();
  if (length == 0) return text;
  // The loop stops at length 1, so a text of three spaces becomes a single space, not an empty
  // string.
  const char* bytes = text.Text();
  while (length > 1 && bytes[length - 1] == ' ') --length;
  return FromBytes(std::string(bytes, static_cast<std::size_t>(length)));
}

// Reads backwards from the last character and stops at the first non-digit: "x12" gives 12, while
// "12x" gives 0.
std::int32_t ParseInt(const char* text) {
  NumberText number = SplitSign(text);
  // Unsigned arithmetic, so that long digit runs wrap instead of overflowing.
  std::uint32_t sum = 0;
  std::uint32_t place = 1;
  for (std::size_t i = number.length; i > 0; --i) {
    unsigned char c = number.begin[i - 1];
    if (!IsDigit(c)) break;
    sum += static_cast<std::uint32_t>(c - '0') * place;
    place *= 10u;
  }
  // Negating in unsigned arithmetic is defined for every sum, including 2147483648, which becomes
  // INT32_MIN.
  if (number.negative) sum = 0u - sum;
  return static_cast<std::int32_t>(sum);
}

// Finds the number from the end of the text, then builds it forwards. With extraShift 0, "1.5"
// becomes sum 15 with one fraction digit, and 15 / 10 * 256 = 384; with extraShift 8 the result is
// 98304.
std::int32_t ParseFixed(const char* text, int extraShift) {
  NumberText number = SplitSign(text);
  if (extraShift < 0) extraShift = 0;
  if (extraShift > 31) extraShift = 31;

  // The number is the run of digits and at most one point at the end of the text.
  std::size_t begin = number.length;
  bool pointSeen = false;
  while (begin > 0) {
    unsigned char c = number.begin[begin - 1];
    if (c == '.') {
      // A second point voids the whole value, so "1.2.3" gives 0 and not 2.3.
      if (pointSeen) return 0;
      pointSeen = true;
    } else if (!IsDigit(c)) {
      break;
    }
    --begin;
  }

  // The digits as one integer sum over a power of ten. Digits past the 18th
  // significant one cannot change a result that fits in 32 bits: integer ones only
  // scale the sum (it clamps), fraction ones are dropped.
  constexpr std::uint64_t kRoom = 100000000000000000ull;  // 10^17
  std::uint64_t sum = 0;
  int droppedIntegerDigits = 0;
  int fractionDigits = 0;
  bool inFraction = false;
  for (std::size_t i = begin; i < number.length; ++i) {
    unsigned char c = number.begin[i];
    if (c == '.') {
      // While sum is below 10^17, one more digit keeps it below 10^18, well inside 64 bits.
      inFraction = true;
    } else if (sum < kRoom) {
      sum = sum * 10 + static_cast<std::uint64_t>(c - '0');
      if (inFraction) ++fractionDigits;
    } else if (!inFraction) {
      ++droppedIntegerDigits;
    }
  }

  double value = static_cast<double>(sum) * std::ldexp(1.0, extraShift);
  if (droppedIntegerDigits > 0) value *= std::pow(10.0, droppedIntegerDigits);
  if (number.negative) value = -value;
  // Without a point the product is already whole and needs no rounding. With one, the added half
  // rounds positive values to the nearest step: "0.3" gives 76.8 + 0.5, truncated to 77.
  if (!pointSeen) return ClampToInt32(value * (1 << kTextFixedShift));
  double divisor = std::pow(10.0, fractionDigits);
  return ClampToInt32(value / divisor * (1 << kTextFixedShift) + 0.5);
}

// Words count as false because they hold no digits at their end: "yes" gives 0.
bool ParseBool(const char* text) { return ParseInt(text) != 0; }

void SplitListCount(CString value, int n, CString* items, int* count) {
  if (count != nullptr) *count = 0;
  if (items == nullptr || n <= 0) return;
  // All n items are emptied first, so a caller can read the whole array after a short list.
  for (int i = 0; i < n; ++i) items[i] = CString();
  int stored = 0;
  const unsigned char* p = Bytes(value);
  while (*p != 0 && stored < n) {
    while (*p == kSpace || *p == ',') ++p;
    // Reached when only separators were left; without this check a trailing comma would store an
    // empty item. "a,,b" gives two items.
    if (*p == 0) break;
    const unsigned char* start = p;
    while (*p != 0 && *p != kSpace && *p != ',') ++p;
    items[stored++] = FromBytes(std::string(reinterpret_cast<const char*>(start),
                                            static_cast<std::size_t>(p - start)));
  }
  if (count != nullptr) *count = stored;
}

void SplitList(CString value, int n, CString* items) { SplitListCount(value, n, items, nullptr); }

CString FileNamePart(CString path) {
  const char* bytes = path.Text();
  const char* cut = std::strrchr(bytes, '\\');
  if (cut == nullptr) return path;
  return CString(cut + 1);
}

CString StripDelimiters(CString text, char open, char close) {
  int length = text.Length();
  if (length == 0) return CString();
  const char* bytes = text.Text();
  if (bytes[length - 1] == close) --length;
  // The length is tested again because the closing character may have been the only one. With
  // equal delimiters and a one-character text, start would otherwise exceed length and the size
  // would wrap to a huge number.
  int start = length > 0 && bytes[0] == open ? 1 : 0;
  return FromBytes(std::string(bytes + start, static_cast<std::size_t>(length - start)));
}

CString StripParentheses(CString text) { return StripDelimiters(text, '(', ')'); }

// Only a space splits, not a tab. "goto  x 1" gives "goto" and "x 1"; a leading space gives an
// empty key.
void SplitAtFirstBlank(CString line, CString& key, CString& value) {
  key = CString();
  value = CString();
  const char* bytes = line.Text();
  const char* blank = std::strchr(bytes, ' ');
  if (blank == nullptr) return;
  key = FromBytes(std::string(bytes, static_cast<std::size_t>(blank - bytes)));
  const char* rest = blank;
  while (*rest == ' ') ++rest;
  value = CString(rest);
}
