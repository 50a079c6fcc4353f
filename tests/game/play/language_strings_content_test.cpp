// The shipped English string table through the real language manager: every number the
// game shows says what its screen uses it for; the numbers no screen uses keep a
// placeholder so that a wrong lookup shows at once.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "game/app/language_manager.h"
#include "game_screen_fixture.h"

namespace {

// The fixture supplies MakeApp, LoadLanguage and the app pointer; the subclass adds nothing but
// the suite's own name in the test output.
class LanguageStringsContent : public ResourceBoardFixture {};

TEST_F(LanguageStringsContent, EveryUsedNumberSaysWhatItsScreenShows) {
  // One record serves two tables. In cases the text must equal the whole string, in bodies it need
  // only occur in it. The role takes no part in a comparison and appears just in the failure
  // message.
  struct Case {
    int number;
    const char* role;
    const char* text;
  };
  // The comparison is exact, so the space at the end of 21, 27 and 28 matters: the screen puts a
  // name or On or Off straight after it. Without it, "All sound: " and "On" would run together.
  const Case cases[] = {
      {4, "main page: play", "Play"},
      {5, "main page: profiles", "Profiles"},
      {6, "main page: more", "More"},
      {7, "main page and high-score title", "High scores"},
      {8, "main page: help", "Help"},
      {9, "main page: quit", "Quit"},
      {10, "continue prompt", "Tap to continue"},
      {11, "continue prompt without a touch screen", "Press Select to continue"},
      {12, "back", "Back"},
      {13, "empty profile slot", "Empty slot"},
      {14, "letter case of the keyboard", "Aa"},
      {15, "deletes the last character", "Del"},
      {16, "creates or stores the name", "OK"},
      {17, "back to the profiles page", "Cancel"},
      {18, "edits a profile", "Edit"},
      {20, "asks to delete the profile", "Delete player"},
      {21, "the delete question before the name", "Delete "},
      {22, "yes", "Yes"},
      {23, "no", "No"},
      {24, "audio page", "Audio"},
      {25, "options page", "Options"},
      {26, "credits page", "Credits"},
      {27, "mute-all switch before On or Off", "All sound: "},
      {28, "tutorials switch before On or Off", "Tutorials: "},
      {29, "credits: the publisher", "Publisher"},
      {30, "credits: the studio", "Studio"},
      {31, "credits: the engine", "Engine"},
      {32, "pause page: continue playing", "Continue"},
      {33, "pause page: back to the main menu", "Main menu"},
      {35, "high scores: reset", "Reset"},
      {36, "high scores: the reset question", "Clear this high score table?"},
      {43, "resume Quest", "Continue Quest"},
      {44, "new Quest", "New Quest"},
      {80, "help: menu", "Menu"},
      {81, "help: next", "Next"},
      {82, "help: caption", "Help"},
      {100, "resume Action", "Continue Action"},
      {101, "new Action", "New Action"},
      {103, "key page", "Keys"},
      {104, "the use-power-up key", "Use power-up"},
      {105, "the menu key", "Menu key"},
      {106, "key capture, first line", "Press the new key for"},
      {107, "key capture, last line", "Tap the screen to cancel"},
      {108, "restores the default keys", "Default keys"},
      {111, "orientation heading", "Screen orientation"},
      {112, "orientation: following the device", "Follow the device"},
      {113, "orientation: landscape", "Landscape"},
      {114, "orientation: landscape turned", "Landscape, turned"},
      {115, "brightness heading", "Brightness"},
      {116, "the extra-life message of a new world", "You earn an extra life!"},
      {117, "first profile: name heading", "Enter your name"},
      {118, "credits page text", "Choose whose credits to see."},
      {119, "credits page text on the small panel", "Whose credits?"},
  };
  // Long texts: a word that each must hold.
  const Case bodies[] = {
      {37, "credits of the publisher", "published"},   {38, "credits of the studio", "made this game"},
      {39, "credits of the engine", "Engine"},         {83, "help: getting started", "three or more"},
      {84, "help: special stones", "colour stone"},    {85, "help: pegs and gold", "Pegs"},
      {86, "help: obsidian", "Obsidian"},              {87, "help: power-ups", "power-up"},
      {88, "help: the timer", "timer"},                {89, "help: the pattern stage", "pattern stage"},
      {102, "Action completion", "Action level"},
  };
  // The order counts: the app must exist before the language is loaded into it, and both must
  // succeed before the manager is fetched. ASSERT ends the test here, since every check below goes
  // through the language pointer.
  ASSERT_TRUE(MakeApp(320, 240));
  ASSERT_TRUE(LoadLanguage());
  CLanguageManager* language = app->Language();
  ASSERT_NE(language, nullptr);
  // Collects the numbers of both tables, so that the last loop can show that its placeholder list
  // shares none of them.
  std::set<int> used;
  for (const Case& c : cases) {
    // The std::string around Text() makes this compare characters; two plain char pointers would
    // be compared by address. EXPECT lets one run list every wrong string.
    EXPECT_EQ(std::string(language->GetString(c.number).Text()), c.text) << c.number << ", " << c.role;
    used.insert(c.number);
  }
  for (const Case& c : bodies) {
    // The search respects letter case and takes the word anywhere in the text: "Pegs" needs its
    // capital, and "power-up" is not met by "Power-up" at the start of a sentence.
    EXPECT_NE(std::string(language->GetString(c.number).Text()).find(c.text), std::string::npos)
        << c.number << ", " << c.role;
    used.insert(c.number);
  }
  // Numbers without a role: 0 (the orientation label's fallback), 109 and 110 (slider
  // captions the sliders replace), and the placeholders.
  for (int number : {1, 2, 3, 19, 34, 40, 41, 42, 45, 79, 90, 99}) {
    // When a number gets a role and a row above, it has to leave this list, or this line fails for
    // it.
    EXPECT_EQ(used.count(number), 0u);
    // The placeholder carries its own number: 34 must read "Text 34". A wrong lookup on a screen
    // therefore tells which number was asked for. The list is a selection; 46 to 78, for example,
    // are not checked here.
    EXPECT_EQ(std::string(language->GetString(number).Text()), "Text " + std::to_string(number)) << number;
  }
}

}  // namespace
