// The Action board: ten columns, twelve rows, a spawn timer that brings a new row of
// random stones in at a fixed interval, no goal cells and no picture. A level is won
// when its rows have all come in, a life is lost when a row is due on a full stack,
// removed stones score by group size, and every fifth stage is a bonus board cleared
// against a countdown. Emptied columns close by sliding the outer ones inwards.
// Matching, power-up areas, gravity of one column, effects and the in-game menu are
// the Quest board's.
#pragma once

#include <cstdint>

#include "engine/graphics/frame_strip.h"
#include "engine/io/string.h"
#include "game/play/action_level.h"
#include "game/play/game_screen.h"

class CStream;
class CSurface;

class CActionScreen : public CGameScreen {
 public:
  static constexpr int kPushButtonId = 229;
  static constexpr int kCeilingTicks = 33;
  static constexpr int kCeilingFreeRows = 2;
  static constexpr int kInitialRows = 4;
  static constexpr int kEndPromptTicks = 66;
  static constexpr int kEndCounterHeld = 329;
  static constexpr int kEndLeaveFrom = 67;
  static constexpr int kSummaryLines = 8;
  static constexpr int kBannerLifeLost = 1;
  static constexpr int kBannerGameOver = 2;
  static constexpr int kBannerLevelComplete = 4;
  static constexpr int kSaveFieldsSize = 1 + 7 * 4;
  static constexpr int kAutoSaveSize = 10000;

  explicit CActionScreen(CGameApp* application);
  ~CActionScreen() override;

  // ---- the widget's operations
  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnPointer(int x, int y, int type) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // ---- the board's own
  CBoardPiece* StoneAtCell(int column, int row) override;
  CBoardPiece* StoneAtPoint(std::int32_t x, std::int32_t y) override;
  void AddMatchReward(int x, int y, int removed, int cracked, bool powerUpUsed) override;
  void LevelComplete() override;
  void LoseLife() override;
  bool SaveState(CStream* stream) override;
  bool LoadState(CStream* stream) override;
  // The Action part of the saved board, after the base's part; nothing in the
  // fade-in. False when a value is not written or read whole, or is out of range.
  bool SaveActionFields(CStream* stream, int savedGameState) const;
  bool LoadActionFields(CStream* stream, int savedGameState);

  // The run's auto-save: in play, the board with its state; after the level, the run
  // alone (the level starts afresh on resume); after the run, nothing.
  bool AutoSave();
  bool RestoreAutoSave();

  // ---- set-up (Init's steps; tests run them one by one)
  // The level record into the board: weights, rows, interval, countdown, the bonus
  // board's cells.
  void ApplyActionLevel(const ActionLevel& level);
  // Geometry of the world's block: centres for 15 columns and 12 rows.
  bool SetUpGeometry();
  void SetupBoardCells();
  bool FillInitialRows();
  bool CreatePushButton();
  bool CreateHud();
  void DrawBoardArea();
  void StartSpawnTimer();

  // ---- spawning and rows
  CBoardPiece* SpawnRandomPiece();
  CBoardPiece* PieceForSpawnIndex(int index);
  static int PowerUpKindForCode(int code);
  void OnSpawnTimer();
  void TickTimer();
  void ApplyPendingRows();
  void PushRow();
  void AddTopRow();
  // True while something still moves.
  bool Settle();
  bool CloseGapsLeft() { return CloseGaps(-1); }
  bool CloseGapsRight() { return CloseGaps(1); }
  int StackHeight();
  void CeilingWarning();
  // Push button and KeyAction 7: a row now, while at least two rows are free; never
  // on a bonus board.
  void PushNow();

  // ---- play
  bool SelectCell(int column, int row, bool previewOnly) override;
  void TickStones();
  void ClearAllStones();
  void CheckBonusCleared();
  bool CheckNoMoves();
  void LeaveEndScreen() override;

  // ---- texts and drawing
  void UpdateMatchedText();
  void UpdateLinesLeftText();
  void BuildSummaryText();
  void DrawCounterTexts();
  void DrawLevelSummary();
  void DrawNoMovesText();
  void DrawEndBanner();

  CWidget* PushButton() const { return pushButton_; }
  CSurface* ComposedBackground() const { return composedBackground_; }

  // Fields the Action board adds.
  std::uint8_t bonus_ = 0;
  std::uint8_t rowVariant_ = kRowVariantPush;
  std::int32_t goldenWeight_ = 0;
  std::int32_t crunchWeight_ = 0;
  std::int32_t squishWeight_ = 0;
  std::int32_t rowsToSpawn_ = 0;
  std::int32_t spawnInterval_ = 0;  // 8.8 seconds
  std::int32_t spawnWeights_[kSpawnIndexCount] = {};
  std::int32_t linesCleared_ = 0;
  std::uint8_t alternation_ = 0;
  std::int32_t stonesMatched_ = 0;
  std::int32_t linesLeft_ = 0;
  std::uint8_t topRowPending_ = 0;
  std::uint8_t pushPending_ = 0;
  std::int32_t levelPoints_ = 0;
  std::int32_t ceilingCounter_ = 0;
  std::uint8_t rowsMoving_ = 0;
  std::int32_t actionBoardWidth_ = 0;
  std::int32_t actionBoardHeight_ = 0;
  CString matchedText_;
  std::int32_t matchedX_ = 0;
  std::int32_t matchedY_ = 0;
  CString linesLeftText_;
  std::int32_t linesLeftX_ = 0;
  std::int32_t linesLeftY_ = 0;
  std::int32_t emptyRowsBonus_ = 0;
  CString summaryLabels_[kSummaryLines];
  CString summaryValues_[kSummaryLines];
  std::int32_t summaryLabelX_[kSummaryLines] = {};
  std::uint8_t newWorld_ = 0;
  CWidget* pushButton_ = nullptr;
  // Our own: the weight sum in 1/256 steps, the bonus countdown in whole seconds and
  // the picture the HUD is composed into.
  std::int64_t weightSum_ = 0;
  std::int32_t bonusSeconds_ = 0;
  CSurface* composedBackground_ = nullptr;
  SharedImageSet pushImages_;

 protected:
  void OnPowerUpKey() override { PushNow(); }
  // The level's files into the record; tests read text instead.
  virtual bool ReadActionLevelFiles(ActionLevel& level);
  // Init's images: outline, timer bar, backgrounds, Menu button, sheets, effects.
  virtual bool LoadActionImages();

 private:
  // side -1: the left half closes rightwards; 1: the right half leftwards.
  bool CloseGaps(int side);
  void CounterTextPosition(const CString& text, int layoutY, std::int32_t* x, std::int32_t* y);
  void SetCounterTexts();
  bool LevelDecided() const { return gameState_ != kGameStatePlay; }
};

// The screen table's entry for the Action board.
CWidget* CreateActionBoardScreen(CGameApp& app, const ScreenArgs& args);
void InstallActionBoardScreen(ScreenHooks& hooks);
