// The pattern stage's section reader: section naming, the offsets on each display
// kind, the base positions, the combinations and what is cut or refused where it is
// read, and the picture names and angles the stage loads its pieces with.
#include <gtest/gtest.h>

#include <string>

#include "engine/io/memory_stream.h"
#include "game/play/pattern_section.h"
#include "tests/game/play/quest_level_fixture.h"

namespace {

// Feeds short section texts to the section reader and compares the parsed fields, piece names,
// angles and playability with values worked out by hand. Read wraps the body under test between
// two foreign sections, each with its own combination1, so a reader that starts early or runs on
// would show up in the melodies. BeginPatternSection has to come before ReadPatternSection,
// because it sets the wanted section, display kind, origin and board size that the parsing uses.
// Asking for world 2, stage 5 would match the leading decoy.
PatternSection Read(const std::string& body, DisplayKind kind = kDisplayKindVga, int world = 2, int stage = 10,
                    int ox = 20, int oy = 10, int w = 420, int h = 336) {
  char head[32];
  std::snprintf(head, sizeof head, "level = \"%d-%02d\"\n", world, stage);
  const std::string text = "level = \"2-05\"\ncombination1 = 1 3 3 3\n" + std::string(head) + body +
                           "level = \"after\"\ncombination1 = 1 0 0 0\n";
  CMemoryStream stream;
  FillStream(stream, text);
  PatternSection s;
  BeginPatternSection(s, world, stage, kind, ox, oy, w, h);
  ReadPatternSection(stream, s);
  return s;
}

TEST(PatternSection, OnlyItsOwnSectionIsRead) {
  const PatternSection s = Read("combination1 = 0.5 0 1\n");
  EXPECT_TRUE(s.sectionFound);
  ASSERT_EQ(s.combinationCount, 1);
  EXPECT_EQ(s.combinations[0].noteCount, 2);
  EXPECT_EQ(s.combinations[0].notes[0], 0);
  // "2-1" or 2-10 without its quotes is not the section.
  CMemoryStream stream;
  FillStream(stream, "level = 2-10\ncombination1 = 1 1\nlevel = \"2-1\"\ncombination1 = 1 1\n");
  PatternSection other;
  BeginPatternSection(other, 2, 10, kDisplayKindVga, 0, 0, 420, 336);
  ReadPatternSection(stream, other);
  EXPECT_FALSE(other.sectionFound);
  EXPECT_EQ(other.combinationCount, 0);
}

// An offset is scaled by the display kind first and the unscaled origin is added afterwards. With
// offset 100 and origin 20, VGA gives 100 + 20 = 120 and QVGA 50 + 20 = 70. Palm and small use the
// factors 169/256 and 101/256, so their results keep a fraction: 100 * 169 + 5120 = 22020, about
// 86.02 pixels.
TEST(PatternSection, FinalOffsetsScaleWithTheKindAndStartFromTheOrigin) {
  struct Case {
    const char* name;
    DisplayKind kind;
    std::int32_t x, y;  // 8.8
  };
  const Case cases[] = {
      {"qvga", kDisplayKindQvga, 70 * 256, 30 * 256},
      {"vga", kDisplayKindVga, 120 * 256, 50 * 256},
      {"square", kDisplayKindSquare, 70 * 256, 30 * 256},
      {"palm", kDisplayKindPalm, 100 * 169 + 20 * 256, 40 * 169 + 10 * 256},
      {"small", kDisplayKindSmall, 100 * 101 + 20 * 256, 40 * 101 + 10 * 256},
  };
  for (const Case& c : cases) {
    const PatternSection s = Read("final_offsetsNew = 100 40 0 0 0 0 0 0\nstart_offsetsNew = 100 40\n", c.kind);
    EXPECT_EQ(s.finalX[0], c.x) << c.name;
    EXPECT_EQ(s.finalY[0], c.y) << c.name;
    // Start offsets are offsets: no origin.
    EXPECT_EQ(s.startOffsetX[0], c.x - 20 * 256) << c.name;
    // An offset of 0 still lands on the origin, not on the screen's corner.
    EXPECT_EQ(s.finalX[1], 20 * 256) << c.name;
  }
  // A fractional offset keeps its trailing digits only.
  EXPECT_EQ(Read("final_offsetsNew = 12.5 0\n", kDisplayKindVga, 2, 10, 0, 0).finalX[0], 5 * 256);
}

TEST(PatternSection, ShapeSpreadsTheBasePositions) {
  const PatternSection s = Read("shape = 0 0.5\n", kDisplayKindVga, 2, 10, 10, 20, 270, 168);
  const std::int32_t want[4][2] = {{145 * 256, 62 * 256}, {145 * 256, 146 * 256}, {77 * 256 + 128, 104 * 256},
                                   {212 * 256 + 128, 104 * 256}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(s.baseX[i], want[i][0]) << "piece " << i;
    EXPECT_EQ(s.baseY[i], want[i][1]) << "piece " << i;
  }
  // Without a shape line the base positions stay zero, and the origin is not added to them.
  const PatternSection none = Read("scaleNew = 1 1 1 1\n");
  EXPECT_EQ(none.baseX[3], 0);
  EXPECT_EQ(none.baseY[0], 0);
}

// The first number of a combination is the time per note, with 1 giving 33 ticks and fractions
// cut: 0.6 gives 19 and 0.5 gives 16. Combinations without notes take no place in the result, so
// index 0 is the first one that can be played. In the fifth-key case the late combination1 would
// give two notes if it replaced the first; one note at 33 ticks shows that it was ignored.
TEST(PatternSection, CombinationsArePackedCheckedAndCut) {
  struct Case {
    const char* name;
    const char* body;
    int count;
    int firstNotes;
    int firstTicks;
  };
  const Case cases[] = {
      // combination2 without combination1: the one melody is played, never slot 0's nothing.
      {"second without first", "combination2 = 0.6 0 1 2 3 2\n", 1, 5, 19},
      {"empty slot skipped", "combination1 = 0.6\ncombination2 = 0.5 1 2\n", 1, 2, 16},
      {"too fast for the demonstration", "combination1 = 0.01 1 2 3\n", 1, 3, kMinTicksPerNote},
      {"no time at all", "combination1 = 0 1 2\n", 1, 2, kMinTicksPerNote},
      {"notes outside the pieces refused", "combination1 = 1 0 4 -1 9 3\n", 1, 2, 33},
      {"more than ten notes cut", "combination1 = 1 0 1 2 3 0 1 2 3 0 1 2 3 0 1\n", 1, 10, 33},
      {"a fifth key is left out",
       "combination1 = 1 0\ncombination2 = 1 1\ncombination3 = 1 2\ncombination4 = 1 3\ncombination1 = 2 3 3\n", 4, 1,
       33},
      {"repeated digit keeps the last", "combination1 = 1 0\ncombination1 = 0.5 1 1 1\n", 1, 3, 16},
      {"no combination", "quorlsNew = 1 2 3 4\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The reader can report what it cuts on stderr; that text is swallowed here because this table
    // judges the parsed result alone.
    testing::internal::CaptureStderr();
    const PatternSection s = Read(c.body);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.combinationCount, c.count) << c.name;
    if (c.count == 0) continue;
    EXPECT_EQ(s.combinations[0].noteCount, c.firstNotes) << c.name;
    EXPECT_EQ(s.combinations[0].ticksPerNote, c.firstTicks) << c.name;
    for (int i = 0; i < s.combinationCount; ++i) {
      EXPECT_GE(s.combinations[i].noteCount, 1) << c.name;
      EXPECT_GE(s.combinations[i].ticksPerNote, kMinTicksPerNote) << c.name;
      for (int k = 0; k < s.combinations[i].noteCount; ++k) {
        EXPECT_TRUE(s.combinations[i].notes[k] >= 0 && s.combinations[i].notes[k] < 4) << c.name;
      }
    }
  }
  // Refused notes leave no gap: 0 4 -1 9 3 becomes 0 3, so the 3 moves up to index 1.
  const PatternSection refused = Read("combination1 = 1 0 4 -1 9 3\n");
  EXPECT_EQ(refused.combinations[0].notes[1], 3);
}

// Intros fill their two places in the order they are read, whatever digit the key carries: intro3
// comes second and is kept, intro2 comes third and is reported instead.
TEST(PatternSection, IntrosHoldTwoAndOtherKeysKeepTheirLastValue) {
  testing::internal::CaptureStderr();
  const PatternSection s =
      Read("intro = a.txt\nintro3 = b.txt\nintro2 = c.txt\ntime_factor = 4\ntime_factor = 6.5\nname = Birds\n");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("c.txt"), std::string::npos);
  EXPECT_EQ(s.introCount, 2);
  EXPECT_STREQ(s.intros[0].Text(), "a.txt");
  EXPECT_STREQ(s.intros[1].Text(), "b.txt");
  EXPECT_EQ(s.timeFactor, 6 * 256 + 128);
  EXPECT_STREQ(s.name.Text(), "Birds");
}

// Picture numbers carry after a last digit of 4, so number 3 gives 24 while number 4 gives 30.
// Angles are 8.8 degrees brought into one turn: -90 becomes 270 and 450 becomes 90.
TEST(PatternSection, PictureNamesAndAngles) {
  PatternSection s = Read("quorlsNew = 1 2 3 4\nrotNew = -90 0 450 10\n");
  const char* const names[] = {"quorls\\quorl-lava-22", "quorls\\quorl-lava-23", "quorls\\quorl-lava-24",
                               "quorls\\quorl-lava-30"};
  const std::int32_t angles[] = {270 * 256, 0, 90 * 256, 10 * 256};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(PatternPieceName(s, i).Text(), names[i]) << i;
    EXPECT_EQ(PatternPieceAngle(s, i), angles[i]) << i;
  }
  // Angles far outside one turn still come into it.
  s.angles[0] = -1000 * 256;
  // -1000 + 3 * 360 = 80, so adding a single turn would not be enough.
  EXPECT_EQ(PatternPieceAngle(s, 0), 80 * 256);
  s.angles[0] = 7200 * 256 + 5;
  // 7200 degrees are exactly 20 turns, which leaves the 5/256 of a degree.
  EXPECT_EQ(PatternPieceAngle(s, 0), 5);
  const PatternSection over = Read("quorlsNew = 0 0 0 0\nstage_override = 4 7\n");
  EXPECT_STREQ(PatternPieceName(over, 0).Text(), "quorls\\quorl-cave-13");
  // Numbers that name no picture give no name at all.
  const PatternSection bad = Read("quorlsNew = -20 2147483647\nstage_override = 9 1\n");
  EXPECT_EQ(PatternPieceName(bad, 0).Length(), 0);
  EXPECT_EQ(PatternPieceName(Read("quorlsNew = -20 2147483647\n"), 0).Length(), 0);
  // 2147483647 is the largest 32-bit int, so adding any positive base to it would overflow; the
  // expected answer is an empty name.
  EXPECT_EQ(PatternPieceName(Read("quorlsNew = -20 2147483647\n"), 1).Length(), 0);
}

TEST(PatternSection, PlayableOnlyWithPiecesScalesAndACombination) {
  struct Case {
    const char* name;
    const char* body;
    bool playable;
  };
  const Case cases[] = {
      {"whole", "quorlsNew = 0 1 2 3\nscaleNew = 1 1 1 1\ncombination1 = 1 0\n", true},
      {"no pieces", "scaleNew = 1 1 1 1\ncombination1 = 1 0\n", false},
      {"scale too small", "quorlsNew = 0 1 2 3\nscaleNew = 1 1 1 0.05\ncombination1 = 1 0\n", false},
      {"no scales", "quorlsNew = 0 1 2 3\ncombination1 = 1 0\n", false},
      {"no melody", "quorlsNew = 0 1 2 3\nscaleNew = 1 1 1 1\n", false},
  };
  for (const Case& c : cases) {
    const char* why = nullptr;
    // The reason pointer starts out null and must be set exactly when the section is refused, so a
    // caller can print it after a false result.
    EXPECT_EQ(PatternSectionPlayable(Read(c.body), &why), c.playable) << c.name;
    EXPECT_EQ(why == nullptr, c.playable) << c.name;
  }
  // A section that is present but empty is refused too, and a caller that wants no reason may pass
  // null.
  EXPECT_FALSE(PatternSectionPlayable(Read("", kDisplayKindVga, 3, 15), nullptr));
}

}  // namespace
