// libFuzzer target: any bytes as a saved Quest board state, loaded over a board made
// as Init makes it (without its pictures). A load either fails or leaves a board that
// plays on and saves again, and the saved state loads once more.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/save_stream.h"
#include "game/play/board_effect.h"
#include "game/play/board_outline.h"
#include "game/play/game_screen.h"
#include "game/play/timer_bar.h"
#include "tests/engine/io/fuzz/fuzz_seeds.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// A stage of world 1 on a 320 x 240 display, as far as its state needs: the cells'
// centres, the timer, the outline and the effects.
class CFuzzBoard : public CGameScreen {
 public:
  explicit CFuzzBoard(CGameApp* app) : CGameScreen(app) {
    SetLevel(3);
    LoadWorldLayout(world_);
    SetBoardGeometry(boardX_, boardY_, app->Layout().Int(kLayoutCellWidth), app->Layout().Int(kLayoutCellHeight));
    timerBar_ = new CTimerBar(app);
    timerBar_->SetTime(60);
    outline_ = new CBoardOutline(app);
    for (int i = 0; i < kEffectCount; ++i) {
      effects_[i] = i < kTextEffects ? static_cast<CBoardEffect*>(new CFloatingText(app)) : new CFadingImage(app);
    }
    for (int r = 2; r < 10; ++r) {
      for (int c = 2; c < 12; ++c) board_[r][c] = BoardCell{1, static_cast<std::uint8_t>(r % 3), 0, 0};
    }
    CreateStonesFromBoard();
    gameState_ = kGameStatePlay;
  }
};

struct Fixture {
  Fixture() {
    app.SetRoot(&app);
    app.AcceptScreen(320, 240);
    app.CreateOptions();
    app.options_->ResetDefaults();
    app.GameOptions()->AddProfile();
    app.Run() = GameRun{kRunModeQuest, 3, 0, 3, 0};
  }
  CGameApp app;
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

std::string Saved(CGameScreen& board) {
  CGrowableStream stream;
  if (!board.SaveState(&stream)) return std::string();
  return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<std::size_t>(stream.Tell()));
}

bool Load(CGameScreen& board, const std::uint8_t* data, std::size_t size) {
  CGrowableStream stream;
  stream.Write(data, static_cast<int>(size));
  stream.Seek(0, kSeekFromStart);
  return board.LoadState(&stream);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("QUORL_FUZZ_SEEDS");
  if (folder == nullptr) return 0;
  Fixture& f = Shared();
  CFuzzBoard board(&f.app);
  WriteSeed(folder, "play.state", Saved(board));
  board.armedPowerUp_ = kPowerUpMixer;
  board.powerUpLevel_ = 2;
  board.SelectCell(5, 5, false);
  for (int i = 0; i < 3; ++i) board.Tick();
  WriteSeed(folder, "mixer.state", Saved(board));
  board.heldPowerUp_ = kPowerUpPaint;
  board.ShowPowerUpBanner();
  WriteSeed(folder, "banner.state", Saved(board));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture& f = Shared();
  f.app.Run() = GameRun{kRunModeQuest, 3, 0, 3, 0};
  CFuzzBoard board(&f.app);
  if (!Load(board, data, size)) return 0;
  for (int i = 0; i < 4; ++i) board.Tick();
  if (board.gameState_ > kGameStateFadeIn) return 0;
  const std::string again = Saved(board);
  Check(!again.empty());
  CFuzzBoard copy(&f.app);
  Check(Load(copy, reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
  return 0;
}
