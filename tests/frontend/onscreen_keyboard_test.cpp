/*
 * Drives the on-screen keyboard of the real game, first by direct calls and then through a menu
 * page. The direct tests hang the keyboard under a small holder widget that records the change
 * reports, so the name, the letter case and the reports can be compared after each typed sequence.
 * They also walk the focus over the key grid, where a refused move tells the caller to look
 * outside it. The page test sends pointer and key events to the page on several panel sizes and
 * follows them down to the keys.
 */
#include "frontend/onscreen_keyboard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "frontend/menu_tables.h"
#include "tests/frontend/real_game_fixture.h"

namespace {

// The keyboard's parent: counts the change reports.
class CReportHolder : public CWidget {
 public:
  using CWidget::CWidget;
  // Change reports carry the keyboard's id in p1 and the new text length in p2. Every command is
  // answered as handled, whether it is recorded or not.
  bool OnCommand(CWidget*, int command, int p1, int p2) override {
    if (command == kCmdKeyboardChanged) {
      EXPECT_EQ(p1, COnScreenKeyboard::kReportId);
      lengths.push_back(p2);
    }
    return true;
  }
  std::vector<int> lengths;
};

class KeyboardTest : public RealGameFixture {
 protected:
  // The keyboard hangs under the holder, not under the screen itself, so that its reports arrive
  // where the tests can read them.
  void SetUp() override {
    RealGameFixture::SetUp();
    ASSERT_TRUE(Start(240, 320));
    holder = new CReportHolder(Screen(), nullptr);
    keyboard = CreateOnScreenKeyboard(App(), COnScreenKeyboard::kReportId, holder, App()->SmallFont(), "", 255, 255,
                                      255, 0);
    ASSERT_NE(keyboard, nullptr);
  }
  void TearDown() override {
    // The keyboard first: a plain widget does not delete its children.
    DetachAndDelete(keyboard);
    DetachAndDelete(holder);
    // Stops the game, so it has to come after both widgets are gone.
    RealGameFixture::TearDown();
  }
  // Ignores whether a key was accepted, since the cases include refused ones. The cast keeps
  // characters above 127 from turning negative.
  void Type(const std::string& text) {
    for (char c : text) keyboard->PressKeyForChar(static_cast<unsigned char>(c));
  }

  CReportHolder* holder = nullptr;
  COnScreenKeyboard* keyboard = nullptr;
};

TEST_F(KeyboardTest, TypingSequences) {
  // Each case starts empty with capitals on. For "aB" the a enters A and the keys drop to small
  // letters, then B still enters a capital and leaves them small, which gives "AB" and
  // capitalsAfter false.
  struct Case {
    const char* name;
    std::string typed;
    const char* text;
    bool capitalsAfter;
  } cases[] = {
      {"small letters start with a capital", "abc", "Abc", false},
      {"a capital typed over small letters enters a capital", "aB", "AB", false},
      {"a capital typed over capitals enters a capital", "Bc", "Bc", false},
      {"a name typed with its capital stays as typed", "Ann", "Ann", false},
      {"capitals typed one after another stay capitals", "ANN", "ANN", false},
      {"a capital refused at ten leaves the case as it was", "abcdefghijK", "Abcdefghij", false},
      {"a space counts as a character", "a b", "A b", false},
      {"the eleventh character is refused", "abcdefghijk", "Abcdefghij", false},
      {"a space is refused at ten too", "abcdefghij ", "Abcdefghij", false},
      {"backspace removes the last character", "ab\b", "A", false},
      {"backspace on an empty name is refused", "\b", "", true},
      {"other characters are ignored", "1-?", "", true},
  };
  for (const Case& c : cases) {
    keyboard->SetText("");
    // The case before may have left small letters, so capitals are set again here.
    keyboard->SetLetterCase(true);
    // Cleared after the setters, so that only reports caused by typing are compared.
    holder->lengths.clear();
    Type(c.typed);
    EXPECT_STREQ(keyboard->Text().Text(), c.text) << c.name;
    EXPECT_EQ(keyboard->Capitals(), c.capitalsAfter) << c.name;
    // One report per accepted change, none for a refused one.
    std::vector<int> expected;
    // Follows the length the name should have: "ab\b" expects 1, 2, 1, eleven letters expect 1 to
    // 10, and "1-?" expects nothing.
    int length = 0;
    for (char ch : c.typed) {
      if (ch == '\b') {
        if (length > 0) expected.push_back(--length);
      } else if ((ch == ' ' || std::isalpha(static_cast<unsigned char>(ch))) && length < 10) {
        expected.push_back(++length);
      }
    }
    EXPECT_EQ(holder->lengths, expected) << c.name;
  }
}

// The steps build on one another, each starting from the text and letter case the last one left.
TEST_F(KeyboardTest, KeysCaseButtonAndDeleteCommands) {
  keyboard->SetText("");
  // No sender is given, so the key has to be found from the id in p1; the third letter is C.
  EXPECT_TRUE(keyboard->OnCommand(nullptr, kCmdButtonPressed, COnScreenKeyboard::kFirstLetterId + 2, 0));
  EXPECT_STREQ(keyboard->Text().Text(), "C");
  EXPECT_STREQ(keyboard->Key(0)->Caption().Text(), "a") << "the keys show small letters now";
  EXPECT_TRUE(keyboard->OnCommand(nullptr, kCmdKeyboardFlipCase, 0, 0));
  EXPECT_TRUE(keyboard->Capitals());
  EXPECT_STREQ(keyboard->Key(25)->Caption().Text(), "Z");
  EXPECT_STREQ(keyboard->Key(COnScreenKeyboard::kSpaceIndex)->Caption().Text(), "_");
  EXPECT_TRUE(keyboard->OnCommand(nullptr, kCmdKeyboardDelete, 0, 0));
  EXPECT_STREQ(keyboard->Text().Text(), "");
  EXPECT_FALSE(keyboard->OnCommand(nullptr, kCmdKeyboardDelete, 0, 0)) << "nothing left to delete";
  // Ten characters fill the name, so the letter and space presses below must both be refused.
  keyboard->SetText("abcdefghij");
  EXPECT_FALSE(keyboard->Capitals()) << "a given name switches to small letters";
  EXPECT_FALSE(keyboard->OnCommand(nullptr, kCmdButtonPressed, COnScreenKeyboard::kFirstLetterId, 0));
  EXPECT_FALSE(keyboard->OnCommand(nullptr, kCmdButtonPressed, COnScreenKeyboard::kSpaceId, 0));
  EXPECT_TRUE(keyboard->OnCommand(nullptr, kCmdButtonClicked, COnScreenKeyboard::kFirstLetterId, 0))
      << "releases are taken and do nothing";
  EXPECT_STREQ(keyboard->Text().Text(), "abcdefghij");
}

TEST_F(KeyboardTest, FocusMovesInsideTheGrid) {
  // The grid has seven columns: A to G are 0 to 6 and V to Z are 21 to 25. The space key fills the
  // last two places of the bottom row, so both T (19) and U (20) lead down to it, while up from it
  // goes to T.
  constexpr int kSpace = COnScreenKeyboard::kSpaceIndex;
  constexpr int kLeaves = -1;
  struct Case {
    const char* name;
    int from, action, to;
  } cases[] = {
      {"Right from G wraps to A", 6, kActionRight, 0},      {"Right from A", 0, kActionRight, 1},
      {"Right from Z to the space key", 25, kActionRight, kSpace}, {"Right from the space key to V", kSpace, kActionRight, 21},
      {"Left from V to the space key", 21, kActionLeft, kSpace},   {"Left from A wraps to G", 0, kActionLeft, 6},
      {"Left from H wraps to N", 7, kActionLeft, 13},        {"Left from the space key to Z", kSpace, kActionLeft, 25},
      {"Down from A to H", 0, kActionDown, 7},               {"Down from T to the space key", 19, kActionDown, kSpace},
      {"Down from U to the space key", 20, kActionDown, kSpace}, {"Down from W leaves", 22, kActionDown, kLeaves},
      {"Down from the space key leaves", kSpace, kActionDown, kLeaves}, {"Up from A leaves", 0, kActionUp, kLeaves},
      {"Up from H to A", 7, kActionUp, 0},                   {"Up from the space key to T", kSpace, kActionUp, 19},
  };
  for (const Case& c : cases) {
    keyboard->SetFocus(keyboard->Key(c.from));
    // Down and Right belong to FocusNext, Up and Left to FocusPrev.
    const bool down = c.action == kActionDown || c.action == kActionRight;
    const bool moved = down ? keyboard->FocusNext(c.action) : keyboard->FocusPrev(c.action);
    EXPECT_EQ(moved, c.to != kLeaves) << c.name;
    // A move that leaves the grid returns false and keeps the focus on the key it started from.
    EXPECT_EQ(keyboard->FocusedKeyIndex(), c.to != kLeaves ? c.to : c.from) << c.name;
  }
  // The other directions are not the grid's.
  keyboard->SetFocus(keyboard->Key(8));
  EXPECT_FALSE(keyboard->FocusNext(kActionUp));
  EXPECT_FALSE(keyboard->FocusPrev(kActionDown));
}

TEST_F(KeyboardTest, CursorBlinksTwelveOfEveryTwentyFourFrames) {
  int shown = 0;
  // 48 draws span two whole blink periods, so the total is 24 at whatever point of the blink the
  // count begins.
  for (int frame = 0; frame < 48; ++frame) {
    keyboard->Draw();
    if (keyboard->CursorShown()) ++shown;
  }
  EXPECT_EQ(shown, 24);
}

TEST_F(KeyboardTest, WithoutAFontThereIsNoKeyboard) {
  // A failed creation must not leave a half-made child under the holder.
  const int before = holder->GetChildCount();
  EXPECT_EQ(CreateOnScreenKeyboard(App(), 178, holder, nullptr, "", 255, 255, 255, 0), nullptr);
  EXPECT_EQ(CreateOnScreenKeyboard(nullptr, 178, holder, App()->SmallFont(), "", 255, 255, 255, 0), nullptr);
  EXPECT_EQ(holder->GetChildCount(), before);
}

// Has no set-up of its own because the test starts and stops the game once for each panel.
class KeyboardPageTest : public RealGameFixture {};

TEST_F(KeyboardPageTest, EveryKeyIsTappableThroughThePageOnEveryDisplayKind) {
  for (const auto& panel : {std::pair{320, 320}, std::pair{240, 320}, std::pair{640, 480}, std::pair{240, 240},
                            std::pair{176, 220}}) {
    const std::string name = std::to_string(panel.first) + " x " + std::to_string(panel.second);
    ASSERT_TRUE(Start(panel.first, panel.second)) << name;
    CGameMenuPage* page = CGameMenuPage::Create(Screen(), FirstProfilePageTable);
    ASSERT_NE(page, nullptr) << name;
    auto* keyboard = dynamic_cast<COnScreenKeyboard*>(page->FindChildById(kItemNameKeyboard));
    ASSERT_NE(keyboard, nullptr) << name;
    EXPECT_EQ(page->GetFocus(), keyboard) << name << ": the keyboard is the first focusable row";
    EXPECT_EQ(keyboard->FocusedKeyIndex(), 0) << name;
    keyboard->SetText("");
    // Ten taps fill the name exactly. If the release acted as well as the press, the text would be
    // "Aabbccddee".
    for (int k = 0; k < 10; ++k) {
      const WidgetRect r = keyboard->Key(k)->GetRect();
      const WidgetSize s = keyboard->Key(k)->GetSize();
      page->OnPointer(r.x + s.width / 2, r.y + s.height / 2, kPointerDown);
      page->OnPointer(r.x + s.width / 2, r.y + s.height / 2, kPointerUp);
    }
    EXPECT_STREQ(keyboard->Text().Text(), "Abcdefghij") << name << ": keys act on the press";
    // Down from the last row leaves the keyboard for the case button.
    page->SetFocus(keyboard);
    // The taps may have moved the focus, so the walk starts again from A.
    keyboard->SetFocus(keyboard->Key(0));
    // Goes from A by way of 7 and 14 to V at 21. One more Down is refused by the grid, and the
    // page then moves on to its next row.
    for (int i = 0; i < 3; ++i) page->OnKey(kActionDown, 1);
    EXPECT_EQ(keyboard->FocusedKeyIndex(), 21) << name;
    page->OnKey(kActionDown, 1);
    ASSERT_NE(page->GetFocus(), nullptr) << name;
    EXPECT_EQ(page->GetFocus()->GetId(), kItemLetterCase) << name;
    page->Draw();
    // The page goes while the game is still running, before Stop shuts the engine down.
    DetachAndDelete(page);
    Stop();
  }
}

}  // namespace
