/*
 * Draws text from a sheet of character pictures whose bytes say how strongly each pixel is
 * covered, with optional shadow, outline, glow or halo copies beneath. Load must succeed first: it
 * fetches the sheet and the metrics, from which ComputeLayout derives a source rectangle and a pen
 * advance for each character. On 16-bit surfaces LayOut turns a string into placed glyphs, and
 * DrawRun16 merges their coverage into one plane and blends the passes in a single sweep. The
 * other depths go character by character through DrawDecoratedByChar, CutChar and a per-pixel
 * blend. Glyph list, mask planes, weight tables and turned sheets are members reused between
 * calls, so one font can't draw from two threads at once.
 */
#include "engine/graphics/font.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/graphics/blit.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/pixel_vectors.h"
#include "engine/io/memory_stream.h"
#include "engine/io/string.h"
#include "engine/ui/application.h"

namespace {

constexpr int kCoverageSkip = 40;    // coverage at or below this draws nothing
constexpr int kCoverageSolid = 240;  // coverage above this is solid
constexpr int kGlowAlphaCut = 224;
constexpr int kMaxPasses = 9;          // eight decoration copies and the text
constexpr int kWeightAlphaLimit = 4096;  // past this every drawn coverage is solid anyway
constexpr std::uint8_t kWeightSolid = 255;
constexpr char kMetricsSuffix[] = ".fdb";
constexpr int kExtensionLength = 4;  // ".jpg"

struct Offset {
  int dx;
  int dy;
};

constexpr Offset kShadowOffsets[] = {{1, 1}};
constexpr Offset kOutlineOffsets[] = {{1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
// An offset table may hold at most eight entries: DrawString copies them into an array of
// kMaxPasses, which also needs room for the text itself, and DrawRun16 rejects a longer list.
constexpr Offset kGlowOffsets[] = {{2, -2}, {-2, -2}, {-2, 2}, {2, 2},
                                   {2, 0},  {0, -2},  {0, 2},  {-2, 0}};
constexpr Offset kHaloOffsets[] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                   {0, 1},   {1, -1}, {1, 0},  {1, 1}};

// The decoration passes of one style: colour, alpha and offsets.
struct Decoration {
  const Offset* offsets = nullptr;
  int count = 0;
  int r = 0, g = 0, b = 0;
  int alpha = 0;
};

// False for a style that draws nothing at all.
bool DecorationFor(int style, int alpha, bool byCharacter, Decoration& out) {
  // Resetting first leaves a plain style with no copies and an alpha of 0, which callers read as
  // no decoration.
  out = Decoration();
  switch (style) {
    case kTextPlain:
      return true;
    case kTextDropShadow:
      out = {kShadowOffsets, 1, 0, 0, 0, alpha};
      return true;
    case kTextOutline:
      out = {kOutlineOffsets, 4, 0, 0, 0, alpha};
      return true;
    case kTextGlow:
      // The glow shows only near full opacity: an alpha of 255 gives 31, and 224 or less gives 0.
      out = {kGlowOffsets, 8, 0, 0, 0, std::max(alpha - kGlowAlphaCut, 0)};
      // The character-by-character drawers glow in a warm yellow.
      if (byCharacter) out.r = 255, out.g = 255, out.b = 90;
      return true;
    case kTextWhiteHalo:
      out = {kHaloOffsets, 8, 255, 255, 255, alpha >> 1};
      return true;
    case kTextBlackHalo:
      out = {kHaloOffsets, 8, 0, 0, 0, alpha >> 1};
      return true;
    default:
      return false;
  }
}

// The other depths blend from the colour towards the pixel: c + ((d - c) * w >> 8).
inline int BlendFrom(int c, int d, int w) { return c + (((d - c) * w) >> 8); }

// Weight of the pixel for the drawers of the other depths.
inline int BackgroundWeight(int coverage, int alpha) {
  // Full alpha has its own case because 255 * 255 >> 8 is 254, which would leave a trace of the
  // background. Otherwise coverage 200 at alpha 128 gives 200 * 128 >> 8 = 100, so the pixel keeps
  // a weight of 155.
  return alpha == 255 ? 255 - coverage : 255 - ((coverage * alpha) >> 8);
}

// Coverage to weights by a table, eight at a time by arithmetic where the alpha keeps
// the products in 16 bits; the two give the same bytes.
void CoverageToWeights(const std::uint8_t* coverage, std::uint8_t* weights, std::size_t n, int alpha,
                       const std::uint8_t* table) {
  std::size_t i = 0;
  // Up to 255 the largest product is 255 * 255 = 65025, which fits an unsigned 16-bit lane. Other
  // alphas fall through to the table for the whole run.
  if (alpha > 0 && alpha <= 255) {
    const auto a = static_cast<std::uint16_t>(alpha);
    for (; i + 8 <= n; i += 8) {
      const U16x8 k = LoadBytes8(coverage + i);
      U16x8 w = k;
      // k - k + a spreads the alpha over all lanes. The tests repeat those of WeightsFor and must
      // change together with them, or the last few pixels of a plane would differ from the rest.
      if (a != 255) w = Select(k < kCoverageSolid, (k * a) >> 8, k - k + a);
      w = Select(k > kCoverageSkip, w, k - k);
      w = Select(w > kCoverageSolid, k - k + kWeightSolid, w);
      // Each group is loaded in full before it is stored, so coverage and weights may be the same
      // buffer, as they are for the text mask.
      StoreBytes8(weights + i, w);
    }
  }
  for (; i < n; ++i) weights[i] = table[coverage[i]];
}

// A rectangle of pixels, right and bottom exclusive.
struct Box {
  int x0, y0, x1, y1;
  // Meet of two boxes that don't touch gives crossed edges, so the test is >= and not just
  // equality.
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};
Box Grow(const Box& b, int by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }
Box Meet(const Box& a, const Box& b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}
// A logical box of a surface in stored terms.
Box ToStored(const CSurface* surface, const Box& b) {
  // With rotation 1, logical (x, y) is stored at (y, RawHeight - 1 - x). As edges are exclusive, x
  // from 10 to 20 on a raw height of 480 becomes stored rows 460 to 470. With rotation 2 the point
  // is stored at (RawWidth - 1 - y, x).
  switch (surface->GetRotation()) {
    case 1:
      return {b.y0, surface->RawHeight() - b.x1, b.y1, surface->RawHeight() - b.x0};
    case 2:
      return {surface->RawWidth() - b.y1, b.x0, surface->RawWidth() - b.y0, b.x1};
    default:
      return b;
  }
}

}  // namespace

CFont::CFont(CApplication* application) : application_(application) {}

// The font owns the sheet; mask_ is obtained from it and isn't deleted separately.
CFont::~CFont() { delete sheet_; }

bool CFont::Load(const char* sheetName) {
  delete sheet_;
  sheet_ = nullptr;
  mask_ = nullptr;
  // TurnedCoverage rebuilds a copy only when its size is wrong, so without this a new sheet of the
  // same dimensions would be drawn with the old sheet's pictures on rotated surfaces.
  for (auto& turned : turnedCoverage_) turned.clear();
  if (application_ == nullptr || sheetName == nullptr) return false;
  sheet_ = application_->CreateSurface();
  if (sheet_ == nullptr) return false;
  sheet_->SetRotation(0);
  if (LoadJpegMask(application_, sheetName, sheet_) == nullptr) return false;
  mask_ = sheet_->Alpha();
  sheetWidth_ = sheet_->Width();
  sheetHeight_ = sheet_->Height();
  // Clearing the metrics keeps characters beyond the end of a short file from inheriting those of
  // the previous font.
  std::fill(std::begin(metrics_), std::end(metrics_), CharMetrics());

  CMemoryStream stream(application_);
  CString name(sheetName);
  CString metricsName;
  CString::Concat(metricsName, name, CString(kMetricsSuffix));
  // The suffix is first added to the whole name, as in "FontBig.jpg.fdb"; only if that can't be
  // opened are the last four characters dropped.
  bool opened = stream.Open(application_, metricsName, kStreamRead);
  if (!opened && name.Length() >= kExtensionLength) {
    // "ui\FontBig.jpg" keeps its metrics in "ui\FontBig.fdb".
    const std::string stem(name.Text(), static_cast<std::size_t>(name.Length() - kExtensionLength));
    CString::Concat(metricsName, CString(stem.c_str()), CString(kMetricsSuffix));
    opened = stream.Open(application_, metricsName, kStreamRead);
  }
  if (!opened) return false;
  stream.Seek(0, kSeekFromStart);
  const int records = stream.Size() / kRecordSize;
  // The result is ignored because a short file is acceptable; the record count taken above decides
  // between empty, partial and complete.
  ReadMetrics(stream);
  stream.Close();
  // Empty or out-of-range metrics would draw garbled text: refuse them, naming the file.
  if (records == 0) {
    std::fprintf(stderr, "quorl: font metrics %s are empty\n", metricsName.Text());
    return false;
  }
  // This check has to come before ComputeLayout, which clamps the metrics and would hide bad
  // values.
  const int bad = FirstMetricsOutOfRange();
  if (bad >= 0) {
    std::fprintf(stderr, "quorl: font metrics %s are out of range at character %d\n", metricsName.Text(), bad);
    return false;
  }
  if (records < kRecordCount) {
    std::fprintf(stderr, "quorl: font metrics %s hold %d of %d characters; the rest stay empty\n",
                 metricsName.Text(), records, kRecordCount);
  }
  ComputeLayout();
  return true;
}

// Metrics are in quarter pixels, hence the factor 4 in the limits: a cell 32 pixels wide allows m1
// up to 128. Returns the first offending character, or -1 when all are within range.
int CFont::FirstMetricsOutOfRange() const {
  const std::int32_t maxImage = 4 * (sheetWidth_ / kSheetColumns);
  const std::int32_t maxOffset = 4 * std::max(sheetWidth_, 1);
  for (int c = kFirstChar; c < kCharCount; ++c) {
    const CharMetrics& m = metrics_[c];
    if (m.m0 < -maxOffset || m.m0 > maxOffset || m.m1 < 0 || m.m1 > maxImage || m.m2 < -maxOffset ||
        m.m2 > maxOffset) {
      return c;
    }
  }
  return -1;
}

bool CFont::ReadMetrics(CStream& stream) {
  for (int k = 0; k < kRecordCount; ++k) {
    CharMetrics& m = metrics_[kFirstChar + k];
    std::int32_t m0 = 0;
    std::uint32_t m1 = 0;
    std::int32_t m2 = 0;
    // A short file is fine: the characters not reached keep zero metrics.
    if (stream.ReadInt32(&m0) != 4) return false;
    m.m0 = m0;
    if (stream.ReadUInt32(&m1) != 4) return false;
    // The file holds m1 unsigned. Capping it at the largest signed value keeps a huge number
    // positive, so that the range check rejects it as too wide.
    m.m1 = static_cast<std::int32_t>(std::min<std::uint32_t>(m1, 0x7FFFFFFF));
    if (stream.ReadInt32(&m2) != 4) return false;
    m.m2 = m2;
  }
  return true;
}

void CFont::ComputeLayout() {
  cellWidth_ = sheetWidth_ / kSheetColumns;
  cellHeight_ = sheetHeight_ / kSheetRows;
  // Values from the file are kept within the sheet: no image wider than its cell, no
  // offset or gap that could run the pen past any picture.
  const std::int32_t maxImage = 4 * cellWidth_;
  const std::int32_t maxOffset = 4 * std::max(sheetWidth_, 1);
  for (int c = 0; c < kFirstChar; ++c) {
    rects_[c] = SourceRect();
    advances_[c] = 0;
  }
  for (int c = kFirstChar; c < kCharCount; ++c) {
    CharMetrics& m = metrics_[c];
    m.m0 = std::clamp(m.m0, -maxOffset, maxOffset);
    m.m1 = std::clamp(m.m1, 0, maxImage);
    m.m2 = std::clamp(m.m2, -maxOffset, maxOffset);
    const int k = c - kFirstChar;
    SourceRect& rect = rects_[c];
    // Multiplying before dividing spreads a remainder over the cells. If 100 pixels were split
    // into 16 columns, column 15 would start at 15 * 100 / 16 = 93, not at 15 * 6 = 90.
    rect.left = (k % kSheetColumns) * sheetWidth_ / kSheetColumns;
    rect.top = (k / kSheetColumns) * sheetHeight_ / kSheetRows;
    // The right edge is inclusive, unlike the bottom: m0 = 8 and m1 = 40 give 48 >> 2 = 12, which
    // makes 13 columns. A negative sum wraps to a large unsigned value and is then limited to the
    // cell.
    const std::uint32_t span =
        (static_cast<std::uint32_t>(m.m0) + static_cast<std::uint32_t>(m.m1)) >> 2;
    rect.right = rect.left + static_cast<int>(std::min<std::uint32_t>(
                                 span, static_cast<std::uint32_t>(std::max(cellWidth_ - 1, 0))));
    // A cell without width gets right = left - 1, which the drawers count as zero columns and
    // skip.
    if (cellWidth_ == 0) rect.right = rect.left - 1;
    rect.bottom = rect.top + cellHeight_;
    // The two parts are cut to whole pixels separately: m1 = 42 and m2 = -6 give 10 - 1 = 9. The
    // shift from m0 isn't included; callers add it themselves.
    advances_[c] = static_cast<int>(static_cast<std::uint32_t>(m.m1) >> 2) + m.m2 / 4;
  }
}

// Replaces one character's metrics without touching the cell's left and top, so it relies on the
// layout from Load. The wide sums can't overflow, and a span of -1 yields an empty picture. Here
// m1 and m2 are added before the division, so the advance can differ by a pixel from
// ComputeLayout: 43 and 2 give 11 here but 10 there.
void CFont::SetCharMetrics(int c, std::int32_t m0, std::int32_t m1, std::int32_t m2) {
  if (c < 0 || c >= kCharCount) return;
  metrics_[c] = {m0, m1, m2};
  SourceRect& rect = rects_[c];
  const long long span = (static_cast<long long>(m0) + m1) / 4;
  // The image stays inside its cell of the sheet whatever the caller passes.
  rect.right = static_cast<int>(rect.left + std::clamp<long long>(span, -1, cellWidth_ - 1));
  advances_[c] = static_cast<int>((static_cast<long long>(m1) + m2) / 4);
}

CharMetrics CFont::GetCharMetrics(int c) const {
  if (c < 0 || c >= kCharCount) return CharMetrics();
  return metrics_[c];
}

int CFont::CharWidth(int c) const {
  // The mask maps a negative value from a signed char onto 128..255, so the tables are indexed
  // within bounds.
  c &= 0xFF;
  return advances_[c] + metrics_[c].m0 / 4;
}

// A space takes the advance of the underscore and no letter spacing, as in the drawing loops.
// Every other character adds the spacing, including the last one, so the result includes trailing
// space.
int CFont::TextWidth(const char* text) const {
  if (text == nullptr) return 0;
  int width = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == ' ') {
      width += advances_['_'];
    } else {
      width += CharWidth(*p) + letterSpacing_;
    }
  }
  return width;
}

// ---------------------------------------------------------------- drawing

void CFont::DrawString(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                       int style, int alpha, const FontClip* clip) {
  if (surface == nullptr || text == nullptr) return;
  switch (surface->GetBitDepth()) {
    case 12:
      DrawString12(surface, x, y, text, r, g, b, style, alpha, clip);
      return;
    case 15:
      DrawString15(surface, x, y, text, r, g, b, style, alpha, clip);
      return;
    case 24:
      DrawString24(surface, x, y, text, r, g, b, style, alpha, clip);
      return;
    case 32:
      DrawString32(surface, x, y, text, r, g, b, style, alpha, clip);
      return;
    case 16:
      break;
    default:
      return;
  }
  Decoration decoration;
  if (!DecorationFor(style, alpha, false, decoration)) return;
  // Whole-string passes, decorations first and the text last, run as one sweep.
  Pass passes[kMaxPasses];
  int passCount = 0;
  // Decorations are queued before the text because the blend applies passes in order and the text
  // must end on top. A pass with zero alpha is left out, and an empty list makes DrawRun16 return
  // at once.
  if (decoration.alpha > 0) {
    const std::uint16_t colour = PackRgb565(decoration.r, decoration.g, decoration.b);
    for (int i = 0; i < decoration.count; ++i)
      passes[passCount++] = {decoration.offsets[i].dx, decoration.offsets[i].dy, colour, true};
  }
  if (alpha > 0) passes[passCount++] = {0, 0, PackRgb565(r, g, b), false};
  const int count = LayOut(text, x, y);
  DrawRun16(surface, glyphs_.data(), count, passes, passCount, alpha, decoration.alpha, clip);
}

// Draws each character's decoration copies and then the character, before moving on. A copy
// belonging to the next character can therefore paint over the previous one, unlike the
// whole-string passes of DrawString. The surface and text must not be null: callers coming through
// DrawString or DrawString16 have been tested there.
void CFont::DrawDecoratedByChar(CharRoutine drawChar, CSurface* surface, int x, int y,
                                const char* text, int r, int g, int b, int style, int alpha,
                                const FontClip* clip) {
  Decoration decoration;
  if (!DecorationFor(style, alpha, true, decoration)) return;
  const int drawY = y + extraLineHeight_ / 2;
  int pen = x;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == ' ') {
      pen += advances_['_'];
      continue;
    }
    for (int i = 0; i < decoration.count; ++i) {
      (this->*drawChar)(surface, pen + decoration.offsets[i].dx, drawY + decoration.offsets[i].dy,
                        *p, decoration.r, decoration.g, decoration.b, decoration.alpha, clip);
    }
    // Only the final drawing call moves the pen. The drawers return the advance even when the
    // character is clipped away, so the following characters keep their places.
    pen += (this->*drawChar)(surface, pen, drawY, *p, r, g, b, alpha, clip) + letterSpacing_;
  }
}

void CFont::DrawString16(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                         int style, int alpha, const FontClip* clip) {
  if (surface == nullptr || text == nullptr) return;
  // Plain text can go through the run drawer in one pass; the other styles keep the
  // character-by-character order and the yellow glow that comes with it.
  if (style != kTextPlain) {
    DrawDecoratedByChar(&CFont::DrawChar16, surface, x, y, text, r, g, b, style, alpha, clip);
    return;
  }
  if (alpha <= 0) return;
  const Pass pass{0, 0, PackRgb565(r, g, b), false};
  const int count = LayOut(text, x, y);
  DrawRun16(surface, glyphs_.data(), count, &pass, 1, alpha, 0, clip);
}

// Fills glyphs_ with the placed pictures, in logical coordinates, and returns how many there are.
// With x = 10, m0 = 8, m1 = 40, m2 = 4 and no letter spacing, the picture starts at 10 + 2 = 12
// and the next pen is 10 + 2 + 11 = 23. A character without a picture adds no glyph but still
// moves the pen.
int CFont::LayOut(const char* text, int x, int y) {
  glyphs_.clear();
  const int drawY = y + extraLineHeight_ / 2;
  int pen = x;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p == ' ') {
      pen += advances_['_'];
      continue;
    }
    const SourceRect& rect = rects_[*p];
    const int shift = metrics_[*p].m0 >> 2;
    const int columns = rect.right - rect.left + 1;
    const int rows = rect.bottom - rect.top;
    if (columns > 0 && rows > 0) glyphs_.push_back({pen + shift, drawY, rect.left, rect.top, columns, rows});
    pen += shift + advances_[*p] + letterSpacing_;
  }
  return static_cast<int>(glyphs_.size());
}

// Tables are cached by alpha, one slot for the text and one for the decoration, so that a styled
// string doesn't rebuild them on each draw. The returned pointer is to the slot itself and changes
// when that slot is asked for another alpha.
const std::uint8_t* CFont::WeightsFor(int alpha, int slot) {
  WeightTable& table = weightTables_[slot];
  if (table.alpha == alpha) return table.weights;
  table.alpha = alpha;
  const int a = std::min(alpha, kWeightAlphaLimit);
  for (int k = 0; k < 256; ++k) {
    int w = 0;
    if (k > kCoverageSkip) {
      w = k;
      // At alpha 128, coverage 40 gives 0, coverage 100 gives 50 and coverage 240 takes the alpha
      // itself, 128. Results above 240 are raised to 255, which the blend treats as a plain write
      // of the colour.
      if (a != 255) w = k < kCoverageSolid ? (k * a) >> 8 : a;
      if (w > kCoverageSolid) w = kWeightSolid;
    }
    table.weights[k] = static_cast<std::uint8_t>(std::max(w, 0));
  }
  return table.weights;
}

// Returns the sheet with its columns laid out as rows of sheetHeight_ bytes, so a glyph column can
// be copied as one contiguous piece into a rotated plane. For rotation 2 each column also runs
// from bottom to top. The copy is made on first use and kept until Load clears it.
const std::uint8_t* CFont::TurnedCoverage(int rotation) {
  std::vector<std::uint8_t>& turned = turnedCoverage_[rotation == 2 ? 1 : 0];
  const std::size_t size = static_cast<std::size_t>(sheetWidth_) * static_cast<std::size_t>(sheetHeight_);
  if (turned.size() != size) {
    turned.resize(size);
    for (int y = 0; y < sheetHeight_; ++y)
      for (int x = 0; x < sheetWidth_; ++x) {
        const int row = rotation == 2 ? sheetHeight_ - 1 - y : y;
        turned[static_cast<std::size_t>(x) * sheetHeight_ + row] = mask_[static_cast<std::size_t>(y) * sheetWidth_ + x];
      }
  }
  return turned.data();
}

// Blends a run of glyphs through several passes. It gathers the coverage of all glyphs in one
// plane arranged like the destination's memory, turns it into weights, and has each pass read the
// same weights at its own displacement. Glyphs, offsets and clip are in logical coordinates; only
// the plane and the final sweep use stored ones.
void CFont::DrawRun16(CSurface* surface, const Glyph* glyphs, int count, const Pass* passes,
                      int passCount, int textAlpha, int decorationAlpha, const FontClip* clip) {
  std::uint16_t* pixels = surface->Pixels16();
  if (count <= 0 || passCount <= 0 || passCount > kMaxPasses || mask_ == nullptr || pixels == nullptr ||
      surface->BytesPerPixel() != 2)
    return;
  Box inked{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (int i = 0; i < count; ++i) {
    inked = {std::min(inked.x0, glyphs[i].x), std::min(inked.y0, glyphs[i].y),
             std::max(inked.x1, glyphs[i].x + glyphs[i].columns), std::max(inked.y1, glyphs[i].y + glyphs[i].rows)};
  }
  int reach = 0;
  bool anyText = false;
  bool anyDecoration = false;
  for (int p = 0; p < passCount; ++p) {
    reach = std::max({reach, std::abs(passes[p].dx), std::abs(passes[p].dy)});
    (passes[p].decoration ? anyDecoration : anyText) = true;
  }
  Box canvas{0, 0, surface->Width(), surface->Height()};
  if (clip != nullptr) canvas = Meet(canvas, {clip->x, clip->y, clip->x + clip->width, clip->y + clip->height});
  // The inked box grows by the furthest offset so that decoration copies outside the glyphs are
  // included before clipping.
  const Box dest = Meet(Grow(inked, reach), canvas);
  if (dest.Empty()) return;
  // The coverage every pass reads, laid out like the destination's buffer, then turned
  // into the weights of the text and of the decoration.
  const Box area = Grow(dest, reach);
  const int areaW = area.x1 - area.x0;
  const int areaH = area.y1 - area.y0;
  const std::size_t plane = static_cast<std::size_t>(areaW) * static_cast<std::size_t>(areaH);
  // The plane starts at zero so gaps between glyphs draw nothing. The second half is reserved only
  // when a decoration needs weights of its own.
  masks_.assign(anyDecoration ? 2 * plane : plane, 0);
  std::uint8_t* coverage = masks_.data();
  const int rotation = surface->GetRotation();
  const std::uint8_t* sheet = rotation == 0 ? mask_ : TurnedCoverage(rotation);
  const std::ptrdiff_t sheetStride = rotation == 0 ? sheetWidth_ : sheetHeight_;
  const std::ptrdiff_t planeStride = rotation == 0 ? areaW : areaH;

  // One stored row of a glyph: `from` within the logical columns [x0, x1) that earlier
  // glyphs reached is merged, the rest copied; a pixel two glyphs both paint is an overlap.
  bool overlap = false;
  // Copies or merges one strip of coverage. In a merge the earlier glyph's visible pixels stay,
  // and a pixel above the skip limit in both sets overlap, which later abandons the combined
  // plane.
  auto put = [&](std::uint8_t* to, const std::uint8_t* from, int n, bool merge) {
    if (!merge) {
      std::memcpy(to, from, static_cast<std::size_t>(n));
      return;
    }
    for (int k = 0; k < n; ++k) {
      const bool had = to[k] > kCoverageSkip;
      overlap |= had & (from[k] > kCoverageSkip);
      if (!had) to[k] = from[k];
    }
  };
  int seenLeft = INT_MAX;
  int seenRight = INT_MIN;
  for (int i = 0; i < count; ++i) {
    const Glyph& glyph = glyphs[i];
    const Box cut = Meet({glyph.x, glyph.y, glyph.x + glyph.columns, glyph.y + glyph.rows}, area);
    if (cut.Empty()) continue;
    if (rotation == 0) {
      // Rows of the glyph are rows of the plane.
      const int mergeFrom = std::clamp(seenLeft, cut.x0, cut.x1);
      // If earlier glyphs span columns 0 to 10 and this one 8 to 20, then columns 8 and 9 are
      // merged and the other ten copied. For the first glyph both limits collapse to cut.x1, so
      // everything is copied.
      const int mergeTo = std::clamp(seenRight, mergeFrom, cut.x1);
      for (int ly = cut.y0; ly < cut.y1; ++ly) {
        std::uint8_t* to = coverage + (ly - area.y0) * planeStride + (cut.x0 - area.x0);
        const std::uint8_t* from = sheet + (glyph.srcY + ly - glyph.y) * sheetStride + glyph.srcX + (cut.x0 - glyph.x);
        const int a = mergeFrom - cut.x0;
        const int b = mergeTo - cut.x0;
        put(to, from, a, false);
        put(to + a, from + a, b - a, true);
        put(to + b, from + b, cut.x1 - cut.x0 - b, false);
      }
    } else {
      // Columns of the glyph are rows of the plane, read from the turned sheet.
      const int n = cut.y1 - cut.y0;
      for (int lx = cut.x0; lx < cut.x1; ++lx) {
        const bool merge = lx >= seenLeft && lx < seenRight;
        const std::uint8_t* column = sheet + (glyph.srcX + lx - glyph.x) * sheetStride;
        // In rotation 1 a logical column becomes a stored row counted from the right edge. In
        // rotation 2 rows count from the left, but each runs bottom to top, so both the start in
        // the plane and the start in the turned sheet are measured from the bottom edge.
        if (rotation == 1) {
          put(coverage + (area.x1 - 1 - lx) * planeStride + (cut.y0 - area.y0),
              column + glyph.srcY + (cut.y0 - glyph.y), n, merge);
        } else {
          put(coverage + (lx - area.x0) * planeStride + (area.y1 - cut.y1),
              column + (sheetHeight_ - 1 - glyph.srcY - (cut.y1 - 1 - glyph.y)), n, merge);
        }
      }
    }
    // The span is widened only after the glyph is placed, so that its own columns count as already
    // reached for later glyphs and not for itself.
    seenLeft = std::min(seenLeft, cut.x0);
    seenRight = std::max(seenRight, cut.x1);
  }
  if (overlap) {
    // Overlapping glyphs blend one over the other: each pass over the run in string
    // order, one glyph at a time (a single glyph never overlaps itself).
    for (int p = 0; p < passCount; ++p)
      for (int i = 0; i < count; ++i)
        DrawRun16(surface, &glyphs[i], 1, &passes[p], 1, textAlpha, decorationAlpha, clip);
    // The nested calls have refilled masks_, so the coverage pointer taken above no longer holds
    // this run's data.
    return;
  }
  std::uint8_t* textMask = coverage;
  std::uint8_t* decorationMask = anyDecoration ? masks_.data() + plane : nullptr;
  // The decoration has to be converted first: the text weights are written over the coverage
  // itself, which the decoration still needs to read.
  if (anyDecoration) CoverageToWeights(coverage, decorationMask, plane, decorationAlpha, WeightsFor(decorationAlpha, 1));
  if (anyText) CoverageToWeights(coverage, textMask, plane, textAlpha, WeightsFor(textAlpha, 0));
  const std::uint8_t* textWeights = WeightsFor(textAlpha, 0);
  const std::uint8_t* decorationWeights = WeightsFor(decorationAlpha, 1);

  // One sweep over the stored rows, every pass read at its own offset.
  const Box destStored = ToStored(surface, dest);
  const Box areaStored = ToStored(surface, area);
  const std::ptrdiff_t maskStride = areaStored.x1 - areaStored.x0;
  WeightedSpan spans[kMaxPasses];
  for (int p = 0; p < passCount; ++p) {
    // A logical offset in stored terms.
    int sdx = passes[p].dx;
    int sdy = passes[p].dy;
    // The offset is turned like a point but without the surface size: a shadow at (1, 1) becomes
    // (1, -1) in rotation 1 and (-1, 1) in rotation 2.
    if (rotation == 1) {
      sdx = passes[p].dy;
      sdy = -passes[p].dx;
    } else if (rotation == 2) {
      sdx = -passes[p].dy;
      sdy = passes[p].dx;
    }
    const std::uint8_t* mask = passes[p].decoration ? decorationMask : textMask;
    // A pass reads at the destination minus its offset, and the margin of reach around dest keeps
    // that inside the plane. Unrotated, a shadow at (1, 1) with reach 1 starts at the plane's
    // first byte, while the text starts one row and one column in.
    spans[p].weights = mask + (destStored.y0 - sdy - areaStored.y0) * maskStride + (destStored.x0 - sdx - areaStored.x0);
    spans[p].colour = passes[p].colour;
    // Entry 255 is the largest of its table, so it tells whether a weight of 255 can occur at all:
    // yes from alpha 241 upwards, no at 240.
    spans[p].solid = (passes[p].decoration ? decorationWeights : textWeights)[255] == kWeightSolid;
  }
  const std::ptrdiff_t width = surface->RawWidth();
  BlendWeightedRows565(pixels + destStored.y0 * width + destStored.x0, width, destStored.x1 - destStored.x0,
                       destStored.y1 - destStored.y0, spans, passCount, maskStride);
}

void CFont::DrawString12(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                         int style, int alpha, const FontClip* clip) {
  DrawDecoratedByChar(&CFont::DrawChar12, surface, x, y, text, r, g, b, style, alpha, clip);
}
void CFont::DrawString15(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                         int style, int alpha, const FontClip* clip) {
  DrawDecoratedByChar(&CFont::DrawChar15, surface, x, y, text, r, g, b, style, alpha, clip);
}
void CFont::DrawString24(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                         int style, int alpha, const FontClip* clip) {
  DrawDecoratedByChar(&CFont::DrawChar24, surface, x, y, text, r, g, b, style, alpha, clip);
}
void CFont::DrawString32(CSurface* surface, int x, int y, const char* text, int r, int g, int b,
                         int style, int alpha, const FontClip* clip) {
  DrawDecoratedByChar(&CFont::DrawChar32, surface, x, y, text, r, g, b, style, alpha, clip);
}

// Clips a character's picture to the surface and the optional clip, and moves the source start by
// the same amount. A picture 12 columns wide at -3 loses 3: 9 columns are drawn at 0, read from
// rect.left + 3. The logical flag chooses which surface size bounds it; the drawers below pass
// false because they address stored rows directly. The span is filled in only when the result is
// true.
bool CFont::CutChar(const CSurface* surface, int x, int y, int c, const FontClip* clip,
                    bool logical, CharSpan& span) const {
  const SourceRect& rect = rects_[c];
  const int imageCols = rect.right - rect.left + 1;
  const int imageRows = rect.bottom - rect.top;
  if (imageCols <= 0 || imageRows <= 0) return false;
  const int destX = x + (metrics_[c].m0 >> 2);
  // A clip never reaches past the surface.
  int cx0 = 0;
  int cy0 = 0;
  int cx1 = logical ? surface->Width() : surface->RawWidth();
  int cy1 = logical ? surface->Height() : surface->RawHeight();
  if (clip != nullptr) {
    cx0 = std::max(cx0, clip->x);
    cy0 = std::max(cy0, clip->y);
    cx1 = std::min(cx1, clip->x + clip->width);
    cy1 = std::min(cy1, clip->y + clip->height);
  }
  const int skipCols = std::max(0, cx0 - destX);
  const int skipRows = std::max(0, cy0 - y);
  const int endCols = std::min(imageCols, cx1 - destX);
  const int endRows = std::min(imageRows, cy1 - y);
  if (skipCols >= endCols || skipRows >= endRows) return false;
  span.destX = destX + skipCols;
  span.destY = y + skipRows;
  span.srcX = rect.left + skipCols;
  span.srcY = rect.top + skipRows;
  span.columns = endCols - skipCols;
  span.rows = endRows - skipRows;
  return true;
}

int CFont::DrawChar16(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                      const FontClip* clip) {
  c &= 0xFF;
  const int shift = metrics_[c].m0 >> 2;
  const int advance = shift + advances_[c];
  const SourceRect& rect = rects_[c];
  const Glyph glyph{x + shift, y, rect.left, rect.top, rect.right - rect.left + 1, rect.bottom - rect.top};
  // Nothing to draw still returns the advance, so a string keeps its spacing.
  if (alpha <= 0 || surface == nullptr || glyph.columns <= 0 || glyph.rows <= 0) return advance;
  const Pass pass{0, 0, PackRgb565(r, g, b), false};
  DrawRun16(surface, &glyph, 1, &pass, 1, alpha, 0, clip);
  return advance;
}

namespace {

// One channel layout of the plain-layout drawers.
struct CharLayout16 {
  // Shifts place red and green in the pixel, with blue at bit 0; the Max values mask a channel,
  // and the Drop values say how many low bits an 8-bit colour loses.
  int rShift, gShift, rMax, gMax, bMax, rDrop, gDrop, bDrop;
};
constexpr CharLayout16 kChar444 = {8, 4, 15, 15, 15, 4, 4, 4};
constexpr CharLayout16 kChar555 = {10, 5, 31, 31, 31, 3, 3, 3};

}  // namespace

// Shared drawer for the 444 and 555 layouts, which differ only in the table chosen. It writes to
// stored positions without turning them for the surface's rotation.
int CFont::DrawCharPacked(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                          const FontClip* clip, bool is555) {
  c &= 0xFF;
  const int advance = (metrics_[c].m0 >> 2) + advances_[c];
  const CharLayout16& l = is555 ? kChar555 : kChar444;
  CharSpan span;
  if (alpha <= 0 || mask_ == nullptr || surface->Pixels() == nullptr || surface->BytesPerPixel() != 2 ||
      !CutChar(surface, x, y, c, clip, false, span))
    return advance;
  const int cr = (r >> l.rDrop) & l.rMax, cg = (g >> l.gDrop) & l.gMax, cb = (b >> l.bDrop) & l.bMax;
  for (int j = 0; j < span.rows; ++j) {
    std::uint16_t* dest = surface->Pixels16() +
                          static_cast<std::ptrdiff_t>(span.destY + j) * surface->RawWidth() + span.destX;
    const std::uint8_t* maskRow = mask_ + static_cast<std::ptrdiff_t>(span.srcY + j) * sheetWidth_ + span.srcX;
    for (int i = 0; i < span.columns; ++i) {
      const int coverage = maskRow[i];
      if (coverage <= kCoverageSkip) continue;
      const int w = BackgroundWeight(coverage, alpha);
      const int d = dest[i];
      // The blend starts from the text colour, so weight 0 writes it unchanged. With colour 31
      // over 0 and weight 128, the shift rounds -15.5 down to -16 and the channel becomes 15.
      const int nr = BlendFrom(cr, (d >> l.rShift) & l.rMax, w) & l.rMax;
      const int ng = BlendFrom(cg, (d >> l.gShift) & l.gMax, w) & l.gMax;
      const int nb = BlendFrom(cb, d & l.bMax, w) & l.bMax;
      dest[i] = static_cast<std::uint16_t>(nr << l.rShift | ng << l.gShift | nb);
    }
  }
  return advance;
}

int CFont::DrawChar12(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                      const FontClip* clip) {
  return DrawCharPacked(surface, x, y, c, r, g, b, alpha, clip, false);
}

int CFont::DrawChar15(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                      const FontClip* clip) {
  return DrawCharPacked(surface, x, y, c, r, g, b, alpha, clip, true);
}

int CFont::DrawChar24(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                      const FontClip* clip) {
  c &= 0xFF;
  const int advance = (metrics_[c].m0 >> 2) + advances_[c];
  const int bpp = surface->BytesPerPixel();
  CharSpan span;
  if (alpha <= 0 || mask_ == nullptr || surface->Pixels() == nullptr || bpp < 3 ||
      !CutChar(surface, x, y, c, clip, false, span))
    return advance;
  // The order matches the bytes in memory, blue first, so one index serves both colour and pixel.
  const int colour[3] = {b & 0xFF, g & 0xFF, r & 0xFF};
  for (int j = 0; j < span.rows; ++j) {
    std::uint8_t* dest = surface->Pixels() +
                         (static_cast<std::ptrdiff_t>(span.destY + j) * surface->RawWidth() + span.destX) * bpp;
    const std::uint8_t* maskRow = mask_ + static_cast<std::ptrdiff_t>(span.srcY + j) * sheetWidth_ + span.srcX;
    for (int i = 0; i < span.columns; ++i, dest += bpp) {
      const int coverage = maskRow[i];
      if (coverage <= kCoverageSkip) continue;
      const int w = BackgroundWeight(coverage, alpha);
      // Only three bytes are blended; where a pixel has a fourth, it keeps its value.
      for (int k = 0; k < 3; ++k) dest[k] = static_cast<std::uint8_t>(BlendFrom(colour[k], dest[k], w));
    }
  }
  return advance;
}

int CFont::DrawChar32(CSurface* surface, int x, int y, int c, int r, int g, int b, int alpha,
                      const FontClip* clip) {
  c &= 0xFF;
  const int advance = (metrics_[c].m0 >> 2) + advances_[c];
  const int bpp = surface->BytesPerPixel();
  CharSpan span;
  if (alpha <= 0 || mask_ == nullptr || surface->Pixels() == nullptr || bpp < 3 ||
      !CutChar(surface, x, y, c, clip, false, span))
    return advance;
  // A 32-bit sheet keeps its coverage in the fourth byte of each pixel.
  const bool sheet32 = sheet_ != nullptr && sheet_->BytesPerPixel() == 4;
  const int maskStride = sheet32 ? 4 : 1;
  const int maskOffset = sheet32 ? 3 : 0;
  const int colour[3] = {b & 0xFF, g & 0xFF, r & 0xFF};
  for (int j = 0; j < span.rows; ++j) {
    std::uint8_t* dest = surface->Pixels() +
                         (static_cast<std::ptrdiff_t>(span.destY + j) * surface->RawWidth() + span.destX) * bpp;
    // Counted in pixels of the sheet, not bytes; the stride and offset chosen above turn it into a
    // byte position, so pixel 5 is byte 23 of a 32-bit sheet and byte 5 of a separate plane.
    const std::ptrdiff_t maskIndex = static_cast<std::ptrdiff_t>(span.srcY + j) * sheetWidth_ + span.srcX;
    for (int i = 0; i < span.columns; ++i, dest += bpp) {
      const int coverage = mask_[(maskIndex + i) * maskStride + maskOffset];
      if (coverage <= kCoverageSkip) continue;
      const int w = BackgroundWeight(coverage, alpha);
      for (int k = 0; k < 3; ++k) dest[k] = static_cast<std::uint8_t>(BlendFrom(colour[k], dest[k], w));
    }
  }
  return advance;
}
