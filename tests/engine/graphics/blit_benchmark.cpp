// Speed of the blitters beside a plain memcpy of the back buffer and pixman's
// over_8888_0565 on the same rectangles. Run on demand; never part of the tests.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/app/fade_helpers.h"
#include "engine/graphics/blit.h"
#include "engine/graphics/font.h"
#include "engine/graphics/surface.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"

using namespace gfxtest;

namespace {

// Both rotations' full-screen surfaces, pixman's images and the copy buffer are sized from these
// two, so all of them cover the same 307,200 pixels and the ratios printed at the end compare
// equal work.
constexpr int kScreenW = 640;
constexpr int kScreenH = 480;
constexpr int kSprite = 28;
// BusyFrame indexes the first 40 places directly, without a check, so this must not fall below 40.
constexpr int kSpriteCount = 300;

// A full-screen layer: mostly solid, with clear holes and soft bands between.
std::uint8_t LayerAlphaAt(int x, int y) {
  // Tiles of 40 x 30 share one value along diagonals, ten values in turn: seven solid, two clear
  // and one soft. At y 0, x 280 gives band 7 and is clear, while x 360 gives band 9 and alpha 2520
  // & 0xFF = 216.
  const int band = (x / 40 + y / 30) % 10;
  if (band < 7) return 255;
  if (band < 9) return 0;
  return static_cast<std::uint8_t>((x * 7 + y * 3) & 0xFF);
}

// A round sprite with an anti-aliased rim two pixels wide.
std::uint8_t SpriteAlphaAt(int x, int y) {
  // Distances are taken from the pixel's centre, hence the added half. For x 14, y 0 that is (0.5,
  // -13.5), about 13.51 from the middle, which leaves an edge of 0.49 and an alpha of 62.
  const double dx = x + 0.5 - kSprite / 2.0;
  const double dy = y + 0.5 - kSprite / 2.0;
  const double edge = kSprite / 2.0 - std::sqrt(dx * dx + dy * dy);
  if (edge >= 2.0) return 255;
  if (edge <= 0.0) return 0;
  return static_cast<std::uint8_t>(edge / 2.0 * 255.0);
}

// Everything the benchmarks draw with, built once. The pixman images do not own their pixels: they
// point into layer8888, sprite8888 and back[0], so none of those may be resized or replaced while
// the images live. The app comes first because the font is given its address, and members are
// destroyed in reverse order.
struct Scene {
  CGraphicsTestApp app;
  std::unique_ptr<CSurface> back[2];    // by rotation 0 and 1
  std::unique_ptr<CSurface> layer[2];
  std::unique_ptr<CSurface> sprite[2];
  std::unique_ptr<CFont> font;
  std::vector<std::pair<int, int>> spritePlaces;
  // pixman's view of the same pictures: premultiplied 8888 sources, a 565 destination.
  std::vector<std::uint32_t> layer8888;
  std::vector<std::uint32_t> sprite8888;
  pixman_image_t* pixLayer = nullptr;
  pixman_image_t* pixSprite = nullptr;
  pixman_image_t* pixBack = nullptr;
  std::vector<std::uint16_t> copyTarget;

  Scene() {
    for (int rotation = 0; rotation < 2; ++rotation) {
      back[rotation] = MakeSurface(kScreenW, kScreenH, rotation, false);
      layer[rotation] = MakeSurface(kScreenW, kScreenH, rotation);
      sprite[rotation] = MakeSurface(kSprite, kSprite, rotation);
      // The sequence starts again from the same seed for each rotation and is consumed in logical
      // order, so both turns hold the same picture and their times differ by memory layout alone.
      CTestSequence seq(11);
      for (int y = 0; y < kScreenH; ++y)
        for (int x = 0; x < kScreenW; ++x) {
          SetPixel(*layer[rotation], x, y, static_cast<std::uint16_t>(seq.Next()));
          SetAlpha(*layer[rotation], x, y, LayerAlphaAt(x, y));
        }
      for (int y = 0; y < kSprite; ++y)
        for (int x = 0; x < kSprite; ++x) {
          SetPixel(*sprite[rotation], x, y, static_cast<std::uint16_t>(seq.Next()));
          SetAlpha(*sprite[rotation], x, y, SpriteAlphaAt(x, y));
        }
    }
    // The ranges are shortened by the sprite's side, so that sprites are not cut at the right or
    // bottom edge and a run measures whole 28 x 28 blits.
    CTestSequence places(5);
    for (int i = 0; i < kSpriteCount; ++i)
      spritePlaces.emplace_back(places.Below(kScreenW - kSprite), places.Below(kScreenH - kSprite));

    // Font: 16 x 14 cells of 12 x 16 with soft glyph shapes.
    app.Pak().Put("ui\\Bench.jpg", WriteJpeg(MakePicture(16 * 12, 14 * 16, [](int x, int y) {
                                               const int cx = x % 12, cy = y % 16;
                                               const bool ink = (cx > 1 && cx < 9 && cy > 2 && cy < 14) &&
                                                                ((cx + cy) % 3 != 0);
                                               const auto v = static_cast<std::uint8_t>(ink ? 230 : 0);
                                               return Rgba{v, v, v, 255};
                                             }),
                                             {1, 90, false}));
    // One record for each of the 16 x 14 = 224 cells: the values 0, 36 and 4 as 32-bit numbers,
    // lowest byte first, so 36 becomes the bytes 36, 0, 0, 0. The table takes 224 * 12 = 2688
    // bytes. It goes into the pak before Load, which is given the picture's name alone.
    std::vector<std::uint8_t> fdb;
    for (int k = 0; k < 224; ++k)
      for (std::uint32_t v : {0u, 36u, 4u})
        for (int b = 0; b < 4; ++b) fdb.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    app.Pak().Put("ui\\Bench.fdb", fdb);
    font = std::make_unique<CFont>(&app);
    font->Load("ui\\Bench.jpg");

    // Reads through logical coordinates and writes tightly packed rows, which is why the strides
    // given to pixman below are simply width times four.
    auto toPremultiplied = [](CSurface& s, std::vector<std::uint32_t>& out) {
      out.resize(static_cast<std::size_t>(s.Width()) * s.Height());
      for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) {
          const std::uint16_t p = GetPixel(s, x, y);
          const std::uint32_t a = GetAlpha(s, x, y);
          // Channels are widened by shifting, so full red 31 becomes 248, not 255. They are then
          // scaled by alpha because pixman's OVER expects premultiplied colour: red 31 at alpha
          // 128 gives 248 * 128 / 255 = 124.
          const std::uint32_t r = (Red5(p) << 3) * a / 255, g = (Green6(p) << 2) * a / 255,
                              b = (Blue5(p) << 3) * a / 255;
          out[static_cast<std::size_t>(y) * s.Width() + x] = a << 24 | r << 16 | g << 8 | b;
        }
    };
    toPremultiplied(*layer[0], layer8888);
    toPremultiplied(*sprite[0], sprite8888);
    pixLayer = pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenW, kScreenH, layer8888.data(), kScreenW * 4);
    pixSprite = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSprite, kSprite, sprite8888.data(), kSprite * 4);
    // This image is the unturned back buffer itself, so pixman writes to the same memory as the
    // blitters at rotation 0. The stride is in bytes, 1280 a row, and holds only while that
    // surface's rows lie without gaps. The cast is needed because pixman takes 32-bit words for
    // every format.
    pixBack = pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                       reinterpret_cast<std::uint32_t*>(back[0]->Pixels()), kScreenW * 2);
    copyTarget.resize(static_cast<std::size_t>(kScreenW) * kScreenH);
  }
  // A destructor's body runs before the members are destroyed, so the images are released while
  // the buffers they point into still exist.
  ~Scene() {
    pixman_image_unref(pixLayer);
    pixman_image_unref(pixSprite);
    pixman_image_unref(pixBack);
  }
};

// Built at the first call, which each benchmark makes before its timed loop, so the setup is not
// measured. The back buffers are shared and not restored in between: a benchmark starts with
// whatever the one before it left there.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

void Memcpy(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    // The yardstick for the "x memcpy" column: 307,200 pixels of two bytes, 614,400 bytes a pass.
    // ClobberMemory makes the compiler treat the written memory as read, so it can't drop the
    // copy.
    std::memcpy(s.copyTarget.data(), s.back[0]->Pixels(), s.copyTarget.size() * 2);
    benchmark::ClobberMemory();
  }
}

// The argument picks the rotation of source and target together; the two are never mixed. Width
// and height of zero take the whole source.
void LayerAlpha(benchmark::State& state) {
  Scene& s = TheScene();
  const int rotation = static_cast<int>(state.range(0));
  for (auto _ : state) {
    s.layer[rotation]->BlitRect(s.back[rotation].get(), 0, 0, 0, 0, 0, 0, 0);
    benchmark::ClobberMemory();
  }
}

void LayerGlobalAlpha(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    // An offset of -100 takes the solid pixels off the plain copy path: alpha 255 now blends with
    // 155, so this times blending where LayerAlpha mostly copies or skips.
    s.layer[0]->BlitRect(s.back[0].get(), 0, 0, 0, 0, 0, 0, -100);
    benchmark::ClobberMemory();
  }
}

void LayerAdditive(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    s.layer[0]->BlitRectAdditive(s.back[0].get(), 0, 0, 0, 0, 0, 0, 0);
    benchmark::ClobberMemory();
  }
}

void LayerPixman(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    // Source and target have the full screen's size here, as in LayerAlpha/0, which makes this the
    // divisor for the layer rows of the final table.
    pixman_image_composite32(PIXMAN_OP_OVER, s.pixLayer, nullptr, s.pixBack, 0, 0, 0, 0, 0, 0,
                             kScreenW, kScreenH);
    benchmark::ClobberMemory();
  }
}

void SpritesAlpha(benchmark::State& state) {
  Scene& s = TheScene();
  const int rotation = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // One pass is all 300 sprites, 300 * 784 = 235,200 pixels, so the time and its ratio to memcpy
    // stand for the batch and not for one sprite.
    for (const auto& [x, y] : s.spritePlaces) s.sprite[rotation]->Draw(s.back[rotation].get(), x, y, 0, 0, 0, 0);
    benchmark::ClobberMemory();
  }
}

void SpritesAdditive(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    for (const auto& [x, y] : s.spritePlaces)
      s.sprite[0]->BlitRectAdditive(s.back[0].get(), x, y, 0, 0, 0, 0, -40);
    benchmark::ClobberMemory();
  }
}

void SpritesPixman(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    for (const auto& [x, y] : s.spritePlaces)
      pixman_image_composite32(PIXMAN_OP_OVER, s.pixSprite, nullptr, s.pixBack, 0, 0, 0, 0, x, y, kSprite,
                               kSprite);
    benchmark::ClobberMemory();
  }
}

constexpr const char* kTextLine = "The quick brown fox jumps over 13 lazy dogs!";

void TextBlackHalo(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    for (int line = 0; line < 20; ++line)
      s.font->DrawString(s.back[0].get(), 4, line * 22, kTextLine, 255, 255, 255, kTextBlackHalo, 255);
    benchmark::ClobberMemory();
  }
}

// Twenty lines of text in one style (the argument), on an unturned or a turned back buffer.
void TextStyles(benchmark::State& state) {
  Scene& s = TheScene();
  const int style = static_cast<int>(state.range(0));
  CSurface* back = s.back[state.range(1)].get();
  for (auto _ : state) {
    for (int line = 0; line < 20; ++line)
      s.font->DrawString(back, 4, line * 22, kTextLine, 255, 240, 0, style, 255);
    benchmark::ClobberMemory();
  }
}

// The screen fades' whitening of the whole back buffer.
void Whiten(benchmark::State& state) {
  Scene& s = TheScene();
  for (auto _ : state) {
    // The buffer is not restored between passes, so each one whitens the result of the last.
    WhitenSurface(s.back[0].get(), 96);
    benchmark::ClobberMemory();
  }
}

// One busy frame: background, a translucent layer, sprites, glows and text.
void BusyFrame(benchmark::State& state) {
  Scene& s = TheScene();
  const int rotation = static_cast<int>(state.range(0));
  CSurface* back = s.back[rotation].get();
  for (auto _ : state) {
    // Unlike the single-blitter loops, each pass starts by repainting the whole buffer, so every
    // frame blends over the same pixels.
    back->Clear(10, 20, 40);
    s.layer[rotation]->BlitRect(back, 0, 0, 0, 0, 0, 0, 0);
    for (const auto& [x, y] : s.spritePlaces) s.sprite[rotation]->Draw(back, x, y, 0, 0, 0, 0);
    // The first 40 places are used again, so the glow lands exactly on a sprite already drawn and
    // the tinted mask three pixels right of and below it.
    for (int i = 0; i < 40; ++i) {
      const auto& [x, y] = s.spritePlaces[static_cast<std::size_t>(i)];
      s.sprite[rotation]->BlitRectAdditive(back, x, y, 0, 0, 0, 0, -60);
      s.sprite[rotation]->DrawColourMask(back, 255, 255, 200, x + 3, y + 3, 0, 0, 0, -120);
    }
    for (int line = 0; line < 6; ++line)
      s.font->DrawString(back, 10, 20 + line * 24, kTextLine, 255, 240, 0, kTextBlackHalo, 255);
    benchmark::ClobberMemory();
  }
}

// Keeps the times so the run can end with ratios to memcpy and to pixman.
class CRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark.
    for (const Run& run : runs) {
      // The median comes after the single repetitions and under the same run name, so it replaces
      // them in the map. Mean, deviation and the other aggregates are passed over, since they
      // would overwrite it.
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.str()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    // Looking up a missing name inserts zero. When a filter leaves Memcpy out, the ratios
    // therefore print as 0.00 instead of dividing by zero, and a blitter that was not run shows
    // 0.00 as well.
    const double memcpyTime = times_["Memcpy"];
    std::printf("\n%-28s %12s %12s\n", "blitter", "x memcpy", "x pixman");
    // The names must equal the registered ones with their arguments joined by slashes:
    // TextStyles/4/1 is style 4 on rotation 1. A misspelt name raises no error, it only prints
    // zeros. A null second name leaves the pixman column as a dash.
    const struct {
      const char* name;
      const char* pixman;
    } rows[] = {{"LayerAlpha/0", "LayerPixman"},      {"LayerAlpha/1", "LayerPixman"},
                {"LayerGlobalAlpha", "LayerPixman"},  {"LayerAdditive", "LayerPixman"},
                {"SpritesAlpha/0", "SpritesPixman"},  {"SpritesAlpha/1", "SpritesPixman"},
                {"SpritesAdditive", "SpritesPixman"}, {"TextBlackHalo", nullptr},
                {"TextStyles/0/0", nullptr},          {"TextStyles/1/0", nullptr},
                {"TextStyles/2/0", nullptr},          {"TextStyles/3/0", nullptr},
                {"TextStyles/4/0", nullptr},          {"TextStyles/5/0", nullptr},
                {"TextStyles/0/1", nullptr},          {"TextStyles/4/1", nullptr},
                {"Whiten", "LayerPixman"},            {"BusyFrame/0", nullptr},
                {"BusyFrame/1", nullptr},             {"LayerPixman", nullptr},
                {"SpritesPixman", nullptr}};
    for (const auto& row : rows) {
      const double t = times_[row.name];
      const double p = row.pixman != nullptr ? times_[row.pixman] : 0.0;
      std::printf("%-28s %12.2f", row.name, memcpyTime > 0 ? t / memcpyTime : 0.0);
      if (p > 0) {
        std::printf(" %12.2f\n", t / p);
      } else {
        std::printf(" %12s\n", "-");
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK(Memcpy);
BENCHMARK(LayerAlpha)->Arg(0)->Arg(1);
BENCHMARK(LayerGlobalAlpha);
BENCHMARK(LayerAdditive);
BENCHMARK(LayerPixman);
BENCHMARK(SpritesAlpha)->Arg(0)->Arg(1);
BENCHMARK(SpritesAdditive);
BENCHMARK(SpritesPixman);
BENCHMARK(TextBlackHalo);
// The product gives the six styles on the unturned buffer; the two extra pairs add styles 0 and 4
// on the turned one, eight runs in all. A pair added here shows in the ratio table only once it
// has a row there.
BENCHMARK(TextStyles)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}})->Args({0, 1})->Args({4, 1});
BENCHMARK(Whiten);
BENCHMARK(BusyFrame)->Arg(0)->Arg(1);

// Written out instead of using the library's own main so that the ratio reporter can be handed in.
// Initialize takes the benchmark flags out of argv before the run.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
