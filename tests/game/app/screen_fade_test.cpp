/*
 * Steps a CScreenFade by hand and compares its white level after each tick with the expected
 * values. A new fade starts white and clears; StartFadeOut takes it back to white, and Tick
 * returns true once, when white is reached.
 */
#include "game/app/screen_fade.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ScreenFadeTest, FadesInFromWhiteInElevenTicks) {
  CScreenFade fade;
  EXPECT_TRUE(fade.IsFading());
  std::vector<int> levels;
  while (fade.FadeIn() > 0) {
    EXPECT_FALSE(fade.Tick());
    levels.push_back(fade.WhiteLevel());
  }
  // Steps of 24 down from 255: ten ticks reach 15, and the eleventh stops at 0 instead of going
  // below.
  const std::vector<int> expected = {231, 207, 183, 159, 135, 111, 87, 63, 39, 15, 0};
  EXPECT_EQ(levels, expected);
  EXPECT_FALSE(fade.IsFading());
  EXPECT_FALSE(fade.Tick()) << "a steady screen sends nothing";
}

TEST(ScreenFadeTest, FadeOutRunsToWhiteAndAsksForTheCommandOnce) {
  CScreenFade fade;
  while (fade.FadeIn() > 0) fade.Tick();
  fade.StartFadeOut();
  EXPECT_EQ(fade.WhiteLevel(), 1);
  std::vector<int> levels;
  int sendTick = -1;
  for (int tick = 1; tick <= 20; ++tick) {
    if (fade.Tick()) {
      EXPECT_EQ(sendTick, -1) << "the command goes out once";
      sendTick = tick;
    }
    levels.push_back(fade.WhiteLevel());
  }
  EXPECT_EQ(sendTick, 11);
  const std::vector<int> firstEleven(levels.begin(), levels.begin() + 11);
  const std::vector<int> expected = {25, 49, 73, 97, 121, 145, 169, 193, 217, 241, 255};
  EXPECT_EQ(firstEleven, expected);
  EXPECT_EQ(levels.back(), 255);
}

TEST(ScreenFadeTest, FadeInRunsFirstWhenBothAreAsked) {
  // A screen that leaves while still fading in finishes the fade-in before it leaves.
  CScreenFade fade;
  fade.StartFadeOut();
  int ticks = 0;
  while (!fade.Tick()) ++ticks;
  // The tick that returns true is not counted, hence 10 for the fade-out.
  EXPECT_EQ(ticks, 11 + 10);
}

}  // namespace
