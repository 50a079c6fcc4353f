// A Quest stage's music in the real game: the program's screen table, the generated
// archives, the real loading screen and the warp aid into stage 1-1, and the real sound
// kit mixing into the silent output, so the test hears what a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "engine/sound/sound_manager.h"
#include "frontend/screen_table.h"
#include "game/app/game_options.h"
#include "game/app/game_settings.h"
#include "game/play/game_screen.h"
#include "host/sound_kit.h"
#include "tests/frontend/real_game_fixture.h"

namespace {

constexpr int kSecond = 11025;  // output frames
constexpr int kItemMusic = 147;
constexpr int kItemMuteAll = 187;
constexpr int kItemMusicVolume = 148;

host::CNullSoundOutput*& Sink() {
  static host::CNullSoundOutput* sink = nullptr;
  return sink;
}

// The host's kit with an output the test can mix; it outlives every application.
host::CSoundKit& HeardKit() {
  static host::CSoundKit kit([] {
    Sink() = new host::CNullSoundOutput();
    return Sink();
  });
  return kit;
}

// Start-up finds the manager there and initialises it as its own.
class CHeardGameApp : public CRealGameApp {
 public:
  CHeardGameApp() { soundManager_ = new (std::nothrow) CSoundManager(this, &HeardKit()); }
};

CApplication* MakeHeardGameApp() { return new (std::nothrow) CHeardGameApp(); }

class BoardMusicTest : public RealGameFixture {
 protected:
  void SetUp() override {
    RealGameFixture::SetUp();
    ResetBoardScreenHooks();
    InstallScreens();
    config.warpWorld = 1;
    config.warpStage = 1;
    config.device.panelWidth = 320;
    config.device.panelHeight = 240;
    config.device.rotation = 0;
    StartHost();
    testing::internal::CaptureStderr();
    const bool started = EngineStart(0, host::kShowNormal, MakeHeardGameApp);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << err;
    started_ = true;
    ASSERT_NE(Sink(), nullptr) << "start-up opened the kit's device";
    for (int frame = 0; frame < 400 && (Board() == nullptr || Board()->gameState_ != kGameStatePlay); ++frame) {
      App()->Frame();
    }
    ASSERT_NE(Board(), nullptr);
  }
  void TearDown() override {
    RealGameFixture::TearDown();
    Sink() = nullptr;
    ResetBoardScreenHooks();
  }

  CGameScreen* Board() { return static_cast<CGameScreen*>(App()->Screen(kSlotQuestBoard)); }
  CGameOptions& Options() { return *App()->GameOptions(); }
  int Heard() {
    const std::vector<std::int16_t> samples = Sink()->Mix(kSecond);
    int peak = 0;
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }
  void Click(int item) { Board()->OnCommand(nullptr, kCmdButtonClicked, item, 0); }
  bool PlayingAStageTrack() { return App()->MusicOrder() >= 2 && App()->MusicOrder() <= 6; }
};

TEST_F(BoardMusicTest, TheStagePlaysItsMusicAndTheSwitchesStopAndRestartIt) {
  ASSERT_TRUE(Options().musicOn_);
  EXPECT_TRUE(PlayingAStageTrack()) << "order " << App()->MusicOrder();
  EXPECT_GT(Heard(), 0) << "the stage's music is heard";

  const int first = App()->MusicOrder();
  Click(kItemMusic);
  EXPECT_FALSE(Options().musicOn_);
  EXPECT_EQ(Heard(), 0) << "the music switch silences it";
  Click(kItemMusic);
  EXPECT_TRUE(Options().musicOn_);
  EXPECT_TRUE(PlayingAStageTrack());
  EXPECT_NE(App()->MusicOrder(), first) << "switched on again, another of the stage tracks starts";
  EXPECT_GT(Heard(), 0);

  Click(kItemMuteAll);
  EXPECT_EQ(Heard(), 0) << "all sound off";
  Click(kItemMuteAll);
  EXPECT_GT(Heard(), 0) << "all sound on again";

  // The volume slider while the music plays keeps the track that plays.
  const int playing = App()->MusicOrder();
  Board()->OnCommand(nullptr, kCmdSliderChanged, kItemMusicVolume, 0);
  EXPECT_EQ(Options().musicVolume_, 0);
  Sink()->Mix(kSecond / 10);  // the module takes a new volume from its next tick on
  EXPECT_EQ(Heard(), 0) << "volume 0 is silent";
  Board()->OnCommand(nullptr, kCmdSliderChanged, kItemMusicVolume, 100);
  EXPECT_EQ(App()->MusicOrder(), playing);
  EXPECT_GT(Heard(), 0);
}

}  // namespace
