// The real program quits on a Quest stage and, started again, resumes it: the saved
// board comes back with the same stones, cells, score and timer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "game/app/game_options.h"
#include "game/app/save_archive_fixture.h"
#include "game/app/save_stream.h"
#include "game/play/game_screen_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// QuestEntry picks the archive entry with this key and skips entries with other keys.
constexpr int kQuestKeyOfProfile0 = 1;
// Six 32-bit integers, the entry type at offset 0 and five run values at 4 to 20, so 6 * 4 = 24
// bytes come before the board's state.
constexpr int kHeaderSize = 24;
// Has to agree with the "--warp 1 3" of the first run, since Decode opens this level to read the
// saved state.
constexpr int kStageLevel = 3;  // world 1, stage 3
constexpr int kResumedRunMs = 4000;
constexpr int kFrameMs = 30;

// Binary mode keeps the archive's bytes unchanged. A file that cannot be opened gives an empty
// string, not a failure here.
std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Saved {
  bool found = false;
  std::int32_t type = 0;
  GameRun run;
  std::string state;  // the board's part behind the header
};

// Leaves found false when the archive does not parse, or when no entry has the key and at least a
// full header. With several matches the last one wins, as the loop does not stop at the first.
Saved QuestEntry(const std::string& archive) {
  Saved saved;
  std::vector<ArchiveEntrySpec> entries;
  if (!ParseArchive(archive, &entries)) return saved;
  for (const ArchiveEntrySpec& entry : entries) {
    if (entry.key != kQuestKeyOfProfile0 || entry.data.size() < kHeaderSize) continue;
    saved.found = true;
    saved.type = GetInt32(entry.data, 0);
    saved.run = GameRun{GetInt32(entry.data, 4), GetInt32(entry.data, 8), GetInt32(entry.data, 12),
                        GetInt32(entry.data, 16), GetInt32(entry.data, 20)};
    saved.state = entry.data.substr(kHeaderSize);
  }
  return saved;
}

struct Board {
  std::vector<std::string> stones;
  std::string cells;
  std::string score;
  int ticksLeft = 0;
  int totalTicks = 0;
};

// Both program runs of a test use the same two folders, so the second run finds the options and
// the save that the first one left.
class ResumeRunTest : public ResourceBoardFixture {
 protected:
  CTempDir runtime;
  CTempDir data;
  std::vector<std::string> Env() const { return ProgramEnv(runtime.Path(), data.Path()); }
  std::string SaveFolder() const { return data.Path() + "/quorl/"; }

  // An options file with one profile, as the main menu leaves it.
  void WriteOptionsWithAProfile() {
    CGameOptions options;
    options.ResetDefaults();
    // The new profile must get index 0, because the next line changes profiles_[0].
    ASSERT_EQ(options.AddProfile(), 0);
    options.profiles_[0].tutorialsOn_ = 0;
    CMemoryStream image;
    ASSERT_TRUE(image.Allocate(options.ImageSize()));
    ASSERT_TRUE(options.Write(image));
    // An ofstream does not create missing folders, and no program run has happened yet to make
    // this one.
    std::filesystem::create_directories(SaveFolder());
    std::ofstream out(SaveFolder() + "global.opt", std::ios::binary);
    // Tell() right after Write is the number of bytes written, so the stream must not be moved in
    // between.
    out.write(reinterpret_cast<const char*>(image.Data()), image.Tell());
  }

  // The saved state read back by a real board of the stage.
  Board Decode(const std::string& state) {
    // A screen that does not open gives back this empty board, which the test's check for empty
    // stones catches.
    Board board;
    CGameScreen* screen = Open(kStageLevel);
    if (screen == nullptr) return board;
    CGrowableStream stream;
    stream.Write(state.data(), static_cast<int>(state.size()));
    stream.Seek(0, kSeekFromStart);
    // EXPECT rather than ASSERT, as a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(screen->LoadState(&stream));
    for (int i = 0; i < screen->Stones().Count(); ++i) {
      auto* stone = static_cast<CStone*>(screen->Stones().At(i));
      std::int32_t x = 0;
      std::int32_t y = 0;
      stone->GetCentre(&x, &y);
      // A stone with code 7 centred at 120,96 becomes "7@120,96". The vector keeps the list's
      // order, so a changed order also counts as a difference.
      board.stones.push_back(std::to_string(stone->Code()) + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    for (int r = 0; r < kBoardRows; ++r) {
      for (int c = 0; c < kBoardColumns; ++c) {
        board.cells += std::to_string(screen->Cell(r, c).kind) + std::to_string(screen->Cell(r, c).layers);
      }
    }
    board.score = screen->scoreText_.Text();
    board.ticksLeft = screen->TimerBar()->TicksLeft();
    board.totalTicks = screen->TimerBar()->TotalTicks();
    return board;
  }
};

TEST_F(ResumeRunTest, AQuitStageResumesWithItsBoardScoreAndTimer) {
  WriteOptionsWithAProfile();
  CTempDir scripts;
  CTempDir shots;
  // Taps over the top of the board once it shows (not enough to win the stage), a
  // pause for everything to settle, then the close button.
  std::ostringstream play;
  // Three rows (y 110, 136, 162) of 14 columns (x 125 to 463) make 42 taps 45 ms apart. The last
  // falls at 5345 and at ends on 5390, so the shot comes at 9390 and the quit at 9490.
  int at = 3500;
  for (int y = 110; y <= 180; y += 26) {
    for (int x = 125; x <= 475; x += 26) {
      play << "at " << at << " tap " << x << " " << y << "\n";
      at += 45;
    }
  }
  play << "at " << at + 4000 << " shot quit\n";
  play << "at " << at + 4100 << " quit\n";
  ASSERT_TRUE(WriteHostFile(scripts.File("play.txt"), play.str()));
  ProcessResult first = RunProgram({QUORL_EXE, "--headless", "--virtual-clock", "--seed", "5", "--panel", "640x480",
                                    "--warp", "1", "3", "--script", scripts.File("play.txt"), "--shots", shots.Path()},
                                   Env(), 120000);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Read before the second run starts, because the later state is read from this same path.
  const Saved quit = QuestEntry(ReadHostFile(SaveFolder() + "saveresume.sav"));
  ASSERT_TRUE(quit.found) << first.err;
  EXPECT_EQ(quit.type, kResumeBoard);
  EXPECT_EQ(quit.run.level, kStageLevel);
  EXPECT_EQ(quit.run.lives, 3);
  // A score above zero also keeps the later comparison of the two scores from passing as 0 against
  // 0.
  EXPECT_GT(quit.run.score, 0) << "the taps cracked goal cells";

  // No taps in this script, so score and board have to stay as they were saved.
  ASSERT_TRUE(WriteHostFile(scripts.File("resume.txt"), "at 3500 shot resumed\nat " +
                                                            std::to_string(kResumedRunMs) + " quit\n"));
  // Neither --warp nor --seed is passed here; the stage is to come from the save.
  ProcessResult second = RunProgram({QUORL_EXE, "--headless", "--virtual-clock", "--panel", "640x480", "--resume",
                                     "quest", "--script", scripts.File("resume.txt"), "--shots", shots.Path()},
                                    Env(), 120000);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // These messages fail the test even when the exit status is 0.
  EXPECT_EQ(second.err.find("could not be restored"), std::string::npos) << second.err;
  EXPECT_EQ(second.err.find("no saved"), std::string::npos) << second.err;
  const Saved again = QuestEntry(ReadHostFile(SaveFolder() + "saveresume.sav"));
  ASSERT_TRUE(again.found) << second.err;
  EXPECT_EQ(again.type, kResumeBoard);
  EXPECT_EQ(again.run.level, kStageLevel);
  EXPECT_EQ(again.run.score, quit.run.score);
  EXPECT_EQ(again.run.lives, quit.run.lives);

  // The same size as the --panel of both runs.
  ASSERT_TRUE(MakeApp(640, 480));
  const Board before = Decode(quit.state);
  const Board after = Decode(again.state);
  // Without this, two boards that both failed to open would compare as equal.
  ASSERT_FALSE(before.stones.empty());
  EXPECT_EQ(after.stones, before.stones) << "the same stones on the same cells";
  EXPECT_EQ(after.cells, before.cells) << "the same cracks";
  EXPECT_EQ(after.score, before.score);
  EXPECT_LT(before.ticksLeft, before.totalTicks) << "the first run used some of the stage's time";
  // The resumed board ran for part of the second run only, on from where it stopped.
  EXPECT_LE(after.ticksLeft, before.ticksLeft);
  // Allows at most one tick per frame over the whole second run: 4000 / 30 = 133, so a timer saved
  // at 1000 must come back between 867 and 1000.
  EXPECT_GE(after.ticksLeft, before.ticksLeft - kResumedRunMs / kFrameMs);
  EXPECT_TRUE(std::filesystem::exists(shots.File("resumed.png")));
}

}  // namespace
