// The real programs in folders with letters outside ASCII, in deep folders and with a
// folder where the options file belongs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kOptionsFileSize = 680;
constexpr std::size_t kSoundVolumeOffset = 8;
constexpr int kVolumeStep = 10;
constexpr int kDefaultVolume = 50;

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

class PathsTest : public ::testing::Test {
 protected:
  CTempDir runtime;
  CTempDir config;
  CTempDir root;  // holds the home or data folder under test, and nothing else
  std::vector<std::string> Env(const std::string& dataHome, const std::string& home) const {
    return {"XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_CONFIG_HOME=" + config.Path(), "XDG_DATA_HOME=" + dataHome,
            "HOME=" + home, "SDL_AUDIODRIVER=dummy"};
  }
  ProcessResult RunGame(const std::vector<std::string>& env, const std::string& script) {
    std::vector<std::string> args = {QUORL_EXE, "--headless", "--virtual-clock", "--frames", "40", "--warp", "1", "1"};
    if (!script.empty()) {
      const std::string file = runtime.File("script.txt");
      EXPECT_TRUE(WriteHostFile(file, script));
      args.insert(args.end(), {"--script", file});
    }
    return RunProgram(args, env, 60000);
  }
};

// The options are written into the save folder, read back by the next run, and no
// folder of another name appears beside it.
TEST_F(PathsTest, SaveFoldersWithLettersOutsideAsciiKeepTheOptions) {
  struct Case {
    const char* name;
    std::string dataHome;  // under root; empty: unset, so the home folder's is used
    std::string home;      // under the case's folder, when the save folder is in it
    std::string saveFolder;
  } cases[] = {
      {"home folder with a Latin-1 letter", "", "j\u00f3zef", "j\u00f3zef/.local/share/quorl"},
      {"data folder with umlauts", "d\u00e4t\u00e4", "", "d\u00e4t\u00e4/quorl"},
      {"data folder outside Windows-1252", "\u03a9mega", "", "\u03a9mega/quorl"},
  };
  for (const Case& c : cases) {
    CTempDir folder;
    const bool inHome = c.dataHome.empty();
    const std::string dataHome = inHome ? std::string() : folder.File(c.dataHome);
    const std::string home = inHome ? folder.File(c.home) : root.Path();
    std::filesystem::create_directories(home);
    const std::vector<std::string> env = Env(dataHome, home);
    // F6 raises the volumes: the options file then holds a value the defaults do not.
    ProcessResult first = RunGame(env, "at 200 key press 0x75\n");
    ASSERT_EQ(first.exitCode, 0) << c.name << ": " << first.err;
    EXPECT_EQ(first.err.find("failed"), std::string::npos) << c.name << ": " << first.err;
    const std::string options = folder.File(c.saveFolder + "/global.opt");
    std::string bytes = ReadHostFile(options);
    ASSERT_EQ(bytes.size(), kOptionsFileSize) << c.name;
    EXPECT_EQ(static_cast<unsigned char>(bytes[kSoundVolumeOffset]), kDefaultVolume + kVolumeStep) << c.name;

    ProcessResult second = RunGame(env, "");
    ASSERT_EQ(second.exitCode, 0) << c.name << ": " << second.err;
    bytes = ReadHostFile(options);
    ASSERT_EQ(bytes.size(), kOptionsFileSize) << c.name;
    EXPECT_EQ(static_cast<unsigned char>(bytes[kSoundVolumeOffset]), kDefaultVolume + kVolumeStep)
        << c.name << ": the second run read the options back";
    const std::string top = c.saveFolder.substr(0, c.saveFolder.find('/'));
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{top}) << c.name << ": no stray folder";
  }
}

// The program runs from any folder the system can hold: letters outside Windows-1252,
// and a path of more than 256 characters.
TEST_F(PathsTest, TheProgramStartsFromAnyFolder) {
  std::string deep;
  for (int i = 0; i < 5; ++i) deep += std::string(60, static_cast<char>('a' + i)) + "/";
  struct Case {
    const char* name;
    std::string folder;
  } cases[] = {
      {"a letter outside Windows-1252", "\u03a9mega"},
      {"deeper than 256 characters", deep + "quorl"},
  };
  for (const Case& c : cases) {
    CTempDir folder;
    const std::string program = folder.File(c.folder);
    std::filesystem::create_directories(program);
    const std::filesystem::path built(QUORL_TESTAPP_EXE);
    std::filesystem::copy_file(built, program + "/quorl_testapp");
    std::filesystem::copy_file(built.parent_path() / "testapp.pak", program + "/testapp.pak");
    ASSERT_GT(program.size(), c.folder.size());
    ProcessResult result = RunProgram({program + "/quorl_testapp", "--headless", "--virtual-clock", "--frames", "5"},
                                      Env(root.File("data"), root.Path()), 60000);
    EXPECT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
    EXPECT_NE(result.out.find("started"), std::string::npos) << c.name << ": " << result.err;
  }
}

// A folder named like the options file: one line says so, the game plays with the
// defaults at once (no retries, no message box) and leaves the folder alone.
TEST_F(PathsTest, AFolderWhereTheOptionsFileBelongsIsReportedOnce) {
  const std::string options = root.File("data/quorl/global.opt");
  std::filesystem::create_directories(options);
  ProcessResult result = RunGame(Env(root.File("data"), root.Path()), "");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("Restore failed"), std::string::npos) << result.err;
  const std::size_t said = result.err.find("global.opt");
  ASSERT_NE(said, std::string::npos) << result.err;
  EXPECT_EQ(said, result.err.rfind("global.opt")) << "once: " << result.err;
  EXPECT_NE(result.err.find("is a folder"), std::string::npos) << result.err;
  EXPECT_TRUE(std::filesystem::is_directory(options));
}

}  // namespace
