// Breaks a text into lines that fit a pixel width in a font: words are never split,
// an LF forces a new line, and lines past the array's capacity are dropped.
#pragma once

#include "engine/io/string.h"

class CFont;

// Stores the text as the next line; false, storing nothing, once the array is full.
bool AppendWrappedLine(const CString& text, CString* lines, int capacity, int* count);

// Fills lines[0..capacity) and sets *count to the number stored; false for a null text
// (the count is then 0). A null font measures every text as 0 pixels wide.
bool WrapText(int maxWidth, const CFont* font, const char* text, CString* lines, int capacity, int* count);
