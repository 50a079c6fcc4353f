// The edges of a board: its rim, and the steps between cells of different height.
// Every corner point of the cell grid compares the four cells that meet there and
// draws up to twelve small pieces from the stage's outer (rim) and inner (step) images.
#pragma once

#include <cstdint>

#include "game/play/board_file.h"

class CGameApp;
class CSurface;

// The three bits CBoardOutline::CompareCells gives for two neighbouring cells.
enum OutlineStep : int {
  kOutlineFalls = 0x1,  // the second cell is lower (or the first is missing)
  kOutlineRises = 0x2,  // the second cell is higher (or the second is missing)
  kOutlineEdge = 0x4,   // exactly one of the two is missing
};

class CBoardOutline {
 public:
  static constexpr int kCornerRows = kBoardRows + 1;   // 13
  static constexpr int kCornerColumns = kBoardStride;  // 16
  static constexpr int kPieceCount = 12;
  static constexpr int kImageColumns = 6;
  // Any height a real cell can have lies below this, so a missing cell ranks above
  // every cell whatever its layer count.
  static constexpr int kMissingHeight = 0x100;

  struct Piece {
    std::uint8_t sourceX = 0;
    std::uint8_t sourceY = 0;
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t offsetX = 0;
    std::uint8_t offsetY = 0;
  };

  explicit CBoardOutline(CGameApp* application);
  ~CBoardOutline();
  CBoardOutline(const CBoardOutline&) = delete;
  CBoardOutline& operator=(const CBoardOutline&) = delete;

  // Origin, both images of the world and the piece table; false when an image fails.
  bool Load(int world);
  // Both mask grids from the board's cells.
  void Build(const BoardCell (&cells)[kBoardRows][kBoardStride]);
  // Every set piece of every corner into the back buffer.
  void Draw();

  // kMissingHeight outside rows 0..11 and columns 0..14 or for a cell of kind 0,
  // otherwise the cell's layer count.
  static int CellAt(const BoardCell (&cells)[kBoardRows][kBoardStride], int row, int column);
  static int CompareCells(int first, int second);
  // The pieces of one corner from the heights of its upper-left, upper-right,
  // lower-left and lower-right cells.
  static void CornerMasks(int ul, int ur, int ll, int lr, std::uint16_t& inner,
                          std::uint16_t& outer);
  // The piece a mask bit (0..11) stands for.
  static int PieceOfBit(int bit);

  std::uint16_t InnerMask(int row, int column) const { return innerMasks_[row][column]; }
  std::uint16_t OuterMask(int row, int column) const { return outerMasks_[row][column]; }
  const Piece& PieceAt(int k) const { return pieces_[k]; }
  std::int32_t OriginX() const { return originX_; }
  std::int32_t OriginY() const { return originY_; }

 private:
  void DrawMask(CSurface* image, std::uint16_t mask, int squareX, int squareY, CSurface* target);

  CGameApp* app_ = nullptr;
  CSurface* outerImage_ = nullptr;
  CSurface* innerImage_ = nullptr;
  std::uint16_t innerMasks_[kCornerRows][kCornerColumns] = {};
  std::uint16_t outerMasks_[kCornerRows][kCornerColumns] = {};
  Piece pieces_[kPieceCount];
  std::int32_t originX_ = 0;
  std::int32_t originY_ = 0;
};
