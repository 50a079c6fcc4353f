/*
 * Turns one section of a world's parameter text into a PatternSection whose positions, scales and
 * times are already fixed-point numbers. BeginPatternSection has to run first: it empties the
 * record and sets the section to look for, plus the scale and board rectangle that offset and
 * shape lines are computed against. The reader then passes lines through ParsePatternKey into
 * numbered slots, and FinishPatternSection packs those slots. Bad notes and surplus lines are
 * reported and dropped; PatternSectionPlayable gives the verdict on what remains.
 */
#include "game/play/pattern_section.h"

#include <cstdio>

#include "engine/io/stream.h"
#include "game/app/text_file.h"
#include "game/play/level_section.h"

namespace {

constexpr const char* kSectionKey = "level";
constexpr int kOffsetItems = 2 * kPatternPieces;
constexpr std::int64_t kFullTurn = 360LL << kTextFixedShift;

const char* const kSceneWords[] = {"forest", "lava", "sea", "cave", "mountain"};
constexpr int kSceneWordCount = 5;
const char* const kWorldNames[] = {"Wood", "Fire", "Water", "Metal", "Aether"};

const char* NameOf(const PatternSection& s) { return s.fileName.Length() > 0 ? s.fileName.Text() : "(unnamed)"; }

// Sums and products here are worked in 64 bits, so an extreme number in the file ends at the
// 32-bit limit instead of wrapping round.
std::int32_t Clamp32(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

// A real number v / 2 (v in 1/256 units) as 8.8, plus one half and rounded down.
std::int32_t HalfRounded(std::int64_t v) {
  const std::int64_t twice = v + 1;
  // Division truncates towards zero, so the negative branch rounds the magnitude up to get a
  // floor: v = -4 gives twice = -3 and the result -2, where -3 / 2 would give -1.
  return Clamp32(twice >= 0 ? twice / 2 : -((-twice + 1) / 2));
}

void ReadFixedList(const CString& value, std::int32_t* out) {
  CString items[kPatternPieces];
  SplitList(value, kPatternPieces, items);
  for (int i = 0; i < kPatternPieces; ++i) out[i] = ParseFixed(items[i], 0);
}

// The list alternates x and y. A whole number times the 8.8 kindScale is already 8.8: 10 at scale
// 128 gives 1280, which is 5 pixels. End positions add the board's origin; start offsets do not,
// because they are later added to base positions that contain it.
void ReadOffsets(const PatternSection& s, const CString& value, std::int32_t* xs, std::int32_t* ys,
                 bool fromOrigin) {
  CString items[kOffsetItems];
  SplitList(value, kOffsetItems, items);
  for (int i = 0; i < kPatternPieces; ++i) {
    std::int64_t x = static_cast<std::int64_t>(ParseInt(items[2 * i])) * s.kindScale;
    std::int64_t y = static_cast<std::int64_t>(ParseInt(items[2 * i + 1])) * s.kindScale;
    if (fromOrigin) {
      x += static_cast<std::int64_t>(s.originX) * 256;
      y += static_cast<std::int64_t>(s.originY) * 256;
    }
    xs[i] = Clamp32(x);
    ys[i] = Clamp32(y);
  }
}

// Places the pieces in a cross round the board's centre: 0 above, 1 below, 2 left, 3 right for a
// positive spread. Only the second item counts, as a fraction of half the board. With height 200
// and spread 0.5 (128), piece 0 lies at 200 * 128 / 2 = 12800, or 50 pixels below the board's top
// edge, and piece 1 at 150.
void ReadShape(PatternSection& s, const CString& value) {
  CString items[2];
  SplitList(value, 2, items);
  s.shape = ParseFixed(items[1], 0);
  const std::int64_t one = 1 << kTextFixedShift;
  const std::int64_t spread = s.shape;
  const std::int64_t ox = static_cast<std::int64_t>(s.originX) * 256;
  const std::int64_t oy = static_cast<std::int64_t>(s.originY) * 256;
  const std::int64_t w = s.boardWidth;
  const std::int64_t h = s.boardHeight;
  const std::int32_t midX = Clamp32(ox + HalfRounded(w * one));
  const std::int32_t midY = Clamp32(oy + HalfRounded(h * one));
  s.baseX[0] = midX;
  s.baseY[0] = Clamp32(oy + HalfRounded(h * (one - spread)));
  s.baseX[1] = midX;
  s.baseY[1] = Clamp32(oy + HalfRounded(h * (one + spread)));
  s.baseX[2] = Clamp32(ox + HalfRounded(w * (one - spread)));
  s.baseY[2] = midY;
  s.baseX[3] = Clamp32(ox + HalfRounded(w * (one + spread)));
  s.baseY[3] = midY;
}

// The limit counts lines, not slots, so a repeated key uses up a line too. Within the limit, the
// later line replaces the slot as a whole.
void ReadCombination(PatternSection& s, int slot, const CString& value) {
  if (s.combinationKeys >= kMaxCombinations) {
    std::fprintf(stderr, "quorl: parameter file %s: section %s has more than %d combination lines; one is left out\n",
                 NameOf(s), s.sectionName.Text(), kMaxCombinations);
    return;
  }
  ++s.combinationKeys;
  CString items[kMaxCombinationItems];
  int count = 0;
  SplitListCount(value, kMaxCombinationItems, items, &count);
  PatternCombination c;
  c.time = ParseFixed(items[0], 0);
  // Half a second is 128, and 128 * 33 >> 8 gives 16 ticks per note.
  const std::int64_t ticks = (static_cast<std::int64_t>(c.time) * kPatternTicksPerSecond) >> kTextFixedShift;
  c.ticksPerNote = ticks < kMinTicksPerNote ? kMinTicksPerNote : Clamp32(ticks);
  for (int i = 1; i < count; ++i) {
    const std::int32_t note = ParseInt(items[i]);
    if (note < 0 || note >= kPatternPieces) {
      std::fprintf(stderr, "quorl: parameter file %s: section %s: note %s names no piece; it is left out\n",
                   NameOf(s), s.sectionName.Text(), items[i].Text());
      continue;
    }
    // Tested after the piece number, so refused notes take up no place in the melody.
    if (c.noteCount == kMaxPatternNotes) {
      std::fprintf(stderr, "quorl: parameter file %s: section %s: a combination holds %d notes; the rest are cut\n",
                   NameOf(s), s.sectionName.Text(), kMaxPatternNotes);
      break;
    }
    c.notes[c.noteCount++] = note;
  }
  s.slots[slot] = c;
  s.slotGiven[slot] = true;
}

}  // namespace

const char* QuestSceneWord(int world) {
  return world >= 1 && world <= kSceneWordCount ? kSceneWords[world - 1] : nullptr;
}

const char* QuestWorldName(int world) { return world >= 1 && world <= kSceneWordCount ? kWorldNames[world - 1] : ""; }

std::int32_t PatternKindScale(DisplayKind kind) {
  switch (kind) {
    // In parts of 256: 169 is about 0.66, 128 one half and 101 about 0.39; other kinds keep full
    // size.
    case kDisplayKindPalm: return 169;
    case kDisplayKindQvga:
    case kDisplayKindSquare: return 128;
    case kDisplayKindSmall: return 101;
    default: return 256;
  }
}

CString PatternParameterMember(int world) {
  CString member;
  member.Format("Levels\\levels%d.txt", world);
  return member;
}

void BeginPatternSection(PatternSection& s, int world, int stage, DisplayKind kind, int originX, int originY,
                         int boardWidth, int boardHeight) {
  s = PatternSection{};
  s.world = world;
  s.stage = stage;
  s.kindScale = PatternKindScale(kind);
  s.originX = originX;
  s.originY = originY;
  s.boardWidth = boardWidth;
  s.boardHeight = boardHeight;
  // The stage is padded to two digits: world 2, stage 5 becomes "2-05".
  s.sectionName.Format("\"%d-%02d\"", world, stage);
  s.fileName = PatternParameterMember(world);
}

// Keys may come in any order within the section, since shape and offsets depend on what
// BeginPatternSection set and not on each other. Unknown keys are ignored.
bool ParsePatternKey(PatternSection& s, const CString& key, const CString& value) {
  if (!StepSectionWalk(s, kSectionKey, key, value)) return true;
  if (key.EqualsText("name")) s.name = value;
  if (key.EqualsText("quorlsNew")) {
    CString items[kPatternPieces];
    SplitList(value, kPatternPieces, items);
    for (int i = 0; i < kPatternPieces; ++i) s.pieceNumbers[i] = ParseInt(items[i]);
    s.hasPieces = true;
  }
  if (key.EqualsText("scaleNew")) ReadFixedList(value, s.scales);
  if (key.EqualsText("rotNew")) ReadFixedList(value, s.angles);
  if (key.EqualsText("shape")) ReadShape(s, value);
  if (key.EqualsText("start_offsetsNew")) ReadOffsets(s, value, s.startOffsetX, s.startOffsetY, false);
  if (key.EqualsText("final_offsetsNew")) ReadOffsets(s, value, s.finalX, s.finalY, true);
  static const char* const kCombinationKeys[kMaxCombinations] = {"combination1", "combination2", "combination3",
                                                                  "combination4"};
  for (int c = 0; c < kMaxCombinations; ++c) {
    if (key.EqualsText(kCombinationKeys[c])) ReadCombination(s, c, value);
  }
  if (key.EqualsText("time_factor")) s.timeFactor = ParseFixed(value, 0);
  if (key.EqualsText("stage_override")) {
    CString items[2];
    SplitList(value, 2, items);
    s.stageOverride = true;
    s.overrideWorld = ParseInt(items[0]);
    s.overrideStage = ParseInt(items[1]);
  }
  // The three keys share one list filled in line order, whatever their digit; with room for two, a
  // third line is refused.
  if (key.EqualsText("intro") || key.EqualsText("intro2") || key.EqualsText("intro3")) {
    if (s.introCount < kMaxPatternIntros) {
      s.intros[s.introCount++] = value;
    } else {
      std::fprintf(stderr, "quorl: parameter file %s: section %s has more than %d intro lines; %s is left out\n",
                   NameOf(s), s.sectionName.Text(), kMaxPatternIntros, value.Text());
    }
  }
  return true;
}

// Closes the gaps: slots 0 and 2 with notes become combinations 0 and 1. The count restarts at
// zero, so a repeated call gives the same list.
void FinishPatternSection(PatternSection& s) {
  s.combinationCount = 0;
  for (int slot = 0; slot < kMaxCombinations; ++slot) {
    // An empty slot (never given, or every note refused) would be a melody of nothing.
    if (!s.slotGiven[slot] || s.slots[slot].noteCount == 0) continue;
    s.combinations[s.combinationCount++] = s.slots[slot];
  }
}

void ReadPatternSection(CStream& stream, PatternSection& s) {
  ReadSectionLines(stream, s, ParsePatternKey);
  FinishPatternSection(s);
}

CString PatternPieceName(const PatternSection& s, int piece) {
  CString name;
  if (piece < 0 || piece >= kPatternPieces) return name;
  const int world = s.stageOverride ? s.overrideWorld : s.world;
  const std::int64_t stage = s.stageOverride ? s.overrideStage : s.stage;
  const char* scene = QuestSceneWord(world);
  // Piece number 8 on stage 3 gives n = 7, so the name ends in 7 / 5 + 1 = 2 and 7 % 5 = 2, "22".
  // A stage override swaps both world and stage here.
  const std::int64_t n = static_cast<std::int64_t>(s.pieceNumbers[piece]) - 4 + stage;
  // A picture number past the worlds' pictures names nothing the archives hold.
  if (scene == nullptr || n < 0 || n > 999) return name;
  name.Format("quorls\\quorl-%s-%d%d", scene, static_cast<int>(n / 5 + 1), static_cast<int>(n % 5));
  return name;
}

std::int32_t PatternPieceAngle(const PatternSection& s, int piece) {
  if (piece < 0 || piece >= kPatternPieces) return 0;
  std::int64_t a = s.angles[piece] % kFullTurn;
  // The remainder keeps the sign of the angle: -90 degrees (-23040) becomes 69120, which is 270. A
  // full turn itself becomes 0.
  if (a < 0) a += kFullTurn;
  return static_cast<std::int32_t>(a);
}

bool PatternSectionPlayable(const PatternSection& s, const char** why) {
  const char* reason = nullptr;
  // Tested first because a missing section also lacks pieces and would otherwise be reported as
  // that.
  if (!s.sectionFound) reason = "there is no such section";
  else if (!s.hasPieces) reason = "it names no pieces (quorlsNew)";
  else if (s.combinationCount == 0) reason = "it has no combination with notes";
  for (int i = 0; reason == nullptr && i < kPatternPieces; ++i) {
    // Without a scaleNew line the scales are still 0, so that case is caught here as well.
    if (s.scales[i] < kMinPieceScale) reason = "a piece's scale (scaleNew) is too small";
  }
  if (why != nullptr) *why = reason;
  return reason == nullptr;
}
