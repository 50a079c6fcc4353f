/*
 * Pins the exact integer results of the colour conversions and of the surface adjustments. The
 * first two tests call the conversion functions directly from tables of named cases, so a failure
 * prints the case that broke. The last two write 565 pixels into small surfaces, adjust them in
 * place and compare the packed values, so the precision lost in packing is part of what they
 * expect.
 */
#include "engine/graphics/colour_adjust.h"

#include <gtest/gtest.h>

#include "engine/graphics/surface.h"
#include "tests/engine/graphics/surface_helpers.h"

using namespace gfxtest;

namespace {

TEST(ColourAdjustTest, RgbToHslFollowsTheTruncatingConversion) {
  struct Case {
    const char* name;
    int r, g, b;
    int h, s, l;
  } cases[] = {
      {"light grey", 200, 200, 200, 0, 0, 200},
      {"dark grey rounds down", 33, 33, 33, 0, 0, 32},
      {"blue", 0, 0, 248, 170, 255, 124},
      {"red over equal green and blue", 248, 40, 40, 255, 238, 144},
      {"black", 0, 0, 0, 0, 0, 0},
      {"white", 255, 255, 255, 0, 0, 255},
  };
  for (const Case& c : cases) {
    const HslColour hsl = RgbToHsl(c.r, c.g, c.b);
    EXPECT_EQ(hsl.h, c.h) << c.name;
    EXPECT_EQ(hsl.s, c.s) << c.name;
    EXPECT_EQ(hsl.l, c.l) << c.name;
  }
}

// Hue 255 is what the first test expects for red (248, 40, 40), yet it comes back here as grey
// 144, so the two conversions are not inverses for every colour.
TEST(ColourAdjustTest, HslToRgbLimitsItsChannels) {
  struct Case {
    const char* name;
    int h, s, l;
    int r, g, b;
  } cases[] = {
      {"grey", 0, 0, 200, 200, 200, 200},
      {"blue back", 170, 255, 124, 0, 0, 248},
      {"hue 255 falls in no sextant", 255, 238, 144, 144, 144, 144},
      {"negative hue", -10, 255, 128, 255, 0, 0},
      {"no saturation", 300, 0, 100, 100, 100, 100},
      {"black", 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const RgbColour rgb = HslToRgb(c.h, c.s, c.l);
    EXPECT_EQ(rgb.r, c.r) << c.name;
    EXPECT_EQ(rgb.g, c.g) << c.name;
    EXPECT_EQ(rgb.b, c.b) << c.name;
  }
}

// The amount is in 256ths of the channel, added to it: at 32, red 16 becomes 16 + 2 = 18 and green
// 32 becomes 36.
TEST(ColourAdjustTest, BrightnessScalesEachChannelUpToWhite) {
  struct Case {
    const char* name;
    std::int16_t amount;
    std::uint16_t before;
    std::uint16_t after;
  } cases[] = {
      {"zero", 0, Rgb565(16, 20, 3), Rgb565(16, 20, 3)},
      {"negative", -5, Rgb565(16, 20, 3), Rgb565(16, 20, 3)},
      {"an eighth", 32, Rgb565(16, 32, 8), Rgb565(18, 36, 9)},
      {"double", 256, Rgb565(10, 20, 5), Rgb565(20, 40, 10)},
      {"double limited", 256, Rgb565(20, 40, 31), Rgb565(31, 63, 31)},
      {"white stays white", 256, Rgb565(31, 63, 31), Rgb565(31, 63, 31)},
  };
  for (const Case& c : cases) {
    auto s = MakeSurface(1, 1);
    s->Pixels16()[0] = c.before;
    s->AdjustBrightness(c.amount);
    EXPECT_EQ(s->Pixels16()[0], c.after) << c.name;
  }
}

TEST(ColourAdjustTest, HslAdjustmentRoundTripsThroughTheConversions) {
  auto s = MakeSurface(3, 1);
  s->Pixels16()[0] = PackRgb565(33, 33, 33);  // unpacks to 32: stays
  s->Pixels16()[1] = PackRgb565(0, 0, 248);
  s->Pixels16()[2] = PackRgb565(200, 200, 200);
  s->AdjustHsl(0, 0, 0);
  EXPECT_EQ(s->Pixels16()[0], PackRgb565(32, 32, 32));
  EXPECT_EQ(s->Pixels16()[1], PackRgb565(0, 0, 248));
  EXPECT_EQ(s->Pixels16()[2], PackRgb565(200, 200, 200));
  s->AdjustHsl(0, 0, 255);  // lightness to the top
  // Rgb565 takes the field values, up to 31 and 63, while PackRgb565 takes channels of 0 to 255.
  EXPECT_EQ(s->Pixels16()[0], Rgb565(31, 63, 31));
  // Nothing is compared for a surface without pixels; both calls only have to return.
  CSurface empty(nullptr);
  empty.AdjustHsl(1, 2, 3);
  empty.AdjustBrightness(10);
}

}  // namespace
