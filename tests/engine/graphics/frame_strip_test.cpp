/*
 * Loads strips of animation frames from PNG sheets in the test app's pak and checks that the set
 * comes out cut, counted and shared as expected. LoadFrameStrip fills a SharedImageSet, and a
 * further call on a filled set only raises its reference count. A test that loads several strips
 * must therefore empty the set with ReleaseSet in between. The last test covers the oriented
 * create and copy helpers on their own.
 */
#include "engine/graphics/frame_strip.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/surface.h"
#include "engine/platform/heap.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"

using namespace gfxtest;

namespace {

// Every pixel distinct after packing: red the column within 32, green the row, blue
// the block of 32 columns; alpha translucent and varying.
Rgba SheetPixel(int x, int y) {
  // The shifts put each value in the bits that 5-6-5 packing keeps. Pixel (37, 6) becomes red 40,
  // green 24, blue 8, which pack as 5, 6 and 1, with alpha 100 + 49 = 149. Alpha stays within 100
  // to 249, so it is never fully clear or opaque.
  return Rgba{static_cast<std::uint8_t>((x % 32) << 3), static_cast<std::uint8_t>((y % 64) << 2),
              static_cast<std::uint8_t>((x / 32) << 3), static_cast<std::uint8_t>(100 + (x + 2 * y) % 150)};
}

// What the release side does (the resource groups own it); here to keep tests clean.
void ReleaseSet(SharedImageSet& set) {
  // The frames have to go before the array that holds their pointers. A set left empty by a failed
  // load has a count of 0, so the loop does not touch its null array.
  for (std::uint32_t i = 0; i < set.frameCount; ++i) delete set.frames[i];
  EngineFree(set.frames);
  EngineFree(set.offsets);
  // Clears the pointers, so the call from TearDown after a test's own release does not free them
  // twice.
  set = SharedImageSet();
}

class FrameStripTest : public ::testing::Test {
 protected:
  // Adds the folder and extension; the tests pass LoadFrameStrip the bare name.
  void PutSheet(const std::string& name, int w, int h) {
    app.Pak().Put("gfx\\" + name + ".png", WritePng(MakePicture(w, h, SheetPixel)));
  }
  // Runs even when a fatal check ends a test early, so loaded frames are still freed.
  void TearDown() override { ReleaseSet(set); }

  CGraphicsTestApp app;
  SharedImageSet set;
};

TEST_F(FrameStripTest, FramesAreTheCellsOfTheGridInEveryOrientation) {
  // Cells are the sheet divided by columns and by rows, with rows rounded up. Nine in three gives
  // 64 / 3 = 21, leaving one pixel row unused; five in three needs two rows of 32. A sheet one
  // pixel high split into two rows gives frames of height 0, and the load still succeeds.
  struct Case {
    const char* name;
    int frames, columns, width, height;
    int cellW, cellH;
  } cases[] = {
      {"nine in three", 9, 3, 96, 64, 32, 21},
      {"five in three need two rows", 5, 3, 96, 64, 32, 32},
      {"one row", 4, 4, 96, 64, 24, 64},
      {"shorter than its rows", 5, 3, 96, 1, 32, 0},
  };
  for (const Case& c : cases) {
    for (int orientation = 0; orientation < 3; ++orientation) {
      const std::string label = std::string(c.name) + ", orientation " + std::to_string(orientation);
      // Set before loading, because the frames take their rotation from the app.
      app.SetOrientation(orientation);
      const std::string path = "strip_" + std::to_string(c.width) + "x" + std::to_string(c.height);
      PutSheet(path, c.width, c.height);
      ASSERT_TRUE(LoadFrameStrip(set, c.frames, c.columns, path.c_str(), path.c_str(), true, &app)) << label;
      ASSERT_EQ(set.frameCount, static_cast<std::uint32_t>(c.frames)) << label;
      EXPECT_EQ(set.referenceCount, 1) << label;
      EXPECT_EQ(set.offsets, nullptr) << label;
      for (int i = 0; i < c.frames; ++i) {
        CSurface& frame = *set.frames[i];
        EXPECT_EQ(frame.GetRotation(), orientation) << label;
        EXPECT_EQ(frame.Width(), c.cellW) << label;
        EXPECT_EQ(frame.Height(), c.cellH) << label;
        EXPECT_EQ(frame.RawWidth(), orientation == 0 ? c.cellW : c.cellH) << label;
        // Frames run along a row first: frame 4 of nine in three starts at (32, 21).
        const int left = (i % c.columns) * c.cellW;
        const int top = (i / c.columns) * c.cellH;
        for (int y = 0; y < c.cellH; ++y) {
          for (int x = 0; x < c.cellW; ++x) {
            const Rgba p = SheetPixel(left + x, top + y);
            ASSERT_EQ(GetPixel(frame, x, y), PackRgb565(p.r, p.g, p.b)) << label << " frame " << i;
            ASSERT_EQ(GetAlpha(frame, x, y), p.a) << label << " frame " << i;
          }
        }
      }
      // Without this the next round would share the loaded set and see frames of the previous
      // orientation.
      ReleaseSet(set);
    }
  }
}

TEST_F(FrameStripTest, ALoadedSetIsSharedWhateverTheLaterCallAsks) {
  PutSheet("a", 96, 64);
  ASSERT_TRUE(LoadFrameStrip(set, 9, 3, "a", "a", true, &app));
  CSurface** frames = set.frames;
  // Succeeds although the picture does not exist, because a loaded set is returned without looking
  // at the other arguments.
  EXPECT_TRUE(LoadFrameStrip(set, 2, 1, "missing", nullptr, false, &app));
  EXPECT_EQ(set.referenceCount, 2);
  EXPECT_EQ(set.frames, frames);
  EXPECT_EQ(set.frameCount, 9u);
}

TEST_F(FrameStripTest, AFailedLoadLeavesTheSetEmptyAndItsCountAsBefore) {
  PutSheet("a", 96, 64);
  struct Case {
    const char* name;
    int frames, columns;
    const char* image;
    const char* mask;
  } cases[] = {
      {"no columns", 9, 0, "a", "a"},
      {"missing picture", 9, 3, "nothing", "nothing"},
      {"missing mask", 9, 3, "a", "nothing"},
      {"neither picture nor mask", 9, 3, nullptr, nullptr},
      {"no frames", 0, 3, "a", "a"},
  };
  for (const Case& c : cases) {
    // The count alone must not make the set pass as loaded: a shared call would return true and
    // leave 4.
    set.referenceCount = 3;  // as if a release had been missed elsewhere: kept as it is
    EXPECT_FALSE(LoadFrameStrip(set, c.frames, c.columns, c.image, c.mask, true, &app)) << c.name;
    EXPECT_EQ(set.referenceCount, 3) << c.name;
    EXPECT_EQ(set.frameCount, 0u) << c.name;
    EXPECT_EQ(set.frames, nullptr) << c.name;
  }
  set.referenceCount = 0;
}

TEST_F(FrameStripTest, PicturesAndMasksCombineAsAsked) {
  PutSheet("pic", 64, 32);
  app.Pak().Put("gfx\\glow.png", WritePng(MakePicture(64, 32, [](int x, int y) {
                                            return Rgba{0, 0, 0, static_cast<std::uint8_t>(x + y)};
                                          })));
  // A pure mask: frames carry alpha only.
  ASSERT_TRUE(LoadFrameStrip(set, 2, 2, nullptr, "glow", true, &app));
  ASSERT_EQ(set.frameCount, 2u);
  EXPECT_EQ(set.frames[1]->Pixels(), nullptr);
  ASSERT_NE(set.frames[1]->Alpha(), nullptr);
  // Frame 1 begins at sheet column 32, so the mask's x + y gives 39.
  EXPECT_EQ(GetAlpha(*set.frames[1], 3, 4), 32 + 3 + 4);
  ReleaseSet(set);

  // A picture with a mask of its own.
  ASSERT_TRUE(LoadFrameStrip(set, 2, 2, "pic", "glow", true, &app));
  const Rgba p = SheetPixel(32 + 5, 6);
  EXPECT_EQ(GetPixel(*set.frames[1], 5, 6), PackRgb565(p.r, p.g, p.b));
  // 43 comes from the mask; the picture's own alpha at this place is 149.
  EXPECT_EQ(GetAlpha(*set.frames[1], 5, 6), 32 + 5 + 6);
  ReleaseSet(set);

  // Without a mask path the frames are opaque.
  ASSERT_TRUE(LoadFrameStrip(set, 2, 2, "pic", nullptr, true, &app));
  EXPECT_EQ(set.frames[0]->Alpha(), nullptr);
  EXPECT_NE(set.frames[0]->Pixels(), nullptr);
  ReleaseSet(set);

  // Not keeping alpha makes keyed frames; offsets come only when asked for.
  ASSERT_TRUE(LoadFrameStrip(set, 2, 2, "pic", "pic", false, &app, true));
  // Colour keying takes the place of the alpha plane, and the final argument asks for the offsets,
  // which start at zero.
  EXPECT_TRUE(set.frames[0]->IsColourKeyed());
  EXPECT_EQ(set.frames[0]->Alpha(), nullptr);
  ASSERT_NE(set.offsets, nullptr);
  EXPECT_EQ(set.offsets[1].x, 0);
  EXPECT_EQ(set.offsets[1].y, 0);
}

TEST_F(FrameStripTest, OrientedHelpersWorkInLogicalTerms) {
  for (int orientation = 0; orientation < 3; ++orientation) {
    app.SetOrientation(orientation);
    CSurface source(&app);
    ASSERT_TRUE(CreateSurfaceOriented(&app, &source, 4, 3));
    EXPECT_EQ(source.Width(), 4) << orientation;
    EXPECT_EQ(source.Height(), 3) << orientation;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        // Values run from 1 to 12, so a copied pixel can't be mistaken for the cleared background
        // of 0.
        SetPixel(source, x, y, static_cast<std::uint16_t>(1 + y * 4 + x));
        SetAlpha(source, x, y, static_cast<std::uint8_t>(50 + y * 4 + x));
      }
    CSurface dest(&app);
    ASSERT_TRUE(CreateSurfaceOriented(&app, &dest, 10, 8));
    dest.Clear(0, 0, 0);
    CopyPixelsOriented(&app, &source, &dest, 5, 2, 0, 0);
    CopyAlphaOriented(&app, &source, &dest, 5, 2, 0, 0);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 10; ++x) {
        // The 4 by 3 source lands on columns 5 to 8 and rows 2 to 4. At (6, 3) k is 5, so the
        // pixel is 6 and the alpha 55. Outside the block k has no meaning and is not used.
        const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
        const int k = (y - 2) * 4 + (x - 5);
        EXPECT_EQ(GetPixel(dest, x, y), inside ? 1 + k : 0) << orientation << ": " << x << "," << y;
        if (inside) {
          EXPECT_EQ(GetAlpha(dest, x, y), 50 + k) << orientation;
        }
      }
    }
  }
  EXPECT_FALSE(CreateSurfaceOriented(&app, nullptr, 1, 1));
  EXPECT_TRUE(HasTouchScreen());
}

}  // namespace
