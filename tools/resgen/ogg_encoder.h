// Mono Ogg Vorbis files from float samples.
#pragma once

#include <vector>

#include "tools/resgen/image_encoder.h"

// Samples in -1..1 at the given rate; quality -0.1..1. False when libvorbisenc refuses.
bool EncodeOggVorbis(const std::vector<float>& samples, int rate, float quality, int serial, CBytes* out);
