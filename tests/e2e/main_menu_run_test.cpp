// The game's program from start-up to the main menu on every display kind, and on to a
// Quest stage by the keys: a first run asks for a name, stores it in the options file,
// greets the player and starts the first stage from the play page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/png_frame.h"
#include "e2e/program_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// Pixels that differ between two frames of one size, in thousandths.
int ChangedPerMille(const Frame& a, const Frame& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 1000;
  int changed = 0;
  for (std::size_t i = 0; i + 2 < a.rgb.size(); i += 3) {
    if (a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2]) ++changed;
  }
  return static_cast<int>(static_cast<std::int64_t>(changed) * 1000 / (a.rgb.size() / 3));
}

class MainMenuRunTest : public ProgramRunTest {};

TEST_F(MainMenuRunTest, AFirstRunNamesThePlayerAndStartsAQuestStageByTheKeys) {
  struct Case {
    const char* name;
    const char* panel;
    int width, height;
    const char* down;  // the device's key that moves down the turned picture
  } cases[] = {
      {"kind 4, 640 x 480", "640x480", 640, 480, "down"},
      {"kind 4, 480 x 640 played turned", "480x640", 480, 640, "right"},
      {"kind 2, 240 x 320 played turned", "240x320", 240, 320, "right"},
      {"kind 2, 320 x 240", "320x240", 320, 240, "down"},
      {"kind 5, 240 x 240", "240x240", 240, 240, "down"},
      {"kind 1, 320 x 320", "320x320", 320, 320, "down"},
      {"kind 6, 176 x 220", "176x220", 176, 220, "down"},
  };
  // The name typed leaves the focus on its last letter, N: down to U, to the space
  // key, out of the keyboard to the case button, the delete button and OK.
  for (const Case& c : cases) {
    std::string script = "at 3000 shot first_profile\nat 3100 text ann\nat 3300 shot named\n";
    for (int i = 0; i < 5; ++i) script += "at " + std::to_string(3400 + 60 * i) + " key press " + c.down + "\n";
    script +=
        "at 3700 key press return\n"
        "at 4400 shot main\n"
        "at 4500 key press return\n"
        "at 4900 shot play\n"
        "at 5000 key press return\n"
        // Select starts the stage the level selector offers, then ends its opening scene.
        "at 6500 key press return\n"
        "at 8000 key press return\n"
        "at 9500 shot stage\n";
    CTempDir shots;
    CTempDir scriptDir;
    CTempDir caseData;
    const std::string scriptFile = scriptDir.File("menu.txt");
    ASSERT_TRUE(WriteHostFile(scriptFile, script));
    const std::vector<std::string> env = EnvWithData(caseData.Path());
    ProcessResult result = RunProgram({QUORL_EXE, "--headless", "--virtual-clock", "--frames", "340", "--seed", "3",
                                       "--panel", c.panel, "--script", scriptFile, "--shots", shots.Path()},
                                      env, 180000);
    ExpectCleanRun(result, c.name);

    Frame first;
    Frame named;
    Frame main;
    Frame play;
    Frame stage;
    ASSERT_TRUE(ReadFrame(shots.File("first_profile.png"), &first)) << c.name;
    ASSERT_TRUE(ReadFrame(shots.File("named.png"), &named)) << c.name;
    ASSERT_TRUE(ReadFrame(shots.File("main.png"), &main)) << c.name;
    ASSERT_TRUE(ReadFrame(shots.File("play.png"), &play)) << c.name;
    ASSERT_TRUE(ReadFrame(shots.File("stage.png"), &stage)) << c.name;
    EXPECT_EQ(first.width, c.width) << c.name;
    EXPECT_EQ(first.height, c.height) << c.name;
    for (const Frame* frame : {&first, &main, &play, &stage}) {
      EXPECT_LT(MeanLevel(*frame), 200) << c.name << ": faded in, not white";
      EXPECT_GT(DistinctColours(*frame), 100) << c.name << ": pictures, not a plain screen";
    }
    // Typing changes the name line only; the pages after change much more.
    EXPECT_GT(ChangedPerMille(first, named), 0) << c.name;
    EXPECT_LT(ChangedPerMille(first, named), 100) << c.name;
    EXPECT_GT(ChangedPerMille(named, main), 100) << c.name;
    EXPECT_GT(ChangedPerMille(main, play), 20) << c.name;
    EXPECT_GT(ChangedPerMille(play, stage), 300) << c.name;

    // The profile was written when it was made.
    std::string options;
    for (const char* folder : {"/quorl/global.opt", "/global.opt"}) {
      if (options.empty()) options = ReadHostFile(caseData.Path() + folder);
    }
    ASSERT_EQ(options.size(), 680u) << c.name;
    EXPECT_EQ(options.substr(196, 4), std::string("Ann\0", 4)) << c.name << ": the first profile's name";
  }
}

}  // namespace
