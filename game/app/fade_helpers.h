// Full-screen fades done on the finished back buffer in place, the colour-effect copy
// the quest board builds its background with, and the rectangle mapping for turned
// surfaces that the copy relies on.
#pragma once

class CApplication;
class CSurface;

// Fade levels run 0..255.
constexpr int kFadeLevelMax = 255;

// The two colour effects of BlitWithColourEffect.
enum ColourEffect : int {
  kColourEffectHalf = 2,          // each channel halved
  kColourEffectThreeQuarters = 3,  // each channel c/2 + c/4
};

// Every channel becomes channel * level / 256. Only on a 16-bit back buffer.
void DarkenScreen(CApplication* application, int level);
// Every channel c with maximum M becomes c + (M - c) * level / 256.
void WhitenScreen(CApplication* application, int level);
// The same on any 16-bit RGB565 surface (the back buffer is one).
void DarkenSurface(CSurface* surface, int level);
void WhitenSurface(CSurface* surface, int level);

// Copies a w x h logical rectangle of an RGB565 source into the back buffer, changing
// every pixel by the effect; any other mode copies nothing. A rectangle that is not
// inside both surfaces copies nothing.
void BlitWithColourEffect(CApplication* application, CSurface* source, int sourceX, int sourceY,
                          int destX, int destY, int width, int height, int mode);
void BlitWithColourEffect(CSurface* dest, CSurface* source, int sourceX, int sourceY, int destX,
                          int destY, int width, int height, int mode);

// For a source stored turned: the source rectangle into the source's stored layout and
// the destination rectangle into the destination's; width and height come back
// exchanged once. An unturned source changes nothing.
void RotateBlitRects(const CSurface* source, const CSurface* dest, int& destX, int& destY,
                     int& width, int& height, int& sourceX, int& sourceY);
// A logical rectangle into the surface's stored layout (size exchanged when turned).
void RotateRectToSurface(const CSurface* surface, int& x, int& y, int& width, int& height);

// Exchanges two integers (the line drawer orders its ends with it).
void SwapInts(int& a, int& b);
// An anti-aliased line on the back buffer in one colour, its intensity (0..255) going
// linearly from start to end; each step blends the pixel on the line and its two
// neighbours across it by the fractional position. Clipped to the back buffer.
void DrawAntialiasedLine(CApplication* application, int x0, int y0, int x1, int y1, int r, int g, int b,
                         int startIntensity, int endIntensity);
// Adds a rectangle (half-open, logical) clipped to the back buffer to the dirty list;
// the 401st flags the list as overflowed, which presents the whole frame.
void AddDirtyRect(CApplication* application, int left, int top, int right, int bottom);
// The same for a surface drawn with its top-left corner at (x, y).
void AddDirtyRectForSurface(CApplication* application, int x, int y, CSurface* surface);
