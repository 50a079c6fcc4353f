// libFuzzer target: any bytes as a headless input script. Accepted events must come
// in time order; a refused script must say why.
#include <string>
#include <vector>

#include "host/headless/input_script.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  WriteSeed(folder, "script.txt",
            "# a script\nat 100 key down left\nat 150 tap 10 20\nat 200 drag 0 0 10 0 2\nat 250 focus lost\n"
            "at 260 char z\nat 270 text hello there\nat 280 shot menu\nat 300 quit\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  std::vector<host::headless::ScriptEvent> events;
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!host::headless::ParseInputScript(text, &events, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (std::size_t i = 1; i < events.size(); ++i) {
    if (events[i].at < events[i - 1].at) std::abort();
  }
  for (const auto& event : events) Sink(event.text.size() + event.code);
  return 0;
}
