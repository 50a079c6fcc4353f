// The whole screen flow of the real game in one table: every screen made by the real
// factories through the application's switcher, left the way a player leaves it (a
// button, a key, a tap, a won or lost stage), and the screen that follows with what it
// was opened for. From the table's edges every screen must find its way back to the
// main menu or out of the game.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <set>
#include <string>
#include <utility>

#include "frontend/credits_screen.h"
#include "frontend/cutscene_screen.h"
#include "frontend/help_screen.h"
#include "frontend/high_score_screen.h"
#include "frontend/level_selector.h"
#include "frontend/well_done_screen.h"
#include "frontend/world_map_screen.h"
#include "game/play/action_screen.h"
#include "game/play/pattern_stage.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/frontend/main_menu_fixture.h"

namespace {

constexpr int kQuit = -3;  // the game asked to end

// Button ids of the main menu's pages.
constexpr int kMenuPlay = 154;
constexpr int kMenuMore = 156;
constexpr int kMenuHighScores = 158;
constexpr int kMenuHelp = 159;
constexpr int kMenuQuit = 160;
constexpr int kMoreCredits = 191;
constexpr int kCreditsFirst = 207;
constexpr int kPlayResumeQuest = 219;
constexpr int kPlayNewQuest = 220;
constexpr int kPlayResumeAction = 227;
constexpr int kPlayNewAction = 228;

// Every screen the real factories make is counted on its way out of the factory, so a
// screen that follows one of its own slot (the next Action level, a stage played again)
// shows as one more screen made, never by comparing addresses.
int gMade = 0;
ScreenClass gRealClasses[kScreenSlotCount];
CWidget* (*gRealCutscene)(CGameApp&, const CString&, int) = nullptr;

template <int kSlot>
CWidget* CountedCreate(CGameApp& app, const ScreenArgs& args) {
  ++gMade;
  return gRealClasses[kSlot].create(app, args);
}

template <int... kSlots>
void CountEveryFactory(std::integer_sequence<int, kSlots...>) {
  ScreenHooks& hooks = InstalledScreenHooks();
  ((gRealClasses[kSlots] = hooks.classes[kSlots], hooks.classes[kSlots].create = CountedCreate<kSlots>), ...);
  gRealCutscene = hooks.createCutscene;
  hooks.createCutscene = [](CGameApp& app, const CString& script, int number) {
    ++gMade;
    return gRealCutscene(app, script, number);
  };
}

class ScreenFlowTest : public MainMenuFixture, public ::testing::WithParamInterface<MenuPanel> {
 protected:
  void SetUp() override {
    MainMenuFixture::SetUp();
    InstallScreens();  // the real loading screen too: start-up is the first case
    CountEveryFactory(std::make_integer_sequence<int, kScreenSlotCount>());
    gMade = 0;
  }

 public:
  using MainMenuFixture::Tap;
  using RealGameFixture::App;
  using RealGameFixture::Back;

  void Frames(int n) {
    for (int i = 0; i < n; ++i) App()->Frame();
  }
  // A device key pressed and released, as the frame loop hands it on.
  void KeyPress(int code) { Press(code); }
  void TapAt(int x, int y) {
    Pointer(x, y, kPointerDown);
    Pointer(x, y, kPointerUp);
  }
  // Taps the control with the id anywhere under the screen.
  bool TapId(CWidget* under, int id) {
    CWidget* control = FindDeep(under, id);
    if (control == nullptr) return false;
    Tap(control);
    return true;
  }
  static CWidget* FindDeep(CWidget* under, int id) {
    if (under == nullptr) return nullptr;
    for (int i = 0; i < under->GetChildCount(); ++i) {
      CWidget* child = under->ChildAt(i);
      if (child == nullptr) continue;
      if (child->GetId() == id) return child;
      if (CWidget* found = FindDeep(child, id)) return found;
    }
    return nullptr;
  }
  // The rows of the main menu, one page after another.
  void MenuRows(std::initializer_list<int> ids) {
    for (int id : ids) {
      Choose(id, Drive::kStylus);
      Frames(2);
    }
  }
  CGameScreen* Board(int slot) { return dynamic_cast<CGameScreen*>(App()->Screen(slot)); }
  CPatternStage* Stage() { return dynamic_cast<CPatternStage*>(App()->Screen(kSlotPatternStage)); }
  // Frames until the board takes play (its fade-in done); false when it never does.
  bool UntilPlay(int slot) {
    for (int i = 0; i < 200 && Board(slot) != nullptr && Board(slot)->gameState_ != kGameStatePlay; ++i) Frames(1);
    return Board(slot) != nullptr && Board(slot)->gameState_ == kGameStatePlay;
  }
  // The board's stage won or a life lost, and the end panel left by the player once
  // it takes input.
  void EndBoard(int slot, bool won) {
    ASSERT_TRUE(UntilPlay(slot));
    if (won) {
      Board(slot)->LevelComplete();
    } else {
      Board(slot)->LoseLife();
    }
    Frames(90);
    KeyPress(kKeySelect);
  }
  // The in-game menu opened by the pause notification and left with its main-menu row.
  void QuitThroughInGameMenu(int slot) {
    ASSERT_TRUE(slot == kSlotPatternStage || UntilPlay(slot));
    Frames(20);
    App()->OnPause();
    CWidget* page = slot == kSlotPatternStage ? Stage()->MenuPage() : Board(slot)->MenuPage();
    ASSERT_NE(page, nullptr);
    Tap(page->FindChildById(kItemMainMenu));
  }
  // An auto-save of the mode's board at the level, left with the main menu in front.
  void SaveARun(int mode, int level) {
    App()->Run() = GameRun{mode, level, 700, 2, 0};
    const int slot = mode == kRunModeQuest ? kSlotQuestBoard : kSlotActionBoard;
    App()->OnCommand(App(), mode == kRunModeQuest ? kAppCmdPlayStage : kAppCmdActionRun, 1, 0);
    ASSERT_TRUE(UntilPlay(slot));
    ASSERT_TRUE(App()->SaveRun());
    ASSERT_TRUE(OpenMenu());
    App()->Run() = GameRun{1 - mode, 40, 0, 3, 0};  // the resume must bring the saved run back
  }

  // What the screen in the slot shows of what it was opened for.
  int Detail(int slot) {
    CWidget* screen = App()->Screen(slot);
    switch (slot) {
      case kSlotQuestBoard:
      case kSlotPatternStage:
      case kSlotActionBoard:
      case kSlotWorldMap: return App()->Run().level;
      case kSlotLevelSelect: return static_cast<CLevelSelectScreen*>(screen)->ChooseMode() ? 1 : 0;
      case kSlotHighScores: return static_cast<CHighScoreScreen*>(screen)->ShownTable();
      case kSlotCredits: return static_cast<CCreditsScreen*>(screen)->Page();
      case kSlotCutscene: return static_cast<CCutsceneScreen*>(screen)->Number();
      case kSlotMainMenu: return PageHas(kCreditsFirst) ? 1 : 0;  // back on the credits page
      default: return 0;
    }
  }
};

using Act = void (*)(ScreenFlowTest&);

struct Case {
  const char* name;
  int from;          // the screen the case starts on
  GameRun run;       // the run record when it opens
  int open, openP1;  // the command that opens it (start-up for the loading screen)
  Act act;           // what the player does there
  int command;       // the command the screen leaves with (0: sent at once, or none)
  int to;            // the screen after, or kQuit
  int detail;        // level, choose flag, table, credits page, scene, or the credits page open
};

constexpr GameRun kQuest3 = {kRunModeQuest, 3, 500, 2, 0};

const Case kCases[] = {
    // Start-up.
    {"loading leads to the main menu", kSlotLoading, {}, 0, 0, [](ScreenFlowTest&) {}, 0, kSlotMainMenu, 0},
    // The main menu.
    {"main menu: high scores", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0,
     [](ScreenFlowTest& t) { t.MenuRows({kMenuHighScores}); }, kAppCmdHighScores, kSlotHighScores, 0},
    {"main menu: help", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0, [](ScreenFlowTest& t) { t.MenuRows({kMenuHelp}); },
     kAppCmdHelp, kSlotHelp, 0},
    {"main menu: credits 1", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0,
     [](ScreenFlowTest& t) { t.MenuRows({kMenuMore, kMoreCredits, kCreditsFirst}); }, kAppCmdCredits, kSlotCredits, 0},
    {"main menu: credits 3", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0,
     [](ScreenFlowTest& t) { t.MenuRows({kMenuMore, kMoreCredits, kCreditsFirst + 2}); }, kAppCmdCredits, kSlotCredits,
     2},
    {"main menu: new Quest run chooses its stage", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0,
     [](ScreenFlowTest& t) { t.MenuRows({kMenuPlay, kPlayNewQuest}); }, kAppCmdNewQuest, kSlotLevelSelect, 1},
    {"main menu: new Action run", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0,
     [](ScreenFlowTest& t) { t.MenuRows({kMenuPlay, kPlayNewAction}); }, kAppCmdNewAction, kSlotActionBoard, 1},
    {"main menu: continue the saved Quest stage", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0,
     [](ScreenFlowTest& t) {
       t.SaveARun(kRunModeQuest, 4);
       t.MenuRows({kMenuPlay, kPlayResumeQuest});
     },
     kAppCmdResumeQuest, kSlotQuestBoard, 4},
    {"main menu: continue the saved Action level", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0,
     [](ScreenFlowTest& t) {
       t.SaveARun(kRunModeAction, 7);
       t.MenuRows({kMenuPlay, kPlayResumeAction});
     },
     kAppCmdResumeAction, kSlotActionBoard, 7},
    // Help, high scores, credits: back to the main menu.
    {"help: menu button of the second topic", kSlotHelp, kQuest3, kAppCmdHelp, 0,
     [](ScreenFlowTest& t) {
       ASSERT_TRUE(t.TapId(t.App()->Screen(kSlotHelp), CHelpScreen::kNextId));
       ASSERT_TRUE(t.TapId(t.App()->Screen(kSlotHelp), CHelpScreen::kMenuId));
     },
     kAppCmdMainMenu, kSlotMainMenu, 0},
    {"help: on past the last topic", kSlotHelp, kQuest3, kAppCmdHelp, 0,
     [](ScreenFlowTest& t) {
       for (int topic = 0; topic < CHelpScreen::kTopicCount; ++topic) {
         ASSERT_TRUE(t.TapId(t.App()->Screen(kSlotHelp), CHelpScreen::kNextId));
       }
     },
     kAppCmdMainMenu, kSlotMainMenu, 0},
    {"help: back from the first topic", kSlotHelp, kQuest3, kAppCmdHelp, 0,
     [](ScreenFlowTest& t) { ASSERT_TRUE(t.TapId(t.App()->Screen(kSlotHelp), CHelpScreen::kPreviousId)); },
     kAppCmdMainMenu, kSlotMainMenu, 0},
    {"high scores: menu button", kSlotHighScores, kQuest3, kAppCmdHighScores, 1,
     [](ScreenFlowTest& t) { ASSERT_TRUE(t.TapId(t.App()->Screen(kSlotHighScores), CHighScoreScreen::kMenuId)); },
     kAppCmdMainMenu, kSlotMainMenu, 0},
    {"credits: back opens the credits page again", kSlotCredits, kQuest3, kAppCmdCredits, 1,
     [](ScreenFlowTest& t) { ASSERT_TRUE(t.TapId(t.App()->Screen(kSlotCredits), CCreditsScreen::kBackId)); },
     kAppCmdBackToCredits, kSlotMainMenu, 1},
    // The level selector.
    {"selector: a new run's first stage shows its opening scene", kSlotLevelSelect, kQuest3, kAppCmdQuestRun, 0,
     [](ScreenFlowTest& t) {
       auto* selector = static_cast<CLevelSelectScreen*>(t.App()->Screen(kSlotLevelSelect));
       t.Tap(selector->StartButton());
     },
     kAppCmdStartStage, kSlotCutscene, kCutsceneStart1},
    {"selector: going on to a stage with a scene", kSlotLevelSelect, {kRunModeQuest, 6, 500, 2, 0}, kAppCmdQuestRun, 1,
     [](ScreenFlowTest& t) { t.KeyPress(kKeySelect); }, kAppCmdStartStage, kSlotCutscene, kCutsceneForest3},
    {"selector: going on to a stage without one", kSlotLevelSelect, kQuest3, kAppCmdQuestRun, 1,
     [](ScreenFlowTest& t) { t.TapAt(t.Back().Width() / 2, t.Back().Height() / 2); },
     kAppCmdStartStage, kSlotQuestBoard, 3},
    {"selector: menu button", kSlotLevelSelect, kQuest3, kAppCmdQuestRun, 1,
     [](ScreenFlowTest& t) {
       auto* selector = static_cast<CLevelSelectScreen*>(t.App()->Screen(kSlotLevelSelect));
       t.Tap(selector->MenuButton());
     },
     kAppCmdMainMenu, kSlotMainMenu, 0},
    // Cut-scenes: previous (left), next (right), end (select or a tap).
    {"scene 1 next", kSlotCutscene, {kRunModeQuest, 1, 0, 3, 0}, kAppCmdCutscene, 1,
     [](ScreenFlowTest& t) { t.KeyPress(kKeyRight); }, kAppCmdCutsceneNext, kSlotCutscene, 2},
    {"scene 1 end starts the first stage", kSlotCutscene, {kRunModeQuest, 1, 0, 3, 0}, kAppCmdCutscene, 1,
     [](ScreenFlowTest& t) { t.KeyPress(kKeySelect); }, kAppCmdCutsceneEnd, kSlotQuestBoard, 1},
    {"scene 2 previous", kSlotCutscene, {kRunModeQuest, 1, 0, 3, 0}, kAppCmdCutscene, 2,
     [](ScreenFlowTest& t) { t.KeyPress(kKeyLeft); }, kAppCmdCutscenePrevious, kSlotCutscene, 1},
    {"scene 2 next", kSlotCutscene, {kRunModeQuest, 1, 0, 3, 0}, kAppCmdCutscene, 2,
     [](ScreenFlowTest& t) { t.KeyPress(kKeyRight); }, kAppCmdCutsceneNext, kSlotCutscene, 3},
    {"scene 3 previous", kSlotCutscene, {kRunModeQuest, 1, 0, 3, 0}, kAppCmdCutscene, 3,
     [](ScreenFlowTest& t) { t.KeyPress(kKeyLeft); }, kAppCmdCutscenePrevious, kSlotCutscene, 2},
    {"scene 3 end", kSlotCutscene, {kRunModeQuest, 1, 0, 3, 0}, kAppCmdCutscene, 3,
     [](ScreenFlowTest& t) { t.KeyPress(kKeySelect); }, kAppCmdCutsceneEnd, kSlotQuestBoard, 1},
    {"scene 4 tapped away starts stage 2", kSlotCutscene, {kRunModeQuest, 2, 0, 3, 0}, kAppCmdCutscene, 4,
     [](ScreenFlowTest& t) { t.TapAt(5, 5); }, kAppCmdCutsceneEnd, kSlotQuestBoard, 2},
    {"scene 6 end starts the first pattern stage", kSlotCutscene, {kRunModeQuest, 5, 0, 3, 0}, kAppCmdCutscene, 6,
     [](ScreenFlowTest& t) { t.KeyPress(kKeySelect); }, kAppCmdCutsceneEnd, kSlotPatternStage, 5},
    {"map scene 9 end starts stage 26", kSlotCutscene, {kRunModeQuest, 26, 0, 3, 0}, kAppCmdCutscene, 9,
     [](ScreenFlowTest& t) { t.KeyPress(kKeySelect); }, kAppCmdCutsceneEnd, kSlotQuestBoard, 26},
    {"scene 13 next", kSlotCutscene, {kRunModeQuest, 126, 0, 3, 0}, kAppCmdCutscene, 13,
     [](ScreenFlowTest& t) { t.KeyPress(kKeyRight); }, kAppCmdCutsceneNext, kSlotCutscene, 14},
    {"scene 13 end still shows 14", kSlotCutscene, {kRunModeQuest, 126, 0, 3, 0}, kAppCmdCutscene, 13,
     [](ScreenFlowTest& t) { t.KeyPress(kKeySelect); }, kAppCmdCutsceneEnd, kSlotCutscene, 14},
    {"scene 14 previous", kSlotCutscene, {kRunModeQuest, 126, 0, 3, 0}, kAppCmdCutscene, 14,
     [](ScreenFlowTest& t) { t.KeyPress(kKeyLeft); }, kAppCmdCutscenePrevious, kSlotCutscene, 13},
    {"scene 14 end shows the Quest scores", kSlotCutscene, {kRunModeQuest, 126, 0, 3, 0}, kAppCmdCutscene, 14,
     [](ScreenFlowTest& t) { t.KeyPress(kKeySelect); }, kAppCmdCutsceneEnd, kSlotHighScores, 0},
    // The Quest board.
    {"quest board: won goes to the selector", kSlotQuestBoard, kQuest3, kAppCmdPlayStage, 0,
     [](ScreenFlowTest& t) { t.EndBoard(kSlotQuestBoard, true); },
     kAppCmdQuestRun, kSlotLevelSelect, 0},
    {"quest board: a lost life plays the stage again", kSlotQuestBoard, kQuest3, kAppCmdPlayStage, 0,
     [](ScreenFlowTest& t) { t.EndBoard(kSlotQuestBoard, false); },
     kAppCmdQuestRun, kSlotQuestBoard, 3},
    {"quest board: game over shows the Quest scores", kSlotQuestBoard, {kRunModeQuest, 3, 500, 0, 0},
     kAppCmdPlayStage, 0,
     [](ScreenFlowTest& t) { t.EndBoard(kSlotQuestBoard, false); },
     kAppCmdHighScores, kSlotHighScores, 0},
    {"quest board: in-game menu", kSlotQuestBoard, kQuest3, kAppCmdPlayStage, 0,
     [](ScreenFlowTest& t) { t.QuitThroughInGameMenu(kSlotQuestBoard); }, kAppCmdMainMenu, kSlotMainMenu, 0},
    // The pattern stage and the world map after it.
    {"pattern stage: done goes to the map", kSlotPatternStage, {kRunModeQuest, 5, 500, 2, 0}, kAppCmdPlayStage, 0,
     [](ScreenFlowTest& t) {
       t.Frames(20);
       t.Stage()->Complete();
       for (int i = 0; i < 300 && t.Stage() != nullptr && t.Stage()->GetPendingCommand() == 0; ++i) t.Frames(1);
     },
     kAppCmdWorldMap, kSlotWorldMap, 6},
    {"pattern stage: in-game menu", kSlotPatternStage, {kRunModeQuest, 10, 500, 2, 0}, kAppCmdPlayStage, 0,
     [](ScreenFlowTest& t) { t.QuitThroughInGameMenu(kSlotPatternStage); }, kAppCmdMainMenu, kSlotMainMenu, 0},
    {"world map goes on to the selector", kSlotWorldMap, {kRunModeQuest, 6, 500, 2, 0}, kAppCmdWorldMap, 0,
     [](ScreenFlowTest& t) {
       auto* map = static_cast<CWorldMapScreen*>(t.App()->Screen(kSlotWorldMap));
       for (int i = 0; i < 600 && !map->Ready(); ++i) t.Frames(1);
       t.TapAt(30, 30);
     },
     kAppCmdQuestRun, kSlotLevelSelect, 0},
    {"world map after the last stage shows the closing scene", kSlotWorldMap, {kRunModeQuest, 126, 500, 2, 0},
     kAppCmdWorldMap, 0,
     [](ScreenFlowTest& t) {
       auto* map = static_cast<CWorldMapScreen*>(t.App()->Screen(kSlotWorldMap));
       for (int i = 0; i < 900 && !map->Ready(); ++i) t.Frames(1);
       t.KeyPress(kKeySelect);
     },
     kAppCmdCutscene, kSlotCutscene, 13},
    // The Action board and the screen after its last level.
    {"action board: won goes to the next level", kSlotActionBoard, {kRunModeAction, 7, 500, 2, 0}, kAppCmdActionRun, 1,
     [](ScreenFlowTest& t) { t.EndBoard(kSlotActionBoard, true); },
     kAppCmdActionRun, kSlotActionBoard, 8},
    {"action board: a lost life plays the level again", kSlotActionBoard, {kRunModeAction, 7, 500, 2, 0},
     kAppCmdActionRun, 1,
     [](ScreenFlowTest& t) { t.EndBoard(kSlotActionBoard, false); },
     kAppCmdActionRun, kSlotActionBoard, 7},
    {"action board: game over shows the Action scores", kSlotActionBoard, {kRunModeAction, 7, 500, 0, 0},
     kAppCmdActionRun, 1,
     [](ScreenFlowTest& t) { t.EndBoard(kSlotActionBoard, false); },
     kAppCmdHighScores, kSlotHighScores, 1},
    {"action board: the last level won", kSlotActionBoard, {kRunModeAction, 130, 500, 2, 0}, kAppCmdActionRun, 1,
     [](ScreenFlowTest& t) { t.EndBoard(kSlotActionBoard, true); },
     kAppCmdWellDone, kSlotWellDone, 0},
    {"action board: in-game menu", kSlotActionBoard, {kRunModeAction, 7, 500, 2, 0}, kAppCmdActionRun, 1,
     [](ScreenFlowTest& t) { t.QuitThroughInGameMenu(kSlotActionBoard); }, kAppCmdMainMenu, kSlotMainMenu, 0},
    {"well done goes to the Action scores", kSlotWellDone, {kRunModeAction, 131, 500, 2, 0}, kAppCmdWellDone, 0,
     [](ScreenFlowTest& t) {
       t.Frames(60);
       t.TapAt(40, 40);
     },
     kAppCmdHighScores, kSlotHighScores, 1},
    // Last, since it ends the game.
    {"main menu: quit", kSlotMainMenu, kQuest3, kAppCmdMainMenu, 0, [](ScreenFlowTest& t) { t.MenuRows({kMenuQuit}); },
     0, kQuit, 0},
};

TEST_P(ScreenFlowTest, EveryScreenLeadsWhereItsCommandSays) {
  ASSERT_TRUE(StartWithTable(GetParam().width, GetParam().height));
  SetProfiles(1, 0);
  App()->GameOptions()->profiles_[0].tutorialsOn_ = 0;  // no tutorial pop-ups over the boards

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.open != 0) {
      App()->Run() = c.run;
      App()->OnCommand(App(), c.open, c.openP1, 0);
    }
    ASSERT_EQ(CurrentSlot(*App()), c.from) << "the switcher opens the screen";
    Frames(14);  // its fade-in
    c.act(*this);
    if (HasFatalFailure()) return;
    if (c.command != 0) {
      // The screen stays through its fade-out with the command it is going to send.
      ASSERT_NE(App()->Screen(c.from), nullptr);
      EXPECT_EQ(App()->Screen(c.from)->GetPendingCommand(), c.command);
    }
    const int made = gMade;
    for (int frame = 0; frame < 400 && gMade == made && !App()->quit_; ++frame) App()->Frame();
    if (c.to == kQuit) {
      EXPECT_TRUE(App()->quit_);
      EXPECT_EQ(gMade, made) << "no screen follows";
      continue;
    }
    EXPECT_FALSE(App()->quit_);
    ASSERT_EQ(CurrentSlot(*App()), c.to);
    EXPECT_EQ(Detail(c.to), c.detail);
    const int mode = c.to == kSlotActionBoard ? kRunModeAction : kRunModeQuest;
    if (c.to == kSlotQuestBoard || c.to == kSlotPatternStage || c.to == kSlotActionBoard) {
      EXPECT_EQ(App()->Run().mode, mode);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryDisplayKind, ScreenFlowTest, ::testing::ValuesIn(kMenuPanels),
                         [](const ::testing::TestParamInfo<MenuPanel>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

// From every screen some road of the table's edges reaches the main menu or the end.
TEST(ScreenFlowTable, EveryScreenFindsItsWayBack) {
  std::set<std::pair<int, int>> edges;
  std::set<int> starts;
  for (const Case& c : kCases) {
    edges.insert({c.from, c.to});
    starts.insert(c.from);
  }
  for (int slot = 0; slot < kScreenSlotCount; ++slot) {
    EXPECT_TRUE(starts.count(slot) == 1) << ScreenSlotName(slot) << " is left in no case";
    std::set<int> seen = {slot};
    std::deque<int> open = {slot};
    bool back = false;
    while (!open.empty() && !back) {
      const int at = open.front();
      open.pop_front();
      for (const auto& [from, to] : edges) {
        if (from != at) continue;
        if (to == kSlotMainMenu || to == kQuit) back = true;
        if (seen.insert(to).second) open.push_back(to);
      }
    }
    EXPECT_TRUE(back) << ScreenSlotName(slot) << " never leads back to the main menu or out";
  }
}

}  // namespace
