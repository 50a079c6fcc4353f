/*
 * Turns a world and stage number into a filled QuestLevel: the numbers give the file names, the
 * board file fills the board, and one section of the world's parameter file fills params, from
 * which the derived values are computed. BeginQuestLevel has to come first, because it clears the
 * record and builds the section name that ParseLevelKey looks for; DeriveLevelValues comes last,
 * because it reads the finished parameters. ReadQuestLevel does this over two open streams, while
 * LoadQuestLevel opens the files itself and also refuses a board without goal cells. When either
 * returns false after the reset, the record may be partly filled.
 */
#include "game/play/quest_level.h"

#include <cstdio>

#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "engine/ui/application.h"
#include "game/app/text_file.h"
#include "game/play/level_section.h"

namespace {

constexpr const char* kLevelFolder = "Levels\\";
constexpr const char* kSectionKey = "level";
constexpr int kStonesItems = 2 * kWorldColourCount;  // weight and crack flag per colour
// Added to the 8 fraction bits ParseFixed gives with an extra shift of 0, this makes the 16 that
// weights carry: 0.5 is stored as 32768.
constexpr int kWeightExtraShift = 8;

const char* const kWorldSuffixes[kQuestWorldCount] = {"wood.txt", "fire.txt", "water.txt", "metal.txt",
                                                      "aether.txt"};

// "RowPowerup" .. "MixerPowerup" in PowerUpKind order.
const char* const kPowerUpKeys[kQuestPowerUpKinds] = {"RowPowerup",       "ColumnPowerup", "ColorPickPowerup",
                                                      "FlashbombPowerup", "PaintPowerup",  "MixerPowerup"};

const char* NameOf(const QuestLevel& level) {
  return level.parameterFileName.Length() > 0 ? level.parameterFileName.Text() : "(unnamed)";
}

// The count must not exceed kWorldColourCount, the size of the local item array.
void ReadWeightList(const CString& value, std::int32_t* weights, int count) {
  CString items[kWorldColourCount];
  SplitList(value, count, items);
  for (int i = 0; i < count; ++i) weights[i] = ParseFixed(items[i], kWeightExtraShift);
}

void ReportMissingSection(const QuestLevel& level) {
  if (!level.sectionFound) {
    std::fprintf(stderr, "quorl: parameter file %s has no section level = %s; the board has no weights\n",
                 NameOf(level), level.sectionName.Text());
  }
}

}  // namespace

void AddIntroScript(QuestLevelParams& params, const CString& script, const char* fileName, const CString& section) {
  if (params.introCount < kMaxIntroScripts) {
    params.introScripts[params.introCount] = script;
    ++params.introCount;
    return;
  }
  // The record holds three; a fourth must not write past them.
  std::fprintf(stderr, "quorl: level file %s: section %s has more than %d intro lines; %s is left out\n", fileName,
               section.Text(), kMaxIntroScripts, script.Text());
}

const char* QuestWorldSuffix(int world) {
  if (world < 1 || world > kQuestWorldCount) return nullptr;
  return kWorldSuffixes[world - 1];
}

CString QuestBoardFileName(int world, int stage) {
  CString name;
  const char* suffix = QuestWorldSuffix(world);
  if (suffix != nullptr) name.Format("%d-%02d_%s", world, stage, suffix);
  return name;
}

// An unknown world gives an empty name, and the member then stays empty too instead of becoming
// the bare folder.
CString QuestBoardMember(int world, int stage) {
  CString member;
  CString name = QuestBoardFileName(world, stage);
  if (name.Length() > 0) member.Format("%s%s", kLevelFolder, name.Text());
  return member;
}

CString QuestParameterMember(int world) {
  CString member;
  member.Format("%slevels%d.txt", kLevelFolder, world);
  return member;
}

void BeginQuestLevel(QuestLevel& level, int world, int stage) {
  // The whole record is replaced, board included, so BeginBoardFile must be called after this and
  // not before.
  level = QuestLevel{};
  level.world = world;
  level.stage = stage;
  level.sectionName.Format("\"%s\"", QuestBoardFileName(world, stage).Text());
  level.parameterFileName = QuestParameterMember(world);
}

bool ParseLevelKey(QuestLevel& level, const CString& key, const CString& value) {
  // A line that StepSectionWalk turns down, such as one of another stage's section, is consumed
  // without touching the parameters.
  if (!StepSectionWalk(level, kSectionKey, key, value)) return true;

  QuestLevelParams& p = level.params;
  if (key.EqualsText("stones")) {
    CString items[kStonesItems];
    SplitList(value, kStonesItems, items);
    // Items come in pairs, so colour 1 takes its weight from item 2 and its crack flag from item
    // 3.
    for (int i = 0; i < kWorldColourCount; ++i) {
      p.stoneWeights[i] = ParseFixed(items[2 * i], kWeightExtraShift);
      p.crackingColours[i] = ParseBool(items[2 * i + 1]) ? 1 : 0;
    }
  }
  if (key.EqualsText("ColorPowerup")) ReadWeightList(value, p.colourStoneWeights, kWorldColourCount);
  if (key.EqualsText("ColorMixPowerup")) p.mixWeight = ParseFixed(value, kWeightExtraShift);
  if (key.EqualsText("Obsidian")) p.obsidianWeight = ParseFixed(value, kWeightExtraShift);
  for (int i = 0; i < kQuestPowerUpKinds; ++i) {
    if (key.EqualsText(kPowerUpKeys[i])) p.powerUpParams[i] = ParseFixed(value, kWeightExtraShift);
  }
  if (key.EqualsText("SpreadObsidianRocks")) p.spreadInterval = ParseInt(value);
  // The shift drops the fraction: 90.5 becomes 90 seconds.
  if (key.EqualsText("Time")) p.stageTime = ParseFixed(value, 0) >> kTextFixedShift;
  if (key.EqualsText("StonesToPowerup")) {
    p.stonesToPowerUp = ParseInt(value);
    // The upgrade count falls back to the power-up count while it has no positive value.
    // StonesToPowerup 20 alone gives 20 for both; a StonesToUpgrade of 30 wins whether its line
    // comes before or after.
    if (p.stonesToUpgrade <= 0) p.stonesToUpgrade = p.stonesToPowerUp;
  }
  if (key.EqualsText("StonesToUpgrade")) p.stonesToUpgrade = ParseInt(value);
  // The number in the key does not choose the slot: scripts are appended in the order their lines
  // appear. The other keys overwrite, so their last line counts.
  if (key.EqualsText("intro") || key.EqualsText("intro2") || key.EqualsText("intro3")) {
    AddIntroScript(p, value, NameOf(level), level.sectionName);
  }
  // Unknown keys end up here as well, so they are skipped and do not stop the reading.
  return true;
}

namespace {

// The board file through ReadBoardFile; a board without a goal cell would count as
// finished the moment it starts (an empty or foreign file), so it is refused by name.
bool ReadQuestBoard(CStream& stream, QuestLevel& level) {
  // A refused line has been reported by name already.
  if (!ReadBoardFile(stream, level.board)) return false;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardColumns; ++column) {
      // One goal cell with a layer left is enough; a cell of that kind with no layers does not
      // count.
      const BoardCell& cell = level.board.Cell(row, column);
      if (cell.kind == kCellQuorl && cell.layers > 0) return true;
    }
  }
  std::fprintf(stderr, "quorl: board file %s holds no goal cells\n", level.board.fileName.Text());
  return false;
}

}  // namespace

void ReadLevelSection(CStream& stream, QuestLevel& level) { ReadSectionLines(stream, level, ParseLevelKey); }

void DeriveLevelValues(QuestLevel& level) {
  const QuestLevelParams& p = level.params;
  QuestLevelDerived& d = level.derived;
  // Starting from zero keeps a second call from adding to the totals of the first.
  d = QuestLevelDerived{};
  for (int i = 0; i < kWorldColourCount; ++i) {
    // The test is made after the shift, so a weight of 255 (just under 1/256) leaves the colour
    // out and 256 brings it in.
    if ((p.stoneWeights[i] >> kBoardCodeWeightShift) != 0) ++d.coloursInPlay;
    d.boardCodeWeights[kBoardCodeFirstColour + i] = p.stoneWeights[i] >> kBoardCodeWeightShift;
    d.boardCodeWeights[kBoardCodeFirstColourStone + i] = p.colourStoneWeights[i] >> kBoardCodeWeightShift;
  }
  d.boardCodeWeights[kBoardCodeMix] = p.mixWeight >> kBoardCodeWeightShift;
  d.boardCodeWeights[kBoardCodeObsidian] = p.obsidianWeight >> kBoardCodeWeightShift;
  // The total is summed over the shifted weights, not the raw ones, so it matches the table
  // exactly even where the shift dropped bits.
  for (int i = 0; i < kBoardCodeWeightCount; ++i) d.boardCodeTotal += d.boardCodeWeights[i];
  for (int i = 0; i < kQuestPowerUpKinds; ++i) {
    // Power-up weights keep four bits more than board codes: a parameter of 0.5 (32768) gives 2048
    // here, where a board code would get 128.
    d.powerUpWeights[i] = p.powerUpParams[i] >> kPowerUpWeightShift;
    d.powerUpTotal += d.powerUpWeights[i];
  }
  d.spreadCountdown = p.spreadInterval;
}

bool ReadQuestLevel(CStream& boardFile, CStream& parameterFile, int world, int stage, DisplayKind kind,
                    QuestLevel& level) {
  // Checked before the reset, so an unknown world leaves the caller's record as it was.
  if (QuestWorldSuffix(world) == nullptr) {
    std::fprintf(stderr, "quorl: there is no Quest world %d\n", world);
    return false;
  }
  BeginQuestLevel(level, world, stage);
  BeginBoardFile(level.board, kind, QuestBoardMember(world, stage));
  if (!ReadBoardFile(boardFile, level.board)) return false;
  ReadLevelSection(parameterFile, level);
  // Only a message: the stage still loads with default parameters. It has to follow the section
  // reading, which sets sectionFound.
  ReportMissingSection(level);
  DeriveLevelValues(level);
  return true;
}

bool LoadQuestLevel(CApplication* application, int world, int stage, QuestLevel& level) {
  if (application == nullptr) return false;
  if (QuestWorldSuffix(world) == nullptr) {
    std::fprintf(stderr, "quorl: there is no Quest world %d\n", world);
    return false;
  }
  BeginQuestLevel(level, world, stage);
  const CString boardMember = QuestBoardMember(world, stage);
  BeginBoardFile(level.board, application->GetDisplayKind(), boardMember);

  CString folder;
  application->GetAppFolder(folder);
  // The stream belongs to this function, and each return below deletes it. It serves both files in
  // turn, so it is closed before the second Open.
  CMemoryStream* stream = application->CreateMemoryStream();
  if (stream == nullptr) return false;

  CString path;
  CString::Concat(path, folder, boardMember);
  if (!stream->Open(application, path, kStreamRead)) {
    std::fprintf(stderr, "quorl: board file %s could not be opened\n", boardMember.Text());
    delete stream;
    return false;
  }
  const bool boardRead = ReadQuestBoard(*stream, level);
  stream->Close();
  if (!boardRead) {
    delete stream;
    return false;
  }

  CString::Concat(path, folder, level.parameterFileName);
  if (!stream->Open(application, path, kStreamRead)) {
    std::fprintf(stderr, "quorl: parameter file %s could not be opened\n", level.parameterFileName.Text());
    delete stream;
    return false;
  }
  ReadLevelSection(*stream, level);
  stream->Close();
  delete stream;

  ReportMissingSection(level);
  DeriveLevelValues(level);
  return true;
}
