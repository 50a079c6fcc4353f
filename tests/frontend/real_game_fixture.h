// The real game started on a chosen panel with the generated archives beside the
// program, a do-nothing screen in the loading slot (so nothing loads by itself) and the
// interface image group loaded into the shared sets, as the loading screen leaves them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>

#include "engine/graphics/surface.h"
#include "engine/platform/shell.h"
#include "game/app/game_app.h"
#include "game/app/screen_switcher.h"
#include "game/play/board_piece.h"
#include "game/play/resource_group.h"
#include "host/host.h"
#include "support/engine_fixture.h"

inline std::string& RealGameFolder() {
  static std::string folder;  // engine form, with its trailing backslash
  return folder;
}

class CRealGameApp : public CGameApp {
 public:
  void GetAppFolder(CString& out) override { out = CString(RealGameFolder().c_str()); }
};

inline CApplication* MakeRealGameApp() { return new (std::nothrow) CRealGameApp(); }

// Where a point of the picture the player sees lies on the display the game draws
// for, which a turned panel shows turned.
inline void DisplayPoint(const CApplication& app, int lx, int ly, int* x, int* y) {
  *x = lx;
  *y = ly;
  if (app.GetOrientation() == kOrientationLandscape1) {
    *x = ly;
    *y = app.displayHeight_ - 1 - lx;
  } else if (app.GetOrientation() == kOrientationLandscape2) {
    *x = app.displayWidth_ - 1 - ly;
    *y = lx;
  }
}

class RealGameFixture : public EngineFixture {
 protected:
  static std::string ResourceFolder() {
    const std::string exe = QUORL_EXE;
    return exe.substr(0, exe.find_last_of('/') + 1);
  }

  void SetUp() override {
    std::string folder = ResourceFolder();
    for (char& c : folder) {
      if (c == '/') c = '\\';
    }
    RealGameFolder() = folder;
    ASSERT_TRUE(std::filesystem::exists(ResourceFolder() + "_game_common.pak"))
        << "build the quorl_resources target first";
    ResetScreenHooks();
    InstalledScreenHooks().classes[kSlotLoading] = {
        [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); }, nullptr};
  }
  void TearDown() override {
    if (started_) Stop();
    ResetScreenHooks();
  }

  // Starts the game on the panel with the loading screen the table holds (the real one
  // loads everything itself); false when it did not start.
  bool StartWithTable(int panelWidth, int panelHeight) {
    config.device.panelWidth = panelWidth;
    config.device.panelHeight = panelHeight;
    config.device.rotation = 0;
    StartHost();
    testing::internal::CaptureStderr();
    const bool started = EngineStart(0, host::kShowNormal, MakeRealGameApp);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(started) << err;
    started_ = started;
    return started;
  }

  // Starts the game on the panel with the interface images loaded; false when it did
  // not start.
  bool Start(int panelWidth, int panelHeight) {
    if (!StartWithTable(panelWidth, panelHeight)) return false;
    CBoardPiece* ui = CreateResourceGroup(App(), kPieceKindUiImageGroup);
    if (ui == nullptr || !ui->Init() || !App()->resources_.Add(ui)) {
      delete ui;
      ADD_FAILURE() << "the interface images did not load";
      return false;
    }
    return true;
  }
  void Stop() {
    App()->quit_ = true;
    int exitCode = -1;
    int messages = 0;
    while (EnginePumpOne(&exitCode) && messages < 100000) ++messages;
    EngineShutdown();
    host::Shutdown();
    hostStarted = false;
    started_ = false;
  }

  CGameApp* App() { return static_cast<CGameApp*>(Engine().application); }
  CWidget* Screen() { return App()->Screen(kSlotLoading); }
  CSurface& Back() { return *App()->backBuffer_; }

  bool started_ = false;
};
