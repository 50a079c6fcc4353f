/*
 * Reads and writes string values in a registry that is kept in a text file under the config
 * folder. Values go in through WriteRegistryString() or by writing the file before Start(), and
 * come back through ReadRegistryString(), which takes the buffer size in bytes and replaces it
 * with the size of the value. A Shutdown() and a new Start() make a test read from the file rather
 * than from memory. Bad lines must cost no more than themselves.
 */
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class RegistryTest : public CHostTest {
 protected:
  // Turns a failed read into "(none)", which can equal no expected path, so a missing value shows
  // up in the comparison.
  std::string ReadSaveDir() {
    char16_t buffer[256] = {};
    std::uint32_t bytes = sizeof buffer;
    if (host::ReadRegistryString(u"SOFTWARE\\Apps\\Quindolve Quorl", u"SaveDir", buffer, &bytes) != host::kRegistryOk)
      return "(none)";
    return host::ToUtf8(buffer);
  }
};

TEST_F(RegistryTest, SaveDirDefaultsToTheXdgDataFolder) {
  struct Case {
    const char* name;
    const char* dataHome;  // null: unset
    std::string expected;  // with temp_ in front
  };
  const Case cases[] = {
      {"set", "/data", "/data/quorl"},
      {"empty", "", "/home/.local/share/quorl"},
      {"relative", "relative/data", "/home/.local/share/quorl"},
      {"unset", nullptr, "/home/.local/share/quorl"},
  };
  for (const Case& c : cases) {
    // The empty string has no leading slash, so it goes the same way as the relative path and is
    // set as it stands. Only absolute paths get temp_ in front.
    if (c.dataHome == nullptr) unsetenv("XDG_DATA_HOME");
    else if (c.dataHome[0] == '/') SetEnv("XDG_DATA_HOME", temp_ + c.dataHome);
    else SetEnv("XDG_DATA_HOME", c.dataHome);
    // Started anew for each case, after the variable is set, so that each default is worked out
    // from the new environment.
    ASSERT_TRUE(Start());
    EXPECT_EQ(ReadSaveDir(), host::ToEnginePath(temp_ + c.expected)) << c.name;
    host::Shutdown();
  }
}

TEST_F(RegistryTest, ValuesPersistInTheFileAndNamesIgnoreCase) {
  ASSERT_TRUE(Start());
  // Tabs separate fields and line ends separate entries in the file, and % marks an escape, so a
  // value holding all three must be escaped to survive.
  EXPECT_EQ(host::WriteRegistryString(u"Software\\Test", u"Name", u"tab\there %41\nnext"), host::kRegistryOk);
  host::Shutdown();
  std::ifstream file(temp_ + "/config/quorl/registry.txt");
  ASSERT_TRUE(file.good());
  ASSERT_TRUE(Start());
  char16_t buffer[64] = {};
  std::uint32_t bytes = sizeof buffer;
  ASSERT_EQ(host::ReadRegistryString(u"SOFTWARE\\TEST", u"name", buffer, &bytes), host::kRegistryOk);
  EXPECT_EQ(std::u16string(buffer), u"tab\there %41\nnext");
  // The size is in bytes with the terminator: 17 characters and one more, times 2, is 36.
  EXPECT_EQ(bytes, (std::u16string(buffer).size() + 1) * 2);
}

TEST_F(RegistryTest, SmallBuffersAndMissingValuesAreReported) {
  ASSERT_TRUE(Start());
  host::WriteRegistryString(u"K", u"V", u"12345");
  // Filled with a marker, to show that a read that does not fit writes nothing.
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  std::uint32_t bytes = sizeof buffer;
  EXPECT_EQ(host::ReadRegistryString(u"K", u"V", buffer, &bytes), host::kRegistryMoreData);
  // "12345" needs (5 + 1) * 2 = 12 bytes and the buffer has 8. The needed size is reported even on
  // failure.
  EXPECT_EQ(bytes, 12u);
  EXPECT_EQ(buffer[0], u'x');
  bytes = 0;
  // A null buffer asks for the size alone and counts as success, even with a size of 0 given.
  EXPECT_EQ(host::ReadRegistryString(u"K", u"V", nullptr, &bytes), host::kRegistryOk);
  EXPECT_EQ(bytes, 12u);
  EXPECT_EQ(host::ReadRegistryString(u"K", u"Other", buffer, &bytes), host::kRegistryNotFound);
  EXPECT_EQ(host::ReadRegistryString(u"K", u"V", buffer, nullptr), host::kRegistryInvalidParameter);
}

TEST_F(RegistryTest, DamagedLinesAreSkippedNotFatal) {
  std::filesystem::create_directories(temp_ + "/config/quorl");
  // One line without fields, one good one, and one whose escape breaks off after a single digit.
  std::ofstream(temp_ + "/config/quorl/registry.txt") << "no tabs here\nK\tV\tgood\nK\tW\tbad%4\n";
  ASSERT_TRUE(Start());
  char16_t buffer[16] = {};
  std::uint32_t bytes = sizeof buffer;
  EXPECT_EQ(host::ReadRegistryString(u"K", u"V", buffer, &bytes), host::kRegistryOk);
  EXPECT_EQ(std::u16string(buffer), u"good");
  // The read before left the size of "good" here, so the full buffer size must be put back.
  bytes = sizeof buffer;
  EXPECT_EQ(host::ReadRegistryString(u"K", u"W", buffer, &bytes), host::kRegistryNotFound);
}

TEST_F(RegistryTest, AManyTimesDamagedFileIsReportedInOneLine) {
  std::filesystem::create_directories(temp_ + "/config/quorl");
  {
    // The inner block closes the file, and so flushes it, before Start() reads it.
    std::ofstream file(temp_ + "/config/quorl/registry.txt");
    file << "K\tV\tgood\n";
    for (int i = 0; i < 5000; ++i) file << "junk " << i << "\n";
  }
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(Start());
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Exactly one line end for 5000 bad lines, so the output does not grow with the damage.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("registry.txt has 5000 lines"), std::string::npos) << said;
  EXPECT_NE(said.find("first line 2"), std::string::npos) << said;
  char16_t buffer[16] = {};
  std::uint32_t bytes = sizeof buffer;
  EXPECT_EQ(host::ReadRegistryString(u"K", u"V", buffer, &bytes), host::kRegistryOk);
}

}  // namespace
