// The Action levels the game ships: every section and bonus board read through the
// real loading path on every display kind and held to the authoring rules, and a bot
// that plays at a person's pace (one move every 66 ticks, once the board has settled)
// through every bonus board and the first level of every world on the real board.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/layout_metrics.h"
#include "game/app/text_file.h"
#include "game/play/action_level.h"
#include "tests/game/play/action_bot.h"
#include "tests/game/play/action_screen_fixture.h"
#include "tests/game/play/quest_level_fixture.h"

namespace {

constexpr DisplayKind kKinds[] = {kDisplayKindPalm, kDisplayKindQvga, kDisplayKindVga, kDisplayKindSquare,
                                  kDisplayKindSmall};
// Has to name the same stages as IsBonusStage: the tests below load these boards from this list
// but sort levels with that function.
constexpr int kBonusStages[] = {5, 10, 15, 20, 25};
constexpr int kPersonTicks = 66;

// The files come from the source tree, so the tests see the texts as they are edited.
std::string LevelsFolder() { return std::string(QUORL_SOURCE_DIR) + "/tools/resources/text/common/Levels/"; }

// Binary mode keeps line breaks as they are in the file on every platform. When the file cannot be
// opened, out keeps its old content, so callers must look at the result first.
bool ReadSource(const std::string& name, std::string& out) {
  std::ifstream file(LevelsFolder() + name, std::ios::binary);
  if (!file) return false;
  std::ostringstream data;
  data << file.rdbuf();
  out = data.str();
  return true;
}

// Cuts the 7 characters of "Levels\\" off the member name, leaving the bare file name for the
// source folder. A name shorter than that would make substr throw.
std::string FileName(const CString& member) { return std::string(member.Text()).substr(7); }

// One app with all level texts in its pak serves the whole suite, so the files are read once. The
// display kind set by one test stays for the next, and a test that loads levels therefore sets it
// first.
class ActionContent : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    app_ = new CLevelTestApp();
    for (int world = 1; world <= kActionWorldCount; ++world) {
      std::string text;
      const std::string name = FileName(ActionFileMember(world));
      // A file that cannot be read is left out here without a failure; the tests that load or read
      // it then fail and name it.
      if (ReadSource(name, text)) app_->pak->Put("Levels\\" + name, text);
      for (int stage : kBonusStages) {
        const std::string board = FileName(BonusBoardMember(world, stage));
        if (ReadSource(board, text)) app_->pak->Put("Levels\\" + board, text);
      }
    }
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  static CLevelTestApp* app_;
};

CLevelTestApp* ActionContent::app_ = nullptr;

TEST_F(ActionContent, EveryLevelLoadsOnEveryKind) {
  for (DisplayKind kind : kKinds) {
    app_->displayKind = kind;
    for (int level = 1; level <= kActionLevelCount; ++level) {
      const int world = ActionWorldOfLevel(level);
      const int stage = ActionStageOfLevel(level);
      ActionLevel record;
      // The capture is ended before the first assertion, because a failing ASSERT leaves the test
      // and would otherwise keep stderr captured. An empty capture is demanded further down, so a
      // level that loads with a complaint fails too.
      testing::internal::CaptureStderr();
      const bool loaded = LoadActionLevel(app_, world, stage, record);
      const std::string err = testing::internal::GetCapturedStderr();
      ASSERT_TRUE(loaded) << "level " << level << " kind " << kind << ": " << err;
      EXPECT_EQ(err, "") << "level " << level << " kind " << kind;
      EXPECT_TRUE(record.sectionFound) << "level " << level;
      EXPECT_TRUE(record.rowsGiven) << "level " << level;
      // Weights below 256 in all: the pick's sum stays small and every stone has a chance.
      EXPECT_GT(record.weightSum, 0) << "level " << level;
      EXPECT_LT(record.weightSum, 256 * 256) << "level " << level;
      if (record.bonus) {
        EXPECT_GT(record.params.stageTime, 0) << "level " << level;
        EXPECT_LE(record.params.stageTime, 999) << "level " << level;
      } else {
        EXPECT_GT(record.rowsToSpawn, 0) << "level " << level;
        // The interval has kTextFixedShift fraction bits, so the lower limit here is 2 in whole
        // units.
        EXPECT_GE(record.spawnInterval, 2 << kTextFixedShift) << "level " << level;
        EXPECT_GE(record.coloursInPlay, 3) << "level " << level;
      }
    }
  }
}

TEST_F(ActionContent, FilesKeepTheTextRules) {
  for (int world = 1; world <= kActionWorldCount; ++world) {
    std::string text;
    const std::string name = FileName(ActionFileMember(world));
    ASSERT_TRUE(ReadSource(name, text)) << name;
    int sections = 0;
    std::size_t at = 0;
    while ((at = text.find("levelID = ", at)) != std::string::npos) {
      ++sections;
      // Steps off the match just found; searching again from the same place would find it for
      // ever.
      ++at;
    }
    EXPECT_EQ(sections, kActionStagesPerWorld) << name;
    EXPECT_EQ(text.find("Obsidian"), std::string::npos) << name << ": the Action key is lower-case";
    for (int stage : kBonusStages) {
      std::string board;
      const std::string boardName = FileName(BonusBoardMember(world, stage));
      ASSERT_TRUE(ReadSource(boardName, board)) << boardName;
      // The key must be followed by a bare LF; with CR LF the search finds nothing. The whole
      // match is 14 characters long, which is the offset that starts the rows on the next line.
      const std::size_t shape = board.find("BOARD_SHAPE =\n");
      ASSERT_NE(shape, std::string::npos) << boardName;
      std::istringstream rows(board.substr(shape + 14));
      std::string row;
      int count = 0;
      while (std::getline(rows, row)) {
        if (row.empty()) continue;
        ++count;
        // A row is ten cells of three characters. The length is asserted before the loop below
        // looks at the third character of each cell, at 2, 5 and so on up to 29.
        ASSERT_EQ(row.size(), 30u) << boardName << " row " << count;
        for (std::size_t i = 2; i < row.size(); i += 3) {
          EXPECT_TRUE(row[i] >= '1' && row[i] <= '5') << boardName << " row " << count << ": a named stone";
        }
      }
      EXPECT_EQ(count, kActionRowCount) << boardName;
    }
  }
}

TEST_F(ActionContent, DifficultyRisesThroughEachWorldAndEachWorldStartsFair) {
  app_->displayKind = kDisplayKindQvga;
  // Zero makes the check for the first world a plain demand for an interval above zero.
  std::int32_t previousWorldEnd = 0;
  for (int world = 1; world <= kActionWorldCount; ++world) {
    ActionLevel last;
    bool first = true;
    for (int stage = 1; stage <= kActionStagesPerWorld; ++stage) {
      // Bonus stages are passed over without touching last, so stage 6 is compared with stage 4.
      if (IsBonusStage(stage)) continue;
      ActionLevel level;
      ASSERT_TRUE(LoadActionLevel(app_, world, stage, level));
      if (first) {
        EXPECT_GT(level.spawnInterval, previousWorldEnd) << "world " << world << " starts gentler than the last ended";
        first = false;
      } else {
        const std::string at = "world " + std::to_string(world) + " stage " + std::to_string(stage);
        // A shorter interval is harder, as are more colours and more rows. None of the three may
        // ease from one stage to the next, and the check after them wants at least one to get
        // harder, so two equal stages in a row fail.
        EXPECT_LE(level.spawnInterval, last.spawnInterval) << at;
        EXPECT_GE(level.coloursInPlay, last.coloursInPlay) << at;
        EXPECT_GE(level.rowsToSpawn, last.rowsToSpawn) << at;
        EXPECT_TRUE(level.spawnInterval < last.spawnInterval || level.coloursInPlay > last.coloursInPlay ||
                    level.rowsToSpawn > last.rowsToSpawn)
            << at << " is no harder than the stage before";
      }
      last = level;
    }
    previousWorldEnd = last.spawnInterval;
  }
}

// ---------------------------------------------------------------- the bot

class ActionBot : public ActionBoardFixture {
 protected:
  // Plays until the level is decided or the ticks run out; the ticks used.
  int Play(int limit) {
    // Starts as if the pause were already over, so the first move comes as soon as the board is in
    // play and settled.
    int sinceMove = kPersonTicks;
    int t = 0;
    for (; t < limit && (action->gameState_ == kGameStatePlay || action->gameState_ == kGameStateFadeIn); ++t) {
      action->Tick();
      ++sinceMove;
      // The state is looked at again after the Tick, which may have decided the level. Ticks spent
      // fading in or settling still count towards the limit and towards the pause between moves.
      if (action->gameState_ != kGameStatePlay || action->settlePending_ != 0 || sinceMove < kPersonTicks) continue;
      int column = -1;
      int row = -1;
      // Without a move the pause is not restarted, so the bot looks again on the next tick, when
      // new stones may have come.
      if (BestActionMove(*action, &column, &row)) {
        TapCell(column, row);
        sinceMove = 0;
      }
    }
    return t;
  }
};

TEST_F(ActionBot, ClearsEveryBonusBoardInItsTime) {
  for (int world = 1; world <= kActionWorldCount; ++world) {
    for (int stage : kBonusStages) {
      // Levels are numbered from 1 straight through the worlds, so stage 5 of world 2 is
      // kActionStagesPerWorld + 5.
      const int level = (world - 1) * kActionStagesPerWorld + stage;
      ASSERT_NE(OpenAction(level), nullptr) << "level " << level;
      const int seconds = action->bonusSeconds_;
      // The timer is reckoned at 33 ticks a second. The 100 ticks on top cover time such as the
      // fade-in, so a slow bot meets the end of the timer and not the end of the loop: 60 seconds
      // give 2080 ticks.
      const int ticks = Play(seconds * 33 + 100);
      EXPECT_EQ(action->gameState_, kGameStateWon) << "level " << level;
      EXPECT_EQ(action->Stones().Count(), 0) << "level " << level << " left stones";
      EXPECT_FALSE(action->TimerBar()->IsExpired()) << "level " << level << " ran out of time";
      EXPECT_EQ(action->noMoves_, 0) << "level " << level;
      std::printf("bonus level %d (%d-%02d): cleared in %d of %d ticks\n", level, world, stage, ticks, seconds * 33);
    }
  }
}

TEST_F(ActionBot, SurvivesTheFirstLevelOfEveryWorld) {
  for (int world = 1; world <= kActionWorldCount; ++world) {
    const int level = (world - 1) * kActionStagesPerWorld + 1;
    ASSERT_NE(OpenAction(level), nullptr) << "level " << level;
    // A known number to compare with after the level, which must neither cost nor give a life.
    app->Run().lives = 3;
    // About 20 minutes at 33 ticks a second. A level still undecided then is not in the won state
    // and fails.
    const int ticks = Play(40000);
    EXPECT_EQ(action->gameState_, kGameStateWon) << "level " << level;
    EXPECT_EQ(app->Run().lives, 3) << "level " << level;
    std::printf("level %d: %s in %d ticks\n", level, action->gameState_ == kGameStateWon ? "won" : "lost", ticks);
  }
}

}  // namespace

namespace {

// On demand (--gtest_also_run_disabled_tests): the bot through every normal level,
// for the figures of how the difficulty rises.
TEST_F(ActionBot, DISABLED_EveryNormalLevelFigures) {
  int won = 0;
  for (int level = 1; level <= kActionLevelCount; ++level) {
    if (IsBonusStage(ActionStageOfLevel(level))) continue;
    ASSERT_NE(OpenAction(level), nullptr) << "level " << level;
    app->Run().lives = 3;
    const int ticks = Play(60000);
    // Nothing is asserted about the outcome, so a lost level only shows in the figures; one that
    // runs out of ticks is printed as lost as well.
    const bool win = action->gameState_ == kGameStateWon;
    won += win ? 1 : 0;
    std::printf("level %3d: %s after %d ticks, %d lines left\n", level, win ? "won " : "lost", ticks,
                static_cast<int>(action->linesLeft_));
  }
  std::printf("won %d of 105\n", won);
}

}  // namespace
