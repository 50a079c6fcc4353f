// Bitmap fonts: a greyscale sheet of the characters 32..255 on a 16 x 14 grid and a
// ".fdb" metrics file; text is painted through the sheet in any colour.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/graphics/surface.h"

class CApplication;
class CStream;

enum TextStyle : int {
  kTextPlain = 0,
  kTextDropShadow = 1,
  kTextOutline = 2,
  kTextGlow = 3,
  kTextWhiteHalo = 4,
  kTextBlackHalo = 5,
};

// Optional clip of the drawing operations, in the destination's logical coordinates.
struct FontClip {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One character's metrics in quarter pixels.
struct CharMetrics {
  std::int32_t m0 = 0;  // offset of the image from the pen
  std::int32_t m1 = 0;  // width of the image (unsigned in the file)
  std::int32_t m2 = 0;  // space after the image
};

class CFont {
 public:
  static constexpr int kSheetColumns = 16;
  static constexpr int kSheetRows = 14;
  static constexpr int kFirstChar = 32;
  static constexpr int kCharCount = 256;
  static constexpr int kRecordCount = 224;
  static constexpr int kRecordSize = 12;
  static constexpr int kDefaultLetterSpacing = 2;

  explicit CFont(CApplication* application);
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;
  virtual ~CFont();

  // A full archive path with extension, such as "ui\FontBig.jpg".
  bool Load(const char* sheetName);
  void SetCharMetrics(int c, std::int32_t m0, std::int32_t m1, std::int32_t m2);
  CharMetrics GetCharMetrics(int c) const;
  int LineHeight() const { return cellHeight_ + extraLineHeight_; }
  int CharWidth(int c) const;
  int TextWidth(const char* text) const;

  // Top-left corner at logical (x, y); alpha 0..255 (0 draws nothing).
  void DrawString(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                  int style, int alpha, const FontClip* clip = nullptr);

  // The per-depth drawers; DrawString picks one by the surface's bit depth.
  void DrawString12(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                    int style, int alpha, const FontClip* clip);
  void DrawString15(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                    int style, int alpha, const FontClip* clip);
  void DrawString16(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                    int style, int alpha, const FontClip* clip);
  void DrawString24(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                    int style, int alpha, const FontClip* clip);
  void DrawString32(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                    int style, int alpha, const FontClip* clip);
  // One character; each answers the pen advance.
  int DrawChar12(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                 const FontClip* clip);
  int DrawChar15(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                 const FontClip* clip);
  int DrawChar16(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                 const FontClip* clip);
  int DrawChar24(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                 const FontClip* clip);
  int DrawChar32(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                 const FontClip* clip);
  bool ReadMetrics(CStream& stream);

  int GetLetterSpacing() const { return letterSpacing_; }
  void SetLetterSpacing(int spacing) { letterSpacing_ = spacing; }
  int GetExtraLineHeight() const { return extraLineHeight_; }
  void SetExtraLineHeight(int extra) { extraLineHeight_ = extra; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  int Advance(int c) const { return advances_[c & 0xFF]; }
  const CSurface* Sheet() const { return sheet_; }

  // Where a character's image lies on the sheet: columns left..right, rows top..bottom-1.
  struct SourceRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
  };
  const SourceRect& CharRect(int c) const { return rects_[c & 0xFF]; }

 private:
  // The 12- and 15-bit drawers: the same walk over two channel layouts.
  int DrawCharPacked(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                     const FontClip* clip, bool is555);

  using CharRoutine = int (CFont::*)(CSurface*, int, int, int, int, int, int, int,
                                     const FontClip*);

  void ComputeLayout();
  // The first character whose metrics lie outside the sheet, or -1.
  int FirstMetricsOutOfRange() const;
  // Character-by-character decoration, shared by the drawers of the other depths.
  void DrawDecoratedByChar(CharRoutine drawChar, CSurface* surface, int x, int y,
                           const char* text, int r, int g, int b, int style, int alpha,
                           const FontClip* clip);
  // The image rectangle of c placed at (x, y), cut to the clip and the surface (its
  // logical size, or its stored size for the drawers that do not turn).
  struct CharSpan {
    int destX = 0;  // logical destination of the first drawn image pixel
    int destY = 0;
    int srcX = 0;  // sheet pixel of the first drawn image pixel
    int srcY = 0;
    int columns = 0;
    int rows = 0;
  };
  bool CutChar(const CSurface* surface, int x, int y, int c, const FontClip* clip, bool logical,
               CharSpan& span) const;

  // One character image placed on the destination (logical top-left corner).
  struct Glyph {
    int x = 0;
    int y = 0;
    int srcX = 0;
    int srcY = 0;
    int columns = 0;
    int rows = 0;
  };
  // One whole-run pass of the 16-bit drawing: an offset from the run's place, a colour,
  // and whether it paints with the decoration's alpha or the text's.
  struct Pass {
    int dx = 0;
    int dy = 0;
    std::uint16_t colour = 0;
    bool decoration = false;
  };
  // The glyphs of a string drawn with its pen starting at x; answers the glyph count.
  int LayOut(const char* text, int x, int y);
  // Draws the glyphs in every pass, in pass order, as one sweep over the destination.
  void DrawRun16(CSurface* surface, const Glyph* glyphs, int count, const Pass* passes,
                 int passCount, int textAlpha, int decorationAlpha, const FontClip* clip);
  // The sheet's coverage with its columns as rows, top to bottom for rotation 1 and
  // bottom to top for rotation 2, so glyphs on a turned destination copy whole rows.
  const std::uint8_t* TurnedCoverage(int rotation);
  // The weight of every coverage value at an alpha (0 none, 255 the colour itself);
  // slot 0 serves the text, slot 1 the decoration, so both tables stay valid at once.
  const std::uint8_t* WeightsFor(int alpha, int slot);

  CApplication* application_ = nullptr;
  CSurface* sheet_ = nullptr;
  const std::uint8_t* mask_ = nullptr;
  int sheetWidth_ = 0;
  int sheetHeight_ = 0;
  CharMetrics metrics_[kCharCount] = {};
  int cellWidth_ = 0;
  int cellHeight_ = 0;
  SourceRect rects_[kCharCount] = {};
  int advances_[kCharCount] = {};
  int letterSpacing_ = kDefaultLetterSpacing;
  int extraLineHeight_ = 0;
  // Scratch of the drawing, kept between calls so text draws without allocating.
  std::vector<Glyph> glyphs_;
  std::vector<std::uint8_t> masks_;
  std::vector<std::uint8_t> turnedCoverage_[2];
  struct WeightTable {
    int alpha = -1;
    std::uint8_t weights[256] = {};
  };
  WeightTable weightTables_[2];
};
