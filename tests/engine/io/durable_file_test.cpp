/*
 * Saves through WriteFileDurably and checks that the target ends up holding the whole old content
 * or the whole new one. A clean save on the fake file system first counts its calls; two tests
 * then repeat that save, once for each call number, with one failed call or with all calls failing
 * from there on. The last tests use real host folders.
 */
#include "engine/io/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"
#include "tests/engine/io/fake_file_system.h"

namespace {

const char kTarget[] = "\\Save\\saveresume.sav";
const char kTemp[] = "\\Save\\saveresume.sav.tmp";
const std::string kOld = "the old saved game";
const std::string kNew = "the new saved game, somewhat longer";

// The count is reusable as a loop bound because both fault tests set up the same old file, data
// and chunk size. kNew has 35 bytes, so chunks of 8 need at least five writes (8, 8, 8, 8, 3).
int CallsOfACleanSave() {
  CFakeFileSystem fs;
  fs.Put(kTarget, kOld);
  fs.writeChunk = 8;  // several writes, each its own step
  EXPECT_TRUE(WriteFileDurably(CString(kTarget), kNew.data(), kNew.size()));
  EXPECT_EQ(fs.Get(kTarget), kNew);
  EXPECT_FALSE(fs.Has(kTemp));
  return fs.calls;
}

TEST(DurableFile, AFaultAtAnyStepKeepsTheOldFile) {
  int steps = CallsOfACleanSave();
  ASSERT_GE(steps, 6);
  for (int step = 0; step < steps; ++step) {
    CFakeFileSystem fs;
    fs.Put(kTarget, kOld);
    fs.writeChunk = 8;
    fs.failCall = step;
    SCOPED_TRACE("fault at step " + std::to_string(step));
    bool saved = WriteFileDurably(CString(kTarget), kNew.data(), kNew.size());
    // The fake logs one name per counted call, so entry number step names the call that was made
    // to fail.
    const std::string& failed = fs.log[static_cast<std::size_t>(step)];
    if (failed == "syncfolder") {
      // The new file is in place but may not survive a power cut: reported.
      EXPECT_FALSE(saved);
      EXPECT_EQ(fs.Get(kTarget), kNew);
    } else {
      EXPECT_FALSE(saved) << failed;
      EXPECT_EQ(fs.Get(kTarget), kOld) << failed;
    }
    // Only one call fails here, so the cleanup after it can still work and must leave neither a
    // temporary file nor an open handle.
    EXPECT_FALSE(fs.Has(kTemp)) << failed;
    EXPECT_TRUE(fs.open.empty());
  }
}

TEST(DurableFile, AKillAtAnyStepLeavesOldOrNew) {
  int steps = CallsOfACleanSave();
  // Step 0 kills before the first call takes effect; step == steps lets the whole save through.
  // The result and a leftover temporary file are not checked, since a dead process could neither
  // report nor tidy up.
  for (int step = 0; step <= steps; ++step) {
    CFakeFileSystem fs;
    fs.Put(kTarget, kOld);
    fs.writeChunk = 8;
    fs.crashAtCall = step;  // from here on nothing reaches the medium
    SCOPED_TRACE("killed at step " + std::to_string(step));
    WriteFileDurably(CString(kTarget), kNew.data(), kNew.size());
    ASSERT_TRUE(fs.Has(kTarget));
    std::string left = fs.Get(kTarget);
    EXPECT_TRUE(left == kOld || left == kNew) << left;
  }
}

TEST(DurableFile, NewFileAndEmptyData) {
  CFakeFileSystem fs;
  EXPECT_TRUE(WriteFileDurably(CString(kTarget), kNew.data(), kNew.size()));
  EXPECT_EQ(fs.Get(kTarget), kNew);
  EXPECT_TRUE(WriteFileDurably(CString(kTarget), nullptr, 0));
  // Get also returns an empty string for a missing file, so Has must show that the file exists.
  EXPECT_TRUE(fs.Has(kTarget));
  EXPECT_EQ(fs.Get(kTarget), "");
  EXPECT_FALSE(WriteFileDurably(CString(""), kNew.data(), kNew.size()));
}

// The same on the host's real file system.
TEST(DurableFile, RealFolder) {
  CTempDir dir;
  std::string target = dir.EnginePath() + "global.opt";
  ASSERT_TRUE(WriteHostFile(dir.File("global.opt"), kOld));
  ASSERT_TRUE(WriteFileDurably(CString(target.c_str()), kNew.data(), kNew.size()));
  EXPECT_EQ(ReadHostFile(dir.File("global.opt")), kNew);
  EXPECT_NE(access(dir.File("global.opt.tmp").c_str(), F_OK), 0);
}

TEST(DurableFile, RealReadOnlyFolder) {
  CTempDir dir;
  // A folder the process may not write to; root may write anywhere, so the check is
  // only meaningful when the folder really refuses.
  std::string locked = dir.Path() + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  // The file has to be written before the chmod, which stops new entries in the folder.
  ASSERT_TRUE(WriteHostFile(locked + "/global.opt", kOld));
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  if (access(locked.c_str(), W_OK) == 0) {
    chmod(locked.c_str(), 0755);
    GTEST_SKIP() << "running as a user who may write into read-only folders";
  }
  std::string lockedTarget = dir.EnginePath() + "locked\\global.opt";
  EXPECT_FALSE(WriteFileDurably(CString(lockedTarget.c_str()), kNew.data(), kNew.size()));
  EXPECT_EQ(ReadHostFile(locked + "/global.opt"), kOld);
  // Entries of a folder without write permission cannot be removed, so the mode is restored before
  // the test ends.
  chmod(locked.c_str(), 0755);
}

}  // namespace
