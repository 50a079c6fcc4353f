// The generated archives through the engine's own reader: every member found by its
// name and read back byte for byte as the packer stored it.
#include <gtest/gtest.h>
#include <zip.h>

#include <string>
#include <vector>

#include "engine/io/pak_archive.h"
#include "engine/platform/heap.h"
#include "support/engine_fixture.h"

namespace {

// libzip opens the host path as it stands, while the engine gets the same path with backslashes:
// "/res/a.pak" becomes "\res\a.pak". Only separators change, so both readers reach the same file.
std::string EnginePathOf(const std::string& hostPath) {
  std::string path = hostPath;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class EnginePakReadBackTest : public EngineFixture {};

TEST_F(EnginePakReadBackTest, EveryMemberReadsBackByteForByte) {
  StartHost();
  const char* const archives[] = {"_game_common.pak", "_game_qvga.pak", "_game_vga.pak",
                                  "_game_240s.pak", "_game_wms_lo.pak", "_game_speech.pak"};
  for (const char* name : archives) {
    SCOPED_TRACE(name);
    const std::string hostPath = std::string(QUORL_RESOURCE_DIR) + "/" + name;
    CPakArchive pak;
    ASSERT_EQ(pak.Open(CString(EnginePathOf(hostPath).c_str())), kPakOk);
    int error = 0;
    zip_t* zip = zip_open(hostPath.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    int count = 0;
    ASSERT_EQ(pak.Count(&count), kPakOk);
    ASSERT_EQ(count, static_cast<int>(zip_get_num_entries(zip, 0)));
    for (int i = 0; i < count; ++i) {
      // The raw flag returns the name bytes as stored, without a charset conversion, so they can
      // be compared with the engine's. The pointer belongs to the zip handle and must not be freed
      // or used after zip_discard.
      const char* expectedName = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      ASSERT_NE(expectedName, nullptr);
      char* memberName = nullptr;
      ASSERT_EQ(pak.EntryName(i, &memberName), kPakOk);
      EXPECT_STREQ(memberName, expectedName);
      // EntryName hands its string over to the caller, and it goes back through the engine's heap
      // rather than free or delete.
      EngineFree(memberName);
      int found = -1;
      ASSERT_EQ(pak.FindEntry(expectedName, &found), kPakOk) << expectedName;
      // The lookup by name must lead back to the same index, so a name stored twice would fail
      // here for one of its two members.
      EXPECT_EQ(found, i) << expectedName;
      int size = 0;
      ASSERT_EQ(pak.EntrySize(i, &size), kPakOk);
      // The spare byte keeps the buffer non-empty, so a member of size 0 still gives ReadEntry a
      // real address. The resize below drops it before the comparison.
      std::vector<std::uint8_t> read(static_cast<std::size_t>(size) + 1, 0);
      ASSERT_EQ(pak.ReadEntry(i, read.data()), kPakOk) << expectedName;
      read.resize(static_cast<std::size_t>(size));
      std::vector<std::uint8_t> stored(static_cast<std::size_t>(size));
      zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
      ASSERT_NE(file, nullptr);
      ASSERT_EQ(zip_fread(file, stored.data(), stored.size()), static_cast<zip_int64_t>(stored.size()));
      zip_fclose(file);
      EXPECT_TRUE(read == stored) << expectedName;
    }
    // Discarding closes the archive without writing anything back, so the generated file stays as
    // it was.
    zip_discard(zip);
  }
}

TEST_F(EnginePakReadBackTest, EmptyArchiveOpensWithoutMembers) {
  StartHost();
  CPakArchive pak;
  const std::string hostPath = std::string(QUORL_RESOURCE_DIR) + "/empty.pak";
  ASSERT_EQ(pak.Open(CString(EnginePathOf(hostPath).c_str())), kPakOk);
  int count = 0;
  // An empty archive opens normally, and only the later calls report it, each with a code of its
  // own: Count does not return kPakOk here, and FindEntry says there are no members.
  EXPECT_EQ(pak.Count(&count), kPakCountEmpty);
  int index = 0;
  EXPECT_EQ(pak.FindEntry("ui\\FontBig.jpg", &index), kPakNoMembers);
}

}  // namespace
