// The application commands and the screen switch, with probe screens in every slot.
#include "game/app/screen_switcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/graphics/surface.h"
#include "game/app/game_app.h"
#include "game/app/game_app_fixture.h"
#include "support/engine_fixture.h"

namespace {

// The back buffer's size comes back as "rect 0,0,320,240" in the expected events, because a screen
// is placed over the whole buffer.
constexpr int kBufferWidth = 320;
constexpr int kBufferHeight = 240;

// Runs a real CGameApp whose screens are probes that record being made, set up, initialised,
// placed and deleted. The tests send commands to the application and then read those records, the
// slot in use and the run record.
class ScreenSwitcherTest : public EngineFixture {
 protected:
  void SetUp() override {
    StartHost();
    // The probes must be installed before the application opens a screen, since it makes its
    // screens through these hooks.
    InstallProbeScreens();
    app = std::make_unique<CGameApp>();
    // The application is the root of its own widget tree, so focus and children are asked of it
    // directly.
    app->SetRoot(app.get());
    app->backBuffer_ = app->CreateSurface();
    ASSERT_TRUE(app->backBuffer_->Create(kBufferWidth, kBufferHeight));
  }
  void TearDown() override {
    // Destroying the application deletes the screen still open, so the live count can be checked
    // only after this and before the hooks are reset.
    app.reset();
    EXPECT_EQ(Probes().live, 0) << "every screen is deleted with the application";
    ResetScreenHooks();
  }

  // Runs the run record and a main menu as the starting point of a case.
  void StartOnMainMenu(int mode, int level) {
    // The fields are mode, level, score, lives and rank. 500, 2 and 4 all differ from a new run's
    // 0, 3 and 0, so a reset of the run cannot go unnoticed.
    app->run_ = {mode, level, 500, 2, 4};
    ASSERT_TRUE(app->ShowMainMenu());
    // The menu's own events and its count are dropped, so a case sees what its command caused and
    // nothing earlier.
    Probes().events.clear();
    Probes().made = 0;
  }

  // What the screen of the slot was made or set up with.
  static int ArgOf(CProbeScreen* probe) {
    // A screen that should have been set up but was not gives -100, which no case expects, so a
    // skipped set-up fails the comparison instead of passing as 0.
    switch (probe->slot_) {
      case kSlotQuestBoard:
      case kSlotPatternStage:
      case kSlotWorldMap:
      case kSlotActionBoard: return probe->wasSetUp_ ? probe->setUp_.level : -100;
      case kSlotLevelSelect: return probe->made_.choose;
      case kSlotHighScores: return probe->made_.table;
      case kSlotCredits: return probe->wasSetUp_ ? probe->setUp_.page : -100;
      case kSlotCutscene: return probe->number_;
      default: return 0;
    }
  }

  std::unique_ptr<CGameApp> app;
};

TEST_F(ScreenSwitcherTest, CommandsLeadToTheirScreens) {
  constexpr int kSame = -1;  // the run record stays as it was
  // In these cases a level divisible by 5 leads to the pattern stage and the others to the quest
  // board: 4 and 126 against 5, 10 and 125. Command 1001 shows the level's scene if it has one;
  // with p1 = 1 level 2 skips scene 4, but level 1 still shows scene 1. Commands 1026 to 1028
  // carry a scene number in p1, and 1027 steps back unless that scene opens its chain, so 3 leads
  // to 2 while 6 is replayed.
  struct Case {
    const char* name;
    int mode, level;  // the run before
    int command, p1, p2;
    int slot;  // the one screen after
    int arg;   // level, choose flag, table, page or scene number
    int runLevel;  // kSame, or the new run's level (mode, lives and score reset)
    int runMode;
  } cases[] = {
      {"1004 at level 4 plays the quest board", 0, 4, 1004, 0, 0, kSlotQuestBoard, 4, kSame, 0},
      {"1004 at level 5 plays the pattern stage", 0, 5, 1004, 0, 0, kSlotPatternStage, 5, kSame, 0},
      {"1004 at level 125 plays the pattern stage", 0, 125, 1004, 0, 0, kSlotPatternStage, 125, kSame, 0},
      {"1001 level 1 shows scene 1", 0, 1, 1001, 0, 0, kSlotCutscene, 1, kSame, 0},
      {"1001 level 1 picked still shows scene 1", 0, 1, 1001, 1, 0, kSlotCutscene, 1, kSame, 0},
      {"1001 level 2 shows scene 4", 0, 2, 1001, 0, 0, kSlotCutscene, 4, kSame, 0},
      {"1001 level 2 picked skips its scene", 0, 2, 1001, 1, 0, kSlotQuestBoard, 2, kSame, 0},
      {"1001 level 3 has no scene", 0, 3, 1001, 0, 0, kSlotQuestBoard, 3, kSame, 0},
      {"1001 level 3 picked", 0, 3, 1001, 1, 0, kSlotQuestBoard, 3, kSame, 0},
      {"1001 level 5 picked goes to the pattern stage", 0, 5, 1001, 1, 0, kSlotPatternStage, 5, kSame, 0},
      {"1026 after scene 1 shows scene 2", 0, 1, 1026, 1, 0, kSlotCutscene, 2, kSame, 0},
      {"1026 after scene 2 shows scene 3", 0, 1, 1026, 2, 0, kSlotCutscene, 3, kSame, 0},
      {"1026 after scene 3 starts the stage", 0, 1, 1026, 3, 0, kSlotQuestBoard, 1, kSame, 0},
      {"1026 after scene 13 shows scene 14", 0, 126, 1026, 13, 0, kSlotCutscene, 14, kSame, 0},
      {"1026 after scene 7 starts the stage", 0, 6, 1026, 7, 0, kSlotQuestBoard, 6, kSame, 0},
      {"1027 before scene 1 replays it", 0, 1, 1027, 1, 0, kSlotCutscene, 1, kSame, 0},
      {"1027 before scene 3 goes back to 2", 0, 1, 1027, 3, 0, kSlotCutscene, 2, kSame, 0},
      {"1027 before scene 14 goes back to 13", 0, 126, 1027, 14, 0, kSlotCutscene, 13, kSame, 0},
      {"1027 before scene 6 replays it", 0, 5, 1027, 6, 0, kSlotCutscene, 6, kSame, 0},
      {"1028 after scene 13 shows scene 14", 0, 126, 1028, 13, 0, kSlotCutscene, 14, kSame, 0},
      {"1028 after scene 14 shows the Quest scores", 0, 126, 1028, 14, 0, kSlotHighScores, 0, kSame, 0},
      {"1028 after scene 6 starts the pattern stage", 0, 5, 1028, 6, 0, kSlotPatternStage, 5, kSame, 0},
      {"1022 new Action run", 0, 9, 1022, 0, 0, kSlotActionBoard, 1, 1, 1},
      {"1022 next level keeps the run", 1, 7, 1022, 1, 0, kSlotActionBoard, 7, kSame, 1},
      {"1022 replay keeps the run", 1, 7, 1022, 2, 0, kSlotActionBoard, 7, kSame, 1},
      {"1018 new Action run", 0, 9, 1018, 0, 0, kSlotActionBoard, 1, 1, 1},
      {"1009 Quest table first", 0, 3, 1009, 0, 0, kSlotHighScores, 0, kSame, 0},
      {"1009 Action table first", 1, 3, 1009, 1, 0, kSlotHighScores, 1, kSame, 1},
      {"1000 new Quest run chooses its stage", 1, 9, 1000, 0, 0, kSlotLevelSelect, 1, 1, 0},
      {"1000 continue", 0, 9, 1000, 1, 0, kSlotLevelSelect, 0, kSame, 0},
      {"1000 replay opens the stage directly", 0, 7, 1000, 2, 0, kSlotQuestBoard, 7, kSame, 0},
      {"1000 replay of a pattern stage", 0, 10, 1000, 2, 0, kSlotPatternStage, 10, kSame, 0},
      {"1013 new Quest run", 1, 9, 1013, 0, 0, kSlotLevelSelect, 1, 1, 0},
      {"1002 after loading", 0, 1, 1002, 0, 0, kSlotMainMenu, 0, kSame, 0},
      {"1003 main menu", 0, 1, 1003, 0, 0, kSlotMainMenu, 0, kSame, 0},
      {"1005 world map at the run's level", 0, 26, 1005, 0, 0, kSlotWorldMap, 26, kSame, 0},
      {"1011 credits page 2", 0, 1, 1011, 2, 0, kSlotCredits, 2, kSame, 0},
      {"1012 help", 0, 1, 1012, 0, 0, kSlotHelp, 0, kSame, 0},
      {"1023 well done", 1, 131, 1023, 0, 0, kSlotWellDone, 0, kSame, 1},
      {"1025 scene 9", 0, 26, 1025, 9, 0, kSlotCutscene, 9, kSame, 0},
      {"1014 without a save reopens the main menu", 0, 4, 1014, 0, 0, kSlotMainMenu, 0, kSame, 0},
      {"1019 without a save reopens the main menu", 1, 4, 1019, 0, 0, kSlotMainMenu, 0, kSame, 1},
  };
  for (const Case& c : cases) {
    StartOnMainMenu(c.mode, c.level);
    // The sender is the screen the switch deletes, so the pointer must not be used once OnCommand
    // has returned.
    CWidget* sender = app->Screen(kSlotMainMenu);
    EXPECT_TRUE(app->OnCommand(sender, c.command, c.p1, c.p2)) << c.name;
    // A wrong slot has to stop the test here, because ArgOf below needs the probe that lies in the
    // expected slot.
    ASSERT_EQ(CurrentSlot(*app), c.slot) << c.name;
    EXPECT_EQ(Probes().live, 1) << c.name;
    EXPECT_EQ(app->GetChildCount(), 1) << c.name;
    EXPECT_EQ(app->GetFocus(), app->Screen(c.slot)) << c.name;
    EXPECT_EQ(ArgOf(Probe(*app, c.slot)), c.arg) << c.name;
    const GameRun& run = app->run_;
    // A command that continues a run must leave its level, lives and score alone; one that starts
    // a run must reset them together with the rank.
    if (c.runLevel == kSame) {
      EXPECT_EQ(run.level, c.level) << c.name;
      EXPECT_EQ(run.lives, 2) << c.name;
      EXPECT_EQ(run.score, 500) << c.name;
    } else {
      EXPECT_EQ(run.level, c.runLevel) << c.name;
      EXPECT_EQ(run.lives, 3) << c.name;
      EXPECT_EQ(run.score, 0) << c.name;
      EXPECT_EQ(run.rank, 0) << c.name;
    }
    EXPECT_EQ(run.mode, c.runMode) << c.name;
    EXPECT_FALSE(app->quit_) << c.name;
    EXPECT_TRUE(host::testing::Recorded().messageBoxes.empty()) << c.name;
  }
}

// 1006 and 1024 lie inside the range 1000 to 1028 but are left to others, so OnCommand returns
// false for them just as for 999 and 1029. The click 502 is reported as handled although nothing
// happens.
TEST_F(ScreenSwitcherTest, CommandsOutsideTheTableAndStrayClicksChangeNothing) {
  struct Case {
    const char* name;
    int command;
    bool handled;
  } cases[] = {
      {"a click no screen took", 502, true},
      {"keyboard command", 1006, false},
      {"pop-up command", 1024, false},
      {"below the range", 999, false},
      {"above the range", 1029, false},
  };
  for (const Case& c : cases) {
    StartOnMainMenu(0, 3);
    CWidget* before = app->Screen(kSlotMainMenu);
    EXPECT_EQ(app->OnCommand(before, c.command, 0, 0), c.handled) << c.name;
    EXPECT_EQ(app->Screen(kSlotMainMenu), before) << c.name;
    // The pointer alone would not prove that the menu stayed, since a new screen could get the
    // same address; the count of screens made settles it.
    EXPECT_EQ(Probes().made, 0) << c.name;
    EXPECT_EQ(CurrentSlot(*app), kSlotMainMenu) << c.name;
  }
}

TEST_F(ScreenSwitcherTest, SwitchMakesSetsUpInitialisesAndPlacesInThatOrder) {
  StartOnMainMenu(0, 7);
  ASSERT_TRUE(app->OnCommand(app->Screen(kSlotMainMenu), 1004, 0, 0));
  // The old screen is deleted before the new one is made, so two screens are not alive together.
  // Set-up hands over the level before Init can need it, and the rectangle comes last.
  const std::vector<std::string> expected = {"main menu delete", "quest board make", "quest board setup",
                                             "quest board init", "quest board rect 0,0,320,240"};
  EXPECT_EQ(Probes().events, expected);
}

TEST_F(ScreenSwitcherTest, ScreenLeavingThroughItsFadeIsDeletedInsideItsOwnTick) {
  ASSERT_TRUE(app->ShowLoadingScreen());
  CProbeScreen* loading = Probe(*app, kSlotLoading);
  while (loading->fade_.IsFading()) app->Frame();
  // The fade-in is over by now, so the frames counted below belong to the fade-out alone.
  loading->Leave(kAppCmdLoaded);
  int frames = 0;
  // The limit of 100 ends the loop if the command is never sent. After a successful switch the
  // loading pointer refers to a deleted screen.
  while (app->Screen(kSlotMainMenu) == nullptr && frames < 100) {
    app->Frame();  // the old screen is freed inside this tick; the sanitizer sees any later use
    ++frames;
  }
  // The white level starts at 1 and rises by 24 a frame: 241 after ten frames, then 255 on the
  // eleventh.
  EXPECT_EQ(frames, 11) << "the command goes out when the fade-out reaches white";
  EXPECT_EQ(Probes().live, 1);
  EXPECT_EQ(CurrentSlot(*app), kSlotMainMenu);

  // The new screen starts white and fades in on the following frames.
  CProbeScreen* menu = Probe(*app, kSlotMainMenu);
  // The menu was made during a frame but must not be ticked in that same frame, or its first
  // visible level would be 231 instead of 255.
  EXPECT_EQ(menu->ticks_, 0);
  EXPECT_EQ(menu->fade_.WhiteLevel(), 255);
  app->Frame();
  EXPECT_EQ(menu->fade_.WhiteLevel(), 231);
  // Ten more frames make eleven ticks in all, the length of a complete fade-in.
  for (int i = 0; i < 10; ++i) app->Frame();
  EXPECT_EQ(menu->fade_.WhiteLevel(), 0);
}

TEST_F(ScreenSwitcherTest, CutsceneChainPlaysThroughToTheFirstStage) {
  StartOnMainMenu(0, 1);
  // p1 = 1 marks a picked level, which at level 1 does not skip the opening scenes.
  ASSERT_TRUE(app->OnCommand(app->Screen(kSlotMainMenu), 1001, 1, 0));
  std::vector<int> scenes;
  for (int step = 0; step < 10 && CurrentSlot(*app) == kSlotCutscene; ++step) {
    CProbeScreen* scene = Probe(*app, kSlotCutscene);
    scenes.push_back(scene->number_);
    EXPECT_EQ(scene->script_, "scene" + std::to_string(scene->number_) + ".txt");
    // The old scene is freed inside a frame and the next one may take its address: wait on the
    // count of screens made, never on the pointer.
    const int made = Probes().made;
    // The scene passes its own number along, from which the application works out the next one. It
    // is still fading in when told to leave, so the hand-over takes both fades, about 22 frames,
    // well inside the limit.
    scene->Leave(kAppCmdCutsceneNext, scene->number_, 0);
    for (int frames = 0; Probes().made == made && frames < 100; ++frames) app->Frame();
    ASSERT_GT(Probes().made, made) << "scene " << scenes.back() << " never handed over";
  }
  EXPECT_EQ(scenes, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(CurrentSlot(*app), kSlotQuestBoard);
}

// A scene whose Init fails is treated as if it had played to its end: the chain goes on to the
// stage or the high scores and does not fall back to the main menu.
TEST_F(ScreenSwitcherTest, ASceneThatCannotStartActsAsItsEnd) {
  struct Case {
    const char* name;
    int level;
    int scene;
    int slot;
  } cases[] = {
      {"an opening scene goes on to the stage", 1, 2, kSlotQuestBoard},
      {"a number without a script goes on to the stage", 3, 15, kSlotQuestBoard},
      {"the last scene goes on to the high scores", 126, 14, kSlotHighScores},
  };
  for (const Case& c : cases) {
    // The application is shared by the cases, and the one before left the cut-scenes failing, so
    // screens and probes are set up afresh.
    app->DestroyScreens();
    InstallProbeScreens();
    StartOnMainMenu(0, c.level);
    Probes().failInit[kSlotCutscene] = true;
    EXPECT_TRUE(app->OnCommand(app->Screen(kSlotMainMenu), kAppCmdCutscene, c.scene, 0)) << c.name;
    EXPECT_EQ(CurrentSlot(*app), c.slot) << c.name;
    EXPECT_FALSE(app->quit_) << c.name;
  }
  // Scene 13 failing still tries 14 before the high scores.
  app->DestroyScreens();
  InstallProbeScreens();
  StartOnMainMenu(0, 126);
  Probes().failInit[kSlotCutscene] = true;
  Probes().events.clear();
  app->OnCommand(app->Screen(kSlotMainMenu), kAppCmdCutscene, 13, 0);
  // Two attempts are expected, one for scene 13 and one for 14; both fail before the high scores
  // open.
  EXPECT_EQ(std::count(Probes().events.begin(), Probes().events.end(), std::string("cut-scene init")), 2);
  EXPECT_EQ(CurrentSlot(*app), kSlotHighScores);
}

TEST_F(ScreenSwitcherTest, FailedInitDeletesTheScreenAndFallsBackToTheMainMenu) {
  StartOnMainMenu(0, 1);
  Probes().failInit[kSlotHelp] = true;
  // The command counts as handled even though its screen could not start.
  EXPECT_TRUE(app->OnCommand(app->Screen(kSlotMainMenu), 1012, 0, 0));
  // The old menu is already gone when the help screen fails, so the way back is a newly made main
  // menu. The failed screen is deleted before that menu is made, and it gets no rectangle.
  const std::vector<std::string> expected = {"main menu delete", "help screen make", "help screen init",
                                             "help screen delete", "main menu make", "main menu init",
                                             "main menu rect 0,0,320,240"};
  EXPECT_EQ(Probes().events, expected);
  EXPECT_EQ(CurrentSlot(*app), kSlotMainMenu);
  EXPECT_EQ(Probes().live, 1);
  EXPECT_FALSE(app->quit_);
  EXPECT_TRUE(host::testing::Recorded().messageBoxes.empty());
}

// The main menu is the last resort. Another screen that fails leads back to it without a message,
// but when the menu itself cannot open, the application is left without a screen, shows one
// message box and sets quit_.
TEST_F(ScreenSwitcherTest, FailedSwitchesWithoutAWayBackEndTheGameWithAMessage) {
  struct Case {
    const char* name;
    int command, p1;
    void (*spoil)();
    bool fallsBack;
  } cases[] = {
      {"a screen class that does not exist", 1005, 0,
       [] { InstalledScreenHooks().classes[kSlotWorldMap] = ScreenClass(); }, true},
      {"the main menu fails too", 1012, 0,
       [] {
         Probes().failInit[kSlotHelp] = true;
         Probes().failInit[kSlotMainMenu] = true;
       },
       false},
      {"the main menu itself fails", 1003, 0, [] { Probes().failInit[kSlotMainMenu] = true; }, false},
      {"credits again after a failing main menu", 1010, 0, [] { Probes().failInit[kSlotMainMenu] = true; }, false},
  };
  for (const Case& c : cases) {
    app->DestroyScreens();
    InstallProbeScreens();
    // quit_ and the recorded message boxes outlast a case, so both are cleared before the next
    // one.
    app->quit_ = false;
    host::testing::Recorded().messageBoxes.clear();
    StartOnMainMenu(0, 1);
    // The fault comes after the starting menu is open; several cases make the main menu fail, and
    // StartOnMainMenu could not succeed with that in place.
    c.spoil();
    EXPECT_TRUE(app->OnCommand(app->Screen(kSlotMainMenu), c.command, c.p1, 0)) << c.name;
    if (c.fallsBack) {
      EXPECT_EQ(CurrentSlot(*app), kSlotMainMenu) << c.name;
      EXPECT_FALSE(app->quit_) << c.name;
      EXPECT_TRUE(host::testing::Recorded().messageBoxes.empty()) << c.name;
    } else {
      EXPECT_EQ(CurrentSlot(*app), -1) << c.name;
      EXPECT_EQ(app->GetChildCount(), 0) << c.name;
      EXPECT_TRUE(app->quit_) << c.name;
      // One message even in the help case, where two screens fail one after the other.
      EXPECT_EQ(host::testing::Recorded().messageBoxes.size(), 1u) << c.name;
      // Command 1010 reopens the credits on the new menu, so without a menu this step must be left
      // out.
      EXPECT_EQ(Probes().creditsReopened, 0) << c.name;
    }
    EXPECT_LE(Probes().live, 1) << c.name;
  }
}

TEST_F(ScreenSwitcherTest, BackFromCreditsReopensTheCreditsPageOnTheNewMainMenu) {
  ASSERT_TRUE(app->ShowCredits(1));
  EXPECT_TRUE(app->OnCommand(app->Screen(kSlotCredits), 1010, 0, 0));
  EXPECT_EQ(CurrentSlot(*app), kSlotMainMenu);
  // The credits here are a page of the main menu, counted by the probe, and not the separate
  // credits screen, which the switch has left.
  EXPECT_EQ(Probes().creditsReopened, 1);
}

TEST_F(ScreenSwitcherTest, StartUpShowsTheLoadingScreenOrFails) {
  EXPECT_TRUE(app->ShowLoadingScreen());
  EXPECT_EQ(CurrentSlot(*app), kSlotLoading);
  // With the class removed the second call cannot make a screen, yet the loading screen already
  // open is deleted first, so no slot is in use afterwards.
  InstalledScreenHooks().classes[kSlotLoading] = ScreenClass();
  EXPECT_FALSE(app->ShowLoadingScreen());
  EXPECT_EQ(CurrentSlot(*app), -1);
  EXPECT_FALSE(app->quit_) << "start-up reports the failure itself";
}

TEST_F(ScreenSwitcherTest, NewRunStartsAtLevelOneWithThreeLives) {
  for (int mode : {0, 1}) {
    // Each field starts with a value other than the expected one, including the opposite mode and
    // -1 lives, so a field that NewRun missed would show.
    app->run_ = {1 - mode, 77, 900, -1, 6};
    app->NewRun(mode);
    EXPECT_EQ(app->run_.mode, mode);
    EXPECT_EQ(app->run_.level, 1);
    EXPECT_EQ(app->run_.score, 0);
    EXPECT_EQ(app->run_.lives, 3);
    EXPECT_EQ(app->run_.rank, 0);
  }
}

TEST_F(ScreenSwitcherTest, DestroyScreensEmptiesEverySlot) {
  ASSERT_TRUE(app->ShowHelp());
  app->DestroyScreens();
  EXPECT_EQ(CurrentSlot(*app), -1);
  EXPECT_EQ(app->GetChildCount(), 0);
  // The focus was on the deleted screen and must be cleared with it, or it would point to freed
  // memory.
  EXPECT_EQ(app->GetFocus(), nullptr);
  // A second call finds no screens and must do nothing, as when the application is destroyed after
  // its screens are already gone.
  app->DestroyScreens();
  EXPECT_EQ(Probes().live, 0);
}

}  // namespace
