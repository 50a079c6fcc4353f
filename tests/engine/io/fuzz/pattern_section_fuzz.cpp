// libFuzzer target: a display kind (the first byte) and any bytes as a world's parameter
// file, read for a pattern stage's section. Whatever the text, the record must hold only what the
// stage can play: at most four combinations of one to ten notes naming pieces 0..3,
// at least two ticks a note, at most two intros, angles inside one turn.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/io/memory_stream.h"
#include "game/play/pattern_section.h"
#include "tests/engine/io/fuzz/fuzz_seeds.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

const DisplayKind kKinds[] = {kDisplayKindPalm, kDisplayKindQvga, kDisplayKindVga, kDisplayKindSquare,
                              kDisplayKindSmall};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* folder = std::getenv("QUORL_FUZZ_SEEDS");
  if (folder == nullptr) return 0;
  WriteSeed(folder, "whole.txt",
            "\x02level = \"1-05\"\nname = a\nquorlsNew = 0 1 2 3\nscaleNew = 0.6 0.6 0.6 0.6\nrotNew = -90 0 450 10\n"
            "shape = 0 0.68\nstart_offsetsNew = 2 0 2 -2 -2 0 2 2\nfinal_offsetsNew = 269 118 151 218 151 118 269 218\n"
            "time_factor = 8\ncombination1 = 0.8 2 2 1\ncombination2 = 0.6 0 1 2 3 2\nintro = x.txt\n"
            "stage_override = 2 10\nlevel = \"1-10\"\n");
  WriteSeed(folder, "gaps.txt",
            "\x04level = \"1-05\"\ncombination3 = 0.01 9 -1 3\ncombination3 = 0\ncombination4 = 1 0 1 2 3 0 1 2 3 0 1 2 3 0 1\n"
            "intro = a\nintro2 = b\nintro3 = c\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const DisplayKind kind = kKinds[data[0] % (sizeof kKinds / sizeof kKinds[0])];
  ++data;
  --size;
  {
    CMemoryStream stream;
    if (size > 0) {
      Check(stream.Allocate(static_cast<int>(size)));
      Check(stream.Write(data, static_cast<int>(size)) == static_cast<int>(size));
      Check(stream.Seek(0, kSeekFromStart));
    }
    PatternSection s;
    BeginPatternSection(s, 1, 5, kind, 20, 10, 420, 336);
    ReadPatternSection(stream, s);
    Check(s.combinationCount >= 0 && s.combinationCount <= kMaxCombinations);
    for (int c = 0; c < s.combinationCount; ++c) {
      const PatternCombination& combination = s.combinations[c];
      Check(combination.noteCount >= 1 && combination.noteCount <= kMaxPatternNotes);
      Check(combination.ticksPerNote >= kMinTicksPerNote);
      for (int k = 0; k < combination.noteCount; ++k) {
        Check(combination.notes[k] >= 0 && combination.notes[k] < kPatternPieces);
      }
    }
    Check(s.introCount >= 0 && s.introCount <= kMaxPatternIntros);
    for (int i = 0; i < kPatternPieces; ++i) {
      const std::int32_t angle = PatternPieceAngle(s, i);
      Check(angle >= 0 && angle < (360 << 8));
      const CString name = PatternPieceName(s, i);
      Check(name.Length() == 0 || name.Length() < 40);
    }
    PatternSectionPlayable(s, nullptr);
  }
  return 0;
}
