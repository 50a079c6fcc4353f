// Conversions between RGB and hue, saturation and lightness on a 0..255 scale, used by
// CSurface::AdjustHsl.
#pragma once

struct HslColour {
  int h = 0;
  int s = 0;
  int l = 0;
};

struct RgbColour {
  int r = 0;
  int g = 0;
  int b = 0;
};

HslColour RgbToHsl(int r, int g, int b);
// Channels limited to 0..255.
RgbColour HslToRgb(int h, int s, int l);
