// The game's program runs its loading screen to the end on every display kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/png_frame.h"
#include "e2e/program_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using LoadingRunTest = ProgramRunTest;

// The loading screen shows from the first frame, fills its bar while it loads, fades to
// white and asks for the main menu, which the run then shows to its end.
TEST_F(LoadingRunTest, EveryDisplayKindLoadsToTheEndBehindTheLoadingScreen) {
  struct Case {
    const char* name;
    const char* panel;
    int width, height;
  } cases[] = {
      {"kind 4, 480 x 640", "480x640", 480, 640},
      {"kind 2, 240 x 320 played turned", "240x320", 240, 320},
      {"kind 2, 320 x 240", "320x240", 320, 240},
      {"kind 5, 240 x 240", "240x240", 240, 240},
      {"kind 1, 320 x 320", "320x320", 320, 320},
      {"kind 6, 176 x 220", "176x220", 176, 220},
  };
  for (const Case& c : cases) {
    CTempDir shots;
    CTempDir scriptDir;
    // Frame 1 is drawn before anything loads; 600 ms is frame 20, half way.
    const std::string script = scriptDir.File("shots.txt");
    ASSERT_TRUE(WriteHostFile(script, "at 0 shot first\nat 600 shot loading\n"));
    ProcessResult result = RunProgram({QUORL_EXE, "--headless", "--virtual-clock", "--frames", "400", "--panel",
                                       c.panel, "--script", script, "--shots", shots.Path()},
                                      Env(), 120000);
    ExpectCleanRun(result, c.name);

    Frame first;
    Frame loading;
    Frame last;
    ASSERT_TRUE(ReadFrame(shots.File("first.png"), &first)) << c.name;
    ASSERT_TRUE(ReadFrame(shots.File("loading.png"), &loading)) << c.name;
    ASSERT_TRUE(ReadFrame(shots.File("last.png"), &last)) << c.name;
    EXPECT_EQ(loading.width, c.width) << c.name;
    EXPECT_EQ(loading.height, c.height) << c.name;
    // The background picture, not the blue of a screen without one.
    EXPECT_GT(DistinctColours(first), 100) << c.name;
    EXPECT_NE(first.rgb, loading.rgb) << c.name << ": the bar fills";
    EXPECT_LT(MeanLevel(loading), 200) << c.name << ": not faded yet";
    EXPECT_LT(MeanLevel(last), 200) << c.name << ": the main menu has faded in after the white";
    EXPECT_GT(DistinctColours(last), 100) << c.name;
    EXPECT_NE(last.rgb, loading.rgb) << c.name;
  }
}

}  // namespace
