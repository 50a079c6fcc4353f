/*
 * Checks the pixel fades, the half and three-quarter colour blit, the rotation helpers,
 * dirty-rectangle clipping and antialiased lines against expected values worked out in the tests.
 * Most cases build a small RGB565 surface, run one helper on it and compare the buffer afterwards.
 * Sizes given to Create are stored sizes, while the drawing calls take logical coordinates; at
 * rotations 1 and 2 the two have width and height swapped. LogicalPixel and SetLogicalPixel bridge
 * that gap, so one expected picture can serve all three rotations.
 */
#include "game/app/fade_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/graphics/surface.h"
#include "engine/ui/application.h"

namespace {

// An RGB565 surface of stored size w x h at a rotation, every pixel the colour.
std::unique_ptr<CSurface> Filled(int storedWidth, int storedHeight, int rotation, std::uint16_t colour) {
  auto surface = std::make_unique<CSurface>(nullptr);
  surface->SetRotation(rotation);
  // An EXPECT rather than an ASSERT, because the fatal form returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_TRUE(surface->Create(storedWidth, storedHeight));
  std::uint16_t* p = surface->Pixels16();
  for (int i = 0; i < storedWidth * storedHeight; ++i) p[i] = colour;
  return surface;
}

// The coordinates are by-value copies that RotatePointForSurface turns in place from logical to
// stored. The row offset must then use RawWidth, the stored row length, since Width is the logical
// one and differs on a turned surface that is not square.
std::uint16_t LogicalPixel(CSurface& surface, int x, int y) {
  RotatePointForSurface(&surface, x, y);
  return surface.Pixels16()[y * surface.RawWidth() + x];
}

void SetLogicalPixel(CSurface& surface, int x, int y, std::uint16_t colour) {
  RotatePointForSurface(&surface, x, y);
  surface.Pixels16()[y * surface.RawWidth() + x] = colour;
}

enum FadeOp { kDarken, kWhiten, kEffect };

// For kEffect the level is passed on as the blit mode, not as a strength.
void Apply(FadeOp op, int level, CSurface& surface) {
  switch (op) {
    case kDarken:
      DarkenSurface(&surface, level);
      break;
    case kWhiten:
      WhitenSurface(&surface, level);
      break;
    case kEffect: {
      // The effect copies the surface onto a copy of itself.
      auto source = Filled(surface.RawWidth(), surface.RawHeight(), surface.GetRotation(), surface.Pixels16()[0]);
      // The source is filled from the surface's first pixel alone, so this stands for a self-copy
      // only while the surface is one flat colour. Filled is given the stored size, but the blit
      // rectangle is the logical one.
      BlitWithColourEffect(&surface, source.get(), 0, 0, 0, 0, surface.Width(), surface.Height(), level);
      break;
    }
  }
}

TEST(FadeHelpersTest, EveryPixelChangesByTheTable) {
  struct Case {
    const char* name;
    FadeOp op;
    int level;  // the mode for the colour effect
    std::uint16_t in;
    std::uint16_t out;
  };
  // Each channel is scaled separately and truncated. Whitening black by 255 gives 31 * 255 >> 8 =
  // 30 for red and blue and 63 * 255 >> 8 = 62 for green, which packs to 0xF7DE, so level 255
  // stops just short of white. Effect 3 adds a truncated half and a truncated quarter: 15 + 7 = 22
  // for red, 31 + 15 = 46 for green, giving 0xB5D6.
  const Case cases[] = {
      {"whiten 255 of black is nearly white", kWhiten, 255, 0x0000, 0xF7DE},
      {"whiten 128 of black", kWhiten, 128, 0x0000, 0x7BEF},
      {"whiten 0 changes nothing", kWhiten, 0, 0x1234, 0x1234},
      {"whiten of white stays white", kWhiten, 200, 0xFFFF, 0xFFFF},
      {"darken 128 halves white", kDarken, 128, 0xFFFF, 0x7BEF},
      {"darken 255 of white", kDarken, 255, 0xFFFF, 0xF7DE},
      {"darken 0 makes black", kDarken, 0, 0xFFFF, 0x0000},
      {"colour effect 2 halves", kEffect, 2, 0xFFFF, 0x7BEF},
      {"colour effect 3 is three quarters", kEffect, 3, 0xFFFF, 0xB5D6},
      {"colour effect 3 keeps channels apart", kEffect, 3, 0xF800, 0xB000},
  };
  for (const Case& c : cases) {
    for (int rotation = 0; rotation <= 2; ++rotation) {
      SCOPED_TRACE(std::string(c.name) + ", rotation " + std::to_string(rotation));
      // 5 x 3 stored: a turned buffer's logical size is 3 x 5, the same pixels.
      auto surface = Filled(5, 3, rotation, c.in);
      Apply(c.op, c.level, *surface);
      for (int i = 0; i < 15; ++i) ASSERT_EQ(surface->Pixels16()[i], c.out) << "pixel " << i;
    }
  }
}

TEST(FadeHelpersTest, FadesLeaveOtherBitDepthsAlone) {
  auto surface = Filled(4, 4, 0, 0x1234);
  // Only the depth setting changes after the 16-bit buffer was filled, so the old pixels can still
  // be read back. Darkening by 0 and whitening by 255 are the strongest fades, so either one would
  // show if it ran.
  surface->SetBitDepth(32);
  DarkenSurface(surface.get(), 0);
  WhitenSurface(surface.get(), 255);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(surface->Pixels16()[i], 0x1234);
  // Null arguments have to be accepted quietly; reaching the end of the test is the check.
  DarkenScreen(nullptr, 0);
  WhitenSurface(nullptr, 0);
}

TEST(FadeHelpersTest, ColourEffectCopiesOnlyItsRectangle) {
  for (int rotation = 0; rotation <= 2; ++rotation) {
    SCOPED_TRACE("rotation " + std::to_string(rotation));
    // Logical 6 x 4 source with a distinct colour per pixel, logical 7 x 5 destination.
    auto source = Filled(rotation == 0 ? 6 : 4, rotation == 0 ? 4 : 6, rotation, 0);
    for (int y = 0; y < 4; ++y) {
      // x lies in bits 12 to 14 and y in bits 7 and 8, so no two source pixels are equal and a
      // copy that is off by one pixel shows.
      for (int x = 0; x < 6; ++x) SetLogicalPixel(*source, x, y, static_cast<std::uint16_t>((x << 12) | (y << 7) | 0x1F));
    }
    auto dest = Filled(rotation == 0 ? 7 : 5, rotation == 0 ? 5 : 7, rotation, 0x0841);
    // The source corner (1,2) comes before the destination corner (4,1). The 3 x 2 block ends
    // exactly at the source's bottom edge and the destination's right edge, so rectangles that
    // just touch a border must still be copied.
    BlitWithColourEffect(dest.get(), source.get(), 1, 2, 4, 1, 3, 2, kColourEffectHalf);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const bool inside = x >= 4 && x < 7 && y >= 1 && y < 3;
        // Destination x = 4 reads source x = 1 and destination y = 1 reads source y = 2, hence x -
        // 3 and y + 1. The mask 0x7BEF clears the bit that the shift moves from one channel into
        // the top of the next.
        const std::uint16_t expected =
            inside ? static_cast<std::uint16_t>((LogicalPixel(*source, x - 3, y + 1) >> 1) & 0x7BEF) : 0x0841;
        EXPECT_EQ(LogicalPixel(*dest, x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(FadeHelpersTest, ColourEffectRefusesWhatItCannotCopy) {
  struct Case {
    const char* name;
    int sx, sy, dx, dy, w, h, mode;
  };
  const Case cases[] = {
      {"mode 1", 0, 0, 0, 0, 2, 2, 1},
      {"mode 4", 0, 0, 0, 0, 2, 2, 4},
      {"no width", 0, 0, 0, 0, 0, 2, 2},
      {"negative height", 0, 0, 0, 0, 2, -1, 2},
      // Rectangles past either surface would write or read outside the buffers.
      {"past the destination", 0, 0, 3, 0, 2, 2, 2},
      {"past the source", 3, 3, 0, 0, 2, 2, 3},
      {"negative corner", -1, 0, 0, 0, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto source = Filled(4, 4, 0, 0xFFFF);
    auto dest = Filled(4, 4, 0, 0x0841);
    BlitWithColourEffect(dest.get(), source.get(), c.sx, c.sy, c.dx, c.dy, c.w, c.h, c.mode);
    // A refused blit draws nothing at all, not a clipped part: with the destination corner at x =
    // 3, column 3 would fit but must keep its old colour.
    for (int i = 0; i < 16; ++i) ASSERT_EQ(dest->Pixels16()[i], 0x0841) << i;
  }
}

TEST(FadeHelpersTest, RectanglesTurnIntoStoredLayout) {
  struct Case {
    const char* name;
    int rotation;
    int x, y, w, h;
    int outX, outY, outW, outH;
  };
  // Stored 8 x 6: turned, the logical picture is 6 x 8.
  const Case cases[] = {
      {"unturned", 0, 1, 2, 3, 4, 1, 2, 3, 4},
      {"rotation 1", 1, 1, 2, 3, 4, 2, 6 - 3 - 1, 4, 3},
      {"rotation 2", 2, 1, 2, 3, 4, 8 - 2 - 4, 1, 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto surface = Filled(8, 6, c.rotation, 0);
    int x = c.x, y = c.y, w = c.w, h = c.h;
    // All four values are changed in place, and width and height swap on a turned surface. For
    // rotation 1 the stored x is the logical y, 2, and the stored y counts back from the stored
    // height: 6 - 1 - 3 = 2. For rotation 2 the stored x counts back from the stored width, 8 - 2
    // - 4 = 2, and the stored y is the logical x, 1.
    RotateRectToSurface(surface.get(), x, y, w, h);
    EXPECT_EQ(x, c.outX);
    EXPECT_EQ(y, c.outY);
    EXPECT_EQ(w, c.outW);
    EXPECT_EQ(h, c.outH);
  }
  // An unturned source leaves both rectangles as they are.
  auto plain = Filled(8, 6, 0, 0);
  auto turned = Filled(8, 6, 1, 0);
  int dx = 1, dy = 2, w = 3, h = 4, sx = 0, sy = 1;
  RotateBlitRects(plain.get(), turned.get(), dx, dy, w, h, sx, sy);
  EXPECT_EQ(dx, 1);
  EXPECT_EQ(dy, 2);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 1);
}

}  // namespace

namespace {

// An application with only a back buffer, for the helpers that draw into it.
class CBareApp : public CApplication {
 public:
  void OnPause() override {}
  bool CreateOptions() override { return false; }
  bool LoadResources() override { return true; }
  void GetGraphicsFolder(CString&) override {}
  void GetSoundFolder(CString&) override {}
  void GetSaveFolder(CString&) override {}
  void GetMainPakName(CString&) override {}
  void GetDisplayPakName(CString&) override {}
};

TEST(DirtyRectTest, RectanglesAreClippedAndTheFourHundredFirstOverflows) {
  CBareApp app;
  app.backBuffer_ = new CSurface(&app);
  ASSERT_TRUE(app.backBuffer_->Create(320, 240));
  // The last two arguments are the right and bottom edges, not a size: clipping the left edge from
  // -10 to 0 leaves right at 20.
  AddDirtyRect(&app, -10, -5, 20, 30);
  ASSERT_EQ(app.dirtyRectCount_, 1);
  EXPECT_EQ(app.dirtyRects_[0].left, 0);
  EXPECT_EQ(app.dirtyRects_[0].top, 0);
  EXPECT_EQ(app.dirtyRects_[0].right, 20);
  AddDirtyRect(&app, 300, 200, 999, 999);
  EXPECT_EQ(app.dirtyRects_[1].right, 320);
  EXPECT_EQ(app.dirtyRects_[1].bottom, 240);
  AddDirtyRect(&app, 400, 10, 500, 20);  // wholly outside: nothing
  EXPECT_EQ(app.dirtyRectCount_, 2);
  AddDirtyRectForSurface(&app, 5, 6, app.backBuffer_);
  // The surface is 320 wide and placed at x = 5, so its right edge would be 325 before clipping.
  EXPECT_EQ(app.dirtyRects_[2].right, 320);
  while (app.dirtyRectCount_ < CApplication::kMaxDirtyRects) AddDirtyRect(&app, 0, 0, 1, 1);
  // The list is full at this point, and one more call still raises the count, to one above the
  // maximum, which is how an overflow can be told from a list that is exactly full.
  AddDirtyRect(&app, 0, 0, 1, 1);
  EXPECT_EQ(app.dirtyRectCount_, CApplication::kMaxDirtyRects + 1);
}

TEST(AntialiasedLineTest, BlendsAlongTheLineFadesAndStaysInside) {
  CBareApp app;
  app.backBuffer_ = new CSurface(&app);
  ASSERT_TRUE(app.backBuffer_->Create(40, 30));
  app.backBuffer_->Clear(0, 0, 0);
  // A horizontal line from full white to nothing, partly off the buffer.
  DrawAntialiasedLine(&app, -5, 10, 60, 10, 255, 255, 255, 255, 0);
  const std::uint16_t* p = app.backBuffer_->Pixels16();
  // The line is 65 pixels long and starts at x = -5. A linear fade would leave about 235 of 255 at
  // column 0 and about 82 at column 39, so the loose bounds hold without fixing the exact
  // rounding.
  const int red = (p[10 * 40 + 0] >> 11) & 31;
  const int laterRed = (p[10 * 40 + 39] >> 11) & 31;
  EXPECT_GT(red, 20);
  EXPECT_LT(laterRed, red);
  EXPECT_EQ(p[20 * 40 + 5], 0);  // far from the line: untouched

  // A turned back buffer holds the same picture in its stored layout.
  for (int rotation : {1, 2}) {
    CBareApp turned;
    turned.backBuffer_ = new CSurface(&turned);
    turned.backBuffer_->SetRotation(rotation);
    // Stored 30 x 40 makes the logical picture 40 x 30, the same as the unturned buffer that p
    // still points into.
    ASSERT_TRUE(turned.backBuffer_->Create(30, 40));
    turned.backBuffer_->Clear(0, 0, 0);
    DrawAntialiasedLine(&turned, -5, 10, 60, 10, 255, 255, 255, 255, 0);
    for (int x = 0; x < 40; ++x) {
      // Rows 8 to 12 surround the line at row 10, so its softened edges are compared too.
      for (int y = 8; y < 13; ++y) {
        EXPECT_EQ(LogicalPixel(*turned.backBuffer_, x, y), p[y * 40 + x]) << rotation << " " << x << "," << y;
      }
    }
  }
  int a = 3;
  int b = 7;
  SwapInts(a, b);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 3);
}

}  // namespace

namespace {

// Eight pixels at a time and the odd ones after them all follow the formula.
TEST(FadeHelpersTest, WholeSurfaceMatchesTheFormulaPixelByPixel) {
  for (int level : {0, 24, 128, 240, 255}) {
    auto surface = Filled(13, 7, 0, 0);
    std::uint16_t* p = surface->Pixels16();
    std::uint32_t seed = 12345;
    for (int i = 0; i < 13 * 7; ++i) {
      // A fixed seed and unsigned wraparound give the same mixed pixels on each run. The 91 pixels
      // are eleven groups of eight with three left over.
      seed = seed * 1103515245u + 12345u;
      p[i] = static_cast<std::uint16_t>(seed >> 8);
    }
    // The fades work in place, so the expected values need a copy taken beforehand.
    std::vector<std::uint16_t> before(p, p + 13 * 7);
    auto copy = Filled(13, 7, 0, 0);
    std::copy(before.begin(), before.end(), copy->Pixels16());
    WhitenSurface(surface.get(), level);
    DarkenSurface(copy.get(), level);
    for (int i = 0; i < 13 * 7; ++i) {
      const int r = before[i] >> 11, g = (before[i] >> 5) & 63, b = before[i] & 31;
      // The shift binds more loosely than the multiplication, so the product is truncated before
      // the channel is added. Red 10 at level 128 whitens to 10 + (21 * 128 >> 8) = 20 and darkens
      // to 10 * 128 >> 8 = 5.
      const int white = ((r + ((31 - r) * level >> 8)) << 11) | ((g + ((63 - g) * level >> 8)) << 5) |
                        (b + ((31 - b) * level >> 8));
      const int dark = (((r * level) >> 8) << 11) | (((g * level) >> 8) << 5) | ((b * level) >> 8);
      ASSERT_EQ(surface->Pixels16()[i], white) << "whiten " << level << " pixel " << i;
      ASSERT_EQ(copy->Pixels16()[i], dark) << "darken " << level << " pixel " << i;
    }
  }
}

TEST(FadeHelpersTest, LevelsPastTheEndsActAsTheEnds) {
  auto over = Filled(3, 3, 0, 0x1234);
  auto full = Filled(3, 3, 0, 0x1234);
  WhitenSurface(over.get(), 300);
  WhitenSurface(full.get(), 255);
  // Index 8 is the ninth and last pixel, the one left over after a group of eight.
  EXPECT_EQ(over->Pixels16()[8], full->Pixels16()[8]);
  auto under = Filled(3, 3, 0, 0x1234);
  DarkenSurface(under.get(), -5);
  EXPECT_EQ(under->Pixels16()[0], 0);
}

}  // namespace
