/*
 * Holds one picture as a pixel buffer with an optional alpha plane, and draws, fills and copies
 * it. The constructor picks the drawing routines for the display's format; buffers come from
 * Create or the attach methods, which take ownership. Buffers are stored turned by the rotation,
 * so the drawing calls take logical coordinates and convert them just before the blit routines,
 * while the raw copies, DrawHLine and DrawVLine work in stored coordinates. At four bytes a pixel
 * the pixel and alpha pointers name one buffer, and the two free methods cooperate to release it
 * once.
 */
#include "engine/graphics/surface.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/blit.h"
#include "engine/platform/heap.h"
#include "engine/ui/application.h"

namespace {

constexpr int kOpaque = 255;
constexpr int kMinAlphaOffset = -255;

// Without an application (tools, tests) a surface is what the display always gives.
DisplayFormat ReadDisplayFormat(CApplication* application) {
  DisplayFormat format;
  if (application != nullptr) {
    application->GetDisplayFormat(format);
  } else {
    format.bitsPerPixel = 16;
    format.pixelFormat = kPixelFormat565;
  }
  return format;
}

int BytesPerPixelFor(int pixelFormat) {
  switch (pixelFormat) {
    case kPixelFormat24:
      return 3;
    case kPixelFormat32:
      return 4;
    default:
      return 2;
  }
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The stored size a logical w x h takes at a rotation.
void StoredSizeFor(int rotation, int w, int h, int& storedW, int& storedH) {
  storedW = rotation == 0 ? w : h;
  storedH = rotation == 0 ? h : w;
}

// One channel blended towards the colour: d + ((c - d) * alpha >> 8).
inline int BlendChannel(int d, int c, int alpha) { return d + (((c - d) * alpha) >> 8); }

}  // namespace

// Format, routines and rotation are read here and then kept, so a later change of the display
// doesn't reach an existing surface. SetBitDepth changes neither the routines nor pixelFormat_.
CSurface::CSurface(CApplication* application) : application_(application) {
  const DisplayFormat format = ReadDisplayFormat(application);
  bitDepth_ = format.bitsPerPixel;
  pixelFormat_ = format.pixelFormat;
  bytesPerPixel_ = BytesPerPixelFor(pixelFormat_);
  switch (pixelFormat_) {
    case kPixelFormat444:
      flipBlit_ = BlitFlip444;
      stretchBlit_ = BlitStretch444;
      maskFill_ = FillMask444;
      additiveMaskFill_ = FillMaskAdditive444;
      clear_ = ClearPixels444;
      break;
    case kPixelFormat555:
      flipBlit_ = BlitFlip555;
      stretchBlit_ = BlitStretch555;
      maskFill_ = FillMask555;
      additiveMaskFill_ = FillMaskAdditive555;
      clear_ = ClearPixels555;
      break;
    case kPixelFormat565:
      flipBlit_ = BlitFlip565;
      stretchBlit_ = BlitStretch565;
      maskFill_ = FillMask565;
      additiveMaskFill_ = FillMaskAdditive565;
      clear_ = ClearPixels565;
      break;
    case kPixelFormat24:
      flipBlit_ = BlitFlip24;
      stretchBlit_ = BlitStretch24;
      maskFill_ = FillMask24;
      additiveMaskFill_ = FillMaskAdditive24;
      clear_ = ClearPixels24;
      break;
    case kPixelFormat32:
      flipBlit_ = BlitFlip32;
      stretchBlit_ = BlitStretch32;
      maskFill_ = FillMask32;
      additiveMaskFill_ = FillMaskAdditive32;
      clear_ = ClearPixels32;
      break;
    default:
      break;  // unknown layout: every routine stays unset and draws nothing
  }
  rotation_ = application != nullptr ? application->GetOrientation() : 0;
}

CSurface::~CSurface() {
  FreePixels();
  FreeAlpha();
}

// Values outside 0 to 2 are ignored. Existing buffers are not turned, so the rotation has to be
// set before they are created or attached.
void CSurface::SetRotation(int rotation) {
  if (rotation >= 0 && rotation <= 2) rotation_ = rotation;
}

// Takes the stored size, already turned. The old buffers go first, so they are lost even when the
// call then fails. Below four bytes a pixel the alpha plane is a second buffer that starts fully
// opaque; a 32-bit surface is zeroed instead, so its alpha bytes start at 0.
bool CSurface::Create(int storedWidth, int storedHeight) {
  FreeAll();
  if (storedWidth < 0 || storedHeight < 0) return false;
  const std::size_t count = static_cast<std::size_t>(storedWidth) * storedHeight;
  auto* pixels = static_cast<std::uint8_t*>(EngineAlloc(count * bytesPerPixel_));
  if (pixels == nullptr) return false;
  if (bytesPerPixel_ < 4) {
    auto* alpha = static_cast<std::uint8_t*>(EngineAlloc(count));
    if (alpha == nullptr) {
      // Old sizes with a new pixel buffer would mislead every drawer: leave it empty.
      EngineFree(pixels);
      storedWidth_ = 0;
      storedHeight_ = 0;
      return false;
    }
    std::memset(alpha, kOpaque, count);
    alpha_ = alpha;
  } else {
    std::memset(pixels, 0, count * bytesPerPixel_);
    alpha_ = pixels;
  }
  pixels_ = pixels;
  storedWidth_ = storedWidth;
  storedHeight_ = storedHeight;
  return true;
}

// Takes the logical size of pixels already laid out for rotation_. On true the surface owns the
// buffer; on false the caller still does. An existing alpha plane stays if its stored size matches
// and otherwise makes the call fail, so that both planes can be indexed alike. The buffer must not
// be the one held now, which is freed first.
bool CSurface::AttachPixels(void* buffer, int width, int height) {
  int storedW = 0;
  int storedH = 0;
  StoredSizeFor(rotation_, width, height, storedW, storedH);
  if (bytesPerPixel_ == 4) {
    // The 32-bit buffer carries its own alpha.
    FreeAll();
    pixels_ = static_cast<std::uint8_t*>(buffer);
    alpha_ = pixels_;
  } else {
    if (alpha_ != nullptr && (storedW != storedWidth_ || storedH != storedHeight_)) return false;
    FreePixels();
    pixels_ = static_cast<std::uint8_t*>(buffer);
  }
  storedWidth_ = storedW;
  storedHeight_ = storedH;
  return true;
}

// The counterpart of AttachPixels, with the same ownership rule. Pixels may be missing, and the
// plane then sets the stored size.
bool CSurface::AttachAlpha(std::uint8_t* plane, int width, int height) {
  if (bytesPerPixel_ == 4) return false;  // the alpha lives in the pixels
  int storedW = 0;
  int storedH = 0;
  StoredSizeFor(rotation_, width, height, storedW, storedH);
  if (pixels_ != nullptr && (storedW != storedWidth_ || storedH != storedHeight_)) return false;
  FreeAlpha();
  alpha_ = plane;
  storedWidth_ = storedW;
  storedHeight_ = storedH;
  return true;
}

// Below four bytes a pixel the plane is borrowed: sharedAlpha_ keeps FreeAlpha from freeing it, so
// its owner has to outlive this use. At four bytes the plane is itself a 32-bit buffer of the same
// stored size, and its alpha bytes are copied into the pixels.
bool CSurface::ShareAlpha(std::uint8_t* plane, int width, int height) {
  int storedW = 0;
  int storedH = 0;
  StoredSizeFor(rotation_, width, height, storedW, storedH);
  if (bytesPerPixel_ == 4) {
    if (pixels_ == nullptr || plane == nullptr || storedW != storedWidth_ ||
        storedH != storedHeight_)
      return false;
    const std::size_t count = static_cast<std::size_t>(storedWidth_) * storedHeight_;
    for (std::size_t i = 0; i < count; ++i) pixels_[i * 4 + 3] = plane[i * 4 + 3];
    alpha_ = pixels_;
    sharedAlpha_ = true;
    return true;
  }
  if (pixels_ != nullptr && (storedW != storedWidth_ || storedH != storedHeight_)) return false;
  FreeAlpha();
  alpha_ = plane;
  sharedAlpha_ = true;
  storedWidth_ = storedW;
  storedHeight_ = storedH;
  return true;
}

void CSurface::Clear(int r, int g, int b) {
  if (pixels_ == nullptr || clear_ == nullptr) return;
  clear_(this, r, g, b);
}

bool CSurface::FreeAll() {
  FreePixels();
  FreeAlpha();
  return true;
}

// At four bytes a pixel the method called second frees the common buffer. In FreeAll, FreePixels
// sees alpha_ set and just drops pixels_; FreeAlpha then finds pixels_ null and frees. Called
// alone, FreeAlpha leaves the pixels in place.
bool CSurface::FreeAlpha() {
  if (bytesPerPixel_ < 4) {
    if (alpha_ != nullptr && !sharedAlpha_) EngineFree(alpha_);
  } else if (pixels_ == nullptr && alpha_ != nullptr) {
    EngineFree(alpha_);
  }
  alpha_ = nullptr;
  sharedAlpha_ = false;
  return true;
}

bool CSurface::FreePixels() {
  if (bytesPerPixel_ < 4) {
    if (pixels_ != nullptr) EngineFree(pixels_);
  } else if (alpha_ == nullptr && pixels_ != nullptr) {
    EngineFree(pixels_);
  }
  pixels_ = nullptr;
  return true;
}

void CSurface::SetBitDepth(int bits) {
  bitDepth_ = bits;
  // Buffers that exist keep the pixel size they were allocated with.
  if (pixels_ == nullptr && alpha_ == nullptr) bytesPerPixel_ = bits > 23 ? 3 : 2;
}

// ---------------------------------------------------------------- turning

void RotatePointForSurface(const CSurface* surface, int& x, int& y) {
  // Copies are needed because x and y are overwritten while both are still read. In a buffer 240
  // wide and 320 high, (10, 20) goes to (20, 309) at rotation 1 and to (219, 10) at rotation 2.
  // The -1 is there because a pixel is turned, not an edge.
  const int px = x;
  const int py = y;
  switch (surface->GetRotation()) {
    case 1:
      x = py;
      y = surface->RawHeight() - 1 - px;
      break;
    case 2:
      x = surface->RawWidth() - 1 - py;
      y = px;
      break;
    default:
      break;
  }
}

// The stored top-left corner comes from a different logical corner, so the size takes part and is
// then swapped. In a buffer 240 wide and 320 high, (10, 20) sized 30 x 40 goes to (20, 280) at
// rotation 1 and to (180, 10) at rotation 2, both 40 x 30. Edges are turned here, so there is no
// -1.
void TurnRectCorner(const CSurface* surface, int& px, int& py, int& pw, int& ph) {
  const int x = px;
  const int y = py;
  const int w = pw;
  const int h = ph;
  switch (surface->GetRotation()) {
    case 1:
      px = y;
      py = surface->RawHeight() - w - x;
      pw = h;
      ph = w;
      break;
    case 2:
      px = surface->Height() - y - h;
      py = x;
      pw = h;
      ph = w;
      break;
    default:
      break;
  }
}

// Works like TurnRectCorner for a rectangle the size of the whole source. The rotation comes from
// source and the extent from dest, so the two have to share a rotation.
void CSurface::TurnPoint(const CSurface* source, const CSurface* dest, int& x, int& y) {
  const int px = x;
  const int py = y;
  switch (source->GetRotation()) {
    case 1:
      x = py;
      y = dest->RawHeight() - px - source->Width();
      break;
    case 2:
      x = dest->Height() - py - source->Height();
      y = px;
      break;
    default:
      break;
  }
}

// A zero size means the source's whole logical side and is filled in first, because the turned
// corners depend on it. One corner turns within source and the other within dest; each call swaps
// its own copy of the size, and w and h are then swapped once for both.
void CSurface::TurnRect(const CSurface* source, const CSurface* dest, int& x, int& y, int& w,
                        int& h, int& sx, int& sy) {
  if (w == 0) w = source->Width();
  if (h == 0) h = source->Height();
  if (source->GetRotation() != 1 && source->GetRotation() != 2) return;
  int sw = w;
  int sh = h;
  TurnRectCorner(source, sx, sy, sw, sh);
  int dw = w;
  int dh = h;
  TurnRectCorner(dest, x, y, dw, dh);
  std::swap(w, h);
}

namespace {

// Flip bits in stored terms: a quarter turn swaps left-right with top-bottom.
int TurnFlips(const CSurface* source, int flips) {
  // The shifts rely on the vertical flag being the bit right above the horizontal one. Other bits
  // are dropped in a turn.
  if (source->GetRotation() == 1 || source->GetRotation() == 2) {
    return ((flips & kFlipHorizontal) << 1) | ((flips & kFlipVertical) >> 1);
  }
  return flips;
}

}  // namespace

// ---------------------------------------------------------------- drawing entry points

void CSurface::Draw(CSurface* dest, int x, int y, int w, int h, int flips, int alphaOffset) {
  if (dest == nullptr) return;
  // A surface with alpha or a colour key goes to BlitRect, which does its own turning, so x and y
  // are still logical here. That path takes no flips, while DrawFlipped passes them straight to
  // flipBlit_.
  if (pixels_ != nullptr && (alpha_ != nullptr || colourKeyed_)) {
    if (w == 0 && h == 0) {
      w = Width();
      h = Height();
    }
    BlitRect(dest, x, y, w, h, 0, 0, alphaOffset);
    return;
  }
  TurnPoint(this, dest, x, y);
  if (flipBlit_ != nullptr) flipBlit_(this, dest, x, y, w, h, TurnFlips(this, flips), alphaOffset);
}

void CSurface::DrawFlipped(CSurface* dest, int x, int y, int w, int h, int flips) {
  if (dest == nullptr) return;
  TurnPoint(this, dest, x, y);
  if (flipBlit_ != nullptr) flipBlit_(this, dest, x, y, w, h, TurnFlips(this, flips), 0);
}

// The colour key is tested before the format, since MakeColourKeyed has given up the alpha plane.
// Without a key, formats other than 565 and 444 draw nothing here.
void CSurface::BlitRect(CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                        int alphaOffset) {
  if (dest == nullptr || alphaOffset < kMinAlphaOffset) return;
  TurnRect(this, dest, x, y, w, h, sx, sy);
  if (colourKeyed_) {
    BlitRectKeyed(this, dest, x, y, w, h, sx, sy, alphaOffset);
  } else if (pixelFormat_ == kPixelFormat565) {
    BlitRectGlobalAlpha565(this, dest, x, y, w, h, sx, sy, alphaOffset);
  } else if (pixelFormat_ == kPixelFormat444) {
    BlitRectGlobalAlpha444(this, dest, x, y, w, h, sx, sy, alphaOffset);
  }
}

void CSurface::BlitRectAdditive(CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                                int alphaOffset) {
  if (dest == nullptr || alphaOffset < kMinAlphaOffset) return;
  TurnRect(this, dest, x, y, w, h, sx, sy);
  if (pixelFormat_ == kPixelFormat565) {
    BlitRectAdditive565(this, dest, x, y, w, h, sx, sy, alphaOffset);
  } else if (pixelFormat_ == kPixelFormat444) {
    BlitRectAdditive444(this, dest, x, y, w, h, sx, sy, alphaOffset);
  }
}

// The size is not used: TurnPoint places the source as a whole, and the fill routine is given no
// width or height.
void CSurface::DrawColourMask(CSurface* dest, int r, int g, int b, int x, int y, int /*w*/,
                              int /*h*/, int flips, int alphaOffset) {
  if (dest == nullptr) return;
  TurnPoint(this, dest, x, y);
  if (maskFill_ != nullptr) maskFill_(this, dest, r, g, b, x, y, TurnFlips(this, flips), alphaOffset);
}

void CSurface::DrawAdditiveMask(CSurface* dest, int r, int g, int b, int x, int y, int /*w*/,
                                int /*h*/, int flips, int alphaOffset) {
  if (dest == nullptr) return;
  TurnPoint(this, dest, x, y);
  if (additiveMaskFill_ != nullptr)
    additiveMaskFill_(this, dest, r, g, b, x, y, TurnFlips(this, flips), alphaOffset);
}

// A zero side, in source or destination, stands for this surface's own logical side, so zeros
// throughout give an unscaled copy. They are filled in before turning because TurnRectCorner
// subtracts the size to find the corner.
void CSurface::StretchDraw(CSurface* dest, int x, int y, int w, int h, int sx, int sy, int sw,
                           int sh, int flips, int alphaOffset) {
  if (dest == nullptr || stretchBlit_ == nullptr) return;
  // Both rectangles are turned as wholes, so a stretch lands where it would unturned.
  if (w == 0) w = Width();
  if (h == 0) h = Height();
  if (sw == 0) sw = Width();
  if (sh == 0) sh = Height();
  TurnRectCorner(this, sx, sy, sw, sh);
  TurnRectCorner(dest, x, y, w, h);
  stretchBlit_(this, dest, x, y, w, h, sx, sy, sw, sh, TurnFlips(this, flips), alphaOffset);
}

void CSurface::DrawAlphaAt(CSurface* dest, int x, int y) {
  if (dest == nullptr) return;
  TurnPoint(this, dest, x, y);
  // Chosen by bitDepth_, which SetBitDepth can change, and not by the routines picked in the
  // constructor.
  switch (bitDepth_) {
    case 32:
      BlendAt32(this, dest, x, y);
      break;
    case 15:
      BlitFlip555(this, dest, x, y, 0, 0, 0, 0);
      break;
    case 16:
      BlendAt565(this, dest, x, y);
      break;
    default:
      BlendAt24(this, dest, x, y);
      break;
  }
}

// ---------------------------------------------------------------- lines and rectangles

void CSurface::DrawHLine(int x0, int x1, int y, int r, int g, int b, int alpha) {
  // Coordinates are stored ones, and x1 is exclusive, which is why it may be clamped to the full
  // width. Reversed ends, or ends clipped to the same side, leave an empty range.
  if (pixels_ == nullptr || y < 0 || y >= storedHeight_ || alpha == 0) return;
  if (pixelFormat_ != kPixelFormat565 && pixelFormat_ != kPixelFormat444) return;
  x0 = Clamp(x0, 0, storedWidth_);
  x1 = Clamp(x1, 0, storedWidth_);
  std::uint16_t* row = Pixels16() + static_cast<std::size_t>(y) * storedWidth_;
  const bool is565 = pixelFormat_ == kPixelFormat565;
  const std::uint16_t packed = is565 ? PackRgb565(r, g, b) : PackRgb444(r, g, b);
  // Opaque is written directly because the blend divides by 256 and falls short: a channel going
  // from 0 to 15 at alpha 255 gets 15 * 255 >> 8 = 14.
  if (alpha == kOpaque) {
    for (int x = x0; x < x1; ++x) row[x] = packed;
    return;
  }
  if (is565) {
    if (x1 > x0) BlendSpan565(row + x0, x1 - x0, packed, alpha);
    return;
  }
  for (int x = x0; x < x1; ++x) {
    const int d = row[x];
    // The top four bits of the colour meet the stored four: with 4 stored, colour 200 and alpha
    // 128, c is 12 and the result 4 + (8 * 128 >> 8) = 8.
    const int rr = BlendChannel((d >> 8) & 0xF, (r >> 4) & 0xF, alpha) & 0xF;
    const int gg = BlendChannel((d >> 4) & 0xF, (g >> 4) & 0xF, alpha) & 0xF;
    const int bb = BlendChannel(d & 0xF, (b >> 4) & 0xF, alpha) & 0xF;
    row[x] = static_cast<std::uint16_t>(rr << 8 | gg << 4 | bb);
  }
}

void CSurface::DrawVLine(int x, int y0, int y1, int r, int g, int b, int alpha) {
  if (pixels_ == nullptr || x < 0 || x >= storedWidth_ || alpha == 0) return;
  if (pixelFormat_ != kPixelFormat565 && pixelFormat_ != kPixelFormat444) return;
  y0 = Clamp(y0, 0, storedHeight_);
  y1 = Clamp(y1, 0, storedHeight_);
  // Each row is a one-pixel horizontal line; the blend is the same.
  for (int y = y0; y < y1; ++y) DrawHLine(x, x + 1, y, r, g, b, alpha);
}

// Turning the two corner points would move a turned outline or fill one pixel off
// where it lies unturned; the logical lines and rectangle are turned instead.
void CSurface::DrawLogicalHLine(int x0, int x1, int y, int r, int g, int b) {
  // A half-open range is mirrored by swapping its ends, without a -1; a mirrored single coordinate
  // needs one. At rotation 1 with 320 stored rows, x0 = 10 and x1 = 15 cover pixels 10 to 14,
  // which are rows 305 to 309, so DrawVLine gets 305 and 310.
  switch (rotation_) {
    case 1:
      DrawVLine(y, storedHeight_ - x1, storedHeight_ - x0, r, g, b, kOpaque);
      break;
    case 2:
      DrawVLine(storedWidth_ - 1 - y, x0, x1, r, g, b, kOpaque);
      break;
    default:
      DrawHLine(x0, x1, y, r, g, b, kOpaque);
      break;
  }
}

void CSurface::DrawLogicalVLine(int x, int y0, int y1, int r, int g, int b) {
  // Here rotation 1 mirrors the single x and rotation 2 mirrors the range: with 240 stored
  // columns, y0 = 20 and y1 = 25 become 215 and 220.
  switch (rotation_) {
    case 1:
      DrawHLine(y0, y1, storedHeight_ - 1 - x, r, g, b, kOpaque);
      break;
    case 2:
      DrawHLine(storedWidth_ - y1, storedWidth_ - y0, x, r, g, b, kOpaque);
      break;
    default:
      DrawVLine(x, y0, y1, r, g, b, kOpaque);
      break;
  }
}

// Negative sizes are allowed: x = 10 with w = -4 gives x0 = 6 and x1 = 10. Clipping is left to
// DrawHLine and DrawVLine.
void CSurface::DrawRect(int x, int y, int w, int h, int r, int g, int b) {
  const int x0 = std::min(x, x + w);
  const int x1 = std::max(x, x + w);
  const int y0 = std::min(y, y + h);
  const int y1 = std::max(y, y + h);
  // w + 1 by h + 1 pixels; the corner at (x1, y1) stays undrawn.
  DrawLogicalHLine(x0, x1, y0, r, g, b);
  DrawLogicalHLine(x0, x1, y1, r, g, b);
  DrawLogicalVLine(x0, y0, y1, r, g, b);
  DrawLogicalVLine(x1, y0, y1, r, g, b);
}

// Fills w by h pixels, one less each way than DrawRect outlines: x = 10 with w = -4 fills columns
// 6 to 9. Clipping happens in logical terms before the turn, so the loops need no further test.
// The alpha plane isn't touched.
void CSurface::FillRect(int x, int y, int w, int h, int r, int g, int b) {
  if (pixels_ == nullptr) return;
  int x0 = std::max(std::min(x, x + w), 0);
  int x1 = std::min(std::max(x, x + w), Width());
  int y0 = std::max(std::min(y, y + h), 0);
  int y1 = std::min(std::max(y, y + h), Height());
  if (x0 >= x1 || y0 >= y1) return;
  int cw = x1 - x0;
  int ch = y1 - y0;
  TurnRectCorner(this, x0, y0, cw, ch);
  // A quarter turn gives cw and ch back swapped, so the far edges are worked out afresh.
  x1 = x0 + cw;
  y1 = y0 + ch;
  if (bytesPerPixel_ == 2) {
    std::uint16_t packed = 0;
    switch (pixelFormat_) {
      case kPixelFormat444:
        packed = PackRgb444(r, g, b);
        break;
      case kPixelFormat555:
        packed = PackRgb555(r, g, b);
        break;
      case kPixelFormat565:
        packed = PackRgb565(r, g, b);
        break;
      default:
        return;
    }
    for (int row = y0; row < y1; ++row) {
      std::uint16_t* p = Pixels16() + static_cast<std::size_t>(row) * storedWidth_;
      std::fill(p + x0, p + x1, packed);
    }
  } else if (pixelFormat_ == kPixelFormat24 && bytesPerPixel_ == 3) {
    for (int row = y0; row < y1; ++row) {
      std::uint8_t* p = pixels_ + (static_cast<std::size_t>(row) * storedWidth_ + x0) * 3;
      for (int col = x0; col < x1; ++col, p += 3) {
        p[0] = static_cast<std::uint8_t>(b);
        p[1] = static_cast<std::uint8_t>(g);
        p[2] = static_cast<std::uint8_t>(r);
      }
    }
  }
}

// ---------------------------------------------------------------- raw copies

namespace {

// Rows and columns of a raw copy of the top-left w x h of source to (x, y) of dest.
struct RawSpan {
  int firstRow = 0;
  int endRow = 0;
  int firstCol = 0;
  int endCol = 0;
};

// A size below 1 or above the source's means the whole source side. The span is in source
// coordinates: x = -5 with w = 20 on a dest 100 wide gives columns 5 to 19, landing at 0 to 14.
// False means there is nothing to copy.
bool RawCopySpan(const CSurface* source, const CSurface* dest, int x, int y, int w, int h,
                 RawSpan& span) {
  if (w < 1 || w > source->RawWidth()) w = source->RawWidth();
  if (h < 1 || h > source->RawHeight()) h = source->RawHeight();
  if (x >= dest->RawWidth() || y >= dest->RawHeight() || x + source->RawWidth() < 0 ||
      y + source->RawHeight() < 0)
    return false;
  span.firstRow = std::max(-y, 0);
  span.endRow = std::min(h, dest->RawHeight() - y);
  span.firstCol = std::max(-x, 0);
  span.endCol = std::min(w, dest->RawWidth() - x);
  return span.firstRow < span.endRow && span.firstCol < span.endCol;
}

}  // namespace

// Works in stored coordinates without turning. Equal bytes per pixel are required, and the bits
// are copied as they are, with no conversion between formats of the same size.
void CSurface::CopyPixelsTo(CSurface* dest, int x, int y, int w, int h) {
  if (dest == nullptr || pixels_ == nullptr || dest->Pixels() == nullptr) return;
  if (dest->BytesPerPixel() != bytesPerPixel_) return;
  RawSpan span;
  if (!RawCopySpan(this, dest, x, y, w, h, span)) return;
  const int bpp = bytesPerPixel_;
  const std::size_t runBytes = static_cast<std::size_t>(span.endCol - span.firstCol) * bpp;
  for (int row = span.firstRow; row < span.endRow; ++row) {
    const std::uint8_t* from =
        pixels_ + (static_cast<std::size_t>(row) * storedWidth_ + span.firstCol) * bpp;
    // x may be negative, but x + firstCol isn't; the unsigned sum wraps and comes back right, as
    // when x = -5 and firstCol = 5 give column 0.
    std::uint8_t* to = dest->Pixels() +
                       (static_cast<std::size_t>(y + row) * dest->RawWidth() + x + span.firstCol) * bpp;
    if (bpp == 4) {
      // The fourth byte is the destination's alpha and stays.
      for (int col = span.firstCol; col < span.endCol; ++col, from += 4, to += 4) {
        to[0] = from[0];
        to[1] = from[1];
        to[2] = from[2];
      }
    } else {
      std::memcpy(to, from, runBytes);
    }
  }
}

void CSurface::CopyAlphaTo(CSurface* dest, int x, int y, int w, int h) {
  if (dest == nullptr || alpha_ == nullptr || dest->Alpha() == nullptr) return;
  // Separate alpha planes have one byte a pixel whatever the colour depth, so surfaces of two and
  // three bytes a pixel can exchange them. A 32-bit surface keeps alpha inside its pixels and
  // matches only its own kind.
  if ((bytesPerPixel_ == 4) != (dest->BytesPerPixel() == 4)) return;
  RawSpan span;
  if (!RawCopySpan(this, dest, x, y, w, h, span)) return;
  for (int row = span.firstRow; row < span.endRow; ++row) {
    const std::size_t from = static_cast<std::size_t>(row) * storedWidth_ + span.firstCol;
    const std::size_t to =
        static_cast<std::size_t>(y + row) * dest->RawWidth() + x + span.firstCol;
    const std::size_t count = static_cast<std::size_t>(span.endCol - span.firstCol);
    if (bytesPerPixel_ == 4) {
      for (std::size_t i = 0; i < count; ++i) dest->Alpha()[(to + i) * 4 + 3] = alpha_[(from + i) * 4 + 3];
    } else {
      std::memcpy(dest->Alpha() + to, alpha_ + from, count);
    }
  }
}

// Indices and count are pixels in stored order, so a run may continue from one row into the next.
// The sums are made in long long so that a large index plus count can't overflow int and pass the
// test. memmove allows overlapping runs within one surface.
void CSurface::CopyPixelSpanTo(CSurface* dest, int sourceIndex, int destIndex, int count) {
  if (dest == nullptr || pixels_ == nullptr || dest->Pixels() == nullptr) return;
  // A run that leaves either buffer would write over the heap.
  const long long sourceTotal = static_cast<long long>(storedWidth_) * storedHeight_;
  const long long destTotal = static_cast<long long>(dest->RawWidth()) * dest->RawHeight();
  if (sourceIndex < 0 || destIndex < 0 || count <= 0 || sourceIndex + static_cast<long long>(count) > sourceTotal ||
      destIndex + static_cast<long long>(count) > destTotal || dest->BytesPerPixel() != bytesPerPixel_)
    return;
  std::memmove(dest->Pixels() + static_cast<std::size_t>(destIndex) * bytesPerPixel_,
               pixels_ + static_cast<std::size_t>(sourceIndex) * bytesPerPixel_,
               static_cast<std::size_t>(count) * bytesPerPixel_);
}

// Takes pixels already packed in the surface's format, at a stored position. A run that doesn't
// fit the row is refused whole, not clipped.
void CSurface::WritePixelRow(int x, int y, const std::uint16_t* source, int count) {
  if (pixels_ == nullptr || source == nullptr || bytesPerPixel_ != 2) return;
  if (y < 0 || y >= storedHeight_ || x < 0 || count <= 0 || x + static_cast<long long>(count) > storedWidth_) return;
  std::memcpy(Pixels16() + static_cast<std::size_t>(y) * storedWidth_ + x, source,
              static_cast<std::size_t>(count) * 2);
}

// The rules of WritePixelRow hold here, but three-byte surfaces are accepted too, as their alpha
// plane is also separate.
void CSurface::WriteAlphaRow(int x, int y, const std::uint8_t* source, int count) {
  if (alpha_ == nullptr || source == nullptr || bytesPerPixel_ == 4) return;
  if (y < 0 || y >= storedHeight_ || x < 0 || count <= 0 || x + static_cast<long long>(count) > storedWidth_) return;
  std::memcpy(alpha_ + static_cast<std::size_t>(y) * storedWidth_ + x, source,
              static_cast<std::size_t>(count));
}

// ---------------------------------------------------------------- colour key

void CSurface::MakeColourKeyed() {
  // Trades the alpha plane of a two-byte surface for a key colour. Soft edges turn hard: with the
  // default threshold of 128, a pixel of alpha 127 becomes the key colour and one of 128 is kept.
  // A second call returns here, because alpha_ is null by then.
  if (pixels_ == nullptr || alpha_ == nullptr || bytesPerPixel_ != 2) return;
  const int keyR = application_ != nullptr ? application_->keyRed_ : 255;
  const int keyG = application_ != nullptr ? application_->keyGreen_ : 0;
  const int keyB = application_ != nullptr ? application_->keyBlue_ : 255;
  const int threshold = application_ != nullptr ? application_->colourKeyThreshold_ : 128;
  std::uint16_t key = 1;
  if (bitDepth_ == 16) {
    key = PackRgb565(keyR, keyG, keyB);
  } else if (bitDepth_ == 12) {
    key = PackRgb444(keyR, keyG, keyB);
  }
  const std::size_t count = static_cast<std::size_t>(storedWidth_) * storedHeight_;
  std::uint16_t* pixels = Pixels16();
  for (std::size_t i = 0; i < count; ++i) {
    if (alpha_[i] < threshold) pixels[i] = key;
  }
  // From here on Draw relies on colourKeyed_ to choose BlitRect, as its test for an alpha plane no
  // longer holds.
  FreeAlpha();
  keyColour_ = key;
  colourKeyed_ = true;
}
