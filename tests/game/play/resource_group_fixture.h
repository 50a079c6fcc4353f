// A game application with a 320 x 240 back buffer, the layout of display kind 2, an
// archive in memory, the pictures of every resource group made on the spot and a
// sound manager that only records. Shared by the resource group and loading tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "engine/io/string.h"
#include "engine/sound/sound_manager.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/layout_metrics.h"
#include "support/engine_fixture.h"
#include "support/graphics_test_app.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"

// Loads nothing: hands out slots in order (or -1 for the names it is told to fail)
// and remembers what was asked.
class CRecordingSound : public CSoundManager {
 public:
  explicit CRecordingSound(CApplication* app) : CSoundManager(app) {}
  int LoadOgg(const CString& path) override {
    loaded.emplace_back(path.Text());
    for (const std::string& name : failing) {
      if (loaded.back().size() >= name.size() &&
          loaded.back().compare(loaded.back().size() - name.size(), name.size(), name) == 0)
        return -1;
    }
    return nextSlot++;
  }
  void FreeSound(int slot) override { freed.push_back(slot); }

  std::vector<std::string> loaded;
  std::vector<int> freed;
  std::vector<std::string> failing;
  int nextSlot = 0;
};

struct GroupPicture {
  const char* name;
  int frames;
  int columns;
};

// Every picture the three image groups read, with the grid it is cut into.
inline const std::vector<GroupPicture>& GroupPictures() {
  static const std::vector<GroupPicture> pictures = {
      {"ui\\_pak_edit_bg", 1, 1},
      {"gameplay\\_pak_dpad_sel", 1, 1},
      {"ui\\_pak_button_long", 3, 1},
      {"ui\\_pak_button_medium", 3, 1},
      {"ui\\_pak_button_short", 3, 1},
      {"ui\\_pak_letter_btn", 3, 1},
      {"ui\\_pak_tuner_bg", 4, 1},
      {"ui\\_pak_tutorial_frame", 9, 3},
      {"stones\\_pak_stones_01", 24, 3},
      {"stones\\_pak_stones_02", 24, 3},
      {"stones\\_pak_stones_03", 24, 3},
      {"stones\\_pak_stones_04", 24, 3},
      {"stones\\_pak_stones_05", 24, 3},
      {"stones\\_pak_stones_06", 24, 3},
      {"stones\\_pak_stones_07", 24, 3},
      {"stones\\_pak_stones_08", 24, 3},
      {"stones\\_pak_stones_disappear", 64, 8},
      {"gameplay\\_pak_cracked_cell", 4, 2},
      {"stones\\_pak_color_stones", 16, 8},
      {"stones\\_pak_peg_stone", 4, 4},
      {"stones\\_pak_obsidian_stones", 20, 5},
      {"gameplay\\_pak_powerups_big", 11, 11},
      {"stones\\_pak_stone_gold", 1, 1},
      {"stones\\_pak_stone_powerups", 5, 5},
  };
  return pictures;
}

class ResourceGroupFixture : public EngineFixture {
 protected:
  static constexpr int kBufferWidth = 320;
  static constexpr int kBufferHeight = 240;
  static constexpr int kCell = 4;  // every frame of the test sheets is 4 x 4

  void SetUp() override {
    StartHost();
    app = std::make_unique<CGameApp>();
    app->SetRoot(app.get());
    app->backBuffer_ = app->CreateSurface();
    ASSERT_TRUE(app->backBuffer_->Create(kBufferWidth, kBufferHeight));
    app->backBuffer_->Clear(0, 0, 0);
    app->layout_.FillInts(kDisplayKindQvga);
    app->layout_.FillFixedValues(kDisplayKindQvga);
    ASSERT_TRUE(app->CreateOptions());
    app->options_->ResetDefaults();
    pak = new CMemoryPak();
    app->mainArchive_ = pak;  // the application deletes it
    CString folder;
    app->GetGraphicsFolder(folder);
    graphicsFolder = folder.Text();
    ASSERT_FALSE(graphicsFolder.empty());
  }
  void TearDown() override { app.reset(); }

  void PutPicture(const std::string& name, const gfxtest::Picture& picture) {
    pak->Put(graphicsFolder + name + ".png", gfxtest::WritePng(picture));
  }
  static gfxtest::Picture Solid(int w, int h, gfxtest::Rgba colour) {
    return gfxtest::MakePicture(w, h, [colour](int, int) { return colour; });
  }
  // A sheet of 4 x 4 cells in the picture's grid, each cell a grey of its own: the
  // first cell 40, then 41, 42 ...; the colour of a sheet can be lifted by `base`.
  static gfxtest::Picture Sheet(int frames, int columns, int base = 40) {
    const int rows = (frames + columns - 1) / columns;
    return gfxtest::MakePicture(columns * kCell, rows * kCell, [=](int x, int y) {
      const auto v = static_cast<std::uint8_t>(base + (y / kCell) * columns + x / kCell);
      return gfxtest::Rgba{v, v, v, 255};
    });
  }
  // Every group picture but the ones named.
  void PutGroupPictures(const std::set<std::string>& except = {}) {
    for (const GroupPicture& p : GroupPictures()) {
      if (except.count(p.name) == 0) PutPicture(p.name, Sheet(p.frames, p.columns));
    }
  }
  // The picture no longer decodes.
  void Spoil(const std::string& name) { pak->Put(graphicsFolder + name + ".png", std::string()); }
  CRecordingSound& UseRecordingSound() {
    auto* sound = new CRecordingSound(app.get());
    app->soundManager_ = sound;  // the application deletes it
    return *sound;
  }

  SharedImageSet& Set(int index) { return *app->SharedImages(index); }
  CSurface& Back() { return *app->backBuffer_; }
  std::uint16_t PixelAt(int x, int y) { return gfxtest::GetPixel(Back(), x, y); }

  std::unique_ptr<CGameApp> app;
  CMemoryPak* pak = nullptr;
  std::string graphicsFolder;
};
