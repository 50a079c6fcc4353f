// The real game killed at random points of its runs, shut-downs included (where the
// running Action level, Quest stage or pattern stage is auto-saved and the options
// written), many times over one save folder: every next start reads both files, the old
// ones or the new ones, and resumes the run. QUORL_KILL_RUNS sets the kills of each
// run kind (a few by default), QUORL_KILL_SEED where they land.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_run.h"
#include "engine/io/memory_stream.h"
#include "game/app/game_options.h"
#include "game/app/game_run.h"
#include "game/app/save_archive_fixture.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// What the game says when it meets a save or options file it cannot use.
const char* const kDamageMessages[] = {"could not be read", "cannot be read", "the next save replaces",
                                       "does not hold the checksum", "not written", "Sanitizer",
                                       "runtime error", "no saved", "could not be restored"};

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const long value = std::strtol(text, nullptr, 10);
  return value > 0 && value < 1000000 ? static_cast<int>(value) : fallback;
}

constexpr int kQuestKeyOfProfile0 = 1;
constexpr std::size_t kRunHeaderSize = 24;

// What a run plays when it starts afresh, and the mode it resumes.
struct RunKind {
  const char* name;
  int mode;
  const char* warp;  // --warp or --warp-action
  int world, stage;
};

constexpr RunKind kActionLevel = {"an Action level", kRunModeAction, "--warp-action", 1, 1};

class SaveKillTest : public ProgramRunTest {
 protected:
  std::string OptionsPath() const { return data.Path() + "/quorl/global.opt"; }
  std::string ArchivePath() const { return data.Path() + "/quorl/saveresume.sav"; }
  std::vector<std::string> Args(int frames, int seed, bool resume = true) const {
    std::vector<std::string> args = {QUORL_EXE, "--headless", "--virtual-clock", "--frames", std::to_string(frames),
                                     "--seed", std::to_string(seed)};
    if (resume) {
      args.insert(args.end(), {"--resume", kind_.mode == kRunModeAction ? "action" : "quest"});
    } else {
      args.insert(args.end(), {kind_.warp, std::to_string(kind_.world), std::to_string(kind_.stage)});
    }
    return args;
  }
  // The Quest run in the saved games: where it resumes and its record.
  bool QuestEntry(std::int32_t* type, GameRun* run) const {
    std::vector<ArchiveEntrySpec> entries;
    if (!ParseArchive(ReadHostFile(ArchivePath()), &entries)) return false;
    for (const ArchiveEntrySpec& entry : entries) {
      if (entry.key != kQuestKeyOfProfile0 || entry.data.size() < kRunHeaderSize) continue;
      *type = GetInt32(entry.data, 0);
      *run = GameRun{GetInt32(entry.data, 4), GetInt32(entry.data, 8), GetInt32(entry.data, 12),
                     GetInt32(entry.data, 16), GetInt32(entry.data, 20)};
      return true;
    }
    return false;
  }
  // The options the game wrote, with a player profile added: runs are only saved for a
  // profile, and the page that makes the first one is not part of a headless run.
  void AddProfile() {
    const std::string bytes = ReadHostFile(OptionsPath());
    CGameOptions options;
    CMemoryStream in;
    ASSERT_TRUE(in.Allocate(static_cast<int>(bytes.size())));
    ASSERT_EQ(in.Write(bytes.data(), static_cast<int>(bytes.size())), static_cast<int>(bytes.size()));
    ASSERT_TRUE(in.Seek(0, kSeekFromStart));
    ASSERT_TRUE(options.Read(in));
    ASSERT_GE(options.AddProfile(), 0);
    CMemoryStream out;
    ASSERT_TRUE(out.Allocate(static_cast<int>(bytes.size())));
    ASSERT_TRUE(options.Write(out));
    ASSERT_TRUE(WriteHostFile(OptionsPath(), std::string(reinterpret_cast<const char*>(out.Data()),
                                                         static_cast<std::size_t>(out.Tell()))));
  }
  std::string Listing() const {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(data.Path() + "/quorl")) {
      names += entry.path().filename().string() + " ";
    }
    return names;
  }
  // A clean start (past the loading screen) that must read what the last run left.
  void ExpectReadable(const std::string& when) {
    ProcessResult result = RunProgram(Args(120, 1), Env(), 60000);
    EXPECT_EQ(result.exitCode, 0) << when << ": " << result.err;
    for (const char* message : kDamageMessages) {
      EXPECT_EQ(result.err.find(message), std::string::npos) << when << ": " << result.err;
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(OptionsPath())) << when;
    EXPECT_TRUE(std::filesystem::is_regular_file(ArchivePath())) << when << ": " << Listing();
    if (kind_.mode != kRunModeQuest) return;
    // The Quest run is still there to resume: the warped stage, or the next one when
    // an unplayed pattern stage ran out of tries on its own.
    std::int32_t type = 0;
    GameRun run;
    ASSERT_TRUE(QuestEntry(&type, &run)) << when << ": " << result.err;
    EXPECT_TRUE(IsResumableRun(run, kRunModeQuest, type)) << when << ": type " << type;
    const int level = (kind_.world - 1) * 25 + kind_.stage;
    EXPECT_GE(run.level, level) << when;
    EXPECT_LE(run.level, level + 1) << when;
  }

  // A first run makes the files, a second one with a profile leaves the run's save,
  // then runs resumed from it are killed at random points; every start after a kill
  // must read what the last run left. Answers nothing: failures are reported.
  void KillAtRandom(int defaultKills) {
    ProcessResult first = RunProgram(Args(60, 1, false), Env(), 60000);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    AddProfile();
    // The run of a profile, saved by the shut-down; the next run resumes it and is
    // timed, shut-down included.
    ProcessResult saved = RunProgram(Args(200, 1, false), Env(), 60000);
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const auto start = std::chrono::steady_clock::now();
    ExpectReadable(std::string(kind_.name) + ", after a clean run");
    const int runMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());

    std::mt19937 rng(static_cast<unsigned>(EnvNumber("QUORL_KILL_SEED", 7)));
    const int kills = EnvNumber("QUORL_KILL_RUNS", defaultKills);
    int killed = 0;
    for (int i = 0; i < kills && !HasFailure(); ++i) {
      const int frames = std::uniform_int_distribution<int>(60, 240)(rng);
      // Most kills land late, where the shut-down writes.
      const int waitMs = std::uniform_int_distribution<int>(runMs / 3, runMs * 5 / 4)(rng);
      CProcess process(Args(frames, i + 2), Env());
      ASSERT_TRUE(process.Started());
      std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
      process.Signal(SIGKILL);
      ProcessResult result = process.Wait(30000);
      if (result.exitCode != 0) ++killed;
      ExpectReadable(std::string(kind_.name) + ", kill " + std::to_string(i) + " after " + std::to_string(waitMs) +
                     " ms of a " + std::to_string(frames) + "-frame run");
    }
    std::printf("%s: %d of %d runs killed before their end\n", kind_.name, killed, kills);
  }

  RunKind kind_ = kActionLevel;
};

TEST_F(SaveKillTest, EveryRestartAfterAKillReadsTheOldOrTheNewFiles) {
  kind_ = kActionLevel;
  KillAtRandom(8);
}

TEST_F(SaveKillTest, EveryRestartAfterAKillResumesTheQuestStage) {
  kind_ = {"a Quest stage", kRunModeQuest, "--warp", 1, 3};
  KillAtRandom(3);
}

TEST_F(SaveKillTest, EveryRestartAfterAKillResumesThePatternStage) {
  kind_ = {"a pattern stage", kRunModeQuest, "--warp", 1, 5};
  KillAtRandom(3);
}

}  // namespace
