#include <string>
#include <vector>

#include "host/config.h"
#include "host/host_fixture.h"

namespace {

int Parse(std::vector<std::string> words, host::HostConfig* config) {
  words.insert(words.begin(), "quorl");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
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
  EXPECT_EQ(config.device.panelWidth, 480);
  EXPECT_EQ(config.device.panelHeight, 640);
  EXPECT_TRUE(config.device.rawFrameBuffer);
  EXPECT_EQ(config.device.versionMajor, 5u);
  EXPECT_EQ(config.device.versionMinor, 0u);
  EXPECT_EQ(config.scale, 0);
  EXPECT_EQ(config.frames, -1);
  EXPECT_FALSE(config.seedGiven);
}

TEST(CommandLineTest, EveryOptionLandsInTheConfiguration) {
  host::HostConfig config;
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

}  // namespace
