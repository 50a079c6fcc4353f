// The cell backgrounds of the real Quest boards on the generated art: a goal cell of
// every layer count stands out from a cell with no goal on every kind and world, and
// each crack changes its look, so the player sees what is left to clear.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game_screen_fixture.h"

namespace {

struct Colour {
  double r = 0, g = 0, b = 0;
};

double Distance(const Colour& a, const Colour& b) {
  return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
}

std::string Show(const Colour& c) {
  return "(" + std::to_string(static_cast<int>(c.r)) + ", " + std::to_string(static_cast<int>(c.g)) + ", " +
         std::to_string(static_cast<int>(c.b)) + ")";
}

class BoardCellsContent : public ResourceBoardFixture {
 protected:
  // The mean colour of one cell of the composed board picture (no stones on it).
  Colour CellColour(int row, int column) {
    const CSurface* image = board->boardImage_;
    const int m = board->boardImageMargin_;
    const int cw = board->cellWidth_;
    const int ch = board->cellHeight_;
    Colour sum;
    for (int y = 0; y < ch; ++y) {
      for (int x = 0; x < cw; ++x) {
        const std::uint16_t p =
            image->Pixels16()[static_cast<std::size_t>(m + row * ch + y) * image->RawWidth() + m + column * cw + x];
        switch (image->GetBitDepth()) {
          case 12:
            sum.r += ((p >> 8) & 15) * 255.0 / 15;
            sum.g += ((p >> 4) & 15) * 255.0 / 15;
            sum.b += (p & 15) * 255.0 / 15;
            break;
          case 15:
            sum.r += ((p >> 10) & 31) * 255.0 / 31;
            sum.g += ((p >> 5) & 31) * 255.0 / 31;
            sum.b += (p & 31) * 255.0 / 31;
            break;
          default:
            sum.r += ((p >> 11) & 31) * 255.0 / 31;
            sum.g += ((p >> 5) & 63) * 255.0 / 63;
            sum.b += (p & 31) * 255.0 / 31;
            break;
        }
      }
    }
    const double n = cw * ch;
    return {sum.r / n, sum.g / n, sum.b / n};
  }
};

TEST_F(BoardCellsContent, EveryLayerCountStandsOutFromACellWithoutGoal) {
  // Far enough apart in colour to tell at a glance on a small panel.
  constexpr double kStandOut = 45;
  constexpr double kCrackStep = 12;
  for (const KindSize& size : kKindSizes) {
    ASSERT_TRUE(MakeApp(size.width, size.height)) << size.name;
    for (int world = 1; world <= kQuestWorldCount; ++world) {
      SCOPED_TRACE(std::string(size.name) + ", world " + std::to_string(world));
      ASSERT_NE(Open((world - 1) * 25 + 1), nullptr);
      int goalRow = -1, goalColumn = -1, plainRow = -1, plainColumn = -1;
      for (int r = 0; r < kBoardRows; ++r) {
        for (int c = 0; c < kBoardColumns; ++c) {
          const BoardCell& cell = board->Cell(r, c);
          if (cell.kind == kCellQuorl && goalRow < 0) {
            goalRow = r;
            goalColumn = c;
          }
          // Away from the goal's ring and from the board's rim, which the outline covers.
          bool inside = r > 0 && c > 0 && r + 1 < kBoardRows && c + 1 < kBoardColumns;
          for (int dr = -1; dr <= 1 && inside; ++dr) {
            for (int dc = -1; dc <= 1; ++dc) inside = inside && board->Cell(r + dr, c + dc).kind != kCellNone;
          }
          if (cell.kind == kCellNormal && inside && !board->IsQuorlCellEdge(c, r) && plainRow < 0) {
            plainRow = r;
            plainColumn = c;
          }
        }
      }
      ASSERT_GE(goalRow, 0);
      ASSERT_GE(plainRow, 0);
      // The cell with no goal as the board file leaves it.
      board->boardDirty_ = 1;
      board->DrawBoard();
      const Colour plain = CellColour(plainRow, plainColumn);
      Colour previous = plain;
      for (int layers = 1; layers <= 3; ++layers) {
        board->Cell(goalRow, goalColumn).layers = static_cast<std::uint8_t>(layers);
        board->boardDirty_ = 1;
        board->DrawBoard();
        const Colour goal = CellColour(goalRow, goalColumn);
        EXPECT_GE(Distance(goal, plain), kStandOut)
            << "a goal cell of " << layers << " layers: " << Show(goal) << " against " << Show(plain);
        EXPECT_GE(Distance(goal, previous), kCrackStep) << "one crack from " << layers << " layers";
        previous = goal;
      }
    }
  }
}

}  // namespace
