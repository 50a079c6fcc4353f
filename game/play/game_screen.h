// The Quest board screen: one attempt at one stage. It owns the stones, the timer, the
// outline, the particles, the effects and the stage's pictures; it runs the per-tick
// machine (fade-in, play, the Mixer, won, fade-out, the end panel), takes the stylus
// and the keys, draws the board and its HUD, and ends by handing an application
// command to the state machine. The Action board derives from it.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/app/screen_switcher.h"
#include "game/play/matching_board.h"
#include "game/play/stone.h"
#include "game/play/timer_bar.h"

class CBoardEffect;
class CBoardOutline;
class CBoardParticles;
class CGameApp;
class CStream;
class CSurface;
struct SharedImageSet;

// The in-game menu pages the board opens.
enum BoardMenuTable : int {
  kBoardPausePage = 0,  // 151 continue, 187 all sound, 153 audio page, 152 main menu
  kBoardAudioPage = 1,  // 145 sound, 146 volume, 147 music, 148 volume, 211 back
};

// What the board asks of parts of the game that come with their own work: the in-game
// menu pages, the script pop-ups and music. A hook that is not installed does
// nothing, so the board plays without a menu, pop-ups or music until they exist.
struct BoardScreenHooks {
  // A new page of the table as a child of the board, with the table's captions; the
  // board fills in the sound settings. Null when it cannot be made.
  CWidget* (*createMenuPage)(CGameApp& app, CWidget& board, int table) = nullptr;
  // A new pop-up child of the board that has loaded the script; null when it fails.
  CWidget* (*createScriptPopup)(CGameApp& app, CWidget& board, const CString& script) = nullptr;
  // The pop-up's stand-alone flag, which its closing command 1024 carries as p1.
  void (*setPopupStandalone)(CWidget& popup, bool standalone) = nullptr;
  // The program plays the track with CGameApp::PlayMusic.
  void (*playMusic)(CGameApp& app, int track) = nullptr;
};
BoardScreenHooks& InstalledBoardScreenHooks();
void ResetBoardScreenHooks();
// A page of the in-game menu table as the board's child, its sound settings filled in
// and, on the pause page, the continue item focused; null without one.
CWidget* OpenBoardMenuPage(CGameApp& app, CWidget& board, int table);
// One of the game's sounds through the application's sound table; nothing without it.
void PlaySoundOf(CGameApp* app, int soundId);

class CGameScreen : public CWidget, public CMatchingBoard, public CStoneBoard, public CTimeLowListener {
 public:
  static constexpr int kEffectCount = 8;
  static constexpr int kTextEffects = 4;
  static constexpr int kBounceTableSize = 720;
  static constexpr int kBoardImageMargin = 3;
  static constexpr int kFadeStep = 24;
  static constexpr int kWonTicks = 198;
  static constexpr int kWonLeaveTicks = 66;
  static constexpr int kEndCounterLeft = 330;
  static constexpr int kMaxDarkening = 128;
  static constexpr int kMenuButtonId = 149;
  static constexpr int kLastQuestLevel = 125;

  // Shared image sets the board loads and releases.
  static constexpr int kSetMenuButton = 1;
  static constexpr int kSetCursor = 0;
  static constexpr int kSetCrackedCell = 19;
  static constexpr int kSetPowerUpIcons = 23;
  static constexpr int kSetPowerUpLevels = 24;
  static constexpr int kSetBoost = 25;
  static constexpr int kSetPowerUpNames = 26;
  static constexpr int kSetBigTexts = 27;
  static constexpr int kSetUncovered = 28;
  static constexpr int kSetGlow = 29;
  static constexpr int kSetStonesAvailable = 31;

  explicit CGameScreen(CGameApp* application);
  ~CGameScreen() override;

  // ---- the widget's operations
  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // ---- the board's own
  virtual bool NoOverlayOpen();
  void LevelComplete() override;
  void LoseLife() override;
  // The running stage to and from a stream, behind the auto-save's resume header; a
  // state that could not have been saved fails the load.
  virtual bool SaveState(CStream* stream);
  virtual bool LoadState(CStream* stream);
  // The board's part of the application's auto-save: the state while the stage is
  // played, else a resume at the level selector (nothing once the run has ended).
  bool AutoSave();
  // Reads the Quest entry back over the board that Init made.
  bool RestoreAutoSave();

  // ---- what the stones ask of their board
  bool IsActionBoard() const override { return actionFlag_ != 0; }
  std::int8_t TakeWobblePhase() override;
  void OnStoneGone(int cell, int code, std::int32_t centreX, std::int32_t centreY) override;
  void OnMixStoneChanged(CStone* stone) override;
  std::int32_t StoneWeight(int index) const override;
  int WorldStoneColour(int index) const override;
  // The timer's ten-second notice.
  void OnTimeLow() override;

  // ---- set-up
  void SetLevel(int level);
  bool LoadWorldLayout(int world);
  bool LoadLevelFiles(int world, int stage);
  CBoardPiece* CreateStone(int code) override;
  void UpdateTitleText();
  void UpdateLivesText();
  void UpdateScoreText();
  int PickMusicTrack();
  void FillBounceTable();

  // ---- the play loop
  void SweepBoard();
  virtual void LeaveEndScreen();
  void ToggleMenu();
  void OpenMenuIfClosed();
  void OpenPauseMenu();
  void OpenAudioMenu();
  void CloseMenuPage();
  void ShowScript(const CString& name);
  void ShowTutorial(int index) override;
  void ShowIntroScript(int index);
  void ShowNextIntroScript();
  bool HitPowerUpButton(int x, int y) const;
  // The open menu page, else the open pop-up, takes the tick; true when one did.
  bool TickOverlays();
  // The stylus hides the keyboard cursor; the open menu page, else the open pop-up,
  // takes the event. True when one did.
  bool PointerToOverlays(int x, int y, int type);
  // A touch at (dx, dy) from the board's corner: inside width x height it previews or
  // commits that cell, outside it drops the preview.
  void PointAtBoard(int dx, int dy, int type, int width, int height);
  bool TutorialsOn();

  // ---- drawing and the HUD
  void BakeHud();
  // The title, the lives and the Menu button (or on the small display its word) into
  // the back buffer, for the baked HUD.
  void DrawStaticHud();
  void DrawBoardFrame();
  bool BoardFrameCoversTarget(CSurface* target) const;
  void DrawBoard();
  void ComposeBoardBackground();
  void DrawCellOverlays();
  bool IsQuorlCellEdge(int column, int row) const;
  void DrawScoreText();
  void DrawStones();
  void DrawCursor();
  void DrawActiveEffects();
  void DrawPowerUpPanel();
  void DrawAvailableStones();
  void BakeAvailableStones();
  void DrawHighScoreBanner();
  void DrawNoMovesText();
  void ShowMatchCount(int n, int x, int y) override;
  void ShowUncoveredText(int x, int y) override;
  void ShowPowerUpBanner() override;
  void ShowUpgradeBanner() override;
  void FlashQuorlPicture() override;
  void TickEffects();
  void AnimateHud();
  void AnimateIdleStones();
  void FadeEndPanel();
  void StepPicturePulse();
  void CountUpAvailableStones();

  CGameApp* GameApp() const { return app_; }
  CBoardOutline* Outline() const { return outline_; }
  CTimerBar* TimerBar() const { return timerBar_; }
  CWidget* MenuPage() const { return menuPage_; }
  CWidget* Popup() const { return popup_; }
  CWidget* MenuButton() const { return menuButton_; }

  // Fields the board screen adds (the rules' own are in CMatchingBoard).
  CBoardOutline* outline_ = nullptr;
  CTimerBar* timerBar_ = nullptr;
  CBoardParticles* particles_ = nullptr;
  std::int32_t sweepX_ = 0;
  std::int32_t sweepSpeed_ = 0;
  std::int32_t fadeAlpha_ = 0;
  std::int32_t endPanelAlpha_ = 0;
  std::int32_t endPanelDrift_ = 0;
  std::int32_t wonCounter_ = 0;
  std::int32_t endBanner_ = 0;
  CString scoreText_;
  std::int32_t scoreX_ = 0;
  std::int32_t scoreY_ = 0;
  CString titleText_;
  std::int32_t titleX_ = 0;
  std::int32_t titleY_ = 0;
  CString livesText_;
  std::int32_t livesX_ = 0;
  std::int32_t livesY_ = 0;
  CBoardEffect* effects_[kEffectCount] = {};
  std::int32_t nextTextEffect_ = 0;
  std::int32_t nextImageEffect_ = 0;
  std::int32_t boardNumber_ = 0;
  std::int32_t darkening_ = 0;
  std::int16_t upgradeX_ = 0;
  std::int32_t upgradeY_ = 0;
  std::int32_t upgradeRise_ = 0;
  std::int16_t upgradeAlpha_ = 0;
  std::int32_t iconZoom_ = 256;
  std::int16_t bannerX_ = 0;
  std::int16_t bannerY_ = 0;
  std::int16_t bannerAlpha_ = 0;
  CSurface* bannerImage_ = nullptr;
  std::int32_t glowFrame_ = 0;
  std::int32_t waveStep_ = 0;
  std::int32_t availableCounter_ = 0;
  CSurface* stageBackground_ = nullptr;
  CSurface* innerTile_ = nullptr;
  CSurface* spaceBackground_ = nullptr;
  CSurface* boardImage_ = nullptr;
  std::uint8_t boardDirty_ = 1;
  std::uint8_t availableBaked_ = 0;
  CWidget* menuButton_ = nullptr;
  // The world layout block: Menu button x, y; HUD x; score, title y; lives x, y;
  // power-up button x, y; available-stones y; the five available-stone places.
  std::int32_t menuX_ = 0;
  std::int32_t menuY_ = 0;
  std::int32_t hudX_ = 0;
  std::int32_t scoreCentreY_ = 0;
  std::int32_t titleCentreY_ = 0;
  std::int32_t livesCentreX_ = 0;
  std::int32_t livesCentreY_ = 0;
  std::int32_t powerUpX_ = 0;
  std::int32_t powerUpY_ = 0;
  std::int32_t stonesY_ = 0;
  std::int32_t stonePlaceX_[kWorldColourCount] = {};
  CString boardFileName_;
  CSurface* quorlPicture_ = nullptr;
  std::int32_t pictureOffsetX_ = 0;
  std::int32_t pictureOffsetY_ = 0;
  std::int32_t pictureScale_ = 256;
  std::int32_t picturePulse_ = 0;
  std::int32_t pulseStep_ = -4;
  std::int32_t pictureFlash_ = -256;
  CWidget* menuPage_ = nullptr;
  std::int32_t introIndex_ = 0;
  CWidget* popup_ = nullptr;
  std::int32_t wavePosition_ = 0;
  std::int32_t wavePeriod_ = 0;
  std::uint8_t bounceTable_[kBounceTableSize] = {};
  std::int32_t bounceTick_ = 0;
  std::int32_t bounceIndex_ = 0;
  std::int32_t hintTick_ = 0;
  std::int16_t endCounter_ = 0;
  std::uint8_t newHighScore_ = 0;
  std::uint8_t popupSuspended_ = 0;
  CString suspendedScript_;
  std::int32_t boardImageMargin_ = kBoardImageMargin;

 protected:
  // The level's two files into the record; the board's tests read text instead.
  virtual bool ReadLevelFiles(QuestLevel& level);
  // KeyAction 7 in play with no overlay open: the Quest board arms its held power-up.
  virtual void OnPowerUpKey() { ArmHeldPowerUp(); }
  // Init's steps 5 to 11: outline, timer, particles, stage pictures, Menu button,
  // sprite sheets, effects.
  virtual bool LoadStageImages();
  virtual bool LoadQuorlPicture();

  bool CreateMenuButton(int world);
  bool LoadBackgrounds(int world);
  bool LoadSpriteSheets();
  bool CreateEffects();
  bool ScaleQuorlPicture();
  // Init's steps 14 to 17: counters, texts, tables, the baked HUD, fade-in and music.
  void StartStage();

  // The matching rules' hooks.
  int StoneCode(const CBoardPiece* piece) const override;
  int StoneMatchKey(CBoardPiece* piece) override;
  bool IsTagged(const CBoardPiece* piece) const override;
  void SetTagged(CBoardPiece* piece, bool tagged) override;
  void StartStoneDisappear(CBoardPiece* piece, int cell) override;
  int Random() override;
  void PlayGameSound(int soundId) override;
  void AddStageTime(std::int32_t fixedSeconds) override;
  void AddScore(int points) override;
  void OnCellCracked(int x, int y) override;
  void RebuildOutline() override;

  // The play steps after settling or the Mixer; they stop once the stage is decided.
  void RunPlaySteps();
  bool StillPlaying() const { return gameState_ == kGameStatePlay || gameState_ == kGameStateMixer; }
  void BounceDiagonal(int d);
  SharedImageSet* Images(int set) const;
  CSurface* ImageFrame(int set, int frame) const;
  // Frees one frame of a shared set and leaves its slot empty, so that neither the
  // set's other users nor its release draw or free it again.
  void DropSharedFrame(int set, int frame);
  void CentredText(CString& text, std::int32_t* x, std::int32_t* y, int centreX, int centreY, bool big);
  void DrawQuorlPart(int column, int row);
  // The banner image's frame in the power-up name sheet (the last one that matches),
  // 255 for none.
  int BannerFrameIndex() const;
  void ReleaseSheets();

  CGameApp* app_ = nullptr;
  // The sets this board took a reference on, so that it gives back only its own.
  bool heldSets_[48] = {};
};

// The boards' image button: frames 0..2 of a set it never owns (normal, focused,
// pressed; a frame released to save memory is not drawn), placed by its top-left
// corner, 501 and 502 to its parent.
CWidget* CreateBoardImageButton(CWidget* parent, CSurface** frames, int id);

// The screen table's entries for the Quest board and the overlay questions the
// application asks a board screen (the Action board's slot answers the same way).
CWidget* CreateQuestBoardScreen(CGameApp& app, const ScreenArgs& args);
void SetUpQuestBoardScreen(CWidget& screen, const ScreenArgs& args);
void InstallQuestBoardScreen(ScreenHooks& hooks);
