// The Quest board's saved state on real boards from the generated archives: what a
// save writes comes back whole in every state a board is saved in, and short or
// damaged states fail the load without harm.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/save_stream.h"
#include "game/play/game_screen_fixture.h"

namespace {

// What the player would see of a board, to compare a board with its reloaded copy.
struct BoardLook {
  int state = 0;
  std::vector<std::string> stones;  // code and centre of each stone, in list order
  std::string cells;
  std::string texts;
  int ticksLeft = 0;
  int moves = 0;
  int held = 0;
  int armed = 0;
  bool popup = false;

  bool operator==(const BoardLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const BoardLook& look) {
  return out << "state " << look.state << ", " << look.stones.size() << " stones, ticks left " << look.ticksLeft
             << ", " << look.moves << " mixer moves, texts " << look.texts;
}

// The first byte where two states differ, -1 when they are the same.
long FirstDifference(const std::string& a, const std::string& b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<long>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<long>(n);
}

std::vector<std::string>& OpenedScripts() {
  static std::vector<std::string> scripts;
  return scripts;
}

class QuestStateTest : public ResourceBoardFixture {
 protected:
  void SetUp() override {
    ResourceBoardFixture::SetUp();
    // The board's overlays as plain widgets: a pop-up that remembers its script and a
    // menu page (the script files and the menu tables are not part of these tests).
    OpenedScripts().clear();
    BoardScreenHooks& hooks = InstalledBoardScreenHooks();
    hooks.createScriptPopup = [](CGameApp& app, CWidget& board, const CString& script) -> CWidget* {
      OpenedScripts().push_back(script.Text());
      return new CWidget(&board, &app);
    };
    hooks.createMenuPage = [](CGameApp& app, CWidget& board, int) -> CWidget* { return new CWidget(&board, &app); };
  }

  bool Start(int level) {
    if (!MakeApp(320, 240)) return false;
    app->dataFolderPending_ = false;
    app->dataFolder_ = CString(temp.EnginePath().c_str());
    if (app->GameOptions()->AddProfile() != 0) return false;
    return Open(level) != nullptr;
  }

  static std::string Save(CGameScreen* screen) {
    CGrowableStream stream;
    if (!screen->SaveState(&stream)) return "<failed>";
    return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<std::size_t>(stream.Tell()));
  }
  static bool Load(CGameScreen* screen, const std::string& bytes) {
    CGrowableStream stream;
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    stream.Seek(0, kSeekFromStart);
    return screen->LoadState(&stream);
  }

  static BoardLook Look(CGameScreen* screen) {
    BoardLook look;
    look.state = screen->gameState_;
    for (int i = 0; i < screen->Stones().Count(); ++i) {
      auto* stone = static_cast<CStone*>(screen->Stones().At(i));
      std::int32_t x = 0;
      std::int32_t y = 0;
      stone->GetCentre(&x, &y);
      look.stones.push_back(std::to_string(stone->Code()) + "@" + std::to_string(x) + "," + std::to_string(y) + "/" +
                            std::to_string(stone->Flags()) + "/" + std::to_string(stone->Alpha()));
    }
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardStride; ++c) {
        const BoardCell& cell = screen->Cell(r, c);
        look.cells += std::to_string(cell.kind) + std::to_string(cell.layers) + std::to_string(cell.state) + ",";
      }
    }
    look.texts = std::string(screen->scoreText_.Text()) + "|" + screen->titleText_.Text() + "|" + screen->livesText_.Text();
    look.ticksLeft = screen->TimerBar()->TicksLeft();
    look.moves = screen->mixerMoves_ != nullptr ? screen->mixerMoveCount_ : 0;
    look.held = screen->heldPowerUp_;
    look.armed = screen->armedPowerUp_;
    look.popup = screen->Popup() != nullptr;
    return look;
  }

  void Ticks(int n) {
    for (int i = 0; i < n; ++i) board->Tick();
  }
  // Past the fade-in into play.
  void Play() {
    for (int i = 0; i < 20 && board->gameState_ == kGameStateFadeIn; ++i) board->Tick();
    ASSERT_EQ(board->gameState_, kGameStatePlay);
    // The stage's intros, closed as the player would, one after the other.
    for (int i = 0; i < 3 && board->Popup() != nullptr; ++i) board->OnCommand(board->Popup(), kAppCmdPopupClosed, 0, 0);
    ASSERT_EQ(board->Popup(), nullptr);
  }
  // Taps the first group the board offers.
  bool Move() {
    for (int row = 0; row < kBoardRows; ++row) {
      for (int column = 0; column < kBoardColumns; ++column) {
        int count = 0;
        if (board->StoneAtCell(column, row) != nullptr && board->TagGroup(column, row, &count)) {
          board->ClearTags();
          return board->SelectCell(column, row, false);
        }
      }
    }
    return false;
  }
  void StartMixer(int level) {
    board->armedPowerUp_ = kPowerUpMixer;
    board->powerUpLevel_ = static_cast<std::int8_t>(level);
    ASSERT_TRUE(board->SelectCell(7, 6, false) || board->SelectCell(3, 3, false));
    ASSERT_EQ(board->gameState_, kGameStateMixer);
  }
  // A stone on every cell of the board.
  void FillBoard() {
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardColumns; ++c) {
        if (board->StoneAtCell(c, r) != nullptr) continue;
        board->Cell(r, c).kind = 1;
        CBoardPiece* stone = board->CreateStone(r % 5);
        stone->SetCentre(board->ColumnCentre(c), board->RowCentre(r));
        ASSERT_TRUE(board->Stones().Add(stone));
      }
    }
  }
};

TEST_F(QuestStateTest, EveryStateABoardIsSavedInComesBackWhole) {
  struct Setup {
    const char* name;
    int kind;
  } setups[] = {
      {"in play, stones going", 0}, {"during the Mixer", 1},          {"with a pop-up open", 2},
      {"with a pop-up suspended", 3}, {"holding a power-up, one armed", 4},
  };
  for (const Setup& s : setups) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Start(3));
    Play();
    ASSERT_TRUE(Move());
    Ticks(3);
    switch (s.kind) {
      case 1:
        StartMixer(2);
        Ticks(2);
        break;
      case 2:
        board->ShowScript(CString("tutorial_time_low.txt"));
        ASSERT_NE(board->Popup(), nullptr);
        break;
      case 3:
        board->ShowScript(CString("tutorial_time_low.txt"));
        board->ToggleMenu();
        ASSERT_EQ(board->Popup(), nullptr);
        break;
      case 4:
        board->heldPowerUp_ = kPowerUpPaint;
        board->powerUpLevel_ = 1;
        board->armedPowerUp_ = kPowerUpRow;
        board->ShowPowerUpBanner();
        break;
      default:
        break;
    }
    const std::string saved = Save(board);
    ASSERT_NE(saved, "<failed>");
    BoardLook before = Look(board);
    if (s.kind == 3) before.popup = true;  // it comes back open
    std::vector<MixerMove> targets;
    for (int i = 0; i < before.moves; ++i) targets.push_back(board->mixerMoves_[i]);
    std::vector<std::string> targetStones;
    for (const MixerMove& m : targets) {
      targetStones.push_back(std::to_string(static_cast<CStone*>(m.stone)->Code()) + "@" +
                             std::to_string(m.targetX) + "," + std::to_string(m.targetY));
    }

    ASSERT_NE(Open(3), nullptr);
    ASSERT_TRUE(Load(board, saved));
    EXPECT_EQ(Look(board), before);
    const std::string again = Save(board);
    const long at = FirstDifference(again, saved);
    EXPECT_EQ(at, -1) << "saving the loaded board writes the same; " << saved.size() << " bytes; around there: "
                      << testing::PrintToString(saved.substr(at > 8 ? at - 8 : 0, 24)) << " / "
                      << testing::PrintToString(again.substr(at > 8 ? at - 8 : 0, 24));
    if (s.kind == 2 || s.kind == 3) {
      EXPECT_EQ(OpenedScripts().back(), "tutorial_time_low.txt") << "shown again from its start";
    }
    if (s.kind == 4) {
      EXPECT_NE(board->bannerImage_, nullptr);
    }
    if (s.kind == 1) {
      // The Mixer carries on with the same stones to the same cells.
      std::vector<std::string> loadedTargets;
      for (int i = 0; i < board->mixerMoveCount_; ++i) {
        const MixerMove& m = board->mixerMoves_[i];
        loadedTargets.push_back(std::to_string(static_cast<CStone*>(m.stone)->Code()) + "@" +
                                std::to_string(m.targetX) + "," + std::to_string(m.targetY));
      }
      EXPECT_EQ(loadedTargets, targetStones);
      for (int i = 0; i < 200 && board->gameState_ == kGameStateMixer; ++i) board->Tick();
      EXPECT_EQ(board->gameState_, kGameStatePlay);
    }
  }
}

TEST_F(QuestStateTest, ABoardSavedInItsFadeInRestartsTheStage) {
  ASSERT_TRUE(Start(2));
  ASSERT_EQ(board->gameState_, kGameStateFadeIn);
  const std::string saved = Save(board);
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_NE(Open(2), nullptr);
  const BoardLook fresh = Look(board);
  ASSERT_TRUE(Load(board, saved));
  EXPECT_EQ(Look(board), fresh);
}

// A full board with the Mixer over all of it needs more than 10000 bytes.
TEST_F(QuestStateTest, AFullBoardWithTheMixerRunningIsSavedWhole) {
  ASSERT_TRUE(Start(1));
  Play();
  FillBoard();
  StartMixer(2);
  ASSERT_GE(board->mixerMoveCount_, 170);
  const std::string saved = Save(board);
  ASSERT_NE(saved, "<failed>");
  EXPECT_GT(saved.size(), 10000u);
  const BoardLook before = Look(board);
  ASSERT_NE(Open(1), nullptr);
  ASSERT_TRUE(Load(board, saved));
  EXPECT_EQ(Look(board), before);
}

TEST_F(QuestStateTest, ShortStatesFailTheLoad) {
  ASSERT_TRUE(Start(3));
  Play();
  ASSERT_TRUE(Move());
  StartMixer(0);
  const std::string saved = Save(board);
  ASSERT_NE(Open(3), nullptr);
  for (std::size_t length = 0; length < saved.size(); length += (length < 64 || length + 64 > saved.size()) ? 1 : 13) {
    EXPECT_FALSE(Load(board, saved.substr(0, length))) << length << " of " << saved.size() << " bytes";
  }
  EXPECT_TRUE(Load(board, saved));
}

// Damaged fields that would index past a table or could never have been saved.
TEST_F(QuestStateTest, DamagedFieldsFailTheLoad) {
  ASSERT_TRUE(Start(3));
  Play();
  StartMixer(0);
  const int moves = board->mixerMoveCount_;
  const std::string saved = Save(board);
  // Where the parts lie: the stones, then the timer and the cells.
  std::size_t stonesEnd = 5;
  for (int i = 0; i < board->Stones().Count(); ++i) {
    CGrowableStream one;
    board->Stones().At(i)->Save(&one);
    stonesEnd += 1 + static_cast<std::size_t>(one.Tell());
  }
  const std::size_t cells = stonesEnd + 24;
  const std::size_t mixer = cells + 768 + 8;
  const std::size_t sweepSpeed = mixer + 4 + 20 * static_cast<std::size_t>(moves) + 1 + 2 + 4;
  struct Case {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"game state 3", 0, {3}},
      {"game state -1", 0, {0xFF}},
      {"251 stones", 1, {251, 0, 0, 0}},
      {"a negative stone count", 1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"stone code 26", 5, {26}},
      {"stone code 255", 5, {0xFF}},
      // Found by the fuzzer: the centre of so wide a stone overflows.
      {"a stone wider than any board", 14, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"cell kind 3", cells, {3}},
      {"ten layers", cells + 1, {10}},
      {"a stray cell bit", cells + 2, {4}},
      {"preview column 15", cells + 768, {15, 0, 0, 0}},
      {"more Mixer records than stones", mixer, {0xFB, 0, 0, 0}},
      {"a Mixer target off the cells", mixer + 4 + 12, {1, 0, 0, 0}},
      // Found by the fuzzer: the sweep of a won stage then overflows.
      {"a sweep speed past the board", sweepSpeed, {0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const Case& c : cases) {
    std::string bad = saved;
    ASSERT_LE(c.offset + c.bytes.size(), bad.size()) << c.name;
    std::memcpy(&bad[c.offset], c.bytes.data(), c.bytes.size());
    ASSERT_NE(Open(3), nullptr);
    EXPECT_FALSE(Load(board, bad)) << c.name;
  }
  // A Mixer record whose stone is not on the board is left out; the rest goes on.
  std::string stray = saved;
  ASSERT_GT(moves, 1);
  stray[mixer + 4] = static_cast<char>(0x7F);
  stray[mixer + 5] = static_cast<char>(0x7F);
  ASSERT_NE(Open(3), nullptr);
  ASSERT_TRUE(Load(board, stray));
  EXPECT_EQ(board->mixerMoveCount_, moves - 1);
}

// Found by the fuzzer: a flash or pulse loaded between its usual steps ran past the
// range a load accepts, so the board's next save could not be read back.
TEST_F(QuestStateTest, APictureFlashOrPulseOffItsStepsStillSavesAgain) {
  struct Case {
    const char* name;
    std::int32_t flash;
    std::int32_t pulse;
    std::int32_t step;
  } cases[] = {
      {"a flash two short of its end", -254, 0, -4},
      {"a flash one short of its end", -255, 0, -4},
      {"the brightest pulse rising", -256, 255, 4},
      {"the darkest pulse falling", -256, -255, -4},
  };
  ASSERT_TRUE(Start(3));
  Play();
  const std::string fresh = Save(board);
  for (const Case& c : cases) {
    ASSERT_NE(Open(3), nullptr);
    ASSERT_TRUE(Load(board, fresh)) << c.name;
    board->pictureFlash_ = c.flash;
    board->picturePulse_ = c.pulse;
    board->pulseStep_ = c.step;
    const std::string saved = Save(board);
    ASSERT_NE(Open(3), nullptr);
    ASSERT_TRUE(Load(board, saved)) << c.name;
    // Saved after every tick, as an auto-save may come at any one.
    for (int tick = 1; tick <= 4; ++tick) {
      Ticks(1);
      const std::string again = Save(board);
      ASSERT_NE(Open(3), nullptr);
      ASSERT_TRUE(Load(board, again)) << c.name << ", tick " << tick;
    }
  }
}

// Positions are the display's: a state saved on another display kind is refused.
TEST_F(QuestStateTest, AStateFromAnotherDisplayIsRefused) {
  ASSERT_TRUE(Start(3));
  Play();
  const std::string small = Save(board);
  ASSERT_TRUE(MakeApp(640, 480));
  ASSERT_NE(Open(3), nullptr);
  EXPECT_FALSE(Load(board, small));
}

// Random damage: a load either fails or leaves a board that plays and saves again.
TEST_F(QuestStateTest, MutatedStatesNeverHurt) {
  ASSERT_TRUE(Start(3));
  Play();
  ASSERT_TRUE(Move());
  StartMixer(1);
  board->ShowScript(CString("tutorial_time_low.txt"));
  const std::string saved = Save(board);
  ASSERT_NE(Open(3), nullptr);
  std::uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int loaded = 0;
  for (int round = 0; round < 600; ++round) {
    std::string bad = saved;
    const int flips = 1 + static_cast<int>(next() % 3);
    for (int f = 0; f < flips; ++f) bad[next() % bad.size()] ^= static_cast<char>(1 + next() % 255);
    if (!Load(board, bad)) continue;
    ++loaded;
    for (int t = 0; t < 3; ++t) board->Tick();
    // A board that the damage made decide its stage is not saved as a board.
    if (board->gameState_ > kGameStateFadeIn) continue;
    const std::string again = Save(board);
    ASSERT_NE(again, "<failed>") << "round " << round;
    ASSERT_NE(Open(3), nullptr);
    ASSERT_TRUE(Load(board, again)) << "round " << round;
  }
  EXPECT_GT(loaded, 0);
}

TEST_F(QuestStateTest, AutoSaveStoresTheBoardWhilePlayedAndTheSelectorOnceDecided) {
  InstallQuestBoardScreen(InstalledScreenHooks());
  ASSERT_TRUE(Start(4));
  Play();
  ASSERT_TRUE(Move());
  Ticks(40);
  app->run_.score = 360;
  ASSERT_TRUE(board->AutoSave());
  int type = 0;
  GameRun run;
  {
    std::unique_ptr<CMemoryStream> entry(app->GetSaveEntry(1));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(CGameApp::ReadResumeHeader(entry.get(), &type, &run));
  }
  EXPECT_EQ(type, kResumeBoard);
  EXPECT_EQ(run.score, 360);
  const BoardLook before = Look(board);

  // The application resumes it onto a new board.
  DropScreen();
  app->run_ = GameRun{kRunModeQuest, 1, 0, 3, 0};
  ASSERT_TRUE(app->Resume(kRunModeQuest));
  board = static_cast<CGameScreen*>(app->Screen(kSlotQuestBoard));
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(app->Run().level, 4);
  EXPECT_EQ(app->Run().score, 360);
  EXPECT_EQ(Look(board), before);

  // Won: a resume at the level selector with the next level.
  board->LevelComplete();
  ASSERT_TRUE(board->AutoSave());
  {
    std::unique_ptr<CMemoryStream> entry(app->GetSaveEntry(1));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(CGameApp::ReadResumeHeader(entry.get(), &type, &run));
  }
  EXPECT_EQ(type, kResumeLevelSelect);
  EXPECT_EQ(run.level, 5);

  // Game over: the entry goes, and a later save writes nothing.
  ASSERT_NE(Open(4), nullptr);
  Play();
  app->run_.lives = 0;
  board->LoseLife();
  EXPECT_EQ(app->GetSaveEntry(1), nullptr);
  ASSERT_TRUE(board->AutoSave());
  EXPECT_EQ(app->GetSaveEntry(1), nullptr);
}

}  // namespace
