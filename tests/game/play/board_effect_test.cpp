/*
 * Drives two timed overlay effects, a rising text and a drifting picture, from start to expiry and
 * through their saved records. Start centres the effect on a point and gives it 32 ticks; Tick
 * moves it and counts down, and the opacity follows from the ticks left. Vertical positions are in
 * 1/256 pixel, while a text line's x is in whole pixels. The record tests write an effect to a
 * memory stream, then check or alter the bytes and load them into a fresh effect.
 */
#include "game/play/board_effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "engine/io/byte_codec.h"
#include "engine/io/memory_stream.h"
#include "tests/game/play/board_effect_fixture.h"

using namespace gfxtest;

namespace {

// Set as the font's line height in SetUp; the expected y values and the saved height are built
// from it.
constexpr int kLineHeight = 12;

class BoardEffectTest : public BoardOverlayTest {
 protected:
  void SetUp() override {
    BoardOverlayTest::SetUp();
    // Widths without a sheet: letters 8 pixels, 'W' 40, plus the spacing.
    for (int c = 'a'; c <= 'z'; ++c) font.SetCharMetrics(c, 0, 24, 8);
    // The placement cases also measure digits, so these need widths as well.
    for (int c = '0'; c <= '9'; ++c) font.SetCharMetrics(c, 0, 24, 8);
    // Wide enough that 15 of them, the longest line kept, exceed the 320 pixel buffer.
    font.SetCharMetrics('W', 0, 140, 20);
    font.SetExtraLineHeight(kLineHeight);
  }

  // The position after Save must equal the record size, so a field added or dropped fails here.
  // The bytes are copied out because the stream dies with this call.
  std::vector<std::uint8_t> Saved(CBoardEffect& effect, int size) {
    CMemoryStream stream(app.get());
    EXPECT_TRUE(stream.Allocate(size));
    EXPECT_TRUE(effect.Save(&stream));
    EXPECT_EQ(stream.Tell(), size);
    return std::vector<std::uint8_t>(stream.Data(), stream.Data() + size);
  }
  // Returns what Load says instead of asserting it, so callers can test refusals too. Writing
  // moves the stream position to the end, hence the seek back before loading. An empty vector
  // skips the write but still reaches Load.
  bool LoadInto(CBoardEffect& effect, const std::vector<std::uint8_t>& bytes) {
    CMemoryStream stream(app.get());
    EXPECT_TRUE(stream.Allocate(static_cast<int>(bytes.size())));
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, kSeekFromStart);
    return effect.Load(&stream);
  }

  // Measuring needs no sheet and no application.
  CFont font{nullptr};
};

// A single line is centred vertically on y; with two, the first starts one line height above y and
// the second at y. A line that is absent is parked at -100, -100. Clamping works per line: at x =
// 318 both lines end at the right edge, each from its own width.
TEST_F(BoardEffectTest, FloatingTextsArePlacedByTheTable) {
  const int W = kBufferWidth;
  const std::string wide(15, 'W');
  const int wideWidth = font.TextWidth(wide.c_str());
  // Guards the case that is wider than the surface: with a narrower text it would test plain
  // centring.
  ASSERT_GT(wideWidth, W);
  struct Case {
    const char* name;
    int x, y;
    const char* line1;
    const char* line2;
    int x1, y1, x2, y2;  // y in pixels
    const char* text1;
    const char* text2;
  } cases[] = {
      {"one line is centred on the point", 160, 100, "abc", nullptr,
       160 - font.TextWidth("abc") / 2, 100 - kLineHeight / 2, -100, -100, "abc", ""},
      {"an empty second line counts as none", 160, 100, "abcd", "",
       160 - font.TextWidth("abcd") / 2, 100 - kLineHeight / 2, -100, -100, "abcd", ""},
      {"two lines: the first a line above, the second at y", 160, 100, "abc", "de",
       160 - font.TextWidth("abc") / 2, 100 - kLineHeight, 160 - font.TextWidth("de") / 2, 100,
       "abc", "de"},
      {"pushed right of the left edge", 3, 50, "abcdef", nullptr, 0, 50 - kLineHeight / 2, -100,
       -100, "abcdef", ""},
      {"pulled left of the right edge", 318, 50, "abcdef", "xy", W - font.TextWidth("abcdef"),
       50 - kLineHeight, W - font.TextWidth("xy"), 50, "abcdef", "xy"},
      {"wider than the surface: the right edge wins, left of 0", 160, 50, wide.c_str(), nullptr,
       W - wideWidth, 50 - kLineHeight / 2, -100, -100, wide.c_str(), ""},
      {"longer lines are cut at 15 characters", 160, 50, "abcdefghijklmnopqrst",
       "0123456789abcdefgh", 160 - font.TextWidth("abcdefghijklmno") / 2, 50 - kLineHeight,
       160 - font.TextWidth("0123456789abcde") / 2, 50, "abcdefghijklmno", "0123456789abcde"},
  };
  for (const Case& c : cases) {
    CFloatingText text(app.get());
    text.Start(c.x, c.y, c.line1, c.line2, 10, 20, 30, &font);
    EXPECT_EQ(text.Remaining(), 32) << c.name;
    EXPECT_EQ(text.LineX(0), c.x1) << c.name;
    // The table holds pixels, the effect 1/256 pixel: 94 becomes 24064.
    EXPECT_EQ(text.LineY(0), c.y1 * 256) << c.name;
    // A fresh start has no movement yet, so the previous position equals the current one.
    EXPECT_EQ(text.LinePreviousY(0), c.y1 * 256) << c.name;
    EXPECT_EQ(text.LineX(1), c.x2) << c.name;
    EXPECT_EQ(text.LineY(1), c.y2 * 256) << c.name;
    EXPECT_STREQ(text.LineText(0), c.text1) << c.name;
    EXPECT_STREQ(text.LineText(1), c.text2) << c.name;
    EXPECT_EQ(text.LineWidth(0), font.TextWidth(c.text1)) << c.name;
    EXPECT_EQ(text.LineHeight(), kLineHeight) << c.name;
  }
}

// The first three starts are refused on an idle effect, the last one on a running effect, which
// must keep its text, colour and countdown: 32 - 5 ticks = 27.
TEST_F(BoardEffectTest, AStartWithoutFontOrFirstLineLeavesTheEffectAsItWas) {
  CFloatingText text(app.get());
  text.Start(100, 100, "", "ab", 1, 2, 3, &font);
  EXPECT_FALSE(text.IsActive());
  text.Start(100, 100, nullptr, "ab", 1, 2, 3, &font);
  EXPECT_FALSE(text.IsActive());
  text.Start(100, 100, "ab", nullptr, 1, 2, 3, nullptr);
  EXPECT_FALSE(text.IsActive());
  text.Start(100, 100, "abc", nullptr, 1, 2, 3, &font);
  for (int i = 0; i < 5; ++i) text.Tick();
  text.Start(10, 10, "", "zz", 9, 9, 9, &font);
  EXPECT_EQ(text.Remaining(), 27);
  EXPECT_STREQ(text.LineText(0), "abc");
  EXPECT_EQ(text.Red(), 1);
}

TEST_F(BoardEffectTest, TextRisesAndFadesFrom255Through249DownTo9) {
  CFloatingText text(app.get());
  text.Start(160, 100, "abc", "de", 255, 255, 255, &font);
  const std::int32_t rise = Layout().Fixed(4);
  // Half a pixel per tick in 1/256 pixel units.
  ASSERT_EQ(rise, 128);
  std::vector<int> alphas;
  std::int32_t y = text.LineY(0);
  while (text.IsActive()) {
    // Read before the tick, so the list holds one value for each of the 32 active ticks, the full
    // one included.
    alphas.push_back(text.TextAlpha());
    text.Tick();
    EXPECT_EQ(text.LinePreviousY(0), y);
    EXPECT_EQ(text.LineY(0), y - rise);
    y = text.LineY(0);
  }
  // The alpha is ticks left * 8 + 1, capped at 255: 32 would give 257, 31 gives 249 and 1 gives 9.
  std::vector<int> expected = {255};
  for (int r = 31; r >= 1; --r) expected.push_back(r * 8 + 1);
  EXPECT_EQ(alphas, expected);
  EXPECT_EQ(alphas[1], 249);
  EXPECT_EQ(alphas.back(), 9);
  // The whole rise is 32 * 128 = 4096, or 16 pixels: the first line goes from y 88 to 72.
  EXPECT_EQ(text.LineY(0), (100 - kLineHeight) * 256 - 32 * rise);
  text.Tick();
  EXPECT_EQ(text.LineY(0), (100 - kLineHeight) * 256 - 32 * rise) << "inactive: nothing moves";
}

TEST_F(BoardEffectTest, AFadingImageDriftsDownAndFadesOut) {
  CSurface* image = app->CreateSurface();
  ASSERT_TRUE(image->Create(10, 6));
  image->Clear(255, 255, 255);
  CFadingImage effect(app.get());
  effect.Start(100, 50, image);
  // Centred on the point: 100 - 10 / 2 = 95 and 50 - 6 / 2 = 47.
  EXPECT_EQ(effect.X(), 95 * 256);
  EXPECT_EQ(effect.Y(), 47 * 256);
  // The offset is ticks left * 8 - 255, so 32 gives 1 and the last active tick gives -247.
  EXPECT_EQ(effect.AlphaOffset(), 1);

  std::vector<std::uint16_t> shades;
  std::vector<int> offsets;
  while (effect.IsActive()) {
    // Without clearing, each frame would blend over the one before and the shade would not show
    // this frame's opacity alone.
    Back().Clear(0, 0, 0);
    effect.Draw();
    // A pixel just inside the picture's top left corner, following it as it drifts down.
    shades.push_back(PixelAt(96, (effect.Y() >> 8) + 1));
    offsets.push_back(effect.AlphaOffset());
    effect.Tick();
  }
  ASSERT_EQ(shades.size(), 32u);
  EXPECT_EQ(offsets.back(), -247);
  EXPECT_EQ(shades.front(), 0xFFFF) << "opaque on the first frame";
  EXPECT_LT(Green6(shades[16]), Green6(shades[8]));
  EXPECT_LT(Green6(shades[31]), Green6(shades[16]));
  EXPECT_EQ(effect.Y(), 47 * 256 + 32 * Layout().Fixed(5));
  Back().Clear(0, 0, 0);
  effect.Draw();
  EXPECT_EQ(PixelAt(96, (effect.Y() >> 8) + 1), 0) << "inactive: nothing drawn";
  // The effect only borrows the picture; the test created it and frees it after the last draw.
  DeleteSurface(image);
}

TEST_F(BoardEffectTest, AFloatingTextRecordRoundTripsIn65Bytes) {
  CFloatingText text(app.get());
  text.Start(160, 100, "three", "match!", 200, 100, 50, &font);
  // Ticking first makes the previous and current y differ, so a load that mixed them up would
  // show.
  for (int i = 0; i < 3; ++i) text.Tick();
  const std::vector<std::uint8_t> record = Saved(text, CFloatingText::kRecordSize);
  CByteReader in(record.data(), record.size());
  std::int32_t remaining = 0;
  std::uint16_t lineHeight = 0;
  ASSERT_TRUE(in.I32(0, &remaining));
  ASSERT_TRUE(in.U16(4, &lineHeight));
  EXPECT_EQ(remaining, 29);
  EXPECT_EQ(lineHeight, kLineHeight);
  // Each text has a 16 byte field, at 30 and 46, followed by the three colour bytes.
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 30), "three");
  EXPECT_STREQ(reinterpret_cast<const char*>(record.data() + 46), "match!");
  EXPECT_EQ(record[62], 200);
  EXPECT_EQ(record[63], 100);
  EXPECT_EQ(record[64], 50);

  CFloatingText loaded(app.get());
  // The font is set apart from the record; the idle effect below loads without one.
  loaded.SetFont(&font);
  ASSERT_TRUE(LoadInto(loaded, record));
  EXPECT_EQ(loaded.Remaining(), 29);
  for (int line = 0; line < 2; ++line) {
    EXPECT_EQ(loaded.LineX(line), text.LineX(line));
    EXPECT_EQ(loaded.LineWidth(line), text.LineWidth(line));
    EXPECT_EQ(loaded.LineY(line), text.LineY(line));
    EXPECT_EQ(loaded.LinePreviousY(line), text.LinePreviousY(line));
    EXPECT_STREQ(loaded.LineText(line), text.LineText(line));
  }
  EXPECT_EQ(loaded.Blue(), 50);

  // An inactive effect saves its last values with 0 left and stays inactive.
  for (int i = 0; i < 40; ++i) text.Tick();
  CFloatingText idle(app.get());
  ASSERT_TRUE(LoadInto(idle, Saved(text, CFloatingText::kRecordSize)));
  EXPECT_FALSE(idle.IsActive());
  EXPECT_STREQ(idle.LineText(0), "three");
}

TEST_F(BoardEffectTest, ALoadedTextIsTerminatedAndBadRecordsAreRefused) {
  CFloatingText text(app.get());
  text.Start(160, 100, "abc", nullptr, 1, 2, 3, &font);
  std::vector<std::uint8_t> record = Saved(text, CFloatingText::kRecordSize);
  std::memset(record.data() + 30, 'q', 16);  // no terminator in the first field
  CFloatingText loaded(app.get());
  ASSERT_TRUE(LoadInto(loaded, record));
  // Load turns the 16th byte into the terminator, leaving 15 characters.
  EXPECT_STREQ(loaded.LineText(0), "qqqqqqqqqqqqqqq");

  // The first two rows keep a valid count so that only the size can cause the refusal; the last
  // two keep the full 65 bytes so that only the count can.
  struct Case {
    const char* name;
    int size;
    std::int32_t remaining;
  } cases[] = {
      {"short by one byte", 64, 32},
      {"empty", 0, 32},
      {"more than 32 ticks left", 65, 33},
      {"negative ticks left", 65, -1},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = Saved(text, CFloatingText::kRecordSize);
    CByteWriter(bytes.data(), bytes.size()).I32(0, c.remaining);
    bytes.resize(static_cast<std::size_t>(c.size));
    CFloatingText target(app.get());
    // A running effect shows that a refused load changes nothing: Load must accept the whole
    // record before it touches the text or the countdown.
    target.Start(10, 10, "keep", nullptr, 4, 5, 6, &font);
    EXPECT_FALSE(LoadInto(target, bytes)) << c.name;
    EXPECT_STREQ(target.LineText(0), "keep") << c.name;
    EXPECT_EQ(target.Remaining(), 32) << c.name;
  }
}

TEST_F(BoardEffectTest, AFadingImageRecordRoundTripsIn16Bytes) {
  CSurface* image = app->CreateSurface();
  ASSERT_TRUE(image->Create(8, 8));
  CFadingImage effect(app.get());
  effect.Start(60, 40, image);
  effect.Tick();
  const std::vector<std::uint8_t> record = Saved(effect, CFadingImage::kRecordSize);
  CByteReader in(record.data(), record.size());
  std::int32_t v = 0;
  ASSERT_TRUE(in.I32(0, &v));
  EXPECT_EQ(v, 31);
  ASSERT_TRUE(in.I32(4, &v));
  // The 8 x 8 picture centred on 60, 40 starts at 56, 36; one tick adds the drift of 64, a quarter
  // pixel.
  EXPECT_EQ(v, 56 * 256);
  ASSERT_TRUE(in.I32(8, &v));
  EXPECT_EQ(v, 36 * 256 + 64);
  ASSERT_TRUE(in.I32(12, &v));
  EXPECT_EQ(v, 64);

  std::vector<std::uint8_t> faster = record;
  // Differs from the layout's 64, otherwise the test could not tell which of the two Load kept.
  CByteWriter(faster.data(), faster.size()).I32(12, 100);
  CFadingImage loaded(app.get());
  loaded.SetImage(image);
  ASSERT_TRUE(LoadInto(loaded, faster));
  EXPECT_EQ(loaded.Remaining(), 31);
  EXPECT_EQ(loaded.X(), 56 * 256);
  EXPECT_EQ(loaded.DriftSpeed(), 100) << "the saved drift wins over the layout's";

  // Cut just before the drift field: the three values present are not enough, and the drift stays
  // at the layout's.
  std::vector<std::uint8_t> shortRecord(record.begin(), record.begin() + 12);
  CFadingImage refused(app.get());
  EXPECT_FALSE(LoadInto(refused, shortRecord));
  EXPECT_EQ(refused.DriftSpeed(), 64);
  DeleteSurface(image);
}

}  // namespace
