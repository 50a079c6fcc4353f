// libFuzzer target: any bytes as the registry file. It is loaded as at start-up, then
// a value is written and must read back, with the file rewritten from what was kept.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/common/backend.h"
#include "host/config.h"
#include "host/host.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

namespace {

std::string gPath;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Memory-backed where there is one: every write of the file is synced.
  const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  gPath = std::string(base) + "/quorl-registry-fuzz-" + std::to_string(getpid()) + ".txt";
  std::atexit([] { std::remove(gPath.c_str()); });
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  WriteSeed(folder, "registry.txt",
            "software\\apps\\quindolve quorl\tsavedir\t/home/x/.local/share/quorl\nK\tV\ttab%09and %25\r\n\nbad line\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  {
    std::ofstream file(gPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  host::HostConfig config;
  config.registryPath = gPath;
  host::internal::LoadRegistry(config);
  char16_t buffer[64] = {};
  std::uint32_t bytes = sizeof buffer;
  host::ReadRegistryString(u"K", u"V", buffer, &bytes);
  if (host::WriteRegistryString(u"Fuzz\\Key", u"Value", u"written\tback") != host::kRegistryOk) std::abort();
  host::internal::LoadRegistry(config);
  bytes = sizeof buffer;
  if (host::ReadRegistryString(u"fuzz\\key", u"VALUE", buffer, &bytes) != host::kRegistryOk ||
      std::u16string(buffer) != u"written\tback") {
    std::abort();
  }
  return 0;
}
