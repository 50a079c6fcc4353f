// The shipped Quest boards on the real resources: every board and its section loads on
// every display kind, the HUD frames the board gives up are gone, pictures of a first
// and a late stage are written into the build folder, and a bot that only taps wins
// every board within its stage time, tapping at once or at a person's pace of one move
// every two seconds, from a fixed seed and from a set of seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include "engine/graphics/font.h"
#include "game/app/game_app_fixture.h"
#include "game/play/board_effect.h"
#include "game_screen_fixture.h"
#include "quest_bot.h"
#include "host/common/backend.h"
#include "host/host.h"

namespace {

constexpr int kQuestStages[] = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
constexpr std::uint32_t kBotSeed = 20240917;

int LevelOf(int world, int stage) { return (world - 1) * 25 + stage; }

std::string BuildFolder() {
  std::string exe = QUORL_EXE;
  return exe.substr(0, exe.find_last_of('/') + 1);
}

class QuestBoardPlayTest : public ResourceBoardFixture {
 protected:
  void SavePicture(const std::string& name) {
    CSurface* target = app->backBuffer_;
    ASSERT_TRUE(host::internal::WritePng565(BuildFolder() + name, target->Pixels16(), target->RawWidth(),
                                            target->RawHeight()));
  }
};

TEST_F(QuestBoardPlayTest, EveryBoardLoadsOnEveryDisplayKind) {
  for (const KindSize& kind : kKindSizes) {
    ASSERT_TRUE(MakeApp(kind.width, kind.height)) << kind.name;
    for (int world = 1; world <= 5; ++world) {
      for (int stage : kQuestStages) {
        const std::string where = std::string(kind.name) + ", board " + std::to_string(world) + "-" + std::to_string(stage);
        testing::internal::CaptureStderr();
        CGameScreen* screen = Open(LevelOf(world, stage));
        const std::string err = testing::internal::GetCapturedStderr();
        ASSERT_NE(screen, nullptr) << where << "\n" << err;
        EXPECT_TRUE(err.empty()) << where << "\n" << err;
        EXPECT_GT(screen->goalCounter_, 0) << where;
        int present = 0;
        for (int r = 0; r < kBoardRows; ++r) {
          for (int c = 0; c < kBoardColumns; ++c) present += screen->Cell(r, c).kind != kCellNone ? 1 : 0;
        }
        EXPECT_EQ(screen->Stones().Count(), present) << where;
        EXPECT_GT(screen->params_.stageTime, 0) << where;
        EXPECT_NE(screen->quorlPicture_, nullptr) << where;
        // The frames the board bakes or never shows are gone from the shared sets.
        SharedImageSet* big = app->SharedImages(CGameScreen::kSetBigTexts);
        ASSERT_NE(big->frames, nullptr) << where;
        EXPECT_EQ(big->frames[3], nullptr) << where;
        EXPECT_EQ(big->frames[4], nullptr) << where;
        EXPECT_NE(big->frames[2], nullptr) << where;
        if (app->GetDisplayKind() != kDisplayKindSmall) {
          SharedImageSet* menu = app->SharedImages(CGameScreen::kSetMenuButton);
          EXPECT_EQ(menu->frames[0], nullptr) << where;
          EXPECT_EQ(menu->frames[1], nullptr) << where;
          EXPECT_NE(menu->frames[2], nullptr) << where;
          EXPECT_NE(screen->MenuButton(), nullptr) << where;
        } else {
          EXPECT_EQ(screen->MenuButton(), nullptr) << where;
        }
      }
    }
    DropScreen();
    // Every set the boards took is given back.
    for (int set : {CGameScreen::kSetBigTexts, CGameScreen::kSetGlow, CGameScreen::kSetPowerUpNames}) {
      EXPECT_EQ(app->SharedImages(set)->referenceCount, 0) << kind.name << " set " << set;
    }
  }
}

// A board frame leaves out the clear of the back buffer where the frame around the board
// and the cached board image cover it: what the buffer held before must never show,
// neither on a frame that only copies the cached board nor on one that composes it anew.
TEST_F(QuestBoardPlayTest, AFrameNeverShowsWhatTheBackBufferHeldBefore) {
  for (const KindSize& kind : kKindSizes) {
    ASSERT_TRUE(MakeApp(kind.width, kind.height)) << kind.name;
    for (int level : {LevelOf(1, 1), LevelOf(3, 12)}) {
      const std::string where = std::string(kind.name) + ", level " + std::to_string(level);
      host::SeedRand(kBotSeed);
      ASSERT_NE(Open(level), nullptr) << where;
      CSurface* target = app->backBuffer_;
      const std::size_t count = static_cast<std::size_t>(target->RawWidth()) * target->RawHeight();
      int uncleared = 0;
      for (int t = 0; t < 120; ++t) {
        board->Tick();
        if (t % 10 != 9) continue;
        for (bool compose : {false, true}) {
          board->Draw();  // settles what a frame bakes once
          std::vector<std::uint16_t> frames[2];
          for (int fill = 0; fill < 2; ++fill) {
            std::uint16_t* p = target->Pixels16();
            for (std::size_t i = 0; i < count; ++i) p[i] = fill == 0 ? 0 : static_cast<std::uint16_t>(0x9A5C + i * 37);
            if (compose) board->boardDirty_ = 1;
            if (board->BoardFrameCoversTarget(target)) ++uncleared;
            board->Draw();
            frames[fill].assign(p, p + count);
          }
          std::size_t first = 0;
          while (first < count && frames[0][first] == frames[1][first]) ++first;
          EXPECT_EQ(first, count) << where << ", tick " << t << (compose ? ", composed" : ", cached")
                                  << ": first pixel that differs at stored index " << first;
        }
      }
      // The clear is left out on the cached frames, so the check above is not empty.
      EXPECT_GT(uncleared, 0) << where;
    }
  }
}

TEST_F(QuestBoardPlayTest, PicturesOfAFirstAndALateStageOnEveryKind) {
  for (const KindSize& kind : kKindSizes) {
    ASSERT_TRUE(MakeApp(kind.width, kind.height)) << kind.name;
    for (int level : {LevelOf(1, 1), LevelOf(5, 24)}) {
      const std::string where = std::string(kind.name) + ", level " + std::to_string(level);
      host::SeedRand(kBotSeed);
      ASSERT_NE(Open(level), nullptr) << where;
      for (int t = 0; t < 40; ++t) board->Tick();
      ASSERT_EQ(board->gameState_, kGameStatePlay) << where;
      board->Draw();
      char name[64];
      std::snprintf(name, sizeof name, "board-%dx%d-%d-%02d.png", kind.width, kind.height, board->world_,
                    board->stage_);
      SavePicture(name);
      // The same frame without what stands on the board: the stage and the cells alone.
      CSurface* target = app->backBuffer_;
      const int w = target->RawWidth();
      const std::vector<std::uint16_t> whole(target->Pixels16(), target->Pixels16() + w * target->RawHeight());
      target->Clear(0, 0, 0);
      board->DrawBoardFrame();
      board->DrawBoard();
      const std::uint16_t* cells = target->Pixels16();
      // Every present cell shows its stone over most of its middle; a cell the board
      // does not have shows nothing drawn over it.
      const int cw = board->cellWidth_;
      const int ch = board->cellHeight_;
      for (int row = 0; row < kBoardRows; ++row) {
        for (int column = 0; column < kBoardColumns; ++column) {
          const int x0 = board->boardX_ + column * cw;
          const int y0 = board->boardY_ + row * ch;
          int differing = 0;
          int probed = 0;
          for (int y = y0 + ch / 4; y < y0 + ch - ch / 4; ++y) {
            for (int x = x0 + cw / 4; x < x0 + cw - cw / 4; ++x) {
              differing += whole[y * w + x] != cells[y * w + x] ? 1 : 0;
              ++probed;
            }
          }
          const bool present = board->Cell(row, column).kind != kCellNone;
          if (present) {
            EXPECT_GT(differing * 2, probed) << where << ": no stone shows on column " << column << " row " << row;
          } else {
            EXPECT_EQ(differing, 0) << where << ": something covers the missing cell " << column << "," << row;
          }
        }
      }
    }
  }
}

// Where the game-over banner's "New High Score!" lies: its yellow pixels, counted
// outside the banner image itself.
struct YellowText {
  int count = 0;
  int minX = 100000, maxX = -1, minY = 100000, maxY = -1;
};

YellowText FindYellowText(CSurface* target, int bannerTop, int bannerHeight) {
  YellowText found;
  const int w = target->RawWidth();
  for (int y = 0; y < target->RawHeight(); ++y) {
    if (y >= bannerTop && y < bannerTop + bannerHeight) continue;
    for (int x = 0; x < w; ++x) {
      const std::uint16_t p = target->Pixels16()[y * w + x];
      if ((p >> 11) < 30 || ((p >> 5) & 63) < 60 || (p & 31) > 2) continue;
      ++found.count;
      found.minX = std::min(found.minX, x);
      found.maxX = std::max(found.maxX, x);
      found.minY = std::min(found.minY, y);
      found.maxY = std::max(found.maxY, y);
    }
  }
  return found;
}

TEST_F(QuestBoardPlayTest, NewHighScoreShowsOnlyUnderTheGameOverBannerCentredAndWhole) {
  struct Case {
    const char* name;
    int lives;
    int score;
    bool forceHighScore;  // the flag set although the banner is not game over
    bool shown;
  } cases[] = {
      {"game over with a score that enters the table", 0, 1000000, false, true},
      {"game over without one", 0, 0, false, false},
      {"a life lost, even with the flag set", 2, 1000000, true, false},
  };
  for (const KindSize& kind : kKindSizes) {
    for (const Case& c : cases) {
      const std::string where = std::string(kind.name) + ", " + c.name;
      ASSERT_TRUE(MakeApp(kind.width, kind.height)) << where;
      app->run_.lives = c.lives;
      app->run_.score = c.score;
      ASSERT_NE(Open(1), nullptr) << where;
      while (board->gameState_ == kGameStateFadeIn) board->Tick();
      board->TimerBar()->SetTime(1 << 8);
      for (int t = 0; t < 100 && board->gameState_ == kGameStatePlay; ++t) board->Tick();
      ASSERT_EQ(board->gameState_, kGameStateEnded) << where;
      if (c.forceHighScore) board->newHighScore_ = 1;
      for (int t = 0; t < 16; ++t) board->Tick();
      ASSERT_EQ(board->endPanelAlpha_, 255 * 256) << where;
      board->Draw();
      CSurface* banner = app->SharedImages(CGameScreen::kSetBigTexts)->frames[board->endBanner_];
      ASSERT_NE(banner, nullptr) << where;
      const int H = app->backBuffer_->Height();
      const int W = app->backBuffer_->Width();
      const int top = (H - banner->Height()) / 2;
      const YellowText text = FindYellowText(app->backBuffer_, top, banner->Height());
      if (!c.shown) {
        EXPECT_EQ(text.count, 0) << where;
        continue;
      }
      SavePicture("game-over-" + std::to_string(kind.width) + "x" + std::to_string(kind.height) + ".png");
      CFont* big = app->BigFont();
      EXPECT_GT(text.count, 30) << where;
      EXPECT_GE(text.minY, top + banner->Height()) << where << ": below the banner";
      EXPECT_LT(text.maxY, top + banner->Height() + big->LineHeight()) << where;
      EXPECT_LE(big->TextWidth("New High Score!"), W) << where << ": the whole line fits";
      EXPECT_GT(text.minX, 0) << where;
      EXPECT_LT(text.maxX, W - 1) << where;
      EXPECT_LE(std::abs((text.minX + text.maxX) - (W - 1)), 4) << where << ": centred";
    }
  }
}

TEST_F(QuestBoardPlayTest, TheSmallestPanelShowsTheWordMenuInPlaceOfTheButton) {
  ASSERT_TRUE(MakeApp(176, 220));
  ASSERT_NE(Open(1), nullptr);
  EXPECT_EQ(board->MenuButton(), nullptr);
  // The word is baked into the stage background in the bottom right corner, whole, in
  // white: at (152, 207) unless the font's word would run off the panel there.
  CFont* small = app->SmallFont();
  const int width = small->TextWidth("Menu");
  const int x = std::min(152, 176 - width);
  const int y = std::min(207, 220 - small->LineHeight());
  EXPECT_GE(x, 176 - width - 10) << "still in the corner";
  CSurface* stage = board->stageBackground_;
  int white = 0;
  int whiteOutside = 0;
  int minX = 1000;
  int maxX = -1;
  const int w = stage->RawWidth();
  for (int yy = 190; yy < stage->Height(); ++yy) {
    for (int xx = 120; xx < stage->Width(); ++xx) {
      if (stage->Pixels16()[yy * w + xx] != 0xFFFF) continue;
      const bool inside = xx >= x && yy >= y && xx < x + width && yy < y + small->LineHeight();
      (inside ? white : whiteOutside) += 1;
      minX = std::min(minX, xx);
      maxX = std::max(maxX, xx);
    }
  }
  EXPECT_GT(white, 15);
  EXPECT_EQ(whiteOutside, 0) << "nothing else white near the corner";
  EXPECT_LT(maxX, 175) << "the last letter is not cut by the panel's edge";
  // The letters fill the word's width: the first and last columns of white are near its ends.
  EXPECT_LE(minX - x, 3);
  EXPECT_LE(x + width - 1 - maxX, 3);
}

TEST_F(QuestBoardPlayTest, MatchCountsOfTenAndMoreUseTheBigFont) {
  ASSERT_TRUE(MakeApp(320, 240));
  ASSERT_NE(Open(1), nullptr);
  board->ShowMatchCount(9, 100, 100);
  board->ShowMatchCount(10, 100, 100);
  auto* nine = static_cast<CFloatingText*>(board->effects_[0]);
  auto* ten = static_cast<CFloatingText*>(board->effects_[1]);
  EXPECT_EQ(nine->LineHeight(), app->SmallFont()->LineHeight());
  EXPECT_EQ(ten->LineHeight(), app->BigFont()->LineHeight());
  EXPECT_NE(app->SmallFont()->LineHeight(), app->BigFont()->LineHeight());
  EXPECT_STREQ(ten->LineText(0), "10 match!");
}

// ---------------------------------------------------------------- the bot

struct BotResult {
  int level = 0;
  bool won = false;
  int ticksLeft = 0;     // at the end
  int leastTicksLeft = 0;  // the tightest moment of the run
  int stageTicks = 0;
  int taps = 0;
  int ticks = 0;
};

// think: the ticks the bot waits on a settled board before it taps.
BotResult PlayWithBot(CGameScreen* screen, int level, int think) {
  int waited = 0;
  BotResult result;
  result.level = level;
  while (screen->gameState_ == kGameStateFadeIn) screen->Tick();
  result.stageTicks = screen->TimerBar()->TotalTicks();
  result.leastTicksLeft = screen->TimerBar()->TicksLeft();
  for (int tick = 0; tick < 100000; ++tick) {
    if (screen->gameState_ == kGameStateWon) {
      result.won = true;
      break;
    }
    if (screen->gameState_ != kGameStatePlay && screen->gameState_ != kGameStateMixer) break;
    if (screen->gameState_ == kGameStatePlay && Settled(screen) && waited++ >= think) {
      waited = 0;
      const Move move = ChooseMove(screen);
      if (move.column >= 0) {
        const int x = screen->ColumnCentre(move.column) >> 8;
        const int y = screen->RowCentre(move.row) >> 8;
        screen->OnPointer(x, y, kPointerDown);
        screen->OnPointer(x, y, kPointerUp);
        ++result.taps;
      }
    }
    if (screen->gameState_ == kGameStateWon) {
      result.won = true;
      break;
    }
    screen->Tick();
    ++result.ticks;
    result.leastTicksLeft = std::min(result.leastTicksLeft, screen->TimerBar()->TicksLeft());
  }
  result.ticksLeft = screen->TimerBar() != nullptr ? screen->TimerBar()->TicksLeft() : 0;
  return result;
}

// How the bot plays: how long it thinks before each tap, and from which seeds.
struct BotPace {
  const char* name;
  int thinkTicks;
  std::uint32_t seedOffset;  // added to the fixed seed of each board
};
// A tap the moment the board settles; a person's pace of one reasonable move every two
// seconds, from the fixed seed and from two more.
constexpr BotPace kBotPaces[] = {
    {"NoThinking", 0, 0},
    {"TwoSecondsAMove", 66, 0},
    {"TwoSecondsAMoveSeedB", 66, 7919},
    {"TwoSecondsAMoveSeedC", 66, 104729},
};

// QUORL_BOT_THINK_TICKS replaces every pace's thinking time, to see the margins of
// a slower player.
int ThinkTicks(const BotPace& pace) {
  const char* value = std::getenv("QUORL_BOT_THINK_TICKS");
  return value != nullptr ? std::atoi(value) : pace.thinkTicks;
}

// One half of a world at one pace a test, so that each stays short.
class QuestBotTest : public QuestBoardPlayTest, public testing::WithParamInterface<std::tuple<int, int, int>> {};
constexpr int kBotHalves = 2;

TEST_P(QuestBotTest, WinsEveryBoardOfTheWorldWithinItsStageTime) {
  ASSERT_TRUE(MakeApp(320, 240));
  std::vector<BotResult> results;
  const int world = std::get<0>(GetParam());
  const BotPace& pace = kBotPaces[std::get<1>(GetParam())];
  const int half = std::get<2>(GetParam());
  const int think = ThinkTicks(pace);
  const int stages = static_cast<int>(std::size(kQuestStages));
  {
    for (int i = half * stages / kBotHalves; i < (half + 1) * stages / kBotHalves; ++i) {
      const int stage = kQuestStages[i];
      const int level = LevelOf(world, stage);
      host::SeedRand(kBotSeed + pace.seedOffset + static_cast<std::uint32_t>(level));
      app->run_ = GameRun{kRunModeQuest, level, 0, 3, 0};
      ASSERT_NE(Open(level), nullptr) << level;
      const BotResult result = PlayWithBot(board, level, think);
      EXPECT_TRUE(result.won) << "board " << world << "-" << stage << " at " << think << " ticks a move after "
                              << result.taps << " taps, " << result.ticks << " ticks; lost: "
                              << (board->noMoves_ ? "no moves" : "time");
      results.push_back(result);
    }
  }
  std::sort(results.begin(), results.end(),
            [](const BotResult& a, const BotResult& b) { return a.leastTicksLeft < b.leastTicksLeft; });
  std::ofstream report(BuildFolder() + "quest-bot-margins-" + std::to_string(world) + "-" + std::to_string(half + 1) +
                       "-" + pace.name + ".txt");
  for (const BotResult& r : results) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "%d-%02d %s: at least %.1f s of %.0f s left, %.1f s at the end, %d taps, %.1f s played, %d ticks a move\n",
                  (r.level - 1) / 25 + 1, (r.level - 1) % 25 + 1, r.won ? "won" : "LOST", r.leastTicksLeft / 33.0,
                  r.stageTicks / 33.0, r.ticksLeft / 33.0, r.taps, r.ticks / 33.0, think);
    report << line;
  }
  // Every removal pays more time than its animation takes, so a player who never waits
  // never runs short; the boards that take longest against their stage time are the
  // ones a slower player feels first.
  std::vector<BotResult> longest = results;
  std::sort(longest.begin(), longest.end(), [](const BotResult& a, const BotResult& b) {
    return static_cast<double>(a.ticks) / a.stageTicks > static_cast<double>(b.ticks) / b.stageTicks;
  });
  for (std::size_t i = 0; i < longest.size() && i < 5; ++i) {
    std::printf("longest %zu: board %d-%02d, %.1f s of play for a %.0f s stage\n", i + 1,
                (longest[i].level - 1) / 25 + 1, (longest[i].level - 1) % 25 + 1, longest[i].ticks / 33.0,
                longest[i].stageTicks / 33.0);
  }
  for (std::size_t i = 0; i < results.size() && i < 5; ++i) {
    std::printf("tightest %zu: board %d-%02d, never below %.1f s of %.0f s\n", i + 1, (results[i].level - 1) / 25 + 1,
                (results[i].level - 1) % 25 + 1, results[i].leastTicksLeft / 33.0, results[i].stageTicks / 33.0);
  }
}

// The application's own way in and out: its switcher makes the board from the screen
// table, the stylus and the keys come through the application, and the board's
// commands change the screen.
class QuestBoardFlowTest : public QuestBoardPlayTest {
 protected:
  void SetUp() override {
    QuestBoardPlayTest::SetUp();
    InstallProbeScreens();
    InstallQuestBoardScreen(InstalledScreenHooks());
  }
  void TearDown() override {
    EndApp();
    ResetScreenHooks();
  }
  CGameScreen* Board() { return static_cast<CGameScreen*>(app->Screen(kSlotQuestBoard)); }
  void TapThroughTheApplication(CGameScreen* screen, int column, int row) {
    const int x = screen->ColumnCentre(column) >> 8;
    const int y = screen->RowCentre(row) >> 8;
    app->OnPointer(x, y, kPointerDown);
    app->OnPointer(x, y, kPointerUp);
  }
  // Ticks the application (its focus is the board) until the board sends its command,
  // inside which the application replaces it.
  int TicksUntilCommand(int limit) {
    const std::size_t before = app->commands.size();
    for (int t = 1; t <= limit; ++t) {
      app->Tick();
      if (app->commands.size() > before) return t;
    }
    return limit + 1;
  }
};

TEST_F(QuestBoardFlowTest, StagePlaysFromFadeInToTheLevelSelectorThroughTheApplication) {
  for (const KindSize& kind : kKindSizes) {
    ASSERT_TRUE(MakeApp(kind.width, kind.height)) << kind.name;
    app->forward = true;
    host::SeedRand(kBotSeed);
    app->NewRun(kRunModeQuest);
    ASSERT_TRUE(app->ShowQuestBoard()) << kind.name;
    CGameScreen* screen = Board();
    ASSERT_NE(screen, nullptr) << kind.name;
    EXPECT_EQ(screen->GetRect().width, app->backBuffer_->Width()) << kind.name;
    EXPECT_TRUE(app->ScreenAcceptsPlayKeys()) << kind.name;
    while (screen->gameState_ == kGameStateFadeIn) app->Tick();
    // The first key shows the cursor; Select then commits what lies under it.
    app->OnKey(kActionRight, 1);
    app->OnKey(kActionRight, 0);
    EXPECT_EQ(screen->cursorShown_, 1) << kind.name;
    int taps = 0;
    for (int t = 0; t < 20000 && screen->gameState_ == kGameStatePlay; ++t) {
      if (Settled(screen)) {
        const Move move = ChooseMove(screen);
        ASSERT_GE(move.column, 0) << kind.name;
        TapThroughTheApplication(screen, move.column, move.row);
        ++taps;
      }
      app->Tick();
    }
    ASSERT_EQ(screen->gameState_, kGameStateWon) << kind.name << " after " << taps << " taps";
    EXPECT_EQ(app->Run().level, 2) << kind.name;
    // A key release after the first 66 ticks leaves; the fade-out ends with the selector.
    for (int t = 0; t < CGameScreen::kWonLeaveTicks; ++t) app->Tick();
    app->OnKey(kActionSelect, 1);
    app->OnKey(kActionSelect, 0);
    EXPECT_EQ(screen->gameState_, kGameStateFadeOut) << kind.name;
    EXPECT_EQ(TicksUntilCommand(20), 11) << kind.name;
    EXPECT_EQ(CurrentSlot(*app), kSlotLevelSelect) << kind.name;
    ASSERT_FALSE(app->commands.empty());
    EXPECT_EQ(app->commands.front().command, kAppCmdQuestRun) << kind.name;
    EXPECT_EQ(app->commands.front().p1, 1) << kind.name;
  }
}

TEST_F(QuestBoardFlowTest, LostLifeReplaysTheStageOnANewBoardAndGameOverShowsTheScores) {
  ASSERT_TRUE(MakeApp(320, 240));
  app->forward = true;
  app->NewRun(kRunModeQuest);
  app->run_.lives = 1;
  ASSERT_TRUE(app->ShowQuestBoard());
  for (int attempt = 0; attempt < 2; ++attempt) {
    CGameScreen* screen = Board();
    ASSERT_NE(screen, nullptr) << attempt;
    while (screen->gameState_ == kGameStateFadeIn) app->Tick();
    screen->TimerBar()->SetTime(1 << 8);  // a second to lose
    while (screen->gameState_ == kGameStatePlay) app->Tick();
    ASSERT_EQ(screen->gameState_, kGameStateEnded) << attempt;
    // The end panel waits for the stylus.
    app->OnPointer(5, 5, kPointerDown);
    app->OnPointer(5, 5, kPointerUp);
    EXPECT_EQ(TicksUntilCommand(20), 11) << attempt;
    if (attempt == 0) {
      EXPECT_EQ(CurrentSlot(*app), kSlotQuestBoard) << "a new attempt at the same stage";
      EXPECT_NE(Board(), nullptr);
      EXPECT_EQ(app->Run().lives, 0);
    }
  }
  EXPECT_EQ(CurrentSlot(*app), kSlotHighScores);
  EXPECT_EQ(app->Run().lives, -1);
}

TEST_F(QuestBoardFlowTest, TheApplicationsMenuAndPauseQuestionsReachTheBoard) {
  ASSERT_TRUE(MakeApp(320, 240));
  int opened = 0;
  static int* openedCount;
  openedCount = &opened;
  InstalledBoardScreenHooks().createMenuPage = [](CGameApp& a, CWidget& b, int) -> CWidget* {
    ++*openedCount;
    return new CWidget(&b, &a);
  };
  app->NewRun(kRunModeQuest);
  ASSERT_TRUE(app->ShowQuestBoard());
  CGameScreen* screen = Board();
  while (screen->gameState_ == kGameStateFadeIn) app->Tick();
  app->OnPause();
  EXPECT_EQ(opened, 1);
  EXPECT_NE(screen->MenuPage(), nullptr);
  EXPECT_FALSE(app->ScreenAcceptsPlayKeys());
  app->OnPause();
  EXPECT_EQ(opened, 1) << "the pause opens the menu only when it is closed";
  EXPECT_TRUE(app->OnSoftKey(0));
  EXPECT_EQ(screen->MenuPage(), nullptr);
  EXPECT_TRUE(app->ScreenAcceptsPlayKeys());
}

INSTANTIATE_TEST_SUITE_P(Worlds, QuestBotTest,
                         testing::Combine(testing::Values(1, 2, 3, 4, 5),
                                          testing::Range(0, static_cast<int>(std::size(kBotPaces))),
                                          testing::Range(0, kBotHalves)),
                         [](const testing::TestParamInfo<std::tuple<int, int, int>>& info) {
                           return "World" + std::to_string(std::get<0>(info.param)) + "Half" +
                                  std::to_string(std::get<2>(info.param) + 1) + "_" +
                                  kBotPaces[std::get<1>(info.param)].name;
                         });

}  // namespace
