/*
 * Reads one Action stage from its world's text file and, for a bonus stage, its board from a
 * second file. ReadActionLevel works on streams the caller has opened, LoadActionLevel opens them
 * itself; both take the same steps. BeginActionLevel must come first, since it resets the level
 * and sets its names, and DeriveActionValues last, since it builds the spawn table from the parsed
 * fields. When a step in between fails, the level stays partly filled.
 */
#include "game/play/action_level.h"

#include <cstdio>

#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "engine/ui/application.h"
#include "game/app/text_file.h"
#include "game/play/level_section.h"

namespace {

constexpr const char* kLevelFolder = "Levels\\";
constexpr const char* kSectionKey = "levelID";
constexpr int kStonesItems = 2 * kWorldColourCount;
// Added to the 8 fraction bits of ParseFixed this gives weights 16 fraction bits: "2" becomes
// 131072.
constexpr int kWeightExtraShift = 8;
constexpr int kWeightStepShift = 8;  // 16 fraction bits down to 1/256 steps
constexpr std::int32_t kWeightStepMask = ~((1 << kWeightStepShift) - 1);
constexpr std::int32_t kMaxBonusSeconds = 32767;  // the countdown is kept in 16 bits
// Under one tick (1/33 s) a spawn timer would never run its course.
constexpr std::int32_t kMinSpawnInterval = 8;

const char* const kWorldNames[kActionWorldCount] = {"wood", "fire", "water", "metal", "aether"};

const char* NameOf(const ActionLevel& level) {
  return level.fileName.Length() > 0 ? level.fileName.Text() : "(unnamed)";
}

const char* NameOf(const BoardDescription& board) {
  return board.fileName.Length() > 0 ? board.fileName.Text() : "(unnamed)";
}

std::int32_t Weight(const CString& value) { return ParseFixed(value, kWeightExtraShift); }

bool IsMadeCode(int code) {
  return code <= kBoardCodeObsidian || code == kBoardCodeSpreadingObsidian || code == kBoardCodePeg;
}

// Only prints: a missing section does not make the load fail. A bonus stage may omit RowsToSpawn
// without a message.
void ReportSection(const ActionLevel& level) {
  if (!level.sectionFound) {
    std::fprintf(stderr, "quorl: Action file %s has no section levelID = %s; the level has no weights\n",
                 NameOf(level), level.sectionName.Text());
  } else if (!level.rowsGiven && !level.bonus) {
    std::fprintf(stderr, "quorl: Action file %s: section %s gives no RowsToSpawn\n", NameOf(level),
                 level.sectionName.Text());
  }
}

}  // namespace

// The order of the tests is the precedence: a bonus stage wins over the world's last stage, and
// that one over the stage just before a multiple of kBonusStageEvery.
int RowVariantOfStage(int stage) {
  if (IsBonusStage(stage)) return kRowVariantNone;
  if (stage == kActionStagesPerWorld) return kRowVariantAlternate;
  if (stage % kBonusStageEvery == kBonusStageEvery - 1) return kRowVariantTop;
  return kRowVariantPush;
}

// Worlds count from 1 and the table from 0. The null for any other number is also how the two
// readers recognise an invalid world.
const char* ActionWorldName(int world) {
  if (world < 1 || world > kActionWorldCount) return nullptr;
  return kWorldNames[world - 1];
}

CString ActionFileMember(int world) {
  CString member;
  member.Format("%stimed%d.txt", kLevelFolder, world);
  return member;
}

// The stage is padded to two digits, so world 2, stage 5 starts with "bonus_2-05_" inside the
// folder. A world without a suffix gives an empty name.
CString BonusBoardMember(int world, int stage) {
  CString member;
  const char* suffix = QuestWorldSuffix(world);
  if (suffix != nullptr) member.Format("%sbonus_%d-%02d_%s", kLevelFolder, world, stage, suffix);
  return member;
}

void BeginActionLevel(ActionLevel& level, int world, int stage) {
  // Assigning a fresh level drops whatever an earlier load left in the object.
  level = ActionLevel{};
  level.world = world;
  level.stage = stage;
  level.bonus = IsBonusStage(stage);
  const char* name = ActionWorldName(world);
  level.sectionName.Format("%s %d-%02d", name != nullptr ? name : "", world, stage);
  level.fileName = ActionFileMember(world);
}

// Lines for which StepSectionWalk returns false are passed over. Every path returns true, so an
// unknown key is ignored without a message, and a repeated weight key replaces the earlier value.
bool ParseActionLevelKey(ActionLevel& level, const CString& key, const CString& value) {
  if (!StepSectionWalk(level, kSectionKey, key, value)) return true;

  QuestLevelParams& p = level.params;
  if (key.EqualsText("ColorPowerup")) {
    // SplitList empties the items the text does not supply, and an empty item parses as 0, so a
    // short list gives the remaining colours no weight.
    CString items[kWorldColourCount];
    SplitList(value, kWorldColourCount, items);
    for (int i = 0; i < kWorldColourCount; ++i) p.colourStoneWeights[i] = Weight(items[i]);
  } else if (key.EqualsText("ColorMixPowerup")) {
    p.mixWeight = Weight(value);
  } else if (key.EqualsText("obsidian")) {
    p.obsidianWeight = Weight(value);
  } else if (key.EqualsText("Golden")) {
    level.goldenWeight = Weight(value);
  } else if (key.EqualsText("RowPowerup")) {
    // DeriveActionValues reads these powerUpParams entries back by the same indices 0, 1 and 3, so
    // a change here must be made there too.
    p.powerUpParams[0] = Weight(value);
  } else if (key.EqualsText("ColumnPowerup")) {
    p.powerUpParams[1] = Weight(value);
  } else if (key.EqualsText("FlashbombPowerup")) {
    p.powerUpParams[3] = Weight(value);
  } else if (key.EqualsText("CrunchPowerup")) {
    level.crunchWeight = Weight(value);
  } else if (key.EqualsText("SquishPowerup")) {
    level.squishWeight = Weight(value);
  } else if (key.EqualsText("stones")) {
    // Weights and cracking flags alternate: "2 1 0.5 0" gives the first colour weight 131072 and
    // flag 1, the second 32768 and flag 0.
    CString items[kStonesItems];
    SplitList(value, kStonesItems, items);
    for (int i = 0; i < kWorldColourCount; ++i) {
      p.stoneWeights[i] = Weight(items[2 * i]);
      p.crackingColours[i] = ParseBool(items[2 * i + 1]) ? 1 : 0;
    }
  } else if (key.EqualsText("RowsToSpawn")) {
    level.rowsToSpawn = ParseInt(value);
    level.rowsGiven = true;
  } else if (key.EqualsText("Time")) {
    // The shift drops the fraction: "90.5" parses to 23168 and leaves 90 whole seconds.
    std::int32_t seconds = ParseFixed(value, 0) >> kTextFixedShift;
    if (seconds > kMaxBonusSeconds) seconds = kMaxBonusSeconds;
    p.stageTime = seconds;
  } else if (key.EqualsText("SpawnTime")) {
    // Unlike Time, this keeps its 1/256 steps: "0.5" is stored as 128.
    level.spawnInterval = ParseFixed(value, 0);
  } else if (key.EqualsText("intro") || key.EqualsText("intro2") || key.EqualsText("intro3")) {
    AddIntroScript(p, value, NameOf(level), level.sectionName);
  }
  return true;
}

void ReadActionSection(CStream& stream, ActionLevel& level) { ReadSectionLines(stream, level, ParseActionLevelKey); }

// Copies the parsed weights into one indexed table, then computes the sum and the colour count
// from that table, so it has to run after the whole section is read.
void DeriveActionValues(ActionLevel& level) {
  const QuestLevelParams& p = level.params;
  std::int32_t* w = level.spawnWeights;
  for (int i = 0; i < kWorldColourCount; ++i) {
    w[kSpawnFirstColour + i] = p.stoneWeights[i];
    w[kSpawnFirstColourStone + i] = p.colourStoneWeights[i];
  }
  w[kSpawnMix] = p.mixWeight;
  w[kSpawnObsidian] = p.obsidianWeight;
  w[kSpawnGold] = level.goldenWeight;
  w[kSpawnRow] = p.powerUpParams[0];
  w[kSpawnColumn] = p.powerUpParams[1];
  w[kSpawnFlashbomb] = p.powerUpParams[3];
  w[kSpawnCrunch] = level.crunchWeight;
  w[kSpawnSquish] = level.squishWeight;
  level.weightSum = 0;
  for (int i = 0; i < kSpawnIndexCount; ++i) {
    // Masking comes before the summing so that table and sum agree. A weight of "0.001" parses to
    // 66 and is cleared to 0; a weight of "1" adds 256. Negative weights stay in the table but add
    // nothing.
    w[i] &= kWeightStepMask;
    if (w[i] > 0) level.weightSum += w[i] >> kWeightStepShift;
  }
  level.coloursInPlay = 0;
  for (int i = 0; i < kWorldColourCount; ++i) {
    // The limit is the smallest positive weight that survives the mask. Colour stones are not
    // counted, only the plain stones of each colour.
    if (w[kSpawnFirstColour + i] >= (1 << kWeightStepShift)) ++level.coloursInPlay;
  }
  // A tick is 256 / 33 = 7.76 steps, so 8 is the smallest whole value that lasts a full one. Bonus
  // stages keep their value as it is.
  if (!level.bonus && level.spawnInterval < kMinSpawnInterval) {
    std::fprintf(stderr, "quorl: Action file %s: section %s has a SpawnTime under one tick; one tick is used\n",
                 NameOf(level), level.sectionName.Text());
    level.spawnInterval = kMinSpawnInterval;
  }
}

// The size and row count are checked before the cells, because the loops use the fixed Action
// dimensions rather than those of the board. It stops at the first bad cell and reports its row
// and column counted from 0.
bool CheckBonusBoard(const BoardDescription& board) {
  if (board.rows != kActionRowCount || board.columns != kActionColumnCount) {
    std::fprintf(stderr, "quorl: bonus board %s is %d x %d; it must be %d rows of %d columns\n", NameOf(board),
                 static_cast<int>(board.rows), static_cast<int>(board.columns), kActionRowCount,
                 kActionColumnCount);
    return false;
  }
  if (board.shapeRow < kActionRowCount) {
    std::fprintf(stderr, "quorl: bonus board %s has %d of its %d rows\n", NameOf(board),
                 static_cast<int>(board.shapeRow), kActionRowCount);
    return false;
  }
  for (int row = 0; row < kActionRowCount; ++row) {
    for (int column = 0; column < kActionColumnCount; ++column) {
      const BoardCell& cell = board.Cell(row, column);
      if (cell.kind == kCellNone || !IsMadeCode(cell.content)) {
        std::fprintf(stderr, "quorl: bonus board %s: row %d, column %d names no stone\n", NameOf(board), row,
                     column);
        return false;
      }
    }
  }
  return true;
}

bool ReadActionLevel(CStream& actionFile, CStream* boardFile, int world, int stage, DisplayKind kind,
                     ActionLevel& level) {
  // Tested before the reset, so a wrong world or stage leaves the caller's level unchanged.
  if (ActionWorldName(world) == nullptr || stage < 1 || stage > kActionStagesPerWorld) {
    std::fprintf(stderr, "quorl: there is no Action level %d-%d\n", world, stage);
    return false;
  }
  BeginActionLevel(level, world, stage);
  ReadActionSection(actionFile, level);
  if (level.bonus) {
    // A null board stream matters only here; for ordinary stages the caller may pass null.
    if (boardFile == nullptr) return false;
    BeginBoardFile(level.board, kind, BonusBoardMember(world, stage));
    if (!ReadBoardFile(*boardFile, level.board) || !CheckBonusBoard(level.board)) return false;
  }
  ReportSection(level);
  DeriveActionValues(level);
  return true;
}

bool LoadActionLevel(CApplication* application, int world, int stage, ActionLevel& level) {
  if (application == nullptr) return false;
  if (ActionWorldName(world) == nullptr || stage < 1 || stage > kActionStagesPerWorld) {
    std::fprintf(stderr, "quorl: there is no Action level %d-%d\n", world, stage);
    return false;
  }
  // The file name set here is needed below to build the path.
  BeginActionLevel(level, world, stage);
  CString folder;
  application->GetAppFolder(folder);
  CMemoryStream* stream = application->CreateMemoryStream();
  if (stream == nullptr) return false;
  CString path;
  CString::Concat(path, folder, level.fileName);
  if (!stream->Open(application, path, kStreamRead)) {
    std::fprintf(stderr, "quorl: Action file %s could not be opened\n", level.fileName.Text());
    delete stream;
    return false;
  }
  ReadActionSection(*stream, level);
  // The same stream object is opened again for the board, so the first file is closed before that.
  stream->Close();
  if (level.bonus) {
    const CString member = BonusBoardMember(world, stage);
    BeginBoardFile(level.board, application->GetDisplayKind(), member);
    CString::Concat(path, folder, member);
    if (!stream->Open(application, path, kStreamRead)) {
      std::fprintf(stderr, "quorl: bonus board %s could not be opened\n", member.Text());
      delete stream;
      return false;
    }
    // The cells are checked only if the board was read. Keeping the result in a variable lets the
    // stream be closed on success and failure alike.
    const bool read = ReadBoardFile(*stream, level.board) && CheckBonusBoard(level.board);
    stream->Close();
    if (!read) {
      delete stream;
      return false;
    }
  }
  // This function owns the stream: each return after its creation has to delete it first, as the
  // failing branches above do.
  delete stream;
  ReportSection(level);
  DeriveActionValues(level);
  return true;
}
