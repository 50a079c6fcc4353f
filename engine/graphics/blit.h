// The per-format drawing routines behind CSurface's drawing operations. Coordinates are
// stored coordinates: the CSurface operations have already turned points and flips.
#pragma once

#include <cstddef>
#include <cstdint>

class CSurface;

// Flip blits: the whole source (or its top-left logical w x h) with its stored top-left
// corner at (x, y) of dest.
void BlitFlip444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                 int alphaOffset);
void BlitFlip555(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                 int alphaOffset);
void BlitFlip565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                 int alphaOffset);
void BlitFlip24(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                int alphaOffset);
void BlitFlip32(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                int alphaOffset);
// Opaque 16-bit copy with flips.
void CopyTurned16(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips);

void BlitStretch444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                    int sw, int sh, int flips, int alphaOffset);
void BlitStretch555(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                    int sw, int sh, int flips, int alphaOffset);
void BlitStretch565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                    int sw, int sh, int flips, int alphaOffset);
void BlitStretch24(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                   int sw, int sh, int flips, int alphaOffset);
void BlitStretch32(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                   int sw, int sh, int flips, int alphaOffset);

// A colour painted through the source's alpha plane, the whole source placed at (x, y).
void FillMask444(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                 int alphaOffset);
void FillMask555(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                 int alphaOffset);
void FillMask565(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                 int alphaOffset);
void FillMask24(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                int alphaOffset);
void FillMask32(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                int alphaOffset);
void FillMaskKeyed565(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                      int alphaOffset);

void FillMaskAdditive444(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                         int flips, int alphaOffset);
void FillMaskAdditive555(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                         int flips, int alphaOffset);
void FillMaskAdditive565(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                         int flips, int alphaOffset);
void FillMaskAdditive24(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                        int flips, int alphaOffset);
void FillMaskAdditive32(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                        int flips, int alphaOffset);
// pixel + colour x k / 16 per channel (k 0..15), each channel saturating.
std::uint16_t AddSpread565Saturated(std::uint16_t pixel, std::uint16_t colour, int k);

// Sub-rectangles: source (sx, sy) to dest (x, y), w x h (0 = the source's stored size).
void BlitRectGlobalAlpha565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                            int sy, int alphaOffset);
void BlitRectAlpha565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy);
void BlitRectOpaque565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy);
void BlitRectGlobalAlpha444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                            int sy, int alphaOffset);
void BlitRectAlpha444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy);
void BlitRectKeyed(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                   int alphaOffset);
void BlitRectKeyedOpaque(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                         int sy);
void BlitRectAdditive565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                         int sy, int alphaOffset);
void BlitRectAdditiveAlpha565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                              int sy);
void BlitRectAdditive444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                         int sy, int alphaOffset);
void BlitRectAdditiveAlpha444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                              int sy);

// The whole source through its alpha plane at (x, y).
void BlendAt565(CSurface* source, CSurface* dest, int x, int y);
void BlendAt24(CSurface* source, CSurface* dest, int x, int y);
void BlendAt32(CSurface* source, CSurface* dest, int x, int y);

// One pixel moved towards a colour, the same arithmetic.
std::uint16_t BlendPixel565(std::uint16_t d, std::uint16_t colour, int alpha);
// n pixels moved towards a colour: d + ((c - d) * alpha >> 8) per channel, alpha 0..256.
void BlendSpan565(std::uint16_t* d, int n, std::uint16_t colour, int alpha);

// One layer of a weighted blend: a weight a pixel (0 leaves it, 255 writes the colour,
// 1..254 interpolate towards it with that weight out of 256).
struct WeightedSpan {
  const std::uint8_t* weights = nullptr;
  std::uint16_t colour = 0;
  bool solid = true;  // false promises no weight of 255
};
// A block of rows, n pixels each, through several layers in turn, as if each layer were
// drawn over the block in its own pass; each layer's weights advance by weightStride a row.
void BlendWeightedRows565(std::uint16_t* d, std::ptrdiff_t destStride, int n, int rows,
                          const WeightedSpan* spans, int count, std::ptrdiff_t weightStride);

// Clear routines: every pixel to the colour; the alpha plane is left alone.
void ClearPixels444(CSurface* surface, int r, int g, int b);
void ClearPixels555(CSurface* surface, int r, int g, int b);
void ClearPixels565(CSurface* surface, int r, int g, int b);
void ClearPixels24(CSurface* surface, int r, int g, int b);
void ClearPixels32(CSurface* surface, int r, int g, int b);
