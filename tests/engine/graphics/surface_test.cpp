/*
 * Exercises CSurface through its buffers: who owns them, how logical sizes map to stored ones, and
 * what drawing, keying and copying write into them. Planes to be attached come from the engine
 * heap, because a successful attach hands them to the surface, while a refused one leaves them for
 * the test to free; a shared plane stays with its owner throughout. Surfaces are mostly built
 * without an application, and CGraphicsTestApp is used where format, rotation or key colour should
 * come from it. Drawing tests start from black, so a nonzero pixel shows what was written.
 */
#include "engine/graphics/surface.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/blit.h"
#include "engine/platform/heap.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/surface_helpers.h"

using namespace gfxtest;

namespace {

// Allocates two bytes per pixel on the engine heap. The result must either be attached to a
// surface or be released with EngineFree.
std::uint16_t* NewPixels(int count, std::uint16_t value = 0) {
  auto* p = static_cast<std::uint16_t*>(EngineAlloc(static_cast<std::size_t>(count) * 2));
  for (int i = 0; i < count; ++i) p[i] = value;
  return p;
}

// The alpha counterpart of NewPixels, one byte per pixel under the same ownership rule.
std::uint8_t* NewPlane(int count, std::uint8_t value = 0) {
  auto* p = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(count)));
  for (int i = 0; i < count; ++i) p[i] = value;
  return p;
}

TEST(SurfaceTest, TakesFormatAndRotationFromTheApplication) {
  CGraphicsTestApp app(kOrientationLandscape2);
  CSurface surface(&app);
  EXPECT_EQ(surface.GetBitDepth(), 16);
  EXPECT_EQ(surface.GetPixelFormat(), kPixelFormat565);
  EXPECT_EQ(surface.BytesPerPixel(), 2);
  EXPECT_EQ(surface.GetRotation(), 2);
  EXPECT_EQ(surface.Pixels(), nullptr);
  EXPECT_EQ(surface.Width(), 0);
}

TEST(SurfaceTest, CreateGivesAnOpaqueAlphaPlaneOfTheStoredSize) {
  CSurface surface(nullptr);
  ASSERT_TRUE(surface.Create(5, 3));
  EXPECT_EQ(surface.RawWidth(), 5);
  EXPECT_EQ(surface.RawHeight(), 3);
  ASSERT_NE(surface.Alpha(), nullptr);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(surface.Alpha()[i], 255) << i;
  // Create again replaces both buffers.
  ASSERT_TRUE(surface.Create(2, 2));
  EXPECT_EQ(surface.RawWidth(), 2);
}

// The caller passes 320 x 240 in each case; a turned surface stores that as 240 x 320 but still
// reports the logical size. The rotation is set before attaching, as it decides the stored layout.
TEST(SurfaceTest, AttachedSizesAreLogicalAndTurnedByTheRotation) {
  struct Case {
    const char* name;
    int rotation;
    int rawWidth;
    int rawHeight;
  } cases[] = {{"unturned", 0, 320, 240}, {"turn 1", 1, 240, 320}, {"turn 2", 2, 240, 320}};
  for (const Case& c : cases) {
    CSurface surface(nullptr);
    surface.SetRotation(c.rotation);
    ASSERT_TRUE(surface.AttachPixels(NewPixels(320 * 240), 320, 240)) << c.name;
    EXPECT_EQ(surface.Width(), 320) << c.name;
    EXPECT_EQ(surface.Height(), 240) << c.name;
    EXPECT_EQ(surface.RawWidth(), c.rawWidth) << c.name;
    EXPECT_EQ(surface.RawHeight(), c.rawHeight) << c.name;
  }
}

TEST(SurfaceTest, PlanesOfAnotherSizeAreRefused) {
  CSurface surface(nullptr);
  ASSERT_TRUE(surface.Create(4, 3));

  std::uint16_t* wide = NewPixels(5 * 3);
  EXPECT_FALSE(surface.AttachPixels(wide, 5, 3));  // the alpha plane is 4 x 3
  // Freeing here would be a double free if the refused call had kept the pointer.
  EngineFree(wide);                                 // still the caller's
  EXPECT_EQ(surface.RawWidth(), 4);

  // With the alpha gone, the pixels alone fix the size, so the next checks test the opposite
  // direction: alpha planes against existing pixels.
  surface.FreeAlpha();
  ASSERT_TRUE(surface.AttachPixels(NewPixels(4 * 3), 4, 3));
  std::uint8_t* tall = NewPlane(4 * 4);
  EXPECT_FALSE(surface.AttachAlpha(tall, 4, 4));
  EngineFree(tall);
  EXPECT_EQ(surface.Alpha(), nullptr);

  std::vector<std::uint8_t> shared(4 * 4, 7);
  EXPECT_FALSE(surface.ShareAlpha(shared.data(), 4, 4));
  EXPECT_EQ(surface.Alpha(), nullptr);

  ASSERT_TRUE(surface.AttachAlpha(NewPlane(4 * 3, 9), 4, 3));
  // Index 11 is the last of the 4 * 3 entries.
  EXPECT_EQ(surface.Alpha()[11], 9);
}

TEST(SurfaceTest, AMaskAloneSetsTheSizes) {
  CSurface surface(nullptr);
  surface.SetRotation(1);
  ASSERT_TRUE(surface.AttachAlpha(NewPlane(6 * 2), 6, 2));
  EXPECT_EQ(surface.Pixels(), nullptr);
  EXPECT_EQ(surface.Width(), 6);
  // Logical 6 x 2 is stored as 2 x 6 under rotation 1.
  EXPECT_EQ(surface.RawWidth(), 2);
}

// The plane belongs to a vector, so releasing it through the engine heap would be an error. It is
// shared a second time so that the destructor, too, meets a shared plane.
TEST(SurfaceTest, FreeingASharedPlaneLeavesItToItsOwner) {
  std::vector<std::uint8_t> plane(6, 200);
  {
    CSurface surface(nullptr);
    ASSERT_TRUE(surface.Create(3, 2));
    ASSERT_TRUE(surface.ShareAlpha(plane.data(), 3, 2));
    EXPECT_TRUE(surface.HasSharedAlpha());
    EXPECT_EQ(surface.Alpha(), plane.data());
    surface.FreeAlpha();
    EXPECT_EQ(surface.Alpha(), nullptr);
    EXPECT_FALSE(surface.HasSharedAlpha());
    ASSERT_TRUE(surface.ShareAlpha(plane.data(), 3, 2));
  }  // the destructor must not free it either
  EXPECT_EQ(plane[5], 200);
}

// Since the sizes outlive the buffers, a nonzero size does not mean there are pixels; callers have
// to check the pointers.
TEST(SurfaceTest, FreeAllKeepsTheSizes) {
  CSurface surface(nullptr);
  ASSERT_TRUE(surface.Create(7, 4));
  surface.FreeAll();
  EXPECT_EQ(surface.Pixels(), nullptr);
  EXPECT_EQ(surface.Alpha(), nullptr);
  EXPECT_EQ(surface.RawWidth(), 7);
  EXPECT_EQ(surface.RawHeight(), 4);
}

// Without a buffer the depth also sets the bytes per pixel. Once pixels exist the depth still
// changes, but the pixel size stays, because buffer offsets depend on it.
TEST(SurfaceTest, BitDepthCannotResizePixelsOfABufferThatExists) {
  CSurface surface(nullptr);
  surface.SetBitDepth(24);
  EXPECT_EQ(surface.GetBitDepth(), 24);
  EXPECT_EQ(surface.BytesPerPixel(), 3);
  surface.SetBitDepth(16);
  ASSERT_TRUE(surface.Create(3, 3));
  surface.SetBitDepth(24);
  EXPECT_EQ(surface.GetBitDepth(), 24);
  EXPECT_EQ(surface.BytesPerPixel(), 2);  // the buffer holds 2 bytes a pixel
}

TEST(SurfaceTest, ClearFillsEveryPixelAndLeavesTheAlpha) {
  CSurface surface(nullptr);
  ASSERT_TRUE(surface.Create(11, 3));  // 33 pixels: the run of eight and the rest
  surface.Alpha()[4] = 17;
  surface.Clear(255, 128, 8);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(surface.Pixels16()[i], PackRgb565(255, 128, 8)) << i;
  EXPECT_EQ(surface.Alpha()[4], 17);
  // 255 >> 3 is 31, 128 >> 2 is 32 and 8 >> 3 is 1.
  EXPECT_EQ(PackRgb565(255, 128, 8), Rgb565(31, 32, 1));
}

// Nine pixels are cleared as four pairs, so index 8 keeps its old value. Four bits per channel
// make 255, 0, 255 into 0x0F0F.
TEST(SurfaceTest, TheRgb444ClearLeavesTheLastOfAnOddCount) {
  CSurface surface(nullptr);
  ASSERT_TRUE(surface.Create(3, 3));
  for (int i = 0; i < 9; ++i) surface.Pixels16()[i] = 0x1234;
  ClearPixels444(&surface, 255, 0, 255);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(surface.Pixels16()[i], 0x0F0F) << i;
  EXPECT_EQ(surface.Pixels16()[8], 0x1234);
}

TEST(SurfaceTest, OutlineCoversWPlusOneByHPlusOneWithoutTheFarCorner) {
  auto s = MakeSurface(16, 8);
  const std::uint16_t white = 0xFFFF;
  s->DrawRect(0, 0, 10, 5, 255, 255, 255);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) {
      // For w = 10 and h = 5 the horizontal edges lie in rows 0 and 5 over columns 0 to 9, and the
      // vertical ones in columns 0 and 10 over rows 0 to 4. Neither pair reaches (10, 5).
      const bool onTopOrBottom = (y == 0 || y == 5) && x <= 9;
      const bool onSide = (x == 0 || x == 10) && y <= 4;
      EXPECT_EQ(GetPixel(*s, x, y) == white, onTopOrBottom || onSide) << x << "," << y;
    }
  }
  EXPECT_EQ(GetPixel(*s, 10, 5), 0);
}

TEST(SurfaceTest, FillRectFillsExactlyItsRectangleCutToTheBuffer) {
  auto s = MakeSurface(12, 10);
  s->FillRect(2, 3, 4, 5, 255, 255, 255);
  // The far edges are exclusive: 2 + 4 ends at column 5 and 3 + 5 at row 7.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(GetPixel(*s, x, y) != 0, x >= 2 && x <= 5 && y >= 3 && y <= 7) << x << "," << y;

  auto t = MakeSurface(6, 4);
  // Columns -3 to 16 and rows 2 to 21 are cut to columns 0 to 5 and rows 2 to 3.
  t->FillRect(-3, 2, 20, 20, 0, 0, 255);  // reaches past three edges
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(GetPixel(*t, x, y) != 0, y >= 2) << x << "," << y;
  t->FillRect(7, 0, 3, 3, 255, 0, 0);  // wholly outside
  t->FillRect(0, 0, 0, 3, 255, 0, 0);  // empty
  EXPECT_EQ(GetPixel(*t, 0, 0), 0);
}

TEST(SurfaceTest, LinesBlendWithTheirAlphaAndStayInside) {
  auto s = MakeSurface(8, 4);
  s->DrawHLine(0, 8, 1, 255, 255, 255, 0);
  EXPECT_EQ(GetPixel(*s, 3, 1), 0);
  s->DrawHLine(-5, 3, 1, 255, 255, 255, 128);  // black under a half white
  // Half of 31 and of 63, rounded down, gives 15 and 31. The negative start is cut to column 0.
  EXPECT_EQ(GetPixel(*s, 0, 1), Rgb565(15, 31, 15));
  EXPECT_EQ(GetPixel(*s, 2, 1), Rgb565(15, 31, 15));
  EXPECT_EQ(GetPixel(*s, 3, 1), 0);  // x1 is not drawn
  s->DrawHLine(6, 100, 2, 255, 0, 0, 255);
  EXPECT_EQ(GetPixel(*s, 7, 2), Rgb565(31, 0, 0));
  s->DrawHLine(0, 8, 4, 255, 0, 0, 255);  // row outside
  s->DrawHLine(0, 8, -1, 255, 0, 0, 255);
  // Cut to rows 0 to 3; at full alpha it also replaces the red pixel drawn in row 2.
  s->DrawVLine(7, -2, 99, 0, 0, 255, 255);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(Blue5(GetPixel(*s, 7, y)), 31);
  s->DrawVLine(8, 0, 4, 0, 0, 255, 255);  // column outside
}

TEST(SurfaceTest, ColourKeyReplacesTheClearPixelsAndDropsTheAlpha) {
  CGraphicsTestApp app;
  CSurface s(&app);
  ASSERT_TRUE(s.Create(3, 1));
  for (int i = 0; i < 3; ++i) s.Pixels16()[i] = Rgb565(1, 2, 3);
  s.Alpha()[0] = 127;
  s.Alpha()[1] = 128;
  s.Alpha()[2] = 0;
  // An alpha below the threshold counts as clear: 127 takes the key colour, 128 keeps its pixel.
  // The plane is then dropped, as the key now carries the transparency.
  s.MakeColourKeyed();
  EXPECT_TRUE(s.IsColourKeyed());
  EXPECT_EQ(s.Alpha(), nullptr);
  EXPECT_EQ(s.KeyColour(), Rgb565(31, 0, 31));
  EXPECT_EQ(s.Pixels16()[0], Rgb565(31, 0, 31));
  EXPECT_EQ(s.Pixels16()[1], Rgb565(1, 2, 3));
  EXPECT_EQ(s.Pixels16()[2], Rgb565(31, 0, 31));

  // The key and threshold are the application's.
  app.keyRed_ = 0, app.keyGreen_ = 255, app.keyBlue_ = 0, app.colourKeyThreshold_ = 200;
  CSurface t(&app);
  ASSERT_TRUE(t.Create(1, 1));
  t.Pixels16()[0] = 0;
  t.Alpha()[0] = 199;
  t.MakeColourKeyed();
  EXPECT_EQ(t.Pixels16()[0], Rgb565(0, 63, 0));

  CSurface opaque(&app);
  ASSERT_TRUE(opaque.Create(1, 1));
  opaque.FreeAlpha();
  opaque.Pixels16()[0] = 5;
  // Without an alpha plane there is nothing to convert, so neither the pixels nor the keyed state
  // change.
  opaque.MakeColourKeyed();
  EXPECT_FALSE(opaque.IsColourKeyed());
  EXPECT_EQ(opaque.Pixels16()[0], 5);
}

TEST(SurfaceTest, RawCopiesClipToTheDestination) {
  // A w and h of 0 stand for the whole source. At x = 4 two of its four columns fit the six-wide
  // destination, over three rows: 6 pixels.
  struct Case {
    const char* name;
    int x, y, w, h;
    int copied;
  } cases[] = {
      {"inside", 1, 1, 0, 0, 12},
      {"left and top cut", -2, -1, 0, 0, 4},  // columns 2..3 of rows 1..2
      {"right edge", 4, 0, 0, 0, 6},
      {"part of the source", 0, 0, 2, 1, 2},
      {"past the right", 6, 0, 0, 0, 0},
      {"above", 0, -3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    auto source = MakeSurface(4, 3);
    // The values start at 100 and the destination at 0, so a nonzero pixel was copied and its
    // value tells where it came from.
    for (int i = 0; i < 12; ++i) source->Pixels16()[i] = static_cast<std::uint16_t>(100 + i);
    for (int i = 0; i < 12; ++i) source->Alpha()[i] = static_cast<std::uint8_t>(10 + i);
    auto dest = MakeSurface(6, 5);
    // MakeSurface leaves the alpha at 255; zero keeps old values apart from copied ones.
    for (int i = 0; i < 30; ++i) dest->Alpha()[i] = 0;
    source->CopyPixelsTo(dest.get(), c.x, c.y, c.w, c.h);
    source->CopyAlphaTo(dest.get(), c.x, c.y, c.w, c.h);
    int copied = 0;
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 6; ++x) {
        const std::uint16_t v = GetPixel(*dest, x, y);
        if (v == 0) continue;
        ++copied;
        // Turns the destination position back into the source one. For offset (-2, -1),
        // destination (0, 0) comes from (2, 1), so it holds 100 + 4 + 2 = 106.
        const int sx = x - c.x;
        const int sy = y - c.y;
        EXPECT_EQ(v, 100 + sy * 4 + sx) << c.name;
        EXPECT_EQ(GetAlpha(*dest, x, y), 10 + sy * 4 + sx) << c.name;
      }
    }
    EXPECT_EQ(copied, c.copied) << c.name;
  }
}

TEST(SurfaceTest, RowsAndSpansStayInsideTheirBuffers) {
  auto s = MakeSurface(4, 2);
  const std::uint16_t row[4] = {1, 2, 3, 4};
  s->WritePixelRow(1, 1, row, 3);
  EXPECT_EQ(GetPixel(*s, 1, 1), 1);
  EXPECT_EQ(GetPixel(*s, 3, 1), 3);
  // Columns 2 to 4 do not fit a row of four, and the write is refused as a whole, not shortened:
  // pixel (2, 1) keeps its 2.
  s->WritePixelRow(2, 1, row, 3);  // would run past the row
  s->WritePixelRow(0, 2, row, 1);  // no such row
  EXPECT_EQ(GetPixel(*s, 2, 1), 2);
  const std::uint8_t alpha[2] = {7, 8};
  s->WriteAlphaRow(2, 0, alpha, 2);
  EXPECT_EQ(GetAlpha(*s, 3, 0), 8);

  auto d = MakeSurface(4, 2);
  // Spans count through the buffer without regard to rows: source index 5 is pixel (1, 1), and
  // three pixels go to index 0 onwards.
  s->CopyPixelSpanTo(d.get(), 5, 0, 3);
  EXPECT_EQ(d->Pixels16()[0], 1);
  EXPECT_EQ(d->Pixels16()[2], 3);
  // 6 + 3 passes the 8 pixels of the source. A partial copy would have put 2 at index 0.
  s->CopyPixelSpanTo(d.get(), 6, 0, 3);  // past the source's end
  EXPECT_EQ(d->Pixels16()[0], 1);
}

}  // namespace
