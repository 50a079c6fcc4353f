// The Quest road of a first player, in the real game on the headless host: start-up,
// the first-profile page (a typed name), the main menu, a new Quest run, the opening
// cut-scenes, four won stages with the level selector and its cut-scenes between
// them, the won pattern stage, the world map, the next stage left through its
// in-game menu, Quit on the main menu; then a second start that continues the saved
// stage. Every input is a tap, a key or a typed character through the host's message
// queue; the stages are won by the bot's moves fed as taps. The screens met are
// checked by their slot and number. With QUORL_SHOTS_DIR set, a picture of the panel
// is written for each screen and page the road meets.
//
// The road runs on a panel of each display kind, a turned one and 640 x 480 without a
// raw frame buffer; QUORL_ROAD_ALL=1 runs it on every panel, with and without one.
// QUORL_ROAD_LONG=1 plays the whole first world, through the map of the finished world
// to the first stage of the second (minutes a panel: run the test program itself, not
// under ctest's time limit).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/display.h"
#include "engine/platform/shell.h"
#include "frontend/cutscene_screen.h"
#include "frontend/game_menu_page.h"
#include "frontend/level_selector.h"
#include "frontend/main_menu.h"
#include "frontend/real_game_fixture.h"
#include "frontend/screen_table.h"
#include "frontend/world_map_screen.h"
#include "game/app/game_app_fixture.h"
#include "game/app/game_options.h"
#include "game/app/screen_switcher.h"
#include "game/play/game_screen.h"
#include "game/play/pattern_stage.h"
#include "game/play/quest_bot.h"
#include "host/host.h"
#include "support/engine_fixture.h"

namespace {

constexpr int kMenuPlay = 154;
constexpr int kMenuQuit = 160;
constexpr int kMenuCreateProfile = 180;
constexpr int kMenuContinueQuest = 219;
constexpr int kMenuNewQuest = 220;
constexpr int kSelectorStart = 172;
constexpr int kCutsceneNext = 1030;
constexpr int kBoardMenuButton = 149;
constexpr int kBoardMenuMainMenu = 152;
constexpr int kSettleFrames = 20;    // between two inputs on one screen
constexpr int kRunFrameLimit = 40000;
constexpr int kLongRunFrameLimit = 400000;
constexpr int kStagesPerWorld = 25;

struct Panel {
  const char* name;
  int width, height;
  bool frameBuffer;
};

constexpr Panel kAllPanels[] = {
    {"176x220", 176, 220, true},  {"240x240", 240, 240, true},  {"240x320", 240, 320, true},
    {"320x240", 320, 240, true},  {"320x320", 320, 320, true},  {"480x640", 480, 640, true},
    {"640x480", 640, 480, true},  {"176x220-nofb", 176, 220, false}, {"240x240-nofb", 240, 240, false},
    {"240x320-nofb", 240, 320, false}, {"320x240-nofb", 320, 240, false}, {"320x320-nofb", 320, 320, false},
    {"480x640-nofb", 480, 640, false}, {"640x480-nofb", 640, 480, false},
};

bool EnvSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '1';
}

// What the player does on the road, in order.
enum class Phase { kNewRun, kLeaveStage, kQuitGame, kResume, kResumed };

class QuestRoadTest : public EngineFixture {
 protected:
  void TearDown() override {
    if (running_) Stop();
    ResetScreenHooks();
  }

  bool Start(const Panel& panel) {
    config.device.panelWidth = panel.width;
    config.device.panelHeight = panel.height;
    config.device.rotation = 0;
    config.device.rawFrameBuffer = panel.frameBuffer;
    std::string folder = ResourceFolder();
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    RealGameFolder() = folder;
    ResetScreenHooks();
    InstallScreens();
    StartHost();
    host::testing::Recorded() = host::testing::Record();
    testing::internal::CaptureStderr();
    running_ = EngineStart(0, host::kShowNormal, MakeRealGameApp);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(running_) << panel.name << ": " << err;
    return running_;
  }
  // Whatever the road left running is closed as the close box does.
  void Stop() {
    if (Engine().application != nullptr) host::testing::InjectMessage(host::kMsgClose, 0, 0);
    int exitCode = 0;
    for (int n = 0; n < 100000 && EnginePumpOne(&exitCode); ++n) {
    }
    EngineShutdown();
    host::Shutdown();
    hostStarted = false;
    running_ = false;
  }
  static std::string ResourceFolder() {
    const std::string exe = QUORL_EXE;
    return exe.substr(0, exe.find_last_of('/') + 1);
  }

  CGameApp* App() { return static_cast<CGameApp*>(Engine().application); }

  // Runs the message loop until the next frame is shown; false once the program ended.
  bool Frame() {
    const int before = host::testing::Recorded().framesDone;
    int exitCode = 0;
    for (int n = 0; n < 10000; ++n) {
      if (!EnginePumpOne(&exitCode)) {
        EngineShutdown();
        host::Shutdown();
        hostStarted = false;
        running_ = false;
        return false;
      }
      if (host::testing::Recorded().framesDone != before) return true;
    }
    ADD_FAILURE() << "no frame was shown";
    return false;
  }

  // Input through the host. A tap is given at a point of the game's picture and sent
  // at the panel's point under it: the panel may be turned and shown at half size.
  void Tap(int gameX, int gameY) {
    CGameApp* app = App();
    int x = gameX;
    int y = gameY;
    if (app->GetOrientation() == kOrientationLandscape1) {
      x = gameY;
      y = app->displayHeight_ - 1 - gameX;
    } else if (app->GetOrientation() == kOrientationLandscape2) {
      x = app->displayWidth_ - 1 - gameY;
      y = gameX;
    }
    const int shift = Display().pointerShift;
    const auto point = static_cast<std::intptr_t>(static_cast<std::uint32_t>(x << shift) |
                                                  (static_cast<std::uint32_t>(y << shift) << 16));
    host::testing::InjectMessage(host::kMsgStylusDown, 0, point);
    host::testing::InjectMessage(host::kMsgStylusUp, 0, point);
  }
  void TapCentre() { Tap(App()->backBuffer_->Width() / 2, App()->backBuffer_->Height() / 2); }
  bool TapWidget(CWidget* root, int id) {
    CWidget* widget = FindWidget(root, id);
    if (widget == nullptr) return false;
    const WidgetRect r = widget->GetRect();
    Tap(r.x + r.width / 2, r.y + r.height / 2);
    return true;
  }
  void Press(std::uint32_t key) {
    host::testing::InjectMessage(host::kMsgKeyDown, key, 1);
    host::testing::InjectMessage(host::kMsgKeyUp, key, static_cast<std::intptr_t>(0xC0000001u));
  }
  void Type(const std::string& text) {
    for (char c : text) host::testing::InjectMessage(host::kMsgChar, static_cast<unsigned char>(c), 1);
  }
  static CWidget* FindWidget(CWidget* root, int id) {
    if (root == nullptr) return nullptr;
    for (int i = 0; i < root->GetChildCount(); ++i) {
      CWidget* child = root->ChildAt(i);
      if (child == nullptr) continue;
      if (child->GetId() == id && child->IsVisible()) return child;
      if (CWidget* found = FindWidget(child, id)) return found;
    }
    return nullptr;
  }

  // The screen shown now, by its slot and number: "quest board 3", "cut-scene 2". A
  // board is named by the level it was opened for: winning moves the run on at once.
  std::string ScreenName() {
    const int slot = CurrentSlot(*App());
    if (slot != slot_) openedAt_ = App()->Run().level;
    slot_ = slot;
    if (slot < 0) return slot == -1 ? "none" : "several";
    std::string name = ScreenSlotName(slot);
    CWidget* screen = App()->Screen(slot);
    switch (slot) {
      case kSlotQuestBoard:
      case kSlotPatternStage: name += " " + std::to_string(openedAt_); break;
      case kSlotLevelSelect: {
        auto* selector = static_cast<CLevelSelectScreen*>(screen);
        name += selector->ChooseMode() ? " choose" : " " + std::to_string(App()->Run().level);
        break;
      }
      case kSlotCutscene: name += " " + std::to_string(static_cast<CCutsceneScreen*>(screen)->Number()); break;
      case kSlotWorldMap: name += " " + std::to_string(static_cast<CWorldMapScreen*>(screen)->Pieces()); break;
      default: break;
    }
    return name;
  }

  // The panel as the player sees it, into QUORL_SHOTS_DIR.
  void Shot(const std::string& what) {
    const char* dir = std::getenv("QUORL_SHOTS_DIR");
    if (dir == nullptr || dir[0] == '\0') return;
    std::string name = what;
    for (char& c : name) {
      if (c == ' ') c = '_';
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++shots_);
    EXPECT_TRUE(host::testing::SavePanelPng(std::string(dir) + "/road-" + panel_ + "-" + number + "-" + name + ".png"));
  }

  // One frame's look at the screen: at most one input, once the screen has settled.
  void Act(Phase& phase) {
    const std::string name = ScreenName();
    if (name != screen_) {
      screen_ = name;
      road_.push_back(name);
      onScreen_ = 0;
      sinceInput_ = kSettleFrames;
      shotOf_.clear();
    }
    ++onScreen_;
    if (++sinceInput_ < kSettleFrames) return;
    const int slot = CurrentSlot(*App());
    CWidget* screen = slot >= 0 ? App()->Screen(slot) : nullptr;
    switch (slot) {
      case kSlotMainMenu: MainMenu(static_cast<CMainMenuScreen*>(screen), phase); break;
      case kSlotLevelSelect: LevelSelector(static_cast<CLevelSelectScreen*>(screen)); break;
      case kSlotCutscene: Cutscene(static_cast<CCutsceneScreen*>(screen)); break;
      case kSlotQuestBoard: QuestBoard(static_cast<CGameScreen*>(screen), phase); break;
      case kSlotPatternStage: PatternStage(static_cast<CPatternStage*>(screen)); break;
      case kSlotWorldMap: WorldMap(static_cast<CWorldMapScreen*>(screen)); break;
      default: break;
    }
  }
  // A picture of what is shown, once for each look of a screen; whatever the look, the
  // panel shows a picture, not a plain or a white screen.
  void ShotOnce(const std::string& look) {
    if (shotOf_ == look) return;
    shotOf_ = look;
    int width = 0;
    int height = 0;
    const std::vector<std::uint16_t> pixels = host::testing::PanelPixels(&width, &height);
    std::set<std::uint16_t> colours(pixels.begin(), pixels.end());
    EXPECT_GT(colours.size(), 64u) << panel_ << ", " << screen_ << ", " << look << ": a plain screen";
    const auto white = std::count(pixels.begin(), pixels.end(), static_cast<std::uint16_t>(0xFFFF));
    EXPECT_LT(white * 2, static_cast<long>(pixels.size())) << panel_ << ", " << screen_ << ", " << look
                                                          << ": still white from a fade";
    Shot(look);
  }
  void Input() { sinceInput_ = 0; }

  void MainMenu(CMainMenuScreen* menu, Phase& phase) {
    if (menu->FadeInAlpha() > 0 || menu->FadeOutAlpha() > 0 || menu->Page() == nullptr) return;
    CWidget* page = menu->Page();
    if (FindWidget(page, kMenuCreateProfile) != nullptr) {
      if (!typed_) {
        ShotOnce("first profile");
        Type("Ann");
        typed_ = true;
      } else {
        ShotOnce("first profile named");
        TapWidget(page, kMenuCreateProfile);
      }
      Input();
    } else if (FindWidget(page, kMenuPlay) != nullptr) {
      ShotOnce(phase == Phase::kQuitGame ? "main menu after the stage" : "main menu");
      TapWidget(page, phase == Phase::kQuitGame ? kMenuQuit : kMenuPlay);
      Input();
    } else if (FindWidget(page, kMenuNewQuest) != nullptr) {
      const bool resume = phase == Phase::kResume;
      ShotOnce(resume ? "play page with a saved run" : "play page");
      if (resume) {
        EXPECT_TRUE(TapWidget(page, kMenuContinueQuest)) << panel_ << ": the saved Quest run is offered";
        phase = Phase::kResumed;
      } else {
        TapWidget(page, kMenuNewQuest);
      }
      Input();
    }
  }

  void LevelSelector(CLevelSelectScreen* selector) {
    // The pointers turn for 33 ticks after the fade-in.
    if (selector->FadeInAlpha() > 0 || selector->FadeOutAlpha() > 0 || onScreen_ < 50) return;
    ShotOnce("level selector");
    if (selector->ChooseMode()) {
      TapWidget(selector, kSelectorStart);
    } else {
      TapCentre();
    }
    Input();
  }

  void Cutscene(CCutsceneScreen* scene) {
    // Long enough for the timed texts and the islands' flight.
    if (scene->FadeState() != 0 || onScreen_ < 150) return;
    ShotOnce("cut-scene");
    if (!TapWidget(scene, kCutsceneNext)) TapCentre();
    Input();
  }

  void QuestBoard(CGameScreen* board, Phase& phase) {
    if (board->Popup() != nullptr) {
      ShotOnce("stage intro");
      TapCentre();
      Input();
      return;
    }
    if (board->MenuPage() != nullptr) {
      ShotOnce("in-game menu");
      if (phase == Phase::kLeaveStage && TapWidget(board->MenuPage(), kBoardMenuMainMenu)) phase = Phase::kQuitGame;
      Input();
      return;
    }
    if (board->gameState_ == kGameStateWon) {
      if (++wonFrames_ < CGameScreen::kWonLeaveTicks + 10) return;
      wonFrames_ = 0;
      ShotOnce("stage won");
      TapCentre();
      Input();
      return;
    }
    if (board->gameState_ == kGameStateEnded) {
      ADD_FAILURE() << panel_ << ": the bot lost " << screen_;
      ShotOnce("stage lost");
      TapCentre();
      Input();
      return;
    }
    // The stones fade in over the first second; the picture waits for them.
    if (board->gameState_ != kGameStatePlay || !Settled(board) || onScreen_ < 45) return;
    ShotOnce("stage");
    if (phase == Phase::kResumed) {
      done_ = true;
      return;
    }
    if (App()->Run().level == QuitStage() && phase == Phase::kNewRun) {
      // Out through the in-game menu: its button, or the soft key where there is none.
      if (!TapWidget(board, kBoardMenuButton)) Press(host::kKeySoft2);
      phase = Phase::kLeaveStage;
      Input();
      return;
    }
    const Move move = ChooseMove(board);
    if (move.column < 0) return;
    Tap(board->ColumnCentre(move.column) >> 8, board->RowCentre(move.row) >> 8);
    sinceInput_ = kSettleFrames;  // the board says by settling when it wants the next move
  }

  void PatternStage(CPatternStage* stage) {
    if (stage->Popup() != nullptr) {
      ShotOnce("pattern intro");
      TapCentre();
      Input();
      return;
    }
    if (stage->State() == kPatternDemonstration) ShotOnce("pattern demonstration");
    if (stage->State() == kPatternJoining) ShotOnce("pattern complete");
    if (stage->State() != kPatternPlay || !stage->InputAllowed()) return;
    const PatternSection& section = stage->Section();
    const int combination = stage->CurrentCombination();
    if (combination < 0 || combination >= section.combinationCount) return;
    const PatternCombination& melody = section.combinations[combination];
    if (stage->CurrentNote() >= melody.noteCount) return;
    const int piece = melody.notes[stage->CurrentNote()];
    // A point of the piece that is not see-through, near its centre.
    const int cx = stage->PieceX(piece) >> 8;
    const int cy = stage->PieceY(piece) >> 8;
    for (int r = 0; r < 40; ++r) {
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          if (stage->HitPiece(cx + dx, cy + dy) != piece) continue;
          ShotOnce("pattern play");
          Tap(cx + dx, cy + dy);
          sinceInput_ = kSettleFrames;
          return;
        }
      }
    }
    ADD_FAILURE() << panel_ << ": no point of piece " << piece << " answers a tap";
  }

  void WorldMap(CWorldMapScreen* map) {
    if (map->FadeState() != 0 || !map->Ready() || map->TextAlpha() < 255) return;
    ShotOnce("world map");
    TapCentre();
    Input();
  }

  // Runs until the program ends or the road is done; the frames it took.
  int RunRoad(Phase& phase) {
    int frames = 0;
    while (frames < (longRoad_ ? kLongRunFrameLimit : kRunFrameLimit) && !done_ && Frame()) {
      ++frames;
      if (Engine().application == nullptr) break;
      Act(phase);
    }
    return frames;
  }

  void Road(const Panel& panel) {
    panel_ = panel.name;
    road_.clear();
    slot_ = -1;
    screen_.clear();
    shots_ = 0;
    typed_ = false;
    done_ = false;
    Phase phase = Phase::kNewRun;
    ASSERT_TRUE(Start(panel));
    const int first = RunRoad(phase);
    EXPECT_FALSE(running_) << panel.name << ": Quit on the main menu ends the program, after " << first << " frames";
    if (running_) Stop();
    std::vector<std::string> firstRoad = {
        "loading screen", "main menu", "level selector choose", "cut-scene 1", "cut-scene 2", "cut-scene 3",
        "quest board 1", "level selector 2", "cut-scene 4", "quest board 2", "level selector 3", "quest board 3",
        "level selector 4", "cut-scene 5", "quest board 4", "level selector 5", "cut-scene 6", "pattern stage 5",
        "world map 1", "level selector 6", "cut-scene 7", "quest board 6", "main menu"};
    if (longRoad_) firstRoad = LongRoad();
    EXPECT_EQ(Trimmed(road_), firstRoad) << panel.name;

    road_.clear();
    slot_ = -1;
    screen_.clear();
    phase = Phase::kResume;
    ASSERT_TRUE(Start(panel));
    const int second = RunRoad(phase);
    EXPECT_TRUE(done_) << panel.name << ": the saved stage came back, after " << second << " frames";
    const std::vector<std::string> secondRoad = {"loading screen", "main menu",
                                                 "quest board " + std::to_string(QuitStage())};
    EXPECT_EQ(Trimmed(road_), secondRoad) << panel.name;
    std::printf("%s: %d frames to the end, %d to the resumed stage\n", panel.name, first, second);
    Stop();
  }

  // The stage left through the in-game menu: the first of world 2 on the long road.
  int QuitStage() const { return longRoad_ ? kStagesPerWorld + 1 : 6; }

  // The road through the whole first world: each stage after the first by the level
  // selector and the stage's own cut-scene, where it has one; the world map after every
  // pattern stage.
  std::vector<std::string> LongRoad() const {
    const struct {
      int level, scene;
    } scenes[] = {{2, 4}, {4, 5}, {5, 6}, {6, 7}, {16, 8}, {26, 9}};
    std::vector<std::string> road = {"loading screen", "main menu", "level selector choose", "cut-scene 1",
                                     "cut-scene 2", "cut-scene 3"};
    for (int level = 1; level <= QuitStage(); ++level) {
      if (level > 1) road.push_back("level selector " + std::to_string(level));
      for (const auto& s : scenes) {
        if (s.level == level) road.push_back("cut-scene " + std::to_string(s.scene));
      }
      if (level % 5 != 0) {
        road.push_back("quest board " + std::to_string(level));
        continue;
      }
      road.push_back("pattern stage " + std::to_string(level));
      road.push_back("world map " + std::to_string(level / 5));
    }
    road.push_back("main menu");
    return road;
  }

  // The moments between two screens, when none exists, are not stops of the road.
  static std::vector<std::string> Trimmed(const std::vector<std::string>& road) {
    std::vector<std::string> out;
    for (const std::string& name : road) {
      if (name != "none" && (out.empty() || out.back() != name)) out.push_back(name);
    }
    return out;
  }

  bool running_ = false;
  const bool longRoad_ = EnvSet("QUORL_ROAD_LONG");
  int slot_ = -1;
  int openedAt_ = 0;
  std::string panel_;
  std::vector<std::string> road_;
  std::string screen_;
  std::string shotOf_;
  int onScreen_ = 0;
  int sinceInput_ = 0;
  int wonFrames_ = 0;
  int shots_ = 0;
  bool typed_ = false;
  bool done_ = false;
};

void PrintTo(const Panel& panel, std::ostream* out) { *out << panel.name; }

class QuestRoadOnPanel : public QuestRoadTest, public testing::WithParamInterface<Panel> {};

TEST_P(QuestRoadOnPanel, AFirstPlayerWinsTheStagesToTheWorldMapLeavesAndResumes) {
  // One panel of each display kind, the turned panel and the half-size picture by
  // default; every other panel on demand.
  static const char* const kEveryRun[] = {"176x220", "240x240", "240x320", "320x320", "640x480", "640x480-nofb"};
  const bool always = std::find_if(std::begin(kEveryRun), std::end(kEveryRun), [](const char* name) {
                        return std::string(name) == GetParam().name;
                      }) != std::end(kEveryRun);
  if (!always && !EnvSet("QUORL_ROAD_ALL")) GTEST_SKIP() << "QUORL_ROAD_ALL=1 runs the road on this panel";
  Road(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Panels, QuestRoadOnPanel, testing::ValuesIn(kAllPanels),
                         [](const testing::TestParamInfo<Panel>& info) {
                           std::string name = std::string("P") + info.param.name;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
