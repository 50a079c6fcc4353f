// A board of the matching rules built from text, with stones of its own: every hook is
// recorded (sounds, time, score, banners, cracks, wins and losses) and the random
// numbers come from a script, so the rules run with no application at all.
//
// Stone rows, one character a cell, 15 cells at most (a missing cell is no cell):
//   '0'..'7' plain stone of that code    'A'..'H' colour stone 8..15
//   'M' colour-mix stone (16)            'O' obsidian (17)   'S' spreading obsidian (18)
//   'P' peg (19)                         '$' gold (20)       '!' power-up stone (21)
//   '.' a cell without a stone           ' ' or 'x' no cell
// Pictures show tagged stones in lower case, '*' for a digit and '&' for gold.
// Cell rows (optional, same layout): '.' as the stone rows say, '1'..'9' a normal cell
// with layers, 'q' a quorl cell without layers, 'a'..'i' a quorl cell with 1..9 layers.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "game/play/matching_board.h"

class CAsciiBoard;

class CTestStone : public CBoardPiece {
 public:
  static constexpr int kDisappearTicks = 12;

  CTestStone(CAsciiBoard* board, int code, int cellSize);

  int Kind() const override { return 4; }
  void Tick() override;

  CAsciiBoard* board_;
  int code_;
  bool tagged_ = false;
  int cell_ = -1;
  int disappearTicks_ = 0;
  int matchKey_ = -2;  // -2: the stone's own rule
};

class CAsciiBoard : public CMatchingBoard {
 public:
  static constexpr int kCell = 10;  // pixels
  static constexpr int kOriginX = 5;
  static constexpr int kOriginY = 7;

  CAsciiBoard() {
    SetBoardGeometry(kOriginX, kOriginY, kCell, kCell);
    SetFallSpeed(3 << 8);
    BuildReciprocals();
    world_ = 1;
    for (std::uint8_t& flag : params_.crackingColours) flag = 1;
  }

  // Cells and stones from text; colour stones, obsidian, pegs and gold crack nothing
  // (0x20), plain stones of colours that do not crack carry it too, as on a real board.
  void Build(const std::vector<std::string>& stones, const std::vector<std::string>& cells = {}) {
    stones_.Clear();
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardColumns; ++c) {
        BoardCell& cell = Cell(r, c);
        cell = BoardCell{};
        const char s = r < static_cast<int>(stones.size()) && c < static_cast<int>(stones[r].size()) ? stones[r][c] : ' ';
        if (s == ' ' || s == 'x') continue;
        cell.kind = kCellNormal;
        const char k = r < static_cast<int>(cells.size()) && c < static_cast<int>(cells[r].size()) ? cells[r][c] : '.';
        if (k >= '1' && k <= '9') cell.layers = static_cast<std::uint8_t>(k - '0');
        if (k == 'q') cell.kind = kCellQuorl;
        if (k >= 'a' && k <= 'i') {
          cell.kind = kCellQuorl;
          cell.layers = static_cast<std::uint8_t>(k - 'a' + 1);
        }
        const int code = CodeOf(s);
        if (code < 0) continue;
        CTestStone* stone = Put(code, c, r);
        if (!IsCrackingPlain(code)) stone->AddFlag(kPieceNoCrack);
        if (code == kStonePeg) stone->AddFlag(kPieceNoFall | kPieceLineSkipped);
        if (code == kStoneGold) stone->AddFlag(kPieceLineSkipped);
      }
    }
    goalCounter_ = static_cast<std::int16_t>(CountQuorlCells());
  }

  static int CodeOf(char s) {
    if (s >= '0' && s <= '7') return s - '0';
    if (s >= 'A' && s <= 'H') return kStoneColorStoneFirst + (s - 'A');
    switch (s) {
      case 'M': return kStoneMix;
      case 'O': return kStoneObsidian;
      case 'S': return kStoneSpreadingObsidian;
      case 'P': return kStonePeg;
      case '$': return kStoneGold;
      case '!': return kStonePowerUpFirst;
      default: return -1;
    }
  }
  static char CharOf(int code) {
    if (code >= 0 && code <= 7) return static_cast<char>('0' + code);
    if (code >= kStoneColorStoneFirst && code <= kStoneColorStoneLast) return static_cast<char>('A' + code - 8);
    switch (code) {
      case kStoneMix: return 'M';
      case kStoneObsidian: return 'O';
      case kStoneSpreadingObsidian: return 'S';
      case kStonePeg: return 'P';
      case kStoneGold: return '$';
      case kStonePowerUpFirst: return '!';
      default: return '?';
    }
  }
  bool IsCrackingPlain(int code) const { return code >= 0 && code <= 7 && IsCrackingColour(code); }

  CTestStone* Put(int code, int column, int row) {
    auto* stone = new CTestStone(this, code, kCell);
    stone->SetCentre(ColumnCentre(column), RowCentre(row));
    stones_.Add(stone);
    return stone;
  }

  CTestStone* At(int column, int row) { return static_cast<CTestStone*>(StoneAtCell(column, row)); }

  // The stones as text again: what rests on each present cell ('.' none), tagged ones
  // in lower case where the code is a letter, '*' for a tagged digit.
  std::vector<std::string> Picture(bool showTags = false) {
    std::vector<std::string> rows;
    for (int r = 0; r < kBoardRows; ++r) {
      std::string line;
      for (int c = 0; c < kBoardColumns; ++c) {
        if (Cell(r, c).kind == kCellNone) {
          line += ' ';
          continue;
        }
        CTestStone* stone = At(c, r);
        char ch = stone == nullptr ? '.' : CharOf(stone->code_);
        if (showTags && stone != nullptr && stone->tagged_) {
          ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch == '$' ? '&' : '*';
        }
        line += ch;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      rows.push_back(line);
    }
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
  }

  int TaggedCount() {
    int n = 0;
    for (int i = 0; i < stones_.Count(); ++i) n += static_cast<CTestStone*>(stones_.At(i))->tagged_ ? 1 : 0;
    return n;
  }

  // One play tick as the screen runs it: settling, the stones, the dead, the goals.
  void PlayTick() {
    if (settlePending_ != 0) Settle();
    for (int i = stones_.Count() - 1; i >= 0; --i) {
      if (!stones_.At(i)->IsDead()) stones_.At(i)->Tick();
    }
    RemoveDeadPieces();
    UpdateGoalCells();
  }
  // Ticks until nothing falls, refills or disappears (at most the limit).
  int RunUntilStill(int limit = 500) {
    for (int t = 0; t < limit; ++t) {
      bool busy = settlePending_ != 0;
      for (int i = 0; i < stones_.Count(); ++i) busy = busy || stones_.At(i)->HasFlag(kPieceDisappearing);
      if (!busy) return t;
      PlayTick();
    }
    return limit;
  }

  // Recorded.
  std::vector<int> sounds;
  std::vector<std::string> events;
  std::int32_t timeAdded = 0;
  int score = 0;
  int wins = 0;
  int losses = 0;
  std::vector<int> tutorials;
  int cracks = 0;
  int outlineBuilds = 0;
  std::deque<int> randoms;   // used first
  int randomDefault = 0;     // then this
  int randomCalls = 0;
  bool failCreate = false;

 protected:
  CBoardPiece* CreateStone(int code) override {
    if (failCreate || code < 0 || code > 25) return nullptr;
    auto* stone = new CTestStone(this, code, kCell);
    if (code == kStonePeg) stone->AddFlag(kPieceNoFall | kPieceLineSkipped);
    if (code == kStoneGold) stone->AddFlag(kPieceLineSkipped);
    return stone;
  }
  int StoneCode(const CBoardPiece* piece) const override { return static_cast<const CTestStone*>(piece)->code_; }
  int StoneMatchKey(CBoardPiece* piece) override {
    auto* stone = static_cast<CTestStone*>(piece);
    if (stone->matchKey_ != -2) return stone->matchKey_;
    const int code = stone->code_;
    if (code <= 7 || code == kStoneGold) return code;
    if (code <= kStoneColorStoneLast) return code - 8;
    return -1;
  }
  bool IsTagged(const CBoardPiece* piece) const override { return static_cast<const CTestStone*>(piece)->tagged_; }
  void SetTagged(CBoardPiece* piece, bool tagged) override { static_cast<CTestStone*>(piece)->tagged_ = tagged; }
  void StartStoneDisappear(CBoardPiece* piece, int cell) override {
    auto* stone = static_cast<CTestStone*>(piece);
    stone->AddFlag(kPieceDisappearing);
    stone->cell_ = cell;
    stone->disappearTicks_ = CTestStone::kDisappearTicks;
  }
  int Random() override {
    ++randomCalls;
    if (randoms.empty()) return randomDefault;
    const int value = randoms.front();
    randoms.pop_front();
    return value;
  }
  void PlayGameSound(int id) override { sounds.push_back(id); }
  void AddStageTime(std::int32_t fixedSeconds) override { timeAdded += fixedSeconds; }
  void AddScore(int points) override { score += points; }
  void ShowMatchCount(int n, int x, int y) override {
    events.push_back("match " + std::to_string(n) + " at " + std::to_string(x) + "," + std::to_string(y));
  }
  void ShowUncoveredText(int x, int y) override {
    events.push_back("uncovered at " + std::to_string(x) + "," + std::to_string(y));
  }
  void FlashQuorlPicture() override { events.push_back("flash"); }
  void ShowPowerUpBanner() override { events.push_back("banner " + std::to_string(heldPowerUp_)); }
  void ShowUpgradeBanner() override { events.push_back("upgrade " + std::to_string(powerUpLevel_)); }
  void ShowTutorial(int index) override { tutorials.push_back(index); }
  void OnCellCracked(int, int) override { ++cracks; }
  void RebuildOutline() override { ++outlineBuilds; }
  bool CursorShownAtStart() const override { return false; }

 public:
  void LevelComplete() override {
    ++wins;
    gameState_ = kGameStateWon;
  }
  void LoseLife() override {
    ++losses;
    gameState_ = kGameStateEnded;
  }
};

inline CTestStone::CTestStone(CAsciiBoard* board, int code, int cellSize)
    : CBoardPiece(nullptr), board_(board), code_(code) {
  rect_.w = cellSize << kPieceFixedShift;
  rect_.h = cellSize << kPieceFixedShift;
}

inline void CTestStone::Tick() {
  if (!HasFlag(kPieceDisappearing)) return;
  if (--disappearTicks_ > 0) return;
  ClearFlag(kPieceDisappearing);
  AddFlag(kPieceDead);
  // Only plain stones report their cell, as the real ones do.
  if (!HasFlag(kPieceAreaTagged | kPieceNoCrack) && cell_ >= 0 && code_ >= 0 && code_ <= 7) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    GetCentre(&x, &y);
    board_->OnStoneGone(cell_, code_, x, y);
  }
}
