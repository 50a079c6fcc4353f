// The 25 pattern stages the game ships, each opened by the application's own switch
// on every display kind from the generated archives: every section plays, its pieces
// have their transparency, stay on the screen and keep apart until they join.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/surface.h"
#include "frontend/real_game_fixture.h"
#include "game/app/layout_metrics.h"
#include "game/play/pattern_stage.h"

namespace {

// Opens each shipped pattern stage through the application's play command and checks its layout
// and melodies as they stand right after opening, since the test sends no ticks. The outer loop
// starts the game once per panel size; the inner one takes levels 5 to 125 in steps of 5, which
// makes 125 openings. The bounds of all pieces of a level are collected first and then compared in
// pairs.
class PatternContentTest : public RealGameFixture {};

TEST_F(PatternContentTest, EverySectionPlaysOnEveryKind) {
  struct Panel {
    int width, height;
    DisplayKind kind;
  };
  const Panel panels[] = {{320, 320, kDisplayKindPalm},
                          {320, 240, kDisplayKindQvga},
                          {640, 480, kDisplayKindVga},
                          {240, 240, kDisplayKindSquare},
                          {176, 220, kDisplayKindSmall}};
  for (const Panel& panel : panels) {
    SCOPED_TRACE(std::to_string(panel.width) + "x" + std::to_string(panel.height));
    ASSERT_TRUE(Start(panel.width, panel.height));
    ASSERT_EQ(App()->GetDisplayKind(), panel.kind);
    InstallPatternStageScreen(InstalledScreenHooks());
    for (int level = 5; level <= 125; level += 5) {
      App()->NewRun(kRunModeQuest);
      App()->Run().level = level;
      // The capture spans the switch alone, so err holds just what was printed while this stage
      // opened.
      testing::internal::CaptureStderr();
      App()->OnCommand(App(), kAppCmdPlayStage, 0, 0);
      const std::string err = testing::internal::GetCapturedStderr();
      auto* stage = static_cast<CPatternStage*>(App()->Screen(kSlotPatternStage));
      ASSERT_NE(stage, nullptr) << "level " << level << ": " << err;
      EXPECT_EQ(err, "") << "level " << level;
      const PatternSection& s = stage->Section();
      EXPECT_GE(s.combinationCount, 1) << level;
      int left[4], top[4], right[4], bottom[4];
      for (int i = 0; i < kPatternPieces; ++i) {
        CSurface* image = stage->PieceImage(i);
        ASSERT_NE(image, nullptr) << level;
        EXPECT_NE(image->Alpha(), nullptr) << level << " piece " << i << " has no transparency";
        // Positions are piece centres in 8.8 fixed point: 25600 is pixel 100, and a picture 41
        // pixels wide then spans left 80 to right 121. Right and bottom are exclusive, so they may
        // equal the size of the back surface.
        left[i] = (stage->PieceX(i) >> 8) - image->Width() / 2;
        top[i] = (stage->PieceY(i) >> 8) - image->Height() / 2;
        right[i] = left[i] + image->Width();
        bottom[i] = top[i] + image->Height();
        EXPECT_GE(left[i], 0) << level << " piece " << i;
        EXPECT_GE(top[i], 0) << level << " piece " << i;
        EXPECT_LE(right[i], Back().Width()) << level << " piece " << i;
        EXPECT_LE(bottom[i], Back().Height()) << level << " piece " << i;
        // A piece is found where it lies.
        EXPECT_EQ(stage->HitPiece(stage->PieceX(i) >> 8, stage->PieceY(i) >> 8), i) << level << " piece " << i;
      }
      for (int a = 0; a < kPatternPieces; ++a) {
        for (int b = a + 1; b < kPatternPieces; ++b) {
          // Pieces that merely touch count as apart: one ending at right 100 and another starting
          // at left 100 share no pixel.
          const bool apart = right[a] <= left[b] || right[b] <= left[a] || bottom[a] <= top[b] || bottom[b] <= top[a];
          EXPECT_TRUE(apart) << level << ": pieces " << a << " and " << b << " overlap";
        }
      }
      // Melodies grow through the game and never outrun the demonstration.
      for (int c = 0; c < s.combinationCount; ++c) {
        EXPECT_GE(s.combinations[c].ticksPerNote, 10) << level;
        if (c > 0) {
          EXPECT_GT(s.combinations[c].noteCount, s.combinations[c - 1].noteCount) << level;
        }
      }
    }
    // The stage goes before Stop ends the game it was opened in; the next panel starts a fresh
    // one.
    DeleteScreen(App()->screens_[kSlotPatternStage]);
    Stop();
  }
}

}  // namespace
