/*
 * Exercises the host file calls on real files and folders below the fixture's temp_ path. Callers
 * name files with backslashes and the calls turn them into host paths, so the tests build their
 * names through Engine. Opening gives a descriptor of 0 or more, or -1 on refusal, and the
 * descriptor then serves the read, write, seek and sync calls until FileClose.
 */
#include <string>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class FilesTest : public CHostTest {
 protected:
  // Converts temp_ only; relative is appended as it is, so it must already use backslashes.
  std::string Engine(const std::string& relative) { return host::ToEnginePath(temp_) + "\\" + relative; }
};

TEST_F(FilesTest, PathsTurnAtTheCall) {
  EXPECT_EQ(host::ToHostPath("\\home\\me\\Graphics\\a.pak"), "/home/me/Graphics/a.pak");
  EXPECT_EQ(host::ToEnginePath("/home/me/x"), "\\home\\me\\x");
  EXPECT_EQ(host::ToHostPath("plain"), "plain");
}

TEST_F(FilesTest, CreateTruncatesExclusiveRefusesAnExistingFile) {
  const std::string path = Engine("save.dat");
  int fd = host::FileOpen(path, host::kFileWrite | host::kFileCreate);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host::FileWrite(fd, "hello", 5), 5);
  EXPECT_TRUE(host::FileClose(fd));
  EXPECT_TRUE(host::FileExists(path));
  EXPECT_EQ(host::FileOpen(path, host::kFileWrite | host::kFileCreate | host::kFileExclusive), -1);

  fd = host::FileOpen(path, host::kFileRead);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host::FileSize(fd), 5);
  // Seeking returns the new position. From 2 in a file of 5 bytes, a request for 8 returns the 3
  // that are left, and the zeroed buffer ends the text after "llo".
  EXPECT_EQ(host::FileSeek(fd, 2, host::kSeekStart), 2);
  char buffer[8] = {};
  EXPECT_EQ(host::FileRead(fd, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "llo");
  EXPECT_EQ(host::FileWrite(fd, "x", 1), -1);  // opened for reading only
  host::FileClose(fd);

  // Without the exclusive flag, create empties a file that exists, even when reading is asked for
  // as well: the size drops from 5 to 0.
  fd = host::FileOpen(path, host::kFileRead | host::kFileWrite | host::kFileCreate);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(host::FileSize(fd), 0);
  host::FileClose(fd);
  // Refused for its flags, not its path: the file exists, but neither reading nor writing is asked
  // for.
  EXPECT_EQ(host::FileOpen(path, 0), -1);
  EXPECT_EQ(host::FileOpen(Engine("missing.dat"), host::kFileRead), -1);
}

TEST_F(FilesTest, DirectoriesRenameAndDelete) {
  // None of the three levels needs to exist beforehand; one MakeDirectory call creates the missing
  // parents too.
  const std::string folder = Engine("a\\b\\c");
  EXPECT_FALSE(host::IsDirectory(folder));
  EXPECT_TRUE(host::MakeDirectory(folder));
  EXPECT_TRUE(host::IsDirectory(folder));
  EXPECT_TRUE(host::MakeDirectory(folder + "\\"));  // already there
  const std::string from = folder + "\\one";
  const std::string to = folder + "\\two";
  const int fd = host::FileOpen(from, host::kFileWrite | host::kFileCreate);
  ASSERT_GE(fd, 0);
  // The steps follow the order of a durable save: sync the data, close, rename, then sync the
  // folder that holds the new name.
  EXPECT_TRUE(host::FileSync(fd));
  host::FileClose(fd);
  EXPECT_TRUE(host::FileRename(from, to));
  EXPECT_FALSE(host::FileExists(from));
  EXPECT_TRUE(host::SyncDirectory(folder));
  EXPECT_TRUE(host::FileDelete(to));
  EXPECT_FALSE(host::FileDelete(to));
  EXPECT_FALSE(host::MakeDirectory(""));
}

// A folder is no file: opening one for reading fails at once, as on the device, so
// no read of it fails later.
TEST_F(FilesTest, AFolderDoesNotOpenAsAFile) {
  // The folder carries a file's name, so the refusal must come from what is on disk and not from
  // how the path looks.
  const std::string folder = Engine("global.opt");
  ASSERT_TRUE(host::MakeDirectory(folder));
  EXPECT_EQ(host::FileOpen(folder, host::kFileRead), -1);
  EXPECT_EQ(host::FileOpen(folder, host::kFileRead | host::kFileWrite), -1);
  EXPECT_TRUE(host::IsDirectory(folder));
}

}  // namespace
