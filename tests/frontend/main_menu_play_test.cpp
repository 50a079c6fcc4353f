// From start-up to a Quest stage in the real game: the real loading screen, the main
// menu's first-profile page, a name, the play page, the level selector and the stage, by the stylus and by
// the keys on every display kind.
#include <gtest/gtest.h>

#include <string>

#include "frontend/level_selector.h"
#include "tests/frontend/main_menu_fixture.h"

namespace {

class MainMenuPlayTest : public MainMenuFixture {
 protected:
  void SetUp() override {
    MainMenuFixture::SetUp();
    InstallScreens();  // the real loading screen too
  }
  // Frames until the slot's screen exists, at most n.
  bool FramesUntil(int slot, int n) {
    for (int frame = 0; frame < n && App()->Screen(slot) == nullptr; ++frame) App()->Frame();
    return App()->Screen(slot) != nullptr;
  }
};

TEST_F(MainMenuPlayTest, APlayerNamesThemselvesAndStartsTheFirstQuestStage) {
  for (const MenuPanel& panel : kMenuPanels) {
    for (const Drive drive : {Drive::kStylus, Drive::kKeys}) {
      const std::string where = std::string(panel.name) + (drive == Drive::kKeys ? " by keys" : " by stylus");
      ASSERT_TRUE(StartWithTable(panel.width, panel.height)) << where;
      ASSERT_TRUE(FramesUntil(kSlotMainMenu, 200)) << where << ": loading leads to the main menu";
      for (int i = 0; i < 12; ++i) App()->Frame();
      // A first run has no profile: the name comes first.
      ASSERT_TRUE(PageHas(180)) << where;
      Type("ann", drive);
      Choose(180, drive);
      ASSERT_TRUE(PageHas(154)) << where;
      EXPECT_STREQ(Menu()->Greeting().Text(), "Welcome, Ann!") << where;
      Choose(154, drive);
      ASSERT_TRUE(PageHas(220)) << where << ": without saved runs the play page offers new games";
      EXPECT_FALSE(PageHas(219)) << where;
      EXPECT_FALSE(PageHas(227)) << where;
      Choose(220, drive);
      // The level selector offers the first stage; its opening scene is passed over.
      bool selected = false;
      for (int step = 0; step < 600 && App()->Screen(kSlotQuestBoard) == nullptr; ++step) {
        App()->Frame();
        if (step % 20 != 19) continue;
        if (auto* selector = dynamic_cast<CLevelSelectScreen*>(App()->Screen(kSlotLevelSelect))) {
          selected = true;
          if (drive == Drive::kKeys) {
            Press(kKeySelect);
          } else {
            Tap(selector->StartButton());
          }
        } else if (App()->Screen(kSlotCutscene) != nullptr) {
          if (drive == Drive::kKeys) {
            Press(kKeySelect);
          } else {
            Pointer(App()->backBuffer_->Width() / 2, App()->backBuffer_->Height() / 2, kPointerDown);
            Pointer(App()->backBuffer_->Width() / 2, App()->backBuffer_->Height() / 2, kPointerUp);
          }
        }
      }
      EXPECT_TRUE(selected) << where << ": a new run chooses its stage";
      ASSERT_NE(App()->Screen(kSlotQuestBoard), nullptr) << where << ": the first stage is played";
      EXPECT_EQ(App()->Run().level, 1) << where;
      EXPECT_EQ(App()->Run().lives, 3) << where;
      EXPECT_EQ(App()->Run().mode, kRunModeQuest) << where;
      Stop();
      // The next start is a first run again.
      RemoveOptionsFile();
    }
  }
}

}  // namespace
