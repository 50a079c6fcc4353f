// The testing aid --warp W S: two words after the option, a world 1..5 and a stage
// 1..25; anything else is refused and leaves the configuration as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/config.h"

namespace {

// Takes the words by value because argv points into them; the pointers hold until this call
// returns, so the parser's results are checked through config afterwards.
int Parse(std::vector<std::string> words, host::HostConfig* config) {
  words.insert(words.begin(), "quorl");
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStderr();
  const int result = host::ParseCommandLine(static_cast<int>(words.size()), argv.data(), config);
  ::testing::internal::GetCapturedStderr();
  return result;
}

TEST(CommandLineWarpTest, WorldAndStageLandInTheConfiguration) {
  host::HostConfig config;
  // One configuration serves all the calls in this test, so the order matters: warpAction has to
  // be checked after the plain --warp and before --warp-action sets it.
  ASSERT_EQ(Parse({}, &config), 0);
  EXPECT_EQ(config.warpWorld, 0);
  EXPECT_EQ(config.warpStage, 0);
  ASSERT_EQ(Parse({"--warp", "3", "17", "--headless"}, &config), 0);
  EXPECT_EQ(config.warpWorld, 3);
  EXPECT_EQ(config.warpStage, 17);
  EXPECT_EQ(config.backend, host::BackendKind::kHeadless) << "the words after the stage are options again";
  ASSERT_EQ(Parse({"--warp", "5", "25"}, &config), 0);
  EXPECT_EQ(config.warpWorld, 5);
  EXPECT_EQ(config.warpStage, 25);
  EXPECT_FALSE(config.warpAction);
  // Action worlds have 26 levels.
  ASSERT_EQ(Parse({"--warp-action", "2", "26"}, &config), 0);
  EXPECT_EQ(config.warpWorld, 2);
  EXPECT_EQ(config.warpStage, 26);
  EXPECT_TRUE(config.warpAction);
}

TEST(CommandLineWarpTest, BadWarpsAreRefused) {
  struct Case {
    const char* name;
    // The limits are tested from just outside: worlds 0 and 6, stages 0 and 26. Stage 26 is
    // refused here but accepted after --warp-action, whose first refused stage is 27. The "=" form
    // fails because it has room for one value and the option needs two words.
    std::vector<std::string> words;
  } cases[] = {
      {"no values", {"--warp"}},
      {"one value", {"--warp", "1"}},
      {"world 0", {"--warp", "0", "1"}},
      {"world 6", {"--warp", "6", "1"}},
      {"stage 0", {"--warp", "1", "0"}},
      {"stage 26", {"--warp", "1", "26"}},
      {"not a number", {"--warp", "one", "2"}},
      {"a sign", {"--warp", "+1", "2"}},
      {"the = form", {"--warp=1", "2"}},
      {"Action stage 27", {"--warp-action", "1", "27"}},
      {"Action world 6", {"--warp-action", "6", "1"}},
      {"Action with one value", {"--warp-action", "1"}},
  };
  for (const Case& c : cases) {
    host::HostConfig config;
    EXPECT_EQ(Parse(c.words, &config), 1) << c.name;
    // Shows that nothing is stored until both values have passed: in "--warp 1 0" the world is
    // good and the stage is not, and the world must still be 0.
    EXPECT_EQ(config.warpWorld, 0) << c.name;
  }
}

// --resume quest|action: the saved run continued after loading.
TEST(CommandLineWarpTest, ResumeNamesTheMode) {
  host::HostConfig config;
  ASSERT_EQ(Parse({}, &config), 0);
  // Unset has to be -1 because 0 already means quest.
  EXPECT_EQ(config.resumeMode, -1);
  ASSERT_EQ(Parse({"--resume", "quest"}, &config), 0);
  EXPECT_EQ(config.resumeMode, 0);
  ASSERT_EQ(Parse({"--resume=action"}, &config), 0);
  EXPECT_EQ(config.resumeMode, 1);
  // The names are matched with their case, and the number behind a mode is no substitute for its
  // name. An empty word counts as a bad value, while the call after the loop has no value at all.
  for (const char* bad : {"Quest", "2", ""}) {
    host::HostConfig refused;
    EXPECT_EQ(Parse({"--resume", bad}, &refused), 1) << bad;
    EXPECT_EQ(refused.resumeMode, -1) << bad;
  }
  host::HostConfig missing;
  EXPECT_EQ(Parse({"--resume"}, &missing), 1);
}

}  // namespace
