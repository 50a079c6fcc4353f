// The board cells and the board-file reader that the Quest board and the Action
// bonus boards share: shape rows of three-character cells, the picture's offset and
// scale. The reader fills a plain record; the board screens keep one and build their
// stones from its cells.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "game/app/layout_metrics.h"

class CStream;

constexpr int kBoardRows = 12;
constexpr int kBoardColumns = 15;
// Cells per stored row: a cell index is row * 16 + column; column 15 is never used.
constexpr int kBoardStride = 16;
constexpr int kBoardCellCount = kBoardRows * kBoardStride;
// Characters of one cell in a shape row: kind, layers, content.
constexpr int kBoardCellChars = 3;

// BoardCell::kind
constexpr std::uint8_t kCellNone = 0;
constexpr std::uint8_t kCellNormal = 1;
constexpr std::uint8_t kCellQuorl = 2;  // a goal cell over the hidden picture

// BoardCell::state bits
constexpr std::uint8_t kCellCrackPending = 0x01;
constexpr std::uint8_t kCellCrackedThisTick = 0x02;

// What a board file or the random choice puts on a cell, relative to the world.
using BoardCode = std::uint8_t;
constexpr BoardCode kBoardCodeFirstColour = 0;        // 0..4 plain stones of world colour 0..4
constexpr BoardCode kBoardCodeFirstColourStone = 5;   // 5..9 colour stones of world colour 0..4
constexpr BoardCode kBoardCodeMix = 10;
constexpr BoardCode kBoardCodeObsidian = 11;
constexpr BoardCode kBoardCodeNothing = 12;
constexpr BoardCode kBoardCodeSpreadingObsidian = 13;
constexpr BoardCode kBoardCodePeg = 14;
constexpr BoardCode kBoardCodeFirstRandom = 128;  // 128..255 a random stone
constexpr BoardCode kBoardCodeRandom = 255;       // what '0' stores
constexpr int kBoardCodeWeightCount = 12;         // codes 0..11 can come at random

inline bool IsRandomBoardCode(BoardCode code) { return code >= kBoardCodeFirstRandom; }

struct BoardCell {
  std::uint8_t kind;
  std::uint8_t layers;   // cracks still needed, 0..9
  std::uint8_t state;    // kCellCrackPending, kCellCrackedThisTick
  std::uint8_t content;  // BoardCode of the stone the file places here
};

// One board file, read. Default-constructed it is an empty board with the picture
// at the board's corner and scale 1.0.
struct BoardDescription {
  std::int32_t rows = 0;         // "Rows"
  std::int32_t columns = 0;      // "Columns"
  std::int32_t boardNumber = 0;  // "Quorl"; nothing uses it
  BoardCell cells[kBoardRows][kBoardStride] = {};
  // "Quorl_offset_NewVGA" scaled for the display kind: the picture's top-left corner
  // relative to the board's, in back-buffer pixels.
  std::int32_t pictureOffsetX = 0;
  std::int32_t pictureOffsetY = 0;
  std::int32_t pictureScale = 1 << kLayoutFixedShift;  // "Quorl_scale_ADJ_VGA", 8.8

  // Reading state: whether the lines are shape rows, and which row comes next.
  bool shapeReading = false;
  std::int32_t shapeRow = 0;
  // QuorlOffsetScale of the display kind, set by BeginBoardFile.
  std::int32_t offsetScale = 1 << kLayoutFixedShift;
  // The member name used in messages.
  CString fileName;

  const BoardCell& Cell(int row, int column) const { return cells[row][column]; }
  BoardCell& Cell(int row, int column) { return cells[row][column]; }
};

// 8.8 scale of the picture offset for a display kind: kinds 2 and 5 0.5, kind 1
// 0.66, kind 6 0.392857, every other kind 1.0.
std::int32_t QuorlOffsetScale(DisplayKind kind);

// Starts reading a board file into the record: picture offset 0, 0, scale 1.0, no
// shape rows pending. Cells, Rows and Columns are left as they are.
void BeginBoardFile(BoardDescription& board, DisplayKind kind, const CString& fileName);

// Decodes one shape row into board row `row`; false when row is not below `rows`
// (or outside the board). Cells the text does not hold in full become no cells.
bool DecodeBoardRow(BoardDescription& board, int row, const CString& text, int columns, int rows);

// One board-file line. False when a shape row lies beyond Rows, or when Rows or
// Columns do not fit the board; the caller then stops and fails the load.
bool ParseBoardKey(BoardDescription& board, const CString& key, const CString& value);

// Every line of the stream through ParseBoardKey, from the current position to the
// end; false at the first refused line.
bool ReadBoardFile(CStream& stream, BoardDescription& board);

// One "Quorl_offset_NewVGA" item for the display: (value * scale) >> 8, whole pixels
// rounded down, worked in 64 bits.
std::int32_t ScaleQuorlOffset(std::int32_t value, std::int32_t scale);
