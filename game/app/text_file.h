// The text syntax shared by the level files and the scripts: one line reader with
// "//" comments, the key-and-value split of the level files, and the primitives that
// turn values into integers, fixed-point numbers, flags, lists and names.
// None of them fails: bad text gives 0, empty strings or fewer items.
#pragma once

#include <cstdint>

#include "engine/io/string.h"

class CStream;

// Fraction bits of the game's fixed-point numbers: one is 256.
constexpr int kTextFixedShift = 8;

// The next line with content, leading blanks and comments gone, trailing blanks kept;
// empty only at the end of the data. A '/' followed by anything but '/' is dropped
// together with that byte, so a line ending in '/' continues on the next one.
CString ReadTextLine(CStream& stream);

// True when the line has '=' or ':' before any "//".
bool HasKeySeparator(CString line);
// Every '=' and ':' is dropped; the key is the text before the first, the value
// the text after it without its leading blanks. A line without a separator gives an
// empty key and the whole line as value. False only for an empty line.
bool SplitKeyValue(CString line, CString& key, CString& value);
// Trailing spaces go, but never the first character; tabs stay.
CString TrimTrailingBlanks(CString text);

// The digits at the end of the text, negative after a leading '-'; wraps at 32 bits.
std::int32_t ParseInt(const char* text);
inline std::int32_t ParseInt(const CString& text) { return ParseInt(text.CStr()); }
// A decimal number in fixed point, the sum first shifted by extraShift (0..31);
// clamped to the 32-bit range.
std::int32_t ParseFixed(const char* text, int extraShift);
inline std::int32_t ParseFixed(const CString& text, int extraShift) {
  return ParseFixed(text.CStr(), extraShift);
}
bool ParseBool(const char* text);
inline bool ParseBool(const CString& text) { return ParseBool(text.CStr()); }

// The runs of characters other than space and comma into items[0..n-1]; the rest
// of the items are emptied, runs past the n-th ignored.
void SplitList(CString value, int n, CString* items);
// As SplitList; count receives how many items were stored.
void SplitListCount(CString value, int n, CString* items, int* count);

// The text after the last backslash, or the whole path without one.
CString FileNamePart(CString path);
// Removes one closing character at the end, then one opening character at the start.
CString StripDelimiters(CString text, char open, char close);
CString StripParentheses(CString text);
// Key before the first space, value from the next non-space on; both empty for a
// line without a space.
void SplitAtFirstBlank(CString line, CString& key, CString& value);
