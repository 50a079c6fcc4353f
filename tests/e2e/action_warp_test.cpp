// The real program opens Action levels straight from --warp-action on the panels of
// the smallest, the turned and the largest display, a normal level and a bonus board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/warp_run.h"

namespace {

TEST(ActionWarpRun, ALevelAndABonusBoardOpenOnEveryPanelSize) {
  for (const WarpPanel& c : kWarpPanels) {
    std::vector<Frame> frames;
    for (const char* stage : {"1", "5"}) {
      const WarpShot shot = RunWarpShot(c.panel, {"--warp-action", "2", stage});
      const std::string name = std::string(c.panel) + " stage " + stage;
      EXPECT_EQ(shot.result.exitCode, 0) << name << ": " << shot.result.err;
      EXPECT_EQ(shot.result.err.find("could not be started"), std::string::npos) << name << ": " << shot.result.err;
      ASSERT_TRUE(shot.framed) << name;
      EXPECT_EQ(shot.frame.width, c.width) << name;
      EXPECT_EQ(shot.frame.height, c.height) << name;
      EXPECT_LT(MeanLevel(shot.frame), 200) << name << ": the board, not the fade";
      frames.push_back(shot.frame);
    }
    EXPECT_NE(frames[0].rgb, frames[1].rgb) << c.panel << ": the bonus board is its own";
  }
}

}  // namespace
