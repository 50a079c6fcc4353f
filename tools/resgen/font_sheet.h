// Bitmap font sheets: 16 x 14 cells of coverage for the characters 32..255 (Windows-1252),
// with their metrics file of 224 records (offset, width, space after, in quarter pixels).
#pragma once

#include <cstdint>
#include <string>

#include "tools/resgen/canvas.h"
#include "tools/resgen/image_encoder.h"

constexpr int kFontFirstChar = 32;
constexpr int kFontCharCount = 224;
constexpr int kFontColumns = 16;
constexpr int kFontRows = 14;

struct CFontMetricsRecord {
  std::int32_t offset = 0;  // from the pen to the image's left edge
  std::int32_t width = 0;   // of the image
  std::int32_t after = 0;   // space after the image
};

struct CFontSheet {
  CPixels sheet;  // grey coverage in every channel, alpha 255
  int cellWidth = 0;
  int cellHeight = 0;
  CFontMetricsRecord records[kFontCharCount];
};

// The Unicode character that a Windows-1252 byte stands for; 0 where the code page has none.
std::uint32_t Cp1252ToUnicode(int byte);

// Renders the sheet with FreeType at pixelSize; false with a message when the face fails.
// width: the letters' horizontal scale (1.0 as the face draws them).
bool BuildFontSheet(const std::string& fontFile, int pixelSize, double width, CFontSheet* out);
// The ".fdb" bytes of the records.
CBytes FontMetricsBytes(const CFontSheet& sheet);
// Font face and pixel size of "big" or "small" on a kind.
bool FontStyleFor(const std::string& style, int kind, std::string* fontFile, int* pixelSize, double* width);
