// The game's program runs its loading screen to the end on every display kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "e2e/png_frame.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

int DistinctColours(const Frame& frame) {
  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i + 2 < frame.rgb.size(); i += 3) {
    colours.insert(static_cast<std::uint32_t>(frame.rgb[i]) << 16 | frame.rgb[i + 1] << 8 | frame.rgb[i + 2]);
  }
  return static_cast<int>(colours.size());
}

int MeanLevel(const Frame& frame) {
  std::uint64_t sum = 0;
  for (std::uint8_t v : frame.rgb) sum += v;
  return frame.rgb.empty() ? 0 : static_cast<int>(sum / frame.rgb.size());
}

class LoadingRunTest : public ::testing::Test {
 protected:
  CTempDir runtime;
  CTempDir data;
  std::vector<std::string> Env() const { return ProgramEnv(runtime.Path(), data.Path()); }
};

// The loading screen shows from the first frame, fills its bar while it loads, fades to
// white and asks for the main menu. That screen is not in the program yet, so the
// state machine's fall-back ends the game with its message.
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
    // Closing because no screen could be shown is a failure, and says so.
    const bool errorClose = result.err.find("no screen can be shown") != std::string::npos;
    EXPECT_EQ(result.exitCode, errorClose ? 1 : 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.err.find("cannot load"), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(result.err.find("loading stopped"), std::string::npos) << c.name << ": " << result.err;
    EXPECT_EQ(result.err.find("start-up failed"), std::string::npos) << c.name << ": " << result.err;
    // Command 1002 reached the application: the missing main menu ends the run long
    // before the 400 frames.
    EXPECT_NE(result.err.find("the main menu could not be made"), std::string::npos) << c.name << ": " << result.err;
    EXPECT_NE(result.err.find("no screen can be shown; the game ends"), std::string::npos) << c.name;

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
    EXPECT_GT(MeanLevel(last), 220) << c.name << ": the last picture is the fade to white";
  }
}

}  // namespace
