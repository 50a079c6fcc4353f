/*
 * Keeps the stones of a matching board and works out what a tap, a power-up, falling and spreading
 * do to them. A tap runs through SelectCell, which clears old tags, lets ApplyPowerUp tag stones
 * and passes the tags to removal, painting or the Mixer; a preview stops once the tags are set.
 * Cells hold no pointer to their stone: StoneAtPoint finds it by its fixed-point centre, so the
 * geometry must be set before stones are made or looked up. Removed stones report to OnStoneGone,
 * UpdateGoalCells then counts uncovered cells, and RemoveDeadPieces asks for a settle. Settle
 * drops stones, then refills gaps, then looks for a hint group, while CheckNoMoves watches idle
 * time and takes a life when no group is left.
 */
#include "game/play/matching_board.h"

#include <cstring>
#include <initializer_list>

#include "engine/graphics/frame_strip.h"
#include "engine/platform/heap.h"

namespace {

constexpr int kFixedShift = kPieceFixedShift;
constexpr int kGroupMinimum = 3;
constexpr int kMaxRemovalSamples = 10000;  // start of the smallest row-centre search
constexpr int kCellPointsPerCrack = 20;
// 0.1 s a triangular step, with 0.1 held as 26/256: 13 * n * (n + 1) in 8.8 seconds.
constexpr int kTimePerTriangle = 13;
constexpr int kMixerRadiusSmall = 3;
constexpr int kMixerRadiusBoard = 15;
// 51 / 256 is just under 0.2. The product is shifted down, so fewer than six stones give no swap
// at all: 51 * 5 = 255 shifts to 0, and 51 * 6 = 306 to 1.
constexpr int kMixerSwapShare = 51;  // 0.2 in 8.8
constexpr int kMixerStepShift = 4;

// Each row is a world, counted from 1 outside the table, and each entry is a stone code. The
// position in the row matters as much as the value, because crackingColours in the level's
// parameters is indexed by the same position.
constexpr int kWorldColours[kQuestWorldCount][kWorldColourCount] = {
    {0, 1, 2, 3, 4},  // Wood
    {0, 2, 3, 4, 7},  // Fire
    {0, 4, 5, 6, 7},  // Water
    {2, 3, 4, 5, 7},  // Metal
    {1, 2, 4, 5, 6},  // Aether
};

// The Flashbomb's and Paint's areas around the tapped cell at levels 0 and 1.
constexpr std::uint8_t kMask5[5][5] = {
    {0, 1, 1, 1, 0}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0, 1, 1, 1, 0},
};
constexpr std::uint8_t kMask7[7][7] = {
    {0, 0, 1, 1, 1, 0, 0}, {0, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 0, 0},
};

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }
int Abs(int a) { return a < 0 ? -a : a; }

bool IsColourStoneCode(int code) {
  return code >= kStoneColorStoneFirst && code <= kStoneColorStoneLast;
}
bool IsPowerUpStoneCode(int code) {
  return code >= kStonePowerUpFirst && code <= kStonePowerUpLast;
}
// A negative code fails here, so the result of a failed colour lookup is not taken for a colour.
bool IsPlainCode(int code) { return code >= 0 && code <= kStoneColourLast; }

// One step of the Mixer's approach: 1/16 of the way, at least one unit.
std::int32_t MixerStep(std::int32_t from, std::int32_t to) {
  const std::int32_t difference = to - from;
  // The shift rounds down, so a gap of 40 gives 2 and one of -40 gives -3. A gap of 1 to 15 shifts
  // to 0 and is raised to 1 below, or the stone would have no step to move by.
  std::int32_t step = difference >> kMixerStepShift;
  if (step == 0 && difference != 0) step = difference > 0 ? 1 : -1;
  return step;
}

// Lands exactly on the target once the rest is no longer than a step, because TickMixer tells
// arrival by equality and an overshoot would keep the mix going. With 100 units to go and a step
// of 6, sixteen steps reach 96 and the seventeenth snaps to 100.
std::int32_t MixerApproach(std::int32_t at, std::int32_t target, std::int32_t step) {
  if (at == target) return at;
  if (step == 0 || Abs(target - at) <= Abs(step)) return target;
  return at + step;
}

}  // namespace

// Turns a colour's position in its world into a stone code, or -1 when either number is out of
// range. World 2, position 4 gives code 7; callers test for the negative answer before adding to
// it.
int WorldStoneColour(int world, int i) {
  if (world < 1 || world > kQuestWorldCount || i < 0 || i >= kWorldColourCount) return -1;
  return kWorldColours[world - 1][i];
}

CMatchingBoard::CMatchingBoard() = default;

// Frees the Mixer's record array alone; the stones its records point at belong to the stone list.
CMatchingBoard::~CMatchingBoard() { FreeMixerMoves(); }

// ---------------------------------------------------------------- set-up

void CMatchingBoard::SetBoardGeometry(int boardX, int boardY, int cellWidth, int cellHeight) {
  boardX_ = boardX;
  boardY_ = boardY;
  // A size below 1 becomes 1, since the sizes are divisors here and in XToColumn and YToRow.
  cellWidth_ = cellWidth > 0 ? cellWidth : 1;
  cellHeight_ = cellHeight > 0 ? cellHeight : 1;
  const std::int32_t w = cellWidth_ << kFixedShift;
  const std::int32_t h = cellHeight_ << kFixedShift;
  // Centres are fixed-point, with half a cell added to the corner: at board x 0 and a cell width
  // of 16 pixels they lie at 8, 24, 40 and so on. Neighbours are exactly one cell apart, which
  // SpreadObsidian relies on when it reaches the next column by adding a width.
  for (int i = 0; i < kBoardColumns; ++i) columnCentres_[i] = (boardX_ << kFixedShift) + w / 2 + i * w;
  for (int j = 0; j < kBoardRows; ++j) rowCentres_[j] = (boardY_ << kFixedShift) + h / 2 + j * h;
  boardWidth_ = kBoardColumns * cellWidth_;
  boardHeight_ = kBoardRows * cellHeight_;
  // The factors of 16 cancel, leaving 256 / cell size cut to a whole number: a width of 12 gives
  // 4096 / 192 = 21.
  inverseCellWidth_ = (256 * 16) / (cellWidth_ * 16);
  inverseCellHeight_ = (256 * 16) / (cellHeight_ * 16);
}

// Must run before CreateStonesFromBoard, which reads the cells, the world and the weights copied
// here. The first spread of obsidian starts from the record's own countdown; later ones restart
// from the interval in the parameters.
void CMatchingBoard::ApplyLevelRecord(const QuestLevel& level) {
  world_ = level.world;
  stage_ = level.stage;
  std::memcpy(board_, level.board.cells, sizeof board_);
  params_ = level.params;
  derived_ = level.derived;
  spreadCountdown_ = level.derived.spreadCountdown;
}

// Puts one stone on each present cell, picking by weight where the cell asks for a random one. It
// stops at the first failure and leaves the stones already added in the list, so a false result
// means a partly filled board.
bool CMatchingBoard::CreateStonesFromBoard() {
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      const BoardCell& cell = board_[row][column];
      if (cell.kind == kCellNone) continue;
      CBoardPiece* stone =
          IsRandomBoardCode(cell.content) ? PickRandomStone() : StoneForBoardCode(cell.content);
      if (stone == nullptr) return false;
      stone->SetCentre(columnCentres_[column], rowCentres_[row]);
      // A stone the list refuses still belongs to this method, so it is deleted here.
      if (!stones_.Add(stone)) {
        delete stone;
        return false;
      }
    }
  }
  return true;
}

// Counts cells and not layers, the same unit in which UpdateGoalCells lowers goalCounter_: a cell
// with two layers counts once.
int CMatchingBoard::CountQuorlCells() const {
  int count = 0;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      if (board_[row][column].kind == kCellQuorl && board_[row][column].layers > 0) ++count;
    }
  }
  return count;
}

// Each entry is 256 / i cut to a whole number, so 3 gives 85. ResolveTaggedStones averages
// positions with these, so the table must be built before the first removal. Entry 0 is set apart
// to avoid a division by zero.
void CMatchingBoard::BuildReciprocals() {
  reciprocals_[0] = 0;
  for (int i = 1; i < kReciprocalCount; ++i) reciprocals_[i] = (256 * 16) / ((i * 256) / 16);
}

void CMatchingBoard::SeedShuffleRing() {
  int present = 0;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      if (board_[row][column].kind != kCellNone) ++present;
    }
  }
  for (std::uint8_t& entry : shuffleRing_) {
    // Entries run from 0 up to the number of present cells, that number itself included when
    // Random() answers kRandMax. StartMixer brings them below its own stone count before using
    // them as indexes. The product is taken in 64 bits so that it cannot overflow.
    entry = static_cast<std::uint8_t>(static_cast<std::int64_t>(present) * Random() / kRandMax);
  }
  ringIndex_ = 0;
}

// ---------------------------------------------------------------- stones on cells

CBoardPiece* CMatchingBoard::StoneAtPoint(std::int32_t x, std::int32_t y) {
  // The x must match exactly, while y may lie up to half a cell off. The band takes its upper edge
  // and leaves out its lower one, so a falling stone is in one cell at a time: with 16-pixel cells
  // and a centre at 24, the row holds 16 up to but not including 32. A stone the Mixer is moving
  // between column centres is found in no cell.
  const std::int32_t half = (cellHeight_ << kFixedShift) >> 1;
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsLive(piece)) continue;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    piece->GetCentre(&cx, &cy);
    if (cx == x && cy >= y - half && cy < y + half) return piece;
  }
  return nullptr;
}

CBoardPiece* CMatchingBoard::StoneAtCell(int column, int row) {
  if (!InBoard(column, row)) return nullptr;
  return StoneAtPoint(columnCentres_[column], rowCentres_[row]);
}

// Exact division: a truncated reciprocal (256 / cell size) would send the first pixels
// of cells far from the corner to the cell before, on every display kind.
int CMatchingBoard::XToColumn(int x) const { return FloorDiv(x, cellWidth_); }
int CMatchingBoard::YToRow(int y) const { return FloorDiv(y, cellHeight_); }

// ---------------------------------------------------------------- stones by code

CBoardPiece* CMatchingBoard::StoneForBoardCode(int boardCode) {
  int code = kStoneNone;
  // Holds unless a plain colour turns out to be one that cracks cells, so mix stones, colour
  // stones, obsidian and pegs all get kPieceNoCrack below.
  bool cracksNothing = true;
  if (boardCode >= kBoardCodeFirstColour && boardCode < kBoardCodeFirstColour + kWorldColourCount) {
    code = WorldStoneColour(world_, boardCode);
    cracksNothing = params_.crackingColours[boardCode] == 0;
  } else if (boardCode >= kBoardCodeFirstColourStone &&
             boardCode < kBoardCodeFirstColourStone + kWorldColourCount) {
    code = WorldStoneColour(world_, boardCode - kBoardCodeFirstColourStone);
    // A failed lookup must stay negative; adding the base to -1 could turn it into a code that
    // looks valid.
    if (code >= 0) code += kStoneColorStoneFirst;
  } else if (boardCode == kBoardCodeMix) {
    code = kStoneMix;
  } else if (boardCode == kBoardCodeObsidian) {
    code = kStoneObsidian;
  } else if (boardCode == kBoardCodeSpreadingObsidian) {
    code = kStoneSpreadingObsidian;
  } else if (boardCode == kBoardCodePeg) {
    code = kStonePeg;
  }
  if (code < 0) return nullptr;
  CBoardPiece* stone = CreateStone(code);
  if (stone != nullptr && cracksNothing) stone->AddFlag(kPieceNoCrack);
  return stone;
}

CBoardPiece* CMatchingBoard::PickRandomStone() {
  // A draw by weight: r falls between 0 and the total, and the first code whose running sum
  // reaches it wins. With weights 30, 0 and 70, r = 30 picks code 0 and r = 31 picks code 2.
  // Skipping weights of zero or less keeps r = 0 from choosing a code that should not appear. The
  // total has to match the sum of the positive weights, or a high draw finds nothing and the
  // answer is null.
  const std::int64_t r = static_cast<std::int64_t>(Random()) * derived_.boardCodeTotal / kRandMax;
  std::int64_t sum = 0;
  for (int code = 0; code < kBoardCodeWeightCount; ++code) {
    const std::int32_t weight = derived_.boardCodeWeights[code];
    if (weight <= 0) continue;
    sum += weight;
    if (sum >= r) return StoneForBoardCode(code);
  }
  return nullptr;
}

// Finds the code's position in the current world's colours and asks the parameters about that
// position. A code that is not among them cracks nothing.
bool CMatchingBoard::IsCrackingColour(int code) const {
  for (int i = 0; i < kWorldColourCount; ++i) {
    if (WorldStoneColour(world_, i) == code && params_.crackingColours[i] != 0) return true;
  }
  return false;
}

// Answers 0 to n with both ends included; n itself comes up when Random() gives kRandMax. A caller
// using the result as an index has to deal with that last value.
int CMatchingBoard::RandomBelowOrAt(int n) {
  return static_cast<int>(static_cast<std::int64_t>(Random()) * n / kRandMax);
}

bool CMatchingBoard::CursorShownAtStart() const { return !HasTouchScreen(); }

void CMatchingBoard::ClearVisited() { std::memset(visited_, 0, sizeof visited_); }

// ---------------------------------------------------------------- taps

bool CMatchingBoard::SelectCell(int column, int row, bool previewOnly) {
  if (!InBoard(column, row)) return false;
  CBoardPiece* piece = StoneAtCell(column, row);
  if (!IsFree(piece)) return false;
  const int code = StoneCode(piece);
  // Tags outlast a preview so that the stones can be shown as chosen. Without this, stones tagged
  // by an earlier preview would be removed along with those of the new cell.
  ClearTags();
  int count = 0;
  // A preview and a real tap tag through the same call; the difference lies in what is done with
  // the tags afterwards.
  const bool tagged = ApplyPowerUp(code, column, row, &count);
  if (previewOnly) {
    previewColumn_ = column;
    previewRow_ = row;
  } else {
    if (tagged) {
      // A colour or mix stone works as a ColorPick: its sound, and a power-up was used.
      if (armedPowerUp_ == kPowerUpNone && code >= kStoneColorStoneFirst && code <= kStoneMix) {
        armedPowerUp_ = kPowerUpColorPick;
      }
      if (armedPowerUp_ == kPowerUpPaint) {
        // Disarmed first, so the cursor's refreshed preview shows what a tap takes now.
        armedPowerUp_ = kPowerUpNone;
        ApplyPaint(code);
      } else if (armedPowerUp_ == kPowerUpMixer) {
        StartMixer(column, row, count);
      } else {
        ResolveTaggedStones(count);
      }
      // Cleared after the removal because ResolveTaggedStones reads the armed kind for its sound.
      // A tap that tags nothing does not come here, and the power-up stays armed for another try.
      armedPowerUp_ = kPowerUpNone;
    }
    previewColumn_ = -1;
    previewRow_ = -1;
  }
  // Tagging restarts the idle wait even for a preview. The true result below says that a free
  // stone stood at the cell, not that anything was tagged.
  if (tagged) ResetIdle();
  return true;
}

bool CMatchingBoard::ApplyPowerUp(int code, int column, int row, int* count) {
  int ignored = 0;
  // The taggers write through count without a test, so a null pointer is swapped for a local here.
  if (count == nullptr) count = &ignored;
  *count = 0;
  switch (armedPowerUp_) {
    case kPowerUpRow: return TagRowArea(row, count);
    case kPowerUpColumn: return TagColumnArea(column, count);
    case kPowerUpColorPick: return TagColorPickArea(code, column, row, count);
    case kPowerUpFlashbomb: return TagFlashbombArea(column, row, count);
    case kPowerUpPaint: return TagPaintArea(code, column, row, count);
    case kPowerUpMixer: return TagMixerArea(column, row, count);
    case kPowerUpCrunch: return TagCrunchArea(column, row, count);
    case kPowerUpSquish: return TagSquishArea(column, row, count);
    default: break;
  }
  // Reached when no listed power-up is armed, so the tapped stone itself decides: plain colours
  // and gold need a group, and colour and mix stones clear their colour over the whole board.
  if (IsPlainCode(code) || code == kStoneGold) return TagGroup(column, row, count);
  if (code >= kStoneColorStoneFirst && code <= kStoneMix) return TagColourStoneArea(column, row, count);
  return false;
}

void CMatchingBoard::ClearTags() {
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsLive(piece)) continue;
    SetTagged(piece, false);
    piece->ClearFlag(kPieceAreaTagged);
  }
}

// The area flag keeps a stone from marking its cell or earning crack points in
// ResolveTaggedStones. Stones of an ordinary group are tagged without it.
void CMatchingBoard::TagForArea(CBoardPiece* piece, bool areaFlag) {
  SetTagged(piece, true);
  if (areaFlag) piece->AddFlag(kPieceAreaTagged);
}

// Only free stones join: one already disappearing would restart its removal and pay
// twice.
int CMatchingBoard::CountGroup(int code, int column, int row) {
  // The caller must clear the visited map first. Afterwards the map holds the group's members,
  // which TagGroup reads to tag them.
  if (!InBoard(column, row) || visited_[row][column] != 0 || board_[row][column].kind == kCellNone) return 0;
  CBoardPiece* piece = StoneAtCell(column, row);
  if (!IsFree(piece)) return 0;
  const int pieceCode = StoneCode(piece);
  if (pieceCode == code && code != kStoneObsidian && code != kStoneSpreadingObsidian && code != kStonePeg &&
      code != kStoneNone) {
    // Marked before the neighbours are tried, since they look back at this cell and the recursion
    // would otherwise not end. A tapped stone with one match on its left and a colour stone above
    // counts 1 + 1 + 1 = 3, enough for a group.
    visited_[row][column] = 1;
    return 1 + CountGroup(code, column - 1, row) + CountGroup(code, column + 1, row) +
           CountGroup(code, column, row - 1) + CountGroup(code, column, row + 1);
  }
  if (IsColourStoneCode(pieceCode) || IsPowerUpStoneCode(pieceCode)) {
    // Counted and taken with the group, but a colour stone links nothing further.
    visited_[row][column] = 1;
    return 1;
  }
  return 0;
}

bool CMatchingBoard::TagGroup(int column, int row, int* count) {
  ClearVisited();
  if (!InBoard(column, row)) return false;
  CBoardPiece* piece = StoneAtCell(column, row);
  if (piece == nullptr) return false;
  const int code = StoneCode(piece);
  if (code == kStoneNone) return false;
  const int n = CountGroup(code, column, row);
  // The size is reported even when it is too small: two stones give a count of 2 and a false
  // result, with nothing tagged.
  if (count != nullptr) *count = n;
  if (n < kGroupMinimum) return false;
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardColumns; ++c) {
      if (visited_[r][c] == 0) continue;
      CBoardPiece* member = StoneAtPoint(columnCentres_[c], rowCentres_[r]);
      if (member != nullptr) SetTagged(member, true);
    }
  }
  return true;
}

bool CMatchingBoard::TagColourStoneArea(int column, int row, int* count) {
  CBoardPiece* tapped = StoneAtCell(column, row);
  if (!IsLive(tapped)) return false;
  // The key is the stone code to look for, which differs from the tapped stone's own code. The
  // tapped stone is left out of the search and added at the end, so a colour stone with no match
  // still goes alone, with a count of 1.
  const int key = StoneMatchKey(tapped);
  if (key == kStoneNone) return false;
  int matches = 0;
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardColumns; ++c) {
      CBoardPiece* piece = StoneAtPoint(columnCentres_[c], rowCentres_[r]);
      if (!IsFree(piece) || piece == tapped || StoneCode(piece) != key) continue;
      TagForArea(piece, true);
      ++matches;
    }
  }
  SetTagged(tapped, true);
  if (count != nullptr) *count = matches + 1;
  return true;
}

// Gives the top edge of row lo and the bottom edge of row hi in fixed-point units, for callers
// that include the first and exclude the second. With 16-pixel rows from y = 0, row 1 alone has
// its centre at 24 and yields 16 * 256 to 32 * 256.
void CMatchingBoard::RowBand(int lo, int hi, std::int32_t* low, std::int32_t* high) const {
  *low = ((rowCentres_[lo] >> kFixedShift) - cellHeight_ / 2) * 256;
  *high = ((rowCentres_[hi] >> kFixedShift) + cellHeight_ / 2) * 256;
}

// One pixel on either side of the centres is enough, because resting and falling stones keep
// exactly to a column centre.
void CMatchingBoard::ColumnBand(int lo, int hi, std::int32_t* low, std::int32_t* high) const {
  *low = ((columnCentres_[lo] >> kFixedShift) - 1) * 256;
  *high = ((columnCentres_[hi] >> kFixedShift) + 1) * 256;
}

bool CMatchingBoard::TagRowArea(int row, int* count) {
  // The level is the reach on either side: level 0 takes one row, level 1 three and level 2 five,
  // cut off at the board's edges. Stones are chosen by their own centre and not by cell, so a
  // falling one counts for the row its centre is in.
  const int w = powerUpLevel_;
  const int lo = Max(row - w, 0);
  const int hi = Min(row + w, kBoardRows - 1);
  std::int32_t low = 0;
  std::int32_t high = 0;
  RowBand(lo, hi, &low, &high);
  int n = 0;
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsFree(piece) || piece->HasFlag(kPieceLineSkipped)) continue;
    std::int32_t y = 0;
    piece->GetCentre(nullptr, &y);
    if (y < low || y >= high) continue;
    TagForArea(piece, true);
    ++n;
  }
  *count = n;
  return n >= 1;
}

bool CMatchingBoard::TagColumnArea(int column, int* count) {
  // The same reach as for rows, turned sideways: level 1 at column 0 takes columns 0 and 1.
  const int w = powerUpLevel_;
  const int lo = Max(column - w, 0);
  const int hi = Min(column + w, kBoardColumns - 1);
  std::int32_t low = 0;
  std::int32_t high = 0;
  ColumnBand(lo, hi, &low, &high);
  int n = 0;
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsFree(piece) || piece->HasFlag(kPieceLineSkipped)) continue;
    std::int32_t x = 0;
    piece->GetCentre(&x, nullptr);
    if (x < low || x >= high) continue;
    TagForArea(piece, true);
    ++n;
  }
  *count = n;
  return n >= 1;
}

// The tapped code matters to ColorPick alone. The test is made for each free stone in reach, and a
// kind not listed takes nothing.
bool CMatchingBoard::TakenByArea(int kind, int tappedCode, CBoardPiece* piece) {
  const int code = StoneCode(piece);
  switch (kind) {
    case kPowerUpColorPick: return code == tappedCode;
    case kPowerUpFlashbomb: return code != kStoneGold;
    case kPowerUpPaint: return code != kStonePeg;
    default: return false;
  }
}

bool CMatchingBoard::TagMaskedArea(int kind, int code, int column, int row, int* count) {
  *count = 0;
  // ColorPick needs a colour to look for and Paint one to spread, so neither works from a stone
  // that is not a plain colour.
  if ((kind == kPowerUpColorPick || kind == kPowerUpPaint) && !IsPlainCode(code)) return false;
  int n = 0;
  // From level 2 on, the whole board is in reach and the tapped cell no longer matters.
  if (powerUpLevel_ >= 2) {
    for (int i = 0; i < stones_.Count(); ++i) {
      CBoardPiece* piece = stones_.At(i);
      if (!IsFree(piece) || !TakenByArea(kind, code, piece)) continue;
      TagForArea(piece, true);
      ++n;
    }
  } else {
    // The radius must fit the masks: 2 goes with the 5 by 5 one and 3 with the 7 by 7 one.
    // ColorPick skips the mask and searches the full square.
    const int radius = powerUpLevel_ == 0 ? 2 : 3;
    for (int r = Max(row - radius, 0); r <= Min(row + radius, kBoardRows - 1); ++r) {
      for (int c = Max(column - radius, 0); c <= Min(column + radius, kBoardColumns - 1); ++c) {
        if (kind != kPowerUpColorPick) {
          // Mask positions count from the tapped cell and not from the clipped loop start. With
          // column 0 tapped and a radius of 2, c starts at 0 and reads mask column 2, so the
          // board's edge cuts the shape without shifting it.
          const int mr = r - row + radius;
          const int mc = c - column + radius;
          const bool inMask = radius == 2 ? kMask5[mr][mc] != 0 : kMask7[mr][mc] != 0;
          if (!inMask) continue;
        }
        CBoardPiece* piece = StoneAtPoint(columnCentres_[c], rowCentres_[r]);
        if (!IsFree(piece) || !TakenByArea(kind, code, piece)) continue;
        TagForArea(piece, true);
        ++n;
      }
    }
  }
  *count = n;
  return n > 0;
}

bool CMatchingBoard::TagColorPickArea(int code, int column, int row, int* count) {
  return TagMaskedArea(kPowerUpColorPick, code, column, row, count);
}

bool CMatchingBoard::TagFlashbombArea(int column, int row, int* count) {
  // kStoneNone stands in for the tapped code, which the Flashbomb's test does not look at.
  return TagMaskedArea(kPowerUpFlashbomb, kStoneNone, column, row, count);
}

bool CMatchingBoard::TagPaintArea(int code, int column, int row, int* count) {
  return TagMaskedArea(kPowerUpPaint, code, column, row, count);
}

// Judges a stone by its own centre. TagMixerArea and StartMixer both use it, so the stones shown
// in a preview are chosen by the same rule as the ones that get mixed.
bool CMatchingBoard::InMixerArea(const CBoardPiece* piece, int column, int row, int radius) const {
  std::int32_t lowX = 0;
  std::int32_t highX = 0;
  std::int32_t lowY = 0;
  std::int32_t highY = 0;
  ColumnBand(Max(column - radius, 0), Min(column + radius, kBoardColumns - 1), &lowX, &highX);
  RowBand(Max(row - radius, 0), Min(row + radius, kBoardRows - 1), &lowY, &highY);
  std::int32_t x = 0;
  std::int32_t y = 0;
  piece->GetCentre(&x, &y);
  return x >= lowX && x < highX && y >= lowY && y < highY;
}

bool CMatchingBoard::TagMixerArea(int column, int row, int* count) {
  int n = 0;
  for (int i = 0; i < stones_.Count(); ++i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsFree(piece) || StoneCode(piece) == kStonePeg) continue;
    if (powerUpLevel_ == 0 && !InMixerArea(piece, column, row, kMixerRadiusSmall)) continue;
    // No area flag is needed, as these stones move and are not removed; StartMixer collects them
    // again and then clears the tags.
    TagForArea(piece, false);
    ++n;
  }
  *count = n;
  return n > 0;
}

bool CMatchingBoard::TagCrunchArea(int column, int row, int* count) {
  int n = 0;
  CBoardPiece* struck = StoneAtCell(column, row);
  if (struck != nullptr) {
    SetTagged(struck, true);
    ++n;
  }
  // Lists the columns that hold at least one live stone other than gold, so the draw below cannot
  // fall on an empty column.
  int listed[kActionColumns] = {};
  int listedCount = 0;
  for (int c = 0; c < kActionColumns; ++c) {
    for (int r = 0; r < kBoardRows; ++r) {
      CBoardPiece* piece = StoneAtCell(c, r);
      if (IsLive(piece) && StoneCode(piece) != kStoneGold) {
        listed[listedCount++] = c;
        break;
      }
    }
  }
  if (listedCount == 0) {
    *count = n;
    return false;
  }
  // r(n) may answer n itself; the last entry stands in for it.
  const int first = listed[Min(RandomBelowOrAt(listedCount), listedCount - 1)];
  // The second draw may repeat the first, and then a single column is taken.
  const int second = listed[Min(RandomBelowOrAt(listedCount), listedCount - 1)];
  for (int c = 0; c < kActionColumns; ++c) {
    if (c != first && c != second) continue;
    for (int r = 0; r < kBoardRows; ++r) {
      CBoardPiece* piece = StoneAtCell(c, r);
      // The struck stone was counted above, so skipping it keeps the count equal to the number of
      // tagged stones.
      if (!IsLive(piece) || piece == struck || StoneCode(piece) == kStoneGold) continue;
      SetTagged(piece, true);
      ++n;
    }
  }
  *count = n;
  return true;
}

bool CMatchingBoard::TagSquishArea(int column, int row, int* count) {
  int n = 0;
  CBoardPiece* struck = StoneAtCell(column, row);
  if (struck != nullptr) {
    SetTagged(struck, true);
    ++n;
  }
  for (int c = 0; c < kActionColumns; ++c) {
    CBoardPiece* inColumn[kBoardRows] = {};
    int k = 0;
    for (int r = 0; r < kBoardRows; ++r) {
      CBoardPiece* piece = StoneAtCell(c, r);
      if (IsLive(piece) && StoneCode(piece) != kStoneGold) inColumn[k++] = piece;
    }
    if (k == 0) continue;
    const int m = RandomBelowOrAt(k);
    // Drawing k itself or the struck stone takes nothing more from this column, so fewer stones
    // than columns may be tagged.
    if (m >= k || inColumn[m] == struck) continue;
    SetTagged(inColumn[m], true);
    ++n;
  }
  *count = n;
  return false;
}

int CMatchingBoard::RemovalSound() const {
  switch (armedPowerUp_) {
    case kPowerUpRow:
    case kPowerUpColumn:
    case kPowerUpFlashbomb: return kSoundPowerUp5;
    case kPowerUpColorPick: return kSoundPowerUp2;
    case kPowerUpCrunch: return kSoundColumnsDestroy;
    case kPowerUpSquish: return kSoundSquish;
    default: return kSoundMatchStones;
  }
}

// Starts the removal of the tagged stones found on cells, then pays for them. The argument count
// comes from the tagger and feeds the power-up and spread counters, while the reward uses removed,
// the number actually found here.
bool CMatchingBoard::ResolveTaggedStones(int count) {
  int removed = 0;
  int cracked = 0;
  int gold = 0;
  std::int64_t sumX = 0;
  std::int64_t sumY = 0;
  int smallestY = kMaxRemovalSamples;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      CBoardPiece* piece = StoneAtPoint(columnCentres_[column], rowCentres_[row]);
      if (piece == nullptr || !IsTagged(piece)) continue;
      // Untagged at once, so a later resolve does not start the same stone's removal again.
      SetTagged(piece, false);
      const int px = columnCentres_[column] >> kFixedShift;
      const int py = rowCentres_[row] >> kFixedShift;
      sumX += px;
      sumY += py;
      ++removed;
      if (py < smallestY) smallestY = py;
      const int code = StoneCode(piece);
      BoardCell& cell = board_[row][column];
      // Only a stone that will crack the cell marks it and pays: a painted stone of a
      // colour that cracks nothing would leave the mark for good and 20 points for
      // nothing.
      if (!piece->HasFlag(kPieceAreaTagged | kPieceNoCrack) && cell.layers >= 1 && IsCrackingColour(code)) {
        cell.state = static_cast<std::uint8_t>(cell.state | kCellCrackPending);
        ++cracked;
      }
      if (code == kStoneGold) ++gold;
      // The cell travels as one number, row times stride plus column, which OnStoneGone takes
      // apart when the stone has gone.
      StartStoneDisappear(piece, row * kBoardStride + column);
    }
  }
  if (removed >= 1) {
    int cx = 0;
    int cy = 0;
    if (removed < kReciprocalCount) {
      // Multiplies by 256 / removed and shifts back, which may land a pixel short: three stones
      // with a sum of 300 give 300 * 85 >> 8 = 99 where division gives 100. Counts beyond the
      // table are divided directly.
      cx = static_cast<int>((sumX * reciprocals_[removed]) >> kFixedShift);
      cy = static_cast<int>((sumY * reciprocals_[removed]) >> kFixedShift);
    } else {
      cx = static_cast<int>(sumX / removed);
      cy = static_cast<int>(sumY / removed);
    }
    // The number is shown halfway between the topmost stone and the middle of the group: a top at
    // 40 and a middle at 80 put it at 60.
    ShowMatchCount(removed, cx, (smallestY + cy) / 2);
    AddMatchReward(cx, cy, removed, cracked, armedPowerUp_ != kPowerUpNone);
    PlayGameSound(RemovalSound());
  }
  CountTowardPowerUp(count);
  if (params_.spreadInterval != 0) {
    // The countdown restarts from the full interval and the excess is dropped. With 4 left, an
    // interval of 30 and 7 stones taken, it falls to -3, obsidian spreads once and 30 stones are
    // needed again.
    spreadCountdown_ -= count;
    if (spreadCountdown_ <= 0) {
      SpreadObsidian();
      spreadCountdown_ = params_.spreadInterval;
    }
  }
  // Three gold stones in one removal win the level whatever is left on the board.
  if (gold >= 3) {
    wonByGold_ = 1;
    LevelComplete();
  }
  return true;
}

void CMatchingBoard::AddMatchReward(int x, int y, int removed, int cracked, bool powerUpUsed) {
  (void)x;
  (void)y;
  (void)powerUpUsed;
  // Time grows faster than the number of stones: three give 13 * 3 * 4 = 156, about 0.6 s, and ten
  // give 1430, about 5.6 s. With actionFlag_ set no time is added, while cracked cells still
  // score.
  if (removed > 0 && actionFlag_ == 0) AddStageTime(kTimePerTriangle * removed * (removed + 1));
  if (cracked > 0) AddScore(kCellPointsPerCrack * cracked);
}

// ---------------------------------------------------------------- power-ups

void CMatchingBoard::ArmHeldPowerUp() {
  // The held power-up moves over when no other is armed, so arming cannot overwrite one that waits
  // for its tap.
  if (armedPowerUp_ != kPowerUpNone || heldPowerUp_ == kPowerUpNone) return;
  armedPowerUp_ = heldPowerUp_;
  heldPowerUp_ = kPowerUpNone;
  ResetIdle();
  // Shows at once what the new power-up would take; a cursor that is not on the board is turned
  // away by SelectCell.
  SelectCell(cursorColumn_, cursorRow_, true);
}

void CMatchingBoard::CountTowardPowerUp(int n) {
  // A zero in any of the three turns power-ups off for the level; without the test, a threshold of
  // zero would be met by every match.
  if (params_.stonesToPowerUp == 0 || params_.stonesToUpgrade == 0 || derived_.powerUpTotal == 0) return;
  // With thresholds of 20 and 10, the first 20 stones earn a power-up, 10 more raise it to level 1
  // and another 10 to level 2; any excess is dropped each time. At level 2 the count keeps growing
  // unspent and goes toward the next power-up once this one is armed.
  powerUpCounter_ += n;
  if (heldPowerUp_ == kPowerUpNone) {
    if (powerUpCounter_ < params_.stonesToPowerUp) return;
    const int kind = PickPowerUpKind();
    // The counter is left as it is, so the next match tries the draw again.
    if (kind == kPowerUpNone) return;
    heldPowerUp_ = static_cast<std::int8_t>(kind);
    powerUpCounter_ = 0;
    // Held and armed power-ups share this level. Resetting it here does not shrink the one being
    // used, since its stones were tagged before the removal that led here.
    powerUpLevel_ = 0;
    ShowPowerUpBanner();
    switch (kind) {
      case kPowerUpRow:
      case kPowerUpColumn:
      case kPowerUpFlashbomb: ShowTutorial(kTutorialLineBlast); break;
      case kPowerUpMixer: ShowTutorial(kTutorialMixer); break;
      case kPowerUpPaint: ShowTutorial(kTutorialPaint); break;
      default: break;
    }
    PlayGameSound(kSoundPowerUpAppear);
  } else if (powerUpLevel_ < 2) {
    if (powerUpCounter_ < params_.stonesToUpgrade) return;
    powerUpCounter_ = 0;
    ++powerUpLevel_;
    ShowUpgradeBanner();
    if (powerUpLevel_ == 1) ShowTutorial(kTutorialLevelUp);
    PlayGameSound(kSoundPowerUpAppear);
  }
}

int CMatchingBoard::PickPowerUpKind() {
  // The same draw by running sum as in PickRandomStone, with the same need for the total to match
  // the weights.
  const std::int64_t r = static_cast<std::int64_t>(Random()) * derived_.powerUpTotal / kRandMax;
  std::int64_t sum = 0;
  for (int kind = 0; kind < kQuestPowerUpKinds; ++kind) {
    const std::int32_t weight = derived_.powerUpWeights[kind];
    if (weight <= 0) continue;
    sum += weight;
    if (sum >= r) return kind;
  }
  return kPowerUpNone;
}

// Resets the pointer and the count together, so the loops over the records find none and a second
// call does nothing.
void CMatchingBoard::FreeMixerMoves() {
  if (mixerMoves_ != nullptr) EngineFree(mixerMoves_);
  mixerMoves_ = nullptr;
  mixerMoveCount_ = 0;
}

bool CMatchingBoard::StartMixer(int column, int row, int count) {
  (void)count;
  FreeMixerMoves();
  const int radius = powerUpLevel_ == 0 ? kMixerRadiusSmall : kMixerRadiusBoard;
  const int c0 = Max(column - radius, 0);
  const int c1 = Min(column + radius, kBoardColumns - 1);
  const int r0 = Max(row - radius, 0);
  const int r1 = Min(row + radius, kBoardRows - 1);
  if (c1 < c0 || r1 < r0) return false;
  // One record for each cell in reach: 7 by 7 = 49 in the middle of the board at level 0, but 4 by
  // 4 = 16 in a corner.
  const int capacity = (c1 - c0 + 1) * (r1 - r0 + 1);
  mixerMoves_ = static_cast<MixerMove*>(EngineAlloc(sizeof(MixerMove) * static_cast<std::size_t>(capacity)));
  if (mixerMoves_ == nullptr) return false;
  std::memset(mixerMoves_, 0, sizeof(MixerMove) * static_cast<std::size_t>(capacity));

  // Never more stones than records.
  int n = 0;
  for (int i = stones_.Count() - 1; i >= 0 && n < capacity; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsFree(piece) || StoneCode(piece) == kStonePeg) continue;
    if (powerUpLevel_ == 0 && !InMixerArea(piece, column, row, kMixerRadiusSmall)) continue;
    mixerMoves_[n++].stone = piece;
  }
  if (n == 0) {
    FreeMixerMoves();
    return false;
  }

  // By code, stable, so equal codes keep the order they were collected in.
  for (int i = 1; i < n; ++i) {
    CBoardPiece* stone = mixerMoves_[i].stone;
    const int code = StoneCode(stone);
    int j = i - 1;
    while (j >= 0 && StoneCode(mixerMoves_[j].stone) > code) {
      mixerMoves_[j + 1].stone = mixerMoves_[j].stone;
      --j;
    }
    mixerMoves_[j + 1].stone = stone;
  }

  // Level 1 alone stirs the sorted order a little; level 0 sorts a small area and level 2 sorts
  // the whole board without swaps. The swaps exchange stones before any target is set, so each
  // target is worked out for the stone that will really go there.
  if (powerUpLevel_ == 1) {
    const int swaps = (kMixerSwapShare * n) >> kFixedShift;
    for (int s = 0; s < swaps; ++s) {
      int a = shuffleRing_[ringIndex_];
      ringIndex_ = static_cast<std::int8_t>((ringIndex_ + 1) % kShuffleRingSize);
      int b = shuffleRing_[ringIndex_];
      ringIndex_ = static_cast<std::int8_t>((ringIndex_ + 1) % kShuffleRingSize);
      while (a >= n) a -= n;
      while (b >= n) b -= n;
      if (a == b) continue;
      CBoardPiece* held = mixerMoves_[a].stone;
      mixerMoves_[a].stone = mixerMoves_[b].stone;
      mixerMoves_[b].stone = held;
    }
  }

  int placed = 0;
  for (int r = r0; r <= r1 && placed < n; ++r) {
    for (int c = c0; c <= c1 && placed < n; ++c) {
      if (board_[r][c].kind == kCellNone) continue;
      CBoardPiece* occupant = StoneAtCell(c, r);
      // A cell becomes a target when a stone that may move stands on it now. Pegs and stones that
      // are not free keep their cells, and nothing is sent on top of them.
      if (!IsFree(occupant) || StoneCode(occupant) == kStonePeg) continue;
      MixerMove& move = mixerMoves_[placed++];
      move.targetX = columnCentres_[c];
      move.targetY = rowCentres_[r];
      std::int32_t x = 0;
      std::int32_t y = 0;
      move.stone->GetCentre(&x, &y);
      // The step is fixed here from the whole distance, so a stone moves evenly instead of slowing
      // down as it gets near.
      move.stepX = MixerStep(x, move.targetX);
      move.stepY = MixerStep(y, move.targetY);
    }
  }
  gameState_ = kGameStateMixer;
  // Counts the records that were given a target, so TickMixer does not drive a stone toward the
  // zeroed target of an unused one.
  mixerMoveCount_ = placed;
  ClearTags();
  PlayGameSound(kSoundPowerUp1);
  return true;
}

void CMatchingBoard::TickMixer() {
  bool moved = false;
  for (int i = 0; i < mixerMoveCount_ && mixerMoves_ != nullptr; ++i) {
    MixerMove& move = mixerMoves_[i];
    // RemoveDeadPieces empties the record of a stone that has gone while the mix was running.
    if (move.stone == nullptr) continue;
    std::int32_t x = 0;
    std::int32_t y = 0;
    move.stone->GetCentre(&x, &y);
    if (x == move.targetX && y == move.targetY) continue;
    move.stone->SetCentre(MixerApproach(x, move.targetX, move.stepX), MixerApproach(y, move.targetY, move.stepY));
    moved = true;
  }
  // The mix ends on the first tick in which no stone had to move, one tick after the last arrival.
  // The preview is then redone, because another stone may lie under the cursor.
  if (moved) return;
  FreeMixerMoves();
  gameState_ = kGameStatePlay;
  if (cursorShown_ != 0 && cursorColumn_ >= 0 && cursorRow_ >= 0) SelectCell(cursorColumn_, cursorRow_, true);
}

void CMatchingBoard::ApplyPaint(int code) {
  bool replaced = false;
  // Counting down keeps the indexes still to be visited valid while painted stones are added and
  // old ones taken out.
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (!IsFree(piece) || !IsTagged(piece)) continue;
    std::int32_t x = 0;
    std::int32_t y = 0;
    piece->GetCentre(&x, &y);
    // Unlike StoneForBoardCode, this sets no kPieceNoCrack for a colour that cracks nothing, which
    // is why ResolveTaggedStones also asks IsCrackingColour.
    CBoardPiece* painted = CreateStone(code);
    if (painted != nullptr) {
      painted->SetCentre(x, y);
      if (!stones_.Add(painted)) delete painted;
    }
    stones_.RemoveAt(i);
    replaced = true;
  }
  if (replaced && cursorShown_ != 0) SelectCell(previewColumn_, previewRow_, true);
  PlayGameSound(kSoundPowerUp7);
}

// ---------------------------------------------------------------- consequences

void CMatchingBoard::OnStoneGone(int cell, int code, std::int32_t x, std::int32_t y) {
  if (cell < 0 || cell >= kBoardCellCount) return;
  const int row = cell / kBoardStride;
  const int column = cell % kBoardStride;
  // The stride need not equal the number of columns, so a number inside the range can still point
  // past the last column.
  if (column >= kBoardColumns) return;
  BoardCell& target = board_[row][column];
  // A colour that cracks nothing leaves the cell as it is, mark and all; only a
  // cracking stone can have marked it in the first place.
  if (!IsCrackingColour(code) || target.layers == 0) return;
  // One stone takes off one layer. The test above stops at zero layers, so the count cannot go
  // below it.
  --target.layers;
  // Swaps the pending mark for the cracked one, which UpdateGoalCells picks up and clears.
  target.state =
      static_cast<std::uint8_t>((target.state & ~(kCellCrackPending | kCellCrackedThisTick)) | kCellCrackedThisTick);
  OnCellCracked(x >> kFixedShift, y >> kFixedShift);
}

// A mix stone that changes under the cursor may now take other stones, so the preview is tagged
// anew; changes elsewhere leave it alone.
void CMatchingBoard::OnMixStoneChanged(CBoardPiece* stone) {
  if (cursorShown_ == 0 || cursorColumn_ < 0 || cursorRow_ < 0 || stone == nullptr) return;
  if (StoneAtCell(cursorColumn_, cursorRow_) == stone) SelectCell(cursorColumn_, cursorRow_, true);
}

void CMatchingBoard::UpdateGoalCells() {
  bool anyCracked = false;
  bool uncovered = false;
  int minColumn = kBoardColumns;
  int maxColumn = -1;
  int minRow = kBoardRows;
  int maxRow = -1;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      BoardCell& cell = board_[row][column];
      if ((cell.state & kCellCrackedThisTick) == 0) continue;
      // Clearing the mark as it is read makes each crack count once.
      cell.state = static_cast<std::uint8_t>(cell.state & ~kCellCrackedThisTick);
      anyCracked = true;
      // A cell with layers left has cracked but is not uncovered, so it brings the sound and the
      // new outline but does not lower the goal.
      if (cell.layers != 0 || cell.kind != kCellQuorl) continue;
      --goalCounter_;
      uncovered = true;
      minColumn = Min(minColumn, column);
      maxColumn = Max(maxColumn, column);
      minRow = Min(minRow, row);
      maxRow = Max(maxRow, row);
    }
  }
  if (anyCracked) {
    RebuildOutline();
    // One sound for the whole pass, however many cells cracked, taking turns between two.
    PlayGameSound(pickSoundToggle_ == 0 ? kSoundPick1 : kSoundPick2);
    pickSoundToggle_ = static_cast<std::uint8_t>(pickSoundToggle_ ^ 1);
  }
  // Tested on each call, even when nothing cracked, so the counter must hold the level's goal
  // before the first call. Completion returns early and skips the text for uncovered cells.
  if (goalCounter_ <= 0) {
    goalCounter_ = 0;
    LevelComplete();
    return;
  }
  if (uncovered) {
    // The text goes to the middle of the box around all uncovered cells: columns 2 and 7 give 4.
    const int column = (minColumn + maxColumn) / 2;
    const int row = (minRow + maxRow) / 2;
    if (InBoard(column, row)) {
      ShowUncoveredText(columnCentres_[column] >> kFixedShift, rowCentres_[row] >> kFixedShift);
      FlashQuorlPicture();
    }
    PlayGameSound(kSoundPickEffect);
  }
}

void CMatchingBoard::Settle() {
  bool moved = false;
  // DropColumn stands on the left of the || so that it runs for each column; the other way round,
  // the first column to move would keep the rest from falling.
  for (int column = 0; column < Columns(); ++column) moved = DropColumn(column) || moved;
  // Each call does one stage. Gaps are filled after a pass in which nothing fell, and settling is
  // finished after a pass in which nothing was filled either, so this has to be called repeatedly
  // until then.
  if (moved) return;
  bool refilled = false;
  for (int column = 0; column < Columns(); ++column) refilled = RefillColumn(column) || refilled;
  if (refilled) return;
  if (cursorShown_ != 0 && cursorColumn_ >= 0 && cursorRow_ >= 0) SelectCell(cursorColumn_, cursorRow_, true);
  SettleDone();
}

bool CMatchingBoard::DropColumn(int column) {
  if (column < 0 || column >= kBoardColumns) return false;
  bool moved = false;
  // Goes from the bottom up, so a stone that crosses into the row below is not met again and moved
  // twice in one pass.
  for (int row = kBoardRows - 1; row >= 0; --row) {
    if (board_[row][column].kind == kCellNone) continue;
    CBoardPiece* piece = StoneAtCell(column, row);
    if (!IsLive(piece) || piece->HasFlag(kPieceNoFall)) continue;
    // The aim is the centre of the stone's own row, or of the next one down if that cell exists
    // and is empty. With rows centred at 24 and 40 pixels and a speed of 6, a stone goes to 30,
    // then 36, which already belongs to the lower row, then 40. If the cell below that is empty
    // too, the aim moves on and it falls without a stop.
    std::int32_t target = rowCentres_[row];
    if (row != kBoardRows - 1 && board_[row + 1][column].kind != kCellNone &&
        StoneAtCell(column, row + 1) == nullptr) {
      target = rowCentres_[row + 1];
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    piece->GetCentre(&x, &y);
    if (y < target) {
      // The last step is cut short so the stone rests exactly on the centre and does not sink past
      // it.
      const std::int32_t step = target - y < fallSpeed_ ? target - y : fallSpeed_;
      piece->SetCentre(x, y + step);
      moved = true;
    }
  }
  return moved;
}

bool CMatchingBoard::RefillColumn(int column) {
  if (column < 0 || column >= kBoardColumns) return false;
  bool refilled = false;
  for (int row = 0; row < kBoardRows; ++row) {
    if (board_[row][column].kind == kCellNone || StoneAtCell(column, row) != nullptr) continue;
    CBoardPiece* stone = PickRandomStone();
    if (stone == nullptr) continue;
    // New stones appear right in their cells and do not fall in from above. A cell whose stone
    // could not be made stays empty and is tried again by a later pass.
    stone->SetCentre(columnCentres_[column], rowCentres_[row]);
    if (!stones_.Add(stone)) {
      delete stone;
      continue;
    }
    refilled = true;
  }
  return refilled;
}

void CMatchingBoard::RemoveDeadPieces() {
  bool removed = false;
  for (int i = stones_.Count() - 1; i >= 0; --i) {
    CBoardPiece* piece = stones_.At(i);
    if (piece == nullptr || !piece->IsDead()) continue;
    // The Mixer's records point at stones without owning them, so a dead stone is struck from them
    // before it leaves the list.
    for (int m = 0; m < mixerMoveCount_ && mixerMoves_ != nullptr; ++m) {
      if (mixerMoves_[m].stone == piece) mixerMoves_[m].stone = nullptr;
    }
    stones_.RemoveAt(i);
    removed = true;
  }
  if (removed) RequestSettle();
}

void CMatchingBoard::SettleDone() {
  // The hint is looked for now that the stones are at rest, when a group found will still be there
  // to tap.
  settlePending_ = 0;
  FindAnyGroup();
}

void CMatchingBoard::SpreadObsidian() {
  const std::int32_t w = cellWidth_ << kFixedShift;
  const std::int32_t h = cellHeight_ << kFixedShift;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      if (board_[row][column].kind == kCellNone) continue;
      CBoardPiece* piece = StoneAtCell(column, row);
      // Obsidian made during this pass carries kPieceTemporary and is passed over. Without that,
      // the scan would meet it further right or down and carry the spread across the board in one
      // go.
      if (!IsLive(piece) || StoneCode(piece) != kStoneSpreadingObsidian ||
          piece->HasFlag(kPieceDisappearing | kPieceTemporary)) {
        continue;
      }
      const std::int32_t x = columnCentres_[column];
      const std::int32_t y = rowCentres_[row];
      if (column > 0) SpreadObsidianFrom(x - w, y);
      if (column < kBoardColumns - 1) SpreadObsidianFrom(x + w, y);
      if (row > 0) SpreadObsidianFrom(x, y - h);
      if (row < kBoardRows - 1) SpreadObsidianFrom(x, y + h);
    }
  }
  // The mark serves a single pass; once cleared, the new obsidian spreads with the rest next time.
  for (int i = 0; i < stones_.Count(); ++i) stones_.At(i)->ClearFlag(kPieceTemporary);
  PlayGameSound(kSoundObsidianMove);
}

bool CMatchingBoard::SpreadObsidianFrom(std::int32_t x, std::int32_t y) {
  CBoardPiece* piece = StoneAtPoint(x, y);
  if (!IsFree(piece)) return false;
  const int code = StoneCode(piece);
  if (code == kStoneObsidian || code == kStoneSpreadingObsidian) return false;
  // The obsidian takes the stone's actual centre and not the cell's, so one replaced in mid-fall
  // goes on from the same height.
  std::int32_t cx = 0;
  std::int32_t cy = 0;
  piece->GetCentre(&cx, &cy);
  CBoardPiece* obsidian = CreateStone(kStoneSpreadingObsidian);
  if (obsidian != nullptr) {
    obsidian->SetCentre(cx, cy);
    obsidian->AddFlag(kPieceTemporary);
    if (!stones_.Add(obsidian)) delete obsidian;
  }
  stones_.Remove(piece);
  return true;
}

// ---------------------------------------------------------------- hint and no moves

int CMatchingBoard::TagGroupFill(int code, int column, int row, bool flagMode) {
  // Stricter than CountGroup: colour stones do not count, so a hint shows stones of one plain
  // colour. The visited map must be clear before a fill starts.
  if (!InBoard(column, row) || visited_[row][column] != 0 || board_[row][column].kind == kCellNone) return 0;
  CBoardPiece* piece = StoneAtCell(column, row);
  if (!IsFree(piece) || StoneCode(piece) != code) return 0;
  visited_[row][column] = 1;
  if (flagMode) piece->AddFlag(kPieceHintGroup);
  return 1 + TagGroupFill(code, column - 1, row, flagMode) + TagGroupFill(code, column + 1, row, flagMode) +
         TagGroupFill(code, column, row - 1, flagMode) + TagGroupFill(code, column, row + 1, flagMode);
}

void CMatchingBoard::FindAnyGroup() {
  ClearVisited();
  for (int i = 0; i < stones_.Count(); ++i) stones_.At(i)->ClearFlag(kPieceHintGroup);
  for (int column = 0; column < Columns(); ++column) {
    for (int row = 0; row < kBoardRows; ++row) {
      CBoardPiece* piece = StoneAtCell(column, row);
      if (!IsFree(piece)) continue;
      const int code = StoneCode(piece);
      if (!IsPlainCode(code)) continue;
      // Counts first and flags in a second fill, so a group that is too small gets no hint flag.
      // The map is kept between starting cells: stones of a small group have already been counted,
      // and starting from another of them gives 0.
      if (TagGroupFill(code, column, row, false) < kGroupMinimum) continue;
      ClearVisited();
      TagGroupFill(code, column, row, true);
      return;
    }
  }
}

bool CMatchingBoard::CheckNoMoves() {
  // A power-up that is held or armed is still a move, so neither the wait nor the search goes on.
  if (heldPowerUp_ != kPowerUpNone || armedPowerUp_ != kPowerUpNone) return false;
  ++idleCounter_;
  if (idleCounter_ < kNoMovesIdleTicks) return false;
  return ScanNoMoves();
}

bool CMatchingBoard::ScanNoMoves() {
  const int columns = Columns();
  if (scanColumn_ < 0) scanColumn_ = 0;
  if (scanColumn_ > columns - 1) scanColumn_ = columns - 1;
  // One column is searched in each call, which spreads the work over as many calls as there are
  // columns. A group found anywhere starts the wait again.
  if (ColumnHasGroup(scanColumn_)) {
    ResetIdle();
    return false;
  }
  ++scanColumn_;
  // A life is lost after the last column has also come up empty, not before.
  if (scanColumn_ < columns) return false;
  noMoves_ = 1;
  LoseLife();
  return true;
}

// The visited map is cleared for every start cell: a colour stone counted with an
// earlier row's group would otherwise be missing from a later group that shares it.
bool CMatchingBoard::ColumnHasGroup(int column) {
  for (int row = 0; row < kBoardRows; ++row) {
    CBoardPiece* piece = StoneAtCell(column, row);
    if (!IsLive(piece)) continue;
    const int code = StoneCode(piece);
    if (code == kStoneNone) continue;
    ClearVisited();
    if (CountGroup(code, column, row) >= kGroupMinimum) return true;
  }
  return false;
}

// ---------------------------------------------------------------- keyboard cursor

bool CMatchingBoard::CellPresent(int column, int row, int* outColumn, int* outRow) const {
  // The outputs are written on success alone, so the -1 pair set by the cursor methods survives
  // when no cell is found.
  if (!InBoard(column, row) || board_[row][column].kind == kCellNone) return false;
  *outColumn = column;
  *outRow = row;
  return true;
}

void CMatchingBoard::CursorLeft(int column, int row, int* outColumn, int* outRow) const {
  const int last = Columns();  // 15, or 10 on an Action board
  *outColumn = -1;
  *outRow = -1;
  // The clamp keeps the start column on the board: from column 8 the search starts at 7, and from
  // column 0 it starts at 0 again.
  const int from = Min(Max(column, 1), last);
  const int c0 = from - 1;
  row = Min(Max(row, 0), kBoardRows - 1);
  for (int c = c0; c >= 0; --c) {
    if (CellPresent(c, row, outColumn, outRow)) return;
  }
  // With nothing to the left in this row, the other rows are tried by distance, the one above
  // before the one below, out to the farther edge.
  const int reach = Max(kBoardRows - 1 - row, row);
  for (int d = 1; d <= reach; ++d) {
    for (int r : {row - d, row + d}) {
      if (r < 0 || r >= kBoardRows) continue;
      for (int c = c0; c >= 0; --c) {
        if (CellPresent(c, r, outColumn, outRow)) return;
      }
    }
  }
  // The last resort goes the other way, from the old column to the right, so the cursor finds a
  // cell whenever the board has one in its columns.
  for (int c = from; c <= last - 1; ++c) {
    for (int r = row; r >= 0; --r) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
    for (int r = row + 1; r < kBoardRows; ++r) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
  }
}

void CMatchingBoard::CursorRight(int column, int row, int* outColumn, int* outRow) const {
  const int last = Columns() - 1;  // 14, or 9
  *outColumn = -1;
  *outRow = -1;
  // Allows -1, which starts the search at column 0, and stops one short of the last column so that
  // the column after it exists. The order of search mirrors CursorLeft.
  column = Min(Max(column, -1), last - 1);
  row = Min(Max(row, 0), kBoardRows - 1);
  const int c0 = column + 1;
  for (int c = c0; c <= last; ++c) {
    if (CellPresent(c, row, outColumn, outRow)) return;
  }
  const int reach = Max(kBoardRows - 1 - row, row);
  for (int d = 1; d <= reach; ++d) {
    for (int r : {row - d, row + d}) {
      if (r < 0 || r >= kBoardRows) continue;
      for (int c = c0; c <= last; ++c) {
        if (CellPresent(c, r, outColumn, outRow)) return;
      }
    }
  }
  for (int c = column; c >= 0; --c) {
    for (int r = row; r >= 0; --r) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
    for (int r = row + 1; r < kBoardRows; ++r) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
  }
}

void CMatchingBoard::CursorUp(int column, int row, int* outColumn, int* outRow) const {
  const int last = Columns() - 1;
  *outColumn = -1;
  *outRow = -1;
  column = Min(Max(column, 0), last);
  // A row of kBoardRows is allowed and starts the search on the last row. The rest is CursorLeft
  // with rows and columns exchanged: straight up, then columns by distance with the left one
  // first, then the rows below.
  const int from = Min(Max(row, 1), kBoardRows);
  const int r0 = from - 1;
  for (int r = r0; r >= 0; --r) {
    if (CellPresent(column, r, outColumn, outRow)) return;
  }
  const int reach = Max(last - column, column);
  for (int d = 1; d <= reach; ++d) {
    for (int c : {column - d, column + d}) {
      if (c < 0 || c > last) continue;
      for (int r = r0; r >= 0; --r) {
        if (CellPresent(c, r, outColumn, outRow)) return;
      }
    }
  }
  for (int r = from; r < kBoardRows; ++r) {
    for (int c = column; c >= 0; --c) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
    for (int c = column + 1; c <= last; ++c) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
  }
}

void CMatchingBoard::CursorDown(int column, int row, int* outColumn, int* outRow) const {
  const int last = Columns() - 1;
  *outColumn = -1;
  *outRow = -1;
  column = Min(Max(column, 0), last);
  // A row of -1 starts the search at the top row. Stopping at the last row but one keeps the row
  // below it on the board.
  row = Min(Max(row, -1), kBoardRows - 2);
  const int r0 = row + 1;
  for (int r = r0; r < kBoardRows; ++r) {
    if (CellPresent(column, r, outColumn, outRow)) return;
  }
  const int reach = Max(last - column, column);
  for (int d = 1; d <= reach; ++d) {
    for (int c : {column - d, column + d}) {
      if (c < 0 || c > last) continue;
      for (int r = r0; r < kBoardRows; ++r) {
        if (CellPresent(c, r, outColumn, outRow)) return;
      }
    }
  }
  for (int r = row; r >= 0; --r) {
    for (int c = column; c >= 0; --c) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
    for (int c = column + 1; c <= last; ++c) {
      if (CellPresent(c, r, outColumn, outRow)) return;
    }
  }
}

void CMatchingBoard::PlaceCursor() {
  const bool action = actionFlag_ != 0;
  int column = -1;
  int row = -1;
  // CursorLeft starts one column to the left of what it is given, so these arguments aim at column
  // 5, row 12 on an Action board and at column 7, row 6 otherwise, or the nearest present cell by
  // its order of search.
  CursorLeft(action ? 6 : 8, action ? 12 : 6, &column, &row);
  cursorColumn_ = column;
  cursorRow_ = row;
  cursorShown_ = CursorShownAtStart() ? 1 : 0;
}
