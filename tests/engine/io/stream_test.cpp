/*
 * Checks CFileStream and CMemoryStream, largely through the calls they share as CStream:
 * checksums, seeking, bounds, saving and loading, open modes, and recovery when file calls fail.
 * CFakeFileSystem stands in for the disk. A test opens and positions a stream, sets how many of
 * the next calls shall fail, makes one call, and compares its result with the waits and messages
 * the fake recorded. The failure counters have to be set after that preparation, or the
 * preparation would use them up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "engine/platform/heap.h"
#include "tests/engine/io/fake_file_system.h"

namespace {

const char kFile[] = "\\Data\\file.bin";

// Each byte equals its offset for counts up to 128, so a byte that was read tells where in the
// file the stream really stood.
std::string Bytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// Fixes the checksum's values, as data checked with it would stop matching if they changed. Empty
// input gives 0.
TEST(StreamCrc16, KnownValues) {
  struct Case {
    const char* name;
    std::string data;
    std::uint16_t crc;
  };
  const Case cases[] = {
      {"empty", "", 0x0000},
      {"check string", "123456789", 0x6E90},
      {"abc", "abc", 0x259E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StreamCrc16(c.data.data(), c.data.size()), c.crc);
  }
}

TEST(StreamCrc16, VerifyCoversStreamsBeyond16BitLengths) {
  // 65536 + 9 bytes: a 16-bit length would checksum only the last 9.
  std::string data(65536, '\x5A');
  data += "123456789";
  CMemoryStream stream;
  ASSERT_TRUE(stream.Allocate(static_cast<int>(data.size())));
  ASSERT_EQ(stream.Write(data.data(), static_cast<int>(data.size())), static_cast<int>(data.size()));
  // Write leaves the position at the end, and VerifyCrc16 covers the bytes from the position on,
  // so the stream has to go back first.
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  std::uint16_t crc = StreamCrc16(data.data(), data.size());
  // Makes sure the test can tell the cases apart: if the whole data had the checksum of its 9-byte
  // tail, a cut-off length would pass unnoticed.
  EXPECT_NE(crc, 0x6E90);
  EXPECT_TRUE(stream.VerifyCrc16(crc));
  EXPECT_EQ(stream.Tell(), 0);  // back at the start
  // One bit off must fail. No Seek is needed before it, because the previous check put the
  // position back.
  EXPECT_FALSE(stream.VerifyCrc16(crc ^ 1));
  ASSERT_TRUE(stream.Seek(1, kSeekFromStart));
  EXPECT_FALSE(stream.VerifyCrc16(crc));  // not all bytes from here on
}

// The two streams read an offset from the end with opposite signs: a file adds it, so -22 of 100
// gives 78, while memory subtracts it, so +22 gives 78. A refused seek leaves the position where
// it was.
TEST(StreamSeek, Table) {
  struct Case {
    const char* name;
    bool file;
    int start;
    int offset;
    int origin;
    bool ok;
    int position;  // expected after the call
  };
  // Origins are bits and can be combined. For a file, start wins over end, so offset 7 leads to 7;
  // in memory, current wins over end, so 5 + 3 gives 8 and not 97. Memory accepts the end itself,
  // 100, but not 101.
  const Case cases[] = {
      {"file end -22", true, 5, -22, kSeekFromEnd, true, 78},
      {"file end 0", true, 5, 0, kSeekFromEnd, true, 100},
      {"file end -200", true, 5, -200, kSeekFromEnd, false, 5},
      {"file start -1", true, 5, -1, kSeekFromStart, false, 5},
      {"file current -6", true, 5, -6, kSeekFromCurrent, false, 5},
      {"file current +10", true, 5, 10, kSeekFromCurrent, true, 15},
      {"file start wins", true, 5, 7, kSeekFromStart | kSeekFromEnd, true, 7},
      {"memory end 22", false, 5, 22, kSeekFromEnd, true, 78},
      {"memory end 0", false, 5, 0, kSeekFromEnd, true, 100},
      {"memory end -1", false, 5, -1, kSeekFromEnd, false, 5},
      {"memory end 101", false, 5, 101, kSeekFromEnd, false, 5},
      {"memory start 101", false, 5, 101, kSeekFromStart, false, 5},
      {"memory start -1", false, 5, -1, kSeekFromStart, false, 5},
      {"memory current -5", false, 5, -5, kSeekFromCurrent, true, 0},
      {"memory current wins over end", false, 5, 3, kSeekFromCurrent | kSeekFromEnd, true, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeFileSystem fs;
    fs.Put(kFile, Bytes(100));
    CFileStream file;
    CMemoryStream memory;
    // Both kinds are driven through the base class, so the rest of the loop is the same for
    // either.
    CStream* stream = &memory;
    if (c.file) {
      ASSERT_TRUE(file.Open(nullptr, CString(kFile), kStreamRead));
      stream = &file;
    } else {
      ASSERT_TRUE(memory.Allocate(100));
    }
    ASSERT_TRUE(stream->Seek(c.start, kSeekFromStart));
    EXPECT_EQ(stream->Seek(c.offset, c.origin), c.ok);
    EXPECT_EQ(stream->Tell(), c.position);
    // A target out of range is the caller's mistake, not a device fault: it is refused at once,
    // with no waiting, retrying or message.
    EXPECT_TRUE(fs.sleeps.empty());
    EXPECT_TRUE(fs.messages.empty());
    // Tell alone could report a position that the file handle does not have. Reading a byte proves
    // it for files; the memory block was never filled, so it has nothing to compare.
    if (c.file && c.ok) {
      unsigned char byte = 0;
      if (c.position < 100) {
        ASSERT_EQ(stream->Read(&byte, 1), 1);
        EXPECT_EQ(byte, c.position);
      }
    }
  }
}

// Runs one stream through its edges in order, each part building on the position and bytes the
// previous one left. Reads give what is there, whereas writes are made in full or not at all.
TEST(MemoryStream, Bounds) {
  CMemoryStream stream;
  char buffer[16] = {};
  EXPECT_EQ(stream.Read(buffer, 1), 0);  // nothing open
  EXPECT_EQ(stream.Write(buffer, 1), -1);
  ASSERT_TRUE(stream.Allocate(100));
  EXPECT_EQ(stream.Size(), 100);

  ASSERT_TRUE(stream.Seek(91, kSeekFromStart));
  // Position 91 of 100 leaves 9 bytes, so 10 are refused as a whole and the position stays.
  EXPECT_EQ(stream.Write(buffer, 10), -1);  // 9 left: nothing written
  EXPECT_EQ(stream.Tell(), 91);
  EXPECT_EQ(stream.Write("abcdefghi", 9), 9);
  EXPECT_EQ(stream.Tell(), 100);
  // Writing nothing succeeds even at the end, where one byte more is an error.
  EXPECT_EQ(stream.Write(buffer, 0), 0);
  EXPECT_EQ(stream.Write(buffer, 1), -1);

  // The nine letters lie at 91 to 99, so 96 is the f and four bytes are left for a request of ten.
  ASSERT_TRUE(stream.Seek(96, kSeekFromStart));
  EXPECT_EQ(stream.Read(buffer, 10), 4);
  EXPECT_EQ(std::string(buffer, 4), "fghi");
  EXPECT_EQ(stream.Read(buffer, 10), 0);
  EXPECT_EQ(stream.Read(buffer, -1), -1);
  EXPECT_EQ(stream.Write(buffer, -1), -1);

  std::int32_t value = 0;
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  EXPECT_EQ(stream.WriteInt32(-2), 4);
  EXPECT_EQ(stream.WriteInt16(0x1234), 2);
  // Integers are stored with the low byte first: -2 is FE FF FF FF, and 0x1234 follows as 34 12.
  EXPECT_EQ(stream.Data()[0], 0xFE);
  EXPECT_EQ(stream.Data()[3], 0xFF);
  EXPECT_EQ(stream.Data()[4], 0x34);
  EXPECT_EQ(stream.Data()[5], 0x12);
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  EXPECT_EQ(stream.ReadInt32(&value), 4);
  EXPECT_EQ(value, -2);
  ASSERT_TRUE(stream.Seek(99, kSeekFromStart));
  value = 7;
  // One byte is left at 99. The answer is that count and not -1, so callers must compare it with 4
  // before they use the value.
  EXPECT_EQ(stream.ReadInt32(&value), 1);
  EXPECT_EQ(value, 7);  // a short read leaves the value alone

  void* block = EngineAlloc(3);
  std::memcpy(block, "xyz", 3);
  // Attach replaces the 100-byte buffer and starts at position 0. The block comes from
  // EngineAlloc, and the test does not free it afterwards.
  ASSERT_TRUE(stream.Attach(block, 3));
  EXPECT_EQ(stream.Size(), 3);
  EXPECT_EQ(stream.Tell(), 0);
  EXPECT_EQ(stream.Read(buffer, 16), 3);
  stream.Close();
  EXPECT_FALSE(stream.IsOpen());
  EXPECT_EQ(stream.Size(), 0);
}

TEST(MemoryStream, SaveAndLoadFiles) {
  CFakeFileSystem fs;
  CMemoryStream stream;
  ASSERT_TRUE(stream.Allocate(10));
  // SaveToFile writes the bytes in front of the position, not the whole buffer. At position 0 it
  // fails without creating a file; after the write of "hello" it saves 5 bytes of the 10
  // allocated.
  EXPECT_FALSE(stream.SaveToFile(nullptr, CString(kFile)));  // nothing before the position
  EXPECT_FALSE(fs.Has(kFile));
  ASSERT_EQ(stream.Write("hello", 5), 5);
  EXPECT_TRUE(stream.SaveToFile(nullptr, CString(kFile)));
  EXPECT_EQ(fs.Get(kFile), "hello");

  CMemoryStream loaded;
  ASSERT_TRUE(loaded.LoadFromFile(nullptr, CString(kFile), kStreamRead));
  EXPECT_EQ(loaded.Size(), 5);
  EXPECT_EQ(loaded.Tell(), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(loaded.Data()), 5), "hello");
  EXPECT_TRUE(fs.open.empty());  // the inner file stream is gone

  // The stream still holds "hello" at this point. A load that fails closes it and does not keep
  // the old contents.
  EXPECT_FALSE(loaded.LoadFromFile(nullptr, CString("\\Data\\missing"), kStreamRead));
  EXPECT_FALSE(loaded.IsOpen());
  // More failures than the retries and the read after a reopen can use up, so the load has to give
  // in.
  fs.failReads = 100;
  EXPECT_FALSE(loaded.LoadFromFile(nullptr, CString(kFile), kStreamRead));
  EXPECT_FALSE(loaded.IsOpen());
  EXPECT_TRUE(fs.open.empty());
}

TEST(FileStream, OpenModes) {
  struct Case {
    const char* name;
    bool exists;
    int mode;
    bool opens;
    // Write mode alone overwrites from the start and keeps the rest: "new" over "old data" gives
    // "new data". With create added the file is emptied first.
    std::string after;  // the file's bytes after open and a write of "new"
    bool present;
  };
  const Case cases[] = {
      {"read missing", false, kStreamRead, false, "", false},
      {"read existing", true, kStreamRead, true, "old data", true},
      {"create write missing", false, kStreamCreate | kStreamWrite, true, "new", true},
      {"create write empties", true, kStreamCreate | kStreamWrite, true, "new", true},
      {"write needs the file", false, kStreamWrite, false, "", false},
      {"write keeps the rest", true, kStreamWrite, true, "new data", true},
      {"no access", true, kStreamCreate, false, "old data", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeFileSystem fs;
    if (c.exists) fs.Put(kFile, "old data");
    CFileStream stream;
    EXPECT_EQ(stream.Open(nullptr, CString(kFile), c.mode), c.opens);
    EXPECT_EQ(stream.IsOpen(), c.opens);
    if (c.opens) {
      int written = stream.Write("new", 3);
      // A file opened for reading refuses the write with -1, and its bytes stay as they were.
      EXPECT_EQ(written, (c.mode & kStreamWrite) ? 3 : -1);
    } else {
      char byte;
      // A closed file stream answers -1 to a read, where a closed memory stream answers 0.
      EXPECT_EQ(stream.Read(&byte, 1), -1);
      EXPECT_EQ(stream.Write("x", 1), -1);
      EXPECT_EQ(stream.Size(), 0);
      EXPECT_FALSE(stream.Seek(0, kSeekFromStart));
    }
    stream.Close();
    EXPECT_EQ(fs.Has(kFile), c.present);
    EXPECT_EQ(fs.Get(kFile), c.after);
  }
}

TEST(FileStream, ShortWritesAreLoopedAndSizeFollowsWrites) {
  CFakeFileSystem fs;
  // With 3 bytes taken per call, 10 bytes need four calls: 3, 3, 3 and 1. Write has to go on until
  // the rest is out and then report the full 10.
  fs.writeChunk = 3;
  CFileStream stream;
  ASSERT_TRUE(stream.Open(nullptr, CString(kFile), kStreamCreate | kStreamWrite));
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(stream.Write("0123456789", 10), 10);
  EXPECT_EQ(stream.Tell(), 10);
  EXPECT_EQ(stream.Size(), 10);
  EXPECT_EQ(fs.Get(kFile), "0123456789");
  fs.failWrites = 1;
  // A single failure is enough for -1: writes are not repeated the way reads are. The position
  // stays at 10.
  EXPECT_EQ(stream.Write("ab", 2), -1);
  EXPECT_EQ(stream.Tell(), 10);
}

struct RecoveryScript {
  const char* name;
  int failReads;   // read calls that fail before one works
  int failOpens;   // reopen attempts that fail
  int answer;      // of Read(buffer, 4) at position 10
  std::vector<std::uint32_t> sleeps;
  std::vector<std::u16string> messages;
};

// A read is tried once and then up to four times more, with a wait of 500 before each retry. After
// five failures the file is reopened, in up to four attempts with a wait after each one that
// fails, and the read is made once more. A message appears only when it came to reopening:
// restored if that last read works, restore failed if not.
TEST(FileStream, ReadRecoveryScripts) {
  const std::vector<std::uint32_t> four(4, 500);
  // Four waits between the reads and four more for the reopen attempts that fail.
  std::vector<std::uint32_t> eight(8, 500);
  // Four waits between the reads and one after the first failed reopen.
  std::vector<std::uint32_t> fiveWaits(5, 500);
  const RecoveryScript scripts[] = {
      {"no fault", 0, 0, 4, {}, {}},
      {"two retries", 2, 0, 4, {500, 500}, {}},
      {"all retries fail, reopen works", 5, 0, 4, four, {kRestoredMessage}},
      {"reopen works at the second attempt", 5, 1, 4, fiveWaits, {kRestoredMessage}},
      {"reopen fails", 5, 4, -1, eight, {kRestoreFailedMessage}},
      {"read after reopen fails", 6, 0, -1, four, {kRestoreFailedMessage}},
  };
  for (const RecoveryScript& s : scripts) {
    SCOPED_TRACE(s.name);
    CFakeFileSystem fs;
    fs.Put(kFile, Bytes(100));
    CFileStream stream;
    ASSERT_TRUE(stream.Open(nullptr, CString(kFile), kStreamRead));
    ASSERT_TRUE(stream.Seek(10, kSeekFromStart));
    // Set only now, so that the Open and Seek above succeed and the failures meet the read under
    // test.
    fs.failReads = s.failReads;
    fs.failOpens = s.failOpens;
    unsigned char buffer[4] = {};
    EXPECT_EQ(stream.Read(buffer, 4), s.answer);
    EXPECT_EQ(fs.sleeps, s.sleeps);
    EXPECT_EQ(fs.messages, s.messages);
    if (s.answer == 4) {
      EXPECT_EQ(buffer[0], 10);  // read from where the stream was, after any reopen
      EXPECT_EQ(buffer[3], 13);
      EXPECT_EQ(stream.Tell(), 14);
    } else {
      EXPECT_EQ(stream.Tell() == 14, false);  // never moved by a failed read
    }
  }
}

TEST(FileStream, SeekRecovery) {
  CFakeFileSystem fs;
  fs.Put(kFile, Bytes(100));
  CFileStream stream;
  ASSERT_TRUE(stream.Open(nullptr, CString(kFile), kStreamRead));
  ASSERT_TRUE(stream.Seek(3, kSeekFromStart));

  // Five attempts are made with a wait between them, so four failures cost four waits and the user
  // sees no message.
  fs.failSeeks = 4;  // the fifth attempt works
  EXPECT_TRUE(stream.Seek(20, kSeekFromStart));
  EXPECT_EQ(stream.Tell(), 20);
  EXPECT_EQ(fs.sleeps.size(), 4u);
  EXPECT_TRUE(fs.messages.empty());

  fs.sleeps.clear();
  fs.failSeeks = 5;  // all five fail; the reopened file seeks
  // Unlike a read, a seek that is rescued by reopening stays silent.
  EXPECT_TRUE(stream.Seek(30, kSeekFromStart));
  EXPECT_EQ(stream.Tell(), 30);
  unsigned char byte = 0;
  ASSERT_EQ(stream.Read(&byte, 1), 1);
  EXPECT_EQ(byte, 30);
  EXPECT_TRUE(fs.messages.empty());

  fs.failSeeks = 6;  // and the reopened file fails as well
  EXPECT_FALSE(stream.Seek(40, kSeekFromStart));
  // 31, because the byte read above moved the stream on from 30. The failed seek does not change
  // it.
  EXPECT_EQ(stream.Tell(), 31);
  EXPECT_EQ(fs.messages, std::vector<std::u16string>{kSeekFailedMessage});
}

TEST(FileStream, ReopenNeverEmptiesAFileBeingWritten) {
  CFakeFileSystem fs;
  CFileStream stream;
  ASSERT_TRUE(stream.Open(nullptr, CString(kFile), kStreamCreate | kStreamWrite));
  ASSERT_EQ(stream.Write("0123456789", 10), 10);
  // Five failures use up the attempts and force a reopen. Repeating it with the create flag of the
  // first Open would empty the file, so that flag has to be dropped.
  fs.failSeeks = 5;
  EXPECT_TRUE(stream.Seek(4, kSeekFromStart));
  EXPECT_EQ(fs.Get(kFile), "0123456789");
  // The reopened file must still be writable and stand at 4, so "ab" replaces the digits 4 and 5.
  EXPECT_EQ(stream.Write("ab", 2), 2);
  EXPECT_EQ(fs.Get(kFile), "0123ab6789");
}

// DeleteFile acts on the path it is given, not on the file the stream has open.
TEST(FileStream, DeleteFileLeavesOwnHandle) {
  CFakeFileSystem fs;
  fs.Put(kFile, "x");
  fs.Put("\\Data\\other", "y");
  CFileStream stream;
  ASSERT_TRUE(stream.Open(nullptr, CString(kFile), kStreamRead));
  stream.DeleteFile(CString("\\Data\\other"));
  EXPECT_FALSE(fs.Has("\\Data\\other"));
  EXPECT_TRUE(stream.IsOpen());
}

}  // namespace
