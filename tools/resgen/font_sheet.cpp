/*
 * Renders 224 characters with FreeType, packs their coverage into a grid of equal cells and turns
 * their spacing into quarter-pixel records. BuildFontSheet loads all the glyphs first, because the
 * cell width depends on the widest one, and only then fills the sheet and the records.
 * FontStyleFor supplies the face, size and squeeze it takes, and FontMetricsBytes serialises the
 * records it leaves.
 */
#include "tools/resgen/font_sheet.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>

#include "engine/io/byte_codec.h"
#include "game/app/layout_metrics.h"

namespace {

constexpr int kRecordSize = 12;

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// A copy of what FreeType rendered, needed because the face reuses one glyph slot for every load.
// top counts upwards from the baseline to the first bitmap row.
struct Glyph {
  int left = 0;
  int top = 0;
  int width = 0;
  int rows = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;
};

}  // namespace

// Outside 0x80..0x9F the code page agrees with Latin-1, so 0xE9 stays 0xE9, while 0x80 goes
// through the table to 0x20AC. Values that are not a byte give 0 as well.
std::uint32_t Cp1252ToUnicode(int byte) {
  if (byte < 0 || byte > 255) return 0;
  if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
  return static_cast<std::uint32_t>(byte);
}

// The outputs are written only on a match; an unknown kind or style returns false and leaves them
// as they were.
bool FontStyleFor(const std::string& style, int kind, std::string* fontFile, int* pixelSize, double* width) {
  const char* bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  const char* plain = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  // The small panel's fixed labels ("Menu" at the right edge) need the narrow face,
  // drawn a little narrower still.
  const char* narrow = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
  struct Row {
    int kind;
    int big;
    int small;
    const char* bigFace;
    const char* smallFace;
    double smallWidth;
  };
  const Row rows[] = {{kDisplayKindPalm, 15, 12, bold, plain, 1.0},   {kDisplayKindQvga, 13, 10, bold, bold, 1.0},
                      {kDisplayKindVga, 26, 20, bold, plain, 1.0},    {kDisplayKindSquare, 12, 10, bold, bold, 1.0},
                      {kDisplayKindSmall, 11, 9, narrow, bold, 0.84}};
  for (const Row& row : rows) {
    if (row.kind != kind) continue;
    if (style == "big") {
      *fontFile = row.bigFace;
      *pixelSize = row.big;
      *width = 1.0;
      return true;
    }
    if (style == "small") {
      *fontFile = row.smallFace;
      *pixelSize = row.small;
      *width = row.smallWidth;
      return true;
    }
  }
  return false;
}

constexpr int kCrispPixelSize = 9;

bool BuildFontSheet(const std::string& fontFile, int pixelSize, double width, CFontSheet* out) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
    std::fprintf(stderr, "resgen: cannot open %s at %d px\n", fontFile.c_str(), pixelSize);
    // The face is still null when opening it failed, but is open when only the size was refused.
    if (face != nullptr) FT_Done_Face(face);
    FT_Done_FreeType(library);
    return false;
  }
  // The smallest sizes snap their stems to whole pixels, so thin letters stay solid.
  const FT_Int32 target = pixelSize <= kCrispPixelSize ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_LIGHT;
  if (width < 1.0) {
    // The matrix is 16.16 fixed point, so 0.84 becomes 55050 of 65536. FreeType applies it to the
    // advance as well as the outline, which keeps the spacing in step with the letters.
    FT_Matrix squeeze = {static_cast<FT_Fixed>(width * 0x10000), 0, 0, 0x10000};
    FT_Set_Transform(face, &squeeze, nullptr);
  }
  // Face metrics are in 1/64 pixel, and adding 63 rounds up: 784 (12.25 px) gives 13. The
  // descender is negative below the baseline, hence the sign change.
  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  Glyph glyphs[kFontCharCount];
  int spaceAdvance = 0;
  if (FT_Load_Char(face, ' ', FT_LOAD_DEFAULT | target) == 0) {
    spaceAdvance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
  }
  for (int k = 0; k < kFontCharCount; ++k) {
    Glyph& g = glyphs[k];
    const std::uint32_t unicode = Cp1252ToUnicode(kFontFirstChar + k);
    // Blanks, unassigned codes and glyphs that fail to load keep this advance and an empty image.
    g.advance = spaceAdvance;
    if (unicode == 0 || unicode == ' ' || unicode == 0xA0) continue;
    if (FT_Load_Char(face, unicode, FT_LOAD_RENDER | target) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.rows = static_cast<int>(slot->bitmap.rows);
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
    for (int y = 0; y < g.rows; ++y) {
      for (int x = 0; x < g.width; ++x) {
        // The bitmap's pitch may exceed its width, so the rows are copied into a tight buffer.
        g.coverage[static_cast<std::size_t>(y) * g.width + x] =
            slot->bitmap.buffer[y * slot->bitmap.pitch + x];
      }
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);

  // The drawn image spans (offset + width) / 4 + 1 columns from the cell's left edge.
  int cellWidth = 1;
  for (int k = 0; k < kFontCharCount; ++k) {
    const Glyph& g = glyphs[k];
    // A bearing of 1 and a width of 8 draw 10 columns by that formula; the cell gets 11, so one
    // column stays blank before the next cell.
    cellWidth = std::max(cellWidth, std::max(g.left, 0) + g.width + 2);
  }
  out->cellWidth = cellWidth;
  out->cellHeight = ascent + descent;
  out->sheet.width = cellWidth * kFontColumns;
  out->sheet.height = out->cellHeight * kFontRows;
  out->sheet.rgba.assign(static_cast<std::size_t>(out->sheet.width) * out->sheet.height * 4, 0);
  for (std::size_t i = 3; i < out->sheet.rgba.size(); i += 4) out->sheet.rgba[i] = 255;
  for (int k = 0; k < kFontCharCount; ++k) {
    const Glyph& g = glyphs[k];
    CFontMetricsRecord& r = out->records[k];
    const int bearing = std::max(g.left, 0);
    r.offset = 4 * bearing;
    r.width = 4 * g.width;
    // The three fields add up to four times the advance: bearing 1, width 7 and advance 9 give 4,
    // 28 and 4, or 36 quarters. This one turns negative when the image overhangs the advance.
    r.after = 4 * (g.advance - bearing - g.width);
    const int cellX = (k % kFontColumns) * cellWidth;
    const int cellY = (k / kFontColumns) * out->cellHeight;
    for (int y = 0; y < g.rows; ++y) {
      // Puts every baseline ascent rows below the cell's top: with ascent 14 and top 10 the image
      // starts at row 4. Rows outside the cell are dropped, as they would land in a neighbouring
      // one.
      const int sy = ascent - g.top + y;
      if (sy < 0 || sy >= out->cellHeight) continue;
      for (int x = 0; x < g.width; ++x) {
        const std::uint8_t v = g.coverage[static_cast<std::size_t>(y) * g.width + x];
        std::uint8_t* p =
            &out->sheet.rgba[(static_cast<std::size_t>(cellY + sy) * out->sheet.width + cellX + x) * 4];
        p[0] = p[1] = p[2] = std::max(p[0], v);
      }
    }
  }
  return true;
}

CBytes FontMetricsBytes(const CFontSheet& sheet) {
  CBytes bytes(static_cast<std::size_t>(kFontCharCount) * kRecordSize, 0);
  CByteWriter writer(bytes.data(), bytes.size());
  for (int k = 0; k < kFontCharCount; ++k) {
    // Records are packed in character order, so 'A' (k = 33) starts at byte 396.
    writer.I32(k * kRecordSize, sheet.records[k].offset);
    writer.U32(k * kRecordSize + 4, static_cast<std::uint32_t>(sheet.records[k].width));
    writer.I32(k * kRecordSize + 8, sheet.records[k].after);
  }
  return bytes;
}
