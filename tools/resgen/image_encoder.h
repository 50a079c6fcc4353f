// PNG and JPEG files in memory, from straight RGBA pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/resgen/canvas.h"

using CBytes = std::vector<std::uint8_t>;

// RGBA PNG; false when libpng fails.
bool EncodePng(const CPixels& pixels, CBytes* out);
// Baseline RGB JPEG of the colour channels (alpha dropped).
bool EncodeJpeg(const CPixels& pixels, int quality, CBytes* out);
// Greyscale JPEG of one channel: 0..2 colour, 3 alpha.
bool EncodeJpegChannel(const CPixels& pixels, int channel, int quality, CBytes* out);
