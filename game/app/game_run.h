// The record of the game being played, kept by the application and written into
// the auto-saves as five little-endian int32 in this order.
#pragma once

#include <cstdint>

constexpr std::int32_t kRunModeQuest = 0;
constexpr std::int32_t kRunModeAction = 1;
constexpr std::int32_t kLastQuestLevel = 125;
constexpr std::int32_t kLastActionLevel = 130;

struct GameRun {
  std::int32_t mode = kRunModeQuest;
  std::int32_t level = 0;  // Quest 1..125, Action 1..130; one past the end when won
  std::int32_t score = 0;
  std::int32_t lives = 0;  // below 0: game over
  std::int32_t rank = 0;   // 1..10 once placed in a high-score table, else 0
};

// Where a resumed run continues (the int32 written before the run in an auto-save).
enum ResumeType : int {
  kResumeNothing = 0,
  kResumeBoard = 1,        // a board with its state (quest, pattern stage, action)
  kResumeLevelSelect = 2,
  kResumeWorldMap = 3,
  kResumeActionLevel = 4,  // the action board at the run's level, without state
};

// A header that a save of the mode could have written: a resume type 1..4, the mode
// asked for, a level of the mode (the Quest map may follow the last stage), a rank
// 0..10, lives left and a score of 0 or more.
bool IsResumableRun(const GameRun& run, int mode, int type);
