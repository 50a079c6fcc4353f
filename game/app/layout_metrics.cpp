// Layout values per display kind: kind 2 is the reference layout, kind 4 doubles it, and
// kinds 1, 5 and 6 are laid out for their own back buffers (320 x 320, 240 x 240, 176 x 220)
// around cells of 18, 14 and 11 pixels. The credits page's heading (204) takes the
// page's first row on every kind: higher up it would cover the menu background's title.
#include "game/app/layout_metrics.h"

#include <algorithm>
#include <cmath>

namespace {

struct KindSize {
  int width;
  int height;
  DisplayKind kind;
};

// Width comes first and matters: 320 x 240 is kind 2, but 240 x 320 is kind 5. No pair occurs
// twice, so the order of the rows has no effect on the result.
constexpr KindSize kKindSizes[] = {
    {176, 220, kDisplayKindSmall}, {320, 320, kDisplayKindPalm}, {320, 480, kDisplayKindPalm},
    {480, 320, kDisplayKindPalm},  {320, 240, kDisplayKindQvga}, {480, 640, kDisplayKindVga},
    {640, 480, kDisplayKindVga},   {240, 240, kDisplayKindSquare}, {240, 320, kDisplayKindSquare},
};

// The number after each row is the index of its first value. World blocks of 19 fill 9 to 103, so
// world 1 starts at 9 and world 2 at 28, and the frame's centre follows at 104. Inserting or
// removing a value shifts every later index; the compiler rejects a surplus value but silently
// fills a shortage with zeros at the end.
constexpr std::int32_t kIntsKind1[kLayoutIntCount] = {
    1, 0, 0, -1, 0, 18, 18, 1, 1, 12,  // 0
    49, 262, 288, 160, 34, 14, 302, 72, 302, 190,  // 10
    2, 4, 88, 124, 160, 196, 232, 290, 12, 49,  // 20
    262, 288, 160, 34, 14, 302, 72, 302, 190, 2,  // 30
    4, 88, 124, 160, 196, 232, 290, 12, 49, 262,  // 40
    288, 160, 34, 14, 302, 72, 302, 190, 2, 4,  // 50
    88, 124, 160, 196, 232, 290, 12, 49, 262, 288,  // 60
    160, 34, 14, 302, 72, 302, 190, 2, 4, 88,  // 70
    124, 160, 196, 232, 290, 12, 49, 262, 288, 160,  // 80
    34, 14, 302, 72, 302, 190, 2, 4, 88, 124,  // 90
    160, 196, 232, 290, 160, 190, 210, 160, -29, 0,  // 100
    28, 56, 84, 112, 140, 0, 28, 56, 84, 112,  // 110
    140, 60, 144, 26, 10, -80, -38, 90, 40, 123,  // 120
    130, 122, 150, -18, 164, 160, 280, 15, 26, 31,  // 130
    48, 64, 83, 94, 103, 114, 119, 122, 0, 0,  // 140
    31, 15, 0, 6, 5, 22, 1, 24, 21, 9,  // 150
    18, 10, 10, 23, 8, 10, 14, 3, 6, 10,  // 160
    5, 12, 6, 19, 14, 6, 15, 15, 5, 6,  // 170
    12, 14, 5, 4, 180, 43, 12, 216, 10, 162,  // 180
    162, 163, 18, -48, 5, -80, 5, 55, 7, 4,  // 190
    93, 3, 221, 12, 0, 3, 3, 44, 20, 107,  // 200
    213, -46, 25, 10, 35, 55, 250, 210, 1, 2048,  // 210
    22, 300, 10, 47, 240, 303, 52, 144, 51, 52,  // 220
    127, 52, 51, 53, 53, 225, 93, 113, 185, 100,  // 230
    178, 0, 235, 14, 10, 2, 189, 67, 129, 0,  // 240
    30, 320, 260, 10, 10, 18, 3, 3, 18, 8,  // 250
    8, 225, 176, 160, 144, 184, 240, 133, 105,  // 260
};
// Unlike kinds 1, 5 and 6, whose five world blocks are identical, this kind places the board and
// HUD differently per world: the board's x is 44 in world 1 and 48 in world 2.
constexpr std::int32_t kIntsKind2[kLayoutIntCount] = {
    1, 0, 0, -1, 0, 14, 14, 1, 1, 44,  // 0
    36, 272, 190, 150, 27, 18, 303, 44, 303, 143,  // 10
    2, 4, 93, 121, 149, 177, 205, 215, 48, 36,  // 20
    279, 191, 156, 22, 10, 304, 40, 303, 154, 2,  // 30
    2, 99, 126, 154, 181, 208, 221, 45, 35, 274,  // 40
    191, 142, 23, 6, 300, 40, 303, 141, 3, 2,  // 50
    95, 121, 149, 177, 203, 220, 45, 32, 276, 187,  // 60
    151, 23, 9, 302, 44, 296, 138, 2, 1, 95,  // 70
    121, 149, 177, 203, 222, 52, 35, 277, 187, 160,  // 80
    27, 16, 297, 42, 303, 141, 5, 8, 102, 128,  // 90
    157, 185, 212, 223, 160, 150, 210, 131, -22, 0,  // 100
    22, 44, 66, 88, 110, 0, 22, 44, 66, 88,  // 110
    110, 47, 113, 20, 8, -52, -30, 71, 40, 123,  // 120
    102, 96, 118, -14, 164, 160, 210, 15, 20, 31,  // 130
    48, 64, 83, 94, 103, 114, 119, 122, 0, 0,  // 140
    31, 15, 0, 6, 5, 22, 1, 24, 21, 9,  // 150
    18, 10, 10, 23, 8, 10, 14, 3, 6, 10,  // 160
    5, 12, 6, 19, 14, 6, 15, 15, 5, 6,  // 170
    12, 14, 5, 4, 180, 43, 10, 162, 10, 161,  // 180
    121, 122, 13, -36, 4, -61, 5, 41, 7, 4,  // 190
    70, 3, 166, 10, 0, 3, 3, 32, 15, 107,  // 200
    213, -36, 25, 10, 35, 55, 250, 150, 1, 2048,  // 210
    20, 300, 10, 35, 240, 223, 39, 108, 38, 39,  // 220
    95, 39, 38, 40, 40, 175, 70, 85, 185, 60,  // 230
    178, 0, 176, 14, 10, 2, 142, 50, 97, 25,  // 240
    25, 270, 195, 9, 9, 14, 3, 3, 14, 5,  // 250
    5, 175, 137, 160, 108, 138, 180, 100, 79,  // 260
};
// No code derives these values from kind 2, so a change there has to be made here by hand. The
// doubling is not exact throughout: the cell goes from 14 to 28, but world 1's board x goes from
// 44 to 89, and the first four entries do not double at all.
constexpr std::int32_t kIntsKind4[kLayoutIntCount] = {
    -1, 1, 0, -2, 0, 28, 28, 2, 2, 89,  // 0
    73, 544, 380, 300, 54, 36, 606, 88, 606, 286,  // 10
    4, 8, 186, 242, 298, 354, 410, 430, 97, 73,  // 20
    558, 382, 312, 44, 20, 608, 80, 606, 308, 4,  // 30
    4, 198, 252, 308, 362, 416, 442, 91, 71, 548,  // 40
    382, 284, 46, 12, 600, 80, 606, 282, 6, 4,  // 50
    190, 242, 298, 354, 406, 440, 91, 65, 552, 374,  // 60
    302, 46, 18, 604, 88, 592, 276, 4, 2, 190,  // 70
    242, 298, 354, 406, 444, 105, 71, 554, 374, 320,  // 80
    54, 32, 594, 84, 606, 282, 10, 16, 204, 256,  // 90
    314, 370, 424, 446, 320, 300, 420, 262, -44, 0,  // 100
    44, 88, 132, 176, 220, 0, 44, 88, 132, 176,  // 110
    220, 94, 226, 42, 14, -104, -60, 142, 80, 246,  // 120
    204, 192, 236, -28, 328, 320, 416, 30, 40, 62,  // 130
    96, 128, 166, 188, 206, 228, 238, 244, 0, 0,  // 140
    62, 30, 0, 12, 10, 44, 2, 48, 42, 18,  // 150
    36, 20, 20, 46, 16, 20, 28, 6, 12, 20,  // 160
    10, 24, 12, 38, 28, 12, 30, 30, 10, 12,  // 170
    24, 28, 10, 8, 360, 88, 20, 324, 20, 323,  // 180
    242, 244, 26, -72, 8, -122, 10, 82, 7, 4,  // 190
    140, 6, 332, 20, 0, 6, 6, 64, 30, 214,  // 200
    426, -72, 50, 20, 70, 110, 500, 300, 2, 4096,  // 210
    40, 600, 20, 70, 500, 446, 78, 216, 76, 78,  // 220
    204, 78, 76, 80, 80, 350, 140, 170, 370, 120,  // 230
    356, 0, 352, 28, 20, 4, 284, 100, 194, 50,  // 240
    50, 540, 420, 18, 18, 28, 6, 6, 28, 10,  // 250
    10, 350, 274, 320, 216, 276, 360, 200, 158,  // 260
};
// Horizontal space is tight here. The board's x of 1 puts the well at 0 to 212, and the power-up
// ring around x 226 with a rounded radius of 14 takes exactly the remaining 212 to 240.
constexpr std::int32_t kIntsKind5[kLayoutIntCount] = {
    1, 0, 0, -1, 0, 14, 14, 1, 1, 1,  // 0
    34, 196, 214, 130, 24, 10, 226, 52, 226, 150,  // 10
    1, 0, 30, 58, 86, 114, 142, 221, 1, 34,  // 20
    196, 214, 130, 24, 10, 226, 52, 226, 150, 1,  // 30
    0, 30, 58, 86, 114, 142, 221, 1, 34, 196,  // 40
    214, 130, 24, 10, 226, 52, 226, 150, 1, 0,  // 50
    30, 58, 86, 114, 142, 221, 1, 34, 196, 214,  // 60
    130, 24, 10, 226, 52, 226, 150, 1, 0, 30,  // 70
    58, 86, 114, 142, 221, 1, 34, 196, 214, 130,  // 80
    24, 10, 226, 52, 226, 150, 1, 0, 30, 58,  // 90
    86, 114, 142, 221, 120, 166, 210, 160, -21, 0,  // 100
    21, 42, 63, 84, 105, 0, 21, 42, 63, 84,  // 110
    105, 45, 108, 20, 8, -60, -29, 68, 40, 123,  // 120
    97, 92, 113, -13, 170, 120, 210, 12, 20, 31,  // 130
    48, 64, 83, 94, 103, 114, 119, 122, 0, 0,  // 140
    31, 15, 0, 6, 5, 22, 1, 24, 21, 9,  // 150
    18, 10, 10, 23, 8, 10, 14, 3, 6, 10,  // 160
    5, 12, 6, 19, 14, 6, 15, 15, 5, 6,  // 170
    12, 14, 5, 4, 180, 40, 8, 162, 8, 121,  // 180
    121, 122, 13, -36, 5, -60, 5, 41, 7, 4,  // 190
    70, 2, 166, 10, 0, 3, 3, 32, 15, 80,  // 200
    160, -34, 25, 10, 35, 55, 220, 150, 1, 2048,  // 210
    20, 220, 8, 35, 160, 223, 39, 131, 38, 39,  // 220
    95, 39, 38, 40, 40, 175, 70, 85, 185, 60,  // 230
    134, 0, 176, 14, 10, 2, 142, 50, 97, 7,  // 240
    30, 225, 195, 9, 9, 14, 3, 3, 14, 5,  // 250
    5, 175, 137, 120, 108, 138, 180, 100, 79,  // 260
};
// The board's well spans x 4 to 171 of 176 pixels, which leaves no room beside it. The lives badge
// therefore sits above the well (y 6 to 26, with the well starting at 35) and the power-up ring
// below it (y 174 to 202, with the well ending at 169).
constexpr std::int32_t kIntsKind6[kLayoutIntCount] = {
    1, 0, 0, -1, 0, 11, 11, 1, 1, 5,  // 0
    36, 0, 0, 100, 25, 10, 160, 16, 150, 188,  // 10
    2, 1, 22, 44, 66, 88, 110, 180, 5, 36,  // 20
    0, 0, 100, 25, 10, 160, 16, 150, 188, 2,  // 30
    1, 22, 44, 66, 88, 110, 180, 5, 36, 0,  // 40
    0, 100, 25, 10, 160, 16, 150, 188, 2, 1,  // 50
    22, 44, 66, 88, 110, 180, 5, 36, 0, 0,  // 60
    100, 25, 10, 160, 16, 150, 188, 2, 1, 22,  // 70
    44, 66, 88, 110, 180, 5, 36, 0, 0, 100,  // 80
    25, 10, 160, 16, 150, 188, 2, 1, 22, 44,  // 90
    66, 88, 110, 180, 88, 156, 210, 160, -17, 0,  // 100
    17, 35, 52, 70, 88, 0, 17, 35, 52, 70,  // 110
    88, 36, 87, 16, 6, -48, -23, 55, 30, 110,  // 120
    79, 74, 91, -11, 160, 88, 193, 12, 16, 25,  // 130
    39, 52, 67, 76, 84, 93, 97, 99, 0, 0,  // 140
    25, 12, 0, 5, 4, 18, 1, 19, 17, 7,  // 150
    15, 8, 8, 19, 7, 8, 11, 3, 5, 8,  // 160
    4, 10, 5, 15, 11, 5, 12, 12, 4, 5,  // 170
    10, 11, 4, 3, 180, 32, 6, 150, 6, 89,  // 180
    111, 111, 11, -33, 5, -56, 5, 38, 7, 4,  // 190
    64, 2, 152, 8, 0, 3, 2, 30, 13, 60,  // 200
    132, -28, 25, 10, 35, 45, 160, 150, 1, 2048,  // 210
    18, 156, 6, 32, 115, 203, 36, 124, 35, 36,  // 220
    87, 36, 35, 37, 37, 138, 64, 78, 110, 50,  // 230
    98, 0, 161, 14, 10, 2, 130, 46, 89, 4,  // 240
    2, 168, 216, 7, 7, 11, 3, 3, 11, 4,  // 250
    4, 138, 108, 88, 99, 126, 150, 92, 72,  // 260
};

// Fixed-point values (256 = 1.0), one row per kind.
constexpr std::int32_t kFixedKind1[kLayoutFixedCount] = {
    1792, 3840, 1536, 77, 128, 64, 64, 102, 10240, 512, 64, 256, 51, 320, 2560, 1715};
constexpr std::int32_t kFixedKind2[kLayoutFixedCount] = {
    2560, 3840, 1536, 77, 128, 64, 64, 102, 0, 512, 64, 256, 51, 320, 2560, 1280};
// Values are twice those of kind 2 up to rounding: 102 (about 0.4) becomes 205 (about 0.8), not
// 204.
constexpr std::int32_t kFixedKind4[kLayoutFixedCount] = {
    5120, 7680, 3072, 154, 256, 128, 128, 205, 0, 1024, 128, 512, 102, 640, 5120, 2560};
constexpr std::int32_t kFixedKind5[kLayoutFixedCount] = {
    1792, 3840, 1536, 77, 128, 64, 64, 77, 7680, 512, 64, 256, 51, 320, 2560, 1280};
constexpr std::int32_t kFixedKind6[kLayoutFixedCount] = {
    1536, 3072, 1536, 77, 128, 64, 64, 63, 7680, 256, 64, 256, 51, 320, 1536, 1280};

}  // namespace

// There is no nearest match: a size one pixel off falls through to kDisplayKindNone.
DisplayKind DisplayKindFor(int width, int height) {
  for (const KindSize& size : kKindSizes) {
    if (size.width == width && size.height == height) {
      return size.kind;
    }
  }
  return kDisplayKindNone;
}

// The order of the two lookups decides the kind. A 240 x 320 panel arrives as 320, 240 and matches
// kind 2 at once; trying the shorter side first would make it kind 5.
DisplayKind AcceptedDisplayKind(int longerSide, int shorterSide) {
  DisplayKind kind = DisplayKindFor(longerSide, shorterSide);
  // Only the portrait-only small panel has no landscape pair in the table.
  if (kind == kDisplayKindNone) {
    kind = DisplayKindFor(shorterSide, longerSide);
  }
  return kind;
}

// The result points at a constant array of kLayoutIntCount values that lives as long as the
// program, so callers do not free it. Kind 3 has no table and gives null, which the box and
// outline functions below accept.
const std::int32_t* LayoutIntTable(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindPalm:
      return kIntsKind1;
    case kDisplayKindQvga:
      return kIntsKind2;
    case kDisplayKindVga:
      return kIntsKind4;
    case kDisplayKindSquare:
      return kIntsKind5;
    case kDisplayKindSmall:
      return kIntsKind6;
    default:
      return nullptr;
  }
}

// The array holds kLayoutFixedCount values, and the kinds covered must match those of
// LayoutIntTable, or a kind would get integers without fixed-point values.
const std::int32_t* LayoutFixedTable(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindPalm:
      return kFixedKind1;
    case kDisplayKindQvga:
      return kFixedKind2;
    case kDisplayKindVga:
      return kFixedKind4;
    case kDisplayKindSquare:
      return kFixedKind5;
    case kDisplayKindSmall:
      return kFixedKind6;
    default:
      return nullptr;
  }
}

// For kind 2, world 1 and a 320-pixel back buffer, the HUD x is 150, the score y 27 and the title
// y 18. The width is 115, x is 150 - 57 = 93, y is 18 - 8 = 10 and the height is 9 + 16 = 25. Null
// ints or a world outside 1 to 5 give an empty box.
LayoutBox HudPlateBox(const std::int32_t* ints, int world, int backBufferWidth) {
  LayoutBox box;
  if (ints == nullptr || world < 1 || world > 5) return box;
  const std::int32_t* block = ints + kLayoutWorldBlockStart + kLayoutWorldBlockSize * (world - 1);
  const int cell = ints[kLayoutCellWidth];
  const int scoreY = block[kWorldScoreY];
  const int titleY = block[kWorldTitleY];
  // Wide enough for the longest title, never wider than a third of the screen.
  box.width = backBufferWidth * 36 / 100 < 12 * cell ? backBufferWidth * 36 / 100 : 12 * cell;
  box.x = block[kWorldHudX] - box.width / 2;
  // Title and score may come in either order, so the upper one sets the top edge. The plate starts
  // 0.6 of a cell above it, and the 1.2 cells added to the height leave a similar margin past the
  // lower one.
  box.y = (scoreY < titleY ? scoreY : titleY) - cell * 6 / 10;
  box.height = (scoreY > titleY ? scoreY - titleY : titleY - scoreY) + cell * 12 / 10;
  // A HUD close to the top edge has its plate start at the edge.
  if (box.y < 0) {
    // y is negative here, so adding it shortens the plate and keeps its bottom edge in place; this
    // must happen before y is cleared. Kind 2, world 3 has the title at 6, which gives y -2 and
    // height 33, and ends as y 0 and height 31.
    box.height += box.y;
    box.y = 0;
  }
  return box;
}

namespace {

// Gives the start of a world's 19 integers, to be indexed with the kWorld offsets: world 3 starts
// at 9 + 19 * 2 = 47. Null tells the callers to return an empty box.
const std::int32_t* WorldBlock(const std::int32_t* ints, int world) {
  if (ints == nullptr || world < 1 || world > 5) return nullptr;
  return ints + kLayoutWorldBlockStart + kLayoutWorldBlockSize * (world - 1);
}

// A circle's bounds, rounded out to whole pixels around its centre.
LayoutBox CircleBox(int cx, int cy, double radius) {
  // Rounding up keeps a fractional radius from cutting off the outline: 12.6 becomes 13 and the
  // box 26 pixels square.
  const int r = static_cast<int>(std::ceil(radius));
  return LayoutBox{cx - r, cy - r, 2 * r, 2 * r};
}

}  // namespace

double LivesBadgeOutline(const std::int32_t* ints) {
  // The one-pixel minimum takes effect only for cells under 10 pixels; a 14-pixel cell gives 1.4.
  return ints == nullptr ? 0 : std::max(1.0, ints[kLayoutCellWidth] / 10.0);
}

double PowerUpRingOutline(const std::int32_t* ints) {
  // An eighth of the cell, so a little thicker than the lives badge's outline: 1.75 pixels for a
  // 14-pixel cell.
  return ints == nullptr ? 0 : std::max(1.0, ints[kLayoutCellWidth] / 8.0);
}

LayoutBox LivesBadgeBox(const std::int32_t* ints, int world) {
  const std::int32_t* block = WorldBlock(ints, world);
  if (block == nullptr) return LayoutBox{};
  // Room for the big font's widest digit, small enough for the strip beside a wide board.
  const double radius = ints[kLayoutCellWidth] * 0.85 + LivesBadgeOutline(ints) / 2;
  return CircleBox(block[kWorldLivesX], block[kWorldLivesY], radius);
}

LayoutBox PowerUpRingBox(const std::int32_t* ints, int world) {
  const std::int32_t* block = WorldBlock(ints, world);
  if (block == nullptr) return LayoutBox{};
  // Entry 137 serves as the inner radius, with one pixel added before the outline. Kind 2 gives 15
  // + 1 + 0.875, rounded up to 17, so around x 303 the box ends exactly at 320, the screen's edge.
  // Raising the entry by one would push it past that edge.
  const double radius = ints[137] + 1 + PowerUpRingOutline(ints) / 2;
  return CircleBox(block[kWorldPowerUpX], block[kWorldPowerUpY], radius);
}

LayoutBox BoardWellBox(const std::int32_t* ints, int world) {
  const std::int32_t* block = WorldBlock(ints, world);
  if (block == nullptr) return LayoutBox{};
  // The board is 15 cells wide and 12 high. Moving the origin by one and adding two to each size
  // puts the rim on all four sides: kind 2, world 1 gives 43, 35, 212 x 170.
  return LayoutBox{block[kWorldBoardX] - 1, block[kWorldBoardY] - 1, 15 * ints[kLayoutCellWidth] + 2,
                   12 * ints[kLayoutCellHeight] + 2};
}

// Leaves the integers alone. FillFixedValues does not clear anything itself, so this is the way to
// drop an earlier kind's values before a fill that may write nothing.
void LayoutMetrics::ClearFixedValues() {
  for (std::int32_t& value : fixed_) {
    value = 0;
  }
}

// For an unlisted kind the record keeps what it held before, which is zeros in a new object. The
// fixed-point values are filled separately, so both calls need the same kind for the record to be
// consistent.
void LayoutMetrics::FillInts(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindPalm:
      FillIntsKind1();
      break;
    case kDisplayKindQvga:
      FillIntsKind2();
      break;
    case kDisplayKindVga:
      FillIntsKind4();
      break;
    case kDisplayKindSquare:
      FillIntsKind5();
      break;
    case kDisplayKindSmall:
      FillIntsKind6();
      break;
    default:
      break;
  }
}

// Needs a case for each kind that FillInts handles; a kind missing here would keep the previous
// kind's fixed-point values beside its new integers.
void LayoutMetrics::FillFixedValues(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindPalm:
      FillFixedKind1();
      break;
    case kDisplayKindQvga:
      FillFixedKind2();
      break;
    case kDisplayKindVga:
      FillFixedKind4();
      break;
    case kDisplayKindSquare:
      FillFixedKind5();
      break;
    case kDisplayKindSmall:
      FillFixedKind6();
      break;
    default:
      break;
  }
}

// 0 is also a legitimate value in the tables, for example at 148, so a caller cannot tell a bad
// index from a real zero.
std::int32_t LayoutMetrics::Int(int i) const {
  return i >= 0 && i < kLayoutIntCount ? ints_[i] : 0;
}

// The value is returned unscaled, with 8 fraction bits: 2560 stands for 10.
std::int32_t LayoutMetrics::Fixed(int j) const {
  return j >= 0 && j < kLayoutFixedCount ? fixed_[j] : 0;
}

// The entry is checked against the block size because 19 would otherwise read the next world's
// first value. World 5, entry 18 reaches index 103, the last one before the frame's values.
std::int32_t LayoutMetrics::WorldInt(int world, int entry) const {
  if (world < 1 || world > 5 || entry < 0 || entry >= kLayoutWorldBlockSize) {
    return 0;
  }
  return ints_[kLayoutWorldBlockStart + kLayoutWorldBlockSize * (world - 1) + entry];
}

// Each of these overwrites the whole record, so the last call wins and nothing from two kinds is
// mixed within the integers or within the fixed-point values.
void LayoutMetrics::FillIntsKind1() { CopyInts(kIntsKind1); }
void LayoutMetrics::FillIntsKind2() { CopyInts(kIntsKind2); }
void LayoutMetrics::FillIntsKind4() { CopyInts(kIntsKind4); }
void LayoutMetrics::FillIntsKind5() { CopyInts(kIntsKind5); }
void LayoutMetrics::FillIntsKind6() { CopyInts(kIntsKind6); }
void LayoutMetrics::FillFixedKind1() { CopyFixed(kFixedKind1); }
void LayoutMetrics::FillFixedKind2() { CopyFixed(kFixedKind2); }
void LayoutMetrics::FillFixedKind4() { CopyFixed(kFixedKind4); }
void LayoutMetrics::FillFixedKind5() { CopyFixed(kFixedKind5); }
void LayoutMetrics::FillFixedKind6() { CopyFixed(kFixedKind6); }

// The pointer carries no length, so the table must hold at least kLayoutIntCount values; the
// arrays above are declared with exactly that size.
void LayoutMetrics::CopyInts(const std::int32_t* table) {
  for (int i = 0; i < kLayoutIntCount; ++i) {
    ints_[i] = table[i];
  }
}

void LayoutMetrics::CopyFixed(const std::int32_t* table) {
  for (int j = 0; j < kLayoutFixedCount; ++j) {
    fixed_[j] = table[j];
  }
}
