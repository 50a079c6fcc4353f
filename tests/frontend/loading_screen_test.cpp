/*
 * Drives the loading screen tick by tick and checks its schedule: one tick that shows it, 12
 * items, 28 sounds, then a fade that ends in the main menu. One fixture feeds it small synthetic
 * pictures, so that bar pixels can be compared exactly and a chosen picture or item can fail. The
 * other loads the built archives on a headless host for five panel sizes. Both put a probe in the
 * main menu's slot; it counts its creations in a shared log, which tells when loading has ended.
 * Log and screen table outlive a test, so each SetUp resets them before showing a screen.
 */
#include "frontend/loading_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "engine/platform/shell.h"
#include "engine/ui/widget.h"
#include "frontend/screen_table.h"
#include "game/app/screen_switcher.h"
#include "game/play/resource_group.h"
#include "tests/game/play/resource_group_fixture.h"

using namespace gfxtest;

namespace {

constexpr int kBarWidth = 80;
constexpr int kBarHeight = 8;
constexpr int kShineSide = 4;
constexpr Rgba kEmptyColour{0, 0, 255, 255};
constexpr Rgba kFullColour{255, 0, 0, 255};
// The two bar colours as 16-bit pixels, 5 bits red, 6 green, 5 blue: full blue is 0x001F and full
// red 0xF800. Neither has green in it, which the shine check relies on.
constexpr std::uint16_t kEmpty565 = 0x001F;
constexpr std::uint16_t kFull565 = 0xF800;
constexpr int kLoadedTick = 52;  // 1 shown, 12 items, 28 sounds, 11 of fade

// Counters the probe classes write to. The application creates and deletes those objects itself,
// so the tests read what happened here instead of holding pointers to them. The default
// failingKind of -1 matches no kind, so nothing fails until a test sets it.
struct LoadingLog {
  int mainMenus = 0;
  int failingMade = 0;
  int failingDeleted = 0;
  int failingKind = -1;
};

LoadingLog& Log() {
  static LoadingLog log;
  return log;
}

class CMainMenuProbe : public CWidget {
 public:
  explicit CMainMenuProbe(CGameApp& app) : CWidget(&app, nullptr) { ++Log().mainMenus; }
};

// A piece that never initialises.
class CFailingPiece : public CBoardPiece {
 public:
  explicit CFailingPiece(CGameApp* app) : CBoardPiece(app) { ++Log().failingMade; }
  ~CFailingPiece() override { ++Log().failingDeleted; }
  bool Init() override { return false; }
};

// The loading screen with one kind that always fails; every other kind comes from the
// screen's own factory.
class CFailingItemLoadingScreen : public CLoadingScreen {
 public:
  using CLoadingScreen::CLoadingScreen;

 protected:
  CBoardPiece* MakeItem(int kind) override {
    // The screen takes over the new piece, and the test counts its destructor to prove that. The
    // root of the widget tree is the application, hence the cast.
    if (kind == Log().failingKind) return new CFailingPiece(static_cast<CGameApp*>(GetRoot()));
    return CLoadingScreen::MakeItem(kind);
  }
};

// What the resource list must hold once loading is done: one piece of every kind in
// kind order, the four groups of their own classes holding their sets. A factory that
// made no groups would leave the board without stones to draw.
void ExpectEveryKindLoaded(CGameApp& app, const std::string& where) {
  // An ASSERT leaves only this helper, not the calling test. It stops here on a wrong count so
  // that the At() calls below stay within the list.
  ASSERT_EQ(app.resources_.Count(), CLoadingScreen::ItemCount()) << where;
  for (int kind = 0; kind < CLoadingScreen::ItemCount(); ++kind) {
    EXPECT_EQ(app.resources_.At(kind)->Kind(), kind) << where << ", item " << kind;
  }
  auto* ui = dynamic_cast<CUiImageGroup*>(app.resources_.At(kPieceKindUiImageGroup));
  auto* stones = dynamic_cast<CStoneImageGroup*>(app.resources_.At(kPieceKindStoneImageGroup));
  auto* gameplay = dynamic_cast<CGameplayImageGroup*>(app.resources_.At(kPieceKindGameplayImageGroup));
  ASSERT_NE(ui, nullptr) << where;
  ASSERT_NE(stones, nullptr) << where;
  ASSERT_NE(gameplay, nullptr) << where;
  EXPECT_TRUE(ui->HoldsSets()) << where;
  EXPECT_TRUE(stones->HoldsSets()) << where;
  EXPECT_TRUE(gameplay->HoldsSets()) << where;
  auto* sound = dynamic_cast<CSoundGroup*>(app.resources_.At(kPieceKindSoundGroup));
  ASSERT_NE(sound, nullptr) << where;
  // NextSound() has moved past the last id once each of the sounds has been requested.
  EXPECT_EQ(sound->NextSound(), kSoundCount) << where << ": every sound was asked for";
  // The sheets a board draws its stones from, each cut into its frames.
  const struct {
    int set;
    std::uint32_t frames;
  } sheets[] = {{10, 24}, {17, 24}, {18, 64}, {19, 4}, {20, 16}, {21, 4}, {22, 20}, {23, 11}, {41, 1}, {42, 5}};
  for (const auto& sheet : sheets) {
    const SharedImageSet* set = app.SharedImages(sheet.set);
    // Fatal on purpose: the loop below indexes frames[] up to the expected number, which must not
    // exceed what the set really holds.
    ASSERT_EQ(set->frameCount, sheet.frames) << where << ", set " << sheet.set;
    for (std::uint32_t f = 0; f < sheet.frames; ++f) {
      EXPECT_NE(set->frames[f], nullptr) << where << ", set " << sheet.set << " frame " << f;
    }
  }
}

class LoadingScreenTest : public ResourceGroupFixture {
 protected:
  void SetUp() override {
    ResourceGroupFixture::SetUp();
    Log() = LoadingLog();
    ResetScreenHooks();
    // InstallScreens fills in the slots, so it has to run before the main menu's entry is
    // replaced; called afterwards it would put the real menu back.
    InstallScreens();
    ScreenHooks& hooks = InstalledScreenHooks();
    hooks.classes[kSlotMainMenu].create = [](CGameApp& a, const ScreenArgs&) -> CWidget* {
      return new CMainMenuProbe(a);
    };
    PutLoadingPictures();
    PutGroupPictures();
  }
  void TearDown() override {
    ResourceGroupFixture::TearDown();
    ResetScreenHooks();
  }

  // Background black, bar frames blue (empty, frame 0) over red (full, frame 1), and an
  // opaque square shine.
  void PutLoadingPictures() {
    PutPicture("ui\\_pak_loader_bg", Solid(kBufferWidth, kBufferHeight, Rgba{0, 0, 0, 255}));
    // A strip of two frames, one above the other: rows 0 to 7 are the empty frame and rows 8 to 15
    // the full one.
    PutPicture("ui\\_pak_loader_progress", MakePicture(kBarWidth, 2 * kBarHeight, [](int, int y) {
                 return y < kBarHeight ? kEmptyColour : kFullColour;
               }));
    PutPicture("ui\\_pak_progress_shine_a", Solid(kShineSide, kShineSide, Rgba{255, 255, 255, 255}));
  }
  void UseFailingItemScreen() {
    // Has to be called before ShowLoadingScreen, because the slot's create function is what builds
    // the screen.
    InstalledScreenHooks().classes[kSlotLoading].create = [](CGameApp& a, const ScreenArgs&) -> CWidget* {
      return new CFailingItemLoadingScreen(a);
    };
  }

  // Null once the main menu has replaced the loading screen. Fetch it again after ticking rather
  // than keeping the pointer.
  CLoadingScreen* Screen() { return static_cast<CLoadingScreen*>(app->Screen(kSlotLoading)); }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) app->Tick();
  }
  void Redraw() {
    // Cleared first so that pixels of an earlier drawing cannot pass for the new one.
    Back().Clear(0, 0, 0);
    Screen()->Draw();
  }
  int BarX() const { return (kBufferWidth - kBarWidth) / 2; }
  int BarY() const { return app->Layout().Int(187); }
  // The bar's top row lies outside the shine.
  std::uint16_t BarPixel(int column) { return PixelAt(BarX() + column, BarY()); }
  // Samples the middle row of the bar at the column where the filled part ends, which is where the
  // shine is drawn.
  std::uint16_t ShineCentre(int filled) { return PixelAt(BarX() + filled, BarY() + kBarHeight / 2); }
};

TEST_F(LoadingScreenTest, ItemsThenSoundsOneATickThenTheFadeThenTheMainMenu) {
  CRecordingSound& sound = UseRecordingSound();
  ASSERT_TRUE(app->ShowLoadingScreen());
  EXPECT_EQ(CLoadingScreen::ItemCount(), 12);
  EXPECT_EQ(CLoadingScreen::StepCount(), 40);

  for (int tick = 1; tick < kLoadedTick; ++tick) {
    app->Tick();
    CLoadingScreen* screen = Screen();
    ASSERT_NE(screen, nullptr) << "tick " << tick;
    // The first tick only shows the screen, so the steps lag one behind: tick 13 has done 12
    // steps, tick 41 has done 40, and the number stays there during the fade.
    const int steps = tick <= 1 ? 0 : std::min(tick - 1, 40);
    EXPECT_EQ(screen->StepsDone(), steps) << "tick " << tick;
    EXPECT_EQ(app->resources_.Count(), std::min(steps, 12)) << "tick " << tick;
    // Sounds start only after the last item. At tick 20 there are 19 steps: 12 items and 7 sounds.
    EXPECT_EQ(static_cast<int>(sound.loaded.size()), std::max(0, steps - 12)) << "tick " << tick;
    // The fade starts on the tick after the last sound and grows by 24: 24 at tick 42, 240 at tick
    // 51. The following tick brings the main menu.
    EXPECT_EQ(screen->FadeAlpha(), tick <= 41 ? 0 : 24 * (tick - 41)) << "tick " << tick;
    EXPECT_EQ(Log().mainMenus, 0) << "tick " << tick;
  }
  app->Tick();
  EXPECT_EQ(Log().mainMenus, 1) << "command 1002 at tick " << kLoadedTick;
  EXPECT_EQ(app->Screen(kSlotLoading), nullptr);
  EXPECT_EQ(Set(CLoadingScreen::kProgressImageSet).frameCount, 0u) << "the bar is given back";

  // One item of each kind stays in the list, the groups holding their sets.
  ExpectEveryKindLoaded(*app, "the screen's own factory");
  EXPECT_EQ(Set(43).frameCount, 9u);
  EXPECT_EQ(Set(17).frameCount, 24u);
  EXPECT_EQ(Set(42).frameCount, 5u);
  EXPECT_EQ(app->soundTable_.count, kSoundCount);
  EXPECT_EQ(app->soundTable_.handles[kSoundLevelLevel], kSoundLevelLevel);
}

TEST_F(LoadingScreenTest, TheShinePulsesFromTheFirstTick) {
  ASSERT_TRUE(app->ShowLoadingScreen());
  // The offset runs through a cycle of four values, listed twice to show that it repeats. It
  // already moves on the first tick, when nothing has been loaded.
  const int expected[] = {-28, 0, -36, -64, -28, 0, -36, -64};
  for (int i = 0; i < 8; ++i) {
    app->Tick();
    EXPECT_EQ(Screen()->ShineOffset(), expected[i]) << "tick " << i + 1;
  }
}

TEST_F(LoadingScreenTest, TheBarFillsFromEmptyToFullAndTheShineKeepsOffItsEnds) {
  ASSERT_TRUE(app->ShowLoadingScreen());
  // With a margin of 10 on a bar 80 wide the shine shows only while more than 10 and fewer than 70
  // columns are filled. Another margin would make the shine column of the table wrong.
  ASSERT_EQ(app->Layout().Int(188), 10) << "the margin the cases below are made for";
  Redraw();
  for (int column = 0; column < kBarWidth; ++column) ASSERT_EQ(BarPixel(column), kEmpty565) << column;
  EXPECT_EQ(ShineCentre(0), kEmpty565);

  struct Case {
    const char* name;
    int steps;
    // Both divisions round down. For 6 steps, 6 * 256 / 40 is 38 and 38 * 80 / 256 is 11; for 34
    // steps it is 217 and then 67.
    int filled;  // columns of the full frame: steps * 256 / 40 * 80 / 256
    bool shine;
  } cases[] = {
      {"5 steps: within the margin of the start", 5, 10, false},
      {"6 steps: past it", 6, 11, true},
      {"half way", 20, 40, true},
      {"34 steps: before the end's margin", 34, 67, true},
      {"35 steps: within it", 35, 70, false},
      {"every step: the full frame alone", 40, 80, false},
  };
  int done = 0;
  for (const Case& c : cases) {
    // The cases continue on one screen, so each ticks just the difference. The first adds the tick
    // that only shows the screen: 5 steps take 6 ticks, and the next case needs one more.
    Ticks(c.steps - done + (done == 0 ? 1 : 0));
    done = c.steps;
    ASSERT_EQ(Screen()->StepsDone(), c.steps) << c.name;
    ASSERT_EQ(Screen()->FadeAlpha(), 0) << c.name;
    Redraw();
    for (int column = 0; column < kBarWidth; ++column) {
      ASSERT_EQ(BarPixel(column), column < c.filled ? kFull565 : kEmpty565) << c.name << ", column " << column;
    }
    // On a full bar column 80 would lie outside it, so the last column, 79, is read instead.
    const std::uint16_t centre = ShineCentre(c.filled < kBarWidth ? c.filled : kBarWidth - 1);
    // Column number c.filled is the first one not yet filled, so without the shine it still has
    // the empty colour.
    const std::uint16_t bar = c.filled < kBarWidth ? kEmpty565 : kFull565;
    if (c.shine) {
      // Blue and red both have no green, so green here can only come from the white shine.
      EXPECT_GT(Green6(centre), 0) << c.name << ": whitened by the shine";
    } else {
      EXPECT_EQ(centre, bar) << c.name;
    }
  }

  // The fade whitens the finished picture: black becomes 24/256 of the way to white.
  app->Tick();
  ASSERT_EQ(Screen()->FadeAlpha(), 24);
  Redraw();
  // With the division rounding down this is Rgb565(2, 5, 2).
  EXPECT_EQ(PixelAt(0, 0), Rgb565(31 * 24 / 256, 63 * 24 / 256, 31 * 24 / 256));
}

TEST_F(LoadingScreenTest, InputDuringLoadingChangesNothing) {
  ASSERT_TRUE(app->ShowLoadingScreen());
  Ticks(5);
  EXPECT_TRUE(Screen()->OnCommand(nullptr, kAppCmdHelp, 0, 0));
  // The command that reports the end of loading is taken as well, yet it must not open the main
  // menu early.
  EXPECT_TRUE(Screen()->OnCommand(nullptr, kAppCmdLoaded, 0, 0));
  app->OnPointer(10, 10, kPointerDown);
  app->OnPointer(10, 10, kPointerUp);
  ASSERT_NE(Screen(), nullptr);
  // Five ticks make four steps, the same as without input.
  EXPECT_EQ(Screen()->StepsDone(), 4);
  EXPECT_EQ(Log().mainMenus, 0);
}

TEST_F(LoadingScreenTest, AnItemThatFailsIsDeletedAndEndsTheGameWithItsMessage) {
  UseFailingItemScreen();
  Log().failingKind = 5;
  ASSERT_TRUE(app->ShowLoadingScreen());
  testing::internal::CaptureStderr();
  // Tick 1 shows the screen, ticks 2 to 6 load kinds 0 to 4, and tick 7 tries kind 5 and fails.
  // That leaves 5 steps and 5 pieces.
  Ticks(7);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Log().failingMade, 1);
  EXPECT_EQ(Log().failingDeleted, 1) << "not leaked";
  EXPECT_EQ(Screen()->StepsDone(), 5);
  EXPECT_TRUE(Screen()->Ended());
  EXPECT_EQ(app->resources_.Count(), 5);
  EXPECT_NE(err.find("message box: The game could not prepare part 5 of its resources"), std::string::npos) << err;
  EXPECT_TRUE(app->quit_) << "the game ends instead of retrying";

  // More ticks than a whole successful load takes, so a retry or a late main menu would show up.
  Ticks(60);
  EXPECT_EQ(Log().failingMade, 1) << "no new attempt every tick";
  EXPECT_EQ(Log().mainMenus, 0);
  EXPECT_EQ(Screen()->StepsDone(), 5);
}

TEST_F(LoadingScreenTest, AMissingInterfacePictureEndsLoadingWithItsName) {
  Spoil("ui\\_pak_button_short");
  ASSERT_TRUE(app->ShowLoadingScreen());
  testing::internal::CaptureStderr();
  // The second tick already tries the first item, the interface group, and fails; the third shows
  // that nothing follows it.
  Ticks(3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("message box: The game could not load ui\\_pak_button_short and has to close."),
            std::string::npos)
      << err;
  EXPECT_TRUE(app->quit_);
  EXPECT_EQ(app->resources_.Count(), 0) << "the failed group is deleted";
  for (int set : {0, 2, 3}) EXPECT_EQ(Set(set).referenceCount, 0) << "set " << set << " given back";
  Ticks(10);
  EXPECT_EQ(Screen()->StepsDone(), 0);
}

TEST_F(LoadingScreenTest, AMissingPictureOfItsOwnFailsTheScreenAndKeepsOtherUsersOfTheBar) {
  struct Case {
    const char* name;
    const char* missing;
  } cases[] = {
      {"background", "ui\\_pak_loader_bg"},
      {"shine", "ui\\_pak_progress_shine_a"},
      {"bar", "ui\\_pak_loader_progress"},
  };
  for (const Case& c : cases) {
    // Puts back the picture that the previous case spoiled.
    PutLoadingPictures();
    // Someone else already holds the bar's set.
    SharedImageSet& bar = Set(CLoadingScreen::kProgressImageSet);
    if (c.missing != std::string("ui\\_pak_loader_progress")) {
      // Takes one reference for the other user. The bar's own case skips this and starts with an
      // empty set, so there both the frames and the references must end at 0.
      ASSERT_TRUE(LoadFrameStrip(bar, 2, 1, "ui\\_pak_loader_progress", "ui\\_pak_loader_progress", true, app.get()));
    }
    const std::uint32_t frames = bar.frameCount;
    Spoil(c.missing);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(app->ShowLoadingScreen()) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.missing), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(app->Screen(kSlotLoading), nullptr) << c.name;
    EXPECT_EQ(bar.frameCount, frames) << c.name;
    // The failed screen may give back only its own reference: the other user's single one has to
    // remain.
    EXPECT_EQ(bar.referenceCount, frames != 0 ? 1 : 0) << c.name;
    FreeSharedImageSet(bar);
  }
}

// ---------------------------------------------------------------- the real archives

std::string ResourceFolder() {
  const std::string exe = QUORL_EXE;
  // Keeps the final slash. If the path has no slash, npos + 1 wraps to 0 and the folder is empty,
  // so the archives are looked up relative to the working directory.
  return exe.substr(0, exe.find_last_of('/') + 1);
}

// A global because MakeFolderApp takes no arguments. It has to be set before EngineStart creates
// the application.
std::string gProgramFolder;  // engine form, with its trailing backslash

class CFolderGameApp : public CGameApp {
 public:
  void GetAppFolder(CString& out) override { out = CString(gProgramFolder.c_str()); }
};

CApplication* MakeFolderApp() { return new (std::nothrow) CFolderGameApp(); }

class LoadingArchivesTest : public EngineFixture {
 protected:
  void SetUp() override {
    for (const char* pak : {"_game_common.pak", "_game_qvga.pak"}) {
      ASSERT_TRUE(std::filesystem::exists(ResourceFolder() + pak))
          << pak << " is missing: build the quorl_resources target first";
    }
    std::string folder = ResourceFolder();
    for (char& ch : folder) {
      if (ch == '/') ch = '\\';
    }
    gProgramFolder = folder;
    Log() = LoadingLog();
    ResetScreenHooks();
    InstallScreens();
    ScreenHooks& hooks = InstalledScreenHooks();
    hooks.classes[kSlotMainMenu].create = [](CGameApp& a, const ScreenArgs&) -> CWidget* {
      return new CMainMenuProbe(a);
    };
  }
  void TearDown() override { ResetScreenHooks(); }
};

// Every group, stone and sound of every display kind's archives loads and the bar and
// text are drawn on the kind's own back buffer.
TEST_F(LoadingArchivesTest, EveryDisplayKindLoadsEveryItemAndSound) {
  struct Case {
    const char* name;
    int width, height;
  } cases[] = {
      {"kind 1", 320, 320}, {"kind 2", 240, 320}, {"kind 4", 480, 640}, {"kind 5", 240, 240}, {"kind 6", 176, 220},
  };
  const int sets[] = {0, 2, 3, 4, 7, 8, 43, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 41, 42};
  for (const Case& c : cases) {
    config.device.panelWidth = c.width;
    config.device.panelHeight = c.height;
    config.device.rotation = 0;
    StartHost();
    // SetUp runs once for all five panels, so the count that ends the frame loop is cleared for
    // each.
    Log().mainMenus = 0;
    testing::internal::CaptureStderr();
    const bool started = EngineStart(0, host::kShowNormal, MakeFolderApp);
    auto* app = static_cast<CGameApp*>(Engine().application);
    int frames = 0;
    // The limit of 100 frames turns a load that never finishes into a failure instead of a hang.
    while (started && Log().mainMenus == 0 && frames < 100) {
      app->Frame();
      ++frames;
    }
    // The capture is ended before the first ASSERT, so a failing start cannot leave stderr
    // redirected, and the text is there for the messages.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << c.name << ": " << err;
    // Real archives keep to the same schedule as the synthetic pictures, one step a frame.
    EXPECT_EQ(frames, kLoadedTick) << c.name << ": " << err;
    EXPECT_EQ(err.find("cannot load"), std::string::npos) << c.name << ": " << err;
    ExpectEveryKindLoaded(*app, c.name);
    for (int set : sets) {
      EXPECT_NE(app->SharedImages(set)->frameCount, 0u) << c.name << ", set " << set;
      EXPECT_EQ(app->SharedImages(set)->referenceCount, 1) << c.name << ", set " << set;
    }
    ASSERT_EQ(app->soundTable_.count, kSoundCount) << c.name;
    // The headless host has a sound manager (with a silent device): every file decodes.
    ASSERT_NE(app->soundManager_, nullptr) << c.name;
    for (int id = 0; id < kSoundCount; ++id) EXPECT_GE(app->soundTable_.handles[id], 0) << c.name << ", " << id;

    // Raises the quit flag, then pumps messages until the engine reports the end, with a limit in
    // case it never does.
    app->quit_ = true;
    int exitCode = -1;
    int messages = 0;
    while (EnginePumpOne(&exitCode) && messages < 100000) ++messages;
    EngineShutdown();
    host::Shutdown();
    // The host was shut down by hand for the next panel, so the fixture's flag is brought into
    // line.
    hostStarted = false;
  }
}

}  // namespace
