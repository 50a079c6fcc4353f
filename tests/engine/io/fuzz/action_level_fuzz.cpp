// libFuzzer target: any bytes as an Action level. The first byte picks the world and
// stage; the rest up to the first NUL is the world's Action file and what follows the
// bonus board file. A level that reads must hold only values the board can use.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/io/memory_stream.h"
#include "engine/ui/application.h"
#include "game/play/action_level.h"
#include "tests/engine/io/fuzz/fuzz_seeds.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Fill(CMemoryStream& stream, const std::string& text) {
  if (text.empty()) return;
  Check(stream.Allocate(static_cast<int>(text.size())));
  Check(stream.Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size()));
  Check(stream.Seek(0, kSeekFromStart));
}

std::string Board(char stone) {
  std::string text = "Rows = 12\nColumns = 10\nBOARD_SHAPE =\n";
  for (int r = 0; r < 12; ++r) {
    for (int c = 0; c < 10; ++c) text += std::string("n0") + stone;
    text += "\n";
  }
  return text;
}

}  // namespace

// The readers run on streams alone; the archive loaders beside them, which ask the
// application for their stream, are linked but never called here.
CMemoryStream* CApplication::CreateMemoryStream() { return nullptr; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("QUORL_FUZZ_SEEDS");
  if (folder == nullptr) return 0;
  const std::string section =
      "levelID = wood 1-01\nstones = 10 1, 10 1, 10 1, 0 0, 0 0\nColorPowerup = 0.2 0 0\nobsidian = 0.5\n"
      "RowsToSpawn = 12\nSpawnTime = 6.5\nintro = a.txt\nlevelID = wood 1-02\n";
  WriteSeed(folder, "normal", std::string(1, '\0') + section);
  WriteSeed(folder, "bonus", std::string(1, '\4') + "levelID = wood 1-05\nTime = 40\nRowsToSpawn = 0\n" +
                                 std::string(1, '\0') + Board('2'));
  WriteSeed(folder, "short", std::string(1, '\4') + "levelID = wood 1-05\n" + std::string(1, '\0') +
                                 "Rows = 12\nColumns = 10\nBOARD_SHAPE =\nn01n01\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int world = data[0] / kActionStagesPerWorld % 6;  // 0 and 5 ask for worlds that do not exist
  const int stage = data[0] % kActionStagesPerWorld + 1;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.find('\0');
  CMemoryStream action;
  CMemoryStream board;
  Fill(action, rest.substr(0, split));
  if (split != std::string::npos) Fill(board, rest.substr(split + 1));
  ActionLevel level;
  if (!ReadActionLevel(action, &board, world, stage, kDisplayKindQvga, level)) return 0;
  Check(world >= 1 && world <= kActionWorldCount);
  Check(level.params.introCount >= 0 && level.params.introCount <= kMaxIntroScripts);
  Check(level.coloursInPlay >= 0 && level.coloursInPlay <= kWorldColourCount);
  Check(level.weightSum >= 0);
  Check(level.params.stageTime <= 32767);
  for (std::int32_t weight : level.spawnWeights) Check((weight & 0xFF) == 0);
  if (level.bonus) {
    Check(level.board.rows == kActionRowCount && level.board.columns == kActionColumnCount);
    for (int r = 0; r < kActionRowCount; ++r) {
      for (int c = 0; c < kActionColumnCount; ++c) {
        const int code = level.board.Cell(r, c).content;
        Check(level.board.Cell(r, c).kind != kCellNone);
        Check(code <= kBoardCodeObsidian || code == kBoardCodeSpreadingObsidian || code == kBoardCodePeg);
      }
    }
  } else {
    Check(level.spawnInterval >= 8);
  }
  return 0;
}
