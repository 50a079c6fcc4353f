// The two picture fuzz targets: any bytes as a JPEG (with QUORL_FUZZ_JPEG defined) or
// a PNG member, loaded through the engine's loader as a picture and as a mask, on a
// new surface and on a turned one. A loaded surface is read to its last pixel.
#pragma once

#include <string>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

using namespace gfxtest;

namespace {

#ifdef QUORL_FUZZ_JPEG
constexpr char kMember[] = "gfx\\fuzz.jpg";
#else
constexpr char kMember[] = "gfx\\fuzz.png";
#endif

// A colour gradient whose four leftmost columns are half transparent, which gives the alpha path
// two values to handle. The seeds are at most 16 pixels a side, so x * 16 peaks at 240 and does
// not wrap.
Picture SeedPicture(int w, int h) {
  return MakePicture(w, h, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x * 16), static_cast<std::uint8_t>(y * 16), 90,
                static_cast<std::uint8_t>(x < 4 ? 128 : 255)};
  });
}

void WriteBytes(const char* folder, const char* name, const std::vector<std::uint8_t>& bytes) {
  WriteSeed(folder, name, std::string(bytes.begin(), bytes.end()));
}

// Either plane may be null and is then skipped. The sum goes to Sink, whose volatile store keeps
// the reads from being optimised away.
void ReadAll(const CSurface* surface) {
  if (surface == nullptr) return;
  // Both factors are widened before the multiplication, so a large surface does not overflow int.
  const std::size_t count = static_cast<std::size_t>(surface->Width()) * static_cast<std::size_t>(surface->Height());
  const std::uint16_t* pixels = surface->Pixels16();
  const std::uint8_t* alpha = surface->Alpha();
  std::size_t sum = 0;
  for (std::size_t i = 0; pixels != nullptr && i < count; ++i) sum += pixels[i];
  for (std::size_t i = 0; alpha != nullptr && i < count; ++i) sum += alpha[i];
  Sink(sum);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  // Without the environment variable no seeds are written and fuzzing goes on as usual.
  if (folder == nullptr) return 0;
#ifdef QUORL_FUZZ_JPEG
  // JPEG codes blocks of 8 by 8 pixels: 8x6 and 5x9 leave partly filled edge blocks, while 16x16
  // fills its blocks exactly.
  WriteBytes(folder, "rgb.jpg", WriteJpeg(SeedPicture(8, 6)));
  WriteBytes(folder, "grey.jpg", WriteJpeg(SeedPicture(5, 9), {1, 80, false}));
  WriteBytes(folder, "progressive.jpg", WriteJpeg(SeedPicture(16, 16), {3, 70, true}));
#else
  // The variants reach different pixel conversions: the default format, grey, palette and 16 bits
  // a channel.
  WriteBytes(folder, "rgba.png", WritePng(SeedPicture(8, 6)));
  WriteBytes(folder, "grey.png", WritePng(SeedPicture(5, 3), {PNG_COLOR_TYPE_GRAY, 8, false}));
  WriteBytes(folder, "palette.png", WritePng(SeedPicture(4, 4), {PNG_COLOR_TYPE_PALETTE, 8, false}));
  WriteBytes(folder, "deep.png", WritePng(SeedPicture(3, 7), {PNG_COLOR_TYPE_RGB, 16, true}));
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The shift binds tighter than the comparison, so inputs above 65536 bytes are skipped.
  if (size > 1 << 16) return 0;
  CGraphicsTestApp app;
  app.Pak().Put(kMember, std::string(reinterpret_cast<const char*>(data), size));
#ifdef QUORL_FUZZ_JPEG
  // Both builds share the code below through these two pointers, so the JPEG and PNG loaders must
  // keep the same signature.
  CSurface* (*const image)(CApplication*, const char*, CSurface*) = LoadJpegImage;
  CSurface* (*const mask)(CApplication*, const char*, CSurface*) = LoadJpegMask;
#else
  CSurface* (*const image)(CApplication*, const char*, CSurface*) = LoadPngImage;
  CSurface* (*const mask)(CApplication*, const char*, CSurface*) = LoadPngMask;
#endif
  // With no surface passed in, the loader supplies one that is deleted here; after a refused input
  // the pointer is null, which ReadAll and delete both accept.
  CSurface* loaded = image(&app, kMember, nullptr);
  ReadAll(loaded);
  delete loaded;
  CSurface* turned = app.CreateSurface();
  // The rotation is set before loading so that the loader meets a surface that is already turned.
  turned->SetRotation(1);
  if (image(&app, kMember, turned) != nullptr) ReadAll(turned);
  // The mask goes onto the same surface even if the picture was refused, so it also meets one
  // without a loaded picture. The result serves only as a success flag; turned is still deleted
  // here.
  if (mask(&app, kMember, turned) != nullptr) ReadAll(turned);
  delete turned;
  return 0;
}
