// The Quest boards and parameter files the game ships, read from the source tree
// through the real loading path on every display kind, and held to the authoring
// rules that keep them readable, winnable and matched to their pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/layout_metrics.h"
#include "game/play/board_file.h"
#include "game/play/quest_level.h"
#include "tests/game/play/quest_level_fixture.h"

namespace {

// Stages 5, 10, 15, 20 and 25 are left out on purpose: they have a parameter section but are not
// looked up as boards here, so each world has 20 boards.
constexpr int kQuestStages[] = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
constexpr DisplayKind kKinds[] = {kDisplayKindPalm, kDisplayKindQvga, kDisplayKindVga, kDisplayKindSquare,
                                  kDisplayKindSmall};
// Each quorl picture is 7 x 6 board cells, made for a goal area of up to 5 x 4 cells
// and one ring around it; the offsets are written in 28-pixel VGA cells.
constexpr int kPictureColumns = 7;
constexpr int kPictureRows = 6;
constexpr int kGoalColumns = 5;
constexpr int kGoalRows = 4;
constexpr int kVgaCell = 28;

std::string LevelsFolder() { return std::string(QUORL_SOURCE_DIR) + "/tools/resources/text/common/Levels/"; }

// The file is opened in binary so that the pak gets the bytes just as they lie on disk, carriage
// returns included. When the file can't be opened, out keeps its old content, so callers must look
// at the result before using it.
bool ReadSource(const std::string& name, std::string& out) {
  std::ifstream file(LevelsFolder() + name, std::ios::binary);
  if (!file) return false;
  std::ostringstream data;
  data << file.rdbuf();
  out = data.str();
  return true;
}

// Splits at line feeds and drops one carriage return from each end, so that row widths count only
// the characters of the board. Blank lines are kept, which makes an index in the result the line's
// true position in the file. A line feed at the very end adds no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Only spaces and tabs count as blank. For "\t Rows " the first kept index is 2 and the last is 5,
// so four characters are taken; text that is all blank has no first index and gives an empty
// string.
std::string Trim(const std::string& text) {
  std::size_t a = text.find_first_not_of(" \t");
  std::size_t b = text.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// The key of a "key = value" line, or empty.
std::string KeyOf(const std::string& line) {
  // The first equals sign splits the line, so a later one stays in the value. A line such as "//
  // Rows = 9" gives the key "// Rows", which matches none of the keys the tests look for.
  std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
}

class QuestContent : public ::testing::Test {
 protected:
  // Fills the pak once for the whole suite. A file that can't be read is passed over silently
  // here; the tests that read the sources again with ReadSource fail with its name.
  static void SetUpTestSuite() {
    app_ = new CLevelTestApp();
    for (int world = 1; world <= kQuestWorldCount; ++world) {
      std::string text;
      const std::string parameters = "levels" + std::to_string(world) + ".txt";
      if (ReadSource(parameters, text)) app_->pak->Put("Levels\\" + parameters, text);
      for (int stage : kQuestStages) {
        const std::string name = QuestBoardFileName(world, stage).Text();
        if (ReadSource(name, text)) app_->pak->Put("Levels\\" + name, text);
      }
    }
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  // Shared by all tests of the suite, and displayKind stays as the last test left it, so a test
  // that loads levels has to set it first.
  static CLevelTestApp* app_;
};

CLevelTestApp* QuestContent::app_ = nullptr;

std::string Name(int world, int stage) { return QuestBoardFileName(world, stage).Text(); }

TEST_F(QuestContent, EveryBoardAndSectionLoadsOnEveryKind) {
  for (DisplayKind kind : kKinds) {
    app_->displayKind = kind;
    for (int world = 1; world <= kQuestWorldCount; ++world) {
      for (int stage : kQuestStages) {
        QuestLevel level;
        testing::internal::CaptureStderr();
        const bool loaded = LoadQuestLevel(app_, world, stage, level);
        // The capture is closed before any assertion, because a failing ASSERT returns from the
        // test and would leave stderr captured.
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded) << Name(world, stage) << " kind " << kind << ": " << err;
        // Nothing to report: no refused line, no short row, no missing section.
        EXPECT_EQ(err, "") << Name(world, stage) << " kind " << kind;
        EXPECT_TRUE(level.sectionFound) << Name(world, stage);
        EXPECT_FALSE(level.board.shapeReading) << Name(world, stage) << ": fewer rows than Rows";
        const std::int32_t scale = QuorlOffsetScale(kind);
        // The same stage loaded as VGA gives the reference offsets, which must match once scaled
        // for the kind under test. The kind is put back straight afterwards, since the outer loop
        // sets it only once for all worlds and stages.
        QuestLevel vga;
        app_->displayKind = kDisplayKindVga;
        ASSERT_TRUE(LoadQuestLevel(app_, world, stage, vga));
        app_->displayKind = kind;
        EXPECT_EQ(level.board.pictureOffsetX, ScaleQuorlOffset(vga.board.pictureOffsetX, scale));
        EXPECT_EQ(level.board.pictureOffsetY, ScaleQuorlOffset(vga.board.pictureOffsetY, scale));
      }
    }
  }
}

TEST_F(QuestContent, BoardFilesKeepTheTextRules) {
  for (int world = 1; world <= kQuestWorldCount; ++world) {
    for (int stage : kQuestStages) {
      const std::string name = Name(world, stage);
      std::string text;
      ASSERT_TRUE(ReadSource(name, text)) << name;
      const std::vector<std::string> lines = Lines(text);
      // An index of -1 means the key has not been seen. Only the first line with each key counts,
      // and the comma joins the index and the number into one statement under the if.
      int rowsAt = -1, columnsAt = -1, shapeAt = -1, rows = 0, columns = 0;
      for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string key = KeyOf(lines[i]);
        if (key == "Rows" && rowsAt < 0) rowsAt = i, rows = std::stoi(lines[i].substr(lines[i].find('=') + 1));
        if (key == "Columns" && columnsAt < 0)
          columnsAt = i, columns = std::stoi(lines[i].substr(lines[i].find('=') + 1));
        if (key == "BOARD_SHAPE" && shapeAt < 0) shapeAt = i;
      }
      // KeyOf gives an empty key for a line without an equals sign, so a bare BOARD_SHAPE line is
      // not found and shapeAt is still -1. The test must stop then, as the row indexes below start
      // from it.
      ASSERT_GE(shapeAt, 0) << name << ": BOARD_SHAPE needs its separator";
      EXPECT_TRUE(rowsAt >= 0 && rowsAt < shapeAt) << name << ": Rows comes before BOARD_SHAPE";
      EXPECT_TRUE(columnsAt >= 0 && columnsAt < shapeAt) << name << ": Columns comes before BOARD_SHAPE";
      // Keeps the row loop inside the file: with BOARD_SHAPE at index 4 and 9 rows, the last row
      // is at index 13, so at least 14 lines are needed.
      ASSERT_LE(shapeAt + rows, static_cast<int>(lines.size()) - 1) << name;
      for (int r = 0; r < rows; ++r) {
        // The rows follow at once: no blank or comment line between them.
        const std::string& row = lines[shapeAt + 1 + r];
        // A cell is written with three characters, so a row of 9 columns has exactly 27.
        EXPECT_EQ(static_cast<int>(row.size()), 3 * columns) << name << " row " << r;
        EXPECT_FALSE(row.empty() || row.front() == ' ' || row.front() == '\t') << name << " row " << r;
        EXPECT_FALSE(!row.empty() && (row.back() == ' ' || row.back() == '\t')) << name << " row " << r;
        EXPECT_EQ(row.find_first_of("/=:"), std::string::npos) << name << " row " << r;
      }
    }
  }
}

// Starts inside out, with each minimum past the board and each maximum before it, so the first
// goal cell sets all four sides.
struct Box {
  int minRow = kBoardRows, maxRow = -1, minColumn = kBoardColumns, maxColumn = -1;
};

TEST_F(QuestContent, BoardsKeepTheAuthoringRules) {
  // The picture offsets are checked against 28-pixel cells, which holds only for levels loaded as
  // VGA.
  app_->displayKind = kDisplayKindVga;
  // Kept across all worlds, so a board may not repeat a shape from another world either.
  std::set<std::string> shapes;
  // Indexed by the world number itself; entry 0 is not used.
  double layersPerGoalCell[kQuestWorldCount + 1] = {};
  for (int world = 1; world <= kQuestWorldCount; ++world) {
    int goalCells = 0, goalLayers = 0;
    for (int stage : kQuestStages) {
      const std::string name = Name(world, stage);
      QuestLevel level;
      ASSERT_TRUE(LoadQuestLevel(app_, world, stage, level)) << name;
      const BoardDescription& board = level.board;
      Box goal;
      bool randomCells = false;
      std::string shape;
      int coveredGoals = 0;
      for (int r = 0; r < kBoardRows; ++r) {
        for (int c = 0; c < kBoardColumns; ++c) {
          const BoardCell& cell = board.Cell(r, c);
          // One character for each cell in row order, added before empty cells are skipped, so
          // holes are part of the shape. Layers and contents are not: two boards that differ only
          // in those count as the same shape.
          shape += static_cast<char>('0' + cell.kind);
          if (cell.kind == kCellNone) continue;
          // Only goal cells carry layers, so a goal of any layer count stands out from a
          // cell without one; four or more would show the picture through a covered cell.
          if (cell.kind == kCellQuorl) {
            EXPECT_TRUE(cell.layers >= 1 && cell.layers <= 3) << name << " cell " << r << "," << c;
          } else {
            EXPECT_EQ(cell.layers, 0) << name << " cell " << r << "," << c << " has no goal";
          }
          const BoardCode content = cell.content;
          EXPECT_TRUE(IsRandomBoardCode(content) || content <= kBoardCodeObsidian ||
                      content == kBoardCodeSpreadingObsidian || content == kBoardCodePeg)
              << name << " cell " << r << "," << c << " holds no stone";
          if (IsRandomBoardCode(content)) randomCells = true;
          if (cell.kind != kCellQuorl) continue;
          ++goalCells;
          goalLayers += cell.layers;
          if (cell.layers > 0) ++coveredGoals;
          EXPECT_NE(content, kBoardCodePeg) << name << ": a peg never leaves its goal cell";
          goal.minRow = std::min(goal.minRow, r);
          goal.maxRow = std::max(goal.maxRow, r);
          goal.minColumn = std::min(goal.minColumn, c);
          goal.maxColumn = std::max(goal.maxColumn, c);
        }
      }
      EXPECT_GE(coveredGoals, 1) << name;
      EXPECT_TRUE(shapes.insert(shape).second) << name << " repeats the shape of an earlier board";

      // Obsidian, spreading obsidian and the colour-mix stone join no group: placed
      // above a goal cell they would fall onto it and keep it covered.
      for (int r = 0; r < kBoardRows; ++r) {
        for (int c = 0; c < kBoardColumns; ++c) {
          const BoardCode content = board.Cell(r, c).content;
          if (board.Cell(r, c).kind == kCellNone ||
              (content != kBoardCodeObsidian && content != kBoardCodeSpreadingObsidian && content != kBoardCodeMix))
            continue;
          // Follows the column down from the stone until a hole or a peg ends the fall. With the
          // stone in row 2 and a goal in row 4 the board fails, but a peg in row 3 stops the walk
          // before the goal is reached.
          for (int below = r + 1; below < kBoardRows; ++below) {
            const BoardCell& cell = board.Cell(below, c);
            if (cell.kind == kCellNone || cell.content == kBoardCodePeg) break;
            EXPECT_NE(cell.kind, kCellQuorl) << name << ": the stone at " << r << "," << c << " can fall onto a goal";
          }
        }
      }

      // The picture covers the goal area and one ring, on cell boundaries.
      EXPECT_LE(goal.maxColumn - goal.minColumn + 1, kGoalColumns) << name;
      EXPECT_LE(goal.maxRow - goal.minRow + 1, kGoalRows) << name;
      EXPECT_EQ(board.pictureOffsetX % kVgaCell, 0) << name;
      EXPECT_EQ(board.pictureOffsetY % kVgaCell, 0) << name;
      // An offset of 56 is column 2. A negative multiple such as -28 also leaves no remainder
      // above, so the checks against zero are needed as well.
      const int pictureColumn = board.pictureOffsetX / kVgaCell;
      const int pictureRow = board.pictureOffsetY / kVgaCell;
      EXPECT_GE(pictureColumn, 0) << name;
      EXPECT_GE(pictureRow, 0) << name;
      // Together with the far-edge checks this bounds where the picture may lie. For goal columns
      // 3 to 7 the picture must start at 2 or before and, being 7 wide, at 2 or after, so only 2
      // fits; for goal columns 3 to 5 it may start at 0, 1 or 2. As the start can't be negative,
      // no goal cell may lie in the first row or column.
      EXPECT_LE(pictureColumn, goal.minColumn - 1) << name;
      EXPECT_LE(pictureRow, goal.minRow - 1) << name;
      EXPECT_GE(pictureColumn + kPictureColumns - 1, goal.maxColumn + 1) << name;
      EXPECT_GE(pictureRow + kPictureRows - 1, goal.maxRow + 1) << name;
      EXPECT_EQ(board.pictureScale, 256) << name;

      // The parameters: something to fill the random cells with, something that
      // cracks, weights within their totals, a time the timer takes as it is.
      const QuestLevelParams& p = level.params;
      const QuestLevelDerived& d = level.derived;
      if (randomCells) {
        EXPECT_GT(d.boardCodeTotal, 0) << name;
      }
      bool cracking = false;
      // The flag and the weight share the colour's index, and one colour must have both: a
      // cracking colour of weight 0 does not come at random.
      for (int i = 0; i < kWorldColourCount; ++i) {
        if (p.crackingColours[i] != 0 && d.boardCodeWeights[i] > 0) cracking = true;
      }
      EXPECT_TRUE(cracking) << name << ": no colour that cracks comes at random";
      // Checked one by one, because a negative weight could hide in a total that still passes the
      // limits below.
      for (int i = 0; i < kBoardCodeWeightCount; ++i) EXPECT_GE(d.boardCodeWeights[i], 0) << name;
      for (int i = 0; i < kQuestPowerUpKinds; ++i) EXPECT_GE(d.powerUpWeights[i], 0) << name;
      // The totals are fixed-point numbers, this one with 8 fraction bits and the power-up total
      // with 12, so both limits come to 65536.
      EXPECT_LT(d.boardCodeTotal, 256 << 8) << name << ": random-stone weights reach 256";
      EXPECT_LT(d.powerUpTotal, 16 << 12) << name << ": power-up weights reach 16";
      // A board without power-ups may leave both stone counts at zero.
      if (d.powerUpTotal > 0) {
        EXPECT_GT(p.stonesToPowerUp, 0) << name;
        EXPECT_GT(p.stonesToUpgrade, 0) << name;
      }
      EXPECT_TRUE(p.stageTime > 0 && p.stageTime <= 999) << name;
      EXPECT_GE(p.spreadInterval, 0) << name;
    }
    // The cast comes before the division to keep the fraction: 30 layers on 20 goal cells give
    // 1.5. The average must rise strictly, so two worlds at 1.5 would fail.
    layersPerGoalCell[world] = static_cast<double>(goalLayers) / goalCells;
  }
  // The worlds grow harder: more layers to crack on every goal cell.
  for (int world = 2; world <= kQuestWorldCount; ++world) {
    EXPECT_GT(layersPerGoalCell[world], layersPerGoalCell[world - 1]) << "world " << world;
  }
}

TEST_F(QuestContent, ParameterFilesHoldOneSectionPerBoard) {
  for (int world = 1; world <= kQuestWorldCount; ++world) {
    const std::string name = "levels" + std::to_string(world) + ".txt";
    std::string text;
    ASSERT_TRUE(ReadSource(name, text)) << name;
    // Counts how often each section name occurs, with the quotes kept as part of the name. Looking
    // up a missing name adds it with a count of 0, so the size has to be compared before the
    // lookups. The right size and a count of 1 for every expected name together rule out repeated
    // and unknown sections.
    std::map<std::string, int> sections;
    for (const std::string& line : Lines(text)) {
      if (KeyOf(line) == "level") ++sections[Trim(line.substr(line.find('=') + 1))];
    }
    // One section per board and one per pattern stage (stages 5, 10, .. 25).
    EXPECT_EQ(sections.size(), std::size(kQuestStages) + 5) << name;
    for (int stage : kQuestStages) {
      EXPECT_EQ(sections["\"" + Name(world, stage) + "\""], 1) << name << " " << Name(world, stage);
    }
    for (int stage = 5; stage <= 25; stage += 5) {
      // World 1, stage 5 gives "1-05" inside quotes, six characters and the terminator.
      char pattern[16];
      std::snprintf(pattern, sizeof pattern, "\"%d-%02d\"", world, stage);
      EXPECT_EQ(sections[pattern], 1) << name << " " << pattern;
    }
  }
}

}  // namespace
