// The help screen in the real game: paging through the seven topics with the previous
// and next buttons, the captions and the menu button at either end, the page counter,
// the body's line limit and the way back to the main menu.
#include "frontend/help_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/controls.h"
#include "game/app/language_manager.h"
#include "tests/frontend/info_screen_fixture.h"

namespace {

// Enough ticks for a fade to run its full course, in or out; the screen ignores clicks until the
// fade-in is over.
constexpr int kFadeTicks = 11;
constexpr int kMainMenu = -1;  // the expected topic when the screen leaves instead

// Opens the help screen and waits out its fade-in, so each test starts on a screen that takes
// input. A failed ASSERT in SetUp keeps the test body from running.
class HelpScreenTest : public InfoScreenFixture {
 protected:
  void SetUp() override {
    InfoScreenFixture::SetUp();
    ASSERT_TRUE(Start(240, 320));
    ASSERT_NE(Open<CHelpScreen>(kAppCmdHelp, kSlotHelp), nullptr);
    Ticks(kFadeTicks);
  }
  // Looked up in the slot on each call, since the screen goes away once it has faded out; it then
  // gives null.
  CHelpScreen* Help() { return At<CHelpScreen>(kSlotHelp); }
  // Returns its own copy, so the text does not depend on how long the language manager's string
  // lives.
  std::string Text(int number) { return App()->Language()->GetString(number).Text(); }
};

TEST_F(HelpScreenTest, ButtonsPageThroughTheTopicsAndLeaveAtEitherEnd) {
  struct Case {
    const char* name;
    int topic;
    int button;
    int expected;  // topic, or kMainMenu
  } cases[] = {
      {"next from the first", 0, CHelpScreen::kNextId, 1},
      {"back from the first leads to the menu", 0, CHelpScreen::kPreviousId, kMainMenu},
      {"next in the middle", 3, CHelpScreen::kNextId, 4},
      {"back in the middle", 3, CHelpScreen::kPreviousId, 2},
      {"back from the second", 1, CHelpScreen::kPreviousId, 0},
      {"next to the last", 5, CHelpScreen::kNextId, 6},
      {"next from the last leads to the menu", 6, CHelpScreen::kNextId, kMainMenu},
      {"back from the last", 6, CHelpScreen::kPreviousId, 5},
      {"the menu button", 2, CHelpScreen::kMenuId, kMainMenu},
  };
  for (const Case& c : cases) {
    // A case that led to the menu has removed the screen, so the next one opens it again; the
    // other cases carry on with the screen they find.
    if (Help() == nullptr) {
      ASSERT_NE(Open<CHelpScreen>(kAppCmdHelp, kSlotHelp), nullptr) << c.name;
    }
    // Needed after a reopening, when clicks would still be ignored.
    Ticks(kFadeTicks);
    ASSERT_TRUE(Help()->SetTopic(c.topic)) << c.name;
    CWidget* button = Help()->FindChildById(c.button);
    ASSERT_NE(button, nullptr) << c.name;
    // Select on the button, through the widget framework.
    Help()->SetFocus(button);
    // The key goes to the application, which passes it to the focused button: 1 is the press, 0
    // the release.
    App()->OnKey(kActionSelect, 1);
    App()->OnKey(kActionSelect, 0);
    if (c.expected != kMainMenu) {
      EXPECT_EQ(Help()->Topic(), c.expected) << c.name;
      EXPECT_EQ(Help()->GetPendingCommand(), 0) << c.name;
      continue;
    }
    // Leaving only records a command and keeps the topic; the screen stays until the fade-out ends
    // and the command opens the main menu.
    EXPECT_EQ(Help()->Topic(), c.topic) << c.name;
    EXPECT_EQ(Help()->GetPendingCommand(), kAppCmdMainMenu) << c.name;
    Ticks(kFadeTicks);
    EXPECT_EQ(App()->Screen(kSlotHelp), nullptr) << c.name << ": faded out";
    EXPECT_NE(App()->Screen(kSlotMainMenu), nullptr) << c.name;
  }
}

TEST_F(HelpScreenTest, CaptionsMenuButtonAndCounterFollowTheTopic) {
  for (int topic = 0; topic < CHelpScreen::kTopicCount; ++topic) {
    const std::string where = "topic " + std::to_string(topic);
    ASSERT_TRUE(Help()->SetTopic(topic)) << where;
    // String 80 replaces the usual caption where the button leads out: on topic 0 here, on topic 6
    // for the next button.
    EXPECT_EQ(Help()->PreviousButton()->Caption().Text(), Text(topic == 0 ? 80 : 12)) << where;
    EXPECT_EQ(Help()->NextButton()->Caption().Text(), Text(topic == 6 ? 80 : 81)) << where;
    EXPECT_EQ(Help()->MenuButton()->IsVisible(), topic != 0 && topic != 6) << where;
    EXPECT_EQ(std::string(Help()->Counter().Text()), std::to_string(topic + 1) + "/7") << where;
    EXPECT_GT(Help()->Heading(0).Length(), 0) << where;
    EXPECT_EQ(Help()->Heading(1).Length(), 0) << where;
    EXPECT_NE(Help()->Picture(0), nullptr) << where;
    EXPECT_EQ(Help()->Picture(1) != nullptr, topic == 0 || topic == 3) << where << ": the second picture";
  }
  EXPECT_EQ(Text(80), "Menu");
  EXPECT_STREQ(Help()->Caption().Text(), Text(82).c_str());
  // Outside the seven nothing changes.
  for (int topic : {-1, 7}) {
    EXPECT_FALSE(Help()->SetTopic(topic)) << topic;
    EXPECT_EQ(Help()->Topic(), 6) << topic;
    EXPECT_STREQ(Help()->Counter().Text(), "7/7") << topic;
  }
}

TEST_F(HelpScreenTest, ABodyOfThirtyOneLinesShowsItsFirstThirty) {
  std::string body;
  for (int i = 1; i <= 31; ++i) body += "line " + std::to_string(i) + (i < 31 ? "\n" : "");
  // Too many lines is no failure: the call succeeds and the surplus line is dropped.
  ASSERT_TRUE(Help()->WrapBody(body.c_str()));
  EXPECT_EQ(Help()->LineCount(), 30);
  EXPECT_STREQ(Help()->Line(0).Text(), "line 1");
  EXPECT_STREQ(Help()->Line(29).Text(), "line 30");
  // Draws a frame with the body at its limit.
  Frame();
}

TEST_F(HelpScreenTest, InputWaitsForTheFadeIn) {
  // SetUp has already waited out one fade-in, so the screen is opened anew to catch it fading.
  ASSERT_NE(Open<CHelpScreen>(kAppCmdHelp, kSlotHelp), nullptr);
  Help()->OnCommand(nullptr, kCmdButtonClicked, CHelpScreen::kNextId, 0);
  EXPECT_EQ(Help()->Topic(), 0) << "a click while the screen fades in is ignored";
  Ticks(kFadeTicks);
  EXPECT_EQ(Help()->Fade().FadeIn(), 0);
  Help()->OnCommand(nullptr, kCmdButtonClicked, CHelpScreen::kNextId, 0);
  EXPECT_EQ(Help()->Topic(), 1);
}

}  // namespace
