// An Action level's description: its section of the world's Action file (spawn weights,
// rows to come, the spawn interval, a bonus board's countdown, intro scripts) and, on
// every fifth stage, the bonus board file. Reading needs only streams, so tests and
// the fuzz target drive it without an application.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "game/app/layout_metrics.h"
#include "game/play/board_file.h"
#include "game/play/quest_level.h"

class CApplication;
class CStream;

constexpr int kActionWorldCount = 5;
constexpr int kActionStagesPerWorld = 26;
constexpr int kActionLevelCount = kActionWorldCount * kActionStagesPerWorld;
constexpr int kActionColumnCount = 10;
constexpr int kActionRowCount = 12;
constexpr int kBonusStageEvery = 5;

// Positions in the spawn weights.
enum SpawnIndex : int {
  kSpawnFirstColour = 0,        // 0..4 plain stones of the world's colours
  kSpawnFirstColourStone = 5,   // 5..9 colour stones
  kSpawnMix = 10,
  kSpawnObsidian = 11,
  kSpawnGold = 12,
  kSpawnRow = 13,
  kSpawnColumn = 14,
  kSpawnFlashbomb = 15,
  kSpawnCrunch = 16,
  kSpawnSquish = 17,
  kSpawnIndexCount = 18,
};

// How new rows come in.
enum RowVariant : int {
  kRowVariantNone = -1,  // a bonus board: no rows, a countdown
  kRowVariantPush = 0,   // a push from the bottom
  kRowVariantTop = 1,    // a new top row
  kRowVariantAlternate = 2,
};

// World 1.. and stage 1..26 of an Action level 1..130.
inline int ActionWorldOfLevel(int level) { return (level - 1) / kActionStagesPerWorld + 1; }
inline int ActionStageOfLevel(int level) { return (level - 1) % kActionStagesPerWorld + 1; }
inline bool IsBonusStage(int stage) { return stage % kBonusStageEvery == 0; }
// The row variant of a stage; kRowVariantNone on a bonus board.
int RowVariantOfStage(int stage);

struct ActionLevel {
  std::int32_t world = 0;
  std::int32_t stage = 0;
  bool bonus = false;
  // The shared record's part: stones weights and cracking flags, colour-stone, mix and
  // obsidian weights, Row, Column and Flashbomb in powerUpParams, Time and intros.
  QuestLevelParams params;
  std::int32_t goldenWeight = 0;
  std::int32_t crunchWeight = 0;
  std::int32_t squishWeight = 0;
  std::int32_t rowsToSpawn = 0;
  bool rowsGiven = false;
  std::int32_t spawnInterval = 0;  // 8.8 seconds
  // 16 fraction bits with the lowest 8 cleared, SpawnIndex order.
  std::int32_t spawnWeights[kSpawnIndexCount] = {};
  std::int64_t weightSum = 0;  // 1/256 units
  std::int32_t coloursInPlay = 0;
  BoardDescription board;

  CString sectionName;  // "wood 1-05"
  bool inSection = false;
  bool sectionDone = false;
  bool sectionFound = false;
  CString fileName;  // for messages
};

// "wood" .. "aether"; null for a world outside 1..5.
const char* ActionWorldName(int world);
// "Levels\timed2.txt"; "Levels\bonus_2-05_fire.txt" (empty outside 1..5).
CString ActionFileMember(int world);
CString BonusBoardMember(int world, int stage);

// Resets the record: section name, bonus flag, everything else at its default.
void BeginActionLevel(ActionLevel& level, int world, int stage);
// One Action-file line; always true.
bool ParseActionLevelKey(ActionLevel& level, const CString& key, const CString& value);
// Lines until the data ends, a line gives no pair, or the section is done.
void ReadActionSection(CStream& stream, ActionLevel& level);
// Weights in 1/256 steps, their sum and the colours in play.
void DeriveActionValues(ActionLevel& level);
// A bonus board must fill the 10 columns and 12 rows with named stones: Rows 12,
// Columns 10, twelve whole rows, and no random or empty content. False, with a
// message, otherwise.
bool CheckBonusBoard(const BoardDescription& board);

// Both files from streams at their start (boardFile only read on a bonus board, and
// then required). False for a world outside 1..5 or a refused board.
bool ReadActionLevel(CStream& actionFile, CStream* boardFile, int world, int stage, DisplayKind kind,
                     ActionLevel& level);
// The whole load through the application's archives; false, with a message naming
// the file, when a file is missing or refused.
bool LoadActionLevel(CApplication* application, int world, int stage, ActionLevel& level);
