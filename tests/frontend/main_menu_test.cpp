// The main menu in the real game: every road between its pages, by the stylus and by
// the keys, on every display kind, with the profiles and options each road changes.
#include "frontend/main_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "frontend/credits_screen.h"
#include "frontend/key_config.h"
#include "frontend/level_selector.h"
#include "frontend/menu_tables.h"
#include "game/app/game_run.h"
#include "game/app/language_manager.h"
#include "tests/frontend/main_menu_fixture.h"

namespace {

// A row that only one page has names that page.
constexpr int kMainPage = 154;
constexpr int kPlayPage = 220;
constexpr int kProfilesPage = 166;
constexpr int kFirstProfilePage = 180;
// Row 182 stores the name on this page and on the profile name page alike, so it cannot tell them
// apart; 183 and 181 can.
constexpr int kNewNamePage = 183;
constexpr int kProfileNamePage = 181;
constexpr int kDeletePage = 185;
constexpr int kMorePage = 192;
constexpr int kAudioPage = 211;
constexpr int kOptionsPage = 201;
constexpr int kKeysPage = 198;
constexpr int kCreditsPage = 210;
constexpr int kNoPage = 0;

// Not -1, because -1 is a real expectation: it is the current profile after the last one has been
// deleted.
constexpr int kSame = -9;

class MainMenuTest : public MainMenuFixture {};

// Each case sets the profiles, opens a fresh menu, walks the road to the page under test and then
// chooses one row. After that it compares the page, the profiles, the options file and the pending
// command. Cases share one running game per panel but no menu, so a fade-out started by one does
// not reach the next.
TEST_F(MainMenuTest, EveryRoadBetweenThePagesByStylusAndByKeysOnEveryDisplayKind) {
  struct Case {
    const char* name;
    int profiles, current;       // before the case
    // On the profiles page rows 161 to 165 are slots 0 to 4 and rows 167 onwards their edit
    // buttons. Row 162 therefore picks profile 1 when there are two profiles, but asks for a new
    // name when there is only one.
    std::vector<int> road;       // rows chosen from the first page to the case's page
    // Typing into an empty name starts with a capital, so "ann" is stored as "Ann". A rename
    // begins with the old name, so "x" turns "P0" into "P0x".
    const char* typed;           // typed before the last row, or null
    int row;                     // the row the case is about
    int page;                    // the page after it
    // Deleting moves the later profiles down: with P0 and P1, removing slot 0 leaves one profile,
    // P1, in slot 0.
    int count, nowCurrent;       // profiles after, or kSame
    const char* name0;           // profile 0's name after, or null
    // Picking, creating, renaming and deleting a profile write the file at once. Leaving the audio
    // or options page does not; the way back from the page above them does.
    bool saved;                  // the options file written
    int command, p1;             // the command the screen fades out with, 0 none
  } cases[] = {
      {"main: play", 2, 0, {}, nullptr, 154, kPlayPage, kSame, kSame, nullptr, false, 0, 0},
      {"main: profiles", 2, 0, {}, nullptr, 155, kProfilesPage, kSame, kSame, nullptr, false, 0, 0},
      {"main: more", 2, 0, {}, nullptr, 156, kMorePage, kSame, kSame, nullptr, false, 0, 0},
      {"play: back", 2, 0, {154}, nullptr, 221, kMainPage, kSame, kSame, nullptr, false, 0, 0},
      {"play: new quest", 2, 0, {154}, nullptr, 220, kNoPage, kSame, kSame, nullptr, false, kAppCmdNewQuest, 0},
      {"play: new action", 2, 0, {154}, nullptr, 228, kNoPage, kSame, kSame, nullptr, false, kAppCmdNewAction, 0},
      {"profiles: pick profile 1", 2, 0, {155}, nullptr, 162, kMainPage, 2, 1, nullptr, true, 0, 0},
      {"profiles: an empty slot asks for a name", 2, 0, {155}, nullptr, 164, kNewNamePage, 2, 0, nullptr, false, 0, 0},
      {"profiles: edit profile 0", 2, 1, {155}, nullptr, 167, kProfileNamePage, 2, 1, nullptr, false, 0, 0},
      {"profiles: back", 2, 0, {155}, nullptr, 166, kMainPage, kSame, kSame, nullptr, false, 0, 0},
      {"first profile: create", 0, -1, {}, "ann", 180, kMainPage, 1, 0, "Ann", true, 0, 0},
      {"new name: store", 1, 0, {155, 162}, "bo", 182, kMainPage, 2, 1, "P0", true, 0, 0},
      {"new name: back", 1, 0, {155, 162}, nullptr, 183, kProfilesPage, 1, 0, nullptr, false, 0, 0},
      {"profile name: delete asks", 2, 1, {155, 167}, nullptr, 181, kDeletePage, 2, 1, nullptr, false, 0, 0},
      {"profile name: rename makes current", 2, 1, {155, 167}, "x", 182, kMainPage, 2, 0, "P0x", true, 0, 0},
      {"delete: yes", 2, 0, {155, 167, 181}, nullptr, 185, kProfilesPage, 1, 0, "P1", true, 0, 0},
      {"delete: yes to the last profile", 1, 0, {155, 167, 181}, nullptr, 185, kFirstProfilePage, 0, -1, nullptr,
       true, 0, 0},
      {"delete: no", 2, 0, {155, 168, 181}, nullptr, 186, kProfileNamePage, 2, 0, "P0", false, 0, 0},
      {"more: audio", 1, 0, {156}, nullptr, 188, kAudioPage, kSame, kSame, nullptr, false, 0, 0},
      {"more: options", 1, 0, {156}, nullptr, 189, kOptionsPage, kSame, kSame, nullptr, false, 0, 0},
      {"more: keys", 1, 0, {156}, nullptr, 190, kKeysPage, kSame, kSame, nullptr, false, 0, 0},
      {"more: credits", 1, 0, {156}, nullptr, 191, kCreditsPage, kSame, kSame, nullptr, false, 0, 0},
      {"more: back saves", 1, 0, {156}, nullptr, 192, kMainPage, kSame, kSame, nullptr, true, 0, 0},
      {"audio: back", 1, 0, {156, 188}, nullptr, 211, kMorePage, kSame, kSame, nullptr, false, 0, 0},
      {"options: back", 1, 0, {156, 189}, nullptr, 201, kMorePage, kSame, kSame, nullptr, false, 0, 0},
      {"keys: back", 1, 0, {156, 190}, nullptr, 198, kMorePage, kSame, kSame, nullptr, false, 0, 0},
      {"credits: screen 0", 1, 0, {156, 191}, nullptr, 207, kCreditsPage, kSame, kSame, nullptr, false,
       kAppCmdCredits, 0},
      {"credits: screen 2", 1, 0, {156, 191}, nullptr, 209, kCreditsPage, kSame, kSame, nullptr, false,
       kAppCmdCredits, 2},
      {"credits: back", 1, 0, {156, 191}, nullptr, 210, kMorePage, kSame, kSame, nullptr, false, 0, 0},
      {"main: high scores", 1, 0, {}, nullptr, 158, kMainPage, kSame, kSame, nullptr, false, kAppCmdHighScores, 0},
      {"main: help", 1, 0, {}, nullptr, 159, kMainPage, kSame, kSame, nullptr, false, kAppCmdHelp, 0},
  };
  for (const MenuPanel& panel : kMenuPanels) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    // Makes sure the panel size really selects the display kind this round is meant to cover.
    ASSERT_EQ(App()->GetDisplayKind(), panel.kind) << panel.name;
    for (const Drive drive : {Drive::kStylus, Drive::kKeys}) {
      for (const Case& c : cases) {
        const std::string where = std::string(panel.name) + (drive == Drive::kKeys ? " keys: " : " stylus: ") + c.name;
        SetProfiles(c.profiles, c.current);
        ASSERT_TRUE(OpenMenu()) << where;
        for (const int id : c.road) {
          Choose(id, drive);
          // A failed ASSERT inside Choose returns only from Choose, so the page is checked again
          // here before the road goes on.
          ASSERT_NE(Page(), nullptr) << where << ": after row " << id;
        }
        if (c.typed != nullptr) Type(c.typed, drive);
        // Removed right before the last row, so that a file found afterwards was written by that
        // row and not by the road to it.
        RemoveOptionsFile();
        Choose(c.row, drive);
        ASSERT_NE(Menu(), nullptr) << where;
        // New games close the page as soon as the fade-out starts, while the credits, high score
        // and help rows leave it open beneath the fade.
        if (c.page == kNoPage) {
          EXPECT_EQ(Page(), nullptr) << where << ": the page closes as the screen fades out";
        } else {
          EXPECT_TRUE(PageHas(c.page)) << where;
        }
        CGameOptions& options = *App()->GameOptions();
        if (c.count != kSame) {
          EXPECT_EQ(options.profileCount_, c.count) << where;
        }
        if (c.nowCurrent != kSame) {
          EXPECT_EQ(options.currentProfile_, c.nowCurrent) << where;
        }
        if (c.name0 != nullptr) {
          EXPECT_STREQ(options.profiles_[0].name_, c.name0) << where;
        }
        // The table has a column only for profile 0's name, and this is the one case that fills
        // slot 1.
        if (std::string(c.name) == "new name: store") {
          EXPECT_STREQ(options.profiles_[1].name_, "Bo") << where;
        }
        EXPECT_EQ(OptionsSaved(), c.saved) << where;
        EXPECT_EQ(Menu()->GetPendingCommand(), c.command) << where;
        // The fade-out starts within the click itself, with no frame in between, and only when
        // there is a command to send.
        EXPECT_EQ(Menu()->FadeOutAlpha() > 0, c.command != 0) << where;
        if (c.page == kMainPage) {
          EXPECT_TRUE(Menu()->GreetingShown()) << where;
          const CProfile* profile = options.CurrentProfile() != nullptr ? &options.profiles_[options.currentProfile_]
                                                                       : nullptr;
          ASSERT_NE(profile, nullptr) << where;
          EXPECT_EQ(std::string(Menu()->Greeting().Text()), std::string("Welcome, ") + profile->name_ + "!") << where;
        }
        if (c.page == kFirstProfilePage) {
          EXPECT_FALSE(Menu()->GreetingShown()) << where;
        }
        // Checks nothing by value; it runs the drawing code for each resulting state, including a
        // closed page during a fade.
        Menu()->Draw();
      }
    }
    Stop();
  }
}

// Once a choice starts the fade-out, nothing else is taken: the screen leaves with the
// first command.
TEST_F(MainMenuTest, AChoiceDuringTheFadeOutIsIgnored) {
  ASSERT_TRUE(Start(640, 480));
  SetProfiles(1, 0);
  ASSERT_TRUE(OpenMenu());
  Choose(156, Drive::kStylus);
  Choose(191, Drive::kStylus);
  // Both rows are looked up before the first tap. The credits page stays open during the fade, so
  // the pointers remain usable for the second tap.
  CWidget* first = Page()->FindChildById(207);
  CWidget* third = Page()->FindChildById(209);
  Tap(first);
  ASSERT_EQ(Menu()->GetPendingCommand(), kAppCmdCredits);
  App()->Frame();
  // One frame into the fade the stylus, the keys and a typed character are all tried, since each
  // reaches the menu by its own way.
  Tap(third);
  Press(kKeySelect);
  Press(kKeyDown);
  App()->OnChar('a');
  EXPECT_EQ(Menu()->GetPendingCommand(), kAppCmdCredits);
  int frames = 0;
  for (; frames < 20 && App()->Screen(kSlotCredits) == nullptr; ++frames) App()->Frame();
  EXPECT_LT(frames, 20) << "the fade-out ends and the command goes out";
  auto* credits = dynamic_cast<CCreditsScreen*>(App()->Screen(kSlotCredits));
  ASSERT_NE(credits, nullptr);
  // Row 207 stands for credits screen 0 and row 209 for screen 2, so a 2 here would mean that the
  // later tap had won.
  EXPECT_EQ(credits->Page(), 0) << "the first choice, not the later tap";
  EXPECT_FALSE(App()->quit_);
}

TEST_F(MainMenuTest, TheCreateButtonIsEnabledExactlyWhileANameIsTyped) {
  for (const MenuPanel& panel : kMenuPanels) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    SetProfiles(0, -1);
    ASSERT_TRUE(OpenMenu()) << panel.name;
    ASSERT_TRUE(PageHas(180)) << panel.name << ": no profile opens the first-profile page";
    EXPECT_FALSE(Menu()->GreetingShown()) << panel.name;
    EXPECT_EQ(FocusId(), kItemNameKeyboard) << panel.name;
    EXPECT_FALSE(Button(180)->IsEnabled()) << panel.name;
    // 180 on an empty name does nothing.
    Tap(Button(180));
    EXPECT_TRUE(PageHas(180)) << panel.name;
    EXPECT_EQ(App()->GameOptions()->profileCount_, 0) << panel.name;

    // The steps below run in order on one keyboard, and each expected text builds on the one
    // before it.
    enum Act { kTapLetter, kDeleteButton, kTypeChar, kSelectFocusedKey, kBackspace, kDeleteByKeys, kTypeSpace };
    struct Step {
      const char* what;
      Act act;
      const char* text;
    } steps[] = {
        {"a letter key tapped", kTapLetter, "Q"},
        {"the delete button", kDeleteButton, ""},
        // Deleting leaves the keys in small letters.
        {"a typed character", kTypeChar, "r"},
        {"Select on the key the typing focused", kSelectFocusedKey, "rr"},
        {"backspace", kBackspace, "r"},
        {"the delete button by the keys", kDeleteByKeys, ""},
        {"a typed space", kTypeSpace, " "},
    };
    for (const Step& step : steps) {
      switch (step.act) {
        case kTapLetter: Type("q", Drive::kStylus); break;
        case kDeleteButton: Choose(144, Drive::kStylus); break;
        case kTypeChar: Type("r", Drive::kKeys); break;
        // 8 is the backspace character as the hardware keyboard sends it.
        case kBackspace: App()->OnChar(8); break;
        case kSelectFocusedKey: Press(kKeySelect); break;
        case kTypeSpace: App()->OnChar(' '); break;
        // Walks the focus from the keyboard down to the delete button. The typed space that
        // follows is still taken although the focus has moved.
        case kDeleteByKeys: Choose(144, Drive::kKeys); break;
      }
      const std::string where = std::string(panel.name) + ": " + step.what;
      ASSERT_NE(Keyboard(), nullptr) << where;
      EXPECT_STREQ(Keyboard()->Text().Text(), step.text) << where;
      // Only the length counts: a single space already enables the button.
      EXPECT_EQ(Button(180)->IsEnabled(), std::string(step.text).size() > 0) << where;
    }
    Stop();
  }
}

TEST_F(MainMenuTest, TheProfilesPageShowsNamesAndHidesTheEditButtonsOfEmptySlots) {
  ASSERT_TRUE(Start(320, 320));
  SetProfiles(3, 2);
  ASSERT_TRUE(OpenMenu());
  Choose(155, Drive::kKeys);
  for (int slot = 0; slot < 5; ++slot) {
    const std::string caption = Caption(161 + slot);
    if (slot < 3) {
      EXPECT_EQ(caption, "P" + std::to_string(slot));
      EXPECT_TRUE(Page()->FindChildById(167 + slot)->IsVisible()) << slot;
    } else {
      // An empty slot shows a fixed text instead of a name, and its edit button is hidden because
      // there is nothing to rename or delete.
      EXPECT_EQ(caption, App()->Language()->GetString(13).Text());
      EXPECT_FALSE(Page()->FindChildById(167 + slot)->IsVisible()) << slot;
    }
  }
  // The focus starts on the first slot even though profile 2 is the current one.
  EXPECT_EQ(FocusId(), 161);
  // Renaming a profile makes it current; the keyboard starts with its name.
  Choose(168, Drive::kStylus);
  ASSERT_NE(Keyboard(), nullptr);
  EXPECT_STREQ(Keyboard()->Text().Text(), "P1");
  // The edit button's number gives the slot: 168 - 167 is 1.
  EXPECT_EQ(Keyboard()->ProfileSlot(), 1);
  // The delete question names the profile.
  Choose(181, Drive::kStylus);
  auto* question = dynamic_cast<CTextBox*>(Page()->FindChildById(184));
  ASSERT_NE(question, nullptr);
  std::string text;
  // The text box breaks the question into lines, so they are joined with spaces before searching
  // for the name.
  for (int i = 0; i < question->LineCount(); ++i) text += std::string(i > 0 ? " " : "") + question->Line(i).Text();
  EXPECT_NE(text.find("P1?"), std::string::npos) << text;
  // The box carries the slot to be deleted, so the answer does not depend on which profile is
  // current.
  EXPECT_EQ(question->Spare(), 1);
}

TEST_F(MainMenuTest, TheOptionsPageSwitchesTutorialsCyclesTheOrientationAndShowsThePreview) {
  for (const MenuPanel& panel : kMenuPanels) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    SetProfiles(1, 0);
    // Starts from a known choice, since the sequence of orientations below depends on it.
    App()->GameOptions()->orientationChoice_ = 0;
    ASSERT_TRUE(OpenMenu());
    Choose(156, Drive::kStylus);
    Choose(189, Drive::kStylus);
    ASSERT_TRUE(PageHas(201)) << panel.name;
    EXPECT_NE(Menu()->StonePreview(), nullptr) << panel.name << ": the options page shows the stones";
    const std::string on = std::string(App()->Language()->GetString(28).Text()) + "On";
    const std::string off = std::string(App()->Language()->GetString(28).Text()) + "Off";
    EXPECT_EQ(Caption(199), on) << panel.name;
    Choose(199, Drive::kKeys);
    EXPECT_EQ(App()->GameOptions()->profiles_[0].tutorialsOn_, 0) << panel.name;
    EXPECT_EQ(Caption(199), off) << panel.name;
    // Only these two display kinds offer the orientation row; on the others it must be missing
    // from the page.
    const bool turns = panel.kind == kDisplayKindQvga || panel.kind == kDisplayKindVga;
    EXPECT_EQ(PageHas(205), turns) << panel.name;
    if (turns) {
      // From 0 the choice goes to 1, 2 and -2 and then starts again at 1, so 0 is never reached by
      // clicking. Two rounds show the wrap.
      const int expected[] = {1, 2, -2, 1, 2, -2};
      const int strings[] = {113, 114, 112, 113, 114, 112};
      for (int i = 0; i < 6; ++i) {
        Choose(205, Drive::kStylus);
        EXPECT_EQ(App()->GameOptions()->orientationChoice_, expected[i]) << panel.name << " step " << i;
        EXPECT_EQ(Caption(205), App()->Language()->GetString(strings[i]).Text()) << panel.name;
        // Each click sets the notice back to its full time; no frame runs between the clicks, so
        // it has not counted down yet.
        EXPECT_EQ(Menu()->NoticeCounter(), CMainMenuScreen::kNoticeTicks) << panel.name;
      }
      App()->Frame();
      // The notice counts down by 4 a frame.
      EXPECT_EQ(Menu()->NoticeCounter(), CMainMenuScreen::kNoticeTicks - 4) << panel.name;
    }
    // A brighter stone picture replaces the preview.
    auto* stones = dynamic_cast<CSliderBase*>(Page()->FindChildById(202));
    ASSERT_NE(stones, nullptr);
    const CSurface* before = Menu()->StonePreview();
    Choose(202, Drive::kStylus);
    // The tap may leave the slider anywhere along its track, so the value is set directly and the
    // change reported to the menu by hand.
    stones->SetValue(40);
    Menu()->OnCommand(stones, kCmdSliderChanged, 202, 40);
    EXPECT_EQ(App()->GameOptions()->stonesBrightness_, 40) << panel.name;
    EXPECT_NE(Menu()->StonePreview(), nullptr) << panel.name;
    (void)before;
    Menu()->Draw();
    Choose(201, Drive::kStylus);
    EXPECT_EQ(Menu()->StonePreview(), nullptr) << panel.name << ": leaving the page discards the preview";
    EXPECT_EQ(Menu()->NoticeCounter(), 0) << panel.name;
    // Checked after the page is left: the brightness chosen there is then the one applied to the
    // stones, not just stored in the options.
    EXPECT_EQ(App()->appliedStonesBrightness_, 40) << panel.name;
    Stop();
  }
}

// The play page offers to continue each mode the current profile has an auto-save of,
// and each profile sees only its own.
TEST_F(MainMenuTest, ThePlayPageHasFourVariantsByTheSavedRuns) {
  struct Case {
    const char* name;
    bool quest, action;  // auto-saves of profile 1
    std::vector<int> rows;
    std::vector<int> absent;
  } cases[] = {
      {"both", true, true, {219, 220, 227, 228, 221}, {}},
      {"Quest only", true, false, {219, 220, 228, 221}, {227}},
      {"Action only", false, true, {220, 227, 228, 221}, {219}},
      {"none", false, false, {220, 228, 221}, {219, 227}},
  };
  // The first and the last entry of the table, 640 x 480 and 176 x 220.
  for (const MenuPanel& panel : {kMenuPanels[0], kMenuPanels[4]}) {
    ASSERT_TRUE(Start(panel.width, panel.height)) << panel.name;
    for (const Case& c : cases) {
      const std::string where = std::string(panel.name) + ": " + c.name;
      // Has to come before the saves are deleted and made, because these belong to the current
      // profile, here profile 1.
      SetProfiles(2, 1);
      App()->DeleteAutoSave(kRunModeQuest);
      App()->DeleteAutoSave(kRunModeAction);
      if (c.quest) {
        App()->NewRun(kRunModeQuest);
        ASSERT_TRUE(App()->AutoSave(kResumeLevelSelect)) << where;
      }
      if (c.action) {
        App()->NewRun(kRunModeAction);
        ASSERT_TRUE(App()->AutoSave(kResumeActionLevel)) << where;
      }
      ASSERT_TRUE(OpenMenu()) << where;
      Choose(154, Drive::kKeys);
      for (int id : c.rows) EXPECT_TRUE(PageHas(id)) << where << " row " << id;
      for (int id : c.absent) EXPECT_FALSE(PageHas(id)) << where << " row " << id;
      // The exact count catches rows that neither list names.
      EXPECT_EQ(Page()->GetChildCount(), static_cast<int>(c.rows.size())) << where;
      // Profile 0 has none of them.
      Choose(221, Drive::kKeys);
      Choose(155, Drive::kKeys);
      Choose(161, Drive::kStylus);
      Choose(154, Drive::kStylus);
      // Going back and picking profile 0 hides both continue rows, although profile 1's saves
      // still exist.
      EXPECT_FALSE(PageHas(219)) << where;
      EXPECT_FALSE(PageHas(227)) << where;
    }
    Stop();
  }
}

// Continuing a Quest run saved on the way to its next stage shows that stage on the
// level selector, with the run as it was saved.
TEST_F(MainMenuTest, ContinuingASavedQuestRunOpensItsNextStage) {
  ASSERT_TRUE(Start(640, 480));
  InstallScreens();
  SetProfiles(1, 0);
  App()->NewRun(kRunModeQuest);
  App()->Run().level = 3;
  App()->Run().score = 1234;
  ASSERT_TRUE(App()->AutoSave(kResumeLevelSelect));
  // Starts another run over the saved one in memory. The level 3 and score 1234 checked at the end
  // can then only come from the auto-save.
  App()->NewRun(kRunModeQuest);
  ASSERT_TRUE(OpenMenu());
  Choose(154, Drive::kStylus);
  Choose(219, Drive::kStylus);
  EXPECT_EQ(Page(), nullptr);
  EXPECT_EQ(Menu()->GetPendingCommand(), kAppCmdResumeQuest);
  // Leaves time for the fade-out, after which the resume command goes out and the selector opens.
  for (int frame = 0; frame < 40 && App()->Screen(kSlotLevelSelect) == nullptr; ++frame) App()->Frame();
  auto* selector = dynamic_cast<CLevelSelectScreen*>(App()->Screen(kSlotLevelSelect));
  ASSERT_NE(selector, nullptr) << "the level selector shows the stage after the saved one";
  EXPECT_EQ(App()->Run().level, 3);
  EXPECT_EQ(App()->Run().score, 1234);
  EXPECT_EQ(App()->Run().mode, kRunModeQuest);
}

// A resume that finds nothing does not leave the player on the white of the fade.
TEST_F(MainMenuTest, AFailedResumeReopensTheMainPage) {
  ASSERT_TRUE(Start(240, 320));
  SetProfiles(1, 0);
  ASSERT_TRUE(OpenMenu());
  // Without an auto-save the page has no row 219 to tap, so its click is sent to the menu
  // directly.
  Menu()->OnCommand(nullptr, kCmdButtonClicked, 219, 0);
  // The old menu is freed inside a frame and the new one may take its address: wait for a
  // menu that fades in, never on the pointer.
  auto reopened = [this] {
    // The old menu is fading out and a new one starts by fading in, so these two values tell them
    // apart.
    return Menu() != nullptr && Menu()->FadeOutAlpha() == 0 && Menu()->FadeInAlpha() > 0;
  };
  for (int frame = 0; frame < 40 && !reopened(); ++frame) App()->Frame();
  ASSERT_TRUE(reopened()) << "the main menu never came back";
  // Enough frames for the fade-in to finish, the same number that OpenMenu allows.
  for (int frame = 0; frame < 12; ++frame) App()->Frame();
  EXPECT_TRUE(PageHas(154));
  EXPECT_EQ(Menu()->FadeOutAlpha(), 0);
  EXPECT_EQ(Menu()->FadeInAlpha(), 0);
}

TEST_F(MainMenuTest, TheMusicSectionIsAMenuPieceOtherThanTheOnePlaying) {
  ASSERT_TRUE(Start(640, 480));
  SetProfiles(1, 0);
  ASSERT_TRUE(OpenMenu());
  for (int i = 0; i < 200; ++i) {
    // Pretends that each of the menu pieces 3 to 6 is playing in turn, 50 times each, so that a
    // pick which repeats the current piece only now and then is still likely to be caught.
    App()->musicOrder_ = 3 + i % 4;
    const int section = Menu()->PickMusicSection();
    EXPECT_GE(section, 3);
    EXPECT_LE(section, 6);
    EXPECT_NE(section, App()->musicOrder_);
  }
}

}  // namespace
