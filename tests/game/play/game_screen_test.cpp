// The Quest board screen driven through its own operations: set-up from the level
// text, the per-tick machine from fade-in to won or lost, the commands it hands to the
// application, keys, stylus, the in-game menu and pop-ups, and probes of what it draws.
#include "game/play/game_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/app/fade_helpers.h"
#include "game_screen_fixture.h"

namespace {

using Rows = std::vector<std::string>;

// A board that plays but never decides itself: no goal cell is reachable quickly.
const Rows kQuietStones = {"121212", "212121", "121212"};
// The stones form a checkerboard, so no stone has a neighbour of its own colour above, below or
// beside it. Tests that need an undisturbed board tick it for a while and end it by the timer or
// by setting the state themselves.
const Rows kQuietCells = {"......", "......", "....cc"};

class GameScreenTest : public GameScreenFixture {};

// ---------------------------------------------------------------- set-up

TEST_F(GameScreenTest, InitBuildsTheBoardFromItsFiles) {
  // The digits map to stones as the table below expects: '1' gives code 0, '4' code 3, '5' code 4,
  // '6' obsidian, '7' the colour stone and '8' a peg. A space leaves the cell out. In the second
  // text 'a' is a goal cell under one layer, 'q' a goal cell without layers, and a digit a number
  // of layers.
  Build({"1234", " 5 8", "0671"}, {"..a.", ".1.3", "q..."});
  ASSERT_TRUE(board != nullptr);
  EXPECT_EQ(board->gameState_, kGameStateFadeIn);
  EXPECT_EQ(board->fadeAlpha_, 255);
  // The 'q' cell is a goal too but has nothing left to uncover, so the counter takes in just the
  // 'a' cell.
  EXPECT_EQ(board->goalCounter_, 1) << "one quorl cell with layers";
  EXPECT_EQ(board->boardNumber_, 7);
  EXPECT_EQ(board->titleText_.Text(), std::string("Wood 1-1"));
  EXPECT_EQ(board->livesText_.Text(), std::string("3"));
  // Cell takes the row first, while StoneAtCell takes the column first. Both lines look at the
  // leading space of " 5 8", which is row 1, column 0; swapping the arguments would probe the '2'
  // in the top row.
  EXPECT_EQ(board->Cell(1, 0).kind, kCellNone);
  EXPECT_EQ(board->StoneAtCell(0, 1), nullptr) << "no stone on a missing cell";
  // Contents to stones of world 1: colours 0..4, obsidian, a colour stone, a peg.
  struct Expect {
    int column, row, code;
    bool noCrack;
  } stones[] = {{0, 0, 0, false}, {3, 0, 3, false}, {1, 1, 4, false}, {3, 1, kStonePeg, true},
                {1, 2, kStoneObsidian, true}, {2, 2, 9, true}};
  // The '0' at column 0, row 2 is left out of the table because its stone is drawn at random.
  for (const Expect& e : stones) {
    auto* stone = static_cast<CStone*>(board->StoneAtCell(e.column, e.row));
    ASSERT_NE(stone, nullptr) << e.column << "," << e.row;
    EXPECT_EQ(stone->Code(), e.code) << e.column << "," << e.row;
    EXPECT_EQ(stone->HasFlag(kPieceNoCrack), e.noCrack) << e.column << "," << e.row;
  }
  // The width counts 15 columns although the text describes four, so the board's size does not
  // follow the length of its rows.
  EXPECT_EQ(board->boardWidth_, 15 * app->Layout().Int(kLayoutCellWidth));
  EXPECT_EQ(app->GetFocus(), board) << "the board takes the keys";
}

TEST_F(GameScreenTest, InitFailsWhenAPresentCellGetsNoStone) {
  MakeApp();
  LevelParams noWeights;
  noWeights.stones = "0 1 0 1 0 1 0 1 0 1";
  // Capturing keeps the expected complaint out of the test log; its text is not checked. The
  // capture has to be ended below, since gtest allows one capture of a stream at a time.
  testing::internal::CaptureStderr();
  // The screen is put together by hand because this test needs Init's result. The '1' names its
  // stone outright, so it is the '0' beside it, which needs the weights, that makes Init fail.
  board = new CTextGameScreen(app.get(), BoardFileText({"10"}, {".."}), ParameterText(1, 1, noWeights));
  app->screens_[kSlotQuestBoard] = board;
  board->SetLevel(1);
  EXPECT_FALSE(board->Init()) << "a random cell on a level without weights";
  testing::internal::GetCapturedStderr();
  // The run's level must be set.
  app->run_.level = 0;
  DropScreen();
  // This board's text and parameters are sound, which leaves the run's level of 0 as the cause of
  // the failure. SetLevel(1) on the screen does not make up for it.
  board = new CTextGameScreen(app.get(), BoardFileText({"1"}, {"."}), ParameterText(1, 1, LevelParams()));
  app->screens_[kSlotQuestBoard] = board;
  board->SetLevel(1);
  EXPECT_FALSE(board->Init());
}

TEST_F(GameScreenTest, SetLevelFollowsTheRunsMode) {
  MakeApp();
  CGameScreen screen(app.get());
  struct Case {
    // A Quest world has 25 stages and an Action world 26. Quest level 124 is 4 * 25 + 24, so world
    // 5, stage 24, while level 26 opens world 2 in Quest but is still the last stage of world 1 in
    // Action.
    int mode, level, world, stage;
  } cases[] = {{kRunModeQuest, 1, 1, 1}, {kRunModeQuest, 26, 2, 1}, {kRunModeQuest, 124, 5, 24},
               {kRunModeAction, 26, 1, 26}, {kRunModeAction, 27, 2, 1}};
  for (const Case& c : cases) {
    // The mode goes in before SetLevel, which reads it to split the level into world and stage.
    app->run_.mode = c.mode;
    screen.SetLevel(c.level);
    EXPECT_EQ(screen.world_, c.world) << c.level;
    EXPECT_EQ(screen.stage_, c.stage) << c.level;
  }
}

TEST_F(GameScreenTest, PicturesAreNamedAfterTheWorldsSceneAndTheStage) {
  // The real picture loader on an application without archives names what it misses.
  class CRealPicture : public CTextGameScreen {
   public:
    using CTextGameScreen::CTextGameScreen;
    // The qualified call runs CGameScreen's own loader, whatever a class in between overrides, and
    // makes it callable from the test.
    bool Load() { return CGameScreen::LoadQuorlPicture(); }
  };
  MakeApp();
  struct Case {
    int world, stage;
    // The two digits are a row and a column of five: (stage - 1) / 5 + 1 and (stage - 1) % 5 + 1.
    // Stage 7 gives 2 and 2, stage 24 gives 5 and 4. The world picks the scene word and does not
    // enter the digits.
    const char* name;
  } cases[] = {{1, 3, "quorls\\quorl-forest-13"}, {1, 7, "quorls\\quorl-forest-22"},
               {2, 4, "quorls\\quorl-lava-14"}, {5, 24, "quorls\\quorl-mountain-54"}};
  for (const Case& c : cases) {
    CRealPicture screen(app.get(), "", "");
    screen.world_ = c.world;
    screen.stage_ = c.stage;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(screen.Load());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.name), std::string::npos) << err;
  }
}

TEST_F(GameScreenTest, MusicTrackIsNeverThePatternAlreadyPlaying) {
  // Static, so that the lambda below can reach it without a capture; it is cleared because its
  // contents would outlive one run of the test.
  static std::vector<int> tracks;
  tracks.clear();
  // The hook has to be in place before Build, because Init already starts the music.
  InstalledBoardScreenHooks().playMusic = [](CGameApp&, int track) { tracks.push_back(track); };
  Build(kQuietStones, kQuietCells);
  EXPECT_EQ(tracks.size(), 1u) << "Init starts the stage's music";
  EXPECT_GE(tracks[0], 2);
  EXPECT_LE(tracks[0], 5);
  app->musicOrder_ = 3;
  // With track 3 playing, the first two draws both land on 3 and are thrown away, and the third
  // gives 4. The queue being empty afterwards proves that the repeats were drawn again rather than
  // changed into another track.
  board->randoms = {10000, 12000, 20000};  // tracks 3, 3, then 4
  EXPECT_EQ(board->PickMusicTrack(), 4);
  EXPECT_TRUE(board->randoms.empty());
  board->randoms = {32767};
  EXPECT_EQ(board->PickMusicTrack(), 6) << "6 only when the generator gives its largest value";
}

// ---------------------------------------------------------------- the machine

TEST_F(GameScreenTest, FadeInTakesElevenTicksAndIgnoresInput) {
  Build({"111", "232"}, {"...", "..c"});
  // In play this tap would hit the three 1s of the top row and the key would bring up the cursor,
  // so either one getting through the fade would have something to act on.
  Tap(0, 0);
  Key(kActionSelect);
  EXPECT_EQ(board->Stones().Count(), 6);
  for (int t = 1; t <= 10; ++t) {
    board->Tick();
    EXPECT_EQ(board->gameState_, kGameStateFadeIn) << t;
  }
  board->Tick();
  EXPECT_EQ(board->gameState_, kGameStatePlay);
  EXPECT_EQ(board->fadeAlpha_, 0);
  EXPECT_EQ(board->cursorShown_, 0) << "the key during the fade did nothing";
}

// The clear of the back buffer is left out only where the stage picture is copied as it
// stands over the whole screen: a see-through or smaller stage still gets black under it.
TEST_F(GameScreenTest, TheBackBufferIsClearedUnlessTheStageCoversItOpaque) {
  // One case per condition of the shortcut: the stage picture must be opaque and must also cover
  // the whole target. Failing either one brings the clear back.
  struct Case {
    const char* name;
    bool seeThrough;
    int shorterBy;  // the stage picture is this much narrower than the screen
    bool cleared;
  };
  const Case cases[] = {
      {"opaque stage over the whole screen", false, 0, false},
      {"see-through stage", true, 0, true},
      {"stage narrower than the screen", false, 8, true},
  };
  for (const Case& c : cases) {
    Build(kQuietStones, kQuietCells);
    PlayFromStart();
    CSurface* target = app->backBuffer_;
    if (c.seeThrough || c.shorterBy > 0) {
      // The old picture is freed here because its pointer is about to be overwritten.
      delete board->stageBackground_;
      board->stageBackground_ =
          SolidSurface(app.get(), target->Width() - c.shorterBy, target->Height(), kStageColour, c.seeThrough);
      ASSERT_NE(board->stageBackground_, nullptr) << c.name;
      if (c.seeThrough) {
        std::uint8_t* a = board->stageBackground_->Alpha();
        // An alpha of 128 lets about half of what lies below show through, so stale pixels would
        // alter the result.
        std::fill(a, a + board->stageBackground_->RawWidth() * board->stageBackground_->RawHeight(), 128);
      }
    }
    // This first draw composes the cached board image, so the two frames compared below start from
    // the same state.
    board->Draw();
    EXPECT_EQ(board->BoardFrameCoversTarget(target), !c.cleared) << c.name;
    const std::size_t count = static_cast<std::size_t>(target->RawWidth()) * target->RawHeight();
    std::vector<std::uint16_t> frames[2];
    // The same frame is drawn over an all-black and then an all-white buffer. No tick runs in
    // between, so a pixel can differ only if the drawing left it unwritten or blended it with the
    // old contents.
    for (int fill = 0; fill < 2; ++fill) {
      std::fill(target->Pixels16(), target->Pixels16() + count, fill == 0 ? 0 : 0xFFFF);
      board->Draw();
      frames[fill].assign(target->Pixels16(), target->Pixels16() + count);
    }
    EXPECT_TRUE(frames[0] == frames[1]) << c.name << ": what the buffer held shows through";
  }
}

TEST_F(GameScreenTest, WonStageSweepsAndGoesToTheLevelSelector) {
  for (bool leaveEarly : {false, true}) {
    Build({"111", "232"}, {"a..", "..."});
    PlayFromStart();
    // The tap takes the whole row of 1s, including the stone on the 'a' cell, whose one layer is
    // all that stands between the board and the win.
    Tap(0, 0);
    int ticks = 0;
    while (board->gameState_ == kGameStatePlay && ticks < 100) {
      board->Tick();
      ++ticks;
    }
    ASSERT_EQ(board->gameState_, kGameStateWon) << leaveEarly;
    EXPECT_EQ(ticks, 12) << "the stone's removal, then the crack opens the last goal cell";
    EXPECT_EQ(app->Run().level, 2);
    EXPECT_EQ(app->saves, 1) << "the run is saved for the level selector";
    EXPECT_TRUE(Played(kSoundQuorlUncover));
    EXPECT_EQ(app->Run().score, 20);

    int wonTicks = 0;
    if (leaveEarly) {
      // A key and a stylus release are tried after each of the first 65 ticks. The tick after the
      // loop is the 66th, and the same release then starts the fade-out.
      for (; wonTicks < 65; ++wonTicks) {
        board->Tick();
        board->OnKey(kActionSelect, 0);
        board->OnPointer(0, 0, kPointerUp);
        ASSERT_EQ(board->gameState_, kGameStateWon) << "ignored before 66 ticks: " << wonTicks;
      }
      board->Tick();
      board->OnPointer(0, 0, kPointerUp);
      EXPECT_EQ(board->gameState_, kGameStateFadeOut);
    } else {
      while (board->gameState_ == kGameStateWon && wonTicks < 300) {
        board->Tick();
        ++wonTicks;
      }
      // With no input the won state ends by itself, after 198 ticks.
      EXPECT_EQ(wonTicks, 198);
    }
    // The fade-out starts from 0 and takes eleven ticks like the fade-in: ten pass without a
    // command and the eleventh sends it.
    EXPECT_EQ(board->fadeAlpha_, 0);
    EXPECT_TRUE(app->commands.empty()) << "sent only once the fade-out is white";
    Ticks(10);
    EXPECT_TRUE(app->commands.empty());
    board->Tick();
    ASSERT_EQ(app->commands.size(), 1u);
    EXPECT_EQ(app->commands[0].command, kAppCmdQuestRun);
    // The parameter tells the application how the stage ended: 1 here after a win, 2 after a lost
    // life in the time-out test.
    EXPECT_EQ(app->commands[0].p1, 1);
    // The sweep took every stone.
    for (int i = 0; i < board->Stones().Count(); ++i) {
      EXPECT_TRUE(board->Stones().At(i)->HasFlag(kPieceDisappearing | kPieceDead)) << i;
    }
    // The second pass builds its board on the same application, so the command log, the save count
    // and the run go back to their starting values. Otherwise the next win would lead to level 3
    // and add to the old score.
    app->commands.clear();
    app->saves = 0;
    app->run_.level = 1;
    app->run_.score = 0;
  }
}

TEST_F(GameScreenTest, TimeRunningOutLosesALifeOrEndsTheGame) {
  struct Case {
    const char* name;
    // Lives held in reserve, not counting the one being played: a run at 0 is on its last life and
    // drops to -1 when that is lost.
    int lives;
    int banner;
    int sound;
    int command;
    int p1;
  } cases[] = {
      {"a life left", 3, 1, kSoundLifeLost, kAppCmdQuestRun, 2},
      {"the last life", 0, 2, kSoundGameOver, kAppCmdHighScores, 0},
  };
  for (const Case& c : cases) {
    LevelParams params;
    params.time = 1;
    // The application is made before Build here so that the lives and the score are in the run
    // when the board is set up.
    MakeApp();
    app->run_.lives = c.lives;
    app->run_.score = 1000000;
    Build(kQuietStones, kQuietCells, params);
    PlayFromStart();
    int ticks = 0;
    // The bound of 100 stops a hang and also stays below the 132 idle ticks after which the search
    // for moves begins, so the end reached here can come only from the timer.
    while (board->gameState_ == kGameStatePlay && ticks < 100) {
      board->Tick();
      ++ticks;
    }
    ASSERT_EQ(board->gameState_, kGameStateEnded) << c.name;
    EXPECT_EQ(app->Run().lives, c.lives - 1) << c.name;
    EXPECT_EQ(board->endBanner_, c.banner) << c.name;
    EXPECT_TRUE(Played(c.sound)) << c.name;
    EXPECT_EQ(board->noMoves_, 0) << c.name;
    if (c.lives == 0) {
      EXPECT_EQ(board->newHighScore_, 1) << c.name << ": a million enters the table";
      EXPECT_EQ(app->saves, 0) << c.name << ": nothing to resume";
    } else {
      EXPECT_EQ(app->saves, 1) << c.name;
    }
    // No time limit on the end panel.
    Ticks(600);
    EXPECT_TRUE(app->commands.empty()) << c.name;
    // The panel's alpha is kept in 1/256 steps, so 255 * 256 is fully opaque, and it holds there
    // through the long wait.
    EXPECT_EQ(board->endPanelAlpha_, 255 * 256) << c.name;
    board->OnKey(kActionLeft, 1);
    // Leaving on the release means that a key still held down when the panel appears does not
    // close it by its press.
    EXPECT_EQ(board->endCounter_, 0) << c.name << ": a press does not leave";
    board->OnKey(kActionLeft, 0);
    EXPECT_EQ(board->endCounter_, CGameScreen::kEndCounterLeft) << c.name;
    Ticks(10);
    EXPECT_TRUE(app->commands.empty()) << c.name;
    board->Tick();
    ASSERT_EQ(app->commands.size(), 1u) << c.name;
    EXPECT_EQ(app->commands[0].command, c.command) << c.name;
    EXPECT_EQ(app->commands[0].p1, c.p1) << c.name;
    // The next case makes a new application, so the board belonging to this one has to go first.
    DropScreen();
  }
}

TEST_F(GameScreenTest, StageWonInTheTickTheTimeRunsOutCostsNoLife) {
  LevelParams params;
  params.time = 2;
  Build({"111", "232"}, {"a..", "..."}, params);
  PlayFromStart();
  while (board->TimerBar()->TicksLeft() > 12) board->Tick();
  // The loop above stops with 12 ticks left, which is what a stone takes to vanish and crack its
  // cell, so both events fall in the same tick.
  ASSERT_EQ(board->gameState_, kGameStatePlay);
  // The last goal cell's stone goes without a tap, so no time is added: it cracks the
  // cell in the tick the timer reaches 0.
  board->Cell(0, 0).state = kCellCrackPending;
  static_cast<CStone*>(board->StoneAtCell(0, 0))->StartDisappear(0);
  // Eleven ticks leave one on the timer and the stone's removal one tick short, so the next tick
  // alone decides.
  Ticks(11);
  ASSERT_EQ(board->gameState_, kGameStatePlay);
  ASSERT_FALSE(board->TimerBar()->IsExpired());
  board->Tick();
  EXPECT_TRUE(board->TimerBar()->IsExpired());
  // The win has to take precedence over the expired timer. Testing the timer first would cost a
  // life on a finished stage.
  EXPECT_EQ(board->gameState_, kGameStateWon);
  EXPECT_EQ(app->Run().lives, 3);
  EXPECT_FALSE(Played(kSoundLifeLost));
}

TEST_F(GameScreenTest, NoMovesLeftCostsALifeWithItsText) {
  // The '7' is the colour stone and no two equal stones touch, so the board settles with no group
  // to match.
  Build({"172", "323"}, {"...", "..c"});  // only a colour stone to tap
  PlayFromStart();
  int ticks = 0;
  while (board->gameState_ == kGameStatePlay && ticks < 400) {
    board->Tick();
    ++ticks;
  }
  EXPECT_EQ(board->gameState_, kGameStateEnded);
  EXPECT_EQ(board->noMoves_, 1);
  // The settling tick was the first idle tick: 132 to start the scan, 15 columns.
  EXPECT_EQ(ticks + 1, 132 + 14);
}

TEST_F(GameScreenTest, GoldGroupWinsAtOnce) {
  Build({"111", "232"}, {"a..", "..."});
  PlayFromStart();
  for (int c = 0; c < 3; ++c) {
    CBoardPiece* old = board->StoneAtCell(c, 0);
    std::int32_t x = 0;
    std::int32_t y = 0;
    // The centre is read before Remove, after which the old stone is not touched again. The gold
    // stone takes over exactly this position.
    old->GetCentre(&x, &y);
    board->Stones().Remove(old);
    CBoardPiece* gold = board->CreateStone(kStoneGold);
    gold->SetCentre(x, y);
    board->Stones().Add(gold);
  }
  Tap(1, 0);
  // No tick has run since the tap, so the layer on the goal cell is still uncracked: a gold group
  // wins without the goal cells being opened.
  EXPECT_EQ(board->gameState_, kGameStateWon);
  EXPECT_EQ(board->wonByGold_, 1);
  EXPECT_EQ(app->Run().level, 2);
}

// ---------------------------------------------------------------- input

TEST_F(GameScreenTest, StylusPreviewsWhileHeldAndCommitsOnRelease) {
  Build({"111", "232"}, {"...", "..c"});
  PlayFromStart();
  // Centres are held in 1/256 pixel, and the shift turns them into the whole pixels a stylus event
  // carries.
  const int x = board->ColumnCentre(1) >> 8;
  const int y = board->RowCentre(0) >> 8;
  board->OnPointer(x, y, kPointerDown);
  auto wobbling = [&] {
    int n = 0;
    // Wobbling() is added up as 0 or 1, giving the number of stones in the preview.
    for (int i = 0; i < board->Stones().Count(); ++i) n += static_cast<CStone*>(board->Stones().At(i))->Wobbling();
    return n;
  };
  EXPECT_EQ(wobbling(), 3);
  EXPECT_EQ(board->previewColumn_, 1);
  // Sliding off the board drops the preview but keeps the gesture alive: moving back brings the
  // group up again without a new press.
  board->OnPointer(x, y - 100, kPointerMove);  // above the board
  EXPECT_EQ(wobbling(), 0);
  EXPECT_EQ(board->previewColumn_, -1);
  board->OnPointer(x, y, kPointerMove);
  EXPECT_EQ(wobbling(), 3);
  // Read before the release, since the match committed there adds time.
  const std::int32_t before = board->TimerBar()->TicksLeft();
  board->OnPointer(x, y, kPointerUp);
  EXPECT_EQ(board->previewColumn_, -1);
  EXPECT_TRUE(board->StoneAtCell(0, 0)->HasFlag(kPieceDisappearing));
  EXPECT_TRUE(Played(kSoundMatchStones));
  // The match of three is worth (156 * 33) >> 8 = 20 ticks, and the bar does not go beyond its
  // total.
  EXPECT_EQ(board->TimerBar()->TicksLeft(), std::min(before + ((156 * 33) >> 8), board->TimerBar()->TotalTicks()));
}

TEST_F(GameScreenTest, FirstKeyOnlyShowsTheCursorThenKeysMoveAndSelectCommits) {
  Build({"1111", "2323", "3232"}, {"....", "....", "...c"});
  PlayFromStart();
  board->OnPointer(0, 0, kPointerUp);
  ASSERT_EQ(board->cursorShown_, 0);
  const int column = board->cursorColumn_;
  const int row = board->cursorRow_;
  // The cursor starts from column 8, row 6, which this board of four columns and three rows does
  // not reach, and ends up on the nearest cell, its lower right corner.
  EXPECT_EQ(column, 3) << "left of the middle of the board, from column 8 row 6";
  EXPECT_EQ(row, 2);
  board->OnKey(kActionUp, 1);
  EXPECT_EQ(board->cursorShown_, 0) << "a press of the first key does nothing";
  board->OnKey(kActionUp, 0);
  EXPECT_EQ(board->cursorShown_, 1);
  EXPECT_EQ(board->cursorRow_, row) << "and its release only shows the cursor";
  // The cursor is visible by now, so each full key stroke moves it: from row 2 to 1 to 0.
  Key(kActionUp);
  Key(kActionUp);
  EXPECT_EQ(board->cursorRow_, 0);
  EXPECT_TRUE(static_cast<CStone*>(board->StoneAtCell(3, 0))->Wobbling()) << "the cell under the cursor previews";
  Key(kActionSelect);
  // The cursor stands on column 3, yet the stone in column 0 goes too, because Select commits the
  // whole group of four 1s.
  EXPECT_TRUE(board->StoneAtCell(0, 0)->HasFlag(kPieceDisappearing));
  // Any stylus event hides the cursor again.
  board->OnPointer(1, 1, kPointerMove);
  EXPECT_EQ(board->cursorShown_, 0);
}

TEST_F(GameScreenTest, PowerUpArmsFromItsButtonOrKeySevenAndTheMixerFreezesTaps) {
  Build({"1213", "3121", "2312"}, {"....", "....", "...c"});
  PlayFromStart();
  // The power-up is put in hand directly, which spares the test from earning one.
  board->heldPowerUp_ = kPowerUpMixer;
  board->powerUpLevel_ = 1;
  board->OnPointer(board->powerUpX_, board->powerUpY_, kPointerDown);
  EXPECT_EQ(board->armedPowerUp_, kPowerUpNone) << "armed on the release";
  board->OnPointer(board->powerUpX_, board->powerUpY_, kPointerUp);
  EXPECT_EQ(board->armedPowerUp_, kPowerUpMixer);
  EXPECT_EQ(board->heldPowerUp_, kPowerUpNone);
  // Arming alone changes nothing on the board; this tap spends the power-up and starts the Mixer.
  Tap(0, 0);
  ASSERT_EQ(board->gameState_, kGameStateMixer);
  EXPECT_TRUE(Played(kSoundPowerUp1));
  board->OnKey(CGameOptions::kActionMenu, 0);
  EXPECT_EQ(board->MenuPage(), nullptr) << "no page can be made without the menu pages";
  // Made while the Mixer runs. The loop checks after each tick that no stone has begun to vanish
  // from it.
  Tap(1, 1);
  int ticks = 0;
  while (board->gameState_ == kGameStateMixer && ticks < 100) {
    board->Tick();
    ++ticks;
    for (int i = 0; i < board->Stones().Count(); ++i) {
      ASSERT_FALSE(board->Stones().At(i)->HasFlag(kPieceDisappearing)) << "taps wait for the Mixer";
    }
  }
  EXPECT_EQ(board->gameState_, kGameStatePlay);
  // The sorted board: all 1s first in reading order.
  EXPECT_EQ(static_cast<CStone*>(board->StoneAtCell(0, 0))->Code(), 0);
  // The board holds five 1s, four 2s and three 3s, so the last cell in reading order must hold a
  // 3, which is code 2.
  EXPECT_EQ(static_cast<CStone*>(board->StoneAtCell(3, 2))->Code(), 2);

  // The second way to arm: the key follows the same rule as the button and acts on its release.
  board->heldPowerUp_ = kPowerUpRow;
  board->OnKey(CGameOptions::kActionPowerUp, 1);
  EXPECT_EQ(board->armedPowerUp_, kPowerUpNone);
  board->OnKey(CGameOptions::kActionPowerUp, 0);
  EXPECT_EQ(board->armedPowerUp_, kPowerUpRow);
}

// ---------------------------------------------------------------- menu and pop-ups

struct OverlayLog {
  std::vector<int> pages;
  std::vector<std::string> scripts;
  std::vector<bool> standalone;
  bool failScript = false;
};
// The hooks are lambdas without captures, so they reach the log through this function. It is one
// object shared by the tests, hence the reset in InstallOverlays.
OverlayLog& Overlays() {
  static OverlayLog log;
  return log;
}

void InstallOverlays() {
  Overlays() = OverlayLog();
  BoardScreenHooks& hooks = InstalledBoardScreenHooks();
  // A page with its continue item; it deletes the item, as real pages do.
  class CTestPage : public CWidget {
   public:
    CTestPage(CWidget* parent, CApplication* root) : CWidget(parent, root) {
      item_ = new CWidget(this, root);
      // 151 is the id of the continue item, which the board looks up to give it the focus when a
      // page opens.
      item_->SetId(151);
      // The page starts without a focus, so the one the menu test finds on the item must have been
      // set by the board.
      SetFocus(nullptr);
    }
    ~CTestPage() override { delete item_; }

   private:
    CWidget* item_;
  };
  hooks.createMenuPage = [](CGameApp& app, CWidget& board, int table) -> CWidget* {
    Overlays().pages.push_back(table);
    return new CTestPage(&board, &app);
  };
  hooks.createScriptPopup = [](CGameApp& app, CWidget& board, const CString& script) -> CWidget* {
    // The text is copied into a std::string, so the log does not depend on the script object
    // afterwards.
    Overlays().scripts.push_back(script.Text());
    if (Overlays().failScript) return nullptr;
    return new CWidget(&board, &app);
  };
  hooks.setPopupStandalone = [](CWidget&, bool standalone) { Overlays().standalone.push_back(standalone); };
}

TEST_F(GameScreenTest, InGameMenuPausesTheBoardAndItsItemsLeadWhereTheySay) {
  InstallOverlays();
  Build(kQuietStones, kQuietCells);
  PlayFromStart();
  board->OnKey(CGameOptions::kActionMenu, 1);
  EXPECT_EQ(board->MenuPage(), nullptr) << "opens on the release";
  board->OnKey(CGameOptions::kActionMenu, 0);
  ASSERT_NE(board->MenuPage(), nullptr);
  EXPECT_EQ(Overlays().pages, std::vector<int>{kBoardPausePage});
  EXPECT_EQ(board->MenuPage()->GetFocus(), board->MenuPage()->FindChildById(151));
  EXPECT_FALSE(board->NoOverlayOpen());
  const std::int32_t timeLeft = board->TimerBar()->TicksLeft();
  Ticks(50);
  EXPECT_EQ(board->TimerBar()->TicksLeft(), timeLeft) << "the board stands still";

  // The sender may be null because the board goes by the item's id: 153 opens the audio page, 211
  // returns from it to the pause page, 151 continues and 152 leaves for the main menu.
  board->OnCommand(nullptr, kCmdButtonClicked, 153, 0);
  EXPECT_EQ(Overlays().pages, (std::vector<int>{kBoardPausePage, kBoardAudioPage}));
  board->OnCommand(nullptr, kCmdButtonClicked, 211, 0);
  EXPECT_EQ(Overlays().pages.back(), kBoardPausePage);
  board->OnCommand(nullptr, kCmdButtonClicked, 151, 0);
  EXPECT_EQ(board->MenuPage(), nullptr);
  EXPECT_EQ(app->saves, 1) << "continue saves the run";
  EXPECT_TRUE(board->NoOverlayOpen());

  board->OnKey(CGameOptions::kActionMenu, 0);
  board->OnCommand(nullptr, kCmdButtonClicked, 152, 0);
  EXPECT_EQ(board->MenuPage(), nullptr);
  EXPECT_EQ(board->gameState_, kGameStateFadeOut);
  // Leaving by the menu goes through the same eleven-tick fade-out as a finished stage, with the
  // command sent at its end.
  Ticks(11);
  ASSERT_EQ(app->commands.size(), 1u);
  EXPECT_EQ(app->commands[0].command, kAppCmdMainMenu);
  // Commands the board does not know go to the application.
  board->OnCommand(nullptr, kAppCmdWorldMap, 4, 0);
  EXPECT_EQ(app->commands.back().command, kAppCmdWorldMap);
}

TEST_F(GameScreenTest, MenuKeyOnTheEndPanelLeavesLikeAnyOtherKey) {
  InstallOverlays();
  LevelParams params;
  params.time = 1;
  Build(kQuietStones, kQuietCells, params);
  PlayFromStart();
  while (board->gameState_ == kGameStatePlay) board->Tick();
  board->OnKey(CGameOptions::kActionMenu, 0);
  // The overlay hooks are installed, so a page could have been made; the empty log shows that the
  // board did not ask for one.
  EXPECT_TRUE(Overlays().pages.empty());
  EXPECT_EQ(board->endCounter_, CGameScreen::kEndCounterLeft);
}

TEST_F(GameScreenTest, IntroScriptsFollowEachOtherAndTheMenuSuspendsThem) {
  InstallOverlays();
  MakeApp();
  ASSERT_EQ(app->GameOptions()->AddProfile(), 0);
  LevelParams params;
  // The gap in the numbering is deliberate: with no intro2, the chain must go on to intro3 instead
  // of ending at the first missing entry.
  params.extra = "intro = first.txt\nintro3 = second.txt\n";
  Build(kQuietStones, kQuietCells, params);
  PlayFromStart();
  EXPECT_EQ(Overlays().scripts, std::vector<std::string>{"first.txt"});
  ASSERT_NE(board->Popup(), nullptr);
  const std::int32_t timeLeft = board->TimerBar()->TicksLeft();
  Ticks(20);
  EXPECT_EQ(board->TimerBar()->TicksLeft(), timeLeft) << "the pop-up holds the board";

  // The menu closes the pop-up; closing the menu shows the script again from its start.
  board->OnKey(CGameOptions::kActionMenu, 0);
  EXPECT_EQ(board->Popup(), nullptr);
  EXPECT_NE(board->MenuPage(), nullptr);
  // The menu key closes an open page as well. The script list then holds first.txt twice, because
  // the interrupted script is created anew rather than kept.
  board->OnKey(CGameOptions::kActionMenu, 0);
  EXPECT_EQ(board->MenuPage(), nullptr);
  EXPECT_EQ(Overlays().scripts, (std::vector<std::string>{"first.txt", "first.txt"}));

  board->OnCommand(board->Popup(), kAppCmdPopupClosed, 0, 0);
  EXPECT_EQ(Overlays().scripts.back(), "second.txt");
  // Closing the last script leaves nothing to follow, so the count stays at three: first.txt twice
  // and second.txt once.
  board->OnCommand(board->Popup(), kAppCmdPopupClosed, 0, 0);
  EXPECT_EQ(board->Popup(), nullptr);
  EXPECT_EQ(Overlays().scripts.size(), 3u);

  // A tutorial shows once per profile, stand-alone.
  board->OnTimeLow();
  board->OnCommand(board->Popup(), kAppCmdPopupClosed, 1, 0);
  board->OnTimeLow();
  EXPECT_EQ(Overlays().scripts.back(), "tutorial_time_low.txt");
  // Two calls of OnTimeLow add a single script, 3 + 1 = 4, because the first one marks the
  // tutorial in the profile.
  EXPECT_EQ(Overlays().scripts.size(), 4u);
  // The single entry also shows that the intro scripts were opened without this call.
  EXPECT_EQ(Overlays().standalone, std::vector<bool>{true});
  EXPECT_EQ(app->GameOptions()->CurrentProfile()->tutorialShown_[1], 1);
}

TEST_F(GameScreenTest, TutorialsOffShowNothing) {
  InstallOverlays();
  MakeApp();
  ASSERT_EQ(app->GameOptions()->AddProfile(), 0);
  // Switched off before Build, since the intro would come up as soon as play starts. The switch
  // holds back intro scripts as well as tutorials.
  app->GameOptions()->CurrentProfile()->tutorialsOn_ = 0;
  LevelParams params;
  params.extra = "intro = first.txt\n";
  Build(kQuietStones, kQuietCells, params);
  PlayFromStart();
  board->OnTimeLow();
  EXPECT_TRUE(Overlays().scripts.empty());
  // A tutorial held back is not marked as shown, so it is not used up while the switch is off.
  EXPECT_EQ(app->GameOptions()->CurrentProfile()->tutorialShown_[1], 0);
}

// ---------------------------------------------------------------- drawing

TEST_F(GameScreenTest, CellBackgroundsShowTheirLayersAndThePictureAroundTheGoal) {
  // The 'q' at column 2, row 1 is an uncovered goal cell. Its ring is the eight cells around it,
  // columns 1 to 3 and rows 0 to 2. Column 4, row 3 lies outside the ring and has no layers, so it
  // shows space.
  Build({"1212121", "2121212", "1212121", "2121212"}, {"3.....1", "..q....", ".......", "2.....c"});
  PlayFromStart();
  board->Draw();
  const std::uint16_t inner = Packed(kInnerColour);
  const std::uint16_t half = Packed({100, 100, 100});
  const std::uint16_t space = Packed(kSpaceColour);
  const std::uint16_t picture = Packed(kPictureColour);
  struct Probe {
    const char* name;
    int column, row;
    std::uint16_t colour;
  } probes[] = {
      {"three layers: the inner tile", 0, 0, inner},
      {"one layer: the tile halved", 6, 0, half},
      {"no layers, far from the goal: space", 4, 3, space},
      {"the uncovered goal cell: the picture", 2, 1, picture},
      {"its ring: the picture", 3, 2, picture},
      {"its ring, diagonally", 1, 0, picture},
      {"outside the board: the stage background", 9, 6, Packed(kStageColour)},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(Pixel(CellX(p.column), CellY(p.row)), p.colour) << p.name;
  }
  // Drawing has composed the cached board image and cleared its dirty mark, so the next draw can
  // reuse it.
  EXPECT_EQ(board->boardDirty_, 0);
}

TEST_F(GameScreenTest, CachedBoardImageChangesOnlyOnACrack) {
  Build({"111", "232", "323"}, {"222", "...", "..c"});
  PlayFromStart();
  board->Draw();
  // Two layers show the tile at three quarters of its brightness, between the half of one layer
  // and the full tile of three.
  const std::uint16_t threeQuarters = Pixel(CellX(0), CellY(0));
  // New tile colours reach the picture only when the board is composed again.
  board->innerTile_->Clear(0, 0, 248);
  board->Draw();
  EXPECT_EQ(Pixel(CellX(0), CellY(0)), threeQuarters);
  Tap(0, 0);
  // One tick short of the twelve a stone needs to vanish, so the cell still has both layers and
  // the old image must stand.
  Ticks(11);
  board->Draw();
  EXPECT_EQ(Pixel(CellX(0), CellY(0)), threeQuarters) << "not yet cracked";
  board->Tick();
  EXPECT_EQ(board->Cell(0, 0).layers, 1);
  board->Draw();
  // The blue of 248 halved is 124. Seeing it proves two things at once: the image was composed
  // again, and it was done with the new layer count.
  EXPECT_EQ(Pixel(CellX(0), CellY(0)), Packed({0, 0, 124})) << "one layer: the new tile halved";
}

TEST_F(GameScreenTest, WonBoardShowsThePictureOverEveryGoalCellAndItsRing) {
  // Goal cells (0,0) with one layer and (3,1) without; around (3,1) cells with layers.
  Build({"1112121", "2121212", "1212121", "2121212"}, {"a......", "..3q3..", "..222..", "......."});
  PlayFromStart();
  const std::uint16_t picture = Packed(kPictureColour);
  board->DrawBoard();
  // Column 2, row 1 is in the ring of the uncovered goal cell but has three layers of its own, and
  // during play these hide the picture.
  EXPECT_EQ(Pixel(CellX(2), CellY(1)), Packed(kInnerColour)) << "while playing the ring's layers show";
  EXPECT_EQ(Pixel(CellX(3), CellY(1)), picture);
  Tap(0, 0);
  while (board->gameState_ == kGameStatePlay) board->Tick();
  ASSERT_EQ(board->gameState_, kGameStateWon);
  board->picturePulse_ = 0;  // the uncovered picture pulses; probed at its full brightness
  board->pictureFlash_ = -256;
  board->DrawBoard();
  // Pairs of column and row. The first five are ring cells of (3,1) that still have layers, then
  // comes that goal cell itself, and (1,0) is in the ring of the goal cell just opened at (0,0).
  for (const auto& cell : std::vector<std::pair<int, int>>{{2, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}, {3, 1}, {1, 0}}) {
    EXPECT_EQ(Pixel(CellX(cell.first), CellY(cell.second)), picture) << cell.first << "," << cell.second;
  }
  EXPECT_NE(Pixel(CellX(6), CellY(3)), picture) << "far from every goal cell";
}

TEST_F(GameScreenTest, MatchCountsPickTheirSlotInTurnAndTheEndFadesWhiten) {
  Build(kQuietStones, kQuietCells);
  PlayFromStart();
  // Each call takes the next slot, so five calls from slot 0 leave the index at 5.
  for (int i = 0; i < 5; ++i) board->ShowMatchCount(3 + i, 50, 50);
  EXPECT_EQ(board->nextTextEffect_, 5);
  board->ShowUncoveredText(10, 10);
  // Uncovered texts have a slot counter of their own, so the five match counts before it do not
  // move it.
  EXPECT_EQ(board->nextImageEffect_, 1);
  // While fading out the picture whitens.
  board->gameState_ = kGameStateFadeOut;
  // State and alpha are set by hand to draw the last moment of the fade without ticking up to it.
  board->fadeAlpha_ = 255;
  board->Draw();
  const std::uint16_t white = Pixel(1, 1);
  // A pixel has 5 bits of red, 6 of green and 5 of blue, with white at 31, 63 and 31. Each limit
  // is one step lower, which leaves room for rounding in the blend.
  EXPECT_GE(white >> 11, 30);
  EXPECT_GE((white >> 5) & 63, 62);
  EXPECT_GE(white & 31, 30);
}

}  // namespace
