// The move a quick player would take on an Action board, for the bots that play the
// shipped levels: a power-up or colour stone (worth ten), else the largest group, the
// first found column by column from the top.
#pragma once

#include <cstring>

#include "game/play/action_level.h"
#include "game/play/action_screen.h"
#include "game/play/stone.h"

// False when the board offers no move.
inline bool BestActionMove(CActionScreen& board, int* column, int* row) {
  int best = 0;
  for (int c = 0; c < kActionColumnCount; ++c) {
    for (int r = 0; r < kActionRowCount; ++r) {
      CBoardPiece* piece = board.StoneAtCell(c, r);
      if (!CMatchingBoard::IsFree(piece)) continue;
      const int code = static_cast<CStone*>(piece)->Code();
      int n = 0;
      if (code >= kStoneColourFirst && code <= kStoneColourLast) {
        std::memset(board.visited_, 0, sizeof board.visited_);
        n = board.CountGroup(code, c, r);
        if (n < 3) n = 0;
      } else if ((code >= kStoneColorStoneFirst && code <= kStoneMix) ||
                 (code >= kStonePowerUpFirst && code <= kStonePowerUpLast)) {
        n = 10;
      }
      if (n > best) {
        best = n;
        *column = c;
        *row = r;
      }
    }
  }
  return best > 0;
}
