/*
 * Encodes small pictures in memory, stores the bytes by name in the pak of a test application,
 * then loads them back and compares sizes, pixels and alpha. The direct JPEG and PNG calls take a
 * full file name, while LoadImageFile and LoadMaskFile take a name without extension, so tests
 * through them also cover the choice of file and the "_a" alpha companion. A picture has to be Put
 * before it is loaded. With a null surface argument the loader returns a new surface for the test
 * to delete; a surface passed in stays the test's own, even when the load fails.
 */
#include "engine/graphics/image_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/graphics/surface.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"

using namespace gfxtest;

namespace {

// JPEG is lossy: compare in 565 terms with a step of slack per channel.
bool Near565(std::uint16_t p, int r, int g, int b) {
  // Green has six bits, so two of its steps weigh the same as one step of red or blue. A red of
  // 250 becomes 31 and accepts 30 or 31; a green of 20 becomes 5 and accepts 3 to 7.
  return std::abs(Red5(p) - (r >> 3)) <= 1 && std::abs(Green6(p) - (g >> 2)) <= 2 &&
         std::abs(Blue5(p) - (b >> 3)) <= 1;
}

// Four flat 8 x 8 blocks, so JPEG keeps them close to their colours.
Rgba Quadrant(int x, int y) {
  // The index is block row times two plus block column, so (9, 3) gives 0 * 2 + 1, the green
  // entry. The pattern repeats after 16 pixels, which lets the very wide pictures use it too.
  static const Rgba colours[4] = {{250, 20, 20, 255}, {20, 250, 20, 255}, {20, 20, 250, 255}, {200, 200, 60, 255}};
  return colours[((y / 8) % 2) * 2 + (x / 8) % 2];
}

// The framework builds a new fixture for each test, so the application object is fresh and a test
// has to store the files it loads itself.
class ImageLoaderTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, std::vector<std::uint8_t> bytes) { app.Pak().Put(name, std::move(bytes)); }
  // Deletes the surface when the test ends, also when an ASSERT returns early. A null result from
  // a loader becomes an empty pointer that ASSERT_NE can still check.
  std::unique_ptr<CSurface> Owned(CSurface* s) { return std::unique_ptr<CSurface>(s); }

  // Surfaces held in a test body are destroyed before the fixture, so the application outlives
  // them.
  CGraphicsTestApp app;
};

TEST_F(ImageLoaderTest, AJpegPictureBecomesRgb565WithoutAlpha) {
  for (bool progressive : {false, true}) {
    const std::string name = progressive ? "pic\\progressive.jpg" : "pic\\baseline.jpg";
    JpegOptions options;
    options.progressive = progressive;
    Put(name, WriteJpeg(MakePicture(16, 16, Quadrant), options));
    auto s = Owned(LoadJpegImage(&app, name.c_str(), nullptr));
    ASSERT_NE(s, nullptr) << name;
    EXPECT_EQ(s->Width(), 16);
    EXPECT_EQ(s->Height(), 16);
    // The plane has to be absent, not merely filled with 255 as Create leaves it.
    EXPECT_EQ(s->Alpha(), nullptr);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const Rgba c = Quadrant(x, y);
        EXPECT_TRUE(Near565(GetPixel(*s, x, y), c.r, c.g, c.b)) << name << " " << x << "," << y;
      }
  }
}

TEST_F(ImageLoaderTest, AGreyJpegGivesGreyPixels) {
  // The writer takes red as the single sample, so green and blue can stay 0. The largest sample is
  // 15 * 16 = 240, which still fits a byte.
  Put("grey.jpg", WriteJpeg(MakePicture(16, 8, [](int x, int) { return Rgba{static_cast<std::uint8_t>(x * 16), 0, 0, 255}; }),
                            {1, 100, false}));
  auto s = Owned(LoadJpegImage(&app, "grey.jpg", nullptr));
  ASSERT_NE(s, nullptr);
  for (int x = 0; x < 16; ++x) {
    const std::uint16_t p = GetPixel(*s, x, 3);
    EXPECT_EQ(Red5(p), Blue5(p)) << x;
    EXPECT_EQ(Green6(p) >> 1, Red5(p)) << x;  // one sample packed three times
    // Column 5 holds 80, which is 10 in five bits, so 9 to 11 pass.
    EXPECT_NEAR(Red5(p), (x * 16) >> 3, 1) << x;
  }
}

TEST_F(ImageLoaderTest, PicturesAreStoredTurnedForTheSurfaceRotation) {
  // A 3 x 2 picture of six greys far apart.
  const int greys[2][3] = {{20, 60, 100}, {140, 180, 220}};
  auto picture = MakePicture(3, 2, [&](int x, int y) {
    const auto v = static_cast<std::uint8_t>(greys[y][x]);
    return Rgba{v, v, v, 255};
  });
  Put("small.jpg", WriteJpeg(picture, {1, 100, false}));
  Put("small.png", WritePng(picture, {PNG_COLOR_TYPE_RGB, 8, false}));
  // The origins are written out by hand. In turn 1 logical (0, 0) lies in column 0 of row 3 - 1 -
  // 0 = 2, index 2 * 2 + 0 = 4; in turn 2 it lies in column 2 - 1 - 0 = 1 of row 0, index 1.
  struct Case {
    const char* name;
    int rotation;
    int rawWidth, rawHeight;
    int originCol, originRow;  // where logical (0, 0) is stored
  } cases[] = {{"unturned", 0, 3, 2, 0, 0}, {"turn 1", 1, 2, 3, 0, 2}, {"turn 2", 2, 2, 3, 1, 0}};
  for (const Case& c : cases) {
    for (const char* file : {"small.jpg", "small.png"}) {
      CSurface* given = app.CreateSurface();
      // The rotation must be set before the load, because the loader lays out the rows for it.
      given->SetRotation(c.rotation);
      CSurface* loaded = std::string(file).ends_with("jpg") ? LoadJpegImage(&app, file, given)
                                                             : LoadPngImage(&app, file, given);
      // Takes the surface that was passed in, not the returned pointer, so it is still freed if
      // the load gives null and the next line leaves the test.
      auto s = Owned(given);
      ASSERT_EQ(loaded, given) << c.name << " " << file;
      EXPECT_EQ(s->RawWidth(), c.rawWidth) << c.name;
      EXPECT_EQ(s->RawHeight(), c.rawHeight) << c.name;
      // Reads the stored buffer directly, so an error shared by the loader and GetPixel cannot
      // hide here.
      const std::uint16_t origin = s->Pixels16()[c.originRow * s->RawWidth() + c.originCol];
      EXPECT_TRUE(Near565(origin, 20, 20, 20)) << c.name << " " << file;
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
          EXPECT_TRUE(Near565(GetPixel(*s, x, y), greys[y][x], greys[y][x], greys[y][x]))
              << c.name << " " << file << " " << x << "," << y;
    }
  }
}

// A small progressive picture whose frame header claims sides of 32752: the decoder
// would set aside gigabytes before a row is read.
std::vector<std::uint8_t> HugeProgressiveJpeg() {
  auto bytes = WriteJpeg(MakePicture(8, 8, Quadrant), {3, 50, true});
  // Finds the progressive frame marker FF C2. Two length bytes and a precision byte follow it,
  // then height at offsets 5 and 6 and width at 7 and 8, high byte first, so 7F F0 reads as 32752.
  // The loop bound keeps offset 8 inside the data.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == 0xC2) {
      bytes[i + 5] = bytes[i + 7] = 0x7F;
      bytes[i + 6] = bytes[i + 8] = 0xF0;
      break;
    }
  }
  return bytes;
}

TEST_F(ImageLoaderTest, BrokenAndRefusedJpegsGiveNull) {
  auto truncatedHeader = WriteJpeg(MakePicture(16, 16, Quadrant));
  // Twenty bytes hold just the start marker (2) and the JFIF segment (18), so the data ends before
  // a frame header.
  truncatedHeader.resize(20);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty member", {}},
      {"not a jpeg", std::vector<std::uint8_t>(300, 0x5A)},
      {"header cut short", truncatedHeader},
      {"cmyk", WriteJpeg(MakePicture(8, 8, Quadrant), {4, 90, false})},
      {"wider than allowed", WriteJpeg(MakePicture(kMaxImageSide + 1, 1, Quadrant), {1, 50, false})},
      {"huge progressive", HugeProgressiveJpeg()},
  };
  for (const Case& c : cases) {
    const std::string member = std::string("bad\\") + c.name + ".jpg";
    Put(member, c.bytes);
    EXPECT_EQ(LoadJpegImage(&app, member.c_str(), nullptr), nullptr) << c.name;
    // A caller's surface survives the failure.
    CSurface* given = app.CreateSurface();
    // A known 2 x 2 size shows whether a failed load has already changed the surface. The delete
    // further down also relies on the loader not having freed it.
    ASSERT_TRUE(given->Create(2, 2));
    EXPECT_EQ(LoadJpegImage(&app, member.c_str(), given), nullptr) << c.name;
    EXPECT_EQ(given->RawWidth(), 2) << c.name;
    delete given;
  }
  // Two failures that come before any decoding: a name that was not stored, and no application to
  // load from.
  EXPECT_EQ(LoadJpegImage(&app, "no\\such.jpg", nullptr), nullptr);
  EXPECT_EQ(LoadJpegImage(nullptr, "bad\\cmyk.jpg", nullptr), nullptr);
}

TEST_F(ImageLoaderTest, ATruncatedJpegIsAFailedLoadNamingTheFile) {
  // Flat rows on top, busy ones below, so the entropy-coded data has some length.
  CTestSequence seq(5);
  // The sequence is captured by reference and advances with each noisy pixel, so the picture
  // depends on MakePicture's fixed call order and is the same on every run.
  auto picture = MakePicture(16, 64, [&seq](int, int y) {
    const auto v = static_cast<std::uint8_t>(y < 16 ? 240 : seq.Below(256));
    return Rgba{v, v, v, 255};
  });
  auto bytes = WriteJpeg(picture, {1, 100, false});
  // Cut half way through the data after the start-of-scan marker.
  std::size_t scan = 0;
  while (scan + 1 < bytes.size() && !(bytes[scan] == 0xFF && bytes[scan + 1] == 0xDA)) ++scan;
  // Without a marker the loop stops at the last byte, and the cut below would take off a single
  // byte instead of half the scan.
  ASSERT_LT(scan + 1, bytes.size());
  // With the marker at 300 of 1300 bytes this keeps 300 + 500 = 800. Header and tables stay whole,
  // so the failure has to come from reading the rows. libjpeg's stock sources treat such an end as
  // a warning and fill in the rest, yet here it must count as a failed load.
  bytes.resize(scan + (bytes.size() - scan) / 2);
  Put("cut.jpg", bytes);
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadJpegImage(&app, "cut.jpg", nullptr), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cut.jpg"), std::string::npos);
  // A caller's surface keeps no half picture either.
  CSurface* given = app.CreateSurface();
  // Keeps the expected message out of the test output. A capture must be ended by
  // GetCapturedStderr before another can start.
  testing::internal::CaptureStderr();
  EXPECT_EQ(LoadJpegMask(&app, "cut.jpg", given), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(given->Alpha(), nullptr);
  delete given;
}

TEST_F(ImageLoaderTest, TheAlphaCompanionGivesTheJpegItsAlphaPlane) {
  Put("ui\\_pak_edit_bg.jpg", WriteJpeg(MakePicture(16, 16, Quadrant)));
  // The first colour component is the alpha.
  Put("ui\\_pak_edit_bg_a.jpg", WriteJpeg(MakePicture(16, 16, [](int x, int) {
                                             // Green and blue are the same across the picture, so
                                             // a loader that took its alpha from either would give
                                             // both halves one value and fail the checks below.
                                             return Rgba{static_cast<std::uint8_t>(x < 8 ? 0 : 255), 128, 77, 255};
                                           })));
  auto s = Owned(LoadImageFile(&app, "ui\\_pak_edit_bg", nullptr));
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->Alpha(), nullptr);
  // Eight steps of slack absorb the JPEG loss, and both columns lie away from the edge at x = 8.
  EXPECT_LE(GetAlpha(*s, 2, 5), 8);
  EXPECT_GE(GetAlpha(*s, 13, 5), 247);

  Put("ui\\plain.jpg", WriteJpeg(MakePicture(16, 16, Quadrant)));
  auto plain = Owned(LoadImageFile(&app, "ui\\plain", nullptr));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->Alpha(), nullptr);

  // A reused surface does not keep the alpha plane of its last picture.
  ASSERT_EQ(LoadImageFile(&app, "ui\\_pak_edit_bg", plain.get()), plain.get());
  EXPECT_NE(plain->Alpha(), nullptr);
  // Both pictures are 16 x 16, so the old plane would still fit by size; the loader has to drop it
  // on purpose.
  ASSERT_EQ(LoadImageFile(&app, "ui\\plain", plain.get()), plain.get());
  EXPECT_EQ(plain->Alpha(), nullptr);

  // A companion of another size is ignored.
  Put("ui\\odd.jpg", WriteJpeg(MakePicture(16, 16, Quadrant)));
  Put("ui\\odd_a.jpg", WriteJpeg(MakePicture(8, 8, Quadrant)));
  auto odd = Owned(LoadImageFile(&app, "ui\\odd", nullptr));
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(odd->Alpha(), nullptr);
  EXPECT_EQ(odd->Width(), 16);
}

TEST_F(ImageLoaderTest, PngsGetAnAlphaPlaneOnlyWhenSomePixelIsTranslucent) {
  auto translucent = MakePicture(5, 3, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 200,
                static_cast<std::uint8_t>(x == 2 && y == 1 ? 90 : 255)};
  });
  auto opaque = MakePicture(5, 3, [](int x, int y) {
    return Rgba{static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 200, 255};
  });
  struct Case {
    const char* name;
    const Picture* picture;
    PngOptions options;
    bool hasAlpha;
    bool grey;
  } cases[] = {
      {"rgba translucent", &translucent, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, true, false},
      {"rgba opaque", &opaque, {PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, false, false},
      {"rgb", &opaque, {PNG_COLOR_TYPE_RGB, 8, false}, false, false},
      {"palette with transparency", &translucent, {PNG_COLOR_TYPE_PALETTE, 8, false}, true, false},
      {"sixteen bits", &translucent, {PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, true, false},
      {"grey", &opaque, {PNG_COLOR_TYPE_GRAY, 8, false}, false, true},
      {"grey and alpha", &translucent, {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, true, true},
  };
  for (const Case& c : cases) {
    const std::string path = std::string("png\\") + c.name;
    Put(path + ".png", WritePng(*c.picture, c.options));
    auto s = Owned(LoadImageFile(&app, path.c_str(), nullptr));
    ASSERT_NE(s, nullptr) << c.name;
    EXPECT_EQ(s->Alpha() != nullptr, c.hasAlpha) << c.name;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        const Rgba p = c.picture->At(x, y);
        // PNG is lossless, so the packed values must match exactly. The grey cases carry red
        // alone, which is expected in all three channels.
        const std::uint16_t expected = c.grey ? PackRgb565(p.r, p.r, p.r) : PackRgb565(p.r, p.g, p.b);
        EXPECT_EQ(GetPixel(*s, x, y), expected) << c.name << " " << x << "," << y;
        if (c.hasAlpha) {
          // Read just where a plane is expected, because GetAlpha indexes the plane without a null
          // check.
          EXPECT_EQ(GetAlpha(*s, x, y), p.a) << c.name << " " << x << "," << y;
        }
      }
    }
  }
}

TEST_F(ImageLoaderTest, BrokenAndRefusedPngsGiveNull) {
  auto picture = MakePicture(16, 16, Quadrant);
  auto truncated = WritePng(picture);
  // Half the file still includes the signature and header chunk, the first 33 bytes, so the
  // picture looks valid until later data is read.
  truncated.resize(truncated.size() / 2);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"interlaced", WritePng(picture, {PNG_COLOR_TYPE_RGB_ALPHA, 8, true})},
      {"truncated", truncated},
      {"empty", {}},
      {"not a png", std::vector<std::uint8_t>(64, 0x11)},
      {"wider than allowed", WritePng(MakePicture(kMaxImageSide + 1, 1, Quadrant), {PNG_COLOR_TYPE_GRAY, 8, false})},
  };
  for (const Case& c : cases) {
    const std::string path = std::string("badpng\\") + c.name;
    Put(path + ".png", c.bytes);
    EXPECT_EQ(LoadImageFile(&app, path.c_str(), nullptr), nullptr) << c.name;
    CSurface* given = app.CreateSurface();
    EXPECT_EQ(LoadImageFile(&app, path.c_str(), given), nullptr) << c.name;
    delete given;  // still ours, still alive
  }
  // The limit is inclusive: a side of kMaxImageSide loads, while one pixel more was refused above.
  Put("badpng\\widest.png", WritePng(MakePicture(kMaxImageSide, 1, Quadrant), {PNG_COLOR_TYPE_GRAY, 8, false}));
  auto widest = Owned(LoadImageFile(&app, "badpng\\widest", nullptr));
  ASSERT_NE(widest, nullptr);
  EXPECT_EQ(widest->Width(), kMaxImageSide);
}

TEST_F(ImageLoaderTest, MasksReplaceOnlyTheAlphaPlane) {
  Put("mask\\glow.jpg", WriteJpeg(MakePicture(8, 8, [](int x, int) {
                                     return Rgba{static_cast<std::uint8_t>(x < 4 ? 0 : 255), 0, 0, 255};
                                   }),
                                   {1, 100, false}));
  Put("mask\\ring.png", WritePng(MakePicture(4, 2, [](int x, int y) {
                                    // The constant colour 9 would show up if a mask were taken
                                    // from the colour channels instead of the alpha.
                                    return Rgba{9, 9, 9, static_cast<std::uint8_t>(x * 60 + y)};
                                  })));
  auto glow = Owned(LoadMaskFile(&app, "mask\\glow", nullptr));
  ASSERT_NE(glow, nullptr);
  // A mask loaded without a surface has no pixels, so its width comes from the alpha plane alone.
  EXPECT_EQ(glow->Pixels(), nullptr);
  EXPECT_EQ(glow->Width(), 8);
  EXPECT_LE(GetAlpha(*glow, 1, 1), 8);
  EXPECT_GE(GetAlpha(*glow, 6, 1), 247);

  // The PNG fallback keeps the alpha channel; a caller's pixels of the same size stay.
  CSurface* given = app.CreateSurface();
  ASSERT_TRUE(given->Create(4, 2));
  // A marker value that must survive the mask load.
  given->Pixels16()[3] = 4321;
  auto ring = Owned(given);
  ASSERT_EQ(LoadMaskFile(&app, "mask\\ring", given), given);
  EXPECT_EQ(given->Pixels16()[3], 4321);
  // Pixel (3, 1) was written as 3 * 60 + 1 = 181.
  EXPECT_EQ(GetAlpha(*ring, 3, 1), 181);

  // A mask of another size than the pixels it would cover is refused.
  CSurface* other = app.CreateSurface();
  ASSERT_TRUE(other->Create(5, 5));
  auto keep = Owned(other);
  EXPECT_EQ(LoadMaskFile(&app, "mask\\ring", other), nullptr);
  EXPECT_NE(other->Pixels(), nullptr);
  EXPECT_EQ(other->RawWidth(), 5);
  EXPECT_EQ(LoadMaskFile(&app, "mask\\none", nullptr), nullptr);
}

}  // namespace
