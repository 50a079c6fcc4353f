// A pattern stage's section of the world's parameter file: the four picture pieces,
// how they are scaled, turned and placed, the melodies with their timing and the intro
// scripts, read into one plain record. Reading needs only a stream, so tests and the
// fuzz harness drive it without an application.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "game/app/layout_metrics.h"

class CStream;

constexpr int kPatternPieces = 4;
constexpr int kMaxCombinations = 4;
constexpr int kMaxPatternNotes = 10;
// A combination line holds the time and up to this many notes; more are cut.
constexpr int kMaxCombinationItems = 15;
constexpr int kMaxPatternIntros = 2;
// The demonstration divides by the ticks per note and by half of it.
constexpr int kMinTicksPerNote = 2;
constexpr int kPatternTicksPerSecond = 33;
// The rotator refuses anything smaller.
constexpr std::int32_t kMinPieceScale = 16;

struct PatternCombination {
  std::int32_t time = 0;  // seconds per note, 8.8
  std::int32_t noteCount = 0;
  std::int32_t ticksPerNote = 0;
  std::int32_t notes[kMaxPatternNotes] = {};  // pieces 0..3
};

struct PatternSection {
  std::int32_t world = 0;
  std::int32_t stage = 0;

  // What the offsets are read against: the display kind's scale (8.8), the board's
  // origin and size in pixels.
  std::int32_t kindScale = 256;
  std::int32_t originX = 0;
  std::int32_t originY = 0;
  std::int32_t boardWidth = 0;
  std::int32_t boardHeight = 0;

  CString name;
  bool hasPieces = false;  // quorlsNew was given
  std::int32_t pieceNumbers[kPatternPieces] = {};
  std::int32_t scales[kPatternPieces] = {};  // 8.8
  std::int32_t angles[kPatternPieces] = {};  // 8.8 degrees, as written
  std::int32_t shape = 0;
  // 8.8 pixels: the base positions, the start offsets from them, the end positions.
  std::int32_t baseX[kPatternPieces] = {};
  std::int32_t baseY[kPatternPieces] = {};
  std::int32_t startOffsetX[kPatternPieces] = {};
  std::int32_t startOffsetY[kPatternPieces] = {};
  std::int32_t finalX[kPatternPieces] = {};
  std::int32_t finalY[kPatternPieces] = {};

  // Slots by the key's digit as read; FinishPatternSection packs the played ones into
  // combinations[0 .. combinationCount - 1].
  PatternCombination slots[kMaxCombinations];
  bool slotGiven[kMaxCombinations] = {};
  std::int32_t combinationKeys = 0;
  PatternCombination combinations[kMaxCombinations];
  std::int32_t combinationCount = 0;

  std::int32_t timeFactor = 8 << 8;
  bool stageOverride = false;
  std::int32_t overrideWorld = 1;
  std::int32_t overrideStage = 5;
  CString intros[kMaxPatternIntros];
  std::int32_t introCount = 0;

  CString sectionName;  // "\"2-10\"", the quotes included
  bool inSection = false;
  bool sectionDone = false;
  bool sectionFound = false;
  CString fileName;  // for messages
};

// "forest", "lava", "sea", "cave", "mountain" for worlds 1..5; null for another world.
const char* QuestSceneWord(int world);
// "Wood", "Fire", "Water", "Metal", "Aether" for worlds 1..5; empty for another world.
const char* QuestWorldName(int world);
// The offsets' scale of a display kind, 8.8: 169, 128, 101 or 256.
std::int32_t PatternKindScale(DisplayKind kind);
// "Levels\levels2.txt".
CString PatternParameterMember(int world);

// Resets the record for the stage and the board it is read against.
void BeginPatternSection(PatternSection& section, int world, int stage, DisplayKind kind, int originX,
                         int originY, int boardWidth, int boardHeight);
// One parameter-file line; always true. Outside the section only its own "level" line
// counts; inside it, the next "level" line ends it.
bool ParsePatternKey(PatternSection& section, const CString& key, const CString& value);
// Lines through ParsePatternKey until the end of the data or of the section, then
// FinishPatternSection.
void ReadPatternSection(CStream& stream, PatternSection& section);
// The given slots with notes become the combinations, in slot order.
void FinishPatternSection(PatternSection& section);

// The picture of piece i below the graphics folder ("quorls\quorl-lava-22"); empty
// when the numbers name no picture.
CString PatternPieceName(const PatternSection& section, int piece);
// The piece's angle brought into 0 .. 360 degrees (8.8).
std::int32_t PatternPieceAngle(const PatternSection& section, int piece);
// Whether the section can be played: pieces named, every scale large enough for the
// rotator, at least one combination. The reason goes to why.
bool PatternSectionPlayable(const PatternSection& section, const char** why);
