/*
 * Checks which rim and step pieces go round a board, corner by corner. Tests write layers into a
 * grid of cells, let Build turn it into an inner and an outer bit mask for each corner, and
 * compare the masks: inner bits mark steps between cells of different layers, outer bits the edge
 * towards places without a cell. Corner (i, j) is the upper-left corner of cell (i, j), so 12 by
 * 15 cells have 13 by 16 corners. The last two tests add pictures for Load, and the drawing test
 * then runs Build and Draw and reads pixels from the back buffer.
 */
#include "game/play/board_outline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>

#include "tests/game/play/board_effect_fixture.h"

using namespace gfxtest;

namespace {

using Cells = BoardCell[kBoardRows][kBoardStride];

// Every cell of the 12 x 15 board a normal cell with the given layers.
void FillBoard(Cells& cells, int layers) {
  // The array is kBoardStride wide, so clearing it whole also zeroes any columns that the loop,
  // which ends at kBoardColumns, does not reach.
  std::memset(cells, 0, sizeof(Cells));
  for (int r = 0; r < kBoardRows; ++r)
    for (int c = 0; c < kBoardColumns; ++c)
      cells[r][c] = {kCellNormal, static_cast<std::uint8_t>(layers), 0, 0};
}

// Corners run one past the cells in both directions: the last row of corners is 12 and the last
// column 15.
bool OnBorder(int i, int j) {
  return i == 0 || i == CBoardOutline::kCornerRows - 1 || j == 0 ||
         j == CBoardOutline::kCornerColumns - 1;
}

// The colour of square k of a test outline image: each piece shows where it came from.
Rgba SquareColour(int k, bool outer) {
  // Red steps by 16, two levels of the five bits that RGB565 keeps, so the twelve squares (16 to
  // 192) stay distinct in a 16-bit pixel. Green or blue tells the rim image from the step image.
  return Rgba{static_cast<std::uint8_t>(16 + 16 * k), static_cast<std::uint8_t>(outer ? 248 : 0),
              static_cast<std::uint8_t>(outer ? 0 : 248), 255};
}

class BoardOutlineTest : public BoardOverlayTest {
 protected:
  // Six by two cell squares, each in its own colour.
  Picture OutlineImage(bool outer) {
    const int cell = Layout().Int(kLayoutCellWidth);
    return MakePicture(6 * cell, 2 * cell, [cell, outer](int x, int y) {
      // Squares count row by row: with cells of 14, pixel (75, 14) lies in row 1, column 5, which
      // is square 11.
      return SquareColour((y / cell) * 6 + x / cell, outer);
    });
  }

  Cells cells = {};
};

TEST_F(BoardOutlineTest, AnEvenBoardHasRimPiecesAlongItsBorderOnly) {
  CBoardOutline outline(app.get());
  FillBoard(cells, 1);
  outline.Build(cells);
  for (int i = 0; i < CBoardOutline::kCornerRows; ++i) {
    for (int j = 0; j < CBoardOutline::kCornerColumns; ++j) {
      EXPECT_EQ(outline.InnerMask(i, j), 0) << i << "," << j;
      EXPECT_EQ(outline.OuterMask(i, j) != 0, OnBorder(i, j)) << i << "," << j;
    }
  }
  // The mask bits do not follow the piece numbers: piece 11 is 0x200, piece 5 is 0x800 and piece 7
  // is 0x008. In each case the piece lies on the side of the corner where the board is.
  struct Case {
    const char* name;
    int i, j;
    std::uint16_t outer;
  } cases[] = {
      {"top-left corner: lower-right quarter (piece 0)", 0, 0, 0x001},
      {"top edge: strip below the corner (piece 11)", 0, 5, 0x200},
      {"left edge: strip right of the corner (piece 5)", 5, 0, 0x800},
      {"right edge: strip left of the corner (piece 10)", 5, 15, 0x400},
      {"bottom edge: strip above the corner (piece 4)", 12, 5, 0x100},
      {"bottom-right corner: upper-left quarter (piece 7)", 12, 15, 0x008},
      {"top-right corner: lower-left quarter (piece 1)", 0, 15, 0x002},
      {"bottom-left corner: upper-right quarter (piece 6)", 12, 0, 0x004},
  };
  for (const Case& c : cases) EXPECT_EQ(outline.OuterMask(c.i, c.j), c.outer) << c.name;
}

TEST_F(BoardOutlineTest, ClearedCellsGetInnerQuartersAndStripsBetweenThem) {
  struct Corner {
    int i, j;
    std::uint16_t inner;
  };
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> lowered;  // cells one layer below the rest
    std::vector<Corner> corners;               // every corner with inner pieces
  } cases[] = {
      {"one cell: a quarter at each corner, no strips",
       {{5, 5}},
       {{5, 5, 0x001}, {5, 6, 0x002}, {6, 5, 0x004}, {6, 6, 0x008}}},
      {"two side by side: strips 11 above and 4 below the corner between them",
       {{5, 5}, {5, 6}},
       {{5, 5, 0x001}, {5, 6, 0x200}, {5, 7, 0x002}, {6, 5, 0x004}, {6, 6, 0x100}, {6, 7, 0x008}}},
      {"two one above the other: strips 5 and 10 beside the corner between them",
       {{5, 5}, {6, 5}},
       {{5, 5, 0x001}, {5, 6, 0x002}, {6, 5, 0x800}, {6, 6, 0x400}, {7, 5, 0x004}, {7, 6, 0x008}}},
  };
  for (const Case& c : cases) {
    // A lowered cell keeps one of its two layers, so it makes a step and not a hole, and the outer
    // pieces stay on the border.
    FillBoard(cells, 2);
    for (auto [r, col] : c.lowered) cells[r][col].layers = 1;
    CBoardOutline outline(app.get());
    outline.Build(cells);
    for (int i = 0; i < CBoardOutline::kCornerRows; ++i) {
      for (int j = 0; j < CBoardOutline::kCornerColumns; ++j) {
        // Corners that are not listed must come out as 0, so a stray inner piece anywhere on the
        // board fails the case.
        std::uint16_t expected = 0;
        for (const Corner& corner : c.corners)
          if (corner.i == i && corner.j == j) expected = corner.inner;
        EXPECT_EQ(outline.InnerMask(i, j), expected) << c.name << " at " << i << "," << j;
        EXPECT_EQ(outline.OuterMask(i, j) != 0, OnBorder(i, j))
            << c.name << " at " << i << "," << j;
      }
    }
  }
}

TEST_F(BoardOutlineTest, ARaisedCellOfFourLayersIsAStepNotAHole) {
  // Four layers once ranked as "no cell": the rim would have been drawn round it.
  FillBoard(cells, 3);
  // One cell of 4 among cells of 3 is a step up. Corner (5, 5) then gives 0x010, where a cell
  // lower than its neighbours gives 0x001 at the same corner.
  cells[5][5].layers = 4;
  CBoardOutline outline(app.get());
  outline.Build(cells);
  EXPECT_EQ(outline.InnerMask(5, 5), 0x010) << "lower-right cell stands above both (piece 2)";
  EXPECT_EQ(outline.InnerMask(6, 6), 0x080) << "upper-left cell stands above both (piece 9)";
  EXPECT_EQ(outline.OuterMask(5, 5), 0);
  EXPECT_EQ(outline.OuterMask(6, 6), 0);
  EXPECT_EQ(CBoardOutline::CellAt(cells, 5, 5), 4);
}

TEST_F(BoardOutlineTest, MissingCellsAndCornersOutsideTheBoardDrawNothing) {
  std::memset(cells, 0, sizeof cells);
  // A quorl cell with no layers still counts as a cell, while the zeroed entries around it do not.
  // Its corners are (3, 3), (3, 4), (4, 3) and (4, 4).
  cells[3][3] = {kCellQuorl, 0, 0, 0};
  CBoardOutline outline(app.get());
  outline.Build(cells);
  int set = 0;
  for (int i = 0; i < CBoardOutline::kCornerRows; ++i)
    for (int j = 0; j < CBoardOutline::kCornerColumns; ++j)
      set += (outline.InnerMask(i, j) | outline.OuterMask(i, j)) != 0 ? 1 : 0;
  EXPECT_EQ(set, 4) << "only the four corners of the one cell";
  EXPECT_EQ(CBoardOutline::CellAt(cells, 3, 15), CBoardOutline::kMissingHeight)
      << "column 15 is no cell";
  // Border corners touch positions outside the grid, such as row -1 above corner (0, 3); these
  // read as missing, just like an empty entry.
  EXPECT_EQ(CBoardOutline::CellAt(cells, -1, 3), CBoardOutline::kMissingHeight);
  EXPECT_EQ(CBoardOutline::CellAt(cells, 12, 3), CBoardOutline::kMissingHeight);
}

TEST_F(BoardOutlineTest, RebuildingAfterACrackChangesOnlyItsFourCorners) {
  FillBoard(cells, 2);
  // A step already on the board has to stay as it is: cell (4, 4) shares no corner with cell (3,
  // 7), so its pieces must be equal in both outlines.
  cells[4][4].layers = 1;
  CBoardOutline before(app.get());
  before.Build(cells);
  cells[3][7].layers = 1;
  CBoardOutline after(app.get());
  after.Build(cells);
  std::set<std::pair<int, int>> changed;
  for (int i = 0; i < CBoardOutline::kCornerRows; ++i)
    for (int j = 0; j < CBoardOutline::kCornerColumns; ++j)
      if (before.InnerMask(i, j) != after.InnerMask(i, j) ||
          before.OuterMask(i, j) != after.OuterMask(i, j))
        changed.insert({i, j});
  EXPECT_EQ(changed, (std::set<std::pair<int, int>>{{3, 7}, {3, 8}, {4, 7}, {4, 8}}));
}

TEST_F(BoardOutlineTest, LoadFillsThePieceTableFromTheLayout) {
  PutPicture("stages\\_pak_outline_out1", OutlineImage(true));
  PutPicture("stages\\_pak_outline_in1", OutlineImage(false));
  CBoardOutline outline(app.get());
  ASSERT_TRUE(outline.Load(1));
  // Kind 2: cells of 14, quarters 9 x 9, strips 14 x 3 and 3 x 14, halves at 5.
  EXPECT_EQ(outline.OriginX(), 44 - 7);
  EXPECT_EQ(outline.OriginY(), 36 - 7);
  // The source is the square's place in the image plus the offset: piece 10 sits in row 1, column
  // 4, so sx is 56 + 5 = 61 and sy is 14 + 0 = 14.
  struct Case {
    int piece, sx, sy, w, h, ox, oy;
  } cases[] = {
      {0, 5, 5, 9, 9, 5, 5},     {1, 14, 5, 9, 9, 0, 5},    {4, 56, 5, 14, 3, 0, 5},
      {5, 75, 0, 3, 14, 5, 0},   {6, 5, 14, 9, 9, 5, 0},    {9, 42, 14, 9, 9, 0, 0},
      {10, 61, 14, 3, 14, 5, 0}, {11, 70, 19, 14, 3, 0, 5},
  };
  for (const Case& c : cases) {
    const CBoardOutline::Piece& p = outline.PieceAt(c.piece);
    EXPECT_EQ(p.sourceX, c.sx) << "piece " << c.piece;
    EXPECT_EQ(p.sourceY, c.sy) << "piece " << c.piece;
    EXPECT_EQ(p.width, c.w) << "piece " << c.piece;
    EXPECT_EQ(p.height, c.h) << "piece " << c.piece;
    EXPECT_EQ(p.offsetX, c.ox) << "piece " << c.piece;
    EXPECT_EQ(p.offsetY, c.oy) << "piece " << c.piece;
  }
  CBoardOutline other(app.get());
  EXPECT_FALSE(other.Load(2)) << "no images for world 2";
}

TEST_F(BoardOutlineTest, DrawPutsEachPieceFromItsSquareAtItsCorner) {
  PutPicture("stages\\_pak_outline_out1", OutlineImage(true));
  PutPicture("stages\\_pak_outline_in1", OutlineImage(false));
  CBoardOutline outline(app.get());
  ASSERT_TRUE(outline.Load(1));
  std::memset(cells, 0, sizeof cells);
  // The first cell steps down to the second and nothing else is on the board, so corner (0, 1)
  // needs both a step piece and a rim piece.
  cells[0][0] = {kCellNormal, 2, 0, 0};
  cells[0][1] = {kCellNormal, 1, 0, 0};
  outline.Build(cells);
  outline.Draw();
  auto colour = [](int k, bool outer) {
    const Rgba c = SquareColour(k, outer);
    return PackRgb565(c.r, c.g, c.b);
  };
  const int x0 = outline.OriginX();
  const int y0 = outline.OriginY();
  // Corner (0, 0) draws rim piece 0 at offset (5, 5) of its square.
  EXPECT_EQ(PixelAt(x0 + 5, y0 + 5), colour(0, true));
  // The last pixel of the 9 by 9 quarter: 5 + 9 - 1 = 13.
  EXPECT_EQ(PixelAt(x0 + 13, y0 + 13), colour(0, true));
  EXPECT_EQ(PixelAt(x0 + 4, y0 + 5), 0) << "nothing left of the piece";
  // Corner (1, 0), below the cell: rim piece 6, upper-right quarter.
  EXPECT_EQ(PixelAt(x0 + 5, y0 + 14), colour(6, true));
  // Corner (0, 1) on the rim between the two cells: the step down to the lower cell
  // (inner quarter 0) first, then the rim strip (piece 11) over it.
  EXPECT_EQ(outline.InnerMask(0, 1), 0x001);
  EXPECT_EQ(outline.OuterMask(0, 1), 0x200);
  // Corner (0, 1) is one cell of 14 to the right. Its quarter covers 5 to 13 both ways, its strip
  // x 0 to 13 and y 5 to 7. So (6, 10) shows the quarter alone, (6, 6) lies under both and takes
  // the rim colour, and (2, 6) is strip alone.
  EXPECT_EQ(PixelAt(x0 + 14 + 6, y0 + 10), colour(0, false));
  EXPECT_EQ(PixelAt(x0 + 14 + 6, y0 + 6), colour(11, true));
  EXPECT_EQ(PixelAt(x0 + 14 + 2, y0 + 6), colour(11, true));
}

}  // namespace
