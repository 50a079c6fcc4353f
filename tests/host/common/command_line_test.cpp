/*
 * Runs host::ParseCommandLine on made-up argument lists and checks its return code and the
 * HostConfig it fills: 0 means go on, 1 means the words were refused, 2 means help or version was
 * asked for. Parse builds the argv array from plain words and keeps the parser's output out of the
 * test log. The table tests give each case a fresh HostConfig, so a value left by one case can't
 * hide a failure in the next. The last test builds argv itself because it has to read the text on
 * stderr.
 */
#include <string>
#include <vector>

#include "host/config.h"
#include "host/host_fixture.h"

namespace {

int Parse(std::vector<std::string> words, host::HostConfig* config) {
  // The program name goes in before any pointer is taken: inserting moves the strings and would
  // leave earlier data() pointers dangling.
  words.insert(words.begin(), "quorl");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // The array ends in a null as main's argv does, and the count passed below leaves it out:
  // {"--help"} gives a count of 2 and three entries.
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int result = host::ParseCommandLine(static_cast<int>(words.size()), argv.data(), config);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::GetCapturedStderr();
  return result;
}

TEST(CommandLineTest, DefaultsAreTheStandardDevice) {
  host::HostConfig config;
  ASSERT_EQ(Parse({}, &config), 0);
  EXPECT_EQ(config.backend, host::BackendKind::kSdl);
  // A landscape panel, so a desktop player sees the game upright.
  EXPECT_EQ(config.device.panelWidth, 640);
  EXPECT_EQ(config.device.panelHeight, 480);
  EXPECT_TRUE(config.device.rawFrameBuffer);
  EXPECT_EQ(config.device.versionMajor, 5u);
  EXPECT_EQ(config.device.versionMinor, 0u);
  // Zero can't come from the option, since "--scale 0" is refused further down, so it stands for
  // no scale given. The -1 of frames works the same way.
  EXPECT_EQ(config.scale, 0);
  EXPECT_EQ(config.frames, -1);
  EXPECT_FALSE(config.seedGiven);
}

TEST(CommandLineTest, EveryOptionLandsInTheConfiguration) {
  host::HostConfig config;
  // Mixes the two spellings, a value as the next word and a value after "=", so both stay covered.
  // The version splits at the dot into two whole numbers, 4 and 21. The seed is the largest 32-bit
  // value, one below the seed refused in the next table.
  ASSERT_EQ(Parse({"--panel", "240x320", "--no-framebuffer", "--system-version=4.21", "--scale", "3", "--headless",
                   "--script", "in.txt", "--frames=20", "--shots", "out", "--seed", "4294967295", "--virtual-clock"},
                  &config),
            0);
  EXPECT_EQ(config.device.panelWidth, 240);
  EXPECT_EQ(config.device.panelHeight, 320);
  EXPECT_FALSE(config.device.rawFrameBuffer);
  EXPECT_EQ(config.device.versionMajor, 4u);
  EXPECT_EQ(config.device.versionMinor, 21u);
  EXPECT_EQ(config.scale, 3);
  EXPECT_EQ(config.backend, host::BackendKind::kHeadless);
  EXPECT_EQ(config.scriptPath, "in.txt");
  EXPECT_EQ(config.frames, 20);
  EXPECT_EQ(config.shotsDir, "out");
  EXPECT_TRUE(config.seedGiven);
  EXPECT_EQ(config.seed, 4294967295u);
  EXPECT_TRUE(config.virtualClock);
}

TEST(CommandLineTest, HelpAndVersionExitWithoutRunning) {
  host::HostConfig config;
  EXPECT_EQ(Parse({"--help"}, &config), 2);
  EXPECT_EQ(Parse({"--version"}, &config), 2);
}

TEST(CommandLineTest, BadOptionsAreRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
  };
  // Each entry breaks one rule, so a failure points at one check. The last one holds a well-formed
  // option that is refused for its company: --script needs --headless, and the test above passes
  // both.
  const std::vector<Case> cases = {
      {"unknown", {"--fast"}},
      {"positional", {"extra"}},
      {"panel without x", {"--panel", "480"}},
      {"panel too big", {"--panel", "5000x640"}},
      {"panel negative", {"--panel", "-480x640"}},
      {"version without dot", {"--system-version", "5"}},
      {"scale zero", {"--scale", "0"}},
      {"scale word", {"--scale", "big"}},
      {"frames zero", {"--frames", "0"}},
      {"seed too big", {"--seed", "4294967296"}},
      {"missing value", {"--seed"}},
      {"value on a flag", {"--headless=yes"}},
      {"script without headless", {"--script", "in.txt"}},
  };
  for (const Case& c : cases) {
    host::HostConfig config;
    EXPECT_EQ(Parse(c.words, &config), 1) << c.name;
  }
}

// A panel the game has no layout for is refused before anything starts, with the
// sizes that work; each size that works is taken.
TEST(CommandLineTest, PanelsWithoutALayoutAreRefusedNamingThoseThatWork) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool accepted;
  };
  // Acceptance depends on the size and on --no-framebuffer together. Read as half size, 480x640
  // becomes 240x320 and 640x480 becomes 320x240, both accepted sizes in this table, while 480x320
  // becomes 240x160 and is refused although it passes at full size.
  const std::vector<Case> cases = {
      {"small portrait", {"--panel", "176x220"}, true},
      {"small turned", {"--panel", "220x176"}, false},
      {"square", {"--panel", "240x240"}, true},
      {"quarter VGA portrait", {"--panel", "240x320"}, true},
      {"quarter VGA landscape", {"--panel", "320x240"}, true},
      {"palm square", {"--panel", "320x320"}, true},
      {"palm tall", {"--panel", "320x480"}, true},
      {"palm wide", {"--panel", "480x320"}, true},
      {"palm wide at half size", {"--panel", "480x320", "--no-framebuffer"}, false},
      {"VGA portrait", {"--panel", "480x640"}, true},
      {"VGA portrait at half size", {"--panel", "480x640", "--no-framebuffer"}, true},
      {"VGA landscape at half size", {"--panel", "640x480", "--no-framebuffer"}, true},
      {"odd size", {"--panel", "300x300"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "quorl");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    ::testing::internal::CaptureStderr();
    host::HostConfig config;
    const int result = host::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), &config);
    // Collected for accepted panels too, because googletest allows one stderr capture at a time
    // and the next turn starts a new one.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.accepted ? 0 : 1) << c.name;
    if (!c.accepted) {
      // This pair is matched as one string, so its order and the comma are part of what the
      // message must keep; 176x220 may stand anywhere. None of the refused cases passes these
      // sizes itself, so a message that merely echoes the input does not pass.
      EXPECT_NE(err.find("640x480, 480x640"), std::string::npos) << c.name << ": " << err;
      EXPECT_NE(err.find("176x220"), std::string::npos) << c.name << ": " << err;
    }
  }
}

}  // namespace
