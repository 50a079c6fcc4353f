// libFuzzer target: any bytes as an Ogg sound, loaded through the sound manager as the
// game loads its sounds. The manager decodes it whole into the kit's wave.
#include <string>

#include "engine/sound/sound_manager.h"
#include "support/graphics_test_app.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 16) return 0;
  CGraphicsTestApp app;
  app.Pak().Put("sfx\\fuzz.ogg", std::string(reinterpret_cast<const char*>(data), size));
  CSoundManager manager(&app);
  const int slot = manager.LoadOgg(CString("sfx\\fuzz.ogg"));
  Sink(static_cast<std::size_t>(slot + 1));
  return 0;
}
