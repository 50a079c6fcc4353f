// The "Well done!" screen in the real game: it waits 33 steady ticks before a release
// counts, acts on releases only, and leads to the Action high scores.
#include "frontend/well_done_screen.h"

#include <gtest/gtest.h>

#include "frontend/high_score_screen.h"
#include "tests/frontend/info_screen_fixture.h"

namespace {

// Drives the screen through the application: the fixture opens it in its slot, ticks move it
// through fade-in, steady and fade-out, and taps arrive as a press and a release at one point.
// Done() reads the slot again on each call, so it turns null once the screen has gone and the high
// scores have their own slot. The tests depend on tick order: 11 ticks of fade, then the steady
// count, then input.
constexpr int kFadeTicks = 11;

class WellDoneScreenTest : public InfoScreenFixture {
 protected:
  void SetUp() override {
    InfoScreenFixture::SetUp();
    ASSERT_TRUE(Start(240, 320));
    ASSERT_NE(Open<CWellDoneScreen>(kAppCmdWellDone, kSlotWellDone), nullptr);
  }
  CWellDoneScreen* Done() { return At<CWellDoneScreen>(kSlotWellDone); }
  void Tap() {
    App()->OnPointer(100, 100, kPointerDown);
    App()->OnPointer(100, 100, kPointerUp);
  }
};

TEST_F(WellDoneScreenTest, ATapInTheFirst33SteadyTicksDoesNothing) {
  EXPECT_EQ(Done()->FadeState(), CWellDoneScreen::kFadingIn);
  EXPECT_GT(Done()->LineCount(), 0);
  Tap();
  Ticks(kFadeTicks);
  ASSERT_EQ(Done()->FadeState(), CWellDoneScreen::kSteady);
  for (int tick = 0; tick < 33; ++tick) {
    // The tap goes in before the tick, so the last refused one meets a count of 32; the tick after
    // it makes 33.
    Tap();
    ASSERT_EQ(Done()->FadeState(), CWellDoneScreen::kSteady) << "steady tick " << tick;
    App()->Tick();
  }
  EXPECT_EQ(Done()->ShownTicks(), 33);
  Ticks(10);
  EXPECT_EQ(Done()->ShownTicks(), 33) << "the count stops";
  App()->OnPointer(100, 100, kPointerDown);
  EXPECT_EQ(Done()->FadeState(), CWellDoneScreen::kSteady) << "a touch is not yet a tap";
  App()->OnPointer(100, 100, kPointerUp);
  EXPECT_EQ(Done()->FadeState(), CWellDoneScreen::kFadingOut);
  EXPECT_EQ(Done()->GetPendingCommand(), kAppCmdHighScores);
  // Ten of the eleven fade ticks leave the screen in its slot; the eleventh removes it and opens
  // the next one.
  Ticks(kFadeTicks - 1);
  ASSERT_NE(Done(), nullptr);
  App()->Tick();
  EXPECT_EQ(App()->Screen(kSlotWellDone), nullptr);
  CHighScoreScreen* scores = At<CHighScoreScreen>(kSlotHighScores);
  ASSERT_NE(scores, nullptr);
  EXPECT_EQ(scores->ShownTable(), CHighScoreScreen::kTableAction);
}

TEST_F(WellDoneScreenTest, PressingSelectDoesNothingUntilItIsReleased) {
  Ticks(kFadeTicks + 33);
  Done()->OnKey(kActionSelect, 1);
  Ticks(5);
  EXPECT_EQ(Done()->FadeState(), CWellDoneScreen::kSteady);
  Done()->OnKey(kActionLeft, 0);
  EXPECT_EQ(Done()->FadeState(), CWellDoneScreen::kSteady) << "another key's release";
  Done()->OnKey(kActionSelect, 0);
  EXPECT_EQ(Done()->FadeState(), CWellDoneScreen::kFadingOut);
  EXPECT_EQ(Done()->FadeAlpha(), 0);
  Tap();
  EXPECT_EQ(Done()->FadeAlpha(), 0) << "leaving, more input changes nothing";
}

TEST_F(WellDoneScreenTest, ItPlaysTheCongratulationMusic) { EXPECT_EQ(App()->MusicOrder(), CWellDoneScreen::kMusic); }

}  // namespace
