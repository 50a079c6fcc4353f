// libFuzzer target: any bytes as a pak archive. Opens it, then reads every member into
// a buffer of exactly its size, so the sanitizers see any read or write out of bounds.
// With QUORL_FUZZ_SEEDS set to a folder, a few valid archives are written there first
// to start the corpus from.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/io/pak_archive.h"
#include "engine/platform/heap.h"
#include "tests/engine/io/fuzz/fuzz_seeds.h"
#include "tests/engine/io/fake_file_system.h"
#include "tests/engine/io/zip_writer.h"

namespace {

const char kPath[] = "\\Fuzz\\input.pak";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("QUORL_FUZZ_SEEDS");
  if (folder == nullptr) return 0;
  WriteSeed(folder, "empty.pak", BuildZip({}));
  WriteSeed(folder, "stored.pak", BuildZip({{"a/b.txt", "hello, world", 0}, {"c.txt", "", 0}}));
  WriteSeed(folder, "mixed.pak",
            BuildZip({{"gfx/stone.png", std::string(400, 'x') + "tail", 8}, {"x\\y", "yz", 0},
                      {"gfx/stone.png", "again", 8}}));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CFakeFileSystem fs;
  fs.Put(kPath, std::string(reinterpret_cast<const char*>(data), size));
  CPakArchive archive;
  if (archive.Open(CString(kPath)) != kPakOk) return 0;
  int count = 0;
  if (archive.Count(&count) != kPakOk) return 0;
  for (int i = 0; i < count; ++i) {
    char* name = nullptr;
    if (archive.EntryName(i, &name) == kPakOk) {
      int found = -1;
      archive.FindEntry(name, &found);
      EngineFree(name);
    }
    int entrySize = 0;
    if (archive.EntrySize(i, &entrySize) != kPakOk) continue;
    if (entrySize < 0 || static_cast<std::uint32_t>(entrySize) > CPakArchive::kMaxMemberSize) std::abort();
    std::unique_ptr<char[]> buffer(new char[entrySize > 0 ? entrySize : 1]);
    archive.ReadEntry(i, buffer.get());
  }
  return 0;
}
