// The key page in the real game, opened from the main menu's more page: captures, the
// bindings they make or refuse, the names shown and the prompt.
#include "frontend/key_config.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/surface.h"
#include "engine/io/options.h"
#include "game/app/language_manager.h"
#include "tests/engine/graphics/surface_helpers.h"
#include "tests/frontend/main_menu_fixture.h"

namespace {

constexpr int kPowerUp = CGameOptions::kActionPowerUp;
constexpr int kMenu = CGameOptions::kActionMenu;
// A code that has no entry in the name tables, so KeyNameFor falls back to its number in decimal:
// 0x99 is 9 * 16 + 9 = 153, shown as "#153".
constexpr int kUnnamedCode = 0x99;

class KeyConfigTest : public MainMenuFixture {
 protected:
  // The helper returns void because the ASSERT macros leave the function they stand in with a
  // plain return. The two choices go in order, since the button 190 is on the page that 156 opens.
  void OpenKeys(int width, int height) {
    ASSERT_TRUE(Start(width, height));
    SetProfiles(1, 0);
    ASSERT_TRUE(OpenMenu());
    Choose(156, Drive::kKeys);
    Choose(190, Drive::kKeys);
    ASSERT_NE(Dialog(), nullptr);
  }
  // The cast gives null when the page now open is something other than the key page, which is how
  // OpenKeys can tell that it got there.
  CKeyConfigDialog* Dialog() { return dynamic_cast<CKeyConfigDialog*>(Page()); }
  COptions& Options() { return *App()->options_; }
  int Code(int action) { return Options().keyCodes_[action]; }
};

// Code 0 stands for no key and has a name of its own, so it does not come out as "#0".
TEST(KeyNames, TheTablesNameNoneAndTheNumberOfAnUnknownCode) {
  EXPECT_STREQ(KeyNameFor(0).Text(), "None");
  EXPECT_STREQ(KeyNameFor(0xC3).Text(), "App 3");
  EXPECT_STREQ(KeyNameFor(0x0D).Text(), "Center");
  EXPECT_STREQ(KeyNameFor(kUnnamedCode).Text(), "#153");
}

// Every case starts from power-up on 0xC3 and menu on 0xC4. A key already held by the other action
// is exchanged, not taken away: releasing 0xC4 for power-up leaves power-up on 0xC4 and menu on
// 0xC3, so no key serves both and neither action ends up without one.
TEST_F(KeyConfigTest, ACaptureBindsSwapsOrRefusesTheKeyReleased) {
  OpenKeys(640, 480);
  struct Case {
    const char* name;
    int button;            // 194 use power-up, 196 menu
    int code;              // the key released
    bool fixedAction;      // the captured action made not rebindable first
    int powerUp, menu;     // the two codes after
  } cases[] = {
      {"power-up to the menu key swaps the two", 194, 0xC4, false, 0xC4, 0xC3},
      {"menu to the power-up key swaps the two", 196, 0xC3, false, 0xC4, 0xC3},
      {"Select is not taken", 194, 0x0D, false, 0xC3, 0xC4},
      {"an arrow is not taken", 196, 0x25, false, 0xC3, 0xC4},
      {"its own key leaves it as it is", 194, 0xC3, false, 0xC3, 0xC4},
      {"an unused code is taken", 194, 0x41, false, 0x41, 0xC4},
      {"an unused code for the menu", 196, kUnnamedCode, false, 0xC3, kUnnamedCode},
      {"an action that is not rebindable keeps its key", 194, 0x41, true, 0xC3, 0xC4},
  };
  for (const Case& c : cases) {
    // The cases share one open dialog, so the default codes are put back before each. The options
    // change without the dialog's knowledge, hence the ShowKeyNames that follows to bring the
    // captions up to date.
    Options().ResetKeys();
    Dialog()->ShowKeyNames();
    // This comes after the reset and before the tap. The capture still begins for such an action;
    // the refusal shows when the key is released.
    if (c.fixedAction) Options().rebindable_[kPowerUp] = false;
    Tap(Button(c.button));
    ASSERT_TRUE(Dialog()->Capturing()) << c.name;
    EXPECT_EQ(Dialog()->CapturedAction(), c.button == 194 ? kPowerUp : kMenu) << c.name;
    // Press and release are sent apart to show that the binding waits for the release: after the
    // press the capture is still on and both codes are the defaults.
    Key(c.code, 1);
    EXPECT_TRUE(Dialog()->Capturing()) << c.name << ": a press does nothing";
    EXPECT_EQ(Code(kPowerUp), 0xC3) << c.name;
    EXPECT_EQ(Code(kMenu), 0xC4) << c.name;
    Key(c.code, 0);
    EXPECT_FALSE(Dialog()->Capturing()) << c.name << ": the release ends the capture";
    EXPECT_EQ(Code(kPowerUp), c.powerUp) << c.name;
    EXPECT_EQ(Code(kMenu), c.menu) << c.name;
    // The codes of actions 1 to 5, found at action - 1. No capture may change them, whether it
    // binds, swaps or refuses.
    constexpr int kFixedKeys[] = {0x25, 0x27, 0x26, 0x28, 0x0D};
    for (int action = 1; action <= 5; ++action) {
      EXPECT_EQ(Code(action), kFixedKeys[action - 1]) << c.name << " action " << action;
    }
    // The captions are compared with the names of the expected codes, so a binding that changed
    // without its button being redrawn with the new name fails here.
    EXPECT_EQ(Caption(194), KeyNameFor(c.powerUp).Text()) << c.name;
    EXPECT_EQ(Caption(196), KeyNameFor(c.menu).Text()) << c.name;
  }
}

TEST_F(KeyConfigTest, SelectStartsACaptureTheStylusCancelsItAndTheDefaultsComeBack) {
  OpenKeys(240, 320);
  EXPECT_EQ(Caption(194), "App 3");
  EXPECT_EQ(Caption(196), "App 4");
  // By the keys: Select on 196 starts the capture on its release.
  ASSERT_TRUE(SelectByKeys(196));
  ASSERT_TRUE(Dialog()->Capturing());
  // The prompt's second line names the captured action: string 105 for the menu key, string 104
  // for power-up in the dimming test.
  EXPECT_STREQ(Dialog()->PromptLine(1).Text(), App()->Language()->GetString(105).Text()) << "the menu key's name";
  // The stylus: a press reaches nothing, a release cancels.
  Pointer(1, 1, kPointerDown);
  EXPECT_TRUE(Dialog()->Capturing());
  Pointer(1, 1, kPointerUp);
  EXPECT_FALSE(Dialog()->Capturing());
  // Action 0 means that nothing is being captured. The cancelled capture leaves the menu key on
  // its old code.
  EXPECT_EQ(Dialog()->CapturedAction(), 0);
  EXPECT_EQ(Code(kMenu), 0xC4);

  // An unbound action shows None, a code without a name its number.
  Options().keyCodes_[kPowerUp] = 0;
  Options().keyCodes_[kMenu] = kUnnamedCode;
  // The codes above were written past the dialog, so the buttons keep their old captions until
  // this call.
  Dialog()->ShowKeyNames();
  EXPECT_EQ(Caption(194), "None");
  EXPECT_EQ(Caption(196), "#153");
  Choose(197, Drive::kStylus);
  EXPECT_EQ(Code(kPowerUp), 0xC3);
  EXPECT_EQ(Code(kMenu), 0xC4);
  EXPECT_TRUE(Options().rebindable_[kPowerUp]);
  EXPECT_TRUE(Options().rebindable_[kMenu]);
  EXPECT_EQ(Caption(194), "App 3");
  EXPECT_EQ(Caption(196), "App 4");
}

// The sum of the green channel over a row of the picture, where the logos are.
int GreenOfRow(CSurface& back, int y) {
  int sum = 0;
  for (int x = 0; x < back.Width(); ++x) sum += gfxtest::Green6(gfxtest::GetPixel(back, x, y));
  return sum;
}

TEST_F(KeyConfigTest, ThePromptDimsTheScreenTowardsHalfWhileCapturing) {
  OpenKeys(640, 480);
  App()->Frame();
  const int row = Back().Height() - 10;
  // Measured before the tap, on the same row that is read again later, so the two sums differ by
  // the dimming and not by what is drawn there.
  const int lit = GreenOfRow(Back(), row);
  Tap(Button(194));
  EXPECT_STREQ(Dialog()->PromptLine(1).Text(), App()->Language()->GetString(104).Text());
  ASSERT_TRUE(Dialog()->Capturing());
  EXPECT_GT(Dialog()->PromptLine(0).Length(), 0);
  EXPECT_GT(Dialog()->PromptLine(1).Length(), 0);
  // The value falls by 8 a frame from 255: 247, 239, 231.
  const int expected[] = {247, 239, 231};
  for (int value : expected) {
    App()->Frame();
    EXPECT_EQ(Dialog()->PromptAlpha(), value);
  }
  // From 231 it takes 13 frames to reach 127, since 231 - 13 * 8 = 127. Forty are run to show that
  // it stays there and does not go on falling.
  for (int i = 0; i < 40; ++i) App()->Frame();
  EXPECT_EQ(Dialog()->PromptAlpha(), 127) << "it stops below half";
  const int dimmed = GreenOfRow(Back(), row);
  // 127 of 255 is just under half. The bounds of 55 and 30 percent leave room for the cutting of
  // each pixel's colour, which can only make the row darker.
  EXPECT_LT(dimmed, lit * 55 / 100) << "the screen behind is about half as bright";
  EXPECT_GT(dimmed, lit * 30 / 100) << "and no darker than the rounding down makes it";
  Key(0x41, 1);
  Key(0x41, 0);
  App()->Frame();
  // One frame after the capture ends the value is back at 255: the screen lights up at once and
  // does not climb by steps of 8.
  EXPECT_EQ(Dialog()->PromptAlpha(), 255);
  // Back to the more page, and the new binding stays.
  Choose(198, Drive::kKeys);
  EXPECT_TRUE(PageHas(192));
  EXPECT_EQ(Code(kPowerUp), 0x41);
}

}  // namespace
