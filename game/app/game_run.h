// The record of the game being played, kept by the application and written into
// the auto-saves as five little-endian int32 in this order.
#pragma once

#include <cstdint>

constexpr std::int32_t kRunModeQuest = 0;
constexpr std::int32_t kRunModeAction = 1;

struct GameRun {
  std::int32_t mode = kRunModeQuest;
  std::int32_t level = 0;  // Quest 1..125, Action 1..130; one past the end when won
  std::int32_t score = 0;
  std::int32_t lives = 0;  // below 0: game over
  std::int32_t rank = 0;   // 1..10 once placed in a high-score table, else 0
};
