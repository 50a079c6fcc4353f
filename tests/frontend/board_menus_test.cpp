// The Quest board's in-game menu in the real game: the program's screen table, the
// generated archives, a stage opened by the warp aid after the real loading screen,
// and input through the application as the frame loop delivers it.
#include "frontend/board_menus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "engine/io/options.h"
#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "frontend/menu_tables.h"
#include "frontend/screen_table.h"
#include "game/app/game_options.h"
#include "game/app/game_settings.h"
#include "game/play/game_screen.h"
#include "game/play/timer_bar.h"
#include "tests/frontend/real_game_fixture.h"

namespace {

int gMainMenus = 0;

// Every test starts with stage 1-1 already in play. The helpers look up the board and the page
// afresh on each call, because input can close or replace a page and leaving the board empties its
// slot. A page pointer kept across such a press would be stale.
class BoardMenuTest : public RealGameFixture {
 protected:
  // The order matters: hooks are reset before the screens are installed, the main menu entry is
  // replaced after that so the installation can't overwrite it, and the configuration is filled in
  // before the host and the engine start.
  void SetUp() override {
    RealGameFixture::SetUp();
    ResetScreenHooks();
    ResetBoardScreenHooks();
    ResetOptionControlHooks();
    InstallScreens();
    gMainMenus = 0;
    // The main menu is not built yet: a plain screen stands in, so that leaving the
    // board has somewhere to go.
    InstalledScreenHooks().classes[kSlotMainMenu] = {[](CGameApp& app, const ScreenArgs&) -> CWidget* {
                                                       ++gMainMenus;
                                                       return new (std::nothrow) CWidget(&app, &app);
                                                     },
                                                     nullptr};
    config.warpWorld = 1;
    config.warpStage = 1;
    config.device.panelWidth = 640;
    config.device.panelHeight = 480;
    config.device.rotation = 0;
    StartHost();
    // The capture ends before the assertion, which returns from SetUp on failure; the engine's own
    // error text then becomes the failure message.
    testing::internal::CaptureStderr();
    const bool started = EngineStart(0, host::kShowNormal, MakeRealGameApp);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << err;
    started_ = true;
    // Loading, then the stage's fade-in.
    for (int frame = 0; frame < 400 && (Board() == nullptr || Board()->gameState_ != kGameStatePlay); ++frame) {
      // The board's slot is empty during loading, so the loop tests for null before reading the
      // state. The limit of 400 frames turns a stage that never starts into a failed assertion
      // instead of a hang.
      App()->Frame();
    }
    ASSERT_NE(Board(), nullptr);
    ASSERT_EQ(Board()->gameState_, kGameStatePlay);
    // Fixed starting values for the captions and the slider: the tests expect "On" at first and a
    // volume of 50.
    Options().muteAll_ = false;
    Options().soundOn_ = true;
    Options().soundVolume_ = 50;
  }
  // The base teardown runs while the hooks are still in place; resetting them afterwards keeps
  // them out of the next test.
  void TearDown() override {
    RealGameFixture::TearDown();
    ResetBoardScreenHooks();
    ResetOptionControlHooks();
  }

  CGameScreen* Board() { return static_cast<CGameScreen*>(App()->Screen(kSlotQuestBoard)); }
  COptions& Options() { return *App()->options_; }
  // Null means that no menu is open. The board itself must exist, since it is dereferenced
  // unchecked.
  CWidget* Page() { return Board()->MenuPage(); }
  int FocusId() { return Page() != nullptr && Page()->GetFocus() != nullptr ? Page()->GetFocus()->GetId() : -1; }
  void Press(int action) {
    App()->OnKey(action, 1);
    App()->OnKey(action, 0);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) App()->Frame();
  }
  // Aims at the widget's centre: x 100 and width 40 give 120. Position and size are copied first,
  // so the release doesn't touch the widget again. The widget must not be null.
  void Tap(CWidget* widget) {
    const WidgetRect r = widget->GetRect();
    const WidgetSize s = widget->GetSize();
    App()->OnPointer(r.x + s.width / 2, r.y + s.height / 2, kPointerDown);
    App()->OnPointer(r.x + s.width / 2, r.y + s.height / 2, kPointerUp);
  }
  // A missing id and a child that isn't a button both give "?", because the cast passes null
  // through.
  std::string Caption(int id) {
    auto* button = dynamic_cast<CButton*>(Page()->FindChildById(id));
    return button != nullptr ? button->Caption().Text() : "?";
  }
};

TEST_F(BoardMenuTest, TheMenuKeyPausesTheBoardAndTheItemsAct) {
  Press(CGameOptions::kActionMenu);
  ASSERT_NE(Page(), nullptr) << "the menu key opens the pause page";
  EXPECT_EQ(FocusId(), kItemContinue);
  EXPECT_EQ(Caption(kItemMuteAll), "All sound: On");
  // Read while the page is open. The same value later serves as the mark that the resumed
  // countdown must fall below.
  const int ticksLeft = Board()->TimerBar()->TicksLeft();
  Frames(40);
  EXPECT_EQ(Board()->TimerBar()->TicksLeft(), ticksLeft) << "the board stands still behind the page";

  // Down twice to the audio item; Select opens the audio page.
  Press(kActionDown);
  Press(kActionDown);
  EXPECT_EQ(FocusId(), kItemAudioPage);
  Press(kActionSelect);
  ASSERT_NE(Page(), nullptr);
  ASSERT_NE(Page()->FindChildById(kItemSoundVolume), nullptr) << "the audio page replaced the pause page";
  auto* volume = dynamic_cast<CSliderBase*>(Page()->FindChildById(kItemSoundVolume));
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->Value(), 50);
  EXPECT_EQ(volume->Max(), 100);
  EXPECT_EQ(Caption(kItemSoundSwitch), "Sound: On");

  // The sound switch, then the volume slider one step right.
  EXPECT_EQ(FocusId(), kItemSoundSwitch);
  Press(kActionSelect);
  EXPECT_FALSE(Options().soundOn_);
  EXPECT_EQ(Caption(kItemSoundSwitch), "Sound: Off");
  Press(kActionDown);
  // One step adds 10, so 50 becomes 60, even though the sound is switched off at this point.
  Press(kActionRight);
  EXPECT_EQ(Options().soundVolume_, 60);
  EXPECT_STREQ(dynamic_cast<CSlider*>(volume)->Caption().Text(), "Sound/speech: 60%");

  // Back to the pause page, and continue.
  for (int i = 0; i < 3; ++i) Press(kActionDown);
  EXPECT_EQ(FocusId(), kItemAudioBack);
  Press(kActionSelect);
  ASSERT_NE(Page(), nullptr);
  EXPECT_NE(Page()->FindChildById(kItemContinue), nullptr);
  Press(kActionSelect);
  EXPECT_EQ(Page(), nullptr) << "continue closes the menu";
  Frames(40);
  EXPECT_LT(Board()->TimerBar()->TicksLeft(), ticksLeft) << "the stage runs again";
}

TEST_F(BoardMenuTest, TheMenuButtonOpensThePageAndTheStylusWorksItsItems) {
  ASSERT_NE(Board()->MenuButton(), nullptr);
  Tap(Board()->MenuButton());
  ASSERT_NE(Page(), nullptr) << "the Menu button opens the pause page";
  Tap(Page()->FindChildById(kItemMuteAll));
  EXPECT_TRUE(Options().muteAll_);
  // The flag and the caption run opposite ways: muteAll_ true reads as "Off".
  EXPECT_EQ(Caption(kItemMuteAll), "All sound: Off");
  Tap(Page()->FindChildById(kItemAudioPage));
  ASSERT_NE(Page(), nullptr);
  ASSERT_NE(Page()->FindChildById(kItemMusicVolume), nullptr);
  Tap(Page()->FindChildById(kItemAudioBack));
  ASSERT_NE(Page(), nullptr);
  ASSERT_NE(Page()->FindChildById(kItemContinue), nullptr);
  // The menu key closes the page it opened.
  Press(CGameOptions::kActionMenu);
  EXPECT_EQ(Page(), nullptr);
}

TEST_F(BoardMenuTest, LosingTheFocusOpensThePageAndMainMenuLeavesTheBoard) {
  App()->OnPause();
  ASSERT_NE(Page(), nullptr) << "the pause notification opens the menu";
  App()->OnPause();
  ASSERT_NE(Page(), nullptr) << "and a second one keeps it open";
  for (int i = 0; i < 3; ++i) Press(kActionDown);
  EXPECT_EQ(FocusId(), kItemMainMenu);
  Press(kActionSelect);
  EXPECT_EQ(Page(), nullptr);
  EXPECT_EQ(Board()->gameState_, kGameStateFadeOut);
  // Choosing the item closes the page at once, but the board stays in its slot, fading out with
  // the command pending.
  EXPECT_EQ(Board()->GetPendingCommand(), kAppCmdMainMenu);
  // The fade-out ends with the command; the state machine replaces the board.
  for (int frame = 0; frame < 40 && gMainMenus == 0; ++frame) App()->Frame();
  // The loop also ends after 40 frames, so a count of 0 here means the main menu never came.
  EXPECT_EQ(gMainMenus, 1);
  EXPECT_EQ(App()->Screen(kSlotQuestBoard), nullptr);
  EXPECT_NE(App()->Screen(kSlotMainMenu), nullptr);
}

}  // namespace
