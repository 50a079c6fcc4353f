// The Action road through the real game on every panel, with and without the raw frame
// buffer: start-up, the loading screen, a first player named on the letter keyboard (by
// the stylus) or typed on the desktop keyboard, a new Action run played by a bot through
// four levels and a bonus board, a level lost four times to game over, the high scores
// with the player's new entry, every help topic, the three credits, and the quit item;
// and the last level won to the "Well done!" screen. Every input goes the device's way
// (key, character and stylus messages to the main window) and every frame is the frame
// loop's. With QUORL_SHOTS_DIR set, a picture of each screen is written there.
//
// ctest runs the whole road on three panels and the last level on three; with
// QUORL_ROAD_ALL=1 both roads run on every panel of both kinds of display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/display.h"
#include "engine/ui/controls.h"
#include "frontend/credits_screen.h"
#include "frontend/game_menu_page.h"
#include "frontend/help_screen.h"
#include "frontend/high_score_screen.h"
#include "frontend/main_menu.h"
#include "frontend/onscreen_keyboard.h"
#include "frontend/screen_table.h"
#include "frontend/well_done_screen.h"
#include "game/app/game_options.h"
#include "game/app/game_settings.h"
#include "game/play/action_level.h"
#include "game/play/action_screen.h"
#include "game/play/stone.h"
#include "host/common/backend.h"
#include "tests/engine/graphics/surface_helpers.h"
#include "tests/frontend/real_game_fixture.h"
#include "tests/game/play/action_bot.h"

namespace {

struct RoadPanel {
  const char* name;
  int width, height;
  bool frameBuffer;
};

// Test names and messages show the panel's name, not the bytes of the record.
void PrintTo(const RoadPanel& panel, std::ostream* out) { *out << panel.name; }

constexpr RoadPanel kEveryPanel[] = {
    {"176x220", 176, 220, true},       {"176x220_nofb", 176, 220, false}, {"240x240", 240, 240, true},
    {"240x240_nofb", 240, 240, false}, {"240x320", 240, 320, true},       {"240x320_nofb", 240, 320, false},
    {"320x240", 320, 240, true},       {"320x240_nofb", 320, 240, false}, {"320x320", 320, 320, true},
    {"320x320_nofb", 320, 320, false}, {"480x640", 480, 640, true},       {"480x640_nofb", 480, 640, false},
    {"640x480", 640, 480, true},       {"640x480_nofb", 640, 480, false},
};
// The few ctest takes: the smallest kind, a turned half-resolution one and the largest.
constexpr const char* kQuickPanels[] = {"176x220", "480x640_nofb", "640x480"};

bool RunsInThisPass(const RoadPanel& panel) {
  const char* all = std::getenv("QUORL_ROAD_ALL");
  if (all != nullptr && all[0] != '\0' && all[0] != '0') return true;
  for (const char* name : kQuickPanels) {
    if (std::strcmp(name, panel.name) == 0) return true;
  }
  return false;
}

// Device keys (the host's codes).
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;
constexpr int kKeySelect = 0x0D;
constexpr int kKeySoftLeft = 0x70;
constexpr int kKeySoftRight = 0x71;
constexpr int kKeyPowerUp = 0xC3;  // the power-up key by default: Push on the Action board

constexpr std::intptr_t kKeyDownBits = 1;
constexpr std::intptr_t kKeyUpBits = static_cast<std::intptr_t>(0xC0000001u);

// Every screen the switcher makes, in order: its slot and the run's level then.
struct Made {
  int slot;
  int level;
};
std::vector<Made>& MadeLog() {
  static std::vector<Made> log;
  return log;
}
ScreenClass gRealClasses[kScreenSlotCount];

template <int kSlot>
CWidget* LoggedCreate(CGameApp& app, const ScreenArgs& args) {
  MadeLog().push_back({kSlot, app.Run().level});
  return gRealClasses[kSlot].create(app, args);
}

template <int... kSlots>
void WrapCreators(std::integer_sequence<int, kSlots...>) {
  ScreenHooks& hooks = InstalledScreenHooks();
  ((gRealClasses[kSlots] = hooks.classes[kSlots],
    hooks.classes[kSlots].create = hooks.classes[kSlots].create != nullptr ? LoggedCreate<kSlots> : nullptr),
   ...);
}

std::string Describe(const Made& made) {
  std::string text = ScreenSlotName(made.slot);
  if (made.slot == kSlotActionBoard) text += " " + std::to_string(made.level);
  return text;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

class ActionRoad : public EngineFixture, public ::testing::WithParamInterface<RoadPanel> {
 protected:
  void SetUp() override {
    std::string folder = std::string(QUORL_EXE).substr(0, std::string(QUORL_EXE).find_last_of('/') + 1);
    ASSERT_TRUE(std::filesystem::exists(folder + "_game_common.pak")) << "build the quorl_resources target first";
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    RealGameFolder() = folder;
  }
  void TearDown() override {
    if (started_) Quit();
    ResetScreenHooks();
    ResetBoardScreenHooks();
    ResetOptionControlHooks();
  }

  // The game started on the panel, the real loading screen first.
  bool Start(const RoadPanel& panel) {
    panel_ = panel;
    shot_ = 0;
    config.device.panelWidth = panel.width;
    config.device.panelHeight = panel.height;
    config.device.rotation = 0;
    config.device.rawFrameBuffer = panel.frameBuffer;
    // Each start is a first run: saves of its own.
    const std::string data = temp.File(std::string("data_") + panel.name + (config.warpAction ? "_warp" : ""));
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    ResetScreenHooks();
    ResetBoardScreenHooks();
    ResetOptionControlHooks();
    InstallScreens();
    WrapCreators(std::make_integer_sequence<int, kScreenSlotCount>());
    MadeLog().clear();
    StartHost();
    testing::internal::CaptureStderr();
    const bool started = EngineStart(0, host::kShowNormal, MakeRealGameApp);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(started) << err;
    started_ = started;
    ended_ = false;
    exitCode_ = -1;
    return started;
  }
  // The window's close button (when the game still runs) and the whole shut-down.
  void Quit() {
    if (!ended_) {
      host::testing::InjectMessage(host::kMsgClose, 0, 0);
      for (int messages = 0; messages < 100000 && EnginePumpOne(&exitCode_); ++messages) {
      }
    }
    EngineShutdown();
    host::Shutdown();
    hostStarted = false;
    started_ = false;
  }

  CGameApp* App() { return static_cast<CGameApp*>(Engine().application); }
  CSurface& Back() { return *App()->backBuffer_; }
  int Width() { return Back().Width(); }
  int Height() { return Back().Height(); }

  // One frame of the frame loop, with every message before it; false once the game ended.
  bool Frame() {
    if (ended_) return false;
    const int target = host::testing::Recorded().framesDone + 1;
    for (int messages = 0; host::testing::Recorded().framesDone < target; ++messages) {
      if (messages > 100000 || !EnginePumpOne(&exitCode_)) {
        ended_ = true;
        return false;
      }
    }
    ++frames_;
    return true;
  }
  void Frames(int n) {
    for (int i = 0; i < n && Frame(); ++i) {
    }
  }
  // Frames until the slot's screen exists (at most n); true when it does.
  bool FramesUntil(int slot, int n) {
    for (int i = 0; i < n && App()->Screen(slot) == nullptr && Frame(); ++i) {
    }
    return !ended_ && App()->Screen(slot) != nullptr;
  }
  template <typename T>
  T* At(int slot) {
    return ended_ ? nullptr : dynamic_cast<T*>(App()->Screen(slot));
  }

  // ---- input, as the device delivers it
  // The device key that moves the picture's way: a turned picture turns the pad too.
  int DeviceKey(int logical) {
    const int orientation = App()->GetOrientation();
    if (orientation == kOrientationLandscape1) {
      switch (logical) {
        case kKeyUp: return kKeyLeft;
        case kKeyRight: return kKeyUp;
        case kKeyDown: return kKeyRight;
        case kKeyLeft: return kKeyDown;
        default: return logical;
      }
    }
    if (orientation == kOrientationLandscape2) {
      switch (logical) {
        case kKeyDown: return kKeyLeft;
        case kKeyLeft: return kKeyUp;
        case kKeyUp: return kKeyRight;
        case kKeyRight: return kKeyDown;
        default: return logical;
      }
    }
    return logical;
  }
  void Press(int code) {
    host::testing::InjectMessage(host::kMsgKeyDown, static_cast<std::uintptr_t>(code), kKeyDownBits);
    host::testing::InjectMessage(host::kMsgKeyUp, static_cast<std::uintptr_t>(code), kKeyUpBits);
    Frame();
  }
  void Typed(const char* text) {
    for (const char* c = text; *c != 0; ++c) {
      host::testing::InjectMessage(host::kMsgChar, static_cast<unsigned char>(*c), 1);
      Frame();
    }
  }
  // A point of the picture as the player sees it, turned and scaled to the panel.
  void Tap(int lx, int ly) {
    int x = 0;
    int y = 0;
    DisplayPoint(*App(), lx, ly, &x, &y);
    const int shift = Display().pointerShift;
    const auto packed = static_cast<std::intptr_t>(static_cast<std::uint32_t>(x << shift) |
                                                   static_cast<std::uint32_t>(y << shift) << 16);
    host::testing::InjectMessage(host::kMsgStylusDown, 0, packed);
    host::testing::InjectMessage(host::kMsgStylusUp, 0, packed);
    Frame();
  }
  void Tap(CWidget* widget) {
    ASSERT_NE(widget, nullptr);
    const WidgetRect r = widget->GetRect();
    const WidgetSize s = widget->GetSize();
    Tap(r.x + s.width / 2, r.y + s.height / 2);
  }

  // ---- the main menu
  CMainMenuScreen* Menu() { return At<CMainMenuScreen>(kSlotMainMenu); }
  CGameMenuPage* Page() { return Menu() != nullptr ? Menu()->Page() : nullptr; }
  bool PageHas(int id) { return Page() != nullptr && Page()->FindChildById(id) != nullptr; }
  int FocusId() { return Page() != nullptr && Page()->GetFocus() != nullptr ? Page()->GetFocus()->GetId() : -1; }
  COnScreenKeyboard* Keyboard() {
    return Page() != nullptr ? dynamic_cast<COnScreenKeyboard*>(Page()->FindChildById(kItemNameKeyboard)) : nullptr;
  }
  // The row clicked by the stylus, or reached by the pad and selected; then the page
  // (or the screen it asked for) fades in.
  void Choose(int id) {
    ASSERT_TRUE(PageHas(id)) << "row " << id << " is not on the page";
    if (ByStylus()) {
      Tap(Page()->FindChildById(id));
    } else {
      for (int step = 0; step < 48 && FocusId() != id; ++step) Press(DeviceKey(kKeyDown));
      ASSERT_EQ(FocusId(), id) << "row " << id << " cannot be reached by the pad";
      Press(kKeySelect);
    }
    Frames(14);
  }
  void TypeName(const char* name) {
    if (!ByStylus()) {
      Typed(name);
      return;
    }
    for (const char* c = name; *c != 0; ++c) {
      COnScreenKeyboard* keyboard = Keyboard();
      ASSERT_NE(keyboard, nullptr);
      const int index = *c == ' ' ? COnScreenKeyboard::kSpaceIndex : (*c | 0x20) - 'a';
      Tap(keyboard->Key(index));
    }
  }
  // The stylus on the panels with a frame buffer, the keys without one.
  bool ByStylus() const { return panel_.frameBuffer; }
  // The button tapped (null: the middle of the screen), or the key pressed.
  void TapOrPress(CWidget* button, int key) {
    if (!ByStylus()) {
      Press(key);
    } else if (button != nullptr) {
      Tap(button);
    } else {
      Tap(Width() / 2, Height() / 2);
    }
  }

  // ---- the Action board
  CActionScreen* Board() { return At<CActionScreen>(kSlotActionBoard); }

  void TapCell(CActionScreen& board, int column, int row) {
    Tap((board.ColumnCentre(column) >> 8), (board.RowCentre(row) >> 8));
  }
  // A script pop-up over the board is read for a moment, then closed.
  bool ClosePopup(const std::string& shot) {
    CActionScreen* board = Board();
    if (board == nullptr || board->Popup() == nullptr) return false;
    Frames(30);
    if (!shot.empty()) Shot(shot);
    TapOrPress(nullptr, kKeySelect);
    Frames(3);
    return true;
  }
  // Plays the level until it is decided: matches, and pushes while the stack is low
  // (win) or as long as the board takes rows (lose). The frames used.
  int PlayLevel(bool win, const std::string& name, int limit) {
    int popups = 0;
    bool playShot = false;
    int frame = 0;
    for (; frame < limit; ++frame) {
      CActionScreen* board = Board();
      if (board == nullptr) break;
      if (board->gameState_ != kGameStatePlay && board->gameState_ != kGameStateFadeIn) break;
      if (board->Popup() != nullptr) {
        ClosePopup(name + "_intro" + std::to_string(++popups));
        continue;
      }
      if (board->gameState_ != kGameStatePlay || board->settlePending_ != 0 || frame % 3 != 0) {
        Frame();
        continue;
      }
      // A bonus board is looked at once its stones have come in, before the first move.
      if (board->bonus_ != 0 && frame < 20) {
        Frame();
        continue;
      }
      if (!playShot && frame >= (board->bonus_ != 0 ? 20 : 40) && board->StackHeight() >= 6) {
        Shot(name + "_play");
        playShot = true;
      }
      const bool canPush = board->PushButton() != nullptr && kActionRowCount - board->StackHeight() > 1;
      int column = -1;
      int row = -1;
      if (!win) {
        if (canPush) {
          PushRow(*board);
        } else {
          Frame();
        }
      } else if (canPush && board->StackHeight() <= 5 && board->linesLeft_ > 1) {
        PushRow(*board);
      } else if (BestActionMove(*board, &column, &row)) {
        TapCell(*board, column, row);
      } else {
        Frame();
      }
    }
    if (!playShot) Shot(name + "_play");
    return frame;
  }
  void PushRow(CActionScreen& board) {
    TapOrPress(board.PushButton(), kKeyPowerUp);
  }
  // The end panel held until its prompt shows, then left by a tap or a key.
  void LeaveEnd(const std::string& shot) {
    for (int i = 0; i < 200; ++i) {
      CActionScreen* board = Board();
      if (board == nullptr) return;
      const int counter = board->gameState_ == kGameStateWon ? board->wonCounter_ : board->endCounter_;
      if (counter > CActionScreen::kEndPromptTicks + 1 && board->endPanelAlpha_ >= 255) break;
      Frame();
    }
    Shot(shot);
    TapOrPress(nullptr, kKeySelect);
  }

  // ---- pictures
  // The back buffer as the player holding the device sees it, numbered in road order.
  void Shot(const std::string& what) {
    const char* folder = std::getenv("QUORL_SHOTS_DIR");
    if (folder == nullptr || folder[0] == '\0' || ended_) return;
    CSurface& back = Back();
    std::vector<std::uint16_t> upright;
    upright.reserve(static_cast<std::size_t>(back.Width()) * back.Height());
    for (int y = 0; y < back.Height(); ++y) {
      for (int x = 0; x < back.Width(); ++x) upright.push_back(gfxtest::GetPixel(back, x, y));
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d", ++shot_);
    const std::string file = std::string(folder) + "/" + panel_.name + roadTag_ + "_" + number + "_" + what + ".png";
    EXPECT_TRUE(host::internal::WritePng565(file, upright.data(), back.Width(), back.Height())) << file;
  }
  // The panel as the device shows it (turned, or each pixel doubled at half resolution).
  void PanelShot(const std::string& what) {
    const char* folder = std::getenv("QUORL_SHOTS_DIR");
    if (folder == nullptr || folder[0] == '\0' || ended_) return;
    const std::string file = std::string(folder) + "/" + panel_.name + roadTag_ + "_panel_" + what + ".png";
    EXPECT_TRUE(host::testing::SavePanelPng(file)) << file;
  }

  std::vector<std::string> MadeSoFar() {
    std::vector<std::string> out;
    for (const Made& made : MadeLog()) out.push_back(Describe(made));
    return out;
  }

  RoadPanel panel_{};
  bool started_ = false;
  bool ended_ = false;
  int exitCode_ = -1;
  int shot_ = 0;
  std::string roadTag_;
  long frames_ = 0;
};

TEST_P(ActionRoad, FromStartUpThroughARunToGameOverAndTheInformationScreensToQuit) {
  const RoadPanel& panel = GetParam();
  if (!RunsInThisPass(panel)) GTEST_SKIP() << "QUORL_ROAD_ALL=1 runs every panel";
  {
    ASSERT_TRUE(Start(panel));
    // Start-up: loading, then the first player's name.
    ASSERT_TRUE(FramesUntil(kSlotLoading, 2));
    Frames(8);
    Shot("loading");
    ASSERT_TRUE(FramesUntil(kSlotMainMenu, 400)) << "loading leads to the main menu";
    Frames(14);
    ASSERT_TRUE(PageHas(180)) << "a first run asks for a name";
    Shot("first_player");
    const char* name = ByStylus() ? "roadie" : "RoAd Kim";  // capitals typed stay capitals
    TypeName(name);
    Frames(2);
    Shot("name_typed");
    const std::string expectedName = ByStylus() ? "Roadie" : "RoAd Kim";
    ASSERT_NE(Keyboard(), nullptr);
    EXPECT_EQ(std::string(Keyboard()->Text().Text()), expectedName);
    Choose(180);
    ASSERT_TRUE(PageHas(154)) << "the main page greets the new player";
    EXPECT_EQ(std::string(Menu()->Greeting().Text()), "Welcome, " + expectedName + "!");
    Shot("main_page");
    PanelShot("main_page");
    Choose(154);
    ASSERT_TRUE(PageHas(228)) << "the play page offers a new Action run";
    Shot("play_page");
    Choose(228);

    // Four levels and the bonus board won.
    for (int level = 1; level <= 5; ++level) {
      ASSERT_TRUE(FramesUntil(kSlotActionBoard, 40)) << "level " << level;
      ASSERT_EQ(App()->Run().level, level);
      const std::string what = "level" + std::to_string(level);
      const int frames = PlayLevel(true, what, 20000);
      CActionScreen* board = Board();
      ASSERT_NE(board, nullptr);
      ASSERT_EQ(board->gameState_, kGameStateWon) << what << " after " << frames << " frames";
      EXPECT_EQ(board->bonus_ != 0, level == 5) << what;
      LeaveEnd(what + "_won");
      Frames(14);
    }
    EXPECT_EQ(App()->Run().lives, 3) << "no life lost on the way";
    const std::int32_t scoreBefore = App()->Run().score;
    EXPECT_GT(scoreBefore, 0);

    // Level 6 lost four times: three lives, then the game is over.
    for (int attempt = 0; attempt < 4; ++attempt) {
      ASSERT_TRUE(FramesUntil(kSlotActionBoard, 40)) << "attempt " << attempt;
      ASSERT_EQ(App()->Run().level, 6);
      const std::string what = "level6_try" + std::to_string(attempt + 1);
      PlayLevel(false, what, 20000);
      CActionScreen* board = Board();
      ASSERT_NE(board, nullptr);
      ASSERT_EQ(board->gameState_, kGameStateEnded) << what;
      EXPECT_EQ(App()->Run().lives, 2 - attempt) << what;
      LeaveEnd(attempt < 3 ? what + "_life_lost" : "game_over");
      Frames(14);
    }

    // The high scores: the Action table with the player's entry pulsing.
    ASSERT_TRUE(FramesUntil(kSlotHighScores, 40));
    Frames(20);
    auto* scores = At<CHighScoreScreen>(kSlotHighScores);
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->ShownTable(), CHighScoreScreen::kTableAction);
    const int rank = App()->Run().rank;
    ASSERT_GE(rank, 1) << "the run's score enters the table";
    EXPECT_EQ(std::string(scores->Name(rank - 1).Text()), expectedName);
    EXPECT_EQ(std::string(scores->Score(rank - 1).Text()), std::to_string(scoreBefore));
    Shot("high_scores_action");
    if (ByStylus()) {
      Tap(scores->ToggleButton());
    } else {
      for (int step = 0; step < 4 && scores->GetFocus() != scores->ToggleButton(); ++step) Press(DeviceKey(kKeyUp));
      Press(kKeySelect);
    }
    Frames(2);
    EXPECT_EQ(scores->ShownTable(), CHighScoreScreen::kTableQuest);
    Shot("high_scores_quest");
    TapOrPress(scores->MenuButton(), kKeySoftRight);
    ASSERT_TRUE(FramesUntil(kSlotMainMenu, 40));
    Frames(14);

    // Help, every topic, forwards to the menu.
    ASSERT_TRUE(PageHas(159));
    Choose(159);
    ASSERT_TRUE(FramesUntil(kSlotHelp, 40));
    Frames(14);
    for (int topic = 0; topic < CHelpScreen::kTopicCount; ++topic) {
      auto* help = At<CHelpScreen>(kSlotHelp);
      ASSERT_NE(help, nullptr) << "topic " << topic;
      EXPECT_EQ(help->Topic(), topic);
      Shot("help" + std::to_string(topic + 1));
      TapOrPress(help->NextButton(), kKeySoftRight);
      Frames(1);
    }
    ASSERT_TRUE(FramesUntil(kSlotMainMenu, 40)) << "the last topic's next leads to the menu";
    Frames(14);

    // The credits, each of the three, from the more page's credits page.
    Choose(156);
    ASSERT_TRUE(PageHas(191));
    Shot("more_page");
    Choose(191);
    for (int page = 0; page < CCreditsScreen::kPageCount; ++page) {
      ASSERT_TRUE(PageHas(207 + page)) << "credits page " << page;
      if (page == 0) Shot("credits_page");
      Choose(207 + page);
      ASSERT_TRUE(FramesUntil(kSlotCredits, 40));
      Frames(300);  // the text scrolls up into the middle of its window
      auto* credits = At<CCreditsScreen>(kSlotCredits);
      ASSERT_NE(credits, nullptr);
      EXPECT_EQ(credits->Page(), page);
      Shot("credits" + std::to_string(page + 1));
      TapOrPress(credits->BackButton(), kKeySelect);
      ASSERT_TRUE(FramesUntil(kSlotMainMenu, 40));
      Frames(14);
    }
    // Back to the main page and out by the quit item.
    Choose(210);
    Choose(192);
    ASSERT_TRUE(PageHas(160));
    Shot("main_page_again");
    Choose(160);
    Frames(5);
    EXPECT_TRUE(ended_) << "the quit item ends the game";
    EXPECT_EQ(exitCode_, 0);

    std::vector<std::string> expected = {"loading screen", "main menu"};
    for (int level = 1; level <= 6; ++level) expected.push_back("action board " + std::to_string(level));
    for (int i = 0; i < 3; ++i) expected.push_back("action board 6");
    for (const char* next : {"high scores", "main menu", "help screen", "main menu", "credits", "main menu",
                             "credits", "main menu", "credits", "main menu"}) {
      expected.push_back(next);
    }
    EXPECT_EQ(Join(MadeSoFar()), Join(expected));
    std::printf("%s: the road took %ld frames\n", panel.name, frames_);
  }
}

TEST_P(ActionRoad, TheLastLevelWonShowsWellDoneAndTheActionScores) {
  const RoadPanel& panel = GetParam();
  if (!RunsInThisPass(panel)) GTEST_SKIP() << "QUORL_ROAD_ALL=1 runs every panel";
  roadTag_ = "_end";
  {
    config.warpAction = true;
    config.warpWorld = kActionWorldCount;
    config.warpStage = kActionStagesPerWorld;
    ASSERT_TRUE(Start(panel));
    ASSERT_TRUE(FramesUntil(kSlotActionBoard, 400)) << "the warp opens the last level";
    ASSERT_EQ(App()->Run().level, kActionLevelCount);
    CActionScreen* board = nullptr;
    for (int attempt = 0; attempt < 4; ++attempt) {
      ASSERT_TRUE(FramesUntil(kSlotActionBoard, 40));
      PlayLevel(true, "last_level", 40000);
      board = Board();
      ASSERT_NE(board, nullptr);
      if (board->gameState_ == kGameStateWon) break;
      LeaveEnd("last_level_lost");
      Frames(14);
    }
    ASSERT_EQ(board->gameState_, kGameStateWon);
    LeaveEnd("last_level_won");
    ASSERT_TRUE(FramesUntil(kSlotWellDone, 40)) << "the last level leads to the well-done screen";
    Frames(12);
    Shot("well_done");
    auto* done = At<CWellDoneScreen>(kSlotWellDone);
    ASSERT_NE(done, nullptr);
    Frames(CWellDoneScreen::kWaitTicks + 1);
    TapOrPress(nullptr, kKeySelect);
    ASSERT_TRUE(FramesUntil(kSlotHighScores, 40));
    Frames(14);
    auto* scores = At<CHighScoreScreen>(kSlotHighScores);
    ASSERT_NE(scores, nullptr);
    EXPECT_EQ(scores->ShownTable(), CHighScoreScreen::kTableAction);
    Shot("high_scores_after_the_last_level");
    TapOrPress(scores->MenuButton(), kKeySoftRight);
    ASSERT_TRUE(FramesUntil(kSlotMainMenu, 40));
    Frames(14);
    Shot("main_menu_after");
    std::vector<std::string> made = MadeSoFar();
    // Lost tries repeat the level; the rest comes once each.
    made.erase(std::unique(made.begin(), made.end()), made.end());
    EXPECT_EQ(Join(made), "loading screen, action board 130, well-done screen, high scores, main menu");
    Quit();
    EXPECT_EQ(exitCode_, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPanel, ActionRoad, ::testing::ValuesIn(kEveryPanel),
                         [](const ::testing::TestParamInfo<RoadPanel>& info) {
                           return std::string("panel_") + info.param.name;
                         });

}  // namespace
