// libFuzzer target: any bytes as a music module, loaded through the sound kit as the
// sound manager loads the game's music.
#include <memory>

#include "host/sound_kit.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"
#include "tests/engine/sound/sound_fixtures.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  WriteSeed(folder, "song.s3m", soundtest::BuildS3m(soundtest::SectionSong(3)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 17) return 0;
  std::unique_ptr<host::SoundKitMusic> music(host::DefaultSoundKit().CreateMusic());
  if (music == nullptr || !music->Init()) std::abort();
  Sink(music->LoadFromMemory(data, size));
  Sink(static_cast<std::size_t>(music->GetPosition() + 1));
  return 0;
}
