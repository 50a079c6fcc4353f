// The real program opens the pattern stage straight from --warp on the panels of the
// smallest, the turned and the largest display, for stages of two worlds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/png_frame.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

TEST(PatternWarpRun, EveryFifthStageOpensThePatternStageOnEveryPanelSize) {
  struct Case {
    const char* panel;
    int width, height;
  } cases[] = {{"640x480", 640, 480}, {"240x320", 240, 320}, {"176x220", 176, 220}};
  for (const Case& c : cases) {
    std::vector<Frame> frames;
    for (const char* world : {"1", "5"}) {
      CTempDir runtime;
      CTempDir data;
      CTempDir shots;
      CTempDir scriptDir;
      const std::string script = scriptDir.File("shots.txt");
      ASSERT_TRUE(WriteHostFile(script, "at 5000 shot pattern\n"));
      ProcessResult result =
          RunProgram({QUORL_EXE, "--headless", "--virtual-clock", "--frames", "180", "--panel", c.panel, "--script",
                      script, "--shots", shots.Path(), "--warp", world, world[0] == '1' ? "5" : "25"},
                     {"XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_DATA_HOME=" + data.Path(),
                      "XDG_CONFIG_HOME=" + data.Path() + "/config", "SDL_AUDIODRIVER=dummy"},
                     120000);
      const std::string name = std::string(c.panel) + " world " + world;
      EXPECT_EQ(result.exitCode, 0) << name << ": " << result.err;
      EXPECT_EQ(result.err.find("pattern stage could not be"), std::string::npos) << name << ": " << result.err;
      EXPECT_EQ(result.err.find("cannot be played"), std::string::npos) << name << ": " << result.err;
      Frame frame;
      ASSERT_TRUE(ReadFrame(shots.File("pattern.png"), &frame)) << name;
      EXPECT_EQ(frame.width, c.width) << name;
      EXPECT_EQ(frame.height, c.height) << name;
      EXPECT_LT(MeanLevel(frame), 200) << name << ": the stage, not the fade";
      frames.push_back(frame);
    }
    EXPECT_NE(frames[0].rgb, frames[1].rgb) << c.panel << ": each stage shows its own picture";
  }
}

}  // namespace
