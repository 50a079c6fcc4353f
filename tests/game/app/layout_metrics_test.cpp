/*
 * Checks the path from a screen size to a display kind, and from that kind to the integer and
 * fixed-point tables that LayoutMetrics copies in and serves by index. Some tests compare single
 * entries with known numbers. Others check relations that must hold whatever the numbers are: VGA
 * values close to twice the QVGA ones, and boards, timer segments and menu rows that fit the back
 * buffer. Both fills must run before the values of a kind are read.
 */
#include "game/app/layout_metrics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The order must match the columns of the value tables below, kinds 1, 2, 4, 5 and 6, because
// those tests use one index for both. Kind 3 has no table and is left out.
constexpr DisplayKind kAllKinds[] = {kDisplayKindPalm, kDisplayKindQvga, kDisplayKindVga,
                                     kDisplayKindSquare, kDisplayKindSmall};

// The two fills are independent, one for the integers and one for the fixed-point values, so both
// are needed for a complete set.
LayoutMetrics MetricsFor(DisplayKind kind) {
  LayoutMetrics metrics;
  metrics.FillInts(kind);
  metrics.FillFixedValues(kind);
  return metrics;
}

// The order of the sides matters: 320 x 240 is the QVGA kind but 240 x 320 is the square one, and
// 220 x 176 matches nothing although 176 x 220 does.
TEST(DisplayKindTest, KindForEachSizeWidthFirst) {
  struct Case {
    const char* name;
    int width;
    int height;
    DisplayKind kind;
  };
  const Case cases[] = {
      {"small portrait", 176, 220, kDisplayKindSmall},
      {"small landscape is no pair of the table", 220, 176, kDisplayKindNone},
      {"palm square", 320, 320, kDisplayKindPalm},
      {"palm tall", 320, 480, kDisplayKindPalm},
      {"palm wide", 480, 320, kDisplayKindPalm},
      {"qvga landscape", 320, 240, kDisplayKindQvga},
      {"qvga portrait", 240, 320, kDisplayKindSquare},
      {"square", 240, 240, kDisplayKindSquare},
      {"vga portrait", 480, 640, kDisplayKindVga},
      {"vga landscape", 640, 480, kDisplayKindVga},
      {"svga", 800, 600, kDisplayKindNone},
      {"odd size", 200, 300, kDisplayKindNone},
      {"zero", 0, 0, kDisplayKindNone},
      {"negative", -320, -240, kDisplayKindNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayKindFor(c.width, c.height), c.kind) << c.name;
  }
}

// This lookup differs from the plain one for the same panel. 220, 176 is accepted as the small
// kind although DisplayKindFor refuses that pair, and a 240 x 320 panel, passed as 320, 240,
// becomes QVGA instead of square.
TEST(DisplayKindTest, AcceptedKindFromLongerSideFirst) {
  struct Case {
    const char* name;
    int longer;
    int shorter;
    DisplayKind kind;
  };
  const Case cases[] = {
      {"176 x 220 panel arrives as 220, 176", 220, 176, kDisplayKindSmall},
      {"176 x 220 given width first", 176, 220, kDisplayKindSmall},
      {"240 x 320 panel plays turned as kind 2", 320, 240, kDisplayKindQvga},
      {"240 x 240 panel", 240, 240, kDisplayKindSquare},
      {"320 x 480 panel", 480, 320, kDisplayKindPalm},
      {"480 x 640 panel", 640, 480, kDisplayKindVga},
      {"800 x 600 refused", 800, 600, kDisplayKindNone},
      {"200 x 300 refused", 300, 200, kDisplayKindNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AcceptedDisplayKind(c.longer, c.shorter), c.kind) << c.name;
  }
}

TEST(LayoutMetricsTest, NothingWrittenForKindsWithoutTables) {
  for (DisplayKind kind : {0, 3, 7, -1}) {
    EXPECT_EQ(LayoutIntTable(kind), nullptr) << kind;
    EXPECT_EQ(LayoutFixedTable(kind), nullptr) << kind;
    LayoutMetrics metrics;
    // Filling with QVGA values first makes a later write visible. A kind without tables must leave
    // them as they are, neither clearing nor replacing them.
    metrics.FillInts(kDisplayKindQvga);
    metrics.FillFixedValues(kDisplayKindQvga);
    metrics.FillInts(kind);
    metrics.FillFixedValues(kind);
    EXPECT_EQ(metrics.Int(5), 14) << kind;
    EXPECT_EQ(metrics.Fixed(13), 320) << kind;
  }
}

TEST(LayoutMetricsTest, ClearFixedValuesLeavesIntegers) {
  LayoutMetrics metrics = MetricsFor(kDisplayKindVga);
  metrics.ClearFixedValues();
  for (int j = 0; j < kLayoutFixedCount; ++j) {
    EXPECT_EQ(metrics.Fixed(j), 0) << j;
  }
  // 28 is the VGA value from the fill, so clearing must touch the fixed-point half alone.
  EXPECT_EQ(metrics.Int(5), 28);
}

TEST(LayoutMetricsTest, OutOfRangeEntriesReadAsZero) {
  LayoutMetrics metrics = MetricsFor(kDisplayKindQvga);
  EXPECT_EQ(metrics.Int(-1), 0);
  EXPECT_EQ(metrics.Int(kLayoutIntCount), 0);
  EXPECT_EQ(metrics.Fixed(-1), 0);
  EXPECT_EQ(metrics.Fixed(kLayoutFixedCount), 0);
  // Worlds count from 1 to 5, so 0 and 6 lie just outside. The entry must also stay inside its
  // world's block: an entry equal to the block size reads as zero instead of running on into the
  // next world.
  EXPECT_EQ(metrics.WorldInt(0, kWorldBoardX), 0);
  EXPECT_EQ(metrics.WorldInt(6, kWorldBoardX), 0);
  EXPECT_EQ(metrics.WorldInt(1, kLayoutWorldBlockSize), 0);
}

TEST(LayoutMetricsTest, ReferenceKindSpotValues) {
  // Goes through the size lookup instead of naming the kind, so a wrong mapping for 320, 240 fails
  // here too.
  LayoutMetrics metrics = MetricsFor(AcceptedDisplayKind(320, 240));
  struct Case {
    int index;
    int value;
  };
  const Case cases[] = {
      {0, 1},     {3, -1},    {5, 14},    {6, 14},    {9, 44},    {10, 36},  {20, 2},
      {28, 48},   {47, 45},   {85, 52},   {103, 223}, {104, 160}, {105, 150}, {106, 210},
      {107, 131}, {108, -22}, {114, 110}, {120, 110}, {139, 31},  {147, 122}, {150, 31},
      {184, 180}, {193, -36}, {204, 0},   {219, 2048}, {252, 195}, {253, 9},  {268, 79},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(metrics.Int(c.index), c.value) << "integer " << c.index;
  }
  // Fixed-point values carry 8 fraction bits: 1.25 * 256 = 320.
  EXPECT_EQ(metrics.Fixed(13), 320);
  EXPECT_EQ(metrics.WorldInt(3, kWorldBoardX), 45);
  EXPECT_EQ(metrics.WorldInt(5, kWorldStonesY), 223);
}

TEST(LayoutMetricsTest, FixedValuesAreRoundedDecimals) {
  // Columns: kinds 1, 2, 4, 5, 6.
  const double decimals[kLayoutFixedCount][5] = {
      {7, 10, 20, 7, 6},          {15, 15, 30, 15, 12},       {6, 6, 12, 6, 6},
      {0.3, 0.3, 0.6, 0.3, 0.3},  {0.5, 0.5, 1, 0.5, 0.5},    {0.25, 0.25, 0.5, 0.25, 0.25},
      {0.25, 0.25, 0.5, 0.25, 0.25}, {0.4, 0.4, 0.8, 0.3, 0.245}, {40, 0, 0, 30, 30},
      {2, 2, 4, 2, 1},            {0.25, 0.25, 0.5, 0.25, 0.25}, {1, 1, 2, 1, 1},
      {0.2, 0.2, 0.4, 0.2, 0.2},  {1.25, 1.25, 2.5, 1.25, 1.25}, {10, 10, 20, 10, 6},
      {6.7, 5, 10, 5, 5},
  };
  for (int k = 0; k < 5; ++k) {
    LayoutMetrics metrics = MetricsFor(kAllKinds[k]);
    for (int j = 0; j < kLayoutFixedCount; ++j) {
      // Scales by 256 and rounds to the nearest integer. 0.3 gives 76.8 and becomes 77, 6.7 gives
      // 1715.2 and becomes 1715, and 0.245 gives 62.72 and becomes 63.
      const auto expected = static_cast<std::int32_t>(std::floor(decimals[j][k] * 256 + 0.5));
      EXPECT_EQ(metrics.Fixed(j), expected) << "kind " << kAllKinds[k] << " value " << j;
    }
  }
}

// Listed entries must equal their own VGA value exactly; the rest may differ from twice the QVGA
// value by at most 1. Entry 252, for example, is 195 on QVGA and 420 on VGA, 30 away from 390, so
// it has to be listed. A table change that breaks the doubling needs a new line here.
TEST(LayoutMetricsTest, VgaDoublesTheReferenceExceptListedEntries) {
  struct Exception {
    int index;
    int value;
  };
  const Exception exceptions[] = {{0, -1},    {123, 42},  {124, 14},  {136, 416},
                                  {185, 88},  {198, 7},   {199, 4},   {224, 500},
                                  {230, 204}, {252, 420}};
  const LayoutMetrics vga = MetricsFor(kDisplayKindVga);
  const LayoutMetrics qvga = MetricsFor(kDisplayKindQvga);
  for (int i = 0; i < kLayoutIntCount; ++i) {
    const Exception* listed = nullptr;
    for (const Exception& e : exceptions) {
      if (e.index == i) listed = &e;
    }
    if (listed != nullptr) {
      EXPECT_EQ(vga.Int(i), listed->value) << "integer " << i;
    } else {
      EXPECT_LE(std::abs(vga.Int(i) - 2 * qvga.Int(i)), 1) << "integer " << i;
    }
  }
  // Where "within 1" leaves a choice, the board origins take the odd value of world 1.
  for (int world = 1; world <= 5; ++world) {
    // Stricter than the bound above. World 3 has a QVGA board x of 45, so VGA must have exactly
    // 91, where the bound alone would also let 90 and 92 pass.
    EXPECT_EQ(vga.WorldInt(world, kWorldBoardX), 2 * qvga.WorldInt(world, kWorldBoardX) + 1);
    EXPECT_EQ(vga.WorldInt(world, kWorldBoardY), 2 * qvga.WorldInt(world, kWorldBoardY) + 1);
  }
}

TEST(LayoutMetricsTest, TellingRowsOfEveryKind) {
  // Columns: kinds 1, 2, 4, 5, 6.
  struct Row {
    // One table entry and its value for each kind, in the order of kAllKinds.
    int index;
    int values[5];
  };
  const Row rows[] = {
      {0, {1, 1, -1, 1, 1}},           {1, {0, 0, 1, 0, 0}},
      {3, {-1, -1, -2, -1, -1}},       {5, {18, 14, 28, 14, 11}},
      {6, {18, 14, 28, 14, 11}},       {7, {1, 1, 2, 1, 1}},
      {8, {1, 1, 2, 1, 1}},            {9, {12, 44, 89, 1, 5}},
      {10, {49, 36, 73, 34, 36}},      {104, {160, 160, 320, 120, 88}},
      {105, {190, 150, 300, 166, 156}}, {106, {210, 210, 420, 210, 210}},
      {107, {160, 131, 262, 160, 160}}, {108, {-29, -22, -44, -21, -17}},
      {109, {0, 0, 0, 0, 0}},          {110, {28, 22, 44, 21, 17}},
      {111, {56, 44, 88, 42, 35}},     {112, {84, 66, 132, 63, 52}},
      {113, {112, 88, 176, 84, 70}},   {114, {140, 110, 220, 105, 88}},
      {125, {-80, -52, -104, -60, -48}}, {184, {180, 180, 360, 180, 180}},
      {219, {2048, 2048, 4096, 2048, 2048}}, {249, {0, 25, 50, 7, 4}},
      // Screens give these: the level selector, credits, the closing screen, the pop-up box.
      {135, {160, 160, 320, 120, 88}}, {136, {280, 210, 416, 210, 193}},
      {189, {162, 161, 323, 121, 89}}, {193, {-48, -36, -72, -36, -33}},
      {195, {-80, -61, -122, -60, -56}}, {197, {55, 41, 82, 41, 38}},
      {212, {25, 25, 50, 25, 25}},     {217, {210, 150, 300, 150, 150}},
      {238, {185, 185, 370, 185, 110}}, {239, {100, 60, 120, 60, 50}},
      {206, {3, 3, 6, 3, 2}},          {205, {3, 3, 6, 3, 3}},
      {250, {30, 25, 50, 30, 2}},      {251, {320, 270, 540, 225, 168}},
      {252, {260, 195, 420, 195, 216}},
  };
  for (int k = 0; k < 5; ++k) {
    const LayoutMetrics metrics = MetricsFor(kAllKinds[k]);
    for (const Row& row : rows) {
      EXPECT_EQ(metrics.Int(row.index), row.values[k])
          << "kind " << kAllKinds[k] << " integer " << row.index;
    }
    // Entries 115 to 120 repeat 109 to 114 one for one. On QVGA, entry 120 must be 110 because
    // entry 114 is, so a change to one group has to be made in the other as well.
    for (int i = 115; i <= 120; ++i) {
      EXPECT_EQ(metrics.Int(i), metrics.Int(i - 6)) << "kind " << kAllKinds[k] << " integer " << i;
    }
  }
}

TEST(LayoutMetricsTest, PalmTimerAndOutlineValues) {
  const LayoutMetrics palm = MetricsFor(kDisplayKindPalm);
  const int ends[kTimerSegmentCount] = {31, 48, 64, 83, 94, 103, 114, 119, 122};
  for (int k = 0; k < kTimerSegmentCount; ++k) {
    // The segment ends lie one after another from the base index, and so do the outline pieces
    // below. A shifted base would show up as a run of mismatches.
    EXPECT_EQ(palm.Int(kLayoutTimerEnds + k), ends[k]) << k;
  }
  const int outline[8] = {10, 10, 18, 3, 3, 18, 8, 8};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(palm.Int(kLayoutOutlinePieces + k), outline[k]) << k;
  }
}

// Back buffers the layouts are drawn for.
struct Screen {
  DisplayKind kind;
  int width;
  int height;
};
// These are drawing areas, not panel sizes. A 320 x 480 panel also maps to the palm kind, yet its
// layout has to fit in 320 x 320.
constexpr Screen kScreens[] = {{kDisplayKindPalm, 320, 320},
                               {kDisplayKindQvga, 320, 240},
                               {kDisplayKindVga, 640, 480},
                               {kDisplayKindSquare, 240, 240},
                               {kDisplayKindSmall, 176, 220}};

TEST(LayoutMetricsTest, BoardsAndHudFitTheBackBuffer) {
  for (const Screen& s : kScreens) {
    const LayoutMetrics m = MetricsFor(s.kind);
    const int cellW = m.Int(kLayoutCellWidth);
    const int cellH = m.Int(kLayoutCellHeight);
    for (int world = 1; world <= 5; ++world) {
      const int x = m.WorldInt(world, kWorldBoardX);
      const int y = m.WorldInt(world, kWorldBoardY);
      EXPECT_GE(x, 0) << s.kind;
      // The board is 15 cells wide and 12 high. On QVGA, world 3 starts at x 45, which leaves 275
      // of 320 pixels, so a cell wider than 18 would push the last column off the screen.
      EXPECT_LE(x + 15 * cellW, s.width) << "kind " << s.kind << " world " << world;
      EXPECT_LE(y + 12 * cellH, s.height) << "kind " << s.kind << " world " << world;
      for (int entry : {kWorldHudX, kWorldLivesX, kWorldPowerUpX, kWorldTimerX}) {
        EXPECT_GE(m.WorldInt(world, entry), 0) << s.kind << " entry " << entry;
        // Strictly less, because this is a position and the pixel at x equal to the width is
        // already outside. The board's far edge is an end coordinate and may equal the width.
        EXPECT_LT(m.WorldInt(world, entry), s.width) << s.kind << " entry " << entry;
      }
      for (int entry : {kWorldScoreY, kWorldTitleY, kWorldLivesY, kWorldPowerUpY, kWorldStonesY}) {
        EXPECT_GE(m.WorldInt(world, entry), 0) << s.kind << " entry " << entry;
        EXPECT_LT(m.WorldInt(world, entry), s.height) << s.kind << " entry " << entry;
      }
      // The power-up button's hit square lies on screen.
      const int s137 = m.Int(137);
      // The power-up position is the centre of its square and s137 is half the side, so it is
      // taken off on one side and added on the other.
      EXPECT_GE(m.WorldInt(world, kWorldPowerUpX) - s137, 0) << s.kind;
      EXPECT_LE(m.WorldInt(world, kWorldPowerUpX) + s137, s.width) << s.kind;
      EXPECT_LE(m.WorldInt(world, kWorldPowerUpY) + s137, s.height) << s.kind;
      for (int place = 0; place < 5; ++place) {
        const int px = m.WorldInt(world, kWorldStonePlaces + place);
        EXPECT_GE(px - cellW / 2, 0) << s.kind;
        // Stone places are centres. Integer division loses half a pixel for an odd cell width, and
        // the extra 1 restores it on the right: an 11-pixel cell centred at 20 runs from 15 to 26.
        EXPECT_LE(px + cellW / 2 + 1, s.width) << s.kind;
      }
    }
  }
}

TEST(LayoutMetricsTest, TimerSegmentsFormOneBar) {
  for (const Screen& s : kScreens) {
    const LayoutMetrics m = MetricsFor(s.kind);
    // Starting from zero makes the first segment prove a positive length too. Equal or falling
    // ends would leave a segment empty or reversed.
    int previous = 0;
    for (int k = 0; k < kTimerSegmentCount; ++k) {
      const int end = m.Int(kLayoutTimerEnds + k);
      EXPECT_GT(end, previous) << "kind " << s.kind << " segment " << k;
      previous = end;
      // Each segment takes four integers in the rectangle table, with width and height at offsets
      // 2 and 3. For segment 3 they are at 14 and 15 past the base.
      const int w = m.Int(kLayoutTimerRects + 4 * k + 2);
      const int h = m.Int(kLayoutTimerRects + 4 * k + 3);
      EXPECT_GT(w, 0) << "kind " << s.kind << " segment " << k;
      EXPECT_GT(h, 0) << "kind " << s.kind << " segment " << k;
    }
  }
}

TEST(LayoutMetricsTest, MenuRowsStayOnScreen) {
  for (const Screen& s : kScreens) {
    const LayoutMetrics m = MetricsFor(s.kind);
    // Row positions are relative to the top of the frame, which is found from its centre and half
    // its height. Row 108 is negative, -22 on QVGA, so it lies above the frame and needs at least
    // that much room.
    const int top = m.Int(kLayoutFrameCentreY) - (m.Int(kLayoutFrameHeight) >> 1);
    for (int i = 108; i <= 114; ++i) {
      EXPECT_GE(top + m.Int(i), 0) << "kind " << s.kind << " row " << i;
      EXPECT_LT(top + m.Int(i), s.height) << "kind " << s.kind << " row " << i;
    }
    // The distance between two neighbouring rows is added to the last one, so one more row would
    // still start on screen. On QVGA the step is 22 - 0 and the last row is at 110, so top + 132
    // must stay below 240.
    const int rowStep = m.Int(110) - m.Int(109);
    EXPECT_LT(top + m.Int(114) + rowStep, s.height) << "kind " << s.kind;
  }
}

}  // namespace
