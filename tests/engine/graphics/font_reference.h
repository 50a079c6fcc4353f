// The font's drawing as it was first written, one pixel at a time: each decoration a
// whole pass over the string, each pixel blended on its own. The fast drawers must
// leave exactly the pixels this leaves.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/graphics/blit.h"
#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"

namespace fontref {

struct Offset {
  int dx;
  int dy;
};
// The order of the entries in these tables is part of the reference: copies overlap and each blend
// truncates, so another order may leave different pixels.
constexpr Offset kShadow[] = {{1, 1}};
constexpr Offset kOutline[] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
constexpr Offset kGlow[] = {{2, -2}, {-2, -2}, {-2, 2}, {2, 2}, {2, 0}, {0, -2}, {0, 2}, {-2, 0}};
constexpr Offset kHalo[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// Points into the constant tables above and owns nothing. The default has a count of zero, so
// plain text runs no copies.
struct Decoration {
  const Offset* offsets = nullptr;
  int count = 0;
  int r = 0, g = 0, b = 0;
  int alpha = 0;
};

// False means an unknown style, and the callers then draw nothing at all, not even the text
// itself.
inline bool DecorationFor(int style, int alpha, bool byCharacter, Decoration& out) {
  out = Decoration();
  switch (style) {
    case kTextPlain:
      return true;
    case kTextDropShadow:
      out = {kShadow, 1, 0, 0, 0, alpha};
      return true;
    case kTextOutline:
      out = {kOutline, 4, 0, 0, 0, alpha};
      return true;
    case kTextGlow:
      // Glow shows only near full opacity: alpha 255 gives copies of 31, while 224 or less gives
      // 0, which the character drawers skip.
      out = {kGlow, 8, 0, 0, 0, std::max(alpha - 224, 0)};
      // The glow is yellowish only when drawn character by character; whole-string passes keep it
      // black.
      if (byCharacter) out.r = 255, out.g = 255, out.b = 90;
      return true;
    case kTextWhiteHalo:
      out = {kHalo, 8, 255, 255, 255, alpha >> 1};
      return true;
    case kTextBlackHalo:
      out = {kHalo, 8, 0, 0, 0, alpha >> 1};
      return true;
    default:
      return false;
  }
}

// The visible part of one character after clipping: where it starts on the surface, before any
// rotation, and where it starts on the sheet.
struct Span {
  int destX, destY, srcX, srcY, columns, rows;
};

inline bool Cut(const CFont& font, const CSurface* surface, int x, int y, int c, const FontClip* clip,
                bool logical, Span& span) {
  const CFont::SourceRect& rect = font.CharRect(c);
  // The right edge is inclusive and the bottom edge exclusive: left 10 and right 14 make 5
  // columns, top 0 and bottom 12 make 12 rows.
  const int imageCols = rect.right - rect.left + 1;
  const int imageRows = rect.bottom - rect.top;
  if (imageCols <= 0 || imageRows <= 0) return false;
  const int destX = x + (font.GetCharMetrics(c).m0 >> 2);
  int cx0 = 0, cy0 = 0;
  // The 16-bit drawer clips in logical coordinates because it rotates the start point afterwards;
  // the others write straight to raw rows and need the raw size.
  int cx1 = logical ? surface->Width() : surface->RawWidth();
  int cy1 = logical ? surface->Height() : surface->RawHeight();
  if (clip != nullptr) {
    cx0 = std::max(cx0, clip->x);
    cy0 = std::max(cy0, clip->y);
    cx1 = std::min(cx1, clip->x + clip->width);
    cy1 = std::min(cy1, clip->y + clip->height);
  }
  // Columns cut on the left move the source by the same amount: destX -2 with 5 columns skips 2
  // and leaves 3, read from rect.left + 2.
  const int skipCols = std::max(0, cx0 - destX);
  const int skipRows = std::max(0, cy0 - y);
  const int endCols = std::min(imageCols, cx1 - destX);
  const int endRows = std::min(imageRows, cy1 - y);
  if (skipCols >= endCols || skipRows >= endRows) return false;
  span = {destX + skipCols, y + skipRows, rect.left + skipCols, rect.top + skipRows, endCols - skipCols,
          endRows - skipRows};
  return true;
}

// Includes the same m0 shift that Cut adds to the drawing position, so the pen moves past the
// shifted image.
inline int Advance(const CFont& font, int c) { return (font.GetCharMetrics(c).m0 >> 2) + font.Advance(c); }
inline const std::uint8_t* Coverage(const CFont& font) { return font.Sheet()->Alpha(); }
inline int SheetWidth(const CFont& font) { return font.Sheet()->Width(); }

inline int DrawChar16(const CFont& font, CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                      const FontClip* clip) {
  c &= 0xFF;
  // Taken before any early return, so a clipped or transparent character still moves the pen by
  // its full width.
  const int advance = Advance(font, c);
  std::uint16_t* pixels = surface->Pixels16();
  Span span;
  // Cut comes last because it fills the span, which is used only when every test has passed.
  if (alpha <= 0 || Coverage(font) == nullptr || pixels == nullptr || surface->BytesPerPixel() != 2 ||
      !Cut(font, surface, x, y, c, clip, true, span))
    return advance;
  int startX = span.destX;
  int startY = span.destY;
  RotatePointForSurface(surface, startX, startY);
  const std::ptrdiff_t width = surface->RawWidth();
  // The mask is read unrotated while the destination steps turn with the surface. In rotation 1
  // the next column lies one raw row up and the next row one pixel right; in rotation 2 the next
  // column is one raw row down and the next row one pixel left.
  std::ptrdiff_t columnStep = 1;
  std::ptrdiff_t rowStep = width;
  if (surface->GetRotation() == 1) {
    columnStep = -width;
    rowStep = 1;
  } else if (surface->GetRotation() == 2) {
    columnStep = width;
    rowStep = -1;
  }
  const std::uint16_t colour = PackRgb565(r, g, b);
  std::uint16_t* rowStart = pixels + startY * width + startX;
  const std::uint8_t* maskRow =
      Coverage(font) + static_cast<std::ptrdiff_t>(span.srcY) * SheetWidth(font) + span.srcX;
  for (int j = 0; j < span.rows; ++j, rowStart += rowStep, maskRow += SheetWidth(font)) {
    std::uint16_t* dest = rowStart;
    for (int i = 0; i < span.columns; ++i, dest += columnStep) {
      const int coverage = maskRow[i];
      // Faint coverage is dropped before alpha is applied, so the cut-off is the same at every
      // opacity: 40 is skipped, 41 is drawn.
      if (coverage <= 40) continue;
      int weight = coverage;
      // Coverage of 240 or more counts as solid and takes alpha itself. Below that it is scaled:
      // coverage 200 at alpha 128 gives 25600 >> 8 = 100.
      if (alpha != 255) weight = coverage < 240 ? (coverage * alpha) >> 8 : alpha;
      // Nearly opaque weights store the colour outright instead of blending, so the fast drawer
      // must switch at the same value.
      if (weight > 240) {
        *dest = colour;
        continue;
      }
      *dest = BlendPixel565(*dest, colour, weight);
    }
  }
  return advance;
}

// Here w is the share of the background d, the reverse of the weight in DrawChar16: 0 gives c
// exactly. The shift rounds down for negative differences too, so c 15, d 0, w 155 gives 15 - 10 =
// 5.
inline int BlendFrom(int c, int d, int w) { return c + (((d - c) * w) >> 8); }
inline int BackgroundWeight(int coverage, int alpha) {
  // Full alpha has its own case because 255 * 255 >> 8 is 254, which would leave a background
  // weight of 1 under solid coverage. Otherwise coverage 200 at alpha 128 gives 255 - 100 = 155.
  return alpha == 255 ? 255 - coverage : 255 - ((coverage * alpha) >> 8);
}

// The 12- and 15-bit drawers.
inline int DrawCharPacked(const CFont& font, CSurface* surface, int x, int y, int c, int r, int g, int b,
                          int alpha, const FontClip* clip, bool is555) {
  c &= 0xFF;
  const int advance = Advance(font, c);
  // Field positions and sizes for 5-5-5 and 4-4-4 pixels; drop reduces an 8-bit channel to the
  // field, so 200 becomes 25 or 12.
  const int rShift = is555 ? 10 : 8, gShift = is555 ? 5 : 4, max = is555 ? 31 : 15, drop = is555 ? 3 : 4;
  Span span;
  if (alpha <= 0 || Coverage(font) == nullptr || surface->Pixels() == nullptr || surface->BytesPerPixel() != 2 ||
      !Cut(font, surface, x, y, c, clip, false, span))
    return advance;
  const int cr = (r >> drop) & max, cg = (g >> drop) & max, cb = (b >> drop) & max;
  for (int j = 0; j < span.rows; ++j) {
    // Rows are addressed by raw width with no rotation, matching the raw bounds passed to Cut.
    std::uint16_t* dest =
        surface->Pixels16() + static_cast<std::ptrdiff_t>(span.destY + j) * surface->RawWidth() + span.destX;
    const std::uint8_t* maskRow =
        Coverage(font) + static_cast<std::ptrdiff_t>(span.srcY + j) * SheetWidth(font) + span.srcX;
    for (int i = 0; i < span.columns; ++i) {
      const int coverage = maskRow[i];
      if (coverage <= 40) continue;
      const int w = BackgroundWeight(coverage, alpha);
      const int d = dest[i];
      const int nr = BlendFrom(cr, (d >> rShift) & max, w) & max;
      const int ng = BlendFrom(cg, (d >> gShift) & max, w) & max;
      const int nb = BlendFrom(cb, d & max, w) & max;
      // Bits above the red field are written as zero, whatever the pixel held there before.
      dest[i] = static_cast<std::uint16_t>(nr << rShift | ng << gShift | nb);
    }
  }
  return advance;
}

// The 24- and 32-bit drawers (the 32-bit one reads a 32-bit sheet's fourth byte).
inline int DrawCharBytes(const CFont& font, CSurface* surface, int x, int y, int c, int r, int g, int b,
                         int alpha, const FontClip* clip, bool is32) {
  c &= 0xFF;
  const int advance = Advance(font, c);
  const int bpp = surface->BytesPerPixel();
  Span span;
  if (alpha <= 0 || Coverage(font) == nullptr || surface->Pixels() == nullptr || bpp < 3 ||
      !Cut(font, surface, x, y, c, clip, false, span))
    return advance;
  // Only the 32-bit drawer looks for coverage inside four-byte sheet pixels: index 10 is then read
  // at byte 43. The 24-bit drawer reads one byte per pixel for any sheet.
  const bool sheet32 = is32 && font.Sheet()->BytesPerPixel() == 4;
  const int maskStride = sheet32 ? 4 : 1;
  const int maskOffset = sheet32 ? 3 : 0;
  // Blue comes first, to match the byte order of the destination pixels.
  const int colour[3] = {b & 0xFF, g & 0xFF, r & 0xFF};
  for (int j = 0; j < span.rows; ++j) {
    std::uint8_t* dest =
        surface->Pixels() + (static_cast<std::ptrdiff_t>(span.destY + j) * surface->RawWidth() + span.destX) * bpp;
    const std::ptrdiff_t maskIndex = static_cast<std::ptrdiff_t>(span.srcY + j) * SheetWidth(font) + span.srcX;
    for (int i = 0; i < span.columns; ++i, dest += bpp) {
      const int coverage = Coverage(font)[(maskIndex + i) * maskStride + maskOffset];
      if (coverage <= 40) continue;
      const int w = BackgroundWeight(coverage, alpha);
      // Three bytes are blended, so the fourth byte of a 32-bit pixel keeps its value.
      for (int k = 0; k < 3; ++k) dest[k] = static_cast<std::uint8_t>(BlendFrom(colour[k], dest[k], w));
    }
  }
  return advance;
}

// One character routine of a depth.
inline int DrawChar(int depth, const CFont& font, CSurface* surface, int x, int y, int c, int r, int g, int b,
                    int alpha, const FontClip* clip) {
  switch (depth) {
    case 12:
      return DrawCharPacked(font, surface, x, y, c, r, g, b, alpha, clip, false);
    case 15:
      return DrawCharPacked(font, surface, x, y, c, r, g, b, alpha, clip, true);
    case 24:
      return DrawCharBytes(font, surface, x, y, c, r, g, b, alpha, clip, false);
    case 32:
      return DrawCharBytes(font, surface, x, y, c, r, g, b, alpha, clip, true);
    default:
      return DrawChar16(font, surface, x, y, c, r, g, b, alpha, clip);
  }
}

// Decorations character by character, the text of each character over its copies.
inline void DrawDecoratedByChar(int depth, const CFont& font, CSurface* surface, int x, int y, const char* text,
                                int r, int g, int b, int style, int alpha, const FontClip* clip) {
  Decoration decoration;
  // A style that DecorationFor rejects leaves the surface untouched.
  if (!DecorationFor(style, alpha, true, decoration)) return;
  const int drawY = y + font.GetExtraLineHeight() / 2;
  int pen = x;
  // Read as unsigned so that character codes above 127 stay positive.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == ' ') {
      // A space is as wide as an underscore and gets neither copies nor letter spacing.
      pen += font.Advance('_');
      continue;
    }
    // These copies can fall on the text of the character before, which is already drawn.
    // Whole-string passes do not do this, so the two routes give different pixels where characters
    // sit close.
    for (int i = 0; i < decoration.count; ++i) {
      DrawChar(depth, font, surface, pen + decoration.offsets[i].dx, drawY + decoration.offsets[i].dy, *p,
               decoration.r, decoration.g, decoration.b, decoration.alpha, clip);
    }
    // Only the text's own advance moves the pen; what the copies return is ignored.
    pen += DrawChar(depth, font, surface, pen, drawY, *p, r, g, b, alpha, clip) + font.GetLetterSpacing();
  }
}

inline void DrawString16(const CFont& font, CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                         int style, int alpha, const FontClip* clip) {
  if (surface == nullptr || text == nullptr) return;
  // Any decorated style called directly goes character by character, with the yellowish glow; that
  // routine draws through DrawChar and does not come back here.
  if (style != kTextPlain) {
    DrawDecoratedByChar(16, font, surface, x, y, text, r, g, b, style, alpha, clip);
    return;
  }
  const int drawY = y + font.GetExtraLineHeight() / 2;
  int pen = x;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == ' ') {
      pen += font.Advance('_');
    } else {
      pen += DrawChar16(font, surface, pen, drawY, *p, r, g, b, alpha, clip) + font.GetLetterSpacing();
    }
  }
}

// CFont::DrawString: other depths character by character, 16 bits as whole-string passes.
inline void DrawString(const CFont& font, CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                       int style, int alpha, const FontClip* clip = nullptr) {
  if (surface == nullptr || text == nullptr) return;
  const int depth = surface->GetBitDepth();
  if (depth == 12 || depth == 15 || depth == 24 || depth == 32) {
    DrawDecoratedByChar(depth, font, surface, x, y, text, r, g, b, style, alpha, clip);
    return;
  }
  // Other depths draw nothing; without this test they would reach the 16-bit routine.
  if (depth != 16) return;
  Decoration decoration;
  if (!DecorationFor(style, alpha, false, decoration)) return;
  // Each copy is a full pass in plain style, so it is not decorated again. The y passed on is the
  // caller's, because DrawString16 adds half the extra line height itself.
  for (int i = 0; i < decoration.count; ++i) {
    DrawString16(font, surface, x + decoration.offsets[i].dx, y + decoration.offsets[i].dy, text, decoration.r,
                 decoration.g, decoration.b, kTextPlain, decoration.alpha, clip);
  }
  // Drawn last so that no decoration covers the text of a neighbouring character.
  DrawString16(font, surface, x, y, text, r, g, b, kTextPlain, alpha, clip);
}

}  // namespace fontref
