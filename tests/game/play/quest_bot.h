// A bot that plays a Quest board by taps: on a settled board it takes the largest
// group over covered goal cells, else the largest group, else a colour stone.
#pragma once

#include "game/play/game_screen.h"
#include "game/play/stone.h"

struct Move {
  int column = -1;
  int row = -1;
  int useful = -1;  // covered goal cells the group would crack
  int size = 0;
};

inline bool Settled(CGameScreen* screen) {
  if (screen->settlePending_ != 0) return false;
  for (int i = 0; i < screen->Stones().Count(); ++i) {
    if (screen->Stones().At(i)->HasFlag(kPieceDisappearing | kPieceDead)) return false;
  }
  return true;
}

// The largest group over covered goal cells, else the largest group; with no group, a
// colour stone (which takes its colour and refills the board).
inline Move ChooseMove(CGameScreen* screen) {
  Move best;
  bool seen[kBoardRows][kBoardColumns] = {};
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      auto* stone = static_cast<CStone*>(screen->StoneAtCell(column, row));
      if (stone == nullptr || seen[row][column] || stone->Code() < 0 ||
          (stone->Code() > kStoneColourLast && stone->Code() != kStoneGold)) {
        continue;
      }
      int count = 0;
      if (!screen->TagGroup(column, row, &count)) continue;
      int useful = 0;
      for (int r = 0; r < kBoardRows; ++r) {
        for (int c = 0; c < kBoardColumns; ++c) {
          if (screen->visited_[r][c] == 0) continue;
          seen[r][c] = true;
          const BoardCell& cell = screen->Cell(r, c);
          CBoardPiece* member = screen->StoneAtCell(c, r);
          if (cell.kind == kCellQuorl && cell.layers > 0 && member != nullptr && !member->HasFlag(kPieceNoCrack) &&
              screen->IsCrackingColour(static_cast<CStone*>(member)->Code())) {
            ++useful;
          }
        }
      }
      if (useful > best.useful || (useful == best.useful && count > best.size)) {
        best = Move{column, row, useful, count};
      }
    }
  }
  screen->ClearTags();
  if (best.column >= 0) return best;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      auto* stone = static_cast<CStone*>(screen->StoneAtCell(column, row));
      if (stone != nullptr && stone->Code() >= kStoneColorStoneFirst && stone->Code() <= kStoneMix) {
        return Move{column, row, 0, 1};
      }
    }
  }
  return best;
}

