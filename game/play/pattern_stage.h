// The pattern stage: every fifth Quest stage. The four quarters of the stage's picture
// lie around the middle of the playfield, a melody is shown by lighting them one after
// another, and the player repeats it by tapping them or with the direction keys. After
// the last melody, or the third failure, the pieces fly together into the picture and
// the run goes on to the world map.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/app/screen_switcher.h"
#include "game/play/board_hud.h"
#include "game/play/pattern_section.h"
#include "game/play/timer_bar.h"

class CFloatingText;
class CGameApp;
class CSurface;

enum PatternState : std::uint8_t {
  kPatternPlay = 0,
  kPatternNotePlayed = 1,
  kPatternWatchBanner = 2,
  kPatternDemonstration = 3,
  kPatternBeginBanner = 4,
  kPatternTryAgainBanner = 5,
  kPatternRestartBanner = 6,
  kPatternFadeIn = 7,
  kPatternJoining = 8,
  kPatternFadeOut = 9,
};

class CPatternStage : public CWidget, public CTimeLowListener {
 public:
  static constexpr int kScoreTexts = 8;
  static constexpr int kFadeStep = 24;
  static constexpr int kHighlightFull = 130;
  static constexpr int kHighlightStep = 5;
  static constexpr int kDemoPeak = 235;
  static constexpr int kBannerGrow = 10;
  static constexpr int kBannerShrink = -20;
  static constexpr int kBannerTop = 300;
  static constexpr int kJoinMoveTicks = 66;
  static constexpr int kJoinEndTick = 132;
  static constexpr int kJoinSoundTick = 33;
  static constexpr int kMaxFailures = 3;
  static constexpr int kAlphaHit = 170;
  static constexpr int kLastQuestLevel = 125;
  static constexpr int kMusicTrack = 6;
  static constexpr int kEndBanner = 3;  // big-texts frame: pattern complete
  // The Quest board's Menu button id: every board screen's Menu button is the same.
  static constexpr int kMenuButtonId = 149;

  explicit CPatternStage(CGameApp* application);
  ~CPatternStage() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;
  virtual bool NoOverlayOpen();
  void OnTimeLow() override {}

  void SetLevel(int level);
  bool LoadWorldLayout(int world);
  // The stage's section into the record; false when the parameter file cannot be opened.
  virtual bool ReadLevelFile(int world, int stage);
  bool LoadPieceImages();
  void PlayPiece(int piece, bool previewOnly);
  void CheckNote();
  int HitPiece(int x, int y) const;
  void SetTime();
  void ResetBanner();
  void GrowBanner();
  bool BannerDone() const { return bannerSize_ == 0 && bannerStep_ < 0; }
  void ShowScore(int points, int x, int y);
  void BankPendingPoints();
  void BankLevelPoints();
  void ClearPendingPoints() { pendingPoints_ = 0; }
  void Complete();
  void ShowScript(const CString& name);
  void ShowNextScriptIfAny();
  void ToggleMenu();
  void OpenMenuIfClosed();
  void OpenPauseMenu();
  void OpenAudioMenu();
  void CloseMenu();
  bool AutoSave();
  bool RestoreAutoSave();

  // What tests read.
  int State() const { return state_; }
  const PatternSection& Section() const { return section_; }
  int CurrentCombination() const { return combination_; }
  int CurrentNote() const { return note_; }
  int Highlight() const { return highlight_; }
  int PressedPiece() const { return pressedPiece_; }
  int PendingPoints() const { return pendingPoints_; }
  int LevelPoints() const { return levelPoints_; }
  int Failures() const { return failures_; }
  bool InputAllowed() const { return inputAllowed_ != 0; }
  int BannerSize() const { return bannerSize_; }
  const CString& ScoreText() const { return scoreText_; }
  CTimerBar* TimerBar() const { return timerBar_; }
  CWidget* MenuPage() const { return menuPage_; }
  CWidget* Popup() const { return popup_; }
  CWidget* MenuButton() const { return menuButton_; }
  CFloatingText* ScoreEffect(int i) const { return i >= 0 && i < kScoreTexts ? scoreTexts_[i] : nullptr; }
  CSurface* PieceImage(int i) const { return i >= 0 && i < kPatternPieces ? pieceImages_[i] : nullptr; }
  std::int32_t PieceX(int i) const { return pieceX_[i]; }
  std::int32_t PieceY(int i) const { return pieceY_[i]; }
  int FadeAlpha() const { return fadeAlpha_; }

 protected:
  // Virtual so that a test can hear what would play.
  virtual void PlaySound(int soundId);
  void UpdateScoreText();
  void CentredText(const CString& text, std::int32_t* x, std::int32_t* y, int centreX, int centreY, bool big);
  bool CreateHud();
  void DrawPieces();
  void DrawBanner();
  void Judge(bool expired);
  void StepEndPanel();
  void TickDemonstration();

  CGameApp* app_ = nullptr;
  std::uint8_t state_ = kPatternFadeIn;
  std::int32_t world_ = 0;
  std::int32_t stage_ = 0;
  WorldHudPlaces hud_;  // the board's corner, the Menu button and the HUD texts' centres
  std::int32_t boardWidth_ = 0;
  std::int32_t boardHeight_ = 0;
  CString scoreText_;
  std::int32_t scoreX_ = 0, scoreY_ = 0;
  CString titleText_;
  std::int32_t titleX_ = 0, titleY_ = 0;
  CString livesText_;
  std::int32_t livesX_ = 0, livesY_ = 0;
  std::int32_t fadeAlpha_ = 0;
  std::int32_t endPanelAlpha_ = 0;
  std::int32_t endPanelDrift_ = 0;
  std::int32_t endBanner_ = 0;
  CSurface* stageBackground_ = nullptr;
  CSurface* spaceBackground_ = nullptr;
  CWidget* menuPage_ = nullptr;
  CWidget* menuButton_ = nullptr;
  CTimerBar* timerBar_ = nullptr;
  CFloatingText* scoreTexts_[kScoreTexts] = {};
  std::int32_t scoreTextIndex_ = 0;
  PatternSection section_;
  std::int32_t combination_ = 0;
  std::int32_t note_ = 0;
  CSurface* pieceImages_[kPatternPieces] = {};
  std::int32_t pieceX_[kPatternPieces] = {};
  std::int32_t pieceY_[kPatternPieces] = {};
  std::int32_t velocityX_[kPatternPieces] = {};
  std::int32_t velocityY_[kPatternPieces] = {};
  std::int32_t joinTicks_ = 0;
  std::int32_t failures_ = 0;
  std::uint8_t inputAllowed_ = 0;
  std::int32_t demoCounter_ = 0;
  std::int32_t bannerSize_ = 0;
  std::int32_t bannerStep_ = 0;
  std::int32_t highlight_ = 0;
  std::int32_t pressedPiece_ = -1;
  std::int32_t pendingPoints_ = 0;
  std::int32_t levelPoints_ = 0;
  std::int32_t introIndex_ = -1;
  CWidget* popup_ = nullptr;
  std::uint8_t scriptSuspended_ = 0;
  CString scriptName_;
  CString bannerTexts_[3];
  bool heldSets_[2] = {};  // the Menu button's and the big texts' image sets
};

// The screen table's entries for the pattern stage; installed after the Quest board's,
// whose overlay hooks it extends to its own slot.
void InstallPatternStageScreen(ScreenHooks& hooks);
