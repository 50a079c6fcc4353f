/*
 * Changes a surface's colours in place, either by scaling the channels of 16-bit pixels or by
 * shifting hue, saturation and lightness. The shift expands a pixel to 8-bit channels, converts it
 * with RgbToHsl, adds the three offsets, converts back with HslToRgb and packs the result in the
 * surface's own format. Both operations walk the stored pixels as one flat array, so rotation
 * plays no part, and both do nothing on a surface without pixels.
 */
#include "engine/graphics/colour_adjust.h"

#include <algorithm>
#include <cstddef>

#include "engine/graphics/surface.h"

namespace {

constexpr double kOneOver255 = 1.0 / 255.0;
constexpr double kOneSixth = 1.0 / 6.0;

int Trunc(double v) { return static_cast<int>(v); }  // towards zero

int ToChannel(double v) { return std::clamp(Trunc(v * 255.0), 0, 255); }

}  // namespace

HslColour RgbToHsl(int r, int g, int b) {
  const double rn = r * kOneOver255;
  const double gn = g * kOneOver255;
  const double bn = b * kOneOver255;
  // maxC and minC end up as exact copies of channels, so the equality tests that choose the hue
  // branch below can compare doubles directly.
  double maxC = rn > gn ? rn : gn;
  if (maxC <= bn) maxC = bn;
  double minC = rn < gn ? rn : gn;
  if (minC >= bn) minC = bn;
  const double l = (minC + maxC) * 0.5;
  if (l <= 0.0) return {0, 0, Trunc(l * 255.0)};
  const double delta = maxC - minC;
  // A grey has no hue, and returning here keeps 1.0 / delta from dividing by zero.
  if (!(delta > 0.0)) return {0, Trunc(delta * 255.0), Trunc(l * 255.0)};
  const double s = l <= 0.5 ? delta / (maxC + minC) : delta / (2.0 - maxC - minC);
  const double q = 1.0 / delta;
  const double rd = (maxC - rn) * q;
  const double gd = (maxC - gn) * q;
  const double bd = (maxC - bn) * q;
  // Hue is counted in sixths of the circle, then scaled. Pure green has b at the minimum and rd =
  // 1, so h = 1 + 1 = 2, and 2 / 6 x 255 gives 85.
  double h = 0.0;
  if (rn == maxC) {
    h = gn == minC ? 5.0 + bd : 1.0 - gd;
  } else if (gn == maxC) {
    h = bn == minC ? 1.0 + rd : 3.0 - bd;
  } else {
    h = rn == minC ? 3.0 + gd : 5.0 - rd;
  }
  return {Trunc(h * kOneSixth * 255.0), Trunc(s * 255.0), Trunc(l * 255.0)};
}

RgbColour HslToRgb(int hIn, int sIn, int lIn) {
  const double h = hIn * kOneOver255;
  const double s = sIn * kOneOver255;
  const double l = lIn * kOneOver255;
  const double v = l <= 0.5 ? l * (1.0 + s) : (l + s) - l * s;
  // v is the largest channel and the divisor of sv below, so black has to leave here.
  if (!(v > 0.0)) return {ToChannel(l), ToChannel(l), ToChannel(l)};
  const double m = 2.0 * l - v;
  const int sextant = Trunc(h * 6.0);
  const double fraction = h * 6.0 - sextant;
  const double sv = (v - m) / v;
  // v * sv is the spread between the largest and smallest channel; the fraction says how far the
  // middle channel has moved across it within the sextant.
  const double step = v * sv * fraction;
  const double rising = m + step;
  const double falling = v - step;
  double r = l;
  double g = l;
  double b = l;
  switch (sextant) {
    case 0: r = v, g = rising, b = m; break;
    case 1: r = falling, g = v, b = m; break;
    case 2: r = m, g = v, b = rising; break;
    case 3: r = m, g = falling, b = v; break;
    case 4: r = rising, g = m, b = v; break;
    case 5: r = v, g = m, b = falling; break;
    default: break;  // a hue of 255 (or beyond) falls in no sextant: grey
  }
  return {ToChannel(r), ToChannel(g), ToChannel(b)};
}

void CSurface::AdjustBrightness(std::int16_t amount) {
  if (pixels_ == nullptr || amount < 0) return;
  if (pixelFormat_ != kPixelFormat565 && pixelFormat_ != kPixelFormat444) return;
  const int a = amount;
  // Adds amount / 256 of the channel and saturates. A 5-bit 16 is widened to 128; an amount of 128
  // makes it 128 + 64 = 192, which narrows to 24.
  auto brighten = [a](int c) { return std::min(c + ((c * a) >> 8), 255); };
  std::uint16_t* p = Pixels16();
  const std::size_t count = static_cast<std::size_t>(storedWidth_) * storedHeight_;
  if (pixelFormat_ == kPixelFormat565) {
    for (std::size_t i = 0; i < count; ++i) {
      const int r = brighten((p[i] >> 11) * 8) >> 3;
      const int g = brighten(((p[i] >> 5) & 0x3F) * 4) >> 2;
      const int b = brighten((p[i] & 0x1F) * 8) >> 3;
      p[i] = static_cast<std::uint16_t>(r << 11 | g << 5 | b);
    }
  } else {
    for (std::size_t i = 0; i < count; ++i) {
      const int r = brighten(((p[i] >> 8) & 0xF) * 16) >> 4;
      const int g = brighten(((p[i] >> 4) & 0xF) * 16) >> 4;
      const int b = brighten((p[i] & 0xF) * 16) >> 4;
      p[i] = static_cast<std::uint16_t>(r << 8 | g << 4 | b);
    }
  }
}

void CSurface::AdjustHsl(std::int16_t dH, std::int16_t dS, std::int16_t dL) {
  if (pixels_ == nullptr) return;
  const std::size_t count = static_cast<std::size_t>(storedWidth_) * storedHeight_;
  // The sums are neither wrapped nor limited here; HslToRgb limits only the channels it returns.
  auto adjust = [dH, dS, dL](int r, int g, int b) {
    const HslColour hsl = RgbToHsl(r, g, b);
    return HslToRgb(hsl.h + dH, hsl.s + dS, hsl.l + dL);
  };
  if (bytesPerPixel_ == 2) {
    std::uint16_t* p = Pixels16();
    for (std::size_t i = 0; i < count; ++i) {
      const int v = p[i];
      switch (pixelFormat_) {
        case kPixelFormat565: {
          const RgbColour c = adjust((v >> 8) & 0xF8, (v >> 3) & 0xFC, (v << 3) & 0xFF);
          p[i] = PackRgb565(c.r, c.g, c.b);
          break;
        }
        case kPixelFormat555: {
          const RgbColour c = adjust((v >> 7) & 0xF8, (v >> 2) & 0xF8, (v << 3) & 0xFF);
          p[i] = PackRgb555(c.r, c.g, c.b);
          break;
        }
        case kPixelFormat444: {
          const RgbColour c = adjust((v >> 4) & 0xF0, v & 0xF0, (v << 4) & 0xFF);
          p[i] = PackRgb444(c.r, c.g, c.b);
          break;
        }
        // A two-byte format without a case ends the loop at the first pixel, before anything is
        // written.
        default:
          return;
      }
    }
  } else if (pixelFormat_ == kPixelFormat24 && bytesPerPixel_ == 3) {
    for (std::size_t i = 0; i < count; ++i) {
      // The bytes of a pixel lie in the order blue, green, red.
      std::uint8_t* px = pixels_ + i * 3;
      const RgbColour c = adjust(px[2], px[1], px[0]);
      px[0] = static_cast<std::uint8_t>(c.b);
      px[1] = static_cast<std::uint8_t>(c.g);
      px[2] = static_cast<std::uint8_t>(c.r);
    }
  }
}
