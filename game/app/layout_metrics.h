// Display kinds and the per-kind layout record that every screen reads by number.
#pragma once

#include <cstdint>

// The screen-size class: selects layout values, archives, image and script folders.
using DisplayKind = int;
constexpr DisplayKind kDisplayKindNone = 0;
constexpr DisplayKind kDisplayKindPalm = 1;    // 320 x 320, 320 x 480, 480 x 320
constexpr DisplayKind kDisplayKindQvga = 2;    // 320 x 240 (also 240 x 320 played turned)
constexpr DisplayKind kDisplayKindVga = 4;     // 480 x 640, 640 x 480
constexpr DisplayKind kDisplayKindSquare = 5;  // 240 x 240, 240 x 320
constexpr DisplayKind kDisplayKindSmall = 6;   // 176 x 220

constexpr int kLayoutIntCount = 269;
constexpr int kLayoutFixedCount = 16;
constexpr int kLayoutFixedShift = 8;

// The kind of a width x height pair, exact pairs only, width first; 0 for any other size.
DisplayKind DisplayKindFor(int width, int height);

// The kind a panel is accepted as, given its sides longer first; 0 refuses the panel.
// A 176 x 220 panel arrives as 220, 176 and is still kind 6.
DisplayKind AcceptedDisplayKind(int longerSide, int shorterSide);

// The constant tables of one kind (null for kinds without tables), shared with the
// resource tool so that art sizes follow the same numbers as the screens.
const std::int32_t* LayoutIntTable(DisplayKind kind);
const std::int32_t* LayoutFixedTable(DisplayKind kind);

// Named entries of the integer table that several readers share.
enum LayoutInt : int {
  kLayoutBigLetterSpacing = 0,
  kLayoutSmallLetterSpacing = 1,
  kLayoutBigExtraLine = 2,
  kLayoutSmallExtraLine = 3,
  kLayoutCellWidth = 5,
  kLayoutCellHeight = 6,
  kLayoutWorldBlockStart = 9,
  kLayoutWorldBlockSize = 19,
  kLayoutFrameCentreX = 104,
  kLayoutFrameCentreY = 105,
  kLayoutFrameWidth = 106,
  kLayoutFrameHeight = 107,
  kLayoutTimerEnds = 139,
  kLayoutTimerRects = 148,
  kLayoutOutlinePieces = 253,
};

// Offsets inside one world block of 19 integers.
enum LayoutWorldEntry : int {
  kWorldBoardX = 0,
  kWorldBoardY = 1,
  kWorldMenuX = 2,
  kWorldMenuY = 3,
  kWorldHudX = 4,
  kWorldScoreY = 5,
  kWorldTitleY = 6,
  kWorldLivesX = 7,
  kWorldLivesY = 8,
  kWorldPowerUpX = 9,
  kWorldPowerUpY = 10,
  kWorldTimerX = 11,
  kWorldTimerY = 12,
  kWorldStonePlaces = 13,  // five x values
  kWorldStonesY = 18,
};

constexpr int kTimerSegmentCount = 9;

// A rectangle in back-buffer pixels.
struct LayoutBox {
  int x = 0, y = 0, width = 0, height = 0;
};

// The faint plate that a world's stage background carries behind the Quest board's
// title and score (ints: a kind's integer table; world 1..5): the art paints it here,
// and the other HUD items keep clear of it.
LayoutBox HudPlateBox(const std::int32_t* ints, int world, int backBufferWidth);

// The round plates the stage background paints behind the lives and the power-up button,
// outline included, and the dark well of the board's frame (the cells and one pixel of rim).
// The plates must lie on the screen and off the well.
LayoutBox LivesBadgeBox(const std::int32_t* ints, int world);
LayoutBox PowerUpRingBox(const std::int32_t* ints, int world);
LayoutBox BoardWellBox(const std::int32_t* ints, int world);
// Outline widths of the two plates.
double LivesBadgeOutline(const std::int32_t* ints);
double PowerUpRingOutline(const std::int32_t* ints);

class LayoutMetrics {
 public:
  void ClearFixedValues();
  // Both write nothing for a kind without tables.
  void FillInts(DisplayKind kind);
  void FillFixedValues(DisplayKind kind);

  // Entry i of the integers or j of the fixed-point values; 0 outside the record.
  std::int32_t Int(int i) const;
  std::int32_t Fixed(int j) const;
  // The integer of a world block, world 1..5; 0 for another world.
  std::int32_t WorldInt(int world, int entry) const;

  void FillIntsKind1();
  void FillIntsKind2();
  void FillIntsKind4();
  void FillIntsKind5();
  void FillIntsKind6();
  void FillFixedKind1();
  void FillFixedKind2();
  void FillFixedKind4();
  void FillFixedKind5();
  void FillFixedKind6();

 private:
  void CopyInts(const std::int32_t* table);
  void CopyFixed(const std::int32_t* table);

  std::int32_t ints_[kLayoutIntCount] = {};
  std::int32_t fixed_[kLayoutFixedCount] = {};
};
