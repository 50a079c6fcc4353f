// The real programs, started as a user would start them.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/png_frame.h"
#include "e2e/program_run.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

using ProgramTest = ProgramRunTest;

// Both programs must answer these options alike. Neither run gets --headless or a panel, so the
// answer may not depend on them, and the text has to arrive on standard output, as result.err is
// not searched.
TEST_F(ProgramTest, VersionAndHelpPrintToStandardOutputAndExitZero) {
  for (const char* exe : {QUORL_EXE, QUORL_TESTAPP_EXE}) {
    ProcessResult version = RunProgram({exe, "--version"}, Env(), 20000);
    EXPECT_EQ(version.exitCode, 0) << exe;
    EXPECT_NE(version.out.find("quorl"), std::string::npos) << version.out;
    ProcessResult help = RunProgram({exe, "--help"}, Env(), 20000);
    EXPECT_EQ(help.exitCode, 0) << exe;
    EXPECT_NE(help.out.find("--headless"), std::string::npos) << help.out;
  }
}

// The wording of the message is left open: a non-zero status and something on standard error are
// enough.
TEST_F(ProgramTest, UnknownOptionIsRefused) {
  ProcessResult result = RunProgram({QUORL_TESTAPP_EXE, "--no-such-option"}, Env(), 20000);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_FALSE(result.err.empty());
}

// "started" and "destroyed" in the output stand for the two ends of the application's life; their
// order is not checked.
TEST_F(ProgramTest, HeadlessRunEndsAfterItsFramesWithTheWholeShutDown) {
  CTempDir shots;
  ProcessResult result = RunProgram(
      {QUORL_TESTAPP_EXE, "--headless", "--virtual-clock", "--frames", "20", "--shots", shots.Path()}, Env(), 60000);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("started"), std::string::npos);
  EXPECT_NE(result.out.find("destroyed"), std::string::npos);
  bool png = false;
  // One .png under any name is enough; an empty folder leaves the flag false.
  for (const auto& entry : std::filesystem::directory_iterator(shots.Path())) {
    png = png || entry.path().extension() == ".png";
  }
  EXPECT_TRUE(png) << "the last frame is saved";
}

// The test program's frames reach the headless PNG on every emulated panel.
TEST_F(ProgramTest, FramesReachThePngOnEveryPanel) {
  // The options are added to the common arguments, and width and height are the size the saved
  // picture must have. The row without options checks the panel used when none is named.
  struct Case {
    const char* name;
    std::vector<std::string> options;
    int width, height;
  } cases[] = {
      {"480x640 raw frame buffer", {"--panel", "480x640"}, 480, 640},
      {"480x640 Game API", {"--panel", "480x640", "--no-framebuffer"}, 480, 640},
      {"640x480 Game API", {"--panel", "640x480", "--no-framebuffer"}, 640, 480},
      {"default 640x480", {}, 640, 480},
      {"240x320", {"--panel", "240x320"}, 240, 320},
      {"240x240", {"--panel", "240x240"}, 240, 240},
      {"320x320", {"--panel", "320x320"}, 320, 320},
      {"176x220", {"--panel", "176x220"}, 176, 220},
  };
  for (const Case& c : cases) {
    // A new folder for each panel, so that a last.png left by the panel before cannot pass for
    // this one's.
    CTempDir shots;
    std::vector<std::string> args = {QUORL_TESTAPP_EXE, "--headless", "--virtual-clock", "--frames", "5",
                                     "--shots", shots.Path()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    ProcessResult result = RunProgram(args, Env(), 60000);
    EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
    const std::string png = ReadHostFile(shots.File("last.png"));
    // The header fields read below end at byte 23, so a missing or cut-off file has to stop the
    // test here, before png[at + 3] reads past the end.
    ASSERT_GT(png.size(), 24u) << c.name;
    // The PNG header's width and height, big-endian at bytes 16 and 20.
    auto be32 = [&](std::size_t at) {
      // Plain char may be signed, and a byte from 0x80 up would then spread ones over the higher
      // bits. For 480 the bytes are 00 00 01 E0: 1 << 8 | 0xE0 = 256 + 224.
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), c.width) << c.name;
    EXPECT_EQ(be32(20), c.height) << c.name;
    // The test program clears its whole picture to one colour: every corner of the
    // panel shows it, at half resolution too.
    Frame frame;
    // The header alone does not prove that the picture data is sound; this decodes all of it.
    ASSERT_TRUE(ReadFrame(shots.File("last.png"), &frame)) << c.name;
    // At() packs a pixel as 0xRRGGBB, so 0 is black. Without the check on the centre, a frame that
    // was never drawn would pass the corner comparison with all its points equally black.
    const std::uint32_t centre = frame.At(frame.width / 2, frame.height / 2);
    EXPECT_NE(centre, 0u) << c.name;
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{frame.width - 1, 0}, std::pair{0, frame.height - 1},
                               std::pair{frame.width - 1, frame.height - 1}})
      EXPECT_EQ(frame.At(x, y), centre) << c.name << " at " << x << "," << y;
  }
}

TEST_F(ProgramTest, FailedStartUpEndsWithANonZeroExitStatus) {
  // The test application's archive is missing from a copy of the program.
  CTempDir copy;
  // Only the executable is copied, so the folder beside it holds no archive.
  const std::string exe = copy.File("quorl_testapp");
  std::filesystem::copy_file(QUORL_TESTAPP_EXE, exe);
  std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
  ProcessResult result = RunProgram({exe, "--headless", "--virtual-clock", "--frames", "5"}, Env(), 60000);
  EXPECT_NE(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out.find("started"), std::string::npos);
  // The missing file must be named, so a start that fails for some other reason does not pass.
  EXPECT_NE(result.err.find("testapp.pak"), std::string::npos) << result.err;
}

// 220x176 is a working size with its sides swapped. The message must repeat the refused size and
// offer 176x220.
TEST_F(ProgramTest, APanelWithoutALayoutIsRefusedBeforeTheGameStarts) {
  for (const char* exe : {QUORL_EXE, QUORL_TESTAPP_EXE}) {
    ProcessResult result = RunProgram({exe, "--headless", "--virtual-clock", "--frames", "5", "--panel", "220x176"},
                                      Env(), 20000);
    EXPECT_NE(result.exitCode, 0) << exe;
    EXPECT_EQ(result.out.find("started"), std::string::npos) << exe;
    EXPECT_NE(result.err.find("220x176"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("176x220"), std::string::npos) << "names the sizes that work: " << result.err;
    EXPECT_EQ(result.err.find("font"), std::string::npos) << result.err;
  }
}

TEST_F(ProgramTest, TheDefaultPanelIsLandscape) {
  CTempDir shots;
  ProcessResult result = RunProgram(
      {QUORL_TESTAPP_EXE, "--headless", "--virtual-clock", "--frames", "3", "--shots", shots.Path()}, Env(), 60000);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string png = ReadHostFile(shots.File("last.png"));
  ASSERT_GT(png.size(), 24u);
  // Only the low two bytes of each big-endian field are read, enough for sizes up to 65535: 2 *
  // 256 + 128 = 640, and below 1 * 256 + 224 = 480.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 640);
  EXPECT_EQ(static_cast<unsigned char>(png[22]) * 256 + static_cast<unsigned char>(png[23]), 480);
}

TEST_F(ProgramTest, WithoutADisplayTheGameSaysSoAndDoesNotStart) {
  std::vector<std::string> env = Env();
  env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="});
  // No --headless here: the run has to ask for a real display, and the message has to point to
  // that option.
  ProcessResult result = RunProgram({QUORL_TESTAPP_EXE, "--frames", "5"}, env, 20000);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_EQ(result.out.find("started"), std::string::npos) << "the game must not run unseen";
  EXPECT_NE(result.err.find("no display"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("--headless"), std::string::npos) << result.err;
}

// Only the game's own line tells that there is no sound; the audio library keeps quiet.
TEST_F(ProgramTest, NoSoundCardGivesOneLineNotTheAudioLibrarysErrors) {
  std::vector<std::string> env = Env();
  // This overwrites the last entry of Env(), so it depends on the order in which ProgramEnv lists
  // its settings, and it must come before the push_back below, which makes another entry the last.
  env.back() = "SDL_AUDIODRIVER=";  // SDL picks its drivers as on a player's machine
  // No window on the test's X server, where the window tests look for theirs.
  env.push_back("SDL_VIDEODRIVER=dummy");
  ProcessResult result = RunProgram({QUORL_TESTAPP_EXE, "--frames", "5", "--scale", "1"}, env, 30000);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("ALSA lib"), std::string::npos) << result.err;
}

TEST_F(ProgramTest, SecondStartBringsTheFirstToTheFrontAndExits) {
  // Both starts use this fixture's runtime folder through Env(), which lets the second find the
  // first. The large frame count keeps the first running until it is signalled.
  CProcess first({QUORL_TESTAPP_EXE, "--headless", "--frames", "100000"}, Env());
  ASSERT_TRUE(first.Started());
  // The first instance is up once it has started its application.
  for (int i = 0; i < 400 && first.OutputSoFar().find("started") == std::string::npos; ++i) {
    // At most 400 waits of 25 ms, about 10 seconds; the loop ends as soon as the word appears, and
    // the assertion after it tells success from a time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_NE(first.OutputSoFar().find("started"), std::string::npos);

  ProcessResult second = RunProgram({QUORL_TESTAPP_EXE, "--headless", "--frames", "5"}, Env(), 30000);
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out.find("started"), std::string::npos) << "the second start must not open the display";

  // The signal comes before the wait, or the first would go on through its remaining frames. Its
  // error text is read once it has ended, and "front" there shows that the second start reached
  // it.
  first.Signal(SIGTERM);
  ProcessResult firstResult = first.Wait(30000);
  EXPECT_NE(firstResult.err.find("front"), std::string::npos) << firstResult.err;
}

}  // namespace
