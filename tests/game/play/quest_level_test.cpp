/*
 * Feeds short board and parameter texts to the quest level reader and checks the record it fills,
 * along with what it reports on stderr. Most tests go through Read, which wraps both texts in
 * memory streams and calls ReadQuestLevel; a few call DecodeBoardRow or ParseLevelKey directly to
 * reach arguments a file would not give. The last tests put the files in an in-memory archive and
 * call LoadQuestLevel, which adds the file lookup and a check for goal cells. That check is why
 * boards without goal cells, even empty ones, pass in the Read tests but fail there.
 */
#include "game/play/quest_level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "game/app/layout_metrics.h"
#include "game/play/board_file.h"
#include "tests/game/play/quest_level_fixture.h"

namespace {

std::string S(const CString& text) { return text.Text(); }

// A board file: Rows, Columns, then the shape rows after BOARD_SHAPE, then any extra lines.
std::string BoardText(int rows, int columns, const std::vector<std::string>& shape,
                      const std::string& extra = "") {
  // Rows and Columns must come before the shape, because each shape row is checked against Rows as
  // it is read; the "shape before rows" case below shows the refusal.
  std::string text = "Rows = " + std::to_string(rows) + "\nColumns = " + std::to_string(columns) +
                     "\nBOARD_SHAPE =\n";
  for (const std::string& row : shape) text += row + "\n";
  return text + extra;
}

std::string Repeat(const std::string& cell, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += cell;
  return out;
}

// Both files read for world 1, stage 7 on the given display kind.
bool Read(const std::string& board, const std::string& parameters, QuestLevel& level,
          DisplayKind kind = kDisplayKindQvga, int world = 1, int stage = 7) {
  // An empty text leaves its stream closed, so a test interested in one file can pass "" for the
  // other and still expect success.
  CMemoryStream boardStream;
  CMemoryStream parameterStream;
  FillStream(boardStream, board);
  FillStream(parameterStream, parameters);
  return ReadQuestLevel(boardStream, parameterStream, world, stage, kind, level);
}

// The quotes are part of the value: the section is matched with them, so the same name without
// quotes opens a different section. World 1, stage 7 are Read's defaults, so the two must change
// together.
const char kSection[] = "level = \"1-07_wood.txt\"\n";

TEST(QuestLevelNames, FilesAndSectionFollowWorldAndStage) {
  // The stage is padded to two digits and the world picks the suffix, so 2 and 4 give 2-04_fire.
  // Worlds outside 1 to 5 have no suffix, and the file name then comes back empty rather than half
  // built.
  EXPECT_EQ(S(QuestBoardFileName(1, 7)), "1-07_wood.txt");
  EXPECT_EQ(S(QuestBoardMember(2, 4)), "Levels\\2-04_fire.txt");
  EXPECT_EQ(S(QuestBoardMember(5, 24)), "Levels\\5-24_aether.txt");
  EXPECT_EQ(S(QuestBoardMember(3, 11)), "Levels\\3-11_water.txt");
  EXPECT_EQ(S(QuestBoardMember(4, 1)), "Levels\\4-01_metal.txt");
  EXPECT_EQ(S(QuestParameterMember(3)), "Levels\\levels3.txt");
  EXPECT_EQ(QuestWorldSuffix(0), nullptr);
  EXPECT_EQ(QuestWorldSuffix(6), nullptr);
  EXPECT_EQ(S(QuestBoardFileName(6, 1)), "");

  QuestLevel level;
  BeginQuestLevel(level, 1, 7);
  EXPECT_EQ(S(level.sectionName), "\"1-07_wood.txt\"");
}

TEST(QuestBoardFile, ThreeRowsFillTheTopOfTheBoard) {
  QuestLevel level;
  // A cell takes three characters: kind, layers, content. "g21" is a Quorl cell with 2 layers and
  // content 0, since '1' stands for code 0, while '0' asks for a random stone. Fifteen cells make
  // a row of 45 characters.
  ASSERT_TRUE(Read(BoardText(3, 15, {Repeat("n10", 15), Repeat("g21", 15), Repeat("n00", 15)}), kSection,
                   level));
  const BoardDescription& board = level.board;
  EXPECT_EQ(board.rows, 3);
  EXPECT_EQ(board.columns, 15);
  EXPECT_FALSE(board.shapeReading);
  for (int c = 0; c < kBoardColumns; ++c) {
    EXPECT_EQ(board.Cell(0, c).kind, kCellNormal);
    EXPECT_EQ(board.Cell(0, c).layers, 1);
    EXPECT_EQ(board.Cell(1, c).kind, kCellQuorl);
    EXPECT_EQ(board.Cell(1, c).layers, 2);
    EXPECT_EQ(board.Cell(1, c).content, 0);
    EXPECT_EQ(board.Cell(2, c).content, kBoardCodeRandom);
  }
  // Rows beyond the declared three must keep their empty default. The inner loop runs over the
  // stride, which is wider than the playable columns, so that a write into the padding shows up
  // too.
  for (int r = 3; r < kBoardRows; ++r) {
    for (int c = 0; c < kBoardStride; ++c) EXPECT_EQ(board.Cell(r, c).kind, kCellNone) << r << "," << c;
  }
  // Column 15 of a stored row is never written.
  EXPECT_EQ(board.Cell(0, 15).kind, kCellNone);
}

TEST(QuestBoardFile, CellsDecodeKindLayersAndContent) {
  QuestLevel level;
  ASSERT_TRUE(Read(BoardText(2, 3, {"n00n00g21", "n15n16n18"}), kSection, level));
  const BoardDescription& board = level.board;
  // Expected cells for "n00n00g21" and "n15n16n18". A cell with 0 layers still has a kind, so it
  // differs from an empty one. '5' gives plain code 4, while '6' and '8' give the special obsidian
  // and peg codes.
  struct Expect {
    int row, column, kind, layers, content;
  } expected[] = {
      {0, 0, kCellNormal, 0, kBoardCodeRandom}, {0, 1, kCellNormal, 0, kBoardCodeRandom},
      {0, 2, kCellQuorl, 2, 0},                 {1, 0, kCellNormal, 1, 4},
      {1, 1, kCellNormal, 1, kBoardCodeObsidian}, {1, 2, kCellNormal, 1, kBoardCodePeg},
  };
  for (const Expect& e : expected) {
    const BoardCell& cell = board.Cell(e.row, e.column);
    EXPECT_EQ(cell.kind, e.kind) << e.row << "," << e.column;
    EXPECT_EQ(cell.layers, e.layers) << e.row << "," << e.column;
    EXPECT_EQ(cell.content, e.content) << e.row << "," << e.column;
    EXPECT_EQ(cell.state, 0);
  }
  // Columns is 3, so column 3 is the first one outside the declared width.
  EXPECT_EQ(board.Cell(0, 3).kind, kCellNone);
}

TEST(QuestBoardFile, EveryContentCharacter) {
  // The usual code is the character minus '1', kept as a byte: 'A' is 65 - 49 = 16, and '.' is 46
  // - 49 = -3, which becomes 253. Three characters break the rule: '6' gives 11 instead of 5, '8'
  // gives 14 instead of 7 and '?' gives 13 instead of 14. So '6' shares its code with '<', and '?'
  // with '>'.
  struct Case {
    char character;
    int code;
  } cases[] = {
      {'0', 255}, {'1', 0},  {'2', 1},  {'3', 2},  {'4', 3},  {'5', 4},  {'6', 11}, {'7', 6},
      {'8', 14},  {'9', 8},  {'?', 13}, {';', 10}, {'<', 11}, {'>', 13}, {'A', 16}, {'.', 253},
  };
  for (const Case& c : cases) {
    BoardDescription board;
    // Kind and layer stay fixed, so a mismatch can only come from the content character.
    const std::string row = std::string("n1") + c.character;
    ASSERT_TRUE(DecodeBoardRow(board, 0, CString(row.c_str()), 1, 1));
    EXPECT_EQ(board.Cell(0, 0).content, c.code) << c.character;
  }
  // Kinds are case sensitive: 'G' and 'N' give no cell, just like an unknown letter.
  struct KindCase {
    char character;
    int kind;
  } kinds[] = {{'g', kCellQuorl}, {'n', kCellNormal}, {'x', kCellNone}, {'G', kCellNone}, {'N', kCellNone}};
  for (const KindCase& k : kinds) {
    BoardDescription board;
    const std::string row = std::string(1, k.character) + "10";
    ASSERT_TRUE(DecodeBoardRow(board, 0, CString(row.c_str()), 1, 1));
    EXPECT_EQ(board.Cell(0, 0).kind, k.kind) << k.character;
  }
}

TEST(QuestBoardFile, PictureOffsetFollowsTheDisplayKind) {
  // The offset is scaled by a factor for the display kind and then rounded down: on the small
  // display 50 becomes 19, not 20. Truncating toward zero would turn the negative case into -18
  // instead of -19. Spaces and commas both separate the two numbers, and a missing second number
  // leaves y at 0.
  struct Case {
    const char* name;
    DisplayKind kind;
    const char* value;
    int x, y;
  } cases[] = {
      {"palm", kDisplayKindPalm, "100 50", 66, 33},   {"qvga", kDisplayKindQvga, "100 50", 50, 25},
      {"vga", kDisplayKindVga, "100 50", 100, 50},    {"square", kDisplayKindSquare, "100 50", 50, 25},
      {"small", kDisplayKindSmall, "100 50", 39, 19}, {"commas", kDisplayKindVga, "112,56", 112, 56},
      // Negative offsets round down too: -28 * 0.66 is -18.48.
      {"negative", kDisplayKindPalm, "-28 -28", -19, -19}, {"one item", kDisplayKindVga, "40", 40, 0},
  };
  for (const Case& c : cases) {
    QuestLevel level;
    ASSERT_TRUE(Read(std::string("Quorl_offset_NewVGA = ") + c.value + "\n", kSection, level, c.kind)) << c.name;
    EXPECT_EQ(level.board.pictureOffsetX, c.x) << c.name;
    EXPECT_EQ(level.board.pictureOffsetY, c.y) << c.name;
  }
}

TEST(QuestBoardFile, PictureScaleAndBoardNumber) {
  QuestLevel level;
  ASSERT_TRUE(Read("Quorl = 17\n", kSection, level));
  // The scale is fixed point with 256 meaning 1.0, which is also the default when the key is
  // absent; 0.5 is stored as 128.
  EXPECT_EQ(level.board.pictureScale, 256);
  EXPECT_EQ(level.board.boardNumber, 17);
  ASSERT_TRUE(Read("Quorl_scale_ADJ_VGA = 0.5\n", kSection, level));
  EXPECT_EQ(level.board.pictureScale, 128);
}

// Twelve rows and fifteen columns are the largest board accepted. A larger or negative size fails
// the whole read instead of being clamped, and the message must give both the bad value and the
// file's path.
TEST(QuestBoardFile, SizesThatDoNotFitAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    const char* message;
  } cases[] = {
      {"twelve rows", BoardText(12, 15, std::vector<std::string>(12, Repeat("n10", 15))), true, nullptr},
      {"thirteen rows", BoardText(13, 15, std::vector<std::string>(13, Repeat("n10", 15))), false, "Rows 13"},
      {"sixteen columns", BoardText(1, 16, {Repeat("n10", 16)}), false, "Columns 16"},
      {"negative rows", "Rows = -1\n", false, "Rows -1"},
      // BOARD_SHAPE before Rows: its first row lies beyond Rows 0.
      {"shape before rows", "BOARD_SHAPE =\nn10\nRows = 1\n", false, "beyond Rows"},
  };
  for (const Case& c : cases) {
    QuestLevel level;
    // The test framework allows one stderr capture at a time, so each CaptureStderr needs its
    // GetCapturedStderr before the next case starts another.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Read(c.text, kSection, level), c.ok) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    // The accepted case has no message to look for, so its output is not checked.
    if (c.message != nullptr) {
      EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
      EXPECT_NE(err.find("Levels\\1-07_wood.txt"), std::string::npos) << c.name << ": " << err;
    }
  }
}

TEST(QuestBoardFile, AShortRowLeavesItsMissingCellsEmpty) {
  QuestLevel level;
  testing::internal::CaptureStderr();
  // Two whole cells and one of two characters: the third cell is no cell.
  ASSERT_TRUE(Read(BoardText(2, 3, {"g21n15n1", "n10n10n10"}), kSection, level));
  // A short row is a warning, not a refusal: the read succeeds and the message names the file and
  // the row. Nothing is taken from the trailing "n1", so that cell keeps its defaults, kind none
  // and content 0.
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Levels\\1-07_wood.txt: row 0"), std::string::npos) << err;
  EXPECT_EQ(level.board.Cell(0, 0).kind, kCellQuorl);
  EXPECT_EQ(level.board.Cell(0, 1).content, 4);
  EXPECT_EQ(level.board.Cell(0, 2).kind, kCellNone);
  EXPECT_EQ(level.board.Cell(0, 2).content, 0);
  // The next row is read as usual.
  EXPECT_EQ(level.board.Cell(1, 2).kind, kCellNormal);
}

TEST(QuestBoardFile, ALayerThatIsNoDigitCountsAsNone) {
  QuestLevel level;
  testing::internal::CaptureStderr();
  // The cells are "gx1", "n;1" and "x;0". Plain subtraction of '0' would turn ';' into 11 layers,
  // so the decoder has to test for a digit first. The bad layer becomes 0 while the cell keeps its
  // kind.
  ASSERT_TRUE(Read(BoardText(1, 3, {"gx1n;1x;0"}), kSection, level));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("no digit"), std::string::npos) << err;
  EXPECT_EQ(level.board.Cell(0, 0).kind, kCellQuorl);
  EXPECT_EQ(level.board.Cell(0, 0).layers, 0);
  EXPECT_EQ(level.board.Cell(0, 1).layers, 0);
  EXPECT_EQ(level.board.Cell(0, 2).layers, 0);

  // A cell that is no cell says nothing about its layers.
  testing::internal::CaptureStderr();
  // The output must be completely empty, which also relies on kSection being found, since a
  // missing section would be reported here as well.
  ASSERT_TRUE(Read(BoardText(1, 1, {"xxx"}), kSection, level));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(QuestBoardFile, DecodeRefusesRowsPastTheBoard) {
  BoardDescription board;
  // The last two arguments are Columns and Rows. Rows count from 0, so row 3 of 3 is already
  // outside.
  EXPECT_FALSE(DecodeBoardRow(board, 3, CString("n10"), 1, 3));
  EXPECT_FALSE(DecodeBoardRow(board, -1, CString("n10"), 1, 3));
  // Rows beyond the board are refused even when the caller's Rows says otherwise.
  EXPECT_FALSE(DecodeBoardRow(board, 12, CString("n10"), 1, 20));
  // More columns than the board holds decode only the board's 15.
  ASSERT_TRUE(DecodeBoardRow(board, 0, CString(Repeat("n10", 16).c_str()), 16, 1));
  // Sixteen cells were supplied, yet the sixteenth must not reach the padding column of the stored
  // row.
  EXPECT_EQ(board.Cell(0, 14).kind, kCellNormal);
  EXPECT_EQ(board.Cell(0, 15).kind, kCellNone);
}

TEST(QuestLevelSection, KeysFillTheParameters) {
  QuestLevel level;
  // The neighbouring sections carry their own Time values, 11 and 99, so a reader that starts too
  // early or runs on too long would spoil the stage time of 45.
  ASSERT_TRUE(Read("",
                   "level = \"1-06_wood.txt\"\nTime = 11\n"
                   "level = \"1-07_wood.txt\"\n"
                   "stones = 5 1 5 0 3 0 0 0 0 0\n"
                   "ColorPowerup = 0.5\n"
                   "ColorMixPowerup = 1\nObsidian = 2\n"
                   "RowPowerup = 1\nColumnPowerup = 2\nColorPickPowerup = 0\n"
                   "FlashbombPowerup = 0.5\nPaintPowerup = 0\nMixerPowerup = 3\n"
                   "SpreadObsidianRocks = 40\nTime = 45.9\n"
                   "StonesToPowerup = 30\nStonesToUpgrade = 20\n"
                   "intro = first.txt\nintro3 = second.txt\n"
                   "level = \"1-08_wood.txt\"\nTime = 99\n",
                   level));
  const QuestLevelParams& p = level.params;
  EXPECT_TRUE(level.sectionFound);
  EXPECT_TRUE(level.sectionDone);
  // The stones line holds pairs of weight and cracking flag: "5 1 5 0 3 0" gives weights 5, 5, 3
  // and flags 1, 0, 0. Weights are stored as 16.16 fixed point, so 5 is 5 << 16 and the 0.5 of
  // ColorPowerup is 128 << 8.
  EXPECT_EQ(p.stoneWeights[0], 5 << 16);
  EXPECT_EQ(p.stoneWeights[1], 5 << 16);
  EXPECT_EQ(p.stoneWeights[2], 3 << 16);
  EXPECT_EQ(p.stoneWeights[3], 0);
  EXPECT_EQ(p.crackingColours[0], 1);
  EXPECT_EQ(p.crackingColours[1], 0);
  EXPECT_EQ(p.colourStoneWeights[0], 128 << 8);
  EXPECT_EQ(p.colourStoneWeights[1], 0);
  // The fraction is dropped, not rounded: 45.9 gives 45.
  EXPECT_EQ(p.stageTime, 45);
  EXPECT_EQ(p.spreadInterval, 40);
  EXPECT_EQ(p.stonesToPowerUp, 30);
  EXPECT_EQ(p.stonesToUpgrade, 20);
  // The digit in an intro key does not choose a slot. Scripts are appended in file order, so
  // intro3 lands in slot 1 here.
  ASSERT_EQ(p.introCount, 2);
  EXPECT_EQ(S(p.introScripts[0]), "first.txt");
  EXPECT_EQ(S(p.introScripts[1]), "second.txt");

  const QuestLevelDerived& d = level.derived;
  // Three stone weights are above zero, hence three colours in play.
  EXPECT_EQ(d.coloursInPlay, 3);
  // Derived weights count 256 per unit, indexed by board code: the stones 5, 5, 3 become 1280,
  // 1280, 768. ColorPowerup 0.5 becomes 128 at code 5, ColorMixPowerup 1 becomes 256 at code 10
  // and Obsidian 2 becomes 512 at code 11.
  const int codeWeights[kBoardCodeWeightCount] = {1280, 1280, 768, 0, 0, 128, 0, 0, 0, 0, 256, 512};
  for (int i = 0; i < kBoardCodeWeightCount; ++i) EXPECT_EQ(d.boardCodeWeights[i], codeWeights[i]) << i;
  EXPECT_EQ(d.boardCodeTotal, 1280 + 1280 + 768 + 128 + 256 + 512);
  // Power-up weights use a different scale, 4096 per unit, so 0.5 gives 2048. They must not be
  // mixed with the board code weights.
  const int powerUps[kQuestPowerUpKinds] = {4096, 8192, 0, 2048, 0, 12288};
  for (int i = 0; i < kQuestPowerUpKinds; ++i) EXPECT_EQ(d.powerUpWeights[i], powerUps[i]) << i;
  EXPECT_EQ(d.powerUpTotal, 4096 + 8192 + 2048 + 12288);
  // The countdown starts at the full spread interval.
  EXPECT_EQ(d.spreadCountdown, 40);
}

// StonesToPowerup also sets the upgrade count, but only while that is still 0. An earlier 12
// therefore survives, a later 12 replaces the copied 30, and an explicit 0 placed first behaves as
// if the line were absent.
TEST(QuestLevelSection, StonesToUpgradeBeforeAndAfterStonesToPowerup) {
  struct Case {
    const char* name;
    const char* lines;
    int toPowerUp, toUpgrade;
  } cases[] = {
      {"powerup alone", "StonesToPowerup = 30\n", 30, 30},
      {"upgrade first", "StonesToUpgrade = 12\nStonesToPowerup = 30\n", 30, 12},
      {"upgrade after", "StonesToPowerup = 30\nStonesToUpgrade = 12\n", 30, 12},
      {"upgrade zero first", "StonesToUpgrade = 0\nStonesToPowerup = 30\n", 30, 30},
  };
  for (const Case& c : cases) {
    QuestLevel level;
    ASSERT_TRUE(Read("", std::string(kSection) + c.lines, level)) << c.name;
    EXPECT_EQ(level.params.stonesToPowerUp, c.toPowerUp) << c.name;
    EXPECT_EQ(level.params.stonesToUpgrade, c.toUpgrade) << c.name;
  }
}

TEST(QuestLevelSection, OnlyTheFirstSectionOfTheBoardIsRead) {
  QuestLevel level;
  ASSERT_TRUE(Read("",
                   "Time = 5\n"                        // before any section
                   "level = 1-07_wood.txt\nTime = 6\n"  // the name without its quotes is another name
                   "level = \"1-07_wood.txt\"\nTime = 30\n"
                   "level = \"1-07_wood.txt\"\nTime = 40\nStonesToPowerup = 9\n",
                   level));
  // Of the values 5, 6, 30 and 40, just the one in the first exactly matching section counts. The
  // repeated header ends that section and does not reopen it, so StonesToPowerup = 9 is ignored
  // too.
  EXPECT_EQ(level.params.stageTime, 30);
  EXPECT_EQ(level.params.stonesToPowerUp, 0);

  // Even when a caller goes on feeding lines after the section has ended.
  ParseLevelKey(level, CString("level"), CString("\"1-07_wood.txt\""));
  // The finished state lives in the record, so ParseLevelKey itself must refuse late keys without
  // relying on its caller to stop.
  ParseLevelKey(level, CString("Time"), CString("50"));
  EXPECT_EQ(level.params.stageTime, 30);
}

TEST(QuestLevelSection, AFourthIntroLineIsLeftOut) {
  QuestLevel level;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Read("",
                   std::string(kSection) +
                       "intro2 = a.txt\nintro = b.txt\nintro3 = c.txt\nintro = d.txt\nTime = 12\n",
                   level));
  const std::string err = testing::internal::GetCapturedStderr();
  // The record has three script slots. The surplus line is dropped with a message naming both the
  // parameter file and the script, and the read still succeeds.
  EXPECT_NE(err.find("Levels\\levels1.txt"), std::string::npos) << err;
  EXPECT_NE(err.find("d.txt"), std::string::npos) << err;
  ASSERT_EQ(level.params.introCount, 3);
  EXPECT_EQ(S(level.params.introScripts[0]), "a.txt");
  EXPECT_EQ(S(level.params.introScripts[1]), "b.txt");
  EXPECT_EQ(S(level.params.introScripts[2]), "c.txt");
  // The section goes on after the surplus line.
  EXPECT_EQ(level.params.stageTime, 12);
}

TEST(QuestLevelSection, AMissingSectionIsReportedAndLeavesTheDefaults) {
  QuestLevel level;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Read(BoardText(1, 1, {"g11"}), "level = \"1-08_wood.txt\"\nTime = 30\n", level));
  const std::string err = testing::internal::GetCapturedStderr();
  // A missing section does not fail the read, so a caller that needs to know must look at
  // sectionFound. The report quotes the section name exactly as it was searched for.
  EXPECT_NE(err.find("Levels\\levels1.txt"), std::string::npos) << err;
  EXPECT_NE(err.find("\"1-07_wood.txt\""), std::string::npos) << err;
  EXPECT_FALSE(level.sectionFound);
  EXPECT_EQ(level.params.stageTime, 0);
  EXPECT_EQ(level.derived.boardCodeTotal, 0);
  EXPECT_EQ(level.derived.powerUpTotal, 0);
  // The board itself is still there.
  EXPECT_EQ(level.board.Cell(0, 0).kind, kCellQuorl);
}

TEST(QuestLevelSection, NegativeWeightsCountInTheTotal) {
  QuestLevel level;
  ASSERT_TRUE(Read("", std::string(kSection) + "stones = 2 1\nObsidian = -1\n", level));
  // Negative weights are not clamped to zero: -1 becomes -256 and lowers the total to 256, below
  // the 512 of the one positive weight.
  EXPECT_EQ(level.derived.boardCodeWeights[kBoardCodeObsidian], -256);
  EXPECT_EQ(level.derived.boardCodeTotal, 512 - 256);
}

TEST(QuestLevel, AWorldWithoutFilesIsRefused) {
  QuestLevel level;
  testing::internal::CaptureStderr();
  // World 6 has no suffix, so no board name can be formed and the read fails even though both
  // texts are acceptable.
  EXPECT_FALSE(Read("", kSection, level, kDisplayKindQvga, 6, 1));
  testing::internal::GetCapturedStderr();
}

TEST(QuestLevel, ARecordReadTwiceStartsAfresh) {
  QuestLevel level;
  ASSERT_TRUE(Read(BoardText(1, 1, {"g31"}, "Quorl_offset_NewVGA = 28 28\n"),
                   std::string(kSection) + "Time = 20\nintro = a.txt\n", level));
  // The second pair of texts sets no offset, time or intro, so values left from the first read
  // would show. Read does no clearing itself; the reset has to happen inside ReadQuestLevel.
  ASSERT_TRUE(Read(BoardText(1, 1, {"n10"}), kSection, level));
  EXPECT_EQ(level.board.Cell(0, 0).kind, kCellNormal);
  EXPECT_EQ(level.board.pictureOffsetX, 0);
  EXPECT_EQ(level.params.stageTime, 0);
  EXPECT_EQ(level.params.introCount, 0);
}

TEST(QuestLevel, LoadsThroughTheApplicationsArchives) {
  CLevelTestApp app;
  app.displayKind = kDisplayKindPalm;
  QuestLevel level;
  testing::internal::CaptureStderr();
  // The archive is filled step by step, so each failure has one cause: first the board file is
  // absent, then the parameter file. The message has to name the one that is missing.
  EXPECT_FALSE(LoadQuestLevel(&app, 1, 7, level));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Levels\\1-07_wood.txt"), std::string::npos);

  // The "g21" cell is needed, because LoadQuestLevel refuses a board without a goal cell that
  // still has layers.
  app.pak->Put("Levels\\1-07_wood.txt", BoardText(1, 2, {"g21n10"}, "Quorl_offset_NewVGA = 100 50\n"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadQuestLevel(&app, 1, 7, level));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Levels\\levels1.txt"), std::string::npos);

  app.pak->Put("Levels\\levels1.txt", std::string(kSection) + "stones = 1 1\nTime = 33\n");
  ASSERT_TRUE(LoadQuestLevel(&app, 1, 7, level));
  EXPECT_EQ(level.world, 1);
  EXPECT_EQ(level.stage, 7);
  EXPECT_EQ(level.board.Cell(0, 0).kind, kCellQuorl);
  // The display kind comes from the application here, not from an argument: the Palm factor turns
  // 100 50 into 66 33.
  EXPECT_EQ(level.board.pictureOffsetX, 66);
  EXPECT_EQ(level.board.pictureOffsetY, 33);
  EXPECT_EQ(level.params.stageTime, 33);
  EXPECT_EQ(level.derived.boardCodeTotal, 256);

  // A refused board fails the load.
  app.pak->Put("Levels\\1-07_wood.txt", "Rows = 13\n");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(LoadQuestLevel(&app, 1, 7, level));
  testing::internal::GetCapturedStderr();
  // A null application is refused with false as well.
  EXPECT_FALSE(LoadQuestLevel(nullptr, 1, 7, level));
}

// A board without a goal cell would be finished at once with score 0: refused by name.
TEST(QuestLevel, BoardFilesWithoutGoalCellsFailTheLoadByName) {
  struct Case {
    const char* name;
    std::string board;
  };
  // A goal cell counts only with at least one layer left. "n21" has layers but the wrong kind, and
  // "g01" has the right kind but no layers, so both boards are refused.
  const Case cases[] = {
      {"empty", ""},
      {"random", std::string("\x9f\x02zq\xff\n=:\x01\x80", 10)},
      {"no goal cell", BoardText(1, 3, {"n10n10n21"})},
      {"goal already cracked", BoardText(1, 2, {"g01n10"})},
  };
  for (const Case& c : cases) {
    CLevelTestApp app;
    app.pak->Put("Levels\\1-07_wood.txt", c.board);
    // The parameter file is valid in every case, so the failure and its message can only come from
    // the board.
    app.pak->Put("Levels\\levels1.txt", std::string(kSection) + "stones = 1 1\n");
    QuestLevel level;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadQuestLevel(&app, 1, 7, level)) << c.name;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Levels\\1-07_wood.txt"), std::string::npos) << c.name << ": " << said;
  }
}

}  // namespace
