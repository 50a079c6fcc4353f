/*
 * Covers the services a program uses around its main work: random numbers, string resources, its
 * own path, system and shell calls, message boxes and text conversion. Each test that needs the
 * host sets config_, calls Start() and then compares return values, filled buffers or the lists in
 * Recorded(). Buffer sizes are counted in char16_t units and include the terminator. The UTF-8
 * test needs no started host.
 */
#include <set>
#include <string>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class ProgramTest : public CHostTest {};

TEST_F(ProgramTest, RandIsTheClassicFifteenBitGenerator) {
  ASSERT_TRUE(Start());
  host::SeedRand(1);
  // The sample generator of the C standard gives this: 1 * 1103515245 + 12345 = 1103527590, and
  // divided by 65536 that is 16838.
  EXPECT_EQ(host::Rand(), 16838);  // the well-known first value for seed 1
  EXPECT_EQ(host::Rand(), 5758);
  EXPECT_EQ(host::Rand(), 10113);
  host::SeedRand(12345);
  std::vector<int> first;
  std::set<int> seen;
  for (int i = 0; i < 10000; ++i) {
    const int value = host::Rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, host::kRandMax);
    first.push_back(value);
    seen.insert(value);
  }
  // 10000 fair draws from 32768 values give about 8600 different ones, so 7000 leaves room and
  // still catches a short cycle.
  EXPECT_GT(seen.size(), 7000u);
  EXPECT_GT(*seen.rbegin(), 32000);  // the whole range is reached
  host::SeedRand(12345);
  // The same seed must replay the whole sequence, not just its first value.
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(host::Rand(), first[static_cast<std::size_t>(i)]) << i;
}

TEST_F(ProgramTest, SeedFromTheConfigurationMakesRunsRepeat) {
  config_.seedGiven = true;
  config_.seed = 99;
  ASSERT_TRUE(Start());
  const int a = host::Rand();
  // The second start must seed the generator again; otherwise this would read the next number of
  // the first run.
  ASSERT_TRUE(Start());
  EXPECT_EQ(host::Rand(), a);
}

TEST_F(ProgramTest, AbsentStringsLeaveTheBufferAloneSetOnesAreCut) {
  ASSERT_TRUE(Start());
  char16_t buffer[8] = u"default";
  // Returning 0 with the buffer untouched lets a caller put its default text there beforehand.
  EXPECT_EQ(host::LoadStringResource(102, buffer, 8), 0);
  EXPECT_EQ(std::u16string(buffer), u"default");
  host::testing::SetStringResource(103, u"A longer title");
  // Eight units hold seven characters and the terminator, and the result counts the characters
  // only.
  EXPECT_EQ(host::LoadStringResource(103, buffer, 8), 7);
  EXPECT_EQ(std::u16string(buffer), u"A longe");
  EXPECT_EQ(host::LoadStringResource(103, buffer, 0), 0);
}

TEST_F(ProgramTest, ModuleFileNameIsInEngineForm) {
  ASSERT_TRUE(Start());
  char16_t buffer[1024] = {};
  const int length = host::ModuleFileName(buffer, 1024);
  ASSERT_GT(length, 0);
  // Built from the returned length, so that length is checked along with the text.
  const std::string path = host::ToUtf8(std::u16string(buffer, static_cast<std::size_t>(length)));
  EXPECT_EQ(path.find('/'), std::string::npos);
  EXPECT_EQ(path.front(), '\\');
  EXPECT_NE(path.find("host_tests"), std::string::npos);
  EXPECT_EQ(host::ModuleFileName(buffer, 3), 0);  // a cut path would name another folder
}

TEST_F(ProgramTest, SystemVersionAndShellCallsFollowTheProfile) {
  config_.device.versionMajor = 4;
  config_.device.versionMinor = 20;
  ASSERT_TRUE(Start());
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  host::SystemVersion(&major, &minor);
  EXPECT_EQ(major, 4u);
  EXPECT_EQ(minor, 20u);
  host::InputPanelState state;
  ASSERT_TRUE(host::ReadInputPanelState(&state));
  state.flags &= ~host::kInputPanelShown;
  ASSERT_TRUE(host::WriteInputPanelState(state));
  // Reads into the same variable again, so the cleared bit must come from the stored state and not
  // from the local copy.
  ASSERT_TRUE(host::ReadInputPanelState(&state));
  EXPECT_EQ(state.flags & host::kInputPanelShown, 0u);
  host::ShellFullScreen(0, host::kFullScreenHideTaskBar);
  host::ResetIdleTimer();
  // Answers 1 at once, with nobody there to press a button.
  EXPECT_EQ(host::ShowMessageBoxText(0, u"Out of memory", u"", host::kMessageBoxTopMost), 1);
  EXPECT_EQ(host::testing::Recorded().fullScreenCalls, 1);
  EXPECT_EQ(host::testing::Recorded().idleTimerResets, 1);
  // Stops the test if the list is empty, because the next line reads its first element.
  ASSERT_EQ(host::testing::Recorded().messageBoxes.size(), 1u);
  EXPECT_EQ(host::testing::Recorded().messageBoxes[0], "Out of memory");
}

// A program run shows many boxes over hours; nothing may pile them up in memory.
TEST_F(ProgramTest, AProgramRunKeepsNoRecordsOfItsMessageBoxes) {
  // argv needs writable strings, hence an array and not a literal, and a null pointer at its end.
  char name[] = "quorl";
  char* argv[] = {name, nullptr};
  host::HostConfig program;
  ASSERT_EQ(host::ParseCommandLine(1, argv, &program), 0);
  EXPECT_FALSE(program.keepTestRecords);
  // Only this one setting is taken from the parsed command line; the rest of config_ stays as the
  // fixture made it.
  config_.keepTestRecords = program.keepTestRecords;
  ASSERT_TRUE(Start());
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 3; ++i) host::ShowMessageBoxText(0, u"Saving failed", u"", host::kMessageBoxTopMost);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Saving failed"), std::string::npos) << "the box is still shown";
  EXPECT_TRUE(host::testing::Recorded().messageBoxes.empty());
}

TEST_F(ProgramTest, TextSurvivesTheTripThroughUtf8) {
  // Covers one-, two-, three- and four-byte UTF-8 forms. The last character takes two units in
  // UTF-16, so the pair must be joined and split again.
  const std::u16string text = u"Quorl \u00e9\u4e2d \U0001F600";
  EXPECT_EQ(host::FromUtf8(host::ToUtf8(text)), text);
  EXPECT_EQ(host::ToUtf8(u"\u00e9"), "\xc3\xa9");
  // The literal is split because b is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(host::FromUtf8("a\xff" "b"), u"a\uFFFDb");
  EXPECT_EQ(host::FromUtf8("\xc3"), u"\uFFFD");        // cut short
  EXPECT_EQ(host::FromUtf8("\xc0\xaf"), u"\uFFFD");    // overlong '/'
  // Half of a surrogate pair has no UTF-8 form, so it becomes the three bytes of U+FFFD.
  EXPECT_EQ(host::ToUtf8(std::u16string(1, u'\xD800')), "\xef\xbf\xbd");
}

}  // namespace
