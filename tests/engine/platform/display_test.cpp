// Opening the emulated panel and presenting frames on it.
#include "engine/platform/display.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/surface.h"
#include "engine/platform/shell.h"
#include "support/engine_fixture.h"

namespace {

// The factory handed to EngineStart takes no arguments, so the prepared application reaches it
// through this global.
CTestApp* gPrepared = nullptr;
CApplication* PreparedFactory() { return gPrepared; }

class DisplayTest : public EngineFixture {
 protected:
  void TearDown() override {
    // Only a start that succeeded is shut down here; tests that shut the engine down themselves
    // clear the flag first.
    if (started) EngineShutdown();
    gPrepared = nullptr;
  }
  // Describes the panel, then brings up the host, then starts the engine. The configuration has to
  // be filled in before StartHost. The result is also kept in started, which TearDown reads.
  bool Start(int panelWidth, int panelHeight, bool raw, int rotation = 0) {
    config.device.panelWidth = panelWidth;
    config.device.panelHeight = panelHeight;
    config.device.rawFrameBuffer = raw;
    config.device.rotation = rotation;
    StartHost();
    gPrepared = new CTestApp();
    app = gPrepared;
    started = EngineStart(0, host::kShowNormal, PreparedFactory);
    return started;
  }
  CTestApp* app = nullptr;
  bool started = false;
};

// Each row gives a panel and the size the game should see. A 480x640 panel without a raw frame
// buffer is halved to 240x320 with shift 1, since 480 >> 1 is 240. The 320x320 and 176x220 panels
// offer a raw frame buffer, yet the Game API is expected.
TEST_F(DisplayTest, OpeningChoosesTheWayToTheScreen) {
  struct Case {
    const char* name;
    int panelWidth, panelHeight;
    bool raw;
    int width, height, shift;
    int rotation;
    bool useRaw;
  } cases[] = {
      // A 640x480 panel is a portrait 480x640 one turned by 90 degrees.
      {"VGA with raw frame buffer: full size", 480, 640, true, 480, 640, 0, 1, true},
      {"VGA without: half resolution", 480, 640, false, 240, 320, 1, 1, false},
      {"portrait VGA with raw frame buffer", 480, 640, true, 480, 640, 0, 0, true},
      {"QVGA asks for the raw frame buffer", 240, 320, true, 240, 320, 0, 0, true},
      {"QVGA through the Game API", 240, 320, false, 240, 320, 0, 0, false},
      {"portrait VGA through the Game API: half resolution", 480, 640, false, 240, 320, 1, 0, false},
      {"VGA turned 270 degrees", 480, 640, true, 480, 640, 0, 4, true},
      {"320x320 keeps the Game API", 320, 320, true, 320, 320, 0, 0, false},
      {"176x220 never uses it", 176, 220, true, 176, 220, 0, 0, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(c.panelWidth, c.panelHeight, c.raw, c.rotation)) << c.name;
    EXPECT_EQ(Display().width, c.width) << c.name;
    EXPECT_EQ(Display().height, c.height) << c.name;
    EXPECT_EQ(Display().pointerShift, c.shift) << c.name;
    EXPECT_EQ(Display().rawFrameBuffer, c.useRaw) << c.name;
    // The application must be told the same size as the display state holds.
    EXPECT_EQ(app->displayWidth_, c.width) << c.name;
    EngineShutdown();
    // Cleared so that TearDown does not shut the engine down a second time after the last row.
    started = false;
    host::Shutdown();
    hostStarted = false;
  }
}

// A panel rotation of 1 gives hint 1 and a rotation of 4, which is 270 degrees, gives hint 2.
TEST_F(DisplayTest, PanelRotationGivesTheHintAndIsPutBack) {
  struct Case {
    int rotation;
    int hint;
  } cases[] = {{1, 1}, {4, 2}};
  for (const Case& c : cases) {
    ASSERT_TRUE(Start(480, 640, true, c.rotation));
    EXPECT_EQ(app->orientationHint_, c.hint) << c.rotation;
    EngineShutdown();
    started = false;
    ASSERT_FALSE(host::testing::Recorded().orientationsSet.empty());
    // The last orientation set must be the one the panel had at the start, whatever was set in
    // between. It is read after the engine has shut down but while the host is still up.
    EXPECT_EQ(host::testing::Recorded().orientationsSet.back(), c.rotation);
    host::Shutdown();
    hostStarted = false;
  }
}

TEST_F(DisplayTest, SquarePanelWithoutTheSettingsCallDoesNotOpen) {
  config.device.displaySettings = false;
  config.device.missingFunctions.insert("ChangeDisplaySettingsEx");
  EXPECT_FALSE(Start(240, 240, true));
  // The application was already created in Start, so a failed start must also destroy it.
  EXPECT_EQ(CTestApp::liveCount, 0);
}

TEST_F(DisplayTest, LandscapeGameApiDisplayIsCopiedPixelByPixel) {
  config.device.gxLandscape = true;
  ASSERT_TRUE(Start(240, 320, false));
  EXPECT_FALSE(Display().rawFrameBuffer);
  EXPECT_FALSE(Display().directCopy);
}

TEST_F(DisplayTest, PresentedFrameReachesThePanel) {
  ASSERT_TRUE(Start(240, 320, false));
  app->backBuffer_->Clear(255, 0, 0);
  PresentFrame();
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels = host::testing::PanelPixels(&width, &height);
  ASSERT_EQ(width, 240);
  ASSERT_EQ(height, 320);
  // Full red in 5-6-5 format: the five red bits are the top ones, which gives 0xF800. The first
  // and the last pixel are checked.
  EXPECT_EQ(pixels[0], 0xF800);
  EXPECT_EQ(pixels.back(), 0xF800);
}

// What reaches the panel, pixel by pixel, for every way to the screen: each panel
// pixel shows the back buffer's pixel under it (at half resolution the one under
// half its coordinates, so the picture fills the panel where the halved taps land).
TEST_F(DisplayTest, EveryWayToTheScreenShowsTheWholePictureOnThePanel) {
  struct Case {
    const char* name;
    int panelWidth, panelHeight;
    bool raw;
    int rotation;
    bool gxLandscape;
    int shift;
  } cases[] = {
      {"raw frame buffer", 480, 640, true, 0, false, 0},
      {"raw frame buffer, panel turned", 480, 640, true, 1, false, 0},
      {"raw frame buffer, landscape panel", 640, 480, true, 0, false, 0},
      {"Game API block copy", 240, 320, false, 0, false, 0},
      {"Game API block copy, panel turned", 240, 320, false, 4, false, 0},
      {"Game API pixel by pixel", 240, 320, false, 0, true, 0},
      {"Game API pixel by pixel, panel turned", 240, 320, false, 1, true, 0},
      {"half resolution, portrait", 480, 640, false, 0, false, 1},
      {"half resolution, portrait turned", 480, 640, false, 1, false, 1},
      {"half resolution, landscape", 640, 480, false, 0, false, 1},
      {"half resolution, landscape turned", 640, 480, false, 1, false, 1},
      {"half resolution, pixel by pixel", 480, 640, false, 0, true, 1},
  };
  for (const Case& c : cases) {
    // Start does not set this field, so it is given for each row; otherwise the value of the row
    // before would stay.
    config.device.gxLandscape = c.gxLandscape;
    ASSERT_TRUE(Start(c.panelWidth, c.panelHeight, c.raw, c.rotation)) << c.name;
    EXPECT_EQ(Display().pointerShift, c.shift) << c.name;
    CSurface* back = app->backBuffer_;
    ASSERT_NE(back, nullptr) << c.name;
    const int rawWidth = back->RawWidth();
    const int rawHeight = back->RawHeight();
    auto* source = reinterpret_cast<std::uint16_t*>(back->Pixels());
    for (int y = 0; y < rawHeight; ++y) {
      // Neighbouring pixels get different values, (0,0) is 1, (1,0) is 8 and (0,1) is 132, so a
      // turned, mirrored or shifted picture shows up. Large sums wrap to 16 bits, which does no
      // harm to the comparison.
      for (int x = 0; x < rawWidth; ++x) source[y * rawWidth + x] = static_cast<std::uint16_t>(1 + x * 7 + y * 131);
    }
    PresentFrame();
    int width = 0;
    int height = 0;
    const std::vector<std::uint16_t> panel = host::testing::PanelPixels(&width, &height);
    // The raw buffer follows the panel's own layout even when the picture is turned. With shift 1
    // a 480 wide panel needs a 240 wide buffer.
    ASSERT_EQ(width >> c.shift, rawWidth) << c.name;
    ASSERT_EQ(height >> c.shift, rawHeight) << c.name;
    int wrong = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // With shift 1 the panel pixel (101,201) must show the source pixel (50,100), so each
        // source pixel fills a block of two by two.
        if (panel[static_cast<std::size_t>(y) * width + x] != source[(y >> c.shift) * rawWidth + (x >> c.shift)]) {
          // All mismatches are counted but only the first position is kept, which gives one
          // message per case instead of one per pixel.
          if (wrong++ == 0) {
            firstX = x;
            firstY = y;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << c.name << ": first wrong pixel at " << firstX << "," << firstY;
    EngineShutdown();
    started = false;
    host::Shutdown();
    hostStarted = false;
  }
}

TEST_F(DisplayTest, DirtyRectanglesPresentOnlyTheirPart) {
  ASSERT_TRUE(Start(240, 320, true));
  // A black frame goes out first, so panel pixels that the second present leaves alone can be told
  // from the white ones.
  app->backBuffer_->Clear(0, 0, 0);
  PresentFrame();
  app->backBuffer_->Clear(255, 255, 255);
  // Right and bottom are exclusive: the rectangle covers x 10 to 29 and y 20 to 39. The checks
  // below take its first and last pixel, then one just below and one just to the right.
  app->dirtyRects_[0] = {10, 20, 30, 40};
  app->dirtyRectCount_ = 1;
  PresentFrame();
  int width = 0;
  int height = 0;
  std::vector<std::uint16_t> pixels = host::testing::PanelPixels(&width, &height);
  EXPECT_EQ(pixels[20 * width + 10], 0xFFFF);
  EXPECT_EQ(pixels[39 * width + 29], 0xFFFF);
  EXPECT_EQ(pixels[40 * width + 29], 0x0000);
  EXPECT_EQ(pixels[20 * width + 30], 0x0000);
  // A rectangle reaching outside the picture is cut, not copied past the panel.
  app->dirtyRects_[0] = {200, 300, 5000, 5000};
  PresentFrame();
  pixels = host::testing::PanelPixels(&width, &height);
  // The bottom right pixel was still black, so white proves that the part inside the picture was
  // copied.
  EXPECT_EQ(pixels.back(), 0xFFFF);
}

TEST(DisplayRotation, DirtyRectangleTurnsIntoTheRawLayout) {
  CSurface surface(nullptr);
  surface.SetRotation(1);
  surface.Create(480, 640);
  const DirtyRect rect{10, 20, 110, 70};  // 100 wide, 50 high in the picture
  DirtyRect out;
  // Rotation 1 swaps the axes: the old top 20 becomes the left edge, the new top is 640 - 110 =
  // 530, and 100 by 50 turns into 50 by 100.
  RotateDirtyRect(out, surface, 1, rect);
  EXPECT_EQ(out.left, 20);
  EXPECT_EQ(out.top, 640 - 110);
  EXPECT_EQ(out.right - out.left, 50);
  EXPECT_EQ(out.bottom - out.top, 100);
  // Rotation 2 swaps them the other way: left is 480 - 70 = 410 and top is the old left edge 10.
  RotateDirtyRect(out, surface, 2, rect);
  EXPECT_EQ(out.left, 480 - 70);
  EXPECT_EQ(out.top, 10);
  // Rotation 0 copies the rectangle unchanged.
  RotateDirtyRect(out, surface, 0, rect);
  EXPECT_EQ(out.left, 10);
  EXPECT_EQ(out.bottom, 70);
}

// The value carries eight fraction bits: 8000 / 256 is 31.25, so the shifted number is 31.
TEST(DisplayFps, HundredFramesInThreeSecondsShow31) {
  EXPECT_EQ(FpsValueFor(100, 3000) >> 8, 31);
  EXPECT_EQ(FpsValueFor(100, 3000), 8000);
  // No elapsed time gives 0 and must not lead to a division by zero.
  EXPECT_EQ(FpsValueFor(100, 0), 0);
}

}  // namespace
