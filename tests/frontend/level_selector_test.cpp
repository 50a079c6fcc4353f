// The level selector in the real game: the generated archives, the real rotator and
// layout, the screen made through its slot by the application's own switcher.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "engine/ui/controls.h"
#include "frontend/level_selector.h"
#include "game/app/game_options.h"
#include "game/app/layout_metrics.h"
#include "host/config.h"
#include "tests/frontend/real_game_fixture.h"

namespace {

class LevelSelectorTest : public RealGameFixture {
 protected:
  // The base class sets up first; after it the selector is installed and two other slots get plain
  // widgets. With those in place a test can follow the selector's way out to the next screen and
  // see that it was made, without running a real stage or menu.
  void SetUp() override {
    RealGameFixture::SetUp();
    InstallLevelSelector(InstalledScreenHooks());
    // The stage a start leads to: a plain screen that only shows that it was reached.
    InstalledScreenHooks().classes[kSlotQuestBoard] = {
        [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); }, nullptr};
    InstalledScreenHooks().classes[kSlotMainMenu] = {
        [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); }, nullptr};
  }

  // The game on the panel with one profile of that best level and a Quest run at the level.
  bool Open(int choose, int best, int level, int width = 320, int height = 240) {
    // The mode in choose is 1 when the player picks a stage and 0 when the game goes on to the
    // next one. A false return means that the game did not start or the selector did not come up.
    if (!Start(width, height)) return false;
    CGameOptions& options = *App()->GameOptions();
    // A profile is added only when there is none, so repeated openings in one test go on with the
    // profile they find.
    if (options.CurrentProfile() == nullptr) options.AddProfile();
    options.CurrentProfile()->bestQuestLevel_ = static_cast<std::uint8_t>(best);
    App()->NewRun(kRunModeQuest);
    // The level is set after NewRun and before the selector opens: it belongs to the run just
    // begun, and the selector takes its world, stage and pointer starts from it.
    App()->Run().level = level;
    if (!App()->ShowLevelSelect(choose)) return false;
    return Selector() != nullptr;
  }
  CLevelSelectScreen* Selector() { return static_cast<CLevelSelectScreen*>(App()->Screen(kSlotLevelSelect)); }
  // This works on a selector that is already open, because the selector looks at the profile's
  // best level each time it is asked what is open.
  void SetBest(int best) { App()->GameOptions()->CurrentProfile()->bestQuestLevel_ = static_cast<std::uint8_t>(best); }
  // The selector is looked up again before every tick. The last tick of a fade-out replaces the
  // screen, and a pointer kept across it would be stale, so the loop ends early when the slot is
  // empty.
  void Ticks(int n) {
    for (int i = 0; i < n && Selector() != nullptr; ++i) Selector()->Tick();
  }
  // The command goes straight to the screen, past the buttons' places and the pointer handling, so
  // it can also send an id whose button the current mode does not show.
  void Click(int id) { Selector()->OnCommand(nullptr, kCmdButtonClicked, id, 0); }
};

TEST_F(LevelSelectorTest, OpensWorldsAndStagesByTheBestLevel) {
  ASSERT_TRUE(Open(1, 1, 1));
  struct Case {
    int best;
    int worlds;
    int lastWorldStages;  // of the last open world; every earlier one shows 25
  };
  // With 25 stages to a world, a best level of 26 is stage 1 of world 2 and 51 is stage 1 of world
  // 3, while 25 and 50 fill a world without opening the next. A best level of 0 still opens world
  // 1, but with no stage in it.
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {25, 1, 25}, {26, 2, 1}, {50, 2, 25}, {51, 3, 1}, {125, 5, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.best);
    SetBest(c.best);
    EXPECT_EQ(Selector()->WorldsOpen(), c.worlds);
    for (int w = 1; w <= c.worlds; ++w) {
      Selector()->SelectWorld(w);
      EXPECT_EQ(Selector()->StagesOpen(), w < c.worlds ? 25 : c.lastWorldStages) << "world " << w;
    }
  }
}

// The ids are 174 and 175 for the previous and next stage, 176 and 177 for the previous and next
// world. A step is allowed while the level it leads to is not above the best: from 2-1 with a best
// of 26, the next stage would be level 27, so nothing moves.
TEST_F(LevelSelectorTest, LevelCommandsStopAtTheOpenEnds) {
  ASSERT_TRUE(Open(1, 125, 1));
  struct Case {
    const char* name;
    int best, world, stage, id;
    int wantWorld, wantStage;
  };
  // The two world commands differ at their ends. The previous world from 1-7 gives 1-1, back to
  // the first stage, while the next world from 5-3 is refused and leaves stage 3 as it was.
  const Case cases[] = {
      {"previous at the first stage", 125, 1, 1, 174, 1, 1},
      {"previous across a world", 125, 2, 1, 174, 1, 25},
      {"previous inside a world", 125, 3, 9, 174, 3, 8},
      {"next at the best level", 1, 1, 1, 175, 1, 1},
      {"next into a closed world", 25, 1, 25, 175, 1, 25},
      {"next into the next world", 26, 1, 25, 175, 2, 1},
      {"next past the open stages", 26, 2, 1, 175, 2, 1},
      {"next at the last stage", 125, 5, 25, 175, 5, 25},
      {"previous world at the first", 125, 1, 7, 176, 1, 1},
      {"previous world", 125, 3, 7, 176, 2, 1},
      {"next world when closed", 25, 1, 4, 177, 1, 4},
      {"next world", 26, 1, 4, 177, 2, 1},
      {"next world at the last", 125, 5, 3, 177, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetBest(c.best);
    // The world has to be selected first, because selecting a world puts the stage back to 1.
    Selector()->SelectWorld(c.world);
    Selector()->SelectStage(c.stage);
    Click(c.id);
    EXPECT_EQ(Selector()->World(), c.wantWorld);
    EXPECT_EQ(Selector()->Stage(), c.wantStage);
  }
  // The direction keys send the same commands, on their release only.
  SetBest(125);
  Selector()->SelectWorld(2);
  Ticks(12);  // past the fade-in
  // Starting at 2-1, the press changes nothing and the release of left steps back across the world
  // to 1-25. Down then gives world 2, up world 1 at its first stage, and right stage 2.
  Selector()->OnKey(kActionLeft, 1);
  EXPECT_EQ(Selector()->World(), 2);
  Selector()->OnKey(kActionLeft, 0);
  EXPECT_EQ(Selector()->World(), 1);
  EXPECT_EQ(Selector()->Stage(), 25);
  Selector()->OnKey(kActionDown, 0);
  EXPECT_EQ(Selector()->World(), 2);
  Selector()->OnKey(kActionUp, 0);
  EXPECT_EQ(Selector()->World(), 1);
  Selector()->OnKey(kActionRight, 0);
  EXPECT_EQ(Selector()->Stage(), 2);
}

TEST_F(LevelSelectorTest, LabelNamesTheWorldAndCentresOnItsPoint) {
  ASSERT_TRUE(Open(1, 125, 1, 640, 480));
  Selector()->SelectWorld(4);
  Selector()->SelectStage(12);
  EXPECT_STREQ(Selector()->Label().Text(), "Metal 4-12");
  // The label is centred by taking half its measured size from the point 320, 416 of this panel,
  // the halves being cut to whole pixels. The expected place therefore follows the font and not a
  // fixed number.
  const int width = App()->BigFont()->TextWidth("Metal 4-12");
  EXPECT_EQ(Selector()->LabelX(), 320 - (width >> 1));
  EXPECT_EQ(Selector()->LabelY(), 416 - (App()->BigFont()->LineHeight() >> 1));
  Selector()->SelectWorld(1);
  EXPECT_STREQ(Selector()->Label().Text(), "Wood 1-1");
}

TEST_F(LevelSelectorTest, SlotOneStandsAboveTheCentreAndTheSlotsGoClockwise) {
  ASSERT_TRUE(Open(1, 125, 1));
  // The centre of both rings on the 320x240 panel. The stage buttons stand 36 pixels from it and
  // the world buttons 61, so the worlds form the outer ring.
  const int cx = 161;
  const int cy = 122;
  CLevelSelectScreen& s = *Selector();
  EXPECT_EQ(s.StageCentreX(1), cx);
  EXPECT_EQ(s.StageCentreY(1), cy - 36);
  EXPECT_EQ(s.WorldCentreX(1), cx);
  EXPECT_EQ(s.WorldCentreY(1), cy - 61);
  // A quarter of the way round is on the right, half on the bottom, three quarters left.
  EXPECT_GT(s.StageCentreX(7), cx + 30);
  // Slot 7 is 6/25 of the way round, or 86.4 degrees, a little short of level with the centre: it
  // stands about 36 * cos(86.4) = 2.3 pixels higher, hence the tolerance of 3.
  EXPECT_NEAR(s.StageCentreY(7), cy, 3);
  EXPECT_GT(s.StageCentreY(13), cy + 30);
  EXPECT_LT(s.StageCentreX(19), cx - 30);
  EXPECT_GT(s.WorldCentreX(2), cx);
  EXPECT_LT(s.WorldCentreY(2), cy);
  EXPECT_LT(s.WorldCentreX(5), cx);
  // The hit squares: the centre of a button finds it, a point between buttons none.
  EXPECT_EQ(s.StageAt(s.StageCentreX(7), s.StageCentreY(7)), 7);
  EXPECT_EQ(s.WorldAt(s.WorldCentreX(3), s.WorldCentreY(3)), 3);
  // Zero means no button, which is why stages and worlds are counted from 1.
  EXPECT_EQ(s.StageAt(cx, cy), 0);
  EXPECT_EQ(s.WorldAt(cx, cy), 0);
  // Angles are in 256ths of a degree, a full turn being 92160. A stage step is 3686.4, cut to
  // 3686. Slot 25 is 24 * 92160 / 25 = 88473.6, cut to 88473; 24 steps of 3686 would give 88464,
  // so the cut has to come after the multiplication.
  EXPECT_EQ(CLevelSelectScreen::StageSlotAngle(2), 3686);
  EXPECT_EQ(CLevelSelectScreen::StageSlotAngle(25), 88473);
  EXPECT_EQ(CLevelSelectScreen::WorldSlotAngle(2), 18431);  // 72 degrees, cut
}

TEST_F(LevelSelectorTest, PointersStartWhereThePlayerCameFrom) {
  struct Case {
    const char* name;
    int choose, level;
    std::int32_t stageStart, worldStart;
    int stage, world;
  };
  // Level 32 is 25 + 7, so stage 7 of world 2. Going on, the pointers start at level 31, stage 6
  // of the same world. Level 51 is 3-1 and the one before it 2-25, so both pointers have a way to
  // go. Level 1 has nothing before it and starts at rest.
  const Case cases[] = {
      {"choosing: the current slots", 1, 32, CLevelSelectScreen::StageSlotAngle(7),
       CLevelSelectScreen::WorldSlotAngle(2), 7, 2},
      {"going on: the slot before", 0, 32, CLevelSelectScreen::StageSlotAngle(6),
       CLevelSelectScreen::WorldSlotAngle(2), 7, 2},
      {"going on to a new world", 0, 51, CLevelSelectScreen::StageSlotAngle(25),
       CLevelSelectScreen::WorldSlotAngle(2), 1, 3},
      {"the very first stage", 0, 1, 0, 0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Open(c.choose, 125, c.level));
    CLevelSelectScreen& s = *Selector();
    EXPECT_EQ(s.StagePointerAngle(), c.stageStart);
    EXPECT_EQ(s.WorldPointerAngle(), c.worldStart);
    EXPECT_EQ(s.StagePointerTarget(), CLevelSelectScreen::StageSlotAngle(c.stage));
    EXPECT_EQ(s.WorldPointerTarget(), CLevelSelectScreen::WorldSlotAngle(c.world));
    // Eleven ticks of fade-in, then the pointers turn by a 33rd of the way a tick (cut
    // toward zero, so a way that does not divide evenly takes one tick more).
    Ticks(11);
    EXPECT_EQ(s.FadeInAlpha(), 0);
    EXPECT_EQ(s.StagePointerAngle(), c.stageStart);
    // From slot 6 to slot 7 is 22118 - 18432 = 3686, and 3686 / 33 is cut to 111 a tick. After 32
    // ticks the pointer has gone 3552 and is still short; after 33 it has gone 3663, and the 34th
    // tick covers the last 23.
    Ticks(32);
    // Where the pointer starts on its target there is no way to go, so the check that it has not
    // yet arrived is left out.
    if (c.stageStart != s.StagePointerTarget()) {
      EXPECT_NE(s.StagePointerAngle(), s.StagePointerTarget());
    }
    Ticks(2);
    EXPECT_EQ(s.StagePointerAngle(), s.StagePointerTarget());
    EXPECT_EQ(s.WorldPointerAngle(), s.WorldPointerTarget());
    Stop();
  }
}

TEST_F(LevelSelectorTest, ArrivingAtANewWorldTheStagePointerSweepsBackIn33Ticks) {
  ASSERT_TRUE(Open(0, 125, 51));
  // The way from slot 25 back to 0 is 88473, which is exactly 33 * 2681. After the fade-in and 32
  // ticks the pointer has 2681 left, and one more tick lands on 0 with nothing to make up. It
  // turns back through the whole ring instead of taking the short step forward past the top.
  Ticks(11 + 32);
  EXPECT_GT(Selector()->StagePointerAngle(), 0);
  Ticks(1);
  EXPECT_EQ(Selector()->StagePointerAngle(), 0);
  EXPECT_EQ(Selector()->StagePointerSpeed(), -2681);
}

TEST_F(LevelSelectorTest, APointerSpeedOfNothingSnapsToItsTarget) {
  struct Case {
    std::int32_t angle, target, speed, want;
  };
  // A way shorter than 33 units divides to a speed of 0, and a pointer that added 0 would stay
  // where it is, so it is put on the target instead. A step that would pass the target stops on
  // it: 3600 + 111 = 3711 becomes 3686. Negative speeds turn the other way, as 50 - 3 = 47.
  const Case cases[] = {{0, 20, 0, 20}, {100, 90, 0, 90}, {0, 3686, 111, 111}, {3600, 3686, 111, 3686}, {50, 0, -3, 47}};
  for (const Case& c : cases) {
    std::int32_t angle = c.angle;
    CLevelSelectScreen::TurnPointer(angle, c.target, c.speed);
    EXPECT_EQ(angle, c.want) << c.angle << " to " << c.target;
  }
}

TEST_F(LevelSelectorTest, ASavedLevelOutsideTheStagesIsBroughtIn) {
  struct Case {
    int level, world, stage;
  };
  // Levels above 125 are brought to 5-25 and levels below 1 to 1-1.
  const Case cases[] = {{200, 5, 25}, {126, 5, 25}, {0, 1, 1}, {-7, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    ASSERT_TRUE(Open(0, 125, c.level));
    EXPECT_EQ(Selector()->World(), c.world);
    EXPECT_EQ(Selector()->Stage(), c.stage);
    // Fifty ticks cover the 11 of the fade-in and the at most 34 of the turning, so the drawing is
    // tried with the pointers at rest on the slots that the corrected level gives.
    Ticks(50);
    Selector()->Draw();
    Stop();
  }
}

TEST_F(LevelSelectorTest, ChoosingATappedStageOnTheRelease) {
  ASSERT_TRUE(Open(1, 125, 1));
  // The screen takes no input while it fades in, so the ticks have to come before the first tap.
  Ticks(11);
  CLevelSelectScreen& s = *Selector();
  const int x = s.StageCentreX(7);
  const int y = s.StageCentreY(7);
  // In choose mode the press selects nothing yet; the stage changes when the pointer is released
  // on the button.
  App()->OnPointer(x, y, kPointerDown);
  EXPECT_EQ(s.Stage(), 1);
  App()->OnPointer(x, y, kPointerUp);
  EXPECT_EQ(s.Stage(), 7);
  EXPECT_STREQ(s.Label().Text(), "Wood 1-7");
  // A tap on a world button selects its first stage; a tap on nothing changes nothing.
  App()->OnPointer(s.WorldCentreX(3), s.WorldCentreY(3), kPointerUp);
  EXPECT_EQ(s.World(), 3);
  EXPECT_EQ(s.Stage(), 1);
  App()->OnPointer(161, 122, kPointerDown);
  App()->OnPointer(161, 122, kPointerUp);
  EXPECT_EQ(s.World(), 3);
  // The fade-out is still 0, so a tap between the buttons does not start the chosen stage either.
  // This is where choosing differs from going on, where a touch anywhere is enough.
  EXPECT_EQ(s.FadeOutAlpha(), 0);
  // A closed stage is not chosen.
  SetBest(26);
  // With a best level of 26 world 2 has one open stage. Stage 4 there is level 29, so the tap
  // finds the button but is refused.
  s.SelectWorld(2);
  App()->OnPointer(s.StageCentreX(4), s.StageCentreY(4), kPointerUp);
  EXPECT_EQ(s.Stage(), 1);
}

TEST_F(LevelSelectorTest, StartingAChosenStageSetsTheRunAndLeadsToIt) {
  ASSERT_TRUE(Open(1, 125, 1));
  Ticks(11);
  Selector()->SelectWorld(2);
  Selector()->SelectStage(3);
  Click(CLevelSelectScreen::kStartId);
  // The chosen place is written back to the run as a level: (2 - 1) * 25 + 3 = 28. This happens on
  // the click, before the fade-out has run.
  EXPECT_EQ(App()->Run().level, 28);
  EXPECT_EQ(Selector()->GetPendingCommand(), kAppCmdStartStage);
  // The fade-out value doubles as the mark that the way out has begun, so it jumps to 1 on the
  // click without waiting for a tick.
  EXPECT_EQ(Selector()->FadeOutAlpha(), 1);
  // Neither keys nor clicks change the way out once it has begun.
  Selector()->OnKey(kActionLeft, 0);
  Selector()->OnKey(kActionSelect, 0);
  Click(CLevelSelectScreen::kMenuId);
  EXPECT_EQ(Selector()->Stage(), 3);
  EXPECT_EQ(Selector()->GetPendingCommand(), kAppCmdStartStage);
  Ticks(1);
  EXPECT_EQ(Selector()->FadeOutAlpha(), 25);
  Selector()->OnKey(kActionSelect, 0);
  // A second select neither starts the fade again at 1 nor hurries it along.
  EXPECT_EQ(Selector()->FadeOutAlpha(), 25);
  // 1, 25, ..., 241, then 255 and the command: the stage (no scene table here).
  Ticks(9);
  ASSERT_NE(Selector(), nullptr);
  // Each tick adds 24, and ten of them from 1 make 241. The next would be 265, so it is held at
  // 255, and in that same tick the pending command runs and the selector leaves its slot.
  EXPECT_EQ(Selector()->FadeOutAlpha(), 241);
  Ticks(1);
  EXPECT_EQ(Selector(), nullptr);
  EXPECT_NE(App()->Screen(kSlotQuestBoard), nullptr);
}

TEST_F(LevelSelectorTest, GoingOnAnyTapOrSelectContinuesAndMenuSavesTheRun) {
  ASSERT_TRUE(Open(0, 30, 7));
  // Outside choose mode there is nothing to pick, so these buttons are not made and their getters
  // give null.
  EXPECT_EQ(Selector()->StartButton(), nullptr);
  EXPECT_EQ(Selector()->PreviousLevelButton(), nullptr);
  // Input while the screen fades in is not taken.
  App()->OnPointer(10, 10, kPointerUp);
  EXPECT_EQ(Selector()->FadeOutAlpha(), 0);
  Ticks(11);
  // Going on reacts to the press, not the release, and at any point of the screen. The release
  // that follows finds the way out already begun and leaves the command as it is.
  App()->OnPointer(10, 10, kPointerDown);
  EXPECT_EQ(Selector()->GetPendingCommand(), kAppCmdStartStage) << "the touch goes on";
  App()->OnPointer(10, 10, kPointerUp);
  EXPECT_EQ(Selector()->GetPendingCommand(), kAppCmdStartStage);
  EXPECT_EQ(App()->Run().level, 7);
  // The fade-out needs 11 ticks from its start at 1. The twelfth does nothing, because Ticks stops
  // as soon as the selector is gone.
  Ticks(12);
  EXPECT_NE(App()->Screen(kSlotQuestBoard), nullptr);

  ASSERT_TRUE(App()->ShowLevelSelect(0));
  Ticks(11);
  Click(CLevelSelectScreen::kMenuId);
  EXPECT_EQ(Selector()->GetPendingCommand(), kAppCmdMainMenu);
  int type = 0;
  GameRun saved;
  // The save can be read back while the selector is still fading out, so it is written on the
  // click and not when the screen changes. Its type says that the run stopped at the level
  // selection, and the level is the one about to be played.
  ASSERT_TRUE(App()->ReadAutoSave(kRunModeQuest, &type, &saved));
  EXPECT_EQ(type, kResumeLevelSelect);
  EXPECT_EQ(saved.level, 7);
  Ticks(12);
  EXPECT_NE(App()->Screen(kSlotMainMenu), nullptr);
}

TEST_F(LevelSelectorTest, TheMenuButtonLeavesOnlyItsPressedLookAndTheSetsGoBack) {
  ASSERT_TRUE(Open(0, 30, 7));
  const SharedImageSet& menu = *App()->SharedImages(CLevelSelectScreen::kMenuSet);
  // The set still counts three frames, but the first two are taken out and null. Code that walks
  // the frames has to check each one, and the button's size has to come from the third.
  ASSERT_EQ(menu.frameCount, 3u);
  EXPECT_EQ(menu.frames[0], nullptr);
  EXPECT_EQ(menu.frames[1], nullptr);
  EXPECT_NE(menu.frames[2], nullptr);
  const WidgetSize size = Selector()->MenuButton()->GetSize();
  EXPECT_EQ(size.width, menu.frames[2]->Width());
  EXPECT_EQ(Selector()->MenuButton()->GetRect().x, 320 - size.width);
  // Placing the screen again deletes nothing twice; drawing skips the missing frames.
  Selector()->SetRect(0, 0, 0, 0);
  Selector()->Draw();
  // The point lies inside the button, which sits in the bottom right corner with its right edge at
  // 320. The press makes the next drawing use the one frame that is left.
  Selector()->MenuButton()->OnPointer(318, 238, kPointerDown);
  Selector()->Draw();
  // The start button's set was never taken outside choose mode: it stays untouched.
  App()->DestroyScreens();
  // A selector that gave this set back without having taken it would push the count below 0, so
  // giving back has to follow the same mode as taking.
  EXPECT_EQ(App()->SharedImages(CLevelSelectScreen::kStartSet)->referenceCount, 0);
  // Once the last user has given a set back its frames are dropped, not merely marked unused. The
  // menu button's set needs this, as two of its frames are gone and a set kept in memory would
  // reach the next selector incomplete.
  for (int set : {5, 6, 35, 36, 37, 38, 39}) {
    EXPECT_EQ(App()->SharedImages(set)->referenceCount, 0) << set;
    EXPECT_EQ(App()->SharedImages(set)->frameCount, 0u) << set;
  }
  // The next selector loads the menu button whole again.
  ASSERT_TRUE(App()->ShowLevelSelect(1));
  EXPECT_NE(App()->SharedImages(CLevelSelectScreen::kMenuSet)->frames[2], nullptr);
  EXPECT_EQ(App()->SharedImages(CLevelSelectScreen::kStartSet)->referenceCount, 1);
}

TEST_F(LevelSelectorTest, TheProgressCodeOpensEveryStage) {
  ASSERT_TRUE(Start(320, 240));
  CGameOptions& options = *App()->GameOptions();
  if (options.CurrentProfile() == nullptr) options.AddProfile();
  // The name has to be in the profile before the selector opens, since opening it is what raises
  // the best level. The size passed keeps the name and its closing zero inside the array.
  std::snprintf(options.CurrentProfile()->name_, CProfile::kNameSize, "%s", "my plum ox");
  options.CurrentProfile()->bestQuestLevel_ = 3;
  App()->NewRun(kRunModeQuest);
  ASSERT_TRUE(App()->ShowLevelSelect(1));
  // The new best level is written to the profile itself, so it outlasts this screen. 125 is five
  // worlds of 25 stages, the highest level there is.
  EXPECT_EQ(options.CurrentProfile()->bestQuestLevel_, 125);
  EXPECT_EQ(Selector()->WorldsOpen(), 5);
}

// Headless frames of the selector on each kind of panel, for a look by eye; written
// only when QUORL_SHOTS_DIR names a folder.
TEST_F(LevelSelectorTest, FramesForALook) {
  const char* dir = std::getenv("QUORL_SHOTS_DIR");
  if (dir == nullptr) GTEST_SKIP() << "QUORL_SHOTS_DIR not set";
  struct Panel {
    int w, h;
  };
  for (const Panel& panel : {Panel{640, 480}, Panel{240, 320}, Panel{176, 220}, Panel{320, 320}, Panel{240, 240}}) {
    for (int choose : {1, 0}) {
      // Level 58 with a best of 60 is stage 8 of world 3, where ten stages are open, so the
      // picture shows open and closed buttons of both rings at once.
      ASSERT_TRUE(Open(choose, 60, 58, panel.w, panel.h));
      std::uint32_t ms = 1000;
      // The clock moves on by 33 ms before each call, from 1033 at the first to 2980 at the
      // sixtieth, which gives the fade-in and the pointers time to finish before the picture is
      // taken.
      for (int i = 0; i < 60; ++i) TickAt(ms += 33);
      // Size and mode both go into the name, as in selector_240x320_go_on.png, so the ten pictures
      // are kept apart.
      const std::string name = std::string(dir) + "/selector_" + std::to_string(panel.w) + "x" +
                               std::to_string(panel.h) + (choose ? "_choose" : "_go_on") + ".png";
      EXPECT_TRUE(host::testing::SavePanelPng(name)) << name;
      Stop();
    }
  }
}

}  // namespace
