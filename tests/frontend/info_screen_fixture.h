// The real game with the program's screen table on a chosen panel, for the information
// screens: the commands that open them, ticks, frames and pictures of what shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "frontend/info_screen.h"
#include "frontend/screen_table.h"
#include "game/app/game_app.h"
#include "game/app/screen_switcher.h"
#include "game/play/game_screen.h"
#include "host/common/backend.h"
#include "tests/engine/graphics/surface_helpers.h"
#include "tests/frontend/real_game_fixture.h"

class InfoScreenFixture : public RealGameFixture {
 protected:
  void SetUp() override {
    RealGameFixture::SetUp();
    ResetBoardScreenHooks();
    InstallScreens();
    // Nothing loads by itself: the fixture loads the interface images.
    InstalledScreenHooks().classes[kSlotLoading] = {
        [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); }, nullptr};
    // The screens lead back to the main menu; a plain one stands in until there is one.
    ScreenClass& menu = InstalledScreenHooks().classes[kSlotMainMenu];
    if (menu.create == nullptr) {
      menu.create = [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); };
    }
  }
  void TearDown() override {
    RealGameFixture::TearDown();
    ResetBoardScreenHooks();
  }

  // The screen the command opens, or null when it opened none there.
  template <typename T>
  T* Open(int command, int slot, int p1 = 0) {
    App()->OnCommand(App(), command, p1, 0);
    return dynamic_cast<T*>(App()->Screen(slot));
  }
  template <typename T>
  T* At(int slot) {
    return dynamic_cast<T*>(App()->Screen(slot));
  }
  void Ticks(int count) {
    for (int i = 0; i < count; ++i) App()->Tick();
  }
  void Frame() { App()->Frame(); }
  // The frame drawn again without a tick.
  void Redraw() { App()->Draw(); }
  std::uint16_t Pixel(int x, int y) { return gfxtest::GetPixel(Back(), x, y); }

  // The pixels of a w x h logical rectangle of the back buffer, row by row.
  std::vector<std::uint16_t> Pixels(int x, int y, int width, int height) {
    std::vector<std::uint16_t> out;
    for (int row = y; row < y + height; ++row) {
      for (int column = x; column < x + width; ++column) out.push_back(Pixel(column, row));
    }
    return out;
  }
  // The back buffer with nothing but the picture centred on it, as a screen's frame
  // starts (the picture is loaded as the screens load it).
  void DrawPictureAlone(const char* name) {
    CSurface* picture = LoadScreenPicture(*App(), name, "test");
    ASSERT_NE(picture, nullptr) << name;
    Back().Clear(0, 0, 0);
    DrawCentred(*App(), picture);
    DeleteSurface(picture);
  }

  // The back buffer upright (as the player holding the device sees it), into the folder
  // QUORL_SHOTS_DIR names; nothing is written without one.
  void SavePicture(const std::string& name) {
    const char* folder = std::getenv("QUORL_SHOTS_DIR");
    if (folder == nullptr) return;
    CSurface& back = Back();
    std::vector<std::uint16_t> upright;
    upright.reserve(static_cast<std::size_t>(back.Width()) * back.Height());
    for (int y = 0; y < back.Height(); ++y) {
      for (int x = 0; x < back.Width(); ++x) upright.push_back(gfxtest::GetPixel(back, x, y));
    }
    ASSERT_TRUE(host::internal::WritePng565(std::string(folder) + "/" + name, upright.data(), back.Width(), back.Height())) << name;
  }
};
