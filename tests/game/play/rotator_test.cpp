/*
 * Checks the rotator's angle tables, clipped drawing, alpha blending and copying against small
 * pictures whose result can be worked out by hand. A helper hands out a rotator that is ready to
 * draw, two others fill source surfaces, and the tests draw these into a target they can read back
 * pixel by pixel. Angles, positions and scales are fixed point with 256 to the unit. Where stray
 * writes matter, the target keeps its plane between guard words, and the test looks at both the
 * pixels and the guards after the draw.
 */
#include "game/play/rotator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "game/app/game_app.h"

namespace {

// Written() and the clipping tests take a pixel as drawn once it differs from this value, so a
// picture used with them must not produce it.
constexpr std::uint16_t kBackground = 0x0841;
constexpr std::uint16_t kGuard = 0xDEAD;
// Length of each band in 16-bit words. For a target 20 wide that is about 204 rows, and a write
// landing further out than that would go unnoticed.
constexpr int kGuardWords = 4096;

// The cast drops any fraction below 1/256 of a degree, towards zero: 0.25 degrees gives 64 and
// -0.5 gives -128.
std::int32_t Degrees(double degrees) { return static_cast<std::int32_t>(degrees * 256); }
std::int32_t Px(int pixels) { return pixels * 256; }

// A target whose pixels sit between two guard bands, so a write past either end of
// the plane shows up in the bands.
class CGuardedTarget : public CSurface {
 public:
  CGuardedTarget(int width, int height)
      : CSurface(nullptr), width_(width), height_(height),
        words_(static_cast<std::size_t>(width * height + 2 * kGuardWords), kGuard) {
    for (int i = 0; i < width * height; ++i) words_[kGuardWords + i] = kBackground;
  }
  // Hands out the address just past the first band, so pixel (0, 0) is word kGuardWords of the
  // vector. The vector is never resized after construction, which keeps this pointer valid as long
  // as the target lives.
  std::uint8_t* Pixels() override { return reinterpret_cast<std::uint8_t*>(words_.data() + kGuardWords); }
  int RawWidth() const override { return width_; }
  int RawHeight() const override { return height_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }

  std::uint16_t At(int x, int y) const { return words_[kGuardWords + y * width_ + x]; }
  // Walks both bands in one loop: i counts forward from the first word and back from the last.
  bool GuardsIntact() const {
    for (int i = 0; i < kGuardWords; ++i) {
      if (words_[i] != kGuard || words_[words_.size() - 1 - i] != kGuard) return false;
    }
    return true;
  }
  // Counts changed pixels, not writes: a write that leaves the background value in place is not
  // seen.
  int Written() const {
    int count = 0;
    for (int i = 0; i < width_ * height_; ++i) count += words_[kGuardWords + i] != kBackground;
    return count;
  }

 private:
  int width_;
  int height_;
  std::vector<std::uint16_t> words_;
};

// A picture constant along its diagonals: the bilinear weights at a whole position
// still give the lower-right neighbour a sixteenth, and this picture makes that
// neighbour equal, so an unturned draw shows its placement exactly.
std::unique_ptr<CSurface> DiagonalPicture(int width, int height, int alpha) {
  auto image = std::make_unique<CSurface>(nullptr);
  // EXPECT rather than ASSERT, because gtest's fatal checks return without a value and so do not
  // compile in a function that returns one.
  EXPECT_TRUE(image->Create(width, height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // One step right and one down leaves d unchanged, which is what makes the diagonals
      // constant. Adding height keeps it at 1 or more. In an 8 x 6 picture the top-left pixel has
      // d = 6, giving red 18, green 30, blue 6.
      const int d = x - y + height;
      image->Pixels16()[y * width + x] = static_cast<std::uint16_t>(((d * 3) & 0x1F) << 11 | ((d * 5) & 0x3F) << 5 | (d & 0x1F));
      image->Alpha()[y * width + x] = static_cast<std::uint8_t>(alpha);
    }
  }
  return image;
}

// With every pixel equal, mixing neighbours cannot change the colour, so a test using this sees
// only coverage and alpha.
std::unique_ptr<CSurface> Uniform(int width, int height, std::uint16_t colour, int alpha) {
  auto image = std::make_unique<CSurface>(nullptr);
  EXPECT_TRUE(image->Create(width, height));
  for (int i = 0; i < width * height; ++i) {
    image->Pixels16()[i] = colour;
    image->Alpha()[i] = static_cast<std::uint8_t>(alpha);
  }
  return image;
}

// 720 steps make one table entry per half degree. Both calls are needed before drawing: without
// the tables, or while disabled, the rotator draws nothing.
std::unique_ptr<CRotator> Rotator(CGameApp* app = nullptr) {
  auto rotator = std::make_unique<CRotator>(app, 720);
  EXPECT_TRUE(rotator->BuildTables());
  rotator->SetEnabled(1);
  return rotator;
}

// One step is half a degree, or 128 angle units, and the index rounds down. The largest angle
// under a full turn is 92159, and 92159 / 128 is just under 720, so it stays at 719. Minus half a
// degree wraps to 92032, which is also 719.
TEST(RotatorTest, AnglesIndexTheTablesWithinOneTurn) {
  auto rotator = Rotator();
  struct Case {
    const char* name;
    std::int32_t angle;
    int index;
  };
  const Case cases[] = {
      {"0", 0, 0},
      {"0.25 degrees", Degrees(0.25), 0},
      {"0.5 degrees", Degrees(0.5), 1},
      {"90 degrees", Degrees(90), 180},
      {"359.5 degrees", Degrees(359.5), 719},
      {"359.99 degrees", Degrees(360) - 1, 719},
      // Outside one turn the angle is wrapped before it indexes the tables.
      {"360 degrees", Degrees(360), 0},
      {"720.5 degrees", Degrees(720.5), 1},
      {"-0.5 degrees", Degrees(-0.5), 719},
      {"-90 degrees", Degrees(-90), 540},
      {"-360000 degrees", Degrees(-360000), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(rotator->AngleToIndex(c.angle), c.index) << c.name;
}

TEST(RotatorTest, TablesRoundHalvesTowardsZero) {
  auto rotator = Rotator();
  const std::int32_t* s = rotator->SineTable();
  const std::int32_t* c = rotator->CosineTable();
  EXPECT_EQ(c[0], 256);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[180], 256);
  // 256 x -1 + 0.5 = -255.5 truncates to -255.
  EXPECT_EQ(c[360], -255);
  EXPECT_EQ(s[540], -255);
  EXPECT_EQ(s[360], 0);
  // 256 x 0.5 + 0.5 = 128.5 truncates to 128.
  EXPECT_EQ(s[60], 128);  // sin 30 degrees
  // Zero steps leave nothing to tabulate, so building must report failure.
  CRotator none(nullptr, 0);
  EXPECT_FALSE(none.BuildTables());
}

TEST(RotatorTest, UnturnedDrawReproducesThePictureLessItsLastRowAndColumn) {
  auto rotator = Rotator();
  for (bool withAlpha : {true, false}) {
    SCOPED_TRACE(withAlpha ? "alpha plane" : "no alpha plane: drawn opaque");
    auto image = DiagonalPicture(8, 6, 255);
    if (!withAlpha) image->FreeAlpha();
    CGuardedTarget target(20, 16);
    rotator->DrawRotated(image.get(), &target, Px(10), Px(8), 0, CRotator::kScaleOne);
    // Centred on (10, 8): the picture's top-left lands on (6, 5).
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 20; ++x) {
        const int u = x - 6;
        const int v = y - 5;
        // The picture is 8 x 6 but only 7 x 5 of it appears: sampling needs a neighbour to the
        // right and below, which the last column and row lack. The test also keeps the index in
        // the next line within the picture.
        const bool inside = u >= 0 && u < 7 && v >= 0 && v < 5;
        const std::uint16_t expected = inside ? image->Pixels16()[v * 8 + u] : kBackground;
        ASSERT_EQ(target.At(x, y), expected) << x << "," << y;
      }
    }
    EXPECT_TRUE(target.GuardsIntact());
  }
}

TEST(RotatorTest, PivotLandsOnThePoint) {
  auto rotator = Rotator();
  auto image = DiagonalPicture(8, 6, 255);
  CGuardedTarget byCentre(20, 16);
  CGuardedTarget byPivot(20, 16);
  rotator->DrawRotated(image.get(), &byCentre, Px(10), Px(8), 0, CRotator::kScaleOne);
  // The top-left corner as pivot, placed where the centred draw put it.
  rotator->DrawRotatedAtPivot(image.get(), &byPivot, Px(6), Px(5), 0, 0, 0, CRotator::kScaleOne);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 20; ++x) ASSERT_EQ(byPivot.At(x, y), byCentre.At(x, y)) << x << "," << y;
  }
}

TEST(RotatorTest, TurnedDrawsNearTheEdgesStayInsideTheTarget) {
  auto rotator = Rotator();
  auto image = Uniform(9, 7, 0xFFFF, 255);
  // Counts the draws that left a mark. Many of the 288 placements fall outside the target, and
  // without this count the test would pass even if nothing were ever drawn.
  int drawnSomewhere = 0;
  for (double angle : {90.0, 45.0, 200.5, 359.5}) {
    for (int cx = -8; cx <= 24; cx += 4) {
      for (int cy = -8; cy <= 20; cy += 4) {
        SCOPED_TRACE("angle " + std::to_string(angle) + " at " + std::to_string(cx) + "," + std::to_string(cy));
        CGuardedTarget target(16, 12);
        rotator->DrawRotated(image.get(), &target, Px(cx), Px(cy), Degrees(angle), 300);
        ASSERT_TRUE(target.GuardsIntact());
        // The blit never reaches the last two columns and rows of what it clips to.
        for (int y = 0; y < 12; ++y) {
          ASSERT_EQ(target.At(14, y), kBackground);
          ASSERT_EQ(target.At(15, y), kBackground);
        }
        for (int x = 0; x < 16; ++x) ASSERT_EQ(target.At(x, 11), kBackground);
        drawnSomewhere += target.Written() > 0;
      }
    }
  }
  EXPECT_GT(drawnSomewhere, 20);
}

TEST(RotatorTest, NinetyDegreesClippedAtTheCorner) {
  auto rotator = Rotator();
  auto image = Uniform(8, 4, 0xFFFF, 255);
  CGuardedTarget target(16, 12);
  // Turned upright about (1, 1) it would span x -1..3 and y -3..5. Clipped, the blit
  // visits x 0..1 and y 0..3, and x 0 would sample the picture's last row, which
  // bilinear sampling cannot reach.
  rotator->DrawRotated(image.get(), &target, Px(1), Px(1), Degrees(90), CRotator::kScaleOne);
  EXPECT_TRUE(target.GuardsIntact());
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool drawn = target.At(x, y) != kBackground;
      // Column 0 is visited but stays background, so just four pixels change. Scanning the whole
      // target also shows that nothing landed elsewhere.
      EXPECT_EQ(drawn, x == 1 && y <= 3) << x << "," << y;
    }
  }
}

TEST(RotatorTest, NothingIsDrawnWithoutScaleTablesOrPixels) {
  struct Case {
    const char* name;
    std::int32_t scale;
    bool enabled;
    bool tables;
    bool imagePixels;
  };
  // Each row spoils a single condition and leaves the others good, so a failure names the check
  // that is missing.
  const Case cases[] = {
      {"scale 0", 0, true, true, true},
      {"negative scale", -256, true, true, true},
      {"disabled", 256, false, true, true},
      {"no tables", 256, true, false, true},
      {"image without pixels", 256, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built directly because the Rotator() helper always builds the tables and enables drawing.
    CRotator rotator(nullptr, 720);
    if (c.tables) {
      ASSERT_TRUE(rotator.BuildTables());
    }
    rotator.SetEnabled(c.enabled ? 1 : 0);
    auto image = Uniform(8, 8, 0xFFFF, 255);
    if (!c.imagePixels) image->FreePixels();
    CGuardedTarget target(16, 16);
    rotator.DrawRotated(image.get(), &target, Px(8), Px(8), 0, c.scale);
    // A null picture must be ignored too, whatever the row. The count below covers both draws.
    rotator.DrawRotated(nullptr, &target, Px(8), Px(8), 0, c.scale);
    EXPECT_EQ(target.Written(), 0);
    EXPECT_TRUE(target.GuardsIntact());
  }
}

TEST(RotatorTest, AlphaDecidesHowFarThePixelMoves) {
  struct Case {
    const char* name;
    int alpha;
    std::uint16_t expected;
  };
  // White over black, red channel: 0 + (31 x sixteenths >> 4).
  const Case cases[] = {
      {"8 leaves it", 8, 0x0000},
      {"9 moves no sixteenth", 9, 0x0000},
      {"16 moves one sixteenth", 16, 0x0861},
      {"128 moves half", 128, 0x7BEF},
      {"244 moves fifteen sixteenths", 244, 0xEF7D},
      {"245 covers", 245, 0xFFFF},
  };
  auto rotator = Rotator();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto image = Uniform(8, 8, 0xFFFF, c.alpha);
    CSurface target(nullptr);
    ASSERT_TRUE(target.Create(16, 16));
    target.Clear(0, 0, 0);
    rotator->DrawRotated(image.get(), &target, Px(8), Px(8), 0, CRotator::kScaleOne);
    // Pixel (8, 8) is the draw's centre, well inside the picture, so edge sampling plays no part.
    EXPECT_EQ(target.Pixels16()[8 * 16 + 8], c.expected);
  }
}

TEST(RotatorTest, DrawOnATurnedDisplayLandsAtTheLogicalPoint) {
  // Declared before the rotator that holds its address, so it is destroyed after it.
  CGameApp app;
  app.orientation_ = kOrientationLandscape1;
  auto rotator = Rotator(&app);
  auto image = Uniform(4, 4, 0xFFFF, 255);
  CSurface target(nullptr);
  target.SetRotation(1);
  ASSERT_TRUE(target.Create(12, 16));  // logical 16 x 12
  target.Clear(0, 0, 0);
  rotator->DrawRotated(image.get(), &target, Px(3), Px(5), 0, CRotator::kScaleOne);
  // The stored centre is where the surface itself puts the logical point (3, 5).
  int sx = 3;
  int sy = 5;
  RotatePointForSurface(&target, sx, sy);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool drawn = target.Pixels16()[y * 12 + x] != 0;
      // The 4 x 4 picture starts two pixels before the centre and loses its last row and column,
      // leaving three by three. Being uniform, it shows where the draw lands but not which way the
      // picture faces.
      EXPECT_EQ(drawn, x >= sx - 2 && x <= sx && y >= sy - 2 && y <= sy) << x << "," << y;
    }
  }
}

TEST(RotatorTest, CopiesRefuseTinyScalesAndKeepTheSourcePlanes) {
  auto rotator = Rotator();
  auto image = DiagonalPicture(64, 32, 255);
  EXPECT_EQ(rotator->MakeRotatedImage(image.get(), 0, 15), nullptr);
  EXPECT_EQ(rotator->MakeRotatedImage(nullptr, 0, 256), nullptr);

  // The caller owns the returned copy, hence the unique_ptr. At the smallest accepted scale 64 x
  // 32 shrinks to a sixteenth, 4 x 2.
  std::unique_ptr<CSurface> small(rotator->MakeRotatedImage(image.get(), 0, CRotator::kMinCopyScale));
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->RawWidth(), 4);
  EXPECT_EQ(small->RawHeight(), 2);

  std::unique_ptr<CSurface> same(rotator->MakeRotatedImage(image.get(), 0, CRotator::kScaleOne));
  ASSERT_NE(same, nullptr);
  ASSERT_EQ(same->RawWidth(), 64);
  ASSERT_EQ(same->RawHeight(), 32);
  ASSERT_NE(same->Alpha(), nullptr);
  for (int y = 0; y < 31; ++y) {
    for (int x = 0; x < 63; ++x) {
      ASSERT_EQ(same->Pixels16()[y * 64 + x], image->Pixels16()[y * 64 + x]) << x << "," << y;
      ASSERT_EQ(same->Alpha()[y * 64 + x], 255);
    }
    // The last column stays clear.
    EXPECT_EQ(same->Alpha()[y * 64 + 63], 0);
    EXPECT_EQ(same->Pixels16()[y * 64 + 63], 0);
  }

  std::unique_ptr<CSurface> turned(rotator->MakeRotatedImage(image.get(), Degrees(90), CRotator::kScaleOne));
  ASSERT_NE(turned, nullptr);
  EXPECT_EQ(turned->RawWidth(), 32);
  EXPECT_EQ(turned->RawHeight(), 64);

  // Changes the shared source picture, so it has to follow the copies that expect an alpha plane.
  // A source without one gives a copy without one.
  image->FreeAlpha();
  std::unique_ptr<CSurface> opaque(rotator->MakeRotatedImage(image.get(), 0, CRotator::kScaleOne));
  ASSERT_NE(opaque, nullptr);
  EXPECT_EQ(opaque->Alpha(), nullptr);
  EXPECT_NE(opaque->Pixels(), nullptr);
}

TEST(RotatorTest, FixedMultiplyUsesAWideProduct) {
  // 2^24 x 2^10 = 2^34 does not fit in 32 bits. Only a wider product shifted down by 8 gives 2^26.
  std::int32_t a = 1 << 24;
  FixedMulInPlace(a, 1024);
  EXPECT_EQ(a, 1 << 26);
  std::int32_t b = -3 * 256;
  FixedMulInPlace(b, 128);
  // -768 x 128 / 256 is exactly -384, so this checks the sign but not how a negative remainder is
  // rounded.
  EXPECT_EQ(b, -384);
}

}  // namespace
