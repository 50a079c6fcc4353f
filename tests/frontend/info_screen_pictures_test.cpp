// Every information screen opened, run and drawn on the three panel sizes; with
// QUORL_SHOTS_DIR set, the frames are written there for a person to look at.
#include <gtest/gtest.h>

#include <string>

#include "frontend/credits_screen.h"
#include "frontend/help_screen.h"
#include "frontend/high_score_screen.h"
#include "frontend/well_done_screen.h"
#include "tests/frontend/info_screen_fixture.h"

namespace {

struct Panel {
  const char* name;
  int width;
  int height;
};
constexpr Panel kPanels[] = {{"640x480", 640, 480}, {"240x320", 240, 320}, {"176x220", 176, 220}};

class InfoScreenPicturesTest : public InfoScreenFixture {};

TEST_F(InfoScreenPicturesTest, EveryScreenOnEveryPanel) {
  for (const Panel& panel : kPanels) {
    SCOPED_TRACE(panel.name);
    ASSERT_TRUE(Start(panel.width, panel.height));
    // The panel's name goes into every file name, as in info_240x320_help3.png, so the three
    // passes do not overwrite each other's pictures.
    const std::string prefix = std::string("info_") + panel.name + "_";

    ASSERT_NE(Open<CHighScoreScreen>(kAppCmdHighScores, kSlotHighScores), nullptr);
    Ticks(12);
    Frame();
    SavePicture(prefix + "scores.png");
    // The reset command goes straight to the screen with no sender, in place of a tap on the
    // button, so the picture does not depend on where the button lies on this panel.
    At<CHighScoreScreen>(kSlotHighScores)->OnCommand(nullptr, kCmdButtonClicked, CHighScoreScreen::kResetId, 0);
    Frame();
    SavePicture(prefix + "scores_question.png");

    CHelpScreen* help = Open<CHelpScreen>(kAppCmdHelp, kSlotHelp);
    ASSERT_NE(help, nullptr);
    Ticks(12);
    // One open screen serves all the topics: SetTopic changes the text in place, and a single
    // frame after it is enough for the picture.
    for (int topic = 0; topic < CHelpScreen::kTopicCount; ++topic) {
      ASSERT_TRUE(help->SetTopic(topic));
      Frame();
      SavePicture(prefix + "help" + std::to_string(topic + 1) + ".png");
    }

    for (int page = 0; page < CCreditsScreen::kPageCount; ++page) {
      CCreditsScreen* credits = Open<CCreditsScreen>(kAppCmdCredits, kSlotCredits, page);
      ASSERT_NE(credits, nullptr);
      // Half the window filled.
      Ticks((credits->WindowBottom() - credits->WindowTop()) * 256 / 2 / credits->ScrollSpeed());
      Frame();
      SavePicture(prefix + "credits" + std::to_string(page + 1) + ".png");
      // The speed is in 256ths of a pixel a tick. A window 200 high at speed 128 gives 200 * 256 /
      // 2 / 128 = 200 ticks, or 100 pixels. The same number again brings the text about one whole
      // window up from its start, less what the two divisions cut off.
      Ticks((credits->WindowBottom() - credits->WindowTop()) * 256 / 2 / credits->ScrollSpeed());
      Frame();
      SavePicture(prefix + "credits" + std::to_string(page + 1) + "b.png");
    }

    ASSERT_NE(Open<CWellDoneScreen>(kAppCmdWellDone, kSlotWellDone), nullptr);
    Ticks(12);
    Frame();
    SavePicture(prefix + "well_done.png");
    Stop();
  }
}

}  // namespace
