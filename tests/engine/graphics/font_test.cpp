/*
 * Checks how a font loads, measures and draws text, using small sheets and metrics files built in
 * memory and put in the test app's pak. The first fixture has a nearly solid sheet, so the inked
 * columns show where a character lands and how wide it is, and the expected numbers can be worked
 * out by hand. The second has a sheet of varied coverage and compares the font's drawers byte by
 * byte with the slow ones in fontref. Both store the sheet and its metrics before calling Load,
 * which fails if either is absent. The expected widths divide the metrics by four in integers.
 */
#include "engine/graphics/font.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/graphics/surface.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/font_reference.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"

using namespace gfxtest;

namespace {

constexpr int kCellW = 8;
constexpr int kCellH = 10;
// Sixteen columns by fourteen rows give 224 cells, one for each character from 32 to 255.
constexpr int kSheetW = kCellW * 16;
constexpr int kSheetH = kCellH * 14;

// The expectations treat these as quarter pixels: m0 / 4 shifts the image from the pen, and m1 and
// m2 together make the advance. m1 is unsigned, so a negative width would read as a huge one.
struct Metrics {
  std::int32_t m0;
  std::uint32_t m1;
  std::int32_t m2;
};

// Every cell is solid (so the drawn width shows the image rectangle) except 'B',
// whose left half only is set.
std::vector<std::uint8_t> SheetJpeg() {
  return WriteJpeg(MakePicture(kSheetW, kSheetH,
                               [](int x, int y) {
                                 // Inverts the row-by-row cell order starting at 32. Row 2, column
                                 // 2 gives 32 + 2 * 16 + 2 = 66, which is 'B'.
                                 const int c = 32 + (y / kCellH) * 16 + x / kCellW;
                                 const bool set = c != 'B' || (x % kCellW) < 4;
                                 const auto v = static_cast<std::uint8_t>(set ? 255 : 0);
                                 return Rgba{v, v, v, 255};
                               }),
                   {1, 100, false});
}

// The ".fdb" records for 32..255, little-endian, as many as asked.
std::vector<std::uint8_t> MetricsFile(const std::map<int, Metrics>& special, int records = 224,
                                      Metrics usual = {0, 24, 4}) {
  std::vector<std::uint8_t> out;
  // Writes the lowest byte first whatever the host's byte order: 20 becomes 14 00 00 00 in hex.
  auto put = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Records carry no character code; position alone says which character they describe. Characters
  // without a special entry must therefore still get one, and an entry beyond the requested count
  // is dropped.
  for (int k = 0; k < records; ++k) {
    auto it = special.find(32 + k);
    const Metrics m = it != special.end() ? it->second : usual;
    // The cast keeps the two's complement bits, so -3 is stored as FD FF FF FF.
    put(static_cast<std::uint32_t>(m.m0));
    put(m.m1);
    put(static_cast<std::uint32_t>(m.m2));
  }
  return out;
}

// Metrics used by the drawing tests: 'A' is the worked example, '_' gives spaces 3.
const std::map<int, Metrics> kMetrics = {
    {'A', {4, 20, 8}}, {'_', {0, 8, 4}}, {'a', {-3, 16, 6}}, {'b', {2, 12, 1}}, {'q', {6, 17, 2}},
    {'c', {0, 3, 3}},
};

// Loads the solid sheet and kMetrics before each test. Tests may change metrics or spacing freely,
// because googletest builds a new fixture for each one.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.Pak().Put("ui\\FontTest.jpg", SheetJpeg());
    app.Pak().Put("ui\\FontTest.fdb", MetricsFile(kMetrics));
    // A fatal failure here keeps the test body from running on a font that is not loaded.
    ASSERT_TRUE(font.Load("ui\\FontTest.jpg"));
  }

  // Columns of row y whose pixel is not the background.
  static std::vector<int> Inked(CSurface& s, int y, std::uint16_t background = 0) {
    // Columns are collected in ascending order, so the result can be compared directly with
    // Range().
    std::vector<int> cols;
    for (int x = 0; x < s.Width(); ++x)
      if (GetPixel(s, x, y) != background) cols.push_back(x);
    return cols;
  }
  // Both ends are included; a start past the end gives an empty list.
  static std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
  }

  // Must stay above font, which is built with its address. Members are destroyed in reverse order,
  // so the app also outlives the font.
  CGraphicsTestApp app;
  CFont font{&app};
};

TEST_F(FontTest, LoadTakesTheGridFromTheSheetAndTheMetricsFromTheFile) {
  EXPECT_EQ(font.CellWidth(), kCellW);
  EXPECT_EQ(font.CellHeight(), kCellH);
  EXPECT_EQ(font.LineHeight(), kCellH);
  EXPECT_EQ(font.Sheet()->GetRotation(), 0);
  const CharMetrics a = font.GetCharMetrics('A');
  EXPECT_EQ(a.m0, 4);
  EXPECT_EQ(a.m1, 20);
  EXPECT_EQ(a.m2, 8);
  // 20 / 4 + 8 / 4 = 5 + 2. The width on the next line adds m0 / 4 = 1 to this.
  EXPECT_EQ(font.Advance('A'), 7);
  EXPECT_EQ(font.CharWidth('A'), 8);
  EXPECT_EQ(font.CharWidth('a'), font.Advance('a') + (-3) / 4);  // truncating: 0
  // Codes below 32 have no record in the file, so they have no advance of their own.
  EXPECT_EQ(font.Advance(5), 0);
}

TEST_F(FontTest, TheWorkedExampleDrawsSevenColumnsOnePixelRightOfThePen) {
  auto s = MakeSurface(64, 16);
  font.DrawString(s.get(), 10, 2, "AA", 255, 255, 255, kTextPlain, 255);
  // The image starts at 10 + 4 / 4 = 11 and is (4 + 20) / 4 + 1 = 7 columns wide, which ends it at
  // 17.
  std::vector<int> expected = Range(11, 17);
  const std::vector<int> second = Range(21, 27);  // the pen moved 1 + 7 + 2
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(Inked(*s, 5), expected);
  EXPECT_EQ(Inked(*s, 2).size(), expected.size());
  // The cell is 10 rows high and drawn from row 2, so rows 2 to 11 are inked and rows 1 and 12 are
  // the first ones outside.
  EXPECT_TRUE(Inked(*s, 1).empty());
  EXPECT_TRUE(Inked(*s, 12).empty());
  EXPECT_EQ(GetPixel(*s, 11, 2), 0xFFFF);
}

TEST_F(FontTest, WidthsCountSpacesAsUnderscoresWithoutSpacing) {
  // With the metrics above this is 5 + 2 + 3 + 3 + 2 = 15: the letters bring the spacing of 2 with
  // them, the space does not.
  EXPECT_EQ(font.TextWidth("a b"), font.CharWidth('a') + 2 + font.Advance('_') + font.CharWidth('b') + 2);
  EXPECT_EQ(font.TextWidth(""), 0);
  EXPECT_EQ(font.TextWidth(nullptr), 0);
  font.SetLetterSpacing(5);
  // 2 * (8 + 5) = 26, so the spacing is counted after the last character too.
  EXPECT_EQ(font.TextWidth("AA"), 2 * (font.CharWidth('A') + 5));

  auto s = MakeSurface(64, 16);
  font.SetLetterSpacing(2);
  font.DrawString(s.get(), 0, 0, " A", 255, 255, 255, kTextPlain, 255);
  // The pen stands at 3 after the space and 'A' is inked one further, at 4. Had the space added
  // the letter spacing, the first column would be 6.
  EXPECT_EQ(Inked(*s, 4).front(), font.Advance('_') + 1);  // a space is never drawn
}

TEST_F(FontTest, ControlCharactersMoveThePenByTheSpacingOnly) {
  auto s = MakeSurface(64, 16);
  // The literal is split because a hex escape takes as many hex digits as follow it, and 'A' is
  // one.
  font.DrawString(s.get(), 0, 0, "\x01\x1F" "A", 255, 255, 255, kTextPlain, 255);
  EXPECT_EQ(Inked(*s, 4), Range(5, 11));  // pen 4, image one to the right
}

TEST_F(FontTest, SetCharMetricsUsesItsOwnRounding) {
  // Loaded, m1 = m2 = 3 gives 3 / 4 + 3 / 4 = 0; set, (3 + 3) / 4 = 1.
  EXPECT_EQ(font.Advance('c'), 0);
  // The sum is divided once here, while loading divides m1 and m2 separately and loses both
  // remainders.
  font.SetCharMetrics('c', 0, 3, 3);
  EXPECT_EQ(font.Advance('c'), 1);
  // The game copies 'q' onto 'c': the width follows, the cell stays 'c''s.
  const CharMetrics q = font.GetCharMetrics('q');
  font.SetCharMetrics('c', q.m0, q.m1, q.m2);
  // For 'q' this is (17 + 2) / 4 + 6 / 4 = 4 + 1 = 5.
  EXPECT_EQ(font.CharWidth('c'), (q.m1 + q.m2) / 4 + q.m0 / 4);
  auto s = MakeSurface(64, 16);
  font.DrawString(s.get(), 0, 0, "c", 255, 255, 255, kTextPlain, 255);
  // The image begins at 6 / 4 = 1 and spans (6 + 17) / 4 + 1 = 6 columns, 1 to 6. The cell of 'c'
  // is solid, so the whole width shows.
  EXPECT_EQ(Inked(*s, 4), Range(1, 1 + (6 + 17) / 4));
}

TEST_F(FontTest, StylesDrawTheirDecorationsBeforeTheText) {
  const std::uint16_t white = 0xFFFF;
  // One pixel tells the styles apart. The image of 'A' covers columns 0 to 6 and rows 0 to 9 in
  // probe terms, so (7, 10) lies just past its lower right corner, where only a shifted copy can
  // reach. Negative probes lie above and to the left, where a halo, glow or outline shows.
  struct Case {
    const char* name;
    int style;
    int alpha;
    int probeX, probeY;  // relative to the image's top-left corner
    std::uint16_t expected;
  } cases[] = {
      {"plain leaves the corner", kTextPlain, 255, -2, -2, white},
      {"glow at full alpha darkens two away", kTextGlow, 255, -2, -2, Rgb565(27, 55, 27)},
      {"glow below 224 is plain", kTextGlow, 200, -2, -2, white},
      {"drop shadow below right", kTextDropShadow, 255, 7, 10, 0},
      {"outline corner", kTextOutline, 255, -1, -1, 0},
      {"black halo at half alpha", kTextBlackHalo, 255, -1, -1, Rgb565(15, 31, 15)},
      {"white halo on white", kTextWhiteHalo, 255, -1, -1, white},
      {"text itself", kTextDropShadow, 255, 3, 3, Rgb565(31, 0, 0)},
  };
  for (const Case& c : cases) {
    auto s = MakeSurface(40, 30);
    // A white ground makes dark decorations visible. It also means that a white halo leaves its
    // probe unchanged.
    s->Clear(255, 255, 255);
    font.DrawString(s.get(), 10, 10, "A", 255, 0, 0, c.style, c.alpha);
    // 'A' is placed one pixel right of the pen.
    EXPECT_EQ(GetPixel(*s, 11 + c.probeX, 10 + c.probeY), c.expected) << c.name;
  }
  // Both calls draw on the same surface, which must still equal a new one afterwards.
  auto s = MakeSurface(40, 30);
  font.DrawString(s.get(), 10, 10, "A", 255, 0, 0, 7, 255);
  font.DrawString(s.get(), 10, 10, "A", 255, 0, 0, kTextPlain, 0);
  EXPECT_EQ(LogicalPixels(*s), LogicalPixels(*MakeSurface(40, 30))) << "style 7 and alpha 0 draw nothing";
}

TEST_F(FontTest, CharactersAreCutAtTheEdgesAndTheClip) {
  auto s = MakeSurface(20, 12);
  // 'B' has its left four columns inked; placed at -2, its columns 2 and 3 show.
  font.SetCharMetrics('B', 0, 28, 0);
  font.DrawString(s.get(), -2, 0, "B", 255, 255, 255, kTextPlain, 255);
  EXPECT_EQ(Inked(*s, 3), Range(0, 1));

  auto t = MakeSurface(20, 12);
  font.DrawString(t.get(), 12, 0, "A", 255, 255, 255, kTextPlain, 255);  // columns 13..19
  // The last column of the image is the last column of the surface, so this just fits without a
  // cut.
  EXPECT_EQ(Inked(*t, 3), Range(13, 19));
  EXPECT_TRUE(Inked(*t, 10).empty());

  auto u = MakeSurface(40, 20);
  // The clip is left, top, width and height: columns 14 to 16 and rows 3 to 6. The image covers
  // columns 11 to 17, so it is cut on both sides.
  const FontClip clip{14, 3, 3, 4};
  font.DrawString(u.get(), 10, 0, "A", 255, 255, 255, kTextPlain, 255, &clip);
  for (int y = 0; y < 20; ++y)
    EXPECT_EQ(Inked(*u, y), (y >= 3 && y < 7) ? Range(14, 16) : std::vector<int>()) << y;

  // A clip reaching past the surface is held to the surface.
  auto v = MakeSurface(12, 5);
  const FontClip wide{-50, -50, 500, 500};
  // The first image would cover columns 9 to 15 but the surface ends at 11. Starting at row -3
  // also cuts the top, so row 0 shows the fourth row of the cell.
  font.DrawString(v.get(), 8, -3, "AAA", 255, 255, 255, kTextPlain, 255, &wide);
  EXPECT_EQ(Inked(*v, 0), Range(9, 11));
}

TEST_F(FontTest, TextOnATurnedSurfaceIsUprightInTheLogicalPicture) {
  // One logical picture per rotation, with the unturned one as the reference. The first string is
  // cut at the left edge and the second loses its last row, 15 + 9 = 24, so the edges are compared
  // in turned form too.
  std::vector<std::uint16_t> pictures[3];
  for (int rotation = 0; rotation < 3; ++rotation) {
    auto s = MakeSurface(50, 24, rotation);
    s->Clear(20, 40, 60);
    font.DrawString(s.get(), -3, 4, "AB b_A", 250, 200, 10, kTextOutline, 255);
    font.DrawString(s.get(), 30, 15, "Aa", 10, 200, 250, kTextBlackHalo, 180);
    pictures[rotation] = LogicalPixels(*s);
  }
  EXPECT_EQ(pictures[1], pictures[0]);
  EXPECT_EQ(pictures[2], pictures[0]);
}

TEST_F(FontTest, TheMetricsFileIsFoundUnderEitherName) {
  CFont byFullName(&app);
  app.Pak().Put("ui\\Full.jpg", SheetJpeg());
  app.Pak().Put("ui\\Full.jpg.fdb", MetricsFile({{'A', {0, 12, 0}}}));
  app.Pak().Put("ui\\Full.fdb", MetricsFile({{'A', {0, 20, 0}}}));
  ASSERT_TRUE(byFullName.Load("ui\\Full.jpg"));
  // 12 / 4 = 3 comes from the file with the full name; the other one would give 20 / 4 = 5. The
  // full name therefore wins when both exist.
  EXPECT_EQ(byFullName.Advance('A'), 3);

  CFont missing(&app);
  app.Pak().Put("ui\\Lonely.jpg", SheetJpeg());
  EXPECT_FALSE(missing.Load("ui\\Lonely.jpg"));
  // The sheet stays loaded although Load failed, so callers must go by the return value and not by
  // the sheet.
  EXPECT_NE(missing.Sheet(), nullptr);

  CFont noSheet(&app);
  EXPECT_FALSE(noSheet.Load("ui\\Nothing.jpg"));

  // Names shorter than an extension only try the full name.
  CFont shortName(&app);
  app.Pak().Put("ab", SheetJpeg());
  EXPECT_FALSE(shortName.Load("ab"));
  app.Pak().Put("ab.fdb", MetricsFile({}));
  // The same object loads once its metrics exist, so a failed Load does not bar another try.
  EXPECT_TRUE(shortName.Load("ab"));
}

TEST_F(FontTest, ShortMetricsFilesKeepTheRestEmpty) {
  CFont shortFile(&app);
  app.Pak().Put("ui\\Short.jpg", SheetJpeg());
  app.Pak().Put("ui\\Short.fdb", MetricsFile({}, 10));
  ASSERT_TRUE(shortFile.Load("ui\\Short.jpg"));
  // Ten records cover 32 to 41. Character 41 has the usual 24 / 4 + 4 / 4 = 7, and 42 is the first
  // without a record.
  EXPECT_EQ(shortFile.Advance(32 + 9), 7);
  EXPECT_EQ(shortFile.Advance(32 + 10), 0);
}

// Metrics that would garble the text fail the load with a message naming the file.
TEST_F(FontTest, EmptyAndOutOfRangeMetricsFilesAreRefusedByName) {
  // Each entry spoils one thing: no bytes at all, then m1, m0 and m2 far out of range in turn. The
  // last sits in the record of 0xFF, the final one, so the check has to reach the end of the file.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> metrics;
  };
  const Case cases[] = {
      {"Empty", {}},
      {"Wide", MetricsFile({{'A', {0, 0xFFFFFFF0u, 0}}})},
      {"FarLeft", MetricsFile({{'B', {-2000000000, 8, 0}}})},
      {"FarGap", MetricsFile({{0xFF, {0, 8, 2000000000}}})},
  };
  for (const Case& c : cases) {
    const std::string sheet = std::string("ui\\") + c.name + ".jpg";
    const std::string metrics = std::string("ui\\") + c.name + ".fdb";
    app.Pak().Put(sheet, SheetJpeg());
    app.Pak().Put(metrics, c.metrics);
    CFont font(&app);
    // Capturing has to begin before Load and end within the same round, because googletest allows
    // only one stderr capture at a time.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(font.Load(sheet.c_str())) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(metrics), std::string::npos) << c.name << ": " << said;
  }
}

// ---------------------------------------------------------------- the fast drawers

// A surface of any depth the font draws on, turned as asked, its bytes filled from a
// fixed sequence so every blend starts from a different pixel.
std::unique_ptr<CSurface> NoisySurface(int w, int h, int depth, int rotation, std::uint32_t seed) {
  // Depth and rotation are set before Create, which is given stored dimensions. A turned surface
  // swaps them, so its logical size is w by h in each rotation.
  auto s = std::make_unique<CSurface>(nullptr);
  s->SetBitDepth(depth);
  s->SetRotation(rotation);
  if (rotation == 0) {
    s->Create(w, h);
  } else {
    s->Create(h, w);
  }
  // The same seed and size always give the same bytes, which lets a test make two equal surfaces
  // and draw on each with a different routine.
  CTestSequence seq(seed);
  const std::size_t bytes = static_cast<std::size_t>(s->RawWidth()) * s->RawHeight() * s->BytesPerPixel();
  for (std::size_t i = 0; i < bytes; ++i) s->Pixels()[i] = static_cast<std::uint8_t>(seq.Next());
  return s;
}

// Copies the whole stored plane, so a stray write far from the text shows up in a comparison as
// well. The surface must have pixels.
std::vector<std::uint8_t> Bytes(CSurface& s) {
  const std::size_t n = static_cast<std::size_t>(s.RawWidth()) * s.RawHeight() * s.BytesPerPixel();
  return std::vector<std::uint8_t>(s.Pixels(), s.Pixels() + n);
}

// The first stored pixel where two surfaces differ, as text, or "" when none does.
std::string FirstDifference(CSurface& fast, CSurface& reference) {
  // Both surfaces must have the same size and depth, since the second is indexed by the length of
  // the first.
  const std::vector<std::uint8_t> a = Bytes(fast), b = Bytes(reference);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      // At 16 bits and a stored width of 61, byte 250 belongs to pixel 125, reported as (3, 2).
      // These are stored coordinates, not logical ones.
      const std::size_t pixel = i / static_cast<std::size_t>(fast.BytesPerPixel());
      return "stored pixel (" + std::to_string(pixel % static_cast<std::size_t>(fast.RawWidth())) + ", " +
             std::to_string(pixel / static_cast<std::size_t>(fast.RawWidth())) + ") byte " + std::to_string(i) +
             ": " + std::to_string(a[i]) + " against " + std::to_string(b[i]);
    }
  }
  return "";
}

// A sheet of odd size (cells 9 x 11, three columns and five rows to spare) whose
// coverage takes every value, the thresholds included, and metrics that move and
// overlap the characters every way the file allows.
class FontOracleTest : public ::testing::Test {
 protected:
  static constexpr int kOddCellW = 9;
  static constexpr int kOddCellH = 11;

  void SetUp() override {
    // The sheet is 147 by 159, and integer division by 16 and 14 still gives cells of 9 by 11. The
    // grey is only a placeholder, overwritten below.
    app.Pak().Put("ui\\Odd.jpg", WriteJpeg(MakePicture(16 * kOddCellW + 3, 14 * kOddCellH + 5,
                                                       [](int, int) { return Rgba{128, 128, 128, 255}; }),
                                           {1, 100, false}));
    std::map<int, Metrics> metrics;
    for (int c = 32; c < 256; ++c) {
      // m0 runs from -6 to 6, m1 from 0 to 36 and m2 from -2 to 6. 'A' gets {-6, 12, 0}, so its
      // image starts left of the pen.
      metrics[c] = {(c * 7) % 13 - 6, static_cast<std::uint32_t>((c * 11) % (4 * kOddCellW + 1)), (c % 9) - 2};
    }
    app.Pak().Put("ui\\Odd.fdb", MetricsFile(metrics));
    ASSERT_TRUE(font.Load("ui\\Odd.jpg"));
    ASSERT_EQ(font.CellWidth(), kOddCellW);
    ASSERT_EQ(font.CellHeight(), kOddCellH);
    // The plane is the font's own: write the coverage straight into it.
    auto* plane = const_cast<std::uint8_t*>(font.Sheet()->Alpha());
    const int w = font.Sheet()->Width(), h = font.Sheet()->Height();
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int inCell = y % kOddCellH;
        // In each cell the first row is empty and the next two stay within 40 to 42 and 239 to
        // 242. The others mix x and y, and the cast keeps the low byte: x = 9, y = 3 gives 564 ^
        // 27 = 559, stored as 47.
        const int v = inCell == 0 ? 0 : inCell == 1 ? 40 + (x % 3) : inCell == 2 ? 239 + (x % 4) : (x * 53 + y * 29) ^ (x * y);
        plane[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(v);
      }
  }

  CGraphicsTestApp app;
  CFont font{&app};
};

// Every style at every depth and turn, placed inside, across each edge, far off and
// through clip rectangles, leaves exactly the pixels of the one-pixel-at-a-time drawing.
TEST_F(FontOracleTest, EveryStyleDepthTurnAndPlacementDrawsAsThePixelByPixelDrawing) {
  constexpr int kW = 61, kH = 37;
  const FontClip inside{10, 5, 20, 9}, acrossEdges{-10, -10, 30, 25}, empty{10, 10, 0, 5},
      negative{10, 10, -3, 5}, oneColumn{12, 0, 1, kH}, oneRow{0, 12, kW, 1}, beyond{-50, -50, 500, 500};
  struct Placement {
    const char* name;
    int x, y;
    const FontClip* clip;
  } placements[] = {
      {"inside", 5, 8, nullptr},          {"off the left", -7, 8, nullptr},
      {"off the right", 50, 8, nullptr},  {"off the top", 5, -6, nullptr},
      {"off the bottom", 5, 30, nullptr}, {"top-left corner", -5, -5, nullptr},
      {"bottom-right corner", 55, 32, nullptr}, {"far left", -500, 8, nullptr},
      {"far below", 5, 100, nullptr},     {"clip inside", 3, 4, &inside},
      {"clip across the edges", -3, -4, &acrossEdges}, {"empty clip", 5, 8, &empty},
      {"clip of negative width", 5, 8, &negative}, {"clip of one column", 0, 3, &oneColumn},
      {"clip of one row", -2, 6, &oneRow}, {"clip beyond the surface", -4, 20, &beyond},
  };
  struct Text {
    const char* name;
    const char* text;
    int spacing;
    int extraLine;
  } texts[] = {
      {"apart", "Ag q!", 12, 0},
      {"as laid out", "Quest 1-3 \x01\xF0\xFF/0 ~\x80", 2, 0},
      {"overlapping", "WMW wmw\xFF\xF0", -5, 3},
  };
  struct Depth {
    int depth;
    std::vector<int> rotations;
    std::vector<int> alphas;
  } depths[] = {
      {16, {0, 1, 2}, {255, 254, 230, 128, 1, 0, 300}},
      {12, {0, 1}, {255, 128, 0}},
      {15, {0, 1}, {255, 128, 0}},
      {24, {0, 1}, {255, 128, 0}},
      {32, {0, 1}, {255, 128, 0}},
  };
  // The bare numbers 6 and -1 check that both drawings also agree on styles passed without a name.
  const int styles[] = {kTextPlain, kTextDropShadow, kTextOutline, kTextGlow, kTextWhiteHalo, kTextBlackHalo, 6, -1};
  std::uint32_t seed = 1;
  // Three texts, 45 mixes of depth, rotation and alpha, eight styles and sixteen placements make
  // 17280 comparisons, so another entry in one of the tables multiplies the running time.
  for (const Text& t : texts) {
    // Both settings are written for each text because the font keeps them from one text to the
    // next.
    font.SetLetterSpacing(t.spacing);
    font.SetExtraLineHeight(t.extraLine);
    for (const Depth& d : depths)
      for (int rotation : d.rotations)
        for (int alpha : d.alphas)
          for (int style : styles)
            for (const Placement& p : placements) {
              // The seed is advanced here and reused unchanged on the next line, so the pair
              // starts out equal while each combination gets new noise.
              auto fast = NoisySurface(kW, kH, d.depth, rotation, ++seed);
              auto reference = NoisySurface(kW, kH, d.depth, rotation, seed);
              font.DrawString(fast.get(), p.x, p.y, t.text, 250, 130, 20, style, alpha, p.clip);
              fontref::DrawString(font, reference.get(), p.x, p.y, t.text, 250, 130, 20, style, alpha, p.clip);
              const std::string diff = FirstDifference(*fast, *reference);
              // A fatal check, because one wrong blend could otherwise be reported thousands of
              // times.
              ASSERT_EQ(diff, "") << t.name << ", depth " << d.depth << ", rotation " << rotation << ", alpha "
                                  << alpha << ", style " << style << ", " << p.name;
            }
  }
}

// The per-depth drawers called on their own, with their character-by-character
// decoration, and the character routines' pen advances.
TEST_F(FontOracleTest, TheDepthDrawersAndCharacterRoutinesDrawAsThePixelByPixelDrawing) {
  constexpr int kW = 47, kH = 29;
  using StringDrawer = void (CFont::*)(CSurface*, int, int, const char*, int, int, int, int, int, const FontClip*);
  using CharDrawer = int (CFont::*)(CSurface*, int, int, int, int, int, int, int, const FontClip*);
  struct Case {
    const char* name;
    int depth;
    StringDrawer drawString;
    CharDrawer drawChar;
  } cases[] = {
      {"16", 16, &CFont::DrawString16, &CFont::DrawChar16}, {"12", 12, &CFont::DrawString12, &CFont::DrawChar12},
      {"15", 15, &CFont::DrawString15, &CFont::DrawChar15}, {"24", 24, &CFont::DrawString24, &CFont::DrawChar24},
      {"32", 32, &CFont::DrawString32, &CFont::DrawChar32},
  };
  // Covers rows 2 to 21. The second string occupies rows 14 to 24, so the clip cuts its lowest
  // rows.
  const FontClip clip{4, 2, 30, 20};
  std::uint32_t seed = 77;
  for (const Case& c : cases)
    for (int rotation = 0; rotation < 3; ++rotation)
      for (int style = -1; style <= 6; ++style)
        for (int alpha : {255, 200, 100}) {
          const std::string name = std::string(c.name) + " rotation " + std::to_string(rotation) + " style " +
                                   std::to_string(style) + " alpha " + std::to_string(alpha);
          auto fast = NoisySurface(kW, kH, c.depth, rotation, ++seed);
          auto reference = NoisySurface(kW, kH, c.depth, rotation, seed);
          (font.*c.drawString)(fast.get(), -3, 3, "Hello, q\xFE", 20, 200, 90, style, alpha, nullptr);
          (font.*c.drawString)(fast.get(), 10, 14, "ab ba", 200, 20, 90, style, alpha, &clip);
          // Only the 16-bit string drawer has a reference of its own; the other depths are
          // compared with decoration drawn character by character.
          if (c.depth == 16) {
            fontref::DrawString16(font, reference.get(), -3, 3, "Hello, q\xFE", 20, 200, 90, style, alpha, nullptr);
            fontref::DrawString16(font, reference.get(), 10, 14, "ab ba", 200, 20, 90, style, alpha, &clip);
          } else {
            fontref::DrawDecoratedByChar(c.depth, font, reference.get(), -3, 3, "Hello, q\xFE", 20, 200, 90, style,
                                         alpha, nullptr);
            fontref::DrawDecoratedByChar(c.depth, font, reference.get(), 10, 14, "ab ba", 200, 20, 90, style, alpha,
                                         &clip);
          }
          ASSERT_EQ(FirstDifference(*fast, *reference), "") << name;
          // The character routines take no style, so running them for one style value is enough.
          if (style != 0) continue;
          // The braces turn the letters into int, since the list needs a single element type. 0xF0
          // and 0xFF are passed as positive values, not as a possibly negative char.
          for (int ch : {0, 5, int{'A'}, int{'j'}, 0x7F, 0xF0, 0xFF}) {
            // A 9 by 11 cell at (40, 20) reaches past the 47 by 29 surface. The characters pile up
            // on one spot in both surfaces, which are compared once after the loop.
            const int advance = (font.*c.drawChar)(fast.get(), 40, 20, ch, 255, 255, 255, alpha, nullptr);
            EXPECT_EQ(advance, fontref::DrawChar(c.depth, font, reference.get(), 40, 20, ch, 255, 255, 255, alpha,
                                                 nullptr))
                << name << " character " << ch;
          }
          ASSERT_EQ(FirstDifference(*fast, *reference), "") << name << " characters at the edge";
        }
}

}  // namespace
