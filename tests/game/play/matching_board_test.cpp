// The board rules on boards drawn as text: groups, colour areas and power-up areas,
// what a removal pays, gravity and refill, spreading, the Mixer and Paint, awards,
// goal cells, the hint, the no-moves check and the cursor's searches.
#include "game/play/matching_board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ascii_board.h"

namespace {

using Rows = std::vector<std::string>;

// Joins the rows into one string, so a single comparison covers the board and a failure prints it
// as a picture. The bars make a missing cell at the end of a row visible: "00 " becomes "|00 |".
std::string Show(const Rows& rows) {
  std::string out;
  for (const std::string& row : rows) out += "|" + row + "|\n";
  return out;
}

// One colour of weight 1.0 for every refill: world colour 0, code 0 in world 1.
void RefillWithCode0(CAsciiBoard& board) {
  // 256 stands for 1.0 in fixed point with eight fraction bits. The total must match the sum of
  // the weights, because a draw is scaled to it; here code 0 holds all of it, so any random number
  // gives code 0.
  board.derived_.boardCodeWeights[0] = 256;
  board.derived_.boardCodeTotal = 256;
}

TEST(MatchingGroups, PlainStonesTakeColourStonesButLinkNothingThroughThem) {
  // In the drawings digits are plain stones, A and B colour stones, M the mix stone, $ gold, P a
  // peg, O obsidian, a dot an empty cell and a space a missing one. A tagged plain stone shows as
  // *, a tagged colour stone as its small letter and tagged gold as &.
  struct Case {
    const char* name;
    Rows stones;
    int column, row;
    bool tagged;
    int count;
    Rows picture;  // tags shown
  } cases[] = {
      {"two plain stones and a colour stone", {"00A"}, 0, 0, true, 3, {"**a"}},
      {"the colour stone links nothing beyond", {"00A00"}, 0, 0, true, 3, {"**a00"}},
      {"a colour stone of another colour is taken, not followed", {"0B0", "0.."}, 0, 0, true, 3, {"*b0", "*.."}},
      {"the mix stone joins no group", {"00M"}, 0, 0, false, 2, {"00M"}},
      {"gold joins no plain group", {"00$"}, 0, 0, false, 2, {"00$"}},
      {"three gold stones are a group", {"$$$"}, 1, 0, true, 3, {"&&&"}},
      {"a peg splits a row", {"00P00"}, 0, 0, false, 2, {"00P00"}},
      {"a missing cell splits a row", {"00 000"}, 4, 0, true, 3, {"00 ***"}},
      {"obsidian is never a group", {"OOO"}, 0, 0, false, 0, {"OOO"}},
  };
  for (const Case& c : cases) {
    CAsciiBoard board;
    board.Build(c.stones);
    // Starts at -1 so that the obsidian row, which expects 0, proves that the count is written
    // even when the answer is false.
    int count = -1;
    board.ClearTags();
    CTestStone* tapped = board.At(c.column, c.row);
    ASSERT_NE(tapped, nullptr) << c.name;
    // No power-up is armed, so the call falls to the ordinary group. It answers true from three
    // stones on; a pair answers false but still reports its count of 2.
    EXPECT_EQ(board.ApplyPowerUp(tapped->code_, c.column, c.row, &count), c.tagged) << c.name;
    EXPECT_EQ(count, c.count) << c.name;
    // For a refused group the picture in the table is not compared; it just repeats the board for
    // the reader.
    if (c.tagged) {
      EXPECT_EQ(Show(board.Picture(true)), Show(c.picture)) << c.name;
    }
  }
}

TEST(MatchingGroups, ColourStoneCellDoesNotCrackAndOnlyCellsWithLayersPay) {
  CAsciiBoard board;
  board.Build({"00A", "111"}, {"122", "..."});
  // SelectCell and At take column then row, while Cell takes row then column. The last argument
  // true previews the area by tagging it; false, as here, carries the move out.
  ASSERT_TRUE(board.SelectCell(0, 0, false));
  EXPECT_EQ(board.sounds, std::vector<int>{kSoundMatchStones});
  EXPECT_EQ(board.timeAdded, 13 * 3 * 4) << "three stones give 0.61 s";
  EXPECT_EQ(board.score, 40) << "two plain stones over cells with layers";
  // The tap itself just sets the mark. The layers are checked after RunUntilStill, because a cell
  // cracks when its stone has gone: the 2 in column 1 is then 1, and the 2 under the colour stone
  // is still 2.
  EXPECT_EQ(board.Cell(0, 0).state & kCellCrackPending, kCellCrackPending);
  EXPECT_EQ(board.Cell(0, 2).state & kCellCrackPending, 0) << "colour stones crack nothing";
  board.RunUntilStill();
  EXPECT_EQ(board.Cell(0, 0).layers, 0);
  EXPECT_EQ(board.Cell(0, 1).layers, 1);
  EXPECT_EQ(board.Cell(0, 2).layers, 2);
  EXPECT_EQ(board.cracks, 2);

  // The row below has no layers: time, but no score.
  CAsciiBoard plain;
  plain.Build({"111"});
  ASSERT_TRUE(plain.SelectCell(1, 0, false));
  EXPECT_EQ(plain.timeAdded, 156);
  EXPECT_EQ(plain.score, 0);
}

// The time is 13 * n * (n + 1) in units of 1/256 second: 3 stones give 13 * 3 * 4 = 156, 5 give
// 390 and 10 give 1430, and 1430 / 256 is 5.59 seconds. Twice the stones thus pay well over twice
// the time.
TEST(MatchingGroups, RewardGrowsWithTheTriangleOfTheCount) {
  struct Case {
    int stones;
    std::int32_t fixedSeconds;
    double seconds;
  } cases[] = {{3, 156, 0.61}, {5, 390, 1.52}, {10, 1430, 5.59}};
  for (const Case& c : cases) {
    CAsciiBoard board;
    board.Build({std::string(static_cast<std::size_t>(c.stones), '2')});
    ASSERT_TRUE(board.SelectCell(0, 0, false));
    EXPECT_EQ(board.timeAdded, c.fixedSeconds) << c.stones;
    EXPECT_NEAR(board.timeAdded / 256.0, c.seconds, 0.005) << c.stones;
    ASSERT_FALSE(board.events.empty());
    // rfind with position 0 is a test for the start of the string, so anything the event says
    // after the count is left open.
    EXPECT_EQ(board.events[0].rfind("match " + std::to_string(c.stones), 0), 0u) << board.events[0];
  }
}

TEST(MatchingGroups, OnlyFreeStonesJoinSoNothingIsRemovedOrPaidTwice) {
  CAsciiBoard board;
  board.Build({"000", "A1."});
  ASSERT_TRUE(board.SelectCell(0, 0, false));
  const std::int32_t paid = board.timeAdded;
  // A stone already on its way out is no longer a stone to tap or to group with.
  EXPECT_FALSE(board.SelectCell(1, 0, false));
  // Put takes the code first, then column and row: a 0 at column 2, row 1, straight below a dying
  // 0.
  board.Put(0, 2, 1);  // a fresh 0 beside the dying row
  // True here means that a free stone was there to select, not that a group was found: the tag
  // count below is 0.
  EXPECT_TRUE(board.SelectCell(2, 1, true));
  EXPECT_EQ(board.TaggedCount(), 0) << "a group of one with the dying stones left out";
  EXPECT_EQ(board.timeAdded, paid);

  // The colour area leaves a dying stone of its colour alone too.
  CAsciiBoard colour;
  colour.Build({"A000"});
  ASSERT_TRUE(colour.SelectCell(1, 0, false));
  int count = 0;
  colour.ClearTags();
  ASSERT_TRUE(colour.TagColourStoneArea(0, 0, &count));
  EXPECT_EQ(count, 1);
}

TEST(MatchingGroups, CrackMarkAndPointsOnlyForStonesThatCrack) {
  // Colour 1 of world 1 cracks nothing; a painted stone of it carries no 0x20 flag.
  CAsciiBoard board;
  board.params_.crackingColours[1] = 0;
  board.Build({"111", "000"}, {"111", "111"});
  // Clearing the flag leaves the colour's entry in crackingColours as the one thing that can still
  // refuse the crack, so this shows that the entry is looked at as well as the flag.
  for (int c = 0; c < 3; ++c) board.At(c, 0)->ClearFlag(kPieceNoCrack);
  ASSERT_TRUE(board.SelectCell(0, 0, false));
  EXPECT_EQ(board.score, 0);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(board.Cell(0, c).state, 0) << c;
  board.RunUntilStill();
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(board.Cell(0, c).layers, 1) << c;
    EXPECT_EQ(board.Cell(0, c).state, 0) << c;
  }
  // A stone that cracks nothing leaves a cell as it was, a mark set by hand included:
  // no layer goes, no crack is counted, the mark stays.
  board.Cell(1, 0).state = kCellCrackPending;
  // A cell number is row * kBoardStride + column, here row 1, column 0. The second argument is the
  // code of the stone that has gone, here 1, the colour whose entry is 0.
  board.OnStoneGone(1 * kBoardStride + 0, 1, 0, 0);
  EXPECT_EQ(board.Cell(1, 0).state, kCellCrackPending);
  EXPECT_EQ(board.Cell(1, 0).layers, 1);
  EXPECT_EQ(board.cracks, 0);
  // Takes the mark set by hand away again, so that the removal below starts from unmarked cells.
  // Its three stones of colour 0 pay 20 points each, which makes the 60.
  board.Cell(1, 0).state = 0;

  ASSERT_TRUE(board.SelectCell(0, 1, false));
  EXPECT_EQ(board.score, 60);
  board.RunUntilStill();
  for (int c = 0; c < 3; ++c) EXPECT_EQ(board.Cell(1, c).layers, 0) << c;
}

TEST(MatchingGroups, StoneGoneOutsideTheBoardCracksNothing) {
  // Cells with layers and marks wherever a stray cell number could land if it were
  // wrapped or clamped: both corners, the first cell of row 1 and the end of row 0.
  CAsciiBoard board;
  Rows stones(kBoardRows, std::string(kBoardColumns, '0'));
  Rows cells(kBoardRows, std::string(kBoardColumns, '2'));
  board.Build(stones, cells);
  // Runs to kBoardStride and not kBoardColumns, to mark the unused sixteenth column too; Build
  // cannot reach it, as its rows are fifteen characters long.
  for (int r = 0; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardStride; ++c) board.Cell(r, c).state = kCellCrackPending;
  }
  BoardCell before[kBoardRows][kBoardStride];
  // Copies the cells as one run from Cell(0, 0), which relies on the board keeping its rows one
  // after another, kBoardStride cells apart.
  std::copy(&board.Cell(0, 0), &board.Cell(0, 0) + kBoardCellCount, &before[0][0]);
  // A check for 0 to kBoardCellCount - 1 would not do: the last two cases lie inside the array but
  // in the sixteenth column, which is no part of the board.
  struct Case {
    const char* name;
    int cell;
  } cases[] = {
      {"before the first cell", -1},
      {"far below", -kBoardStride},
      {"one past the last cell", kBoardCellCount},
      {"the unused sixteenth column of row 0", kBoardColumns},
      {"the unused sixteenth column of the last row", kBoardCellCount - 1},
  };
  for (const Case& c : cases) {
    board.OnStoneGone(c.cell, 0, 0, 0);  // code 0 cracks
    EXPECT_EQ(board.cracks, 0) << c.name;
    for (int r = 0; r < kBoardRows; ++r) {
      for (int col = 0; col < kBoardStride; ++col) {
        const BoardCell& now = board.Cell(r, col);
        EXPECT_EQ(now.layers, before[r][col].layers) << c.name << ": row " << r << " column " << col;
        EXPECT_EQ(now.state, before[r][col].state) << c.name << ": row " << r << " column " << col;
      }
    }
  }
  // The same call inside the board does crack: the cases above were refused, not idle.
  board.OnStoneGone(1 * kBoardStride + 0, 0, 0, 0);
  EXPECT_EQ(board.cracks, 1);
  EXPECT_EQ(board.Cell(1, 0).layers, 1);
  // The exact comparison also shows that the pending mark set above has been replaced, not joined,
  // by the new one.
  EXPECT_EQ(board.Cell(1, 0).state, kCellCrackedThisTick);
  // This is row kBoardRows - 1, column 14, the last cell of the board proper and the direct
  // neighbour of the refused number kBoardCellCount - 1. The two together pin the limit to the
  // exact cell.
  board.OnStoneGone(kBoardCellCount - 2, 0, 0, 0);
  EXPECT_EQ(board.cracks, 2);
  EXPECT_EQ(board.Cell(kBoardRows - 1, kBoardColumns - 1).layers, 1);
}

TEST(MatchingGroups, ThreeGoldStonesWinAtOnce) {
  CAsciiBoard board;
  board.Build({"$$$0"});
  ASSERT_TRUE(board.SelectCell(2, 0, false));
  // No tick has run yet, so the win must come from within SelectCell and not from the gold stones
  // finishing their disappearance.
  EXPECT_EQ(board.wins, 1);
  EXPECT_EQ(board.wonByGold_, 1);
}

// The power-up areas, previewed, on one board with pegs and gold in it.
TEST(MatchingPowerUps, AreasPerKindAndLevel) {
  // The peg at column 1 and the gold at column 3 share row 2, so an area around the middle meets
  // both. In the pictures p and & mean they were taken, P and $ that they were passed over.
  const Rows stones = {
      "0123012",
      "1230123",
      "2P3$012",
      "3012301",
      "0123012",
      "1230123",
  };
  // Areas are cut at the board's edge without moving their centre. Flashbomb at level 0 on column
  // 2, row 2 covers columns 0 to 4 and rows 0 to 4 less the four corners; Mixer at level 0 on the
  // corner cell is left with 4 by 4 cells.
  struct Case {
    const char* name;
    int kind;
    int level;
    int column, row;
    Rows picture;
  } cases[] = {
      {"Row at level 0 passes over the peg and the gold", kPowerUpRow, 0, 0, 2,
       {"0123012", "1230123", "*P*$***", "3012301", "0123012", "1230123"}},
      {"Row at level 1 takes three rows", kPowerUpRow, 1, 4, 2,
       {"0123012", "*******", "*P*$***", "*******", "0123012", "1230123"}},
      {"Row at level 2 takes five rows, cut at the top", kPowerUpRow, 2, 4, 0,
       {"*******", "*******", "*P*$***", "3012301", "0123012", "1230123"}},
      {"Column at level 0", kPowerUpColumn, 0, 2, 0,
       {"01*3012", "12*0123", "2P*$012", "30*2301", "01*3012", "12*0123"}},
      {"Column at level 1 passes over the peg", kPowerUpColumn, 1, 1, 0,
       {"***3012", "***0123", "*P*$012", "***2301", "***3012", "***0123"}},
      {"ColorPick at level 0: the tapped colour in a 5 x 5 square", kPowerUpColorPick, 0, 2, 2,
       {"012*012", "12*0123", "2P*$012", "*012*01", "012*012", "1230123"}},
      {"ColorPick at level 1: 7 x 7", kPowerUpColorPick, 1, 2, 2,
       {"012*012", "12*0123", "2P*$012", "*012*01", "012*012", "12*0123"}},
      {"ColorPick at level 2: the whole board", kPowerUpColorPick, 2, 2, 2,
       {"012*012", "12*012*", "2P*$012", "*012*01", "012*012", "12*012*"}},
      {"Flashbomb at level 0 takes the peg, not the gold, no corners", kPowerUpFlashbomb, 0, 2, 2,
       {"0***012", "*****23", "*p*$*12", "*****01", "0***012", "1230123"}},
      {"Flashbomb at level 1: 7 x 7 rounded", kPowerUpFlashbomb, 1, 3, 3,
       {"01***12", "1*****3", "*p*$***", "*******", "*******", "1*****3"}},
      {"Flashbomb at level 2: everything but gold", kPowerUpFlashbomb, 2, 0, 0,
       {"*******", "*******", "*p*$***", "*******", "*******", "*******"}},
      {"Paint at level 0 leaves the peg, takes the gold", kPowerUpPaint, 0, 2, 2,
       {"0***012", "*****23", "*P*&*12", "*****01", "0***012", "1230123"}},
      {"Mixer at level 0: within three cells, pegs left alone", kPowerUpMixer, 0, 0, 0,
       {"****012", "****123", "*P*&012", "****301", "0123012", "1230123"}},
      {"Mixer at level 1: the whole board", kPowerUpMixer, 1, 6, 5,
       {"*******", "*******", "*P*&***", "*******", "*******", "*******"}},
  };
  for (const Case& c : cases) {
    CAsciiBoard board;
    board.Build(stones);
    // Kind and level are written straight into the board, so the areas are tested apart from the
    // award and from arming.
    board.armedPowerUp_ = static_cast<std::int8_t>(c.kind);
    board.powerUpLevel_ = static_cast<std::int8_t>(c.level);
    ASSERT_TRUE(board.SelectCell(c.column, c.row, true)) << c.name;
    EXPECT_EQ(Show(board.Picture(true)), Show(c.picture)) << c.name;
    EXPECT_EQ(board.previewColumn_, c.column) << c.name;
    // Every area but the Mixer's marks its stones as cracking nothing.
    bool anyAreaFlag = false;
    for (int i = 0; i < board.Stones().Count(); ++i) anyAreaFlag |= board.Stones().At(i)->HasFlag(kPieceAreaTagged);
    EXPECT_EQ(anyAreaFlag, c.kind != kPowerUpMixer) << c.name;
  }
}

TEST(MatchingPowerUps, AreaRemovalsCrackNothingAndPlayTheirSound) {
  struct Case {
    const char* name;
    int kind;
    int sound;
  } cases[] = {
      {"Row", kPowerUpRow, kSoundPowerUp5},
      {"Column", kPowerUpColumn, kSoundPowerUp5},
      {"ColorPick", kPowerUpColorPick, kSoundPowerUp2},
      {"Flashbomb", kPowerUpFlashbomb, kSoundPowerUp5},
  };
  for (const Case& c : cases) {
    CAsciiBoard board;
    // There is a layer under every stone, so whichever stones the area takes, a crack or points
    // would show. The time must still be paid.
    board.Build({"000", "000", "000"}, {"111", "111", "111"});
    board.armedPowerUp_ = static_cast<std::int8_t>(c.kind);
    ASSERT_TRUE(board.SelectCell(1, 1, false)) << c.name;
    EXPECT_EQ(board.armedPowerUp_, kPowerUpNone) << c.name;
    EXPECT_EQ(board.sounds, std::vector<int>{c.sound}) << c.name;
    EXPECT_EQ(board.score, 0) << c.name;
    EXPECT_GT(board.timeAdded, 0) << c.name;
    board.RunUntilStill();
    EXPECT_EQ(board.cracks, 0) << c.name;
  }
  // A tapped colour stone takes its colour everywhere, as a ColorPick does.
  CAsciiBoard colour;
  // The three 0s do not touch the colour stone, so a removal by neighbours would miss them. No
  // refill weights are set on this board, which is why the emptied cells stay empty in the final
  // picture.
  colour.Build({"A0.", "..0", "1.0"}, {"111", "111", "111"});
  ASSERT_TRUE(colour.SelectCell(0, 0, false));
  EXPECT_EQ(colour.sounds, std::vector<int>{kSoundPowerUp2});
  EXPECT_EQ(colour.score, 0);
  colour.RunUntilStill();
  EXPECT_EQ(colour.cracks, 0);
  EXPECT_EQ(Show(colour.Picture()), Show({"...", "...", "1.."}));
}

TEST(MatchingPowerUps, PaintNeedsAPlainStoneAndRecoloursWithoutPaying) {
  CAsciiBoard board;
  board.Build({"O12", "301", "230"}, {"111", "111", "111"});
  board.armedPowerUp_ = kPowerUpPaint;
  // The answer is true although nothing was painted: the tap did meet a stone. That Paint was not
  // used up shows in the armed kind, not in the answer.
  ASSERT_TRUE(board.SelectCell(0, 0, false));
  EXPECT_EQ(board.armedPowerUp_, kPowerUpPaint) << "tapping obsidian leaves Paint armed";
  EXPECT_TRUE(board.sounds.empty());

  // The area of Paint at level 0, five cells wide without its corners, covers this whole board
  // from the middle. All nine stones therefore take the tapped code 0.
  ASSERT_TRUE(board.SelectCell(1, 1, false));  // a stone of code 0
  EXPECT_EQ(board.armedPowerUp_, kPowerUpNone);
  EXPECT_EQ(Show(board.Picture()), Show({"000", "000", "000"})) << "obsidian is painted too";
  EXPECT_EQ(board.sounds, std::vector<int>{kSoundPowerUp7});
  EXPECT_EQ(board.timeAdded, 0);
  EXPECT_EQ(board.score, 0);
  EXPECT_EQ(board.powerUpCounter_, 0);
  // Covers the former obsidian as well. A stone drawn as obsidian carries this flag, so painting
  // must leave it without one.
  for (int i = 0; i < board.Stones().Count(); ++i) {
    EXPECT_FALSE(board.Stones().At(i)->HasFlag(kPieceNoCrack)) << "painted stones crack like plain ones";
  }
}

TEST(MatchingPowerUps, MixerSortsTheAreaInReadingOrderAndPaysNothing) {
  CAsciiBoard board;
  board.Build({"210", "1P2", "020"});
  board.armedPowerUp_ = kPowerUpMixer;
  ASSERT_TRUE(board.SelectCell(0, 0, false));
  EXPECT_EQ(board.gameState_, kGameStateMixer);
  EXPECT_EQ(board.sounds, std::vector<int>{kSoundPowerUp1});
  EXPECT_EQ(board.timeAdded, 0);
  int ticks = 0;
  // The limit of 200 turns a Mixer that does not finish into a failed check below instead of a
  // test that hangs.
  while (board.gameState_ == kGameStateMixer && ticks < 200) {
    board.TickMixer();
    ++ticks;
  }
  EXPECT_LT(ticks, 40);
  EXPECT_EQ(board.mixerMoves_, nullptr);
  // The eight stones are three 0s, two 1s and three 2s. They are dealt out in reading order with
  // the peg's cell skipped, so the second 1 lands to the right of the peg.
  EXPECT_EQ(Show(board.Picture()), Show({"000", "1P1", "222"}));
}

TEST(MatchingPowerUps, MixerSortIsStableAndItsShuffleUsesTheRing) {
  // Level 1: one swap for seven stones ((51 * 7) >> 8), two ring bytes.
  CAsciiBoard board;
  board.Build({"3210", "012"});
  board.powerUpLevel_ = 1;
  // These two bytes choose the partners of the single swap. Both must come down to a record from 0
  // to 6: 0 stays as it is, and 13 is brought down by the count of 7.
  board.shuffleRing_[0] = 0;
  board.shuffleRing_[1] = 13;  // 13 - 7 = 6: the last record
  // Collected from the end of the list, as StartMixer scans it, so zeros[0] is the 0 of the second
  // row. A stable sort gives records 0 and 1 to zeros[0] and zeros[1]; the swap then sends
  // zeros[0] to record 6.
  std::vector<CBoardPiece*> zeros;
  for (int i = board.Stones().Count() - 1; i >= 0; --i) {
    if (static_cast<CTestStone*>(board.Stones().At(i))->code_ == 0) zeros.push_back(board.Stones().At(i));
  }
  ASSERT_TRUE(board.StartMixer(0, 0, 0));
  ASSERT_EQ(board.mixerMoveCount_, 7);
  EXPECT_EQ(board.ringIndex_, 2);
  // Sorted 0 0 1 1 2 2 3 with the first and last exchanged; the zeros keep the order
  // in which the list was scanned (from its end).
  // The first record, the 3 swapped to the front, is sent to the first cell in reading
  // order, where it already lies: it has no step to make.
  EXPECT_EQ(static_cast<CTestStone*>(board.mixerMoves_[0].stone)->code_, 3);
  EXPECT_EQ(board.mixerMoves_[0].stone, board.At(0, 0));
  EXPECT_EQ(board.mixerMoves_[0].targetX, board.ColumnCentre(0));
  EXPECT_EQ(board.mixerMoves_[0].targetY, board.RowCentre(0));
  EXPECT_EQ(board.mixerMoves_[0].stepX, 0);
  EXPECT_EQ(board.mixerMoves_[0].stepY, 0);
  // The last record, the 0 of the second row, travels along its row to the seventh
  // cell in steps of a sixteenth.
  EXPECT_EQ(board.mixerMoves_[6].stone, board.At(0, 1));
  EXPECT_EQ(board.mixerMoves_[6].targetX, board.ColumnCentre(2));
  EXPECT_EQ(board.mixerMoves_[6].targetY, board.RowCentre(1));
  EXPECT_EQ(board.mixerMoves_[6].stepX, (board.ColumnCentre(2) - board.ColumnCentre(0)) >> 4);
  EXPECT_EQ(board.mixerMoves_[6].stepY, 0);
  EXPECT_EQ(board.mixerMoves_[6].stone, zeros[0]);
  EXPECT_EQ(board.mixerMoves_[1].stone, zeros[1]);
  while (board.gameState_ == kGameStateMixer) board.TickMixer();
  // After the swap the records read 3 0 1 1 2 2 0, and the final board is that order laid out over
  // four cells and then three.
  EXPECT_EQ(Show(board.Picture()), Show({"3011", "220"}));
}

TEST(MatchingPowerUps, MixerNeverTakesMoreStonesThanItsRecords) {
  // Level 0 at the corner: 4 x 4 records, and 17 free stones in the area.
  CAsciiBoard board;
  board.Build({"0123", "1230", "2301", "3012"});
  // Lays a second stone, of code 1, on the corner cell that is already taken. That makes 17 stones
  // in an area of 16 cells, more than one for each record.
  board.Put(1, 0, 0);
  ASSERT_TRUE(board.StartMixer(0, 0, 0));
  EXPECT_LE(board.mixerMoveCount_, 16);
  while (board.gameState_ == kGameStateMixer) board.TickMixer();
}

TEST(MatchingPowerUps, CrunchColumnPickStaysInsideItsList) {
  CAsciiBoard board;
  board.actionFlag_ = 1;
  board.Build({"0123456701", "1234567012"});
  board.armedPowerUp_ = kPowerUpCrunch;
  // Since a draw r(n) can be n itself, using it directly as an index into a list of n columns
  // would read one past the end. These values force that case for both draws.
  board.randoms = {32767, 32767};  // r(n) answers n itself
  int count = 0;
  board.ClearTags();
  ASSERT_TRUE(board.ApplyPowerUp(0, 0, 0, &count));
  // The struck stone at column 0 and the two stones of column 9 make the 3.
  EXPECT_EQ(count, 3) << "the struck stone and the last listed column";
  EXPECT_TRUE(board.At(9, 0)->tagged_);
  EXPECT_TRUE(board.At(9, 1)->tagged_);

  board.ClearTags();
  board.armedPowerUp_ = kPowerUpSquish;
  board.randoms = {0, 32767};
  // For Squish the answer does not tell whether stones were tagged: the struck stone is tagged all
  // the same.
  EXPECT_FALSE(board.ApplyPowerUp(0, 0, 0, &count)) << "Squish always answers false";
  EXPECT_TRUE(board.At(0, 0)->tagged_);
  EXPECT_FALSE(board.At(1, 0)->tagged_) << "r(n) = n picks none";
  EXPECT_FALSE(board.At(1, 1)->tagged_);
}

// With 5 for the award and 4 for an upgrade, the counts 4 + 1 bring the power-up, 3 + 1 level 1
// and 4 more level 2. The counter goes back to 0 at every such step, which is why the 40 stones
// that follow leave exactly 40 in it.
TEST(MatchingPowerUps, AwardsAndUpgradesAtTheirThresholds) {
  struct Case {
    const char* name;
    int kind;
    // The second upgrade adds no entry, so a list ends with the first one.
    std::vector<int> tutorials;  // at the award, then at the first upgrade
  } cases[] = {
      {"Row", kPowerUpRow, {2, 0}},       {"Column", kPowerUpColumn, {2, 0}},
      {"ColorPick", kPowerUpColorPick, {0}}, {"Flashbomb", kPowerUpFlashbomb, {2, 0}},
      {"Paint", kPowerUpPaint, {4, 0}},   {"Mixer", kPowerUpMixer, {3, 0}},
  };
  for (const Case& c : cases) {
    CAsciiBoard board;
    board.params_.stonesToPowerUp = 5;
    board.params_.stonesToUpgrade = 4;
    // One weight equal to the total leaves the draw no other kind to pick.
    board.derived_.powerUpWeights[c.kind] = 4096;
    board.derived_.powerUpTotal = 4096;
    board.CountTowardPowerUp(4);
    EXPECT_EQ(board.heldPowerUp_, kPowerUpNone) << c.name;
    board.CountTowardPowerUp(1);
    EXPECT_EQ(board.heldPowerUp_, c.kind) << c.name;
    EXPECT_EQ(board.powerUpCounter_, 0) << c.name;
    EXPECT_EQ(board.sounds, std::vector<int>{kSoundPowerUpAppear}) << c.name;
    board.CountTowardPowerUp(3);
    EXPECT_EQ(board.powerUpLevel_, 0) << c.name;
    board.CountTowardPowerUp(1);
    EXPECT_EQ(board.powerUpLevel_, 1) << c.name;
    board.CountTowardPowerUp(4);
    EXPECT_EQ(board.powerUpLevel_, 2) << c.name;
    board.CountTowardPowerUp(40);
    EXPECT_EQ(board.powerUpLevel_, 2) << c.name;
    EXPECT_EQ(board.powerUpCounter_, 40) << c.name << ": at level 2 the counter keeps growing";
    EXPECT_EQ(board.tutorials, c.tutorials) << c.name;
    EXPECT_EQ(board.events, (std::vector<std::string>{"banner " + std::to_string(c.kind), "upgrade 1", "upgrade 2"}))
        << c.name;
  }
  // Nothing is awarded unless all three values are set.
  for (int missing = 0; missing < 3; ++missing) {
    CAsciiBoard board;
    board.params_.stonesToPowerUp = missing == 0 ? 0 : 5;
    board.params_.stonesToUpgrade = missing == 1 ? 0 : 5;
    board.derived_.powerUpTotal = missing == 2 ? 0 : 4096;
    board.derived_.powerUpWeights[0] = 4096;
    board.CountTowardPowerUp(100);
    EXPECT_EQ(board.heldPowerUp_, kPowerUpNone) << missing;
    // The counter is still 0 after 100 stones, so the three values are looked at before anything
    // is counted, not just when a kind is drawn.
    EXPECT_EQ(board.powerUpCounter_, 0) << missing;
  }
}

TEST(MatchingPowerUps, PickPowerUpKindTakesTheFirstRunningSumThatReaches) {
  CAsciiBoard board;
  board.derived_.powerUpWeights[1] = 1000;
  board.derived_.powerUpWeights[3] = -50;
  board.derived_.powerUpWeights[4] = 3000;
  board.derived_.powerUpTotal = 3950;
  struct Case {
    int random;
    int kind;
  } cases[] = {{0, 1}, {8303, 1}, {8304, 4}, {32767, 4}};
  // The random number is scaled to 0..3950. 8303 gives 1000, which the sum reaches at kind 1; 8304
  // gives 1001, for which the sum, down to 950 after the negative weight, has to wait for kind 4.
  // A draw of 0 also gives kind 1, as kind 0 has no weight.
  for (const Case& c : cases) {
    board.randoms = {c.random};
    EXPECT_EQ(board.PickPowerUpKind(), c.kind) << c.random;
  }
  CAsciiBoard none;
  EXPECT_EQ(none.PickPowerUpKind(), kPowerUpNone);
}

TEST(MatchingPowerUps, ArmingMovesTheHeldPowerUpAndPreviewsAtTheCursor) {
  CAsciiBoard board;
  board.Build({"012", "120"});
  board.heldPowerUp_ = kPowerUpRow;
  board.cursorColumn_ = 1;
  board.cursorRow_ = 1;
  // A count other than 0, so that the check below proves that arming sets it back.
  board.idleCounter_ = 50;
  board.ArmHeldPowerUp();
  EXPECT_EQ(board.armedPowerUp_, kPowerUpRow);
  EXPECT_EQ(board.heldPowerUp_, kPowerUpNone);
  EXPECT_EQ(board.idleCounter_, 0);
  EXPECT_EQ(Show(board.Picture(true)), Show({"012", "***"}));
  board.heldPowerUp_ = kPowerUpColumn;
  board.ArmHeldPowerUp();
  EXPECT_EQ(board.armedPowerUp_, kPowerUpRow) << "one armed at a time";
}

TEST(MatchingGravity, PegsHoldMissingCellsBlockRefillWaitsAndComesInPlace) {
  CAsciiBoard board;
  RefillWithCode0(board);
  // Every column tests one rule. Column 2's stone has the longest way, three rows against one in
  // column 1, so its arrival tells when all falling has ended.
  board.Build({"112", "P..", ". .", "..."});
  board.randomDefault = 0;
  // The peg holds column 0; column 1's stone cannot pass the missing cell; column 2's
  // stone falls to the bottom.
  int ticks = 0;
  // Set when the number of stones changes while the third stone of the list, the 2 of the top row,
  // is not yet at row 3.
  bool refillSeenWhileFalling = false;
  while (board.settlePending_ != 0 && ticks < 100) {
    const int before = board.Stones().Count();
    board.Settle();
    std::int32_t y = 0;
    board.Stones().At(2)->GetCentre(nullptr, &y);
    if (board.Stones().Count() != before && y != board.RowCentre(3)) refillSeenWhileFalling = true;
    ++ticks;
  }
  EXPECT_FALSE(refillSeenWhileFalling) << "nothing refills while a stone still falls";
  // Cells below the peg and below the missing cell are filled too, although no stone could fall
  // into them: the refill makes its stones in place.
  EXPECT_EQ(Show(board.Picture()), Show({"100", "P10", "0 0", "002"}));
  // Refilled stones sit exactly on their cells: nothing fell in.
  for (int i = 3; i < board.Stones().Count(); ++i) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    board.Stones().At(i)->GetCentre(&x, &y);
    // Centres are in 1/256 pixel with the board's origin included. The shift and the subtraction
    // give the pixel within the board that XToColumn and YToRow expect; the centres are then
    // compared exactly, so a stone off by a fraction fails.
    const int column = board.XToColumn((x >> 8) - CAsciiBoard::kOriginX);
    const int row = board.YToRow((y >> 8) - CAsciiBoard::kOriginY);
    EXPECT_EQ(x, board.ColumnCentre(column));
    EXPECT_EQ(y, board.RowCentre(row));
  }
}

TEST(MatchingGravity, DeadStonesGoAndTheBoardSettlesAgain) {
  CAsciiBoard board;
  RefillWithCode0(board);
  board.Build({"3", "1", "1", "1"});
  // Build leaves the board with settling still to do. Ending that first makes the tick count below
  // start at the removal.
  board.SettleDone();
  ASSERT_TRUE(board.SelectCell(0, 3, false));
  // The removal, three cells of fall at 3 pixels a tick, the refill, the settled tick.
  EXPECT_EQ(board.RunUntilStill(), CTestStone::kDisappearTicks + 10 + 2);
  EXPECT_EQ(Show(board.Picture()), Show({"0", "0", "0", "3"}));
  EXPECT_EQ(board.settlePending_, 0);
}

// The 3 is next to the stone turned on the right but stays as it is: a stone turned in this pass
// does not spread further in the same pass. The gold below is turned like any other stone.
TEST(MatchingSpreading, ObsidianSpreadsLeftRightUpDownOncePerPass) {
  CAsciiBoard board;
  board.Build({".0..", "1S23", ".$..", "...."});
  board.SpreadObsidian();
  EXPECT_EQ(Show(board.Picture()), Show({".S..", "SSS3", ".S..", "...."}));
  // New stones were appended left, right, up, down.
  const int n = board.Stones().Count();
  // Pairs of column and row around the source at (1, 1). The order is part of the rule tested,
  // since the stones are read back from the end of the list in the order they were added.
  const std::pair<int, int> order[] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}};
  for (int k = 0; k < 4; ++k) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    board.Stones().At(n - 4 + k)->GetCentre(&x, &y);
    EXPECT_EQ(x, board.ColumnCentre(order[k].first)) << k;
    EXPECT_EQ(y, board.RowCentre(order[k].second)) << k;
    EXPECT_FALSE(board.Stones().At(n - 4 + k)->HasFlag(kPieceTemporary | kPieceNoCrack)) << k;
  }
  EXPECT_EQ(board.sounds, std::vector<int>{kSoundObsidianMove});
}

TEST(MatchingSpreading, RemovalsCountDownToTheNextStep) {
  CAsciiBoard board;
  board.params_.spreadInterval = 5;
  board.spreadCountdown_ = 5;
  board.Build({"111S", "2220", "3330"});
  ASSERT_TRUE(board.SelectCell(0, 0, false));  // three
  EXPECT_EQ(board.spreadCountdown_, 2);
  EXPECT_EQ(board.At(3, 1)->code_, 0);
  ASSERT_TRUE(board.SelectCell(0, 1, false));  // three more: the step comes
  // Two were left and three stones go, so the countdown is passed by one. It starts again at the
  // full 5, not at 4: the extra stone is not carried over.
  EXPECT_EQ(board.spreadCountdown_, 5);
  EXPECT_EQ(board.At(3, 1)->code_, kStoneSpreadingObsidian);
  EXPECT_TRUE(board.At(2, 0)->HasFlag(kPieceDisappearing)) << "a dying stone is not turned";
}

TEST(MatchingGoals, UncoveringCountsDownSoundsAlternateAndTheLastCellWins) {
  CAsciiBoard board;
  // An a is a goal cell with one layer, a b one with two. Removing the top row uncovers both a
  // cells and leaves the b with one layer, so the counter goes from 3 to 1.
  board.Build({"000", "111", "222"}, {"aab", "...", "..."});
  ASSERT_EQ(board.goalCounter_, 3);
  ASSERT_TRUE(board.SelectCell(0, 0, false));
  board.sounds.clear();
  board.RunUntilStill();
  EXPECT_EQ(board.goalCounter_, 1);
  // Two cells were uncovered, but the outline was built once for both.
  EXPECT_EQ(board.outlineBuilds, 1);
  EXPECT_EQ(board.sounds[0], kSoundPick1);
  EXPECT_NE(std::find(board.events.begin(), board.events.end(), "uncovered at 10,12"), board.events.end())
      << "the middle of the uncovered cells, columns 0..1";
  EXPECT_EQ(board.wins, 0);

  board.Cell(0, 2).layers = 1;
  // Plays the last crack by hand: the mark together with a layer count of 0 is what makes
  // UpdateGoalCells count the cell as uncovered.
  board.Cell(0, 2).state = kCellCrackedThisTick;
  board.Cell(0, 2).layers = 0;
  board.UpdateGoalCells();
  EXPECT_EQ(board.goalCounter_, 0);
  EXPECT_EQ(board.wins, 1);

  // No goal cells with layers: won on the first update.
  CAsciiBoard open;
  open.Build({"0"}, {"q"});
  open.UpdateGoalCells();
  EXPECT_EQ(open.wins, 1);
}

TEST(MatchingHint, FirstGroupByColumnsThenRowsIsFlagged) {
  CAsciiBoard board;
  board.Build({"0101", "1011", "0122", "2122"});
  // The search goes down a column before moving to the next. The four 2s in the lower right corner
  // are a group as well, but in column 2 they lie below the 1 at row 1 and are met later.
  board.FindAnyGroup();
  std::string flagged;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) flagged += board.At(c, r)->HasFlag(kPieceHintGroup) ? '#' : '.';
    flagged += '/';
  }
  // Columns 0 and 1 hold nothing above two; the first group met is the 1s at (2,1),
  // (3,1) and (3,0).
  EXPECT_EQ(flagged, "...#/..##/..../..../");
}

TEST(MatchingNoMoves, ScanStartsOn132ndIdleTickOneColumnEachThenTheLifeGoes) {
  CAsciiBoard board;
  // The colour stone can join either neighbour, but makes no more than a pair with it, so the
  // board has no move.
  board.Build({"0A1"});
  int lostAt = 0;
  for (int tick = 1; tick <= 300 && lostAt == 0; ++tick) {
    board.CheckNoMoves();
    if (board.losses > 0) lostAt = tick;
  }
  EXPECT_EQ(lostAt, 132 + 14) << "columns 0..14, one a tick from the 132nd";
  EXPECT_EQ(board.noMoves_, 1);

  // A held or armed power-up is a move: the count does not run.
  CAsciiBoard held;
  held.Build({"0A1"});
  held.heldPowerUp_ = kPowerUpRow;
  for (int tick = 0; tick < 300; ++tick) held.CheckNoMoves();
  EXPECT_EQ(held.losses, 0);
  EXPECT_EQ(held.idleCounter_, 0);
}

TEST(MatchingNoMoves, GroupSharingAColourStoneWithAnEarlierRowIsAMove) {
  // One column: the 1 at the top counts the colour stone first; the 0-group below
  // needs it to reach three.
  CAsciiBoard board;
  board.Build({"1", "A", "0", "0"});
  // More than the 146 ticks after which the board without a move lost its life above, so the scan
  // has time to pass over the whole board.
  for (int tick = 0; tick < 400; ++tick) board.CheckNoMoves();
  EXPECT_EQ(board.losses, 0);
  int count = 0;
  board.ClearTags();
  // The two 0s need the colour stone for their third. If it stayed counted from the look at the 1
  // above, the group would stop at 2 and the life would be lost.
  EXPECT_TRUE(board.TagGroup(0, 2, &count));
  EXPECT_EQ(count, 3);
}

TEST(MatchingNoMoves, FoundGroupResetsTheIdleCount) {
  CAsciiBoard board;
  board.Build({"0A1", "000"});
  // The idle wait and then one tick for every column, enough for a full scan if no group stopped
  // it.
  for (int tick = 0; tick < kBoardColumns + CMatchingBoard::kNoMovesIdleTicks; ++tick) board.CheckNoMoves();
  EXPECT_EQ(board.losses, 0);
  EXPECT_LT(board.idleCounter_, CMatchingBoard::kNoMovesIdleTicks);
}

TEST(MatchingCells, PixelsMapToTheirCellOnEveryCellSize) {
  for (int size : {11, 14, 18, 28}) {
    CAsciiBoard board;
    board.SetBoardGeometry(0, 0, size, size);
    for (int column = 0; column < kBoardColumns; ++column) {
      EXPECT_EQ(board.XToColumn(column * size), column) << size;
      EXPECT_EQ(board.XToColumn(column * size + size - 1), column) << size;
    }
    // Pixels left of the board must round down: a division that rounds toward zero would put -1 in
    // column 0, and a tap just outside would hit the first column.
    EXPECT_EQ(board.XToColumn(-1), -1) << size;
    EXPECT_EQ(board.XToColumn(-size), -1) << size;
    EXPECT_EQ(board.XToColumn(-size - 1), -2) << size;
    EXPECT_EQ(board.YToRow(5 * size), 5) << size;
    // The inverse is rounded down, 256 / 11 = 23, so multiplying by it is not enough: (11 * 23) >>
    // 8 is 0, while pixel 11 is the first of column 1. The loop above tests the first and last
    // pixel of every column for this reason.
    EXPECT_EQ(board.inverseCellWidth_, 256 / size) << size;
  }
}

TEST(MatchingCells, RandomStonesFollowTheWeightsAndTheirFlags) {
  CAsciiBoard board;
  board.params_.crackingColours[2] = 0;
  board.derived_.boardCodeWeights[2] = 100;  // plain colour 2, cracks nothing
  board.derived_.boardCodeWeights[6] = 100;  // colour stone of colour 1
  board.derived_.boardCodeWeights[11] = 56;  // obsidian
  board.derived_.boardCodeTotal = 256;
  struct Case {
    int random;
    int code;
  } cases[] = {{0, 2}, {12927, 2}, {12928, 9}, {25727, 9}, {25728, 17}, {32767, 17}};
  for (const Case& c : cases) {
    board.randoms = {c.random};
    CBoardPiece* stone = board.PickRandomStone();
    ASSERT_NE(stone, nullptr) << c.random;
    EXPECT_EQ(static_cast<CTestStone*>(stone)->code_, c.code) << c.random;
    EXPECT_TRUE(stone->HasFlag(kPieceNoCrack)) << c.random;
    // The new stone is not put into the board's list, so the caller owns it and has to delete it.
    delete stone;
  }
  board.params_.crackingColours[0] = 1;
  CBoardPiece* plain = board.StoneForBoardCode(0);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(plain->HasFlag(kPieceNoCrack));
  delete plain;
  EXPECT_EQ(board.StoneForBoardCode(kBoardCodeNothing), nullptr);
  CAsciiBoard none;
  EXPECT_EQ(none.PickRandomStone(), nullptr);

  // A present cell that gets no stone fails the board.
  CAsciiBoard failing;
  failing.Build({"."});
  // This board has no weights, so the draw yields no stone, just as the code for nothing does
  // below. Either way the cell is present and stays empty, which makes the creation fail.
  failing.Cell(0, 0).content = kBoardCodeRandom;
  EXPECT_FALSE(failing.CreateStonesFromBoard());
  failing.Cell(0, 0).content = kBoardCodeNothing;
  EXPECT_FALSE(failing.CreateStonesFromBoard());
}

TEST(MatchingCursor, SearchesFindTheNearestPresentCellInTheirOrder) {
  CAsciiBoard board;
  // Here x marks a missing cell and a dot a present one without a stone. The cursor looks for
  // cells, so no stones are needed.
  board.Build({
      "xx...",
      "x.x..",
      "....x",
  });
  struct Case {
    const char* name;
    int direction;  // 0 left, 1 right, 2 up, 3 down
    int column, row;
    int toColumn, toRow;
  } cases[] = {
      {"left in the row", 0, 4, 0, 3, 0},
      {"left at column 0 finds the cell again", 0, 0, 2, 0, 2},
      {"left past a missing cell", 0, 3, 1, 1, 1},
      {"left with nothing left in the row goes to the next rows", 0, 2, 0, 1, 1},
      {"right in the row", 1, 1, 1, 3, 1},
      {"right at the row's end looks in the row above first", 1, 3, 2, 4, 1},
      {"up in the column", 2, 3, 2, 3, 1},
      {"up from the top row looks in the neighbouring columns", 2, 1, 0, 2, 0},
      {"down in the column", 3, 0, 0, 0, 2},
      {"down past a missing cell", 3, 2, 0, 2, 2},
      {"left from the middle of the board", 0, 8, 6, 3, 2},
  };
  for (const Case& c : cases) {
    // -2 cannot be mistaken for an answer: the searches write -1 when they find nothing, as the
    // empty board below shows.
    int column = -2;
    int row = -2;
    switch (c.direction) {
      case 0: board.CursorLeft(c.column, c.row, &column, &row); break;
      case 1: board.CursorRight(c.column, c.row, &column, &row); break;
      case 2: board.CursorUp(c.column, c.row, &column, &row); break;
      default: board.CursorDown(c.column, c.row, &column, &row); break;
    }
    EXPECT_EQ(column, c.toColumn) << c.name;
    EXPECT_EQ(row, c.toRow) << c.name;
  }
  CAsciiBoard empty;
  int column = 0;
  int row = 0;
  empty.CursorLeft(8, 6, &column, &row);
  EXPECT_EQ(column, -1);
  EXPECT_EQ(row, -1);
  // The cursor lands on the cell that the search to the left from column 8, row 6 found in the
  // table, and it is placed without being shown.
  board.PlaceCursor();
  EXPECT_EQ(board.cursorColumn_, 3);
  EXPECT_EQ(board.cursorRow_, 2);
  EXPECT_EQ(board.cursorShown_, 0);
}

}  // namespace
