// The credits screen in the real game: the scroll that starts again once the text has
// left the window, the alpha at the window's edges, the pages that exist and the way
// back to the main menu's credits page.
#include "frontend/credits_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/font.h"
#include "engine/ui/controls.h"
#include "tests/frontend/info_screen_fixture.h"

namespace {

constexpr int kFadeTicks = 11;

class CreditsScreenTest : public InfoScreenFixture {
 protected:
  CCreditsScreen* Credits() { return At<CCreditsScreen>(kSlotCredits); }
};

TEST_F(CreditsScreenTest, TenLinesOf12PixelsStartAgainAfter1320TicksOnThePalmDisplay) {
  ASSERT_TRUE(Start(320, 320));
  ASSERT_EQ(App()->GetDisplayKind(), kDisplayKindPalm);
  CFont& font = *App()->SmallFont();
  const int extra = font.GetExtraLineHeight();
  // Lines of 12 pixels, whatever the letters' own height.
  font.SetExtraLineHeight(extra + 12 - font.LineHeight());
  ASSERT_NE(Open<CCreditsScreen>(kAppCmdCredits, kSlotCredits, 0), nullptr);
  ASSERT_TRUE(Credits()->SetBody("1\n2\n3\n4\n5\n6\n7\n8\n9\n10"));
  EXPECT_EQ(Credits()->LineCount(), 10);
  EXPECT_EQ(Credits()->ScrollSpeed(), 64);
  EXPECT_EQ(Credits()->ScrollStart(), -210 * 256);
  EXPECT_EQ(Credits()->ScrollEnd(), 120 * 256);
  EXPECT_EQ(Credits()->WindowBottom(), 55 - 12 + 210);
  // The first line enters at the window's bottom.
  EXPECT_GT(Credits()->LineY(0), Credits()->WindowBottom());
  // 0.25 pixel a tick: after 44 ticks it is still below, the 45th brings it in.
  Ticks(44);
  EXPECT_GT(Credits()->LineY(0), Credits()->WindowBottom());
  Ticks(1);
  EXPECT_EQ(Credits()->LineY(0), Credits()->WindowBottom());

  Ticks(1320 - 45);
  EXPECT_EQ(Credits()->ScrollOffset(), Credits()->ScrollEnd()) << "the scroll already ran while it faded in";
  EXPECT_LT(Credits()->LineY(9), Credits()->WindowTop()) << "the last line has left through the top";
  Ticks(1);
  EXPECT_EQ(Credits()->ScrollOffset(), Credits()->ScrollStart()) << "the text enters again from the bottom";
  font.SetExtraLineHeight(extra);
}

TEST_F(CreditsScreenTest, LinesFadeAtTheWindowEdges) {
  ASSERT_TRUE(Start(240, 320));
  ASSERT_NE(Open<CCreditsScreen>(kAppCmdCredits, kSlotCredits, 1), nullptr);
  const int lh = Credits()->Font()->LineHeight();
  const int top = Credits()->WindowTop();
  const int bottom = Credits()->WindowBottom();
  EXPECT_EQ(Credits()->LineAlpha(top), 0) << "a line exactly at the window top";
  EXPECT_NEAR(Credits()->LineAlpha(top + lh / 2), 255 * (lh / 2) / lh, 2) << "half a line below it";
  EXPECT_EQ(Credits()->LineAlpha(top + lh), 255);
  EXPECT_EQ(Credits()->LineAlpha((top + bottom) / 2), 255);
  EXPECT_EQ(Credits()->LineAlpha(bottom), 0) << "at the window bottom";
  EXPECT_NEAR(Credits()->LineAlpha(bottom - lh / 2), 255 * (lh / 2) / lh, 2);

  // The first line at the window top is drawn with alpha 0: nothing of it shows.
  while (Credits()->LineY(0) > top) App()->Tick();
  ASSERT_EQ(Credits()->LineY(0), top);
  Redraw();
  CFont& font = *Credits()->Font();
  const int width = font.TextWidth(Credits()->Line(0).Text());
  const int x = (Back().Width() - width) / 2;
  const std::vector<std::uint16_t> shown = Pixels(x, top, width, lh);
  DrawPictureAlone("ui\\_pak_high_scores_bg");
  EXPECT_EQ(shown, Pixels(x, top, width, lh));
}

TEST_F(CreditsScreenTest, EachPageOpensAndAFourthFails) {
  ASSERT_TRUE(Start(240, 320));
  for (int page = 0; page < 3; ++page) {
    CCreditsScreen* credits = Open<CCreditsScreen>(kAppCmdCredits, kSlotCredits, page);
    ASSERT_NE(credits, nullptr) << page;
    EXPECT_EQ(credits->Page(), page);
    EXPECT_GT(credits->LineCount(), 5) << page;
    EXPECT_NE(credits->Logo(), nullptr) << page;
  }
  testing::internal::CaptureStderr();
  EXPECT_TRUE(App()->OnCommand(App(), kAppCmdCredits, 3, 0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(App()->Screen(kSlotCredits), nullptr);
  EXPECT_NE(err.find("there is no page 3"), std::string::npos) << err;
  EXPECT_NE(App()->Screen(kSlotMainMenu), nullptr) << "the player is not left without a screen";
}

TEST_F(CreditsScreenTest, TheButtonLeadsBackToTheCreditsPageAndTheTextStandsWhileLeaving) {
  ASSERT_TRUE(Start(240, 320));
  int reopened = 0;
  static int* counter = nullptr;
  counter = &reopened;
  InstalledScreenHooks().reopenCreditsPage = [](CWidget&) { ++*counter; };
  ASSERT_NE(Open<CCreditsScreen>(kAppCmdCredits, kSlotCredits, 2), nullptr);
  Ticks(kFadeTicks);
  // Select reaches the focused button through the framework.
  EXPECT_EQ(Credits()->GetFocus(), Credits()->BackButton());
  App()->OnKey(kActionSelect, 1);
  App()->OnKey(kActionSelect, 0);
  EXPECT_EQ(Credits()->GetPendingCommand(), kAppCmdBackToCredits);
  const int offset = Credits()->ScrollOffset();
  Ticks(kFadeTicks - 1);
  EXPECT_EQ(Credits()->ScrollOffset(), offset);
  App()->Tick();
  EXPECT_EQ(App()->Screen(kSlotCredits), nullptr);
  EXPECT_NE(App()->Screen(kSlotMainMenu), nullptr);
  EXPECT_EQ(reopened, 1) << "the main menu opens with its credits page";
}

}  // namespace
