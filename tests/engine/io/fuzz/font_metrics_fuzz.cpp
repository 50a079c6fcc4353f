// libFuzzer target: any bytes as a font's metrics file beside a valid character sheet.
// A font that loads then measures and draws every character, clipped and not, in
// every style: the sanitizers see any step outside the sheet or the surface.
#include <string>

#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

using namespace gfxtest;

namespace {

constexpr int kCellW = 4;
constexpr int kCellH = 5;

std::string Sheet() {
  const std::vector<std::uint8_t> bytes = WriteJpeg(MakePicture(kCellW * 16, kCellH * 14, [](int x, int y) {
    const auto v = static_cast<std::uint8_t>((x + y) % 3 == 0 ? 255 : 40);
    return Rgba{v, v, v, 255};
  }), {1, 90, false});
  return std::string(bytes.begin(), bytes.end());
}

std::string Metrics(int records) {
  std::string out;
  auto put = [&out](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  for (int k = 0; k < records; ++k) {
    put(static_cast<std::uint32_t>(k % 5 - 2));
    put(static_cast<std::uint32_t>(4 * (k % kCellW)));
    put(static_cast<std::uint32_t>(k % 7));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  WriteSeed(folder, "full.fdb", Metrics(224));
  WriteSeed(folder, "short.fdb", Metrics(10));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 8192) return 0;
  static const std::string sheet = Sheet();
  CGraphicsTestApp app;
  app.Pak().Put("ui\\Fuzz.jpg", sheet);
  app.Pak().Put("ui\\Fuzz.fdb", std::string(reinterpret_cast<const char*>(data), size));
  CFont font(&app);
  if (!font.Load("ui\\Fuzz.jpg")) return 0;
  // Every character once, then a line in each style, plain and clipped.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  Sink(static_cast<std::size_t>(font.TextWidth(all.c_str())));
  auto surface = MakeSurface(64, 16);
  font.DrawString(surface.get(), -600, 1, all.c_str(), 200, 100, 50, 0, 255, nullptr);
  const FontClip clip{3, 2, 50, 10};
  const char line[] = {'A', 'g', ' ', '~', static_cast<char>(data[0]), static_cast<char>(data[size / 2]),
                       static_cast<char>(data[size - 1]), '\0'};
  for (int style = 0; style < 6; ++style) {
    font.DrawString(surface.get(), -2, 1, line, 200, 100, 50, style, 255, nullptr);
    font.DrawString(surface.get(), 10, 4, line, 10, 200, 30, style, 128, &clip);
  }
  return 0;
}
