/*
 * Changes 16-bit 5-6-5 pixels in place for fades, copies rectangles at reduced brightness, draws
 * smoothed lines and records the changed areas of the back buffer. The screen versions look up the
 * application's back buffer and pass it to the surface versions, which do nothing on null. Fades
 * treat each pixel alone and need no turning, while copies and lines first turn their coordinates
 * into the surface's stored layout.
 */
#include "game/app/fade_helpers.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/graphics/surface.h"
#include "engine/ui/application.h"

namespace {

constexpr int kFadeBitDepth = 16;

inline int Red(std::uint16_t p) { return p >> 11; }
inline int Green(std::uint16_t p) { return (p >> 5) & 0x3F; }
inline int Blue(std::uint16_t p) { return p & 0x1F; }
inline std::uint16_t Pack(int r, int g, int b) {
  return static_cast<std::uint16_t>((r << 11) | (g << 5) | b);
}

// The back buffer's words in stored order; null when the fades must leave it alone.
std::uint16_t* FadeWords(CSurface* surface, std::size_t* count) {
  // Surfaces of another depth or without pixels are left as they are. count is written only when a
  // pointer is returned, and width times height is the same whichever way the surface is turned.
  if (surface == nullptr || surface->GetBitDepth() != kFadeBitDepth || surface->BytesPerPixel() != 2 ||
      surface->Pixels() == nullptr || surface->Width() <= 0 || surface->Height() <= 0) {
    return nullptr;
  }
  *count = static_cast<std::size_t>(surface->Width()) * static_cast<std::size_t>(surface->Height());
  return surface->Pixels16();
}

CSurface* BackBuffer(CApplication* application) {
  return application != nullptr ? application->backBuffer_ : nullptr;
}

// Inside 0..limit for the whole span.
bool SpanInside(int start, int length, int limit) {
  // Comparing with limit - start avoids the sum start + length, which could overflow. Start 310
  // with length 20 in a limit of 320 fails, as 20 is more than 10.
  return start >= 0 && length > 0 && start <= limit && length <= limit - start;
}

// Every product below is at most 63 x 255, so the channels are worked in 16-bit
// lanes eight pixels at a time; the tail and the results are those of the formula.
typedef std::uint16_t CPixelLanes __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(CPixelLanes) / sizeof(std::uint16_t);

// Darkening scales each channel by a / 256, whitening adds that share of the distance to full. At
// a = 128, a red of 20 becomes 10 when darkened and 20 + 5 = 25 when whitened. Since 255 / 256 is
// below one, level 255 takes a red of 0 to 30, not 31.
template <typename T>
inline T FadeChannels(T p, std::uint16_t a, bool whiten) {
  const T r = p >> 11;
  const T g = (p >> 5) & 0x3F;
  const T b = p & 0x1F;
  if (whiten) {
    return static_cast<T>(((r + (((31 - r) * a) >> 8)) << 11) | ((g + (((63 - g) * a) >> 8)) << 5) |
                          (b + (((31 - b) * a) >> 8)));
  }
  return static_cast<T>((((r * a) >> 8) << 11) | (((g * a) >> 8) << 5) | ((b * a) >> 8));
}

void FadeAll(std::uint16_t* words, std::size_t count, int level, bool whiten) {
  if (level < 0 || level > 255) level = level < 0 ? 0 : 255;
  const auto a = static_cast<std::uint16_t>(level);
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    CPixelLanes lanes;
    // memcpy is used because the pixels need not be aligned to 16 bytes. For 20 pixels this loop
    // does two blocks and the next loop the last four.
    std::memcpy(&lanes, words + i, sizeof lanes);
    lanes = FadeChannels(lanes, a, whiten);
    std::memcpy(words + i, &lanes, sizeof lanes);
  }
  for (; i < count; ++i) {
    words[i] = static_cast<std::uint16_t>(FadeChannels<std::uint32_t>(words[i], a, whiten));
  }
}

}  // namespace

// The level is the brightness kept: 0 gives black and 255 leaves the picture almost as it was.
void DarkenSurface(CSurface* surface, int level) {
  std::size_t count = 0;
  std::uint16_t* words = FadeWords(surface, &count);
  if (words == nullptr) return;
  FadeAll(words, count, level, false);
}

// Here the level is the amount of white: 0 changes nothing and 255 is almost full white.
void WhitenSurface(CSurface* surface, int level) {
  std::size_t count = 0;
  std::uint16_t* words = FadeWords(surface, &count);
  if (words == nullptr) return;
  FadeAll(words, count, level, true);
}

void DarkenScreen(CApplication* application, int level) { DarkenSurface(BackBuffer(application), level); }

void WhitenScreen(CApplication* application, int level) { WhitenSurface(BackBuffer(application), level); }

void BlitWithColourEffect(CApplication* application, CSurface* source, int sourceX, int sourceY,
                          int destX, int destY, int width, int height, int mode) {
  BlitWithColourEffect(BackBuffer(application), source, sourceX, sourceY, destX, destY, width, height,
                       mode);
}

void BlitWithColourEffect(CSurface* dest, CSurface* source, int sourceX, int sourceY, int destX,
                          int destY, int width, int height, int mode) {
  if (mode != kColourEffectHalf && mode != kColourEffectThreeQuarters) return;
  if (width <= 0 || height <= 0 || dest == nullptr || source == nullptr) return;
  if (dest->Pixels() == nullptr || source->Pixels() == nullptr) return;
  if (dest->BytesPerPixel() != 2 || source->BytesPerPixel() != 2) return;
  // The rectangles must be turned before the check, because the check and the row arithmetic below
  // use the raw, stored sizes.
  RotateBlitRects(source, dest, destX, destY, width, height, sourceX, sourceY);
  // The caller's rectangles are meant to lie inside both surfaces; one that does not
  // would write past the buffers, so it copies nothing.
  if (!SpanInside(sourceX, width, source->RawWidth()) || !SpanInside(sourceY, height, source->RawHeight()) ||
      !SpanInside(destX, width, dest->RawWidth()) || !SpanInside(destY, height, dest->RawHeight())) {
    return;
  }
  const std::uint16_t* from = source->Pixels16();
  std::uint16_t* to = dest->Pixels16();
  for (int row = 0; row < height; ++row) {
    const std::uint16_t* s = from + static_cast<std::size_t>(sourceY + row) * source->RawWidth() + sourceX;
    std::uint16_t* d = to + static_cast<std::size_t>(destY + row) * dest->RawWidth() + destX;
    if (mode == kColourEffectHalf) {
      // The shift pushes each channel's lowest bit into the one below; the mask clears those bits.
      // White, 0xFFFF, becomes 0x7BEF, which is 15, 31, 15.
      for (int col = 0; col < width; ++col) d[col] = static_cast<std::uint16_t>((s[col] >> 1) & 0x7BEF);
    } else {
      for (int col = 0; col < width; ++col) {
        // A half plus a quarter, each masked on its own, so no channel can carry into the next:
        // white gives 0x7BEF + 0x39E7 = 0xB5D6, which is 22, 46, 22.
        d[col] = static_cast<std::uint16_t>(((s[col] >> 1) & 0x7BEF) + ((s[col] >> 2) & 0x39E7));
      }
    }
  }
}

void RotateBlitRects(const CSurface* source, const CSurface* dest, int& destX, int& destY,
                     int& width, int& height, int& sourceX, int& sourceY) {
  if (source == nullptr || dest == nullptr) return;
  const int rotation = source->GetRotation();
  if (rotation != 1 && rotation != 2) return;
  // The helper takes the sizes by reference, so the source corner is turned with copies; width and
  // height are turned once, with the destination.
  int sw = width;
  int sh = height;
  RotateRectToSurface(source, sourceX, sourceY, sw, sh);
  RotateRectToSurface(dest, destX, destY, width, height);
}

void RotateRectToSurface(const CSurface* surface, int& x, int& y, int& width, int& height) {
  if (surface == nullptr) return;
  TurnRectCorner(surface, x, y, width, height);
}

void SwapInts(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}

void DrawAntialiasedLine(CApplication* application, int x0, int y0, int x1, int y1, int r, int g, int b,
                         int startIntensity, int endIntensity) {
  if (application == nullptr || application->backBuffer_ == nullptr) return;
  CSurface* target = application->backBuffer_;
  const bool steep = (y1 > y0 ? y1 - y0 : y0 - y1) > (x1 > x0 ? x1 - x0 : x0 - x1);
  // Walk along the longer axis, from its lower end.
  if (steep) {
    // From here x is the longer axis and y the shorter one, whichever they were; plot swaps them
    // back.
    SwapInts(x0, y0);
    SwapInts(x1, y1);
  }
  if (x0 > x1) {
    SwapInts(x0, x1);
    SwapInts(y0, y1);
    // The intensities follow their ends, so a fading line keeps its direction when the ends are
    // exchanged.
    SwapInts(startIntensity, endIntensity);
  }
  const int length = x1 - x0;
  // The shorter axis moves by this much a step, in 8.8. A line of length 0 has no slope and plots
  // a single place.
  const long long slope = length > 0 ? (static_cast<long long>(y1 - y0) * 256) / length : 0;
  auto plot = [&](int major, int minor, int alpha) {
    if (alpha <= 0) return;
    int x = steep ? minor : major;
    int y = steep ? major : minor;
    // The limits are those of the unturned surface, so this test has to come before the point is
    // turned.
    if (x < 0 || y < 0 || x >= target->Width() || y >= target->Height()) return;
    // Into the stored layout, then a one-pixel span that blends it.
    RotatePointForSurface(target, x, y);
    target->DrawHLine(x, x + 1, y, r, g, b, alpha > 255 ? 255 : alpha);
  };
  for (int step = 0; step <= length; ++step) {
    const long long minorFixed = static_cast<long long>(y0) * 256 + slope * step;
    const int minor = static_cast<int>(minorFixed >> 8);
    const int fraction = static_cast<int>(minorFixed & 255);
    const int intensity =
        length > 0 ? startIntensity + (endIntensity - startIntensity) * step / length : startIntensity;
    // The fraction splits the intensity between two neighbouring pixels, and the one before them
    // gets a quarter of the first share. From 0, 0 to 4, 2 at intensity 200, step 1 lies at 0.5
    // and plots 100, 100 and 25.
    plot(x0 + step, minor, intensity * (256 - fraction) / 256);
    plot(x0 + step, minor + 1, intensity * fraction / 256);
    plot(x0 + step, minor - 1, intensity * (256 - fraction) / 1024);
  }
}

void AddDirtyRect(CApplication* application, int left, int top, int right, int bottom) {
  if (application == nullptr || application->backBuffer_ == nullptr) return;
  // A full list drops the rectangle and sets the count one above the limit, which tells too many
  // from exactly full. Later calls keep it there.
  if (application->dirtyRectCount_ >= CApplication::kMaxDirtyRects) {
    application->dirtyRectCount_ = CApplication::kMaxDirtyRects + 1;
    return;
  }
  const int width = application->backBuffer_->Width();
  const int height = application->backBuffer_->Height();
  left = left < 0 ? 0 : left;
  top = top < 0 ? 0 : top;
  right = right > width ? width : right;
  bottom = bottom > height ? height : bottom;
  // Right and bottom are exclusive. A rectangle wholly outside the back buffer is empty after
  // clipping and takes no entry.
  if (right <= left || bottom <= top) return;
  application->dirtyRects_[application->dirtyRectCount_++] = DirtyRect{left, top, right, bottom};
}

void AddDirtyRectForSurface(CApplication* application, int x, int y, CSurface* surface) {
  if (surface == nullptr) return;
  AddDirtyRect(application, x, y, x + surface->Width(), y + surface->Height());
}
