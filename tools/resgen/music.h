// The game's music module: seven sections, each starting at its own order and
// looping on itself: 0 world map, 1 cut-scenes, 2 to 5 boards and menu, 6 pattern stage.
#pragma once

#include "tools/resgen/image_encoder.h"

constexpr int kMusicSections = 7;

bool ComposeMusic(CBytes* out);
