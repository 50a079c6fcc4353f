// The Action board on the real archives: spawning, rows coming in, the stack and the
// lost life, scoring and the level's bonus, the end of the run, the closing columns,
// input, the bonus board's rules and the saved fields.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/graphics/surface.h"
#include "engine/io/memory_stream.h"
#include "game/app/game_options.h"
#include "tests/game/play/action_screen_fixture.h"

namespace {

using ActionBoard = ActionBoardFixture;

// Top row first, in the characters Snapshot uses, so the list serves both as the board's text and
// as the expected picture of it.
const std::vector<std::string> kBonusRows = {
    "3333333333", "3333333333", "3333333333", "2222222222", "2222222222", "2222222222",
    "1111111111", "1111111111", "1111111111", "3333333333", "3333333333", "3333333333",
};

// A bonus level brings no rows, so RowsToSpawn is 0 and Time, in seconds, is what ends it.
std::string BonusSection(int seconds) {
  return "stones = 10 1, 10 1, 10 1, 0 0, 0 0\nRowsToSpawn = 0\nTime = " + std::to_string(seconds) + "\n";
}

TEST_F(ActionBoard, TheSpawnPickFollowsTheWeightsInSixtyFourBits) {
  ASSERT_NE(OpenPlain(1, "stones = 1 1 0 0 2 0 0 0 0 0\nGolden = 1\nRowsToSpawn = 5\nSpawnTime = 60\n"), nullptr);
  // Weights 1, 2 and 1 make 4, which is 1024 in units of 1/256.
  ASSERT_EQ(action->weightSum_, 1024);
  struct Case {
    const char* name;
    int rand;
    int code;
  };
  const int w = action->world_;
  // The pick is r = rand x 1024 / 32768, which is rand / 32, and the first weight whose running
  // sum reaches r wins. The sums are 256, 768 and 1024: 8192 gives r = 256, still colour 0; 8224
  // gives 257, so colour 2; 32767 gives 1023, so gold. Colour 1 has weight 0 and is passed over.
  const Case cases[] = {
      {"rand 0 takes the first weight", 0, WorldStoneColour(w, 0)},
      {"a running sum that reaches r", 8192, WorldStoneColour(w, 0)},
      {"just past the first weight", 8224, WorldStoneColour(w, 2)},
      {"rand 32767 takes the last weight", 32767, kStoneGold},
  };
  for (const Case& c : cases) {
    action->randoms = {c.rand};
    CBoardPiece* piece = action->SpawnRandomPiece();
    ASSERT_NE(piece, nullptr) << c.name;
    EXPECT_EQ(static_cast<CStone*>(piece)->Code(), c.code) << c.name;
    // Colour 0 has its cracking flag set in this level, and the new piece carries the no-crack
    // flag all the same.
    EXPECT_TRUE(piece->HasFlag(kPieceNoCrack)) << c.name;
    // The piece has not been added to the board's list, so the test owns it and must delete it.
    delete piece;
  }
  // Weights near the 32-bit limit: rand() x S needs 64 bits.
  ASSERT_NE(OpenPlain(1, "stones = 30000 1 30000 1 0 0 0 0 0 0\nRowsToSpawn = 5\nSpawnTime = 60\n"), nullptr);
  // The sum is 2 x 30000 x 256 = 15360000, and times 32767 that is about 5.0e11, far beyond 32
  // bits. Computed in full, r is 15359531, past the first colour's 7680000, so the second colour
  // is right.
  action->randoms = {32767};
  CBoardPiece* last = action->SpawnRandomPiece();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(static_cast<CStone*>(last)->Code(), WorldStoneColour(w, 1));
  delete last;
  // The weights are cleared by hand on an open board because Init refuses a level that has none,
  // as the next test shows.
  for (int& weight : action->spawnWeights_) weight = 0;
  action->weightSum_ = 0;
  action->randoms = {0};
  EXPECT_EQ(action->SpawnRandomPiece(), nullptr) << "all weights 0 give no stone";
}

TEST_F(ActionBoard, ALevelWithoutWeightsCannotStart) {
  testing::internal::CaptureStderr();
  // The section exists but names no weights, so the sum is 0 and Init fails. OpenAction then drops
  // the board and returns null, and no member of action may be used afterwards.
  EXPECT_EQ(OpenPlain(1, "RowsToSpawn = 5\nSpawnTime = 60\n"), nullptr);
  testing::internal::GetCapturedStderr();
}

TEST_F(ActionBoard, ANormalLevelStartsWithFourRowsAndAPushButton) {
  ASSERT_NE(OpenPlain(), nullptr);
  // Four rows of ten. They are not taken from the level's count: linesLeft_ below is still the
  // full RowsToSpawn of 10.
  EXPECT_EQ(action->Stones().Count(), 40);
  EXPECT_EQ(action->StackHeight(), 4);
  ASSERT_NE(action->PushButton(), nullptr);
  EXPECT_EQ(action->linesLeft_, 10);
  // The composed background is the back buffer's size, and the buttons' resting
  // frames are gone from memory.
  ASSERT_NE(action->ComposedBackground(), nullptr);
  EXPECT_EQ(action->ComposedBackground()->Width(), app->backBuffer_->Width());
  EXPECT_EQ(action->ComposedBackground()->Height(), app->backBuffer_->Height());
  EXPECT_EQ(action->pushImages_.frames[0], nullptr);
  EXPECT_EQ(action->pushImages_.frames[1], nullptr);
  EXPECT_NE(action->pushImages_.frames[2], nullptr);
  action->Draw();  // the released frames are never drawn
}

TEST_F(ActionBoard, ARowDueOnAFullStackLosesALife) {
  struct Case {
    const char* name;
    int level;
    int height;
    int linesLeft;
    int state;
    bool push;
    bool top;
  };
  // A due row is taken while one of the twelve rows is free, and it then uses up one line. On a
  // full stack it ends the level instead. With one line left the count runs out and the level is
  // won, with no row left pending.
  const Case cases[] = {
      {"twelve rows stacked", 1, 12, 5, kGameStateEnded, false, false},
      {"eleven rows still take a row", 1, 11, 5, kGameStatePlay, true, false},
      {"stage 4 brings a top row", 4, 3, 5, kGameStatePlay, false, true},
      {"the last row completes the level", 1, 3, 1, kGameStateWon, false, false},
  };
  for (const Case& c : cases) {
    ASSERT_NE(OpenPlain(c.level), nullptr) << c.name;
    PlayFromStart();
    StackColumns(c.height);
    action->linesLeft_ = c.linesLeft;
    // The timer's handler is called directly, so the test need not wait the level's 60 seconds,
    // and the pending flags can be read before a tick applies them.
    action->OnSpawnTimer();
    EXPECT_EQ(action->gameState_, c.state) << c.name;
    EXPECT_EQ(action->pushPending_ != 0, c.push) << c.name;
    EXPECT_EQ(action->topRowPending_ != 0, c.top) << c.name;
    if (c.state == kGameStateEnded) {
      // The fixture starts the run with 3 lives. OpenPlain resets the level but not the lives, so
      // a second losing case in this table would have to expect 1.
      EXPECT_EQ(app->Run().lives, 2) << c.name;
    }
    if (c.state == kGameStatePlay) {
      EXPECT_EQ(action->linesLeft_, c.linesLeft - 1) << c.name;
    }
  }
}

TEST_F(ActionBoard, TheLastStageAlternatesPushFirst) {
  ASSERT_NE(OpenPlain(26), nullptr);
  PlayFromStart();
  EXPECT_EQ(action->rowVariant_, kRowVariantAlternate);
  const bool expectPush[] = {true, false, true, false};
  for (bool push : expectPush) {
    // Four calls use four of the level's ten lines, so the level stays in play throughout the
    // loop.
    action->OnSpawnTimer();
    EXPECT_EQ(action->pushPending_ != 0, push);
    EXPECT_EQ(action->topRowPending_ != 0, !push);
    // The request is cleared by hand because no tick applies it here. Left set, it would still
    // show on the next call and hide the alternation.
    action->pushPending_ = 0;
    action->topRowPending_ = 0;
  }
  EXPECT_EQ(action->alternation_, 4);
}

TEST_F(ActionBoard, APushLiftsTheStackAndANewRowComesInBelow) {
  ASSERT_NE(OpenPlain(), nullptr);
  PlayFromStart();
  StackColumns(3);
  Settle();
  // Ten zeros, one for each column. A rand of 0 takes the first weight, so the new row is known
  // and the generator plays no part.
  action->randoms = std::deque<int>(10, 0);
  action->pushPending_ = 1;
  action->ApplyPendingRows();
  EXPECT_EQ(action->StackHeight(), 4);
  // The 30 stacked stones stay and ten come in below them.
  EXPECT_EQ(action->Stones().Count(), 40);
  EXPECT_TRUE(Played(kSoundAppear));
}

TEST_F(ActionBoard, OnePendingRowComesInPerSettleAndNoneAboveTheBoard) {
  ASSERT_NE(OpenPlain(26), nullptr);
  PlayFromStart();
  StackColumns(11);
  Settle();
  action->topRowPending_ = 1;
  action->pushPending_ = 1;
  // Both requests are pending and there is room for just one row. The top row goes first and fills
  // the stack to twelve, so the push must be judged again after the settle, when no room is left.
  action->ApplyPendingRows();
  EXPECT_EQ(action->topRowPending_, 0);
  EXPECT_EQ(action->pushPending_, 1) << "the push waits for the top row to settle";
  // This steps the board's own Settle, not the fixture's, which would tick the whole screen. The
  // cap keeps a board that never comes to rest from hanging the test.
  for (int t = 0; t < 2000 && action->Settle(); ++t) {
  }
  EXPECT_EQ(action->StackHeight(), 12);
  action->ApplyPendingRows();
  // A full stack has no room for the push: the life goes, nothing rises off the board.
  EXPECT_EQ(action->gameState_, kGameStateEnded);
  // The upper edge of the board: the centre of row 0 less half a cell. Positions carry 8 fraction
  // bits, hence the shift of the cell height.
  const std::int32_t top = action->RowCentre(0) - (action->cellHeight_ << 8) / 2;
  for (int i = 0; i < action->Stones().Count(); ++i) {
    std::int32_t y = 0;
    action->Stones().At(i)->GetCentre(nullptr, &y);
    EXPECT_GE(y, top);
  }
}

TEST_F(ActionBoard, ThePushButtonWantsTwoFreeRows) {
  struct Case {
    const char* name;
    int height;
    bool pushes;
  };
  // The player's push is stricter than the timer. At eleven rows the timer still brings a row in,
  // while the button and the key do nothing.
  const Case cases[] = {{"ten rows", 10, true}, {"eleven rows", 11, false}, {"twelve rows", 12, false}};
  for (const Case& c : cases) {
    for (int how = 0; how < 2; ++how) {
      // A fresh board for each way of pushing, since a push accepted from the key would still be
      // pending when the button is tried.
      ASSERT_NE(OpenPlain(), nullptr);
      PlayFromStart();
      StackColumns(c.height);
      if (how == 0) {
        Release(CGameOptions::kActionPowerUp);
      } else {
        action->OnCommand(action->PushButton(), kCmdButtonClicked, CActionScreen::kPushButtonId, 0);
      }
      EXPECT_EQ(action->pushPending_ != 0, c.pushes) << c.name << (how == 0 ? " (key)" : " (button)");
      // A refused push costs nothing. Only a row that is due on a full stack takes a life.
      EXPECT_EQ(action->gameState_, kGameStatePlay) << c.name;
    }
  }
}

TEST_F(ActionBoard, ABonusBoardTakesNoPushAndHasNoCounters) {
  ASSERT_NE(OpenAction(5, ActionSection(5, BonusSection(60)), BonusBoardText(kBonusRows)), nullptr);
  PlayFromStart();
  EXPECT_EQ(action->bonus_, 1);
  EXPECT_EQ(action->PushButton(), nullptr);
  EXPECT_EQ(action->Stones().Count(), 120);
  EXPECT_EQ(Snapshot(), kBonusRows);
  Release(CGameOptions::kActionPowerUp);
  // There is no button to send this, so the sender is null. The id alone is that of a push, and
  // the bonus board has to refuse it by its own rule.
  action->OnCommand(nullptr, kCmdButtonClicked, CActionScreen::kPushButtonId, 0);
  Ticks(3);
  EXPECT_EQ(action->gameState_, kGameStatePlay) << "no row, no end, no division by zero";
  EXPECT_EQ(action->pushPending_, 0);
  EXPECT_EQ(action->Stones().Count(), 120);
}

TEST_F(ActionBoard, ABonusBoardEndsOnceWhenItsCountdownRunsOut) {
  ASSERT_NE(OpenAction(5, ActionSection(5, BonusSection(1)), BonusBoardText(kBonusRows)), nullptr);
  PlayFromStart();
  // The countdown is one second and 40 ticks run past its end. The ticks that follow the win must
  // not advance the level or save a second time.
  Ticks(40);
  EXPECT_EQ(action->gameState_, kGameStateWon);
  EXPECT_EQ(app->Run().level, 6);
  EXPECT_EQ(app->saves, 1);
  action->BuildSummaryText();
  EXPECT_STREQ(action->summaryLabels_[0].Text(), "Lines Cleared: ");
  // Lines have no meaning on a bonus board, so the label stays and its value is left blank.
  EXPECT_STREQ(action->summaryValues_[0].Text(), "");
  EXPECT_STREQ(action->summaryValues_[2].Text(), "");
  EXPECT_STRNE(action->summaryValues_[7].Text(), "");
}

TEST_F(ActionBoard, AnEmptyListEndsOnlyABonusBoard) {
  ASSERT_NE(OpenPlain(), nullptr);
  PlayFromStart();
  // An empty stack on a normal level is no end, because rows are still to come. On the bonus board
  // below nothing more comes in, so its first tick without stones wins the level.
  SetStones({});
  Ticks(3);
  EXPECT_EQ(action->gameState_, kGameStatePlay);

  ASSERT_NE(OpenAction(5, ActionSection(5, BonusSection(60)), BonusBoardText(kBonusRows)), nullptr);
  PlayFromStart();
  SetStones({});
  Ticks(1);
  EXPECT_EQ(action->gameState_, kGameStateWon);
  EXPECT_EQ(app->saves, 1);
}

TEST_F(ActionBoard, GroupsScoreByTheirSize) {
  struct Case {
    const char* name;
    int removed;
    bool powerUp;
    int points;
  };
  // The points fit n x 5 x (n + 1): three stones give 3 x 20 = 60, four give 4 x 25 = 100, five
  // give 5 x 30 = 150. Stones taken by a power-up count a flat 5 each, so eight give 40.
  const Case cases[] = {
      {"three stones", 3, false, 60}, {"four stones", 4, false, 100}, {"five stones", 5, false, 150},
      {"eight by a power-up", 8, true, 40}, {"nothing", 0, false, 0},
  };
  for (const Case& c : cases) {
    ASSERT_NE(OpenPlain(), nullptr);
    // A score other than 0 shows that the reward is added to the run's score, while levelPoints_
    // holds this level's part alone.
    app->Run().score = 100;
    action->AddMatchReward(0, 0, c.removed, 0, c.powerUp);
    EXPECT_EQ(app->Run().score, 100 + c.points) << c.name;
    EXPECT_EQ(action->levelPoints_, c.points) << c.name;
    EXPECT_EQ(action->stonesMatched_, c.removed) << c.name;
  }
}

TEST_F(ActionBoard, TapsRemoveGroupsAndARowStoneItsRow) {
  ASSERT_NE(OpenPlain(), nullptr);
  PlayFromStart();
  // A power-up stone beside a group goes with it, so the Row stone stands apart.
  SetStones({"1112323.2.", "2322R12312"});
  Settle();
  // Two rows of text land in rows 10 and 11, so this taps the three '1' stones at the top left,
  // worth 60.
  TapCell(0, 10);
  EXPECT_EQ(app->Run().score, 60);
  // Time for the removed stones to vanish and the rest to settle, so that the second tap meets a
  // board at rest.
  Ticks(60);
  Settle();
  TapCell(4, 11);  // the Row stone takes its row of ten
  EXPECT_EQ(app->Run().score, 60 + 5 * 10);
  // Three from the group and ten from the row. The Row stone counts as one of its ten, in the
  // points as well.
  EXPECT_EQ(action->stonesMatched_, 13);
}

TEST_F(ActionBoard, TheLevelBonusWorksInFixedPoint) {
  struct Case {
    const char* name;
    int rows;
    int height;
    bool gold;
    int points;
    int expectedPoints;
    int emptyRows;
  };
  // Each of the twelve rows left empty adds 2.5 to m, in units of 1/256, with the fraction
  // dropped: ten empty rows give 25, six give 15 and twelve give 30. For 1000 points and m = 51
  // the bonus is 51000 / 256 = 199, and the empty rows' own share is 25000 / 256 = 97.
  const Case cases[] = {
      // 22 lines of 20: ratio 281 > 243, m = 26 + 25 = 51: 1000 becomes 1199.
      {"the worked example", 20, 2, false, 1000, 1199, 97},
      {"no rows to spawn", 0, 2, false, 1000, 1000 + 1000 * 25 / 256, 97},
      {"three gold stones", 20, 6, true, 1000, 1000 + 1000 * (26 + 15 + 26) / 256, 58},
      {"points near the 32-bit limit", 20, 0, false, 20000000, 20000000 + 20000000LL * (26 + 30) / 256, 2343750},
  };
  for (const Case& c : cases) {
    ASSERT_NE(OpenPlain(), nullptr);
    PlayFromStart();
    StackColumns(c.height);
    action->rowsToSpawn_ = c.rows;
    action->levelPoints_ = c.points;
    action->wonByGold_ = c.gold ? 1 : 0;
    // The run's score and the level's points start equal, so both must grow by the same bonus.
    app->Run().score = c.points;
    testing::internal::CaptureStderr();
    action->LevelComplete();
    const std::string err = testing::internal::GetCapturedStderr();
    // The four opening rows count as cleared lines once they are gone, hence the 4: 20 rows with 2
    // still standing make 22. That is why the ratio can pass 256, which is one whole.
    EXPECT_EQ(action->linesCleared_, c.rows - c.height + 4) << c.name;
    EXPECT_EQ(action->levelPoints_, c.expectedPoints) << c.name;
    EXPECT_EQ(app->Run().score, c.expectedPoints) << c.name;
    EXPECT_EQ(action->emptyRowsBonus_, c.emptyRows) << c.name;
    // The ratio divides by the rows to spawn. With none, that part of the bonus is left out, a
    // warning is written, and the empty rows still count.
    if (c.rows == 0) {
      EXPECT_NE(err.find("no rows to spawn"), std::string::npos) << c.name;
    }
  }
}

TEST_F(ActionBoard, TheRunGoesOnEndsAndGivesLives) {
  struct Case {
    const char* name;
    int level;
    int lives;
    bool lose;
    int lives2;
    int command;
    int p1;
  };
  // Lives count the tries after the current one, so a loss at 0 gives -1 and leads to the high
  // scores. Level 130 is a stage 26 as well, but with no world after it the win gives no life and
  // newWorld_ stays 0.
  const Case cases[] = {
      {"a stage won", 1, 3, false, 3, kAppCmdActionRun, 1},
      {"stage 26 won opens a world and gives a life", 26, 3, false, 4, kAppCmdActionRun, 1},
      {"level 130 won ends the run", 130, 3, false, 3, kAppCmdWellDone, 0},
      {"a life lost", 7, 2, true, 1, kAppCmdActionRun, 2},
      {"the last life lost", 7, 0, true, -1, kAppCmdHighScores, 1},
  };
  for (const Case& c : cases) {
    ASSERT_NE(OpenPlain(c.level), nullptr) << c.name;
    PlayFromStart();
    app->Run().lives = c.lives;
    if (c.lose) {
      StackColumns(12);
      action->OnSpawnTimer();
      ASSERT_EQ(action->gameState_, kGameStateEnded) << c.name;
      // Sent too early on purpose: the key must be ignored, not remembered, so it is sent again
      // after the wait.
      Release(kActionSelect);
      EXPECT_TRUE(app->commands.empty()) << c.name << ": the end screen waits 67 ticks";
      Ticks(70);
    } else {
      action->linesLeft_ = 1;
      action->OnSpawnTimer();
      ASSERT_EQ(action->gameState_, kGameStateWon) << c.name;
      EXPECT_EQ(action->newWorld_, c.level == 26 ? 1 : 0) << c.name;
      Ticks(70);
    }
    Release(kActionSelect);
    TickUntilCommand();
    EXPECT_EQ(app->Run().lives, c.lives2) << c.name;
    ASSERT_EQ(app->commands.size(), 1u) << c.name;
    EXPECT_EQ(app->commands[0].command, c.command) << c.name;
    EXPECT_EQ(app->commands[0].p1, c.p1) << c.name;
    // A win moves the run on at once, even past the last level to 131. A loss keeps the level so
    // that it is played again.
    EXPECT_EQ(app->Run().level, c.lose ? c.level : c.level + 1) << c.name;
  }
}

TEST_F(ActionBoard, EmptyColumnsEndUpAtTheEdges) {
  ASSERT_NE(OpenPlain(), nullptr);
  PlayFromStart();
  // Columns 2 and 7 are empty, one in each half. The two columns left of the first gap move right
  // by one, the two right of the second move left by one, and the middle four stay.
  SetStones({"12.3121.23", "21.1212.12"});
  Settle();
  std::vector<std::string> expected(10, "..........");
  expected.push_back(".12312123.");  // left half closes rightwards, right half leftwards
  expected.push_back(".21121212.");
  EXPECT_EQ(Snapshot(), expected);
}

TEST_F(ActionBoard, StonesSlideBetweenCellsAndAreStillFound) {
  ASSERT_NE(OpenPlain(), nullptr);
  PlayFromStart();
  SetStones({"1"});
  CBoardPiece* stone = action->Stones().At(0);
  // Half a cell in position units. One unit short of it the stone still belongs to column 0; at
  // exactly half it belongs to column 1, so a sliding stone is in one cell at a time.
  const std::int32_t half = (action->cellWidth_ << 8) / 2;
  stone->SetCentre(action->ColumnCentre(0) + half - 1, action->RowCentre(11));
  EXPECT_EQ(action->StoneAtCell(0, 11), stone);
  stone->SetCentre(action->ColumnCentre(0) + half, action->RowCentre(11));
  EXPECT_EQ(action->StoneAtPoint(action->ColumnCentre(1), action->RowCentre(11)), stone);
  EXPECT_EQ(action->StoneAtPoint(action->ColumnCentre(0), action->RowCentre(11)), nullptr);
}

TEST_F(ActionBoard, ATapBesideTheTenColumnsClearsThePreview) {
  ASSERT_NE(OpenPlain(), nullptr);
  PlayFromStart();
  SetStones({"1112223331"});
  Settle();
  const int y = action->RowCentre(11) >> 8;
  // The pointer goes down and is not released, because a release would remove the group and leave
  // no preview to clear.
  action->OnPointer(action->ColumnCentre(0) >> 8, y, kPointerDown);
  EXPECT_EQ(action->previewColumn_, 0);
  // The last column is 9. ColumnCentre(11) gives a point beyond the board, and both parts of the
  // preview must go to -1 together.
  action->OnPointer((action->ColumnCentre(11) >> 8), y, kPointerMove);
  EXPECT_EQ(action->previewColumn_, -1);
  EXPECT_EQ(action->previewRow_, -1);
}

TEST_F(ActionBoard, TheFirstKeyShowsTheCursorAndTheNextMoveIt) {
  ASSERT_NE(OpenPlain(), nullptr);
  PlayFromStart();
  action->cursorShown_ = 0;
  const int column = action->cursorColumn_;
  Release(kActionRight);
  EXPECT_EQ(action->cursorShown_, 1);
  EXPECT_EQ(action->cursorColumn_, column) << "the first key only shows the cursor";
  Release(kActionLeft);
  // Expecting one column less relies on the cursor not starting in column 0.
  EXPECT_EQ(action->cursorColumn_, column - 1);
}

TEST_F(ActionBoard, TheActionFieldsSurviveASave) {
  ASSERT_NE(OpenPlain(), nullptr);
  action->alternation_ = 3;
  action->stonesMatched_ = 41;
  action->linesLeft_ = 7;
  action->topRowPending_ = 1;
  action->pushPending_ = 0;
  action->levelPoints_ = 1234;
  action->ceilingCounter_ = 33;
  action->rowsMoving_ = 1;
  CMemoryStream stream;
  // The stream is exactly as long as the record, so a field added to the save without raising
  // kSaveFieldsSize shows up here.
  ASSERT_TRUE(stream.Allocate(CActionScreen::kSaveFieldsSize));
  ASSERT_TRUE(action->SaveActionFields(&stream, kGameStatePlay));
  EXPECT_EQ(stream.Tell(), CActionScreen::kSaveFieldsSize);
  // A new board, so the values checked below can come from the stream alone.
  ASSERT_NE(OpenPlain(), nullptr);
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  ASSERT_TRUE(action->LoadActionFields(&stream, kGameStatePlay));
  EXPECT_EQ(action->alternation_, 3);
  EXPECT_EQ(action->stonesMatched_, 41);
  EXPECT_EQ(action->linesLeft_, 7);
  EXPECT_EQ(action->topRowPending_, 1);
  EXPECT_EQ(action->pushPending_, 0);
  EXPECT_EQ(action->levelPoints_, 1234);
  EXPECT_EQ(action->ceilingCounter_, 33);
  EXPECT_EQ(action->rowsMoving_, 1);
  // The text is not among the values set above. It has to be rebuilt from the loaded count, or the
  // screen would show the fresh level's number.
  EXPECT_STREQ(action->linesLeftText_.Text(), "Lines left: 7");

  // The fade-in saves nothing of its own.
  CMemoryStream fadeIn;
  ASSERT_TRUE(fadeIn.Allocate(CActionScreen::kSaveFieldsSize));
  ASSERT_TRUE(action->SaveActionFields(&fadeIn, kGameStateFadeIn));
  EXPECT_EQ(fadeIn.Tell(), 0);

  // A short or damaged record is refused and changes nothing.
  const std::string whole(reinterpret_cast<const char*>(stream.Data()), CActionScreen::kSaveFieldsSize);
  struct Damage {
    const char* name;
    int at;
    std::int32_t value;
    int size;
  };
  // The position is a byte offset into the record: linesLeft_ lies at 5 and the ceiling counter at
  // 21. The 33 saved above is the highest counter accepted, so 34 is the first one refused.
  const Damage damages[] = {
      {"cut short", 0, 0, CActionScreen::kSaveFieldsSize - 1},
      {"negative lines left", 5, -1, CActionScreen::kSaveFieldsSize},
      {"a ceiling counter past 33", 21, 34, CActionScreen::kSaveFieldsSize},
  };
  for (const Damage& d : damages) {
    std::string bytes = whole;
    if (d.size == CActionScreen::kSaveFieldsSize) {
      // The value goes in low byte first: 34 becomes 22 00 00 00 in hexadecimal, and -1 becomes
      // four bytes of FF.
      for (int i = 0; i < 4; ++i) bytes[d.at + i] = static_cast<char>((d.value >> (8 * i)) & 0xFF);
    }
    bytes.resize(d.size);
    CMemoryStream damaged;
    ASSERT_TRUE(damaged.Allocate(static_cast<int>(bytes.size())));
    damaged.Write(bytes.data(), static_cast<int>(bytes.size()));
    damaged.Seek(0, kSeekFromStart);
    // A marker that no record here contains. The counter lies after the lines in the record, so
    // this holds only if the loader checks all it has read before it stores anything.
    action->linesLeft_ = 99;
    EXPECT_FALSE(action->LoadActionFields(&damaged, kGameStatePlay)) << d.name;
    EXPECT_EQ(action->linesLeft_, 99) << d.name;
  }
}

}  // namespace

namespace {

// The auto-save in the real saved-game archive, in a folder of its own.
class ActionAutoSave : public ActionBoardFixture {
 protected:
  void SetUp() override {
    ActionBoardFixture::SetUp();
    // The process id keeps test runs that go on at the same time apart, and the folder is emptied
    // first in case an earlier process had the same id.
    folder_ = std::filesystem::temp_directory_path() /
              ("quorl_action_save_" + std::to_string(static_cast<long long>(::getpid())));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The engine takes paths with backslashes and expects the folder to end in one, so the slash
    // is added before the conversion.
    std::string engine = folder_.string() + "/";
    for (char& ch : engine) {
      if (ch == '/') ch = '\\';
    }
    app->dataFolderPending_ = false;
    app->dataFolder_ = CString(engine.c_str());
    ASSERT_GE(app->GameOptions()->AddProfile(), 0);
  }
  void TearDown() override {
    // The board and the application go first, so nothing still uses the folder when it is removed.
    ActionBoardFixture::TearDown();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

TEST_F(ActionAutoSave, AWonLevelSavesTheNextLevelToStartAfresh) {
  ASSERT_NE(OpenPlain(3), nullptr);
  PlayFromStart();
  app->Run().score = 500;
  action->linesLeft_ = 1;
  action->OnSpawnTimer();
  ASSERT_EQ(action->gameState_, kGameStateWon);
  ASSERT_TRUE(action->AutoSave());
  int type = 0;
  GameRun run;
  ASSERT_TRUE(app->ReadAutoSave(kRunModeAction, &type, &run));
  // The save does not hold the finished board. It names the next level, which a resume then starts
  // from its beginning.
  EXPECT_EQ(type, kResumeActionLevel);
  EXPECT_EQ(run.mode, kRunModeAction);
  EXPECT_EQ(run.level, 4);
  EXPECT_EQ(run.lives, 3);
}

TEST_F(ActionAutoSave, AGameOverLeavesNoRunToContinue) {
  ASSERT_NE(OpenPlain(3), nullptr);
  PlayFromStart();
  // A save is stored first, so that the end of the run has something to remove.
  ASSERT_TRUE(action->AutoSave());
  ASSERT_TRUE(app->HasAutoSave(kRunModeAction));
  app->Run().lives = 0;
  StackColumns(12);
  action->OnSpawnTimer();
  ASSERT_EQ(action->gameState_, kGameStateEnded);
  EXPECT_FALSE(app->HasAutoSave(kRunModeAction));
  // AutoSave reports success here although it writes nothing, so its result does not tell whether
  // a save exists. HasAutoSave does.
  EXPECT_TRUE(action->AutoSave()) << "after the run nothing is stored";
  EXPECT_FALSE(app->HasAutoSave(kRunModeAction));
}

TEST_F(ActionAutoSave, ASaveInPlayKeepsTheRun) {
  ASSERT_NE(OpenPlain(7), nullptr);
  PlayFromStart();
  ASSERT_TRUE(action->AutoSave());
  int type = 0;
  GameRun run;
  ASSERT_TRUE(app->ReadAutoSave(kRunModeAction, &type, &run));
  EXPECT_EQ(run.level, 7);
  // Saved in the middle of play, the type says that the board itself is to be restored, unlike the
  // won level above.
  EXPECT_EQ(type, kResumeBoard);
}

TEST_F(ActionBoard, ABoardSavedInItsFadeInHoldsOnlyTheBasesPart) {
  ASSERT_NE(OpenPlain(), nullptr);
  ASSERT_EQ(action->gameState_, kGameStateFadeIn);
  CMemoryStream stream;
  ASSERT_TRUE(stream.Allocate(CActionScreen::kAutoSaveSize));
  ASSERT_TRUE(action->SaveState(&stream));
  EXPECT_EQ(stream.Tell(), 1) << "the game state alone";
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
  // Changed after the save, so a 4 that survives the load shows that the load left the field
  // alone.
  action->linesLeft_ = 4;
  ASSERT_TRUE(action->LoadState(&stream));
  EXPECT_EQ(action->linesLeft_, 4) << "the fresh level Init made stays";
}

TEST_F(ActionAutoSave, AResumedLevelGoesOnWhereItWasSaved) {
  // No text is given, so the shipped files are read. Resume builds an ordinary board that knows
  // nothing of the test's texts, and both must have the same level.
  ASSERT_NE(OpenAction(7), nullptr);
  PlayFromStart();
  Ticks(400);
  Settle();
  // The requests are set after the board has settled, with no tick before the save, so the pending
  // top row cannot come in early.
  action->pushPending_ = 0;
  action->topRowPending_ = 1;
  action->levelPoints_ = 345;
  action->stonesMatched_ = 12;
  const std::vector<std::string> before = Snapshot();
  const int linesLeft = action->linesLeft_;
  const int ticksLeft = action->TimerBar()->TicksLeft();
  ASSERT_TRUE(action->AutoSave());
  DropAction();
  // Resume makes its screen through the installed hooks, so the Action board has to be registered
  // before the call.
  InstallActionBoardScreen(InstalledScreenHooks());
  // The run is put back to the fixture's start, so the level 7 found below must come from the
  // save.
  app->Run() = GameRun{kRunModeAction, 1, 0, 3, 0};
  ASSERT_TRUE(app->Resume(kRunModeAction));
  // The resumed screen is a plain CActionScreen. The fixture's action pointer stays null, which is
  // why the board is passed to Snapshot.
  auto* resumed = dynamic_cast<CActionScreen*>(app->screens_[kSlotActionBoard]);
  ASSERT_NE(resumed, nullptr);
  EXPECT_EQ(app->Run().level, 7);
  EXPECT_EQ(resumed->gameState_, kGameStatePlay);
  EXPECT_EQ(Snapshot(resumed), before);
  EXPECT_EQ(resumed->linesLeft_, linesLeft);
  EXPECT_EQ(resumed->topRowPending_, 1);
  EXPECT_EQ(resumed->levelPoints_, 345);
  EXPECT_EQ(resumed->stonesMatched_, 12);
  EXPECT_EQ(resumed->TimerBar()->TicksLeft(), ticksLeft);
  EXPECT_STREQ(resumed->matchedText_.Text(), "Matched: 12");
  DeleteScreen(app->screens_[kSlotActionBoard]);
}

}  // namespace
