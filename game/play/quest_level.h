// A Quest stage's description: its board file and its section of the world's
// parameter file, read into one plain record that the Quest board screen copies or
// keeps. Loading needs only streams, so tests drive it without an application.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "game/app/layout_metrics.h"
#include "game/play/board_file.h"

class CApplication;
class CStream;

constexpr int kQuestWorldCount = 5;
constexpr int kWorldColourCount = 5;
constexpr int kQuestPowerUpKinds = 6;
constexpr int kMaxIntroScripts = 3;  // Row, Column, ColorPick, Flashbomb, Paint, Mixer
// Shift from the parameters' 16 fraction bits to the board-code weights (1/256 units)
// and to the power-up weights (1/4096 units).
constexpr int kBoardCodeWeightShift = 8;
constexpr int kPowerUpWeightShift = 4;

// The parameter section of one board, as read (weights carry 16 fraction bits).
struct QuestLevelParams {
  std::int32_t stoneWeights[kWorldColourCount] = {};        // "stones", weights
  std::uint8_t crackingColours[kWorldColourCount] = {};     // "stones", flags (1 cracks)
  std::int32_t colourStoneWeights[kWorldColourCount] = {};  // "ColorPowerup"
  std::int32_t mixWeight = 0;                               // "ColorMixPowerup"
  std::int32_t obsidianWeight = 0;                          // "Obsidian"
  // "RowPowerup", "ColumnPowerup", "ColorPickPowerup", "FlashbombPowerup",
  // "PaintPowerup", "MixerPowerup" in PowerUpKind order.
  std::int32_t powerUpParams[kQuestPowerUpKinds] = {};
  std::int32_t spreadInterval = 0;   // "SpreadObsidianRocks"; 0 never
  std::int32_t stonesToPowerUp = 0;  // "StonesToPowerup"
  std::int32_t stonesToUpgrade = 0;  // "StonesToUpgrade"
  // "Time", whole seconds as written; the timer bar turns 0 or less and above 999
  // into 999. Kept in 32 bits so a large value cannot wrap into a plausible one.
  std::int32_t stageTime = 0;
  CString introScripts[kMaxIntroScripts];  // in file order
  std::int32_t introCount = 0;
};

// Values the board uses, derived from the parameters once both files are read.
struct QuestLevelDerived {
  std::int32_t coloursInPlay = 0;  // stone weights of at least 1/256
  std::int32_t boardCodeWeights[kBoardCodeWeightCount] = {};  // BoardCode 0..11, 1/256 units
  std::int32_t boardCodeTotal = 0;                            // negative weights included
  std::int32_t powerUpWeights[kQuestPowerUpKinds] = {};       // PowerUpKind 0..5, 1/4096 units
  std::int32_t powerUpTotal = 0;
  std::int32_t spreadCountdown = 0;
};

struct QuestLevel {
  std::int32_t world = 0;
  std::int32_t stage = 0;
  BoardDescription board;
  QuestLevelParams params;
  QuestLevelDerived derived;

  // Section reading state: the section's key value (the board file's name in double
  // quotes), whether the section has started and whether it has ended.
  CString sectionName;
  bool inSection = false;
  bool sectionDone = false;
  bool sectionFound = false;
  CString parameterFileName;  // for messages
};

// One intro script more for the level; past the third, left out with a message.
void AddIntroScript(QuestLevelParams& params, const CString& script, const char* fileName, const CString& section);

// "wood.txt" .. "aether.txt" for worlds 1..5; null for another world.
const char* QuestWorldSuffix(int world);
// "1-07_wood.txt"; empty for a world outside 1..5.
CString QuestBoardFileName(int world, int stage);
// "Levels\1-07_wood.txt" and "Levels\levels1.txt": archive members below the program folder.
CString QuestBoardMember(int world, int stage);
CString QuestParameterMember(int world);

// Resets the record for a stage: every parameter at its default, the board empty,
// the section name built from the board file's name, intro count 0.
void BeginQuestLevel(QuestLevel& level, int world, int stage);

// One parameter-file line; always true. Before the section only its own "level" line
// counts; inside it, the next "level" line ends it.
bool ParseLevelKey(QuestLevel& level, const CString& key, const CString& value);
// Lines through ParseLevelKey until the end of the data or the end of the section.
void ReadLevelSection(CStream& stream, QuestLevel& level);
// Colours in play, board-code and power-up weights and totals, spread countdown.
void DeriveLevelValues(QuestLevel& level);

// Both files from streams already open at their start: the board file through
// ParseBoardKey (false at a refused line), then the section. A missing section is
// reported on stderr and leaves the defaults. For a world outside 1..5, false.
bool ReadQuestLevel(CStream& boardFile, CStream& parameterFile, int world, int stage,
                    DisplayKind kind, QuestLevel& level);

// The whole load through the application's archives (program folder + member);
// false, with a message naming the file, when a file is missing or refused.
bool LoadQuestLevel(CApplication* application, int world, int stage, QuestLevel& level);
