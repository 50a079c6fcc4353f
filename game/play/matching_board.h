// The rules of a board of stones: which stone lies on a cell, what a tap takes (a
// touching group of one colour, the stones of a tapped colour, an armed power-up's
// area), how a removal cracks goal cells and pays in time and score, gravity and the
// refill, spreading obsidian, the Mixer and Paint, power-up awards, the hint, the
// no-moves check and the keyboard cursor's searches.
//
// The board screens derive from it and answer its hooks: the stone classes, sounds,
// random numbers and what the player sees. Tests drive it with stones of their own, so
// the rules run without a window, an archive or a clock.
#pragma once

#include <cstdint>

#include "game/play/board_file.h"
#include "game/play/board_piece.h"
#include "game/play/quest_level.h"
#include "game/play/resource_group.h"
#include "game/play/stone.h"

// The kinds of power-up a board holds or arms; -1 none. 6 is unused: armed, it acts as
// a plain tap. The Quest board awards 0..5, the Action board's stones arm 0, 1, 3, 7, 8.
enum PowerUpKind : int {
  kPowerUpNone = -1,
  kPowerUpRow = 0,
  kPowerUpColumn = 1,
  kPowerUpColorPick = 2,
  kPowerUpFlashbomb = 3,
  kPowerUpPaint = 4,
  kPowerUpMixer = 5,
  kPowerUpCrunch = 7,
  kPowerUpSquish = 8,
};

// The board screen's per-tick machine.
enum BoardGameState : int {
  kGameStatePlay = 0,
  kGameStateMixer = 1,   // stones travel to their new cells; taps are ignored
  kGameStateFadeIn = 2,
  kGameStateWon = 3,
  kGameStateFadeOut = 4,
  kGameStateEnded = 5,   // life lost or game over: the end panel waits for the player
};

// One stone on its way in the Mixer's animation; positions 8.8.
struct MixerMove {
  CBoardPiece* stone;
  std::int32_t stepX;
  std::int32_t stepY;
  std::int32_t targetX;
  std::int32_t targetY;
};

// The five stone colours (codes 0..7) of world 1..5, i 0..4; -1 outside the table.
int WorldStoneColour(int world, int i);

// Floor of value / divisor for a positive divisor, also for negative values.
inline int FloorDiv(int value, int divisor) {
  const int q = value / divisor;
  return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

class CMatchingBoard {
 public:
  // Tutorials the awards show.
  static constexpr int kTutorialLevelUp = 0;
  static constexpr int kTutorialLineBlast = 2;
  static constexpr int kTutorialMixer = 3;
  static constexpr int kTutorialPaint = 4;

  static constexpr int kRandMax = 32767;
  static constexpr int kNoMovesIdleTicks = 132;
  static constexpr int kActionColumns = 10;
  static constexpr int kShuffleRingSize = 100;
  static constexpr int kReciprocalCount = 32;

  CMatchingBoard();
  virtual ~CMatchingBoard();
  CMatchingBoard(const CMatchingBoard&) = delete;
  CMatchingBoard& operator=(const CMatchingBoard&) = delete;

  // ---- set-up
  // Top-left pixel of cell (0, 0) and the cell size: the centre tables, the board's
  // size and the inverse cell sizes.
  void SetBoardGeometry(int boardX, int boardY, int cellWidth, int cellHeight);
  // 8.8 pixels a tick that a stone falls.
  void SetFallSpeed(std::int32_t speed) { fallSpeed_ = speed; }
  // The cells, parameters and derived weights of a read level, for world 1..5.
  void ApplyLevelRecord(const QuestLevel& level);
  // A stone for every present cell (the file's content, or a random stone for 128 and
  // more); false, the list emptied, when a present cell gets none.
  bool CreateStonesFromBoard();
  int CountQuorlCells() const;
  void BuildReciprocals();
  void SeedShuffleRing();

  // ---- stones on cells
  // The first live piece whose centre x is x and whose centre y lies within half a cell.
  virtual CBoardPiece* StoneAtPoint(std::int32_t x, std::int32_t y);
  virtual CBoardPiece* StoneAtCell(int column, int row);
  static bool IsLive(const CBoardPiece* piece) { return piece != nullptr && !piece->IsDead(); }
  static bool IsFree(const CBoardPiece* piece) {
    return piece != nullptr && !piece->HasFlag(kPieceDead | kPieceDisappearing);
  }
  // Board pixel (relative to the board's corner) to column and row; negative pixels
  // give negative cells.
  int XToColumn(int x) const;
  int YToRow(int y) const;
  bool InBoard(int column, int row) const {
    return column >= 0 && column < kBoardColumns && row >= 0 && row < kBoardRows;
  }

  // ---- stones by code
  // The stone for a board code with the board's flags; null for nothing (12) or an
  // unknown code.
  CBoardPiece* StoneForBoardCode(int boardCode);
  // A weighted random board code's stone; null when no weight is positive.
  CBoardPiece* PickRandomStone();
  // The code is one of the world's colours and that colour cracks goal cells.
  bool IsCrackingColour(int code) const;

  // ---- taps
  // The Action board selects by its own rules (its stones arm their power-ups).
  virtual bool SelectCell(int column, int row, bool previewOnly);
  bool ApplyPowerUp(int code, int column, int row, int* count);
  void ClearTags();
  bool ResolveTaggedStones(int count);
  // Time for the stones removed and 20 points for each goal cell cracked.
  virtual void AddMatchReward(int x, int y, int removed, int cracked, bool powerUpUsed);
  int CountGroup(int code, int column, int row);
  bool TagGroup(int column, int row, int* count);
  bool TagColourStoneArea(int column, int row, int* count);
  bool TagRowArea(int row, int* count);
  bool TagColumnArea(int column, int* count);
  bool TagColorPickArea(int code, int column, int row, int* count);
  bool TagFlashbombArea(int column, int row, int* count);
  bool TagPaintArea(int code, int column, int row, int* count);
  bool TagMixerArea(int column, int row, int* count);
  bool TagCrunchArea(int column, int row, int* count);
  bool TagSquishArea(int column, int row, int* count);

  // ---- power-ups
  void ArmHeldPowerUp();
  void CountTowardPowerUp(int n);
  int PickPowerUpKind();
  bool StartMixer(int column, int row, int count);
  void TickMixer();
  void ApplyPaint(int code);
  void FreeMixerMoves();

  // ---- consequences over the ticks
  // A stone finished disappearing over the cell (row * 16 + column).
  void OnStoneGone(int cell, int code, std::int32_t x, std::int32_t y);
  void OnMixStoneChanged(CBoardPiece* stone);
  void UpdateGoalCells();
  void Settle();
  bool DropColumn(int column);
  bool RefillColumn(int column);
  void RemoveDeadPieces();
  void RequestSettle() { settlePending_ = 1; }
  void SettleDone();
  void SpreadObsidian();
  bool SpreadObsidianFrom(std::int32_t x, std::int32_t y);

  // ---- hint and no moves
  void FindAnyGroup();
  int TagGroupFill(int code, int column, int row, bool flagMode);
  bool CheckNoMoves();
  bool ScanNoMoves();
  bool ColumnHasGroup(int column);
  void ResetIdle() {
    idleCounter_ = 0;
    scanColumn_ = 0;
  }

  // ---- the keyboard cursor's searches: the found cell, or (-1, -1)
  bool CellPresent(int column, int row, int* outColumn, int* outRow) const;
  void CursorLeft(int column, int row, int* outColumn, int* outRow) const;
  void CursorRight(int column, int row, int* outColumn, int* outRow) const;
  void CursorUp(int column, int row, int* outColumn, int* outRow) const;
  void CursorDown(int column, int row, int* outColumn, int* outRow) const;
  // From the middle of the board; shown from the start only without a stylus.
  void PlaceCursor();

  // ---- what a stage's end does (the screens decide)
  virtual void LevelComplete() {}
  virtual void LoseLife() {}

  // ---- accessors
  BoardCell& Cell(int row, int column) { return board_[row][column]; }
  const BoardCell& Cell(int row, int column) const { return board_[row][column]; }
  CPieceList& Stones() { return stones_; }
  std::int32_t ColumnCentre(int column) const { return columnCentres_[column]; }
  std::int32_t RowCentre(int row) const { return rowCentres_[row]; }
  int Columns() const { return actionFlag_ != 0 ? kActionColumns : kBoardColumns; }

  // Fields.
  std::uint32_t actionFlag_ = 0;
  std::int8_t gameState_ = kGameStatePlay;
  std::int32_t world_ = 0;
  std::int32_t stage_ = 0;
  CPieceList stones_;
  BoardCell board_[kBoardRows][kBoardStride] = {};
  std::int32_t columnCentres_[kBoardColumns] = {};
  std::int32_t rowCentres_[kBoardRows] = {};
  std::int32_t boardX_ = 0;
  std::int32_t boardY_ = 0;
  std::int32_t boardWidth_ = 1;
  std::int32_t boardHeight_ = 1;
  std::int32_t cellWidth_ = 1;
  std::int32_t cellHeight_ = 1;
  std::int32_t previewColumn_ = -1;
  std::int32_t previewRow_ = -1;
  std::uint8_t visited_[kBoardRows][kBoardStride] = {};
  std::int32_t reciprocals_[kReciprocalCount] = {};
  MixerMove* mixerMoves_ = nullptr;
  std::int32_t mixerMoveCount_ = 0;
  std::uint8_t shuffleRing_[kShuffleRingSize] = {};
  std::int8_t ringIndex_ = 0;
  std::int16_t goalCounter_ = 0;
  QuestLevelParams params_;
  QuestLevelDerived derived_;
  std::int32_t spreadCountdown_ = 0;
  std::int8_t heldPowerUp_ = kPowerUpNone;
  std::int8_t powerUpLevel_ = 0;
  std::int32_t powerUpCounter_ = 0;
  std::int8_t armedPowerUp_ = kPowerUpNone;
  std::uint8_t wonByGold_ = 0;
  std::uint8_t noMoves_ = 0;
  std::int32_t inverseCellWidth_ = 0;
  std::int32_t inverseCellHeight_ = 0;
  std::uint8_t pickSoundToggle_ = 0;
  std::int32_t idleCounter_ = 0;
  std::int32_t scanColumn_ = 0;
  std::uint8_t settlePending_ = 1;
  std::int8_t nextWobblePhase_ = 0;
  std::uint8_t cursorShown_ = 0;
  std::int32_t cursorColumn_ = -1;
  std::int32_t cursorRow_ = -1;
  std::int32_t fallSpeed_ = 0;

 protected:
  // ---- hooks the board screen answers
  // A new stone of the code, initialised; null for 255 or a failure.
  virtual CBoardPiece* CreateStone(int code) = 0;
  virtual int StoneCode(const CBoardPiece* piece) const = 0;
  // The colour a tapped colour or mix stone stands for; -1 never.
  virtual int StoneMatchKey(CBoardPiece* piece) = 0;
  virtual bool IsTagged(const CBoardPiece* piece) const = 0;
  virtual void SetTagged(CBoardPiece* piece, bool tagged) = 0;
  // Starts the removal; cell -1 cracks nothing.
  virtual void StartStoneDisappear(CBoardPiece* piece, int cell) = 0;
  // 0..32767.
  virtual int Random() = 0;
  virtual void PlayGameSound(int soundId) { (void)soundId; }
  // Time (8.8 seconds) and points that a removal earns.
  virtual void AddStageTime(std::int32_t fixedSeconds) { (void)fixedSeconds; }
  virtual void AddScore(int points) { (void)points; }
  // What the player sees; pixels.
  virtual void ShowMatchCount(int n, int x, int y) {
    (void)n;
    (void)x;
    (void)y;
  }
  virtual void ShowUncoveredText(int x, int y) {
    (void)x;
    (void)y;
  }
  virtual void FlashQuorlPicture() {}
  virtual void ShowPowerUpBanner() {}
  virtual void ShowUpgradeBanner() {}
  virtual void ShowTutorial(int index) { (void)index; }
  // A cell lost a layer under a stone at (x, y) pixels.
  virtual void OnCellCracked(int x, int y) {
    (void)x;
    (void)y;
  }
  virtual void RebuildOutline() {}
  // Whether the device has no stylus, so that the cursor shows from the start.
  virtual bool CursorShownAtStart() const;

  // r(n) = rand() * n / 32767 worked in 64 bits: 0..n, n only for 32767.
  int RandomBelowOrAt(int n);
  void ClearVisited();
  // Sound of the armed kind for a removal.
  int RemovalSound() const;
  // The cells of the band of rows lo..hi (or columns) in 8.8: [low, high).
  void RowBand(int lo, int hi, std::int32_t* low, std::int32_t* high) const;
  void ColumnBand(int lo, int hi, std::int32_t* low, std::int32_t* high) const;
  bool TagMaskedArea(int kind, int code, int column, int row, int* count);
  bool TakenByArea(int kind, int tappedCode, CBoardPiece* piece);
  void TagForArea(CBoardPiece* piece, bool areaFlag);
  bool InMixerArea(const CBoardPiece* piece, int column, int row, int radius) const;
};
