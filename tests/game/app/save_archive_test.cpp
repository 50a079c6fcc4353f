// The saved-game archive: its file format, damaged files, the checksum the options
// keep, and saves that fail or are cut short at any step.
#include "game/app/save_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/stream.h"
#include "game/app/save_archive_fixture.h"

namespace {

using SaveArchiveTest = SaveArchiveFixture;

// Put writes the file at once, and OnDisk reads it with the fixture's own parser, so a mistake
// shared by the archive's writer and reader would still show. The entries lie in the order they
// were put.
TEST_F(SaveArchiveTest, EntriesRoundTripThroughTheFileFormat) {
  ASSERT_TRUE(Put(1, "quest run"));
  // The explicit length of 10 keeps the zero byte and the three letters after it (6 + 1 + 3);
  // without it the string would end at "action".
  ASSERT_TRUE(Put(2, std::string("action\0run", 10), "ActionAutoSave"));
  ASSERT_TRUE(Put(7, ""));
  std::vector<ArchiveEntrySpec> entries = OnDisk();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].key, 1);
  EXPECT_EQ(entries[0].name, "QuestAutoSave");
  EXPECT_EQ(entries[0].data, "quest run");
  EXPECT_EQ(entries[1].key, 2);
  EXPECT_EQ(entries[1].name, "ActionAutoSave");
  EXPECT_EQ(entries[1].data, std::string("action\0run", 10));
  EXPECT_EQ(entries[2].data, "");
  EXPECT_EQ(Options().saveChecksum_, ChecksumOf(files->Get(kArchivePath)));

  // The new application takes its checksum from the options file, so the reads below succeed only
  // if the checksum reached the disk as well as the archive.
  Restart();
  EXPECT_EQ(Get(1), "quest run");
  EXPECT_EQ(Get(2), std::string("action\0run", 10));
  EXPECT_EQ(Get(7), "");
  EXPECT_EQ(Get(3), "<none>");
  EXPECT_EQ(app->SaveEntryName(2).Text(), std::string("ActionAutoSave"));
  EXPECT_EQ(app->SaveEntryName(4).Text(), std::string("EMPTY"));
  EXPECT_TRUE(app->IsSaveEntryEmpty(4));
  EXPECT_FALSE(app->IsSaveEntryEmpty(1));
  EXPECT_FALSE(files->Has(kSecondPath));
}

TEST_F(SaveArchiveTest, PuttingAKeyAgainMovesItBehindTheOthers) {
  Trust(BuildArchive({{1, "QuestAutoSave", "old one"}, {2, "ActionAutoSave", "two"}}));
  // The old entry for key 1 is removed and the new one appended, so the order 1, 2 becomes 2, 1:
  // position follows the last put, not the key.
  ASSERT_TRUE(Put(1, "new one"));
  std::vector<ArchiveEntrySpec> entries = OnDisk();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, 2);
  EXPECT_EQ(entries[0].data, "two");
  EXPECT_EQ(entries[1].key, 1);
  EXPECT_EQ(entries[1].data, "new one");
}

// An archive emptied by deleting its last entry still takes the next save.
TEST_F(SaveArchiveTest, AnEmptiedArchiveKeepsTakingSaves) {
  ASSERT_TRUE(Put(1, "first"));
  app->DeleteSaveEntry(1);
  EXPECT_EQ(Get(1), "<none>");
  ASSERT_TRUE(Put(3, "after the archive was empty"));
  Restart();
  EXPECT_EQ(Get(3), "after the archive was empty");
}

TEST_F(SaveArchiveTest, ADamagedFileReadsAsEmptyAndIsReplacedByTheNextSave) {
  // The patches below rely on this layout: the count at 0, the table from 4 to 19 (size, then
  // offset, for both entries), the first entry at 20 with its name length at 24, 13 name bytes
  // from 28 and data at 41. The second entry starts at 45 and the file ends at 71.
  const std::string good = BuildArchive({{1, "QuestAutoSave", "data"}, {2, "ActionAutoSave", "more"}});
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"count 101", [&] {
                     std::string b = good;
                     PutInt32(b, 0, 101);
                     return b;
                   }()});
  cases.push_back({"count -1", [&] {
                     std::string b = good;
                     PutInt32(b, 0, -1);
                     return b;
                   }()});
  cases.push_back({"count 100 (the 100th entry does not fit)", [&] {
                     std::string b = BuildArchive(std::vector<ArchiveEntrySpec>(100, {9, "x", "y"}));
                     return b;
                   }()});
  cases.push_back({"short count", std::string("\x01\x00", 2)});
  // The count still says 2, which needs a table up to byte 20, but the file stops at 10.
  cases.push_back({"short table", good.substr(0, 10)});
  cases.push_back({"negative size", [&] {
                     std::string b = good;
                     PutInt32(b, 4, -5);
                     return b;
                   }()});
  // The first entry cannot start before byte 20, where the table ends.
  cases.push_back({"offset inside the table", [&] {
                     std::string b = good;
                     PutInt32(b, 8, 12);
                     return b;
                   }()});
  cases.push_back({"offset beyond the end", [&] {
                     std::string b = good;
                     PutInt32(b, 8, 100000);
                     return b;
                   }()});
  cases.push_back({"data beyond the end", [&] {
                     std::string b = good;
                     PutInt32(b, 12, 1000);
                     return b;
                   }()});
  cases.push_back({"name length 99", [&] {
                     std::string b = good;
                     PutInt32(b, 24, 99);
                     return b;
                   }()});
  cases.push_back({"negative name length", [&] {
                     std::string b = good;
                     PutInt32(b, 24, -1);
                     return b;
                   }()});
  cases.push_back({"cut in the last entry", good.substr(0, good.size() - 2)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The checksum is made to match the damaged bytes. Otherwise the file would be deleted for its
    // checksum and the format checks would not be reached.
    Trust(c.bytes);
    EXPECT_EQ(Get(1), "<none>");
    EXPECT_EQ(Get(2), "<none>");
    // Only read: the file stays as it was and is still trusted.
    EXPECT_EQ(files->Get(kArchivePath), c.bytes);
    EXPECT_EQ(Options().saveChecksum_, ChecksumOf(c.bytes));
    ASSERT_TRUE(Put(5, "fresh"));
    std::vector<ArchiveEntrySpec> entries = OnDisk();
    // Nothing is salvaged: with a negative size in the first table row the entry of key 2 is still
    // whole, yet it goes too.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "fresh");
    EXPECT_EQ(Get(5), "fresh");
  }
}

TEST_F(SaveArchiveTest, ACountOfZeroIsAnEmptyArchiveLeftAsItIs) {
  const std::string empty = BuildArchive({});
  ASSERT_EQ(empty.size(), 4u);
  Trust(empty);
  EXPECT_EQ(Get(1), "<none>");
  EXPECT_EQ(files->Get(kArchivePath), empty);
  ASSERT_TRUE(Put(1, "one"));
  EXPECT_EQ(OnDisk().size(), 1u);
}

TEST_F(SaveArchiveTest, AFileTheOptionsDoNotVouchForIsDeletedUnread) {
  Trust(BuildArchive({{1, "QuestAutoSave", "data"}}));
  // Flipping two bits makes a mismatch certain. The file itself parses, so its deletion is due to
  // the checksum alone.
  Options().saveChecksum_ ^= 0x0101;
  EXPECT_EQ(Get(1), "<none>");
  EXPECT_FALSE(files->Has(kArchivePath));
  // The options follow the file at once: a missing file has checksum 0.
  EXPECT_EQ(Options().saveChecksum_, 0);
  Restart();
  EXPECT_EQ(Options().saveChecksum_, 0);
}

TEST_F(SaveArchiveTest, AReadOnlyCloseWritesNothingButTheChecksum) {
  const std::string bytes = BuildArchive({{1, "QuestAutoSave", "data"}});
  Trust(bytes);
  // Clearing the log here leaves just the calls made by the read below.
  files->log.clear();
  EXPECT_EQ(Get(1), "data");
  for (const std::string& call : files->log) {
    EXPECT_NE(call, "write");
    EXPECT_NE(call, "rename");
  }
  EXPECT_EQ(files->Get(kArchivePath), bytes);
}

TEST_F(SaveArchiveTest, ChecksumSumsTheCrcOfEach4096ByteChunk) {
  std::string bytes(4097, '\0');
  // The pattern gives the last byte, i = 4096, the value 28675 mod 256 = 3, so the one-byte second
  // chunk is not a zero.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  files->Put(kArchivePath, bytes.substr(0, 4096));
  EXPECT_EQ(FileChecksum(CString(kArchivePath)), StreamCrc16(bytes.data(), 4096));
  files->Put(kArchivePath, bytes);
  // One byte past 4096 starts a second chunk whose CRC begins afresh. The cast keeps the sum to 16
  // bits, so a carry out of the top is dropped.
  EXPECT_EQ(FileChecksum(CString(kArchivePath)),
            static_cast<std::uint16_t>(StreamCrc16(bytes.data(), 4096) + StreamCrc16(bytes.data() + 4096, 1)));
  files->Put(kArchivePath, "");
  EXPECT_EQ(FileChecksum(CString(kArchivePath)), 0);
  EXPECT_EQ(FileChecksum(CString("\\Save\\missing.sav")), 0);
}

// Data that can no longer be read when the archive is written is dropped; the rest of
// the archive is written as usual.
TEST_F(SaveArchiveTest, AnEntryWhoseDataCannotBeReadIsDropped) {
  CSaveArchive archive;
  files->Put(kArchivePath, BuildArchive({{1, "QuestAutoSave", "first"}, {2, "ActionAutoSave", "second entry"}}));
  ASSERT_TRUE(archive.Read(CString(kArchivePath)));
  ASSERT_EQ(archive.Count(), 2);
  // The file loses its tail while the archive is open.
  std::string& onDisk = files->files[CFakeFileSystem::Wide(kArchivePath)];
  // The table already read still promises all 12 bytes of "second entry", but 9 are left. Read
  // accepted the file before the cut, so the loss is met when Write fetches the data.
  onDisk.resize(onDisk.size() - 3);
  // Put is given a block from the engine's heap, not a pointer into the test's own memory.
  auto* data = static_cast<std::uint8_t*>(EngineAlloc(3));
  std::memcpy(data, "new", 3);
  ASSERT_TRUE(archive.Put(3, data, 3, CString("QuestAutoSave")));
  ASSERT_TRUE(archive.Write());
  ASSERT_TRUE(archive.Commit());
  std::vector<ArchiveEntrySpec> entries = OnDisk();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].key, 1);
  EXPECT_EQ(entries[1].key, 3);
}

TEST_F(SaveArchiveTest, NinetyNineEntriesAtMost) {
  CSaveArchive archive;
  // There is no file yet: Read succeeds on a missing file and leaves an empty archive that
  // remembers its path.
  ASSERT_TRUE(archive.Read(CString(kArchivePath)));
  for (int key = 1; key <= CSaveArchive::kMaxEntries; ++key) {
    ASSERT_TRUE(archive.Put(key, EngineAlloc(1), 1, CString("k")));
  }
  EXPECT_FALSE(archive.Put(100, EngineAlloc(1), 1, CString("k")));
  // A full archive still takes a key it already holds, because the replaced entry makes room and
  // the count does not grow.
  EXPECT_TRUE(archive.Put(50, EngineAlloc(1), 1, CString("again")));
  EXPECT_EQ(archive.Count(), CSaveArchive::kMaxEntries);
}

// A save that fails anywhere keeps the old file whole, and the options still vouch
// for it.
TEST_F(SaveArchiveTest, AFailedSaveKeepsTheOldFile) {
  const std::string old = BuildArchive({{1, "QuestAutoSave", "the old run"}});
  struct Case {
    const char* name;
    bool CSaveFiles::*fault;
  } cases[] = {
      {"creating .sav2 fails", &CSaveFiles::failSecondCreate},
      {"a short write", &CSaveFiles::shortSecondWrite},
      {"the sync fails", &CSaveFiles::failSecondSync},
      {"the rename fails", &CSaveFiles::failSecondRename},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files->ClearFaults();
    Trust(old);
    // The checksum must be on disk too, since Restart reads the options from their file and an
    // archive that does not match them is deleted.
    ASSERT_TRUE(app->StoreOptionsFile());
    (*files).*(c.fault) = true;
    EXPECT_FALSE(Put(1, "the new run, which is longer than the old one"));
    // The faults end here so that the restart and the read run on a working file system.
    files->ClearFaults();
    EXPECT_EQ(files->Get(kArchivePath), old);
    EXPECT_EQ(Options().saveChecksum_, ChecksumOf(old));
    Restart();
    EXPECT_EQ(Get(1), "the old run");
    // Whatever the failed save left in the second file must be gone once the archive has been
    // opened again.
    EXPECT_FALSE(files->Has(kSecondPath));
  }
}

// The program may die at any step of a save: the next start finds the old run or the
// new one, never nothing.
TEST_F(SaveArchiveTest, AKillAtAnyStepOfASaveLeavesALoadableArchive) {
  const std::string old = BuildArchive({{1, "QuestAutoSave", "the old run"}, {2, "ActionAutoSave", "action"}});
  Trust(old);
  ASSERT_TRUE(app->StoreOptionsFile());
  const std::map<std::u16string, std::string> start = files->files;
  const std::uint16_t startChecksum = Options().saveChecksum_;
  // A complete save is run first to count its file system calls. writeChunk stays set through the
  // loop, so the repeated saves go through the same sequence of calls.
  files->calls = 0;
  files->writeChunk = 16;
  ASSERT_TRUE(Put(1, "the new run"));
  const int steps = files->calls;
  ASSERT_GT(steps, 10);
  int sawOld = 0;
  int sawNew = 0;
  for (int step = 0; step <= steps; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    // The application saves its options on exit, so it must go before the files are put back; the
    // other way round its exit would change the starting state.
    app.reset();
    files->files = start;
    files->calls = 0;
    files->crashAtCall = -1;
    app = MakeSaveApp();
    ASSERT_EQ(Options().saveChecksum_, startChecksum);
    // Start-up has made calls of its own. Counting from 0 again makes the step number refer to the
    // save.
    files->calls = 0;
    files->crashAtCall = step;
    // The result is ignored: depending on the step, the save may report either outcome.
    Put(1, "the new run");
    // The process is gone: what is on the medium is all the next start sees.
    files->crashAtCall = -1;
    files->open.clear();
    app->optionsUnreadable_ = true;  // the dying program writes nothing more
    app.reset();
    app = MakeSaveApp();
    const std::string found = Get(1);
    EXPECT_TRUE(found == "the old run" || found == "the new run") << found;
    EXPECT_EQ(Get(2), "action");
    if (found == "the old run") ++sawOld;
    if (found == "the new run") ++sawNew;
  }
  files->writeChunk = 0;
  // Both outcomes must occur, or the loop has not crossed the point where the new archive takes
  // over.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
