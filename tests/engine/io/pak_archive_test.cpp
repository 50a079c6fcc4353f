/*
 * Exercises CPakArchive, PakRelativeName and LoadArchiveMember on zip files built in memory.
 * BuildZip makes the bytes and reports in a ZipLayout where headers and data lie, a test may
 * overwrite chosen fields, and CFakeFileSystem then serves the result under the path given to
 * Open. Members are read in two steps: EntrySize for the buffer, ReadEntry for the bytes. The
 * archives are never handed the fake, so it must exist before Open and outlive them. Later tests
 * search main, display and extra archives in turn, and the last one feeds randomly damaged bytes
 * through the same calls.
 */
#include "engine/io/pak_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "tests/engine/io/fake_file_system.h"
#include "tests/engine/io/io_test_app.h"
#include "tests/engine/io/zip_writer.h"

namespace {

const char kPakPath[] = "\\Game\\main.pak";

// Cycles through 23 characters starting at seed, in steps of 7: 'a' gives a, h, o, v, f and so on,
// never beyond 'w'. The pattern repeats after 23 bytes, so long texts deflate well, yet
// neighbouring bytes differ and a shifted read shows up.
std::string Text(int count, char seed) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(seed + (i * 7) % 23));
  return text;
}

// Reads member index whole; the result code, and the bytes on success.
PakResult ReadMember(CPakArchive& archive, int index, std::string* out) {
  // EntrySize must come first, since ReadEntry takes no buffer length and relies on the caller for
  // enough room.
  int size = -1;
  PakResult result = archive.EntrySize(index, &size);
  if (result != kPakOk) return result;
  // One byte more than the member needs: an empty vector may return a null data(), and ReadEntry
  // would answer kPakNullPointer for an empty member instead of reading it.
  std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
  result = archive.ReadEntry(index, buffer.data());
  if (result == kPakOk && out != nullptr) out->assign(buffer.data(), static_cast<std::size_t>(size));
  return result;
}

// Member 0 is deflated (method 8) and 300 bytes long, member 1 is stored (method 0) and 12 bytes
// long. Damage cases that use this default rely on that order and on the 300, for instance when
// they claim 299 or 301. One name uses a slash and the other a backslash, so both spellings pass
// through Open.
std::vector<ZipMember> TwoMembers() {
  return {{"gfx/stone.png", Text(300, 'a'), 8}, {"levels\\one.txt", "row 1\nrow 2\n", 0}};
}

// A damaged archive: how it is made, what Open answers and, when it opens, what
// reading its first member answers.
struct Damage {
  const char* name;
  // Called inside the loop, so the bytes of a case are built only when its turn comes and under
  // its own trace name.
  std::function<std::string()> make;
  PakResult open;
  // Looked at only if open is kPakOk; rows that fail to open carry a 0 here that is never
  // compared.
  PakResult read;
};

// The layout describes the file before the damage, so a callback can patch several fields in any
// order and still use offsets that hold. Callbacks overwrite bytes in place; inserting or removing
// some would make the later offsets wrong.
std::string Damaged(const std::function<void(std::string&, const ZipLayout&)>& damage,
                    std::vector<ZipMember> members = TwoMembers()) {
  ZipLayout layout;
  std::string bytes = BuildZip(members, &layout);
  damage(bytes, layout);
  return bytes;
}

// The expected codes show two stages in Open: an unusable end record answers kPakCannotOpen, while
// a bad central header found on the walk answers kPakDamaged, or kPakNotFound for a name that is
// empty, holds a zero byte or exceeds 259 bytes. Faults in local headers or data do not stop Open;
// they surface when the member is read.
TEST(PakArchiveDamage, Table) {
  const Damage cases[] = {
      {"valid", [] { return Damaged([](std::string&, const ZipLayout&) {}); }, kPakOk, kPakOk},
      {"comment", [] { return BuildZip(TwoMembers(), nullptr, "a comment"); }, kPakCannotOpen, 0},
      {"file under 22 bytes", [] { return std::string("PK\x05\x06" "0123456789", 14); }, kPakCannotOpen, 0},
      {"empty file", [] { return std::string(); }, kPakCannotOpen, 0},
      {"dirsize beyond the start",
       [=] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // One byte more than the file has in front of the end record, so the directory would
           // have to begin at offset -1.
           PutU32(b, l.endOffset + zip::kEndDirectorySize, static_cast<std::uint32_t>(l.endOffset + 1));
         });
       },
       kPakCannotOpen, 0},
      {"dirsize too small for the count",
       [] {
         // A central header takes at least 46 bytes, so 40 of them need 1840, far more than two
         // headers with names of 13 and 14 bytes occupy. The count is refused before any header is
         // walked, hence kPakCannotOpen.
         return Damaged([](std::string& b, const ZipLayout& l) { PutU16(b, l.endOffset + zip::kEndCount, 40); });
       },
       kPakCannotOpen, 0},
      {"zip64 count marker",
       [] {
         // 0xFFFF in the count is the zip64 sign that the real number is kept elsewhere, so it
         // must not be taken for 65535 members.
         return Damaged([](std::string& b, const ZipLayout& l) { PutU16(b, l.endOffset + zip::kEndCount, 0xFFFF); });
       },
       kPakCannotOpen, 0},
      {"bad central signature",
       [] { return Damaged([](std::string& b, const ZipLayout& l) { b[l.centralOffsets[1]] = 'X'; }); },
       kPakDamaged, 0},
      {"count beyond the headers",
       [] {
         // Three members claimed, two headers there, and room enough for three bare
         // headers: the walk must stop at the directory's end.
         return Damaged([](std::string& b, const ZipLayout& l) { PutU16(b, l.endOffset + zip::kEndCount, 3); },
                        {{std::string(40, 'a'), "x", 0}, {std::string(40, 'b'), "y", 0}});
       },
       kPakDamaged, 0},
      {"header name past the directory",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // The second header is the last one, with 14 bytes of name behind its fixed part. A
           // length of 200 therefore leaves the directory, and the walk has to notice before it
           // copies the name.
           PutU16(b, l.centralOffsets[1] + zip::kCentralNameLength, 200);
         });
       },
       kPakDamaged, 0},
      {"extra field past the directory",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // The name still fits here; it is the step over the extra field that would carry the
           // walk beyond the directory.
           PutU16(b, l.centralOffsets[1] + zip::kCentralExtraLength, 0xFFFF);
         });
       },
       kPakDamaged, 0},
      {"300-byte name", [] { return BuildZip({{std::string(300, 'n'), "x", 0}}); }, kPakNotFound, 0},
      {"259-byte name", [] { return BuildZip({{std::string(259, 'n'), "x", 0}}); }, kPakOk, kPakOk},
      {"260-byte name", [] { return BuildZip({{std::string(260, 'n'), "x", 0}}); }, kPakNotFound, 0},
      {"empty name", [] { return BuildZip({{"", "x", 0}}); }, kPakNotFound, 0},
      {"name with a zero byte", [] { return BuildZip({{std::string("a\0b", 3), "x", 0}}); }, kPakNotFound, 0},
      {"encryption flag",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // Bit 0 marks an encrypted member. It is set in both headers so that they agree, and
           // the refusal comes from Open already, not from the read.
           PutU16(b, l.centralOffsets[0] + zip::kCentralFlags, 1);
           PutU16(b, l.localOffsets[0] + zip::kLocalFlags, 1);
         });
       },
       kPakDamaged, 0},
      {"zip64 size marker",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // In a 32-bit size field this value is the zip64 marker. Taken as a number it would
           // also turn into -1 in the int that EntrySize fills.
           PutU32(b, l.centralOffsets[0] + zip::kCentralUncompressed, 0xFFFFFFFF);
         });
       },
       kPakDamaged, 0},
      {"member above the size cap",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // The smallest size over the cap. Because Open refuses it, callers can allocate
           // whatever EntrySize reports without a limit of their own.
           PutU32(b, l.centralOffsets[0] + zip::kCentralUncompressed, CPakArchive::kMaxMemberSize + 1);
         });
       },
       kPakDamaged, 0},
      {"bad local signature",
       [] { return Damaged([](std::string& b, const ZipLayout& l) { b[l.localOffsets[0] + 1] = 'X'; }); },
       kPakOk, kPakDamaged},
      {"local header at the directory",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // Local headers belong in front of the directory, so an offset equal to its start is
           // already one too far.
           PutU32(b, l.centralOffsets[0] + zip::kCentralLocalOffset, static_cast<std::uint32_t>(l.directoryOffset));
         });
       },
       kPakOk, kPakDamaged},
      {"local header overlapping the directory",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // A local header has 30 fixed bytes. Starting 29 before the directory, its last byte
           // would be the directory's first; 30 before is the closest start that fits.
           PutU32(b, l.centralOffsets[0] + zip::kCentralLocalOffset,
                  static_cast<std::uint32_t>(l.directoryOffset - 29));
         });
       },
       kPakOk, kPakDamaged},
      {"local extra field past the directory",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // The local header has its own extra length, independent of the central one, and the
           // data begins after it. Trusting it unchecked would place the start of the data past
           // the directory.
           PutU16(b, l.localOffsets[0] + zip::kLocalExtraLength, 0xFFFF);
         });
       },
       kPakOk, kPakDamaged},
      {"method 12",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // Both headers name the method, so the answer is about the method itself and not about
           // a disagreement. Opening still works, which keeps the other members of such an archive
           // readable.
           PutU16(b, l.localOffsets[0] + zip::kLocalMethod, 12);
           PutU16(b, l.centralOffsets[0] + zip::kCentralMethod, 12);
         });
       },
       kPakOk, kPakBadMethod},
      {"stored size bigger than the central one",
       [] {
         return Damaged(
             [](std::string& b, const ZipLayout& l) {
               // The local header claims 60 bytes and the central one 50. The ten extra bytes lie
               // inside the file, in front of the directory, because a second member follows; a
               // bounds check alone would let them through, so the two sizes have to be compared.
               PutU32(b, l.localOffsets[0] + zip::kLocalCompressed, 60);
             },
             {{"a.txt", Text(50, 'a'), 0}, {"b.txt", Text(50, 'b'), 0}});
       },
       kPakOk, kPakDamaged},
      {"stored central sizes disagree",
       [] {
         return Damaged(
             [](std::string& b, const ZipLayout& l) {
               // Stored data is its own output, so compressed and uncompressed size must be equal;
               // here they are 50 and 40.
               PutU32(b, l.centralOffsets[0] + zip::kCentralUncompressed, 40);
             },
             {{"a.txt", Text(50, 'a'), 0}, {"b.txt", Text(50, 'b'), 0}});
       },
       kPakOk, kPakDamaged},
      {"stored data running into the directory",
       [] {
         return Damaged(
             [](std::string& b, const ZipLayout& l) {
               // One byte more than lies between the start of the second member's data and the
               // directory, the smallest overrun possible.
               std::uint32_t size = static_cast<std::uint32_t>(l.directoryOffset - l.dataOffsets[1] + 1);
               // The compressed size is raised in the local and central headers alike, so the case
               // is not settled by those two disagreeing.
               PutU32(b, l.localOffsets[1] + zip::kLocalCompressed, size);
               PutU32(b, l.centralOffsets[1] + zip::kCentralCompressed, size);
               PutU32(b, l.centralOffsets[1] + zip::kCentralUncompressed, size);
               // Read the second member through the first one's slot.
               PutU32(b, l.centralOffsets[0] + zip::kCentralLocalOffset, static_cast<std::uint32_t>(l.localOffsets[1]));
               // Slot 0 needs the same sizes as slot 1, because the loop below reads member 0 and
               // nothing else.
               PutU32(b, l.centralOffsets[0] + zip::kCentralCompressed, size);
               PutU32(b, l.centralOffsets[0] + zip::kCentralUncompressed, size);
             },
             {{"a.txt", Text(50, 'a'), 0}, {"b.txt", Text(50, 'b'), 0}});
       },
       kPakOk, kPakDamaged},
      {"truncated deflate",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // Both headers get the halved length, so they agree and the decoder starts, then runs
           // out of input before it has produced 300 bytes.
           std::uint32_t half = l.compressedSizes[0] / 2;
           PutU32(b, l.localOffsets[0] + zip::kLocalCompressed, half);
           PutU32(b, l.centralOffsets[0] + zip::kCentralCompressed, half);
         });
       },
       kPakOk, kPakDamaged},
      {"deflate sizes disagree",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // Only the local size changes. The stream itself is intact, so it is the comparison
           // with the central size that refuses the member.
           PutU32(b, l.localOffsets[0] + zip::kLocalCompressed, l.compressedSizes[0] + 1);
         });
       },
       kPakOk, kPakDamaged},
      {"deflate input past the directory",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // Ten bytes beyond the start of the directory, with both headers in agreement. The
           // deflate stream would end earlier by itself, but the claimed input range is refused
           // all the same.
           std::uint32_t size = static_cast<std::uint32_t>(l.directoryOffset - l.dataOffsets[0] + 10);
           PutU32(b, l.localOffsets[0] + zip::kLocalCompressed, size);
           PutU32(b, l.centralOffsets[0] + zip::kCentralCompressed, size);
         });
       },
       kPakOk, kPakDamaged},
      {"deflate ends before the central size",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // The stream ends after 300 bytes and leaves one byte of the promised 301 unwritten.
           // That must be an error, or the caller would take an unset byte for data.
           PutU32(b, l.centralOffsets[0] + zip::kCentralUncompressed, 301);
         });
       },
       kPakOk, kPakDamaged},
      // The destination is exactly full: the member's bytes up to its stated size.
      {"deflate longer than the central size",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           PutU32(b, l.centralOffsets[0] + zip::kCentralUncompressed, 299);
         });
       },
       kPakOk, kPakOk},
      {"data descriptor",
       [] {
         return Damaged([](std::string& b, const ZipLayout& l) {
           // Bit 3 says that the sizes follow the data, which is why the local ones are zeroed
           // below. The central header keeps the true sizes, so Open succeeds, and the read
           // answers kPakDamaged.
           PutU16(b, l.localOffsets[0] + zip::kLocalFlags, 8);
           PutU16(b, l.centralOffsets[0] + zip::kCentralFlags, 8);
           PutU32(b, l.localOffsets[0] + zip::kLocalCompressed, 0);
           PutU32(b, l.localOffsets[0] + zip::kLocalUncompressed, 0);
         });
       },
       kPakOk, kPakDamaged},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fake for each case keeps its list of open files separate. Declared before the archive,
    // it is destroyed after it, so an archive still open at the end of a round goes away while its
    // file system exists.
    CFakeFileSystem fs;
    fs.Put(kPakPath, c.make());
    CPakArchive archive;
    // Fatal on purpose: the branches below depend on this result, so a mismatch ends the whole
    // table and not just the row.
    ASSERT_EQ(archive.Open(CString(kPakPath)), c.open);
    if (c.open != kPakOk) {
      int count = 0;
      EXPECT_EQ(archive.Count(&count), kPakCountEmpty);  // left closed
      // A failed Open must also give back the file handle it took on the way.
      EXPECT_TRUE(fs.open.empty());
      continue;
    }
    // Only the code matters here, so no bytes are asked for; ReadMember accepts null for them.
    EXPECT_EQ(ReadMember(archive, 0, nullptr), c.read);
  }
}

// Covers deflated, stored and empty members in one archive, through find, size, read and name, and
// checks that indexes follow the order in which the members were written.
TEST(PakArchive, MembersReadBackWhole) {
  CFakeFileSystem fs;
  std::vector<ZipMember> members = {
      {"ui/FontBig.jpg", Text(5000, 'A'), 8},
      {"levels\\one.txt", "row 1\nrow 2\n", 0},
      {"empty.dat", "", 0},
      {"empty-deflated.dat", "", 8},
  };
  fs.Put(kPakPath, BuildZip(members));
  CPakArchive archive;
  ASSERT_EQ(archive.Open(CString(kPakPath)), kPakOk);
  int count = 0;
  ASSERT_EQ(archive.Count(&count), kPakOk);
  EXPECT_EQ(count, 4);
  // The names as the archive keeps them: the slash in ui/FontBig.jpg has become a backslash, the
  // other three are unchanged.
  const char* lookups[] = {"ui\\FontBig.jpg", "levels\\one.txt", "empty.dat", "empty-deflated.dat"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(lookups[i]);
    int index = -1;
    ASSERT_EQ(archive.FindEntry(lookups[i], &index), kPakOk);
    EXPECT_EQ(index, i);
    std::string data;
    ASSERT_EQ(ReadMember(archive, index, &data), kPakOk);
    EXPECT_EQ(data, members[i].data);
    char* name = nullptr;
    ASSERT_EQ(archive.EntryName(index, &name), kPakOk);
    EXPECT_STREQ(name, lookups[i]);
    // EntryName hands out a block that belongs to the caller and goes back through EngineFree, not
    // delete.
    EngineFree(name);
  }
  int index = -1;
  EXPECT_EQ(archive.FindEntry("ui/FontBig.jpg", &index), kPakNotFound);  // stored with backslashes
  EXPECT_EQ(archive.FindEntry("UI\\FontBig.jpg", &index), kPakNotFound);  // case matters
  CString folder;
  // The folder keeps its closing backslash, so its length is exactly what PakRelativeName has to
  // cut from a path.
  archive.GetDirectory(folder);
  EXPECT_TRUE(folder.EqualsText("\\Game\\"));
}

// Both copies of a.txt keep their slots, so the later one is found at index 2, not 0. They differ
// in text and in method, so reading the wrong slot could not go unnoticed.
TEST(PakArchive, LaterDuplicateWins) {
  CFakeFileSystem fs;
  fs.Put(kPakPath, BuildZip({{"a.txt", "first", 0}, {"b.txt", "other", 0}, {"a.txt", "second", 8}}));
  CPakArchive archive;
  ASSERT_EQ(archive.Open(CString(kPakPath)), kPakOk);
  int index = -1;
  ASSERT_EQ(archive.FindEntry("a.txt", &index), kPakOk);
  EXPECT_EQ(index, 2);
  std::string data;
  ASSERT_EQ(ReadMember(archive, index, &data), kPakOk);
  EXPECT_EQ(data, "second");
}

TEST(PakArchive, EmptyArchiveOpens) {
  CFakeFileSystem fs;
  std::string empty = BuildZip({});
  // A zip without members is nothing but the end record, 22 bytes with no comment. It is the
  // shortest file that opens.
  ASSERT_EQ(empty.size(), 22u);
  fs.Put(kPakPath, empty);
  CPakArchive archive;
  ASSERT_EQ(archive.Open(CString(kPakPath)), kPakOk);
  int count = 0;
  int index = 0;
  int size = 0;
  char byte = 0;
  // Open succeeded, yet Count answers as it does for a closed archive. Callers that must tell the
  // two apart have to keep Open's result.
  EXPECT_EQ(archive.Count(&count), kPakCountEmpty);
  EXPECT_EQ(archive.FindEntry("a", &index), kPakNoMembers);
  EXPECT_EQ(archive.EntrySize(0, &size), kPakNoMembers);
  EXPECT_EQ(archive.ReadEntry(0, &byte), kPakNoMembers);
  EXPECT_EQ(archive.Close(), kPakDamaged);  // nothing was open
}

// Runs one archive object through failed opens, use, close, reopening and replacement, so it also
// shows that a failed Open does not spoil the object for the next one.
TEST(PakArchive, ResultOrderAndClose) {
  CFakeFileSystem fs;
  fs.Put(kPakPath, BuildZip(TwoMembers()));
  CPakArchive archive;
  int size = 0;
  EXPECT_EQ(archive.Open(CString("")), kPakCannotOpen);
  EXPECT_EQ(archive.Open(CString("\\Game\\missing.pak")), kPakCannotOpen);
  ASSERT_EQ(archive.Open(CString(kPakPath)), kPakOk);
  // Index 0 is valid in these calls, so the null pointer is the only thing wrong with them.
  EXPECT_EQ(archive.EntrySize(0, nullptr), kPakNullPointer);
  // Two members have indexes 0 and 1; 2 is the first one past the end and -1 the nearest below.
  EXPECT_EQ(archive.EntrySize(2, &size), kPakBadIndex);
  EXPECT_EQ(archive.EntrySize(-1, &size), kPakBadIndex);
  EXPECT_EQ(archive.ReadEntry(0, nullptr), kPakNullPointer);
  EXPECT_EQ(archive.FindEntry("a", nullptr), kPakNullPointer);
  EXPECT_EQ(archive.Count(nullptr), kPakNullPointer);
  ASSERT_EQ(archive.EntrySize(1, &size), kPakOk);
  EXPECT_EQ(size, 12);

  EXPECT_EQ(archive.Close(), kPakOk);
  int index = -1;
  EXPECT_EQ(archive.FindEntry("levels\\one.txt", &index), kPakNoMembers);  // the index is gone
  EXPECT_TRUE(fs.open.empty());
  EXPECT_EQ(archive.Close(), kPakDamaged);

  // A second Open replaces the first archive whole.
  fs.Put("\\Other\\b.pak", BuildZip({{"only.txt", "x", 0}}));
  ASSERT_EQ(archive.Open(CString(kPakPath)), kPakOk);
  ASSERT_EQ(archive.Open(CString("\\Other\\b.pak")), kPakOk);
  // kPakNotFound, not kPakNoMembers: the new archive has an index, and the old names are gone from
  // it.
  EXPECT_EQ(archive.FindEntry("levels\\one.txt", &index), kPakNotFound);
  EXPECT_EQ(archive.FindEntry("only.txt", &index), kPakOk);
  // A single open file shows that the second Open closed the first archive's handle; nothing here
  // called Close in between.
  EXPECT_EQ(fs.open.size(), 1u);
}

TEST(PakRelativeName, Cases) {
  CFakeFileSystem fs;
  // The members play no part in this test. Opening is needed because it gives the archive the
  // folder whose length is cut off.
  fs.Put("\\Program Files\\Game\\main.pak", BuildZip({}));
  CPakArchive archive;
  ASSERT_EQ(archive.Open(CString("\\Program Files\\Game\\main.pak")), kPakOk);
  struct Case {
    const char* name;
    const char* path;
    const char* relative;
  };
  const Case cases[] = {
      {"below the folder", "\\Program Files\\Game\\ui\\FontBig.jpg", "ui\\FontBig.jpg"},
      {"the folder itself", "\\Program Files\\Game\\", kPakNoFileName},
      {"shorter", "\\Program", kPakNoFileName},
      {"empty", "", kPakNoFileName},
      {"prefix not compared", "\\Elsewhere\\Folder12\\x.png", "x.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString out;
    PakRelativeName(out, archive, CString(c.path));
    EXPECT_TRUE(out.EqualsText(c.relative)) << out.Text();
  }
}

// The look-up behind CMemoryStream::Open.
class ArchiveLookup : public ::testing::Test {
 protected:
  // The names overlap on purpose: common.txt is in main and display, kind.txt in display and
  // extra, while main.txt and speech.ogg have one home each. The text of a member tells which
  // archive answered. A failed assertion here keeps the test body from running.
  void SetUp() override {
    fs.Put("\\Game\\main.pak", BuildZip({{"common.txt", "main copy", 0}, {"main.txt", "main only", 0}}));
    fs.Put("\\Game\\display.pak", BuildZip({{"common.txt", "display copy", 0}, {"kind.txt", "display", 8}}));
    fs.Put("\\Game\\extra.pak", BuildZip({{"speech.ogg", "speech", 0}, {"kind.txt", "extra", 0}}));
    fs.Put("\\Game\\empty.pak", BuildZip({}));
    ASSERT_EQ(main.Open(CString("\\Game\\main.pak")), kPakOk);
    ASSERT_EQ(display.Open(CString("\\Game\\display.pak")), kPakOk);
    ASSERT_EQ(extra.Open(CString("\\Game\\extra.pak")), kPakOk);
    ASSERT_EQ(empty.Open(CString("\\Game\\empty.pak")), kPakOk);
  }

  std::string Load(CPakArchive* m, CPakArchive* d, CPakArchive* e, bool single, const char* name) {
    CMemoryStream stream;
    if (!LoadArchiveMember(m, d, e, single, CString((std::string("\\Game\\") + name).c_str()), stream))
      return "<none>";
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<std::size_t>(stream.Size()));
  }

  // Declared first, so it is built before the archives and destroyed after them.
  CFakeFileSystem fs;
  CPakArchive main;
  CPakArchive display;
  CPakArchive extra;
  CPakArchive empty;
};

TEST_F(ArchiveLookup, Order) {
  struct Case {
    const char* name;
    // When true, the display archive is skipped even if one is passed in; kind.txt then comes from
    // extra.
    bool single;
    bool withDisplay;
    bool withExtra;
    const char* member;
    const char* loaded;
  };
  const Case cases[] = {
      {"main first", false, true, true, "common.txt", "main copy"},
      {"display next", false, true, true, "kind.txt", "display"},
      {"extra last", false, true, true, "speech.ogg", "speech"},
      {"nowhere", false, true, true, "none.txt", "<none>"},
      {"single: display never asked", true, true, true, "kind.txt", "extra"},
      {"single: main still first", true, true, true, "main.txt", "main only"},
      {"missing display ends the search", false, false, true, "speech.ogg", "<none>"},
      {"missing extra ends the search", false, true, false, "speech.ogg", "<none>"},
      {"missing extra after main hit", false, true, false, "main.txt", "main only"},
      {"path of the folder itself", false, true, true, "", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null display or extra archive ends the search once it is reached and does not count as a
    // miss to step over. That is why main.txt loads without an extra archive while speech.ogg does
    // not.
    EXPECT_EQ(Load(&main, c.withDisplay ? &display : nullptr, c.withExtra ? &extra : nullptr, c.single, c.member),
              c.loaded);
  }
  // Without a main archive the search does not start, although display and extra both have
  // kind.txt.
  EXPECT_EQ(Load(nullptr, &display, &extra, false, "kind.txt"), "<none>");
  // An empty display archive is passed over and the extra archive still searched.
  EXPECT_EQ(Load(&main, &empty, &extra, false, "speech.ogg"), "speech");
}

TEST_F(ArchiveLookup, FailureAfterTheFindTriesNoOtherArchive) {
  // The display copy of common.txt is damaged; the main archive does not have it.
  ZipLayout layout;
  std::string bytes = BuildZip({{"kind.txt", "display", 0}}, &layout);
  // Breaks the local signature of kind.txt. Open and the find still succeed and only the read
  // fails, after display has been chosen. The intact copy in extra, reading "extra", must not be
  // used in its place.
  bytes[layout.localOffsets[0]] = 'X';
  fs.Put("\\Game\\display.pak", bytes);
  // SetUp already opened this archive, so it has to be opened again to take in the replaced file.
  ASSERT_EQ(display.Open(CString("\\Game\\display.pak")), kPakOk);
  EXPECT_EQ(Load(&main, &display, &extra, false, "kind.txt"), "<none>");
}

// The same look-up as the application's memory streams make it.
TEST(ArchiveLookupThroughApplication, BoundStreamAndExtraPak) {
  CFakeFileSystem fs;
  fs.Put("\\Game\\main.pak", BuildZip({{"ui/logo.png", "logo", 8}}));
  fs.Put("\\Game\\display.pak", BuildZip({}));
  fs.Put("\\Game\\speech.pak", BuildZip({{"speech\\hello.ogg", "hello", 0}}));
  CIoTestApp app;
  // With false the display archive takes part. It is empty here, so the speech member is reached
  // only if the search steps over it.
  app.singleArchive_ = false;
  app.mainArchive_ = new CPakArchive();
  ASSERT_EQ(app.mainArchive_->Open(CString("\\Game\\main.pak")), kPakOk);
  app.displayArchive_ = new CPakArchive();
  ASSERT_EQ(app.displayArchive_->Open(CString("\\Game\\display.pak")), kPakOk);

  EXPECT_FALSE(app.OpenExtraPak(CString("\\Game\\missing.pak")));
  // No half-opened archive stays behind: the pointer is still null, which the look-up treats as an
  // absent archive.
  EXPECT_EQ(app.extraArchive_, nullptr);
  ASSERT_TRUE(app.OpenExtraPak(CString("\\Game\\speech.pak")));

  CMemoryStream* stream = app.CreateMemoryStream();
  ASSERT_NE(stream, nullptr);
  ASSERT_TRUE(stream->Open(nullptr, CString("\\Game\\ui\\logo.png"), kStreamRead));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->Data()), 4), "logo");
  // The stream is opened again without a Close; the new member replaces the old contents. It comes
  // from the extra archive, as neither main nor display has it.
  ASSERT_TRUE(stream->Open(nullptr, CString("\\Game\\speech\\hello.ogg"), kStreamRead));
  EXPECT_EQ(stream->Size(), 5);
  EXPECT_EQ(stream->Tell(), 0);
  EXPECT_FALSE(stream->Open(nullptr, CString("\\Game\\none.png"), kStreamRead));
  // A failed Open also drops the member loaded before, so the stream must not be used as if it
  // still held hello.ogg.
  EXPECT_FALSE(stream->IsOpen());
  delete stream;

  // An empty archive is a real archive: it opens as the extra archive too.
  fs.Put("\\Game\\empty.pak", BuildZip({}));
  EXPECT_TRUE(app.OpenExtraPak(CString("\\Game\\empty.pak")));
}

// Random damage to a valid archive: whatever the bytes, nothing is read or written
// out of bounds (the sanitizers watch) and every answer is one of the codes.
TEST(PakArchiveMutation, RandomDamageStaysInBounds) {
  ZipLayout layout;
  std::string valid = BuildZip(
      {{"gfx/a.png", Text(700, 'a'), 8}, {"b.txt", Text(90, 'b'), 0}, {"c\\d.bin", Text(40, 'c'), 8}}, &layout);
  // A fixed seed makes the rounds the same on every run, so a failing round can be repeated.
  // Unsigned arithmetic wraps by definition, and the low 8 bits are dropped because in this kind
  // of generator they repeat after short periods.
  std::uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 8) & 0xFFFFFF;
  };
  // kPakNullPointer is left out: no call below passes null, so that answer would be an error too.
  const PakResult known[] = {kPakOk, kPakNotFound, kPakCannotOpen, kPakDamaged, kPakNoMembers,
                             kPakBadMethod, kPakBadIndex, kPakCountEmpty};
  auto isKnown = [&](PakResult r) { return std::find(std::begin(known), std::end(known), r) != std::end(known); };
  int opened = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = valid;
    int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = next() % bytes.size();
      // Favour the headers, where the numbers are.
      if (next() % 2 == 0) at = layout.directoryOffset + next() % (bytes.size() - layout.directoryOffset);
      switch (next() % 3) {
        case 0: bytes[at] = static_cast<char>(next()); break;
        case 1: bytes[at] = static_cast<char>(0xFF); break;
        // Flips one bit, which gives values close to the valid ones, such as a length off by one
        // or by a power of two.
        default: bytes[at] = static_cast<char>(bytes[at] ^ (1 << (next() % 8))); break;
      }
    }
    // About one round in sixteen also cuts the file, to anything from 0 bytes to one short of its
    // size.
    if (next() % 16 == 0) bytes.resize(next() % bytes.size());
    CFakeFileSystem fs;
    fs.Put(kPakPath, bytes);
    CPakArchive archive;
    PakResult result = archive.Open(CString(kPakPath));
    ASSERT_TRUE(isKnown(result)) << result;
    if (result != kPakOk) continue;
    ++opened;
    int count = 0;
    // Damage can leave an archive that opens with no members, for which Count does not answer
    // kPakOk.
    if (archive.Count(&count) != kPakOk) continue;
    for (int i = 0; i < count; ++i) {
      int size = 0;
      if (archive.EntrySize(i, &size) != kPakOk) continue;
      ASSERT_GE(size, 0);
      // Checked before the allocation, so a damaged size cannot ask for more memory than the cap
      // allows.
      ASSERT_LE(static_cast<std::uint32_t>(size), CPakArchive::kMaxMemberSize);
      // The exact size, so any write past the member's end trips the sanitizer.
      std::unique_ptr<char[]> exact(new char[static_cast<std::size_t>(size) + (size == 0 ? 1 : 0)]);
      // Damaged contents may read as kPakOk, so the bytes are not compared; the code and the
      // memory accesses are what count.
      ASSERT_TRUE(isKnown(archive.ReadEntry(i, exact.get())));
    }
  }
  EXPECT_GT(opened, 100);  // the damage must not all be caught at the door
}

}  // namespace
