// The Action level reader: which level is which kind, which files and section a level
// reads, how each key's value lands in the record, where a section ends, and which
// bonus boards are refused.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/memory_stream.h"
#include "game/play/action_level.h"
#include "tests/game/play/quest_level_fixture.h"

namespace {

// A bonus board of the given rows, each row's stones as digits ('1'..'5').
std::string BonusText(const std::vector<std::string>& rows, int rowsKey = 12, int columnsKey = 10) {
  // The header numbers come from the parameters, not from rows.size(), so a test can write a
  // header that disagrees with the rows below it, such as Rows = 13 over twelve rows.
  std::string text = "Rows = " + std::to_string(rowsKey) + "\nColumns = " + std::to_string(columnsKey) +
                     "\nBOARD_SHAPE =\n";
  for (const std::string& row : rows) {
    // Each digit becomes a three-character cell with no separator, so "12" is written as "n01n02"
    // and a full row of ten is 30 characters.
    for (char c : row) text += std::string("n0") + c;
    text += "\n";
  }
  return text;
}

// Twelve equal rows of ten. The tests below damage one cell or one row of a copy, so each refusal
// has a single cause.
std::vector<std::string> FullBonusRows() { return std::vector<std::string>(12, "1112223331"); }

// Runs the reader on text held in memory. The board stream is passed even when boardText is empty,
// which is how a bonus level without board text is tested.
bool Read(const std::string& actionText, int world, int stage, ActionLevel& level,
          const std::string& boardText = std::string()) {
  CMemoryStream action;
  CMemoryStream board;
  FillStream(action, actionText);
  FillStream(board, boardText);
  return ReadActionLevel(action, &board, world, stage, kDisplayKindQvga, level);
}

// A world has 26 stages, so level 27 is stage 1 of world 2, level 31 is 26 + 5 and level 130 is 5
// x 26. Bonus and row variant are asked by stage alone, so they repeat in each world.
TEST(ActionLevelKinds, StagesDecideTheKindOfLevel) {
  struct Case {
    const char* name;
    int level, world, stage;
    bool bonus;
    int variant;
  };
  const Case cases[] = {
      {"level 1 pushes", 1, 1, 1, false, kRowVariantPush},
      {"level 4 brings top rows", 4, 1, 4, false, kRowVariantTop},
      {"level 5 is a bonus board", 5, 1, 5, true, kRowVariantNone},
      {"level 9 brings top rows", 9, 1, 9, false, kRowVariantTop},
      {"level 26 alternates", 26, 1, 26, false, kRowVariantAlternate},
      {"level 27 opens world 2", 27, 2, 1, false, kRowVariantPush},
      {"level 31 is world 2's first bonus board", 31, 2, 5, true, kRowVariantNone},
      {"level 130 is the last", 130, 5, 26, false, kRowVariantAlternate},
  };
  for (const Case& c : cases) {
    const int world = ActionWorldOfLevel(c.level);
    const int stage = ActionStageOfLevel(c.level);
    EXPECT_EQ(world, c.world) << c.name;
    EXPECT_EQ(stage, c.stage) << c.name;
    EXPECT_EQ(IsBonusStage(stage), c.bonus) << c.name;
    EXPECT_EQ(RowVariantOfStage(stage), c.variant) << c.name;
  }
}

TEST(ActionLevelFiles, LevelsReadTheirWorldsFileSectionAndBoard) {
  struct Case {
    const char* name;
    int level;
    const char* section;
    const char* actionFile;
    const char* board;
  };
  // The section name pads the stage to two digits and the file number is the world. Level 129 is 4
  // x 26 + 25, hence 5-25, which is a bonus stage like 2-05.
  const Case cases[] = {
      {"level 31", 31, "fire 2-05", "Levels\\timed2.txt", "Levels\\bonus_2-05_fire.txt"},
      {"level 26", 26, "wood 1-26", "Levels\\timed1.txt", ""},
      {"level 27", 27, "fire 2-01", "Levels\\timed2.txt", ""},
      {"level 130", 130, "aether 5-26", "Levels\\timed5.txt", ""},
      {"level 129", 129, "aether 5-25", "Levels\\timed5.txt", "Levels\\bonus_5-25_aether.txt"},
  };
  for (const Case& c : cases) {
    ActionLevel level;
    const int world = ActionWorldOfLevel(c.level);
    const int stage = ActionStageOfLevel(c.level);
    // The names and the bonus flag are set here, before any text is read, so no stream is needed.
    BeginActionLevel(level, world, stage);
    EXPECT_STREQ(level.sectionName.Text(), c.section) << c.name;
    EXPECT_STREQ(level.fileName.Text(), c.actionFile) << c.name;
    // The empty board names in the table stand for levels without a board and are not compared
    // while the flag is clear.
    if (level.bonus) {
      EXPECT_STREQ(BonusBoardMember(world, stage).Text(), c.board) << c.name;
    }
  }
}

TEST(ActionLevelFiles, ValuesReadAsTheKeysSay) {
  // Weights are held in 16.16 fixed point, so 1.0 is 65536.
  constexpr std::int32_t kOne = 1 << 16;
  ActionLevel level;
  testing::internal::CaptureStderr();
  // The stones line holds a pair for each colour, weight first and then the cracking flag: "5 1"
  // gives colour 0 weight 5 and cracking on, "5 0" gives colour 1 the same weight without
  // cracking. The second levelID line ends the section.
  ASSERT_TRUE(Read("levelID = wood 1-02\n"
                   "stones = 5 1 5 0 3 0 0 0 0 0\n"
                   "ColorPowerup = 0.5\n"
                   "Obsidian = 3\n"
                   "Golden = 0.25\n"
                   "RowPowerup = 1\nColumnPowerup = 2\nFlashbombPowerup = 0.001\n"
                   "CrunchPowerup = 0.5\nSquishPowerup = 1.5\nColorMixPowerup = 1\n"
                   "RowsToSpawn = 14\nTime = 45.9\nSpawnTime = 4.5\n"
                   "intro = a.txt\nintro2 = b.txt\nintro3 = c.txt\nintro = d.txt\n"
                   "levelID = wood 1-03\n",
                   1, 2, level));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("d.txt is left out"), std::string::npos) << err;
  const std::int32_t* w = level.spawnWeights;
  EXPECT_EQ(w[0], 5 * kOne);
  EXPECT_EQ(w[1], 5 * kOne);
  EXPECT_EQ(w[2], 3 * kOne);
  EXPECT_EQ(w[3], 0);
  EXPECT_EQ(w[4], 0);
  EXPECT_EQ(level.params.crackingColours[0], 1);
  EXPECT_EQ(level.params.crackingColours[1], 0);
  EXPECT_EQ(level.params.crackingColours[2], 0);
  EXPECT_EQ(level.coloursInPlay, 3);
  // Shifting right by 8 leaves units of 1/256, so the check does not depend on the low bits of the
  // converted decimal: 0.5 gives 128 and 0.25 gives 64.
  EXPECT_EQ(w[kSpawnFirstColourStone] >> 8, 128) << "ColorPowerup 0.5 is one half";
  for (int i = 1; i < 5; ++i) EXPECT_EQ(w[kSpawnFirstColourStone + i], 0);
  EXPECT_EQ(w[kSpawnObsidian], 0) << "the Quest key 'Obsidian' is not read here";
  EXPECT_EQ(w[kSpawnGold] >> 8, 64);
  EXPECT_EQ(w[kSpawnRow], kOne);
  EXPECT_EQ(w[kSpawnColumn], 2 * kOne);
  // 0.001 x 256 is about 0.26, less than one unit. The stored weight is exactly 0, although 16.16
  // could have held about 65.
  EXPECT_EQ(w[kSpawnFlashbomb], 0) << "under 1/256 counts as nothing";
  EXPECT_EQ(w[kSpawnCrunch] >> 8, 128);
  EXPECT_EQ(w[kSpawnSquish] >> 8, 384);
  EXPECT_EQ(w[kSpawnMix], kOne);
  // The sum is kept in units of 1/256, not in 16.16 like the weights themselves. Here it comes to
  // 5056.
  EXPECT_EQ(level.weightSum, 5 * 256 + 5 * 256 + 3 * 256 + 128 + 64 + 256 + 512 + 128 + 384 + 256);
  EXPECT_EQ(level.rowsToSpawn, 14);
  // The fraction of a second is dropped, not rounded: 45.9 gives 45. The spawn time below keeps
  // its fraction, in units of 1/256: 4.5 gives 1152.
  EXPECT_EQ(level.params.stageTime, 45);
  EXPECT_EQ(level.spawnInterval, 4 * 256 + 128);
  // The record holds three scripts, and the fourth intro line is dropped with the warning checked
  // above. The count is asserted first because the next line indexes the third.
  ASSERT_EQ(level.params.introCount, 3);
  EXPECT_STREQ(level.params.introScripts[2].Text(), "c.txt");

  ActionLevel lower;
  // Key names are case-sensitive too: the lower-case key sets the weight that "Obsidian" left at
  // 0. This section also has no levelID after it and ends with the text.
  ASSERT_TRUE(Read("levelID = wood 1-02\nobsidian = 3\nRowsToSpawn = 5\nSpawnTime = 2\n", 1, 2, lower));
  EXPECT_EQ(lower.spawnWeights[kSpawnObsidian], 3 * kOne);
}

TEST(ActionLevelFiles, OnlyTheLevelsOwnSectionCounts) {
  // The 99 stands before any levelID and the 8 under a name that differs in one capital, so either
  // number in a result would mean that a foreign line was read.
  const std::string text =
      "RowsToSpawn = 99\n"
      "levelID = wood 1-01\nRowsToSpawn = 7\nSpawnTime = 3\n"
      "levelID = Wood 1-02\nRowsToSpawn = 8\n"   // names are case-sensitive
      "levelID = wood 1-02\nRowsToSpawn = 9\nSpawnTime = 5\n"
      "levelID = wood 1-03\nRowsToSpawn = 10\n";
  struct Case {
    const char* name;
    int stage;
    int rows;
  };
  const Case cases[] = {{"first section", 1, 7}, {"middle section", 2, 9}, {"last section", 3, 10}};
  for (const Case& c : cases) {
    ActionLevel level;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(text, 1, c.stage, level)) << c.name;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(level.rowsToSpawn, c.rows) << c.name;
    EXPECT_TRUE(level.sectionFound) << c.name;
  }
  ActionLevel missing;
  testing::internal::CaptureStderr();
  // A missing section is a warning, not a failure: the call returns true and leaves the weights at
  // 0. A caller must look at sectionFound or weightSum to tell.
  ASSERT_TRUE(Read(text, 1, 4, missing));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no section"), std::string::npos);
  EXPECT_EQ(missing.weightSum, 0);
  EXPECT_FALSE(missing.sectionFound);
}

TEST(ActionLevelFiles, ASpawnTimeUnderOneTickIsOneTick) {
  // In units of 1/256 these are 0, -512 and about 2.6, all below the 8 that the interval is raised
  // to.
  for (const char* value : {"0", "-2", "0.01"}) {
    ActionLevel level;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(std::string("levelID = wood 1-01\nRowsToSpawn = 3\nSpawnTime = ") + value + "\n", 1, 1, level));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("one tick"), std::string::npos) << value;
    EXPECT_GE(level.spawnInterval, 8) << value;
  }
}

TEST(ActionLevelFiles, ABonusBoardMustNameEveryStoneOfTenByTwelve) {
  std::vector<std::string> shortRow = FullBonusRows();
  shortRow[4] = "111222333";
  std::vector<std::string> random = FullBonusRows();
  random[7][3] = '0';
  std::vector<std::string> nothing = FullBonusRows();
  nothing[0][9] = '=';
  std::vector<std::string> elevenRows = FullBonusRows();
  elevenRows.pop_back();
  std::vector<std::string> wide = std::vector<std::string>(12, "11122233311");
  struct Case {
    const char* name;
    std::string board;
    bool accepted;
  };
  // The size is fixed, not just required to match: "Rows 11" and "Columns 11" have headers that
  // agree with their rows and are still refused.
  const Case cases[] = {
      {"a whole board", BonusText(FullBonusRows()), true},
      {"a short row", BonusText(shortRow), false},
      {"a random stone", BonusText(random), false},
      {"an empty cell", BonusText(nothing), false},
      {"a missing row", BonusText(elevenRows), false},
      {"Rows 11", BonusText(elevenRows, 11), false},
      {"Columns 11", BonusText(wide, 12, 11), false},
      {"Rows beyond the board", BonusText(FullBonusRows(), 13), false},
      {"no board text", std::string(), false},
  };
  for (const Case& c : cases) {
    ActionLevel level;
    testing::internal::CaptureStderr();
    // The section is the same sound one each time, so the board text alone decides the result.
    const bool read = Read("levelID = fire 2-05\nTime = 60\nstones = 1 1 1 1 1 1\n", 2, 5, level, c.board);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read, c.accepted) << c.name;
    // The cells are looked at after an accepted read only. Cell takes the row first, and content
    // is the digit less one: the last stone '1' is 0, and the '2' in column 3 is 1.
    if (read) {
      EXPECT_TRUE(level.bonus);
      EXPECT_EQ(level.board.Cell(11, 9).content, 0) << c.name;
      EXPECT_EQ(level.board.Cell(0, 3).content, 1) << c.name;
      EXPECT_EQ(level.params.stageTime, 60);
    }
  }
}

TEST(ActionLevelFiles, WorldsAndStagesOutsideTheGameAreRefused) {
  // One step beyond each end of the ranges, which are worlds 1 to 5 and stages 1 to 26. Unlike a
  // missing section, these make the read return false.
  for (auto [world, stage] : {std::pair{0, 1}, std::pair{6, 1}, std::pair{1, 0}, std::pair{1, 27}}) {
    ActionLevel level;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Read("levelID = wood 1-01\n", world, stage, level)) << world << "-" << stage;
    testing::internal::GetCapturedStderr();
  }
}

}  // namespace
