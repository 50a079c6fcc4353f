// What the player sees of a cut-scene and of a board's first intro, drawn headless from
// the generated archives at 640 x 480, 320 x 240 (the 240 x 320 panel turned) and
// 176 x 220. With QUORL_SHOTS set to a folder, the frames are written there as PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "frontend/screen_table.h"
#include "game/app/game_options.h"
#include "tests/engine/graphics/image_writers.h"
#include "tests/engine/graphics/surface_helpers.h"
#include "tests/frontend/cutscene_fixture.h"

namespace {

constexpr KindSize kShotSizes[] = {{"640x480", 640, 480}, {"320x240", 320, 240}, {"176x220", 176, 220}};

void Save(CSurface& back, const std::string& name) {
  const char* folder = std::getenv("QUORL_SHOTS");
  if (folder == nullptr || folder[0] == '\0') return;
  gfxtest::Picture picture = gfxtest::MakePicture(back.Width(), back.Height(), [&](int x, int y) {
    const std::uint16_t v = gfxtest::GetPixel(back, x, y);
    return gfxtest::Rgba{static_cast<std::uint8_t>((v >> 11) << 3), static_cast<std::uint8_t>(((v >> 5) & 63) << 2),
                         static_cast<std::uint8_t>((v & 31) << 3), 255};
  });
  const std::vector<std::uint8_t> png = gfxtest::WritePng(picture);
  std::ofstream(std::string(folder) + "/" + name + ".png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

// How many pixels differ from the one at the corner: a frame with something on it.
int Drawn(CSurface& back) {
  const std::uint16_t corner = gfxtest::GetPixel(back, 0, 0);
  int count = 0;
  for (int y = 0; y < back.Height(); ++y) {
    for (int x = 0; x < back.Width(); ++x) count += gfxtest::GetPixel(back, x, y) != corner ? 1 : 0;
  }
  return count;
}

class ScriptShots : public CutsceneFixture {};

TEST_F(ScriptShots, TheOpeningSceneAndTheFirstIntro) {
  for (const KindSize& size : kShotSizes) {
    ASSERT_TRUE(Start(size.width, size.height)) << size.name;
    for (int number : {1, 9}) {
      CWidget* widget = CreateCutsceneScreen(*app, CString(CutsceneFileNameOf(number)), number);
      ASSERT_NE(widget, nullptr) << size.name;
      app->screens_[kSlotCutscene] = widget;
      for (int i = 0; i < 11 + 80; ++i) widget->Tick();
      widget->Draw();
      EXPECT_GT(Drawn(*app->backBuffer_), size.width * size.height / 4) << size.name;
      Save(*app->backBuffer_, std::string("cutscene") + std::to_string(number) + "_" + size.name);
      DeleteScreen(app->screens_[kSlotCutscene]);
    }

    // A player with tutorials on: the first stage opens with its intro pop-up.
    InstallScreens();
    ASSERT_GE(app->GameOptions()->AddProfile(), 0);
    CGameScreen* stage = Open(1);
    ASSERT_NE(stage, nullptr) << size.name;
    for (int i = 0; i < 12 && stage->Popup() == nullptr; ++i) stage->Tick();
    ASSERT_NE(stage->Popup(), nullptr) << size.name;
    for (int i = 0; i < 40; ++i) stage->Tick();
    stage->Draw();
    Save(*app->backBuffer_, std::string("intro_") + size.name);
    // Closing it opens the stage's second intro.
    stage->OnPointer(10, 10, kPointerUp);
    ASSERT_NE(stage->Popup(), nullptr) << size.name;
    for (int i = 0; i < 40; ++i) stage->Tick();
    stage->Draw();
    Save(*app->backBuffer_, std::string("intro2_") + size.name);
    for (int i = 0; i < 20; ++i) stage->Tick();
    stage->OnPointer(10, 10, kPointerUp);
    ASSERT_EQ(stage->Popup(), nullptr) << size.name;
    // A one-off tutorial over the running board, with its power-up icons.
    stage->ShowTutorial(0);
    ASSERT_NE(stage->Popup(), nullptr) << size.name;
    for (int i = 0; i < 40; ++i) stage->Tick();
    stage->Draw();
    Save(*app->backBuffer_, std::string("tutorial_") + size.name);
    DropScreen();
  }
}

}  // namespace
