// libFuzzer target: any bytes as the options file, read by the engine's record and by
// the game's. A record that accepts the bytes must write an image that reads back and
// writes again byte for byte the same.
#include <vector>

#include "engine/io/options.h"
#include "game/app/game_options.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

namespace {

// The file the record writes, through Write as a save does (it seals the checksum).
std::vector<std::uint8_t> Image(COptions& options) {
  CMemoryStream stream;
  if (!stream.Allocate(options.ImageSize()) || !options.Write(stream)) std::abort();
  return std::vector<std::uint8_t>(stream.Data(), stream.Data() + options.ImageSize());
}

template <typename Options>
void Exercise(const std::uint8_t* data, std::size_t size) {
  Options options;
  CMemoryStream stream;
  FillFuzzStream(stream, data, size);
  if (!options.Read(stream)) return;
  const std::vector<std::uint8_t> first = Image(options);
  Options again;
  if (!again.DecodeImage(CByteReader(first.data(), first.size()))) std::abort();  // its own file refused
  if (Image(again) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  COptions engine;
  const std::vector<std::uint8_t> engineImage = Image(engine);
  WriteSeed(folder, "engine.opt", std::string(engineImage.begin(), engineImage.end()));
  CGameOptions game;
  const std::vector<std::uint8_t> gameImage = Image(game);
  WriteSeed(folder, "game.opt", std::string(gameImage.begin(), gameImage.end()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Exercise<COptions>(data, size);
  Exercise<CGameOptions>(data, size);
  return 0;
}
