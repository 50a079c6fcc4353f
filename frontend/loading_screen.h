// The first screen of every run: a background, a progress bar with a pulsing shine and
// "Loading", while the application's resource list is built one item a tick (one piece
// of each factory kind, then the 28 sounds). It then fades to white and reports that
// loading is done.
#pragma once

#include <cstdint>

#include "engine/ui/widget.h"
#include "game/app/screen_switcher.h"
#include "game/play/board_piece.h"

class CGameApp;
class CSoundGroup;
class CSurface;

class CLoadingScreen : public CWidget {
 public:
  static constexpr int kProgressImageSet = 34;
  static constexpr int kShineLowest = -64;
  static constexpr int kShineStep = 36;
  static constexpr int kFadeStep = 24;

  explicit CLoadingScreen(CGameApp& application);
  ~CLoadingScreen() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  void SetRect(int x, int y, int width, int height) override;
  // Input during loading changes nothing.
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  static int ItemCount() { return CPieceFactory::KindCount(); }
  static int StepCount();

  int StepsDone() const { return steps_; }
  int ShineOffset() const { return shineOffset_; }
  int FadeAlpha() const { return fadeAlpha_; }
  CSoundGroup* SoundGroup() const { return soundGroup_; }
  // True once loading has ended: the command is sent, or an item failed.
  bool Ended() const { return ended_; }

 protected:
  // A new, uninitialised item of the kind; null when none can be made.
  virtual CBoardPiece* MakeItem(int kind);

 private:
  void LoadStep();
  // An item that cannot be initialised stops the game: without its images the screens
  // after this one cannot work.
  void FailItem(CBoardPiece* item, int kind);
  bool LoadPictures();

  CGameApp& app_;
  CSurface* background_ = nullptr;
  CSurface* shine_ = nullptr;
  CPieceFactory factory_;
  std::int32_t steps_ = 0;
  CSoundGroup* soundGroup_ = nullptr;  // owned by the application's resource list
  bool firstTick_ = true;
  std::int32_t shineOffset_ = kShineLowest;
  std::int32_t shineStep_ = kShineStep;
  std::int32_t fadeAlpha_ = 0;
  bool ended_ = false;
  // Whether this screen holds a reference on the progress bar's set.
  bool barHeld_ = false;
};

// The screen class of the loading slot.
CWidget* CreateLoadingScreen(CGameApp& application, const ScreenArgs& args);
