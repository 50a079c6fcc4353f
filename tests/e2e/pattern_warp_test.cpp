// The real program opens the pattern stage straight from --warp on the panels of the
// smallest, the turned and the largest display, for stages of two worlds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/warp_run.h"

namespace {

TEST(PatternWarpRun, EveryFifthStageOpensThePatternStageOnEveryPanelSize) {
  for (const WarpPanel& c : kWarpPanels) {
    std::vector<Frame> frames;
    for (const char* world : {"1", "5"}) {
      const WarpShot shot = RunWarpShot(c.panel, {"--warp", world, world[0] == '1' ? "5" : "25"});
      const std::string name = std::string(c.panel) + " world " + world;
      EXPECT_EQ(shot.result.exitCode, 0) << name << ": " << shot.result.err;
      EXPECT_EQ(shot.result.err.find("pattern stage could not be"), std::string::npos)
          << name << ": " << shot.result.err;
      EXPECT_EQ(shot.result.err.find("cannot be played"), std::string::npos) << name << ": " << shot.result.err;
      ASSERT_TRUE(shot.framed) << name;
      EXPECT_EQ(shot.frame.width, c.width) << name;
      EXPECT_EQ(shot.frame.height, c.height) << name;
      EXPECT_LT(MeanLevel(shot.frame), 200) << name << ": the stage, not the fade";
      frames.push_back(shot.frame);
    }
    EXPECT_NE(frames[0].rgb, frames[1].rgb) << c.panel << ": each stage shows its own picture";
  }
}

}  // namespace
