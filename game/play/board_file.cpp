/*
 * Turns a board's text file into a BoardDescription, one key and value per line. BeginBoardFile
 * must come first, as it sets the offset scale, the name used in messages and the shape state;
 * ReadBoardFile then hands each line to ParseBoardKey. After a BOARD_SHAPE line the values of the
 * following lines are board rows, decoded by DecodeBoardRow until Rows of them are in. Rows and
 * Columns therefore have to stand before the shape.
 */
#include "game/play/board_file.h"

#include <cstdio>

#include "engine/io/stream.h"
#include "game/app/text_file.h"

namespace {

// Factors in steps of 1/256, so 128 halves an offset and 169 turns 100 into 66.
constexpr std::int32_t kScaleHalf = 128;      // kinds 2 and 5
constexpr std::int32_t kScalePalm = 169;      // kind 1, 0.66
constexpr std::int32_t kScaleSmall = 101;     // kind 6, 0.392857
constexpr std::int32_t kScaleOne = 1 << kLayoutFixedShift;

const char* NameOf(const BoardDescription& board) {
  return board.fileName.Length() > 0 ? board.fileName.Text() : "(unnamed)";
}

std::uint8_t CellKindOf(char c) {
  if (c == 'g') return kCellQuorl;
  if (c == 'n') return kCellNormal;
  return kCellNone;
}

BoardCode ContentOf(char c) {
  switch (c) {
    case '0': return kBoardCodeRandom;
    case '6': return kBoardCodeObsidian;
    case '7': return kBoardCodeFirstColourStone + 1;
    case '8': return kBoardCodePeg;
    case '9': return kBoardCodeFirstColourStone + 3;
    case '?': return kBoardCodeSpreadingObsidian;
    // The casts to unsigned char keep bytes above 127 positive whether or not plain char is
    // signed.
    default:
      // '1'..'5' land on the world colours 0..4; every other character keeps its
      // distance from '1' as a byte (';' the mix stone, '<' obsidian, ...).
      return static_cast<BoardCode>(static_cast<unsigned char>(c) - static_cast<unsigned char>('1'));
  }
}

}  // namespace

std::int32_t QuorlOffsetScale(DisplayKind kind) {
  switch (kind) {
    case kDisplayKindQvga:
    case kDisplayKindSquare: return kScaleHalf;
    case kDisplayKindPalm: return kScalePalm;
    case kDisplayKindSmall: return kScaleSmall;
    default: return kScaleOne;
  }
}

// The product is formed in 64 bits so that a large offset cannot overflow before the shift. At
// half scale 3 becomes 1 and -3 becomes -2.
std::int32_t ScaleQuorlOffset(std::int32_t value, std::int32_t scale) {
  // An arithmetic shift, so negative offsets round down like positive ones.
  return static_cast<std::int32_t>((static_cast<std::int64_t>(value) * scale) >> kLayoutFixedShift);
}

void BeginBoardFile(BoardDescription& board, DisplayKind kind, const CString& fileName) {
  board.pictureOffsetX = 0;
  board.pictureOffsetY = 0;
  board.pictureScale = kScaleOne;
  board.shapeReading = false;
  board.shapeRow = 0;
  board.offsetScale = QuorlOffsetScale(kind);
  board.fileName = fileName;
}

bool DecodeBoardRow(BoardDescription& board, int row, const CString& text, int columns, int rows) {
  // The row is checked against the array's size as well as the given count, since it indexes cells
  // directly. This is the only failure; short rows and bad layer counts are reported and decoding
  // goes on.
  if (row >= rows || row < 0 || row >= kBoardRows) return false;
  if (columns > kBoardColumns) columns = kBoardColumns;
  const char* chars = text.Text();
  const int length = text.Length();
  bool shortRow = false;
  bool badLayers = false;
  for (int i = 0; i < columns; ++i) {
    BoardCell& cell = board.cells[row][i];
    // Resetting first means a cell the text does not reach keeps no values from an earlier
    // reading.
    cell = BoardCell{};
    const int at = i * kBoardCellChars;
    if (at + kBoardCellChars > length) {
      // A row cut short (trailing blanks trimmed, or a typing slip): the cells it
      // does not hold in full are no cells rather than bytes past the text.
      shortRow = true;
      continue;
    }
    // A cell is read as kind, layers, content: "g21" gives the kind kCellQuorl, 2 layers and
    // content 0.
    cell.kind = CellKindOf(chars[at]);
    const char layers = chars[at + 1];
    if (layers >= '0' && layers <= '9') {
      cell.layers = static_cast<std::uint8_t>(layers - '0');
    } else if (cell.kind != kCellNone) {
      // Noted only for real cells, so blanks or filler in an empty position cause no message. The
      // flag is reported once after the loop, not for each cell.
      badLayers = true;
    }
    cell.content = ContentOf(chars[at + 2]);
  }
  if (shortRow) {
    std::fprintf(stderr, "quorl: board file %s: row %d holds fewer than %d cells; the rest have no cell\n",
                 NameOf(board), row, columns);
  }
  if (badLayers) {
    std::fprintf(stderr, "quorl: board file %s: row %d has a layer count that is no digit; it counts as 0\n",
                 NameOf(board), row);
  }
  return true;
}

bool ParseBoardKey(BoardDescription& board, const CString& key, const CString& value) {
  if (key.EqualsText("Rows")) {
    const std::int32_t rows = ParseInt(value);
    if (rows < 0 || rows > kBoardRows) {
      std::fprintf(stderr, "quorl: board file %s: Rows %d does not fit a board of %d rows\n", NameOf(board),
                   static_cast<int>(rows), kBoardRows);
      return false;
    }
    board.rows = rows;
  } else if (key.EqualsText("Columns")) {
    const std::int32_t columns = ParseInt(value);
    if (columns < 0 || columns > kBoardColumns) {
      std::fprintf(stderr, "quorl: board file %s: Columns %d does not fit a board of %d columns\n",
                   NameOf(board), static_cast<int>(columns), kBoardColumns);
      return false;
    }
    board.columns = columns;
  } else if (key.EqualsText("Quorl")) {
    board.boardNumber = ParseInt(value);
  }

  // This must stay ahead of the BOARD_SHAPE test below, or the BOARD_SHAPE line itself would be
  // decoded as row 0.
  if (board.shapeReading) {
    if (!DecodeBoardRow(board, board.shapeRow, value, board.columns, board.rows)) {
      std::fprintf(stderr, "quorl: board file %s: shape row %d lies beyond Rows %d\n", NameOf(board),
                   static_cast<int>(board.shapeRow), static_cast<int>(board.rows));
      return false;
    }
    ++board.shapeRow;
    // With Rows 3 the rows 0, 1 and 2 are taken and reading stops at 3, so later lines are plain
    // keys again.
    if (board.shapeRow >= board.rows) board.shapeReading = false;
  }

  if (key.EqualsText("BOARD_SHAPE")) {
    board.shapeReading = true;
    board.shapeRow = 0;
  }

  if (key.EqualsText("Quorl_offset_NewVGA")) {
    CString items[2];
    SplitList(value, 2, items);
    // The offsets are scaled to the display as they are read, which is why offsetScale has to be
    // set before parsing.
    board.pictureOffsetX = ScaleQuorlOffset(ParseInt(items[0]), board.offsetScale);
    board.pictureOffsetY = ScaleQuorlOffset(ParseInt(items[1]), board.offsetScale);
  } else if (key.EqualsText("Quorl_scale_ADJ_VGA")) {
    board.pictureScale = ParseFixed(value, 0);
  }
  return true;
}

// An empty line, or one that does not split into key and value, ends the board successfully, and
// text after it is not read. False comes only from a line ParseBoardKey refuses; the values taken
// before it remain in the board.
bool ReadBoardFile(CStream& stream, BoardDescription& board) {
  for (;;) {
    CString line = ReadTextLine(stream);
    if (line.Length() == 0) return true;
    CString key;
    CString value;
    if (!SplitKeyValue(line, key, value)) return true;
    if (!ParseBoardKey(board, key, value)) return false;
  }
}
