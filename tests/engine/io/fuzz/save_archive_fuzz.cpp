// libFuzzer target: any bytes as the saved-game archive. Reads it, fetches every
// entry's data, then adds an entry and writes the archive: the new file must read back
// whole, with every entry that could be fetched and the new one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/heap.h"
#include "tests/engine/io/fuzz/fuzz_seeds.h"
#include "game/app/save_archive.h"
#include "tests/engine/io/fake_file_system.h"

namespace {

const char kPath[] = "\\Save\\saveresume.sav";

void Check(bool ok) {
  if (!ok) std::abort();
}

// Builds an archive image: a count, a table of eight bytes per entry (data size, then offset),
// then the entries themselves. An entry is its key, the name's length, the name and the data. The
// size in the table covers the data alone, while the offset points at the entry's key. For "abc",
// "" and 100 x's the table ends at 28, so the entries start at 28, 52 and 73.
std::string Archive(const std::vector<std::string>& datas) {
  std::string bytes(4 + 8 * datas.size(), '\0');
  auto put = [&bytes](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, static_cast<std::uint32_t>(datas.size()));
  for (std::size_t i = 0; i < datas.size(); ++i) {
    put(4 + 8 * i, static_cast<std::uint32_t>(datas[i].size()));
    // Must run before the entry is appended, while the length of bytes is still the offset at
    // which the entry will start.
    put(8 + 8 * i, static_cast<std::uint32_t>(bytes.size()));
    std::string entry(8, '\0');
    bytes += entry;
    put(bytes.size() - 8, static_cast<std::uint32_t>(i + 1));
    put(bytes.size() - 4, 13);
    bytes += "QuestAutoSave" + datas[i];
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("QUORL_FUZZ_SEEDS");
  if (folder == nullptr) return 0;
  WriteSeed(folder, "empty.sav", Archive({}));
  WriteSeed(folder, "one.sav", Archive({std::string(24, '\x01')}));
  WriteSeed(folder, "three.sav", Archive({"abc", "", std::string(100, 'x')}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFakeFileSystem fs;
  fs.Put(kPath, std::string(reinterpret_cast<const char*>(data), size));
  std::vector<std::pair<int, std::string>> kept;
  {
    CSaveArchive archive;
    // Read has to succeed whatever the bytes are. An entry whose data cannot be had shows up below
    // as a null from GetData and is skipped.
    Check(archive.Read(CString(kPath)));
    Check(archive.Loaded());
    Check(archive.Count() >= 0 && archive.Count() <= CSaveArchive::kMaxEntries);
    for (int i = 0; i < archive.Count(); ++i) {
      std::int32_t got = -1;
      std::uint8_t* copy = archive.GetData(i, &got);
      if (copy == nullptr) continue;
      Check(got == archive.Entry(i)->dataSize && got >= 0 && static_cast<std::size_t>(got) <= size);
      EngineFree(copy);
    }
    // A full archive has no room for one more entry, so the run ends here.
    if (archive.Count() >= CSaveArchive::kMaxEntries) return 0;
    auto* block = static_cast<std::uint8_t*>(EngineAlloc(5));
    std::memcpy(block, "fresh", 5);
    Check(archive.Put(1000, block, 5, CString("QuestAutoSave")));
    // Gathered after Put, so that the new entry is included, and before Write, to compare with
    // what the file gives back.
    for (int i = 0; i < archive.Count(); ++i) {
      std::int32_t got = 0;
      std::uint8_t* copy = archive.GetData(i, &got);
      if (copy == nullptr) continue;
      kept.emplace_back(archive.Entry(i)->key, std::string(reinterpret_cast<char*>(copy), static_cast<std::size_t>(got)));
      EngineFree(copy);
    }
    Check(archive.Write());
    Check(archive.Commit());
  }
  CSaveArchive again;
  Check(again.Read(CString(kPath)));
  Check(!again.Damaged());
  // Entries that gave null are not in kept, so the written file must leave them out. The others
  // must keep their order, since key and data are compared by position.
  Check(again.Count() == static_cast<int>(kept.size()));
  for (int i = 0; i < again.Count(); ++i) {
    std::int32_t got = 0;
    std::uint8_t* copy = again.GetData(i, &got);
    Check(copy != nullptr);
    Check(again.Entry(i)->key == kept[static_cast<std::size_t>(i)].first);
    Check(std::string(reinterpret_cast<char*>(copy), static_cast<std::size_t>(got)) == kept[static_cast<std::size_t>(i)].second);
    EngineFree(copy);
  }
  return 0;
}
