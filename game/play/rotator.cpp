/*
 * Draws and copies RGB565 images turned and scaled by working backwards: target pixels are traced
 * to a source position, sampled from four neighbours and then written or blended.
 * DrawRotatedAtPivot works out the centre and calls DrawRotated, which converts it to stored
 * coordinates for TurnedBlit. TurnedBlit and MakeRotatedImage share TurnedBox, InverseSteps and
 * Sample. BuildTables must have succeeded before any of them has an effect, and the blit also
 * needs SetEnabled with a non-zero flag, because enabled_ starts at 0.
 */
#include "game/play/rotator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <new>

#include "engine/graphics/surface.h"
#include "game/app/game_app.h"
#include "game/app/layout_metrics.h"

namespace {

// Angles, positions, scales and the tables are 8.8 fixed point.
constexpr int kFixedShift = kLayoutFixedShift;
constexpr std::int32_t kFixedOne = 1 << kFixedShift;
constexpr double kPi = 3.1415926535;
constexpr int kOpaque = 255;
// Mixed alphas at or below this leave the target alone; at or above the other they cover it.
constexpr int kSkipAlpha = 8;
// Blending reaches at most 15 sixteenths, so alphas from 245 up are copied outright to cover
// fully.
constexpr int kCoverAlpha = 245;
constexpr std::int64_t kSampleOne = 65536;  // source positions carry 16 fraction bits

inline int Red(std::uint16_t p) { return p >> 11; }
inline int Green(std::uint16_t p) { return (p >> 5) & 0x3F; }
inline int Blue(std::uint16_t p) { return p & 0x1F; }
// Nothing is masked, so callers must keep red and blue within 0..31 and green within 0..63; Mix
// and Towards do, as their results stay between their inputs.
inline std::uint16_t Pack(int r, int g, int b) {
  return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

// The turned corners of a half-extent box about (cx, cy).
struct Box {
  int minX;
  int minY;
  int maxX;
  int maxY;
};

// Works from half extents rounded down, so a 5-wide image spans -2..2. A 40 by 20 image at actual
// size with s 256 and c 0 about (0, 0) gives x -10..10 and y -20..20.
Box TurnedBox(int width, int height, std::int32_t scale, std::int32_t s, std::int32_t c, int cx, int cy) {
  std::int32_t left = -(width >> 1);
  std::int32_t top = -(height >> 1);
  std::int32_t right = width >> 1;
  std::int32_t bottom = height >> 1;
  if (scale != CRotator::kScaleOne) {
    FixedMulInPlace(left, scale);
    FixedMulInPlace(top, scale);
    FixedMulInPlace(right, scale);
    FixedMulInPlace(bottom, scale);
  }
  const std::int32_t us[4] = {left, right, left, right};
  const std::int32_t vs[4] = {top, top, bottom, bottom};
  Box box{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const int x = cx + ((c * us[i]) >> kFixedShift) - ((s * vs[i]) >> kFixedShift);
    const int y = cy + ((s * us[i]) >> kFixedShift) + ((c * vs[i]) >> kFixedShift);
    // The first corner seeds the box; otherwise its initial zeros would count as a corner.
    if (i == 0 || x < box.minX) box.minX = x;
    if (i == 0 || x > box.maxX) box.maxX = x;
    if (i == 0 || y < box.minY) box.minY = y;
    if (i == 0 || y > box.maxY) box.maxY = y;
  }
  return box;
}

// The inverse turn: how the source position (16 fraction bits) moves per target step.
struct SampleSteps {
  std::int64_t colU;
  std::int64_t colV;
  std::int64_t rowU;
  std::int64_t rowV;
};

// Divides by the scale because a larger picture moves more slowly through its source: c 256 and
// scale 512 give 32768, half a source pixel per column. The scale must not be 0, which both
// callers rule out.
SampleSteps InverseSteps(std::int32_t s, std::int32_t c, std::int32_t scale) {
  return SampleSteps{c * kSampleOne / scale, -s * kSampleOne / scale, s * kSampleOne / scale,
               c * kSampleOne / scale};
}

// Bilinear weights in sixteenths from the 8-bit fractions.
struct Weights {
  int w00;
  int w10;
  int w01;
  int w11;
};

// Halfway between pixels (128, 128) the product is 63 and the weights are 3, 4, 4 and 5. The last
// one takes the remainder, so they add up to 16 despite the rounding and flat colour comes through
// Mix unchanged.
Weights MixWeights(int fx, int fy) {
  const int product = ((255 - fx) * (255 - fy)) >> 8;
  Weights w;
  w.w00 = product >> 4;
  w.w10 = ((255 - fy) - product) >> 4;
  w.w01 = ((255 - fx) - product) >> 4;
  w.w11 = 16 - w.w00 - w.w10 - w.w01;
  return w;
}

inline int Mix(const Weights& w, int a, int b, int c, int d) {
  return (a * w.w00 + b * w.w10 + c * w.w01 + d * w.w11) >> 4;
}

// One bilinear sample of a source in stored pixels; false outside what it can reach.
// A source without an alpha plane counts as opaque; without pixels as black.
bool Sample(const CSurface* source, std::int64_t u, std::int64_t v, std::uint16_t* pixel,
            std::uint8_t* alpha) {
  if (u < 0 || v < 0) return false;
  const std::int64_t x = u >> 16;
  const std::int64_t y = v >> 16;
  const int width = source->RawWidth();
  const int height = source->RawHeight();
  // The sample also reads the right and lower neighbours, so the last column and row cannot be a
  // starting point; an image one pixel wide or high yields no samples.
  if (x >= width - 1 || y >= height - 1) return false;
  // Uses the upper 8 of the 16 fraction bits: u 98304 is 1.5, so x is 1 and fx is 128.
  const Weights w = MixWeights(static_cast<int>((u >> 8) & 0xFF), static_cast<int>((v >> 8) & 0xFF));
  const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
  const std::size_t below = at + static_cast<std::size_t>(width);
  const std::uint8_t* a = source->Alpha();
  *alpha = a == nullptr ? kOpaque
                        : static_cast<std::uint8_t>(Mix(w, a[at], a[at + 1], a[below], a[below + 1]));
  const std::uint16_t* p = source->Pixels16();
  // An image with only an alpha plane still succeeds here, which MakeRotatedImage relies on to
  // turn such images.
  if (p == nullptr) {
    *pixel = 0;
    return true;
  }
  const std::uint16_t p00 = p[at], p10 = p[at + 1], p01 = p[below], p11 = p[below + 1];
  *pixel = Pack(Mix(w, Red(p00), Red(p10), Red(p01), Red(p11)),
                Mix(w, Green(p00), Green(p10), Green(p01), Green(p11)),
                Mix(w, Blue(p00), Blue(p10), Blue(p01), Blue(p11)));
  return true;
}

inline int Towards(int d, int m, int sixteenths) { return d + (((m - d) * sixteenths) >> 4); }

}  // namespace

void FixedMulInPlace(std::int32_t& a, const std::int32_t& b) {
  a = static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> kFixedShift);
}

// Steps per degree are kept in 8.8: 360 steps give 256, and 1024 give 728 with the rest cut off.
CRotator::CRotator(CGameApp* application, int steps)
    : app_(application), steps_(steps), stepsPerDegree_(steps * kFixedOne / 360) {}

CRotator::~CRotator() {
  delete[] sine_;
  delete[] cosine_;
}

// May be called again after a failure: a table that was allocated is kept and only the absent one
// is requested.
bool CRotator::BuildTables() {
  if (steps_ <= 0) return false;
  if (sine_ == nullptr) sine_ = new (std::nothrow) std::int32_t[static_cast<std::size_t>(steps_)];
  if (sine_ == nullptr) return false;
  if (cosine_ == nullptr) cosine_ = new (std::nothrow) std::int32_t[static_cast<std::size_t>(steps_)];
  if (cosine_ == nullptr) return false;
  for (int i = 0; i < steps_; ++i) {
    const double radians = (i * 360.0 / steps_) * (kPi / 180);
    // The cast truncates towards zero, so negative entries round up: that is the table.
    sine_[i] = static_cast<std::int32_t>(kFixedOne * std::sin(radians) + 0.5);
    cosine_[i] = static_cast<std::int32_t>(kFixedOne * std::cos(radians) + 0.5);
  }
  return true;
}

// With 360 steps, -90 degrees is -23040, becomes 69120 and ends at index 270. The two shifts
// remove the fractions of the angle and of stepsPerDegree_, and part of a step is dropped, not
// rounded.
int CRotator::AngleToIndex(std::int32_t angle) const {
  std::int32_t turned = angle % kFullTurn;
  if (turned < 0) turned += kFullTurn;
  const std::int64_t steps = (static_cast<std::int64_t>(turned) * stepsPerDegree_) >> kFixedShift;
  const std::int64_t index = steps >> kFixedShift;
  // Only reachable with steps the tables were never built for.
  if (index < 0 || index >= steps_) return 0;
  return static_cast<int>(index);
}

bool CRotator::SinCos(std::int32_t angle, std::int32_t* s, std::int32_t* c) const {
  if (sine_ == nullptr || cosine_ == nullptr) return false;
  const int index = AngleToIndex(angle);
  *s = sine_[index];
  *c = cosine_[index];
  return true;
}

void CRotator::DrawRotated(CSurface* image, CSurface* target, std::int32_t x, std::int32_t y,
                           std::int32_t angle, std::int32_t scale) {
  if (image == nullptr || target == nullptr) return;
  const int orientation = app_ != nullptr ? app_->GetOrientation() : 0;
  if (orientation == 1 || orientation == 2) {
    const std::int32_t px = x;
    const std::int32_t py = y;
    if (target->GetRotation() == 1) {
      x = py;
      // The extra kFixedOne keeps the mirrored position on a valid row: with 480 stored rows,
      // logical x 10 becomes row 469. The angle is passed on as it is.
      y = target->RawHeight() * kFixedOne - px - kFixedOne;
    } else if (target->GetRotation() == 2) {
      x = target->RawWidth() * kFixedOne - py - kFixedOne;
      y = px;
    }
  }
  TurnedBlit(image, target, x, y, angle, scale);
}

void CRotator::DrawRotatedAtPivot(CSurface* image, CSurface* target, std::int32_t x, std::int32_t y,
                                  std::int32_t angle, std::int32_t pivotX, std::int32_t pivotY,
                                  std::int32_t scale) {
  if (image == nullptr) return;
  std::int32_t s = 0;
  std::int32_t c = 0;
  if (!SinCos(angle, &s, &c)) return;
  const std::int32_t dx = pivotX - image->Width() * kFixedOne / 2;
  const std::int32_t dy = pivotY - image->Height() * kFixedOne / 2;
  std::int32_t turnedX = static_cast<std::int32_t>(((static_cast<std::int64_t>(dx) * c) >> kFixedShift) -
                                                   ((static_cast<std::int64_t>(dy) * s) >> kFixedShift));
  std::int32_t turnedY = static_cast<std::int32_t>(((static_cast<std::int64_t>(dy) * c) >> kFixedShift) +
                                                   ((static_cast<std::int64_t>(dx) * s) >> kFixedShift));
  FixedMulInPlace(turnedX, scale);
  FixedMulInPlace(turnedY, scale);
  // Moving the centre back by the turned, scaled offset puts the pivot on (x, y). In a 40 by 20
  // image a pivot at (40, 10) lies 20 right of the centre; at s 256 and c 0 that becomes 20 down,
  // or 40 at scale 512.
  DrawRotated(image, target, x - turnedX, y - turnedY, angle, scale);
}

void CRotator::TurnedBlit(CSurface* image, CSurface* target, std::int32_t x, std::int32_t y,
                          std::int32_t angle, std::int32_t scale) {
  if (scale <= 0 || enabled_ == 0 || image == nullptr || target == nullptr) return;
  if (image->Pixels() == nullptr || target->Pixels() == nullptr) return;
  // The mixing reads and writes RGB565 words.
  if (image->BytesPerPixel() != 2 || target->BytesPerPixel() != 2) return;
  std::int32_t s = 0;
  std::int32_t c = 0;
  if (!SinCos(angle, &s, &c)) return;

  const int cx = x >> kFixedShift;
  const int cy = y >> kFixedShift;
  const Box box = TurnedBox(image->RawWidth(), image->RawHeight(), scale, s, c, cx, cy);
  const int targetWidth = target->RawWidth();
  const int targetHeight = target->RawHeight();
  if (box.maxX < 0 || box.minX > targetWidth - 1 || box.maxY < 0 || box.minY > targetHeight - 1) return;
  // Clipping happens before sampling: the origin is worked out for the first visible pixel, so
  // rows and columns beyond the target's edges are never visited.
  const int firstCol = std::max(box.minX, 0);
  const int lastCol = std::min(box.maxX, targetWidth - 1);
  const int firstRow = std::max(box.minY, 0);
  const int lastRow = std::min(box.maxY, targetHeight - 1);

  const SampleSteps step = InverseSteps(s, c, scale);
  // The turning centre maps to the source's centre.
  const std::int64_t originU = static_cast<std::int64_t>(image->RawWidth() >> 1) * kSampleOne +
                               step.colU * (firstCol - cx) + step.rowU * (firstRow - cy);
  const std::int64_t originV = static_cast<std::int64_t>(image->RawHeight() >> 1) * kSampleOne +
                               step.colV * (firstCol - cx) + step.rowV * (firstRow - cy);
  std::uint16_t* out = reinterpret_cast<std::uint16_t*>(target->Pixels());
  for (int row = 0; row < lastRow - firstRow - 1; ++row) {
    std::int64_t u = originU + step.rowU * row;
    std::int64_t v = originV + step.rowV * row;
    std::uint16_t* line = out + static_cast<std::size_t>(firstRow + row) * targetWidth;
    for (int col = 0; col < lastCol - firstCol - 1; ++col, u += step.colU, v += step.colV) {
      std::uint16_t mixed = 0;
      std::uint8_t alpha = 0;
      // Skipped pixels still advance u and v, because the loop header does the stepping; the
      // target pixel stays as it was.
      if (!Sample(image, u, v, &mixed, &alpha) || alpha <= kSkipAlpha) continue;
      std::uint16_t& d = line[firstCol + col];
      if (alpha >= kCoverAlpha) {
        d = mixed;
        continue;
      }
      // Alpha 128 gives 8 sixteenths, while 9 to 15 give 0 and leave the colour as it is. Only the
      // colour is written, not the target's alpha plane.
      const int part = alpha >> 4;
      d = Pack(Towards(Red(d), Red(mixed), part), Towards(Green(d), Green(mixed), part),
               Towards(Blue(d), Blue(mixed), part));
    }
  }
}

// Works with the blit disabled too, since enabled_ is not consulted, but returns null until the
// tables exist.
CSurface* CRotator::MakeRotatedImage(CSurface* image, std::int32_t angle, std::int32_t scale) {
  if (image == nullptr || scale < kMinCopyScale) return nullptr;
  const bool hasPixels = image->Pixels() != nullptr;
  const bool hasAlpha = image->Alpha() != nullptr;
  if (!hasPixels && !hasAlpha) return nullptr;
  if (hasPixels && image->BytesPerPixel() != 2) return nullptr;
  std::int32_t s = 0;
  std::int32_t c = 0;
  if (!SinCos(angle, &s, &c)) return nullptr;

  const Box box = TurnedBox(image->RawWidth(), image->RawHeight(), scale, s, c, 0, 0);
  // The extents come from halves, so at actual size an unturned 41-wide image gives 40 columns,
  // and one a single pixel wide gives 0 and no copy.
  const int width = box.maxX - box.minX;
  const int height = box.maxY - box.minY;
  if (width <= 0 || height <= 0) return nullptr;
  CSurface* copy = new (std::nothrow) CSurface(image->GetApplication());
  if (copy == nullptr) return nullptr;
  copy->SetRotation(image->GetRotation());
  if (!copy->Create(width, height) || copy->BytesPerPixel() != 2) {
    copy->FreeAll();
    delete copy;
    return nullptr;
  }
  // The copy keeps only the planes the source has, so the opaque or black filler from Sample never
  // stands in for an absent one.
  if (!hasAlpha) copy->FreeAlpha();
  if (!hasPixels) copy->FreePixels();

  std::uint16_t* pixelRow = new (std::nothrow) std::uint16_t[static_cast<std::size_t>(width)];
  std::uint8_t* alphaRow = new (std::nothrow) std::uint8_t[static_cast<std::size_t>(width)];
  if (pixelRow == nullptr || alphaRow == nullptr) {
    delete[] pixelRow;
    delete[] alphaRow;
    copy->FreeAll();
    delete copy;
    return nullptr;
  }
  const SampleSteps step = InverseSteps(s, c, scale);
  const std::int64_t sourceU = static_cast<std::int64_t>(image->RawWidth() >> 1) * kSampleOne;
  const std::int64_t sourceV = static_cast<std::int64_t>(image->RawHeight() >> 1) * kSampleOne;
  const int centreX = width >> 1;
  const int centreY = height >> 1;
  for (int row = 0; row < height; ++row) {
    // The buffers are reused for each row, and positions outside the source are not written;
    // without clearing, the previous row would show there.
    std::fill(pixelRow, pixelRow + width, static_cast<std::uint16_t>(0));
    std::fill(alphaRow, alphaRow + width, static_cast<std::uint8_t>(0));
    // Column 0 lies centreX left of the middle, so the row starts that many steps back and the
    // middle of the copy meets the middle of the source.
    std::int64_t u = sourceU + step.colU * (0 - centreX) + step.rowU * (row - centreY);
    std::int64_t v = sourceV + step.colV * (0 - centreX) + step.rowV * (row - centreY);
    // The last column stays clear, as in the blit.
    for (int col = 0; col < width - 1; ++col, u += step.colU, v += step.colV) {
      std::uint16_t pixel = 0;
      std::uint8_t alpha = 0;
      if (!Sample(image, u, v, &pixel, &alpha)) continue;
      pixelRow[col] = pixel;
      alphaRow[col] = alpha;
    }
    if (hasPixels) copy->WritePixelRow(0, row, pixelRow, width);
    if (hasAlpha) copy->WriteAlphaRow(0, row, alphaRow, width);
  }
  delete[] pixelRow;
  delete[] alphaRow;
  return copy;
}
