// libFuzzer target: any bytes as a Quest board file and its parameter file (split at
// the first "\n==\n"), read for a world and stage taken from the first byte. Every
// cell and derived value is then read, and the cells must stay inside their ranges.
#include "game/play/quest_level.h"
#include "tests/engine/io/fuzz/loader_fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = FuzzSeedFolder();
  if (folder == nullptr) return 0;
  WriteSeed(folder, "level.txt",
            "\x01Rows = 3\nColumns = 4\nQuorl = 2\nQuorl_offset_NewVGA = 10, -4\nQuorl_scale_ADJ_VGA = 1.5\n"
            "Shape\nn10n10g21n10\nn0 g31g9An13\nn1Bn10n10n10\n"
            "\n==\nlevel = \"1-02_wood.txt\"\nstones = 1.0 1, 0.5 0, 0.25 1, 0, 0\nColorPowerup = 0.1, 0.1\n"
            "ColorMixPowerup = 0.05\nObsidian = 0.02\nRowPowerup = 0.3\nSpreadObsidianRocks = 12\n"
            "StonesToPowerup = 9\nlevel = \"1-03_wood.txt\"\n");
  WriteSeed(folder, "odd.txt", "\x83Rows:99\nColumns=-1\nShape\n\n==\nlevel=\nstones=,,,\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  std::string board;
  std::string parameters;
  SplitFuzzInput(data + 1, size - 1, &board, &parameters);
  const int world = 1 + data[0] % 6;  // 6 is no world
  const int stage = 1 + (data[0] >> 3) % 31;
  const DisplayKind kind = static_cast<DisplayKind>(1 + (data[0] >> 5) % 6);
  CMemoryStream boardStream;
  CMemoryStream parameterStream;
  FillFuzzStream(boardStream, reinterpret_cast<const std::uint8_t*>(board.data()), board.size());
  FillFuzzStream(parameterStream, reinterpret_cast<const std::uint8_t*>(parameters.data()), parameters.size());
  QuestLevel level;
  if (!ReadQuestLevel(boardStream, parameterStream, world, stage, kind, level)) return 0;
  for (int row = 0; row < kBoardRows; ++row) {
    for (int column = 0; column < kBoardStride; ++column) {
      const BoardCell& cell = level.board.Cell(row, column);
      if (cell.kind > kCellQuorl || cell.layers > 9) std::abort();
      Sink(cell.content);
    }
  }
  if (level.board.rows < 0 || level.board.rows > kBoardRows || level.board.columns < 0 ||
      level.board.columns > kBoardColumns) {
    std::abort();
  }
  Sink(static_cast<std::size_t>(level.derived.boardCodeTotal + level.derived.powerUpTotal + level.derived.spreadCountdown));
  SinkText(level.sectionName.Text());
  return 0;
}
