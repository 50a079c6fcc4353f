// A game application as the board's overlays see it: a 320 x 240 back buffer, the
// layout of display kind 2 and an archive in memory that the tests fill with pictures
// made on the spot. Shared by the timer bar, effect, outline and particle tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/graphics/surface.h"
#include "engine/io/string.h"
#include "game/app/game_app.h"
#include "game/app/layout_metrics.h"
#include "support/engine_fixture.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"

class BoardOverlayTest : public EngineFixture {
 protected:
  static constexpr int kBufferWidth = 320;
  static constexpr int kBufferHeight = 240;

  void SetUp() override {
    StartHost();
    app = std::make_unique<CGameApp>();
    app->SetRoot(app.get());
    app->backBuffer_ = app->CreateSurface();
    ASSERT_TRUE(app->backBuffer_->Create(kBufferWidth, kBufferHeight));
    app->backBuffer_->Clear(0, 0, 0);
    app->layout_.FillInts(kDisplayKindQvga);
    app->layout_.FillFixedValues(kDisplayKindQvga);
    pak = new CMemoryPak();
    app->mainArchive_ = pak;  // the application deletes it
    CString folder;
    app->GetGraphicsFolder(folder);
    graphicsFolder = folder.Text();
    ASSERT_FALSE(graphicsFolder.empty());
  }

  // A picture under the graphics folder, by its name without extension.
  void PutPicture(const std::string& name, const gfxtest::Picture& picture) {
    pak->Put(graphicsFolder + name + ".png", gfxtest::WritePng(picture));
  }
  static gfxtest::Picture Solid(int w, int h, gfxtest::Rgba colour) {
    return gfxtest::MakePicture(w, h, [colour](int, int) { return colour; });
  }

  CSurface& Back() { return *app->backBuffer_; }
  std::uint16_t PixelAt(int x, int y) { return gfxtest::GetPixel(Back(), x, y); }
  const LayoutMetrics& Layout() const { return app->Layout(); }

  std::unique_ptr<CGameApp> app;
  CMemoryPak* pak = nullptr;
  std::string graphicsFolder;
};
