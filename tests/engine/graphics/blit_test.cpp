/*
 * Checks the exact 565 pixels that the surface blitters leave, against results worked out one
 * pixel at a time. One group draws the same logical picture at rotations 0, 1 and 2 and takes the
 * unturned result as the reference for the others. Further groups set a chosen alpha and offset
 * against tables of outcomes, or against blend formulas written here in plain integer arithmetic,
 * and the last compares whole rectangles with a per-pixel rule. Pictures come from seeded
 * sequences read in logical order, so changing the order of the draws changes the picture. Tests
 * build their own surfaces and share only constants and helpers.
 */
#include "engine/graphics/blit.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "tests/engine/graphics/surface_helpers.h"

using namespace gfxtest;

namespace {

// ---------------------------------------------------------------- the un-turn oracle

enum class SourceKind { kAlpha, kOpaque, kKeyed, kMaskOnly };

// Source and target both have unequal sides, so swapped axes in a turned blit change the result.
// The source is smaller than the target, which leaves a border where stray writes show up.
constexpr int kSourceW = 13;
constexpr int kSourceH = 9;
constexpr int kDestW = 40;
constexpr int kDestH = 30;
// Every band the thresholds tell apart.
constexpr std::uint8_t kAlphaBands[] = {0, 5, 9, 10, 11, 100, 128, 200, 239, 240, 244, 245, 246, 254, 255};

// Builds the same logical picture for any rotation: the seed is fixed and each pixel takes its
// colour and then its alpha from the sequence. The kind is applied only after the fill, because
// the keyed form is made from the alpha and the other two drop a buffer that the fill writes.
std::unique_ptr<CSurface> OracleSource(int rotation, SourceKind kind) {
  auto s = MakeSurface(kSourceW, kSourceH, rotation);
  CTestSequence seq(7);
  for (int y = 0; y < kSourceH; ++y) {
    for (int x = 0; x < kSourceW; ++x) {
      SetPixel(*s, x, y, static_cast<std::uint16_t>(seq.Next()));
      // sizeof gives the number of entries here only because the entries are single bytes.
      SetAlpha(*s, x, y, kAlphaBands[seq.Below(sizeof kAlphaBands)]);
    }
  }
  switch (kind) {
    case SourceKind::kOpaque:
      s->FreeAlpha();
      break;
    case SourceKind::kKeyed:
      s->MakeColourKeyed();
      break;
    case SourceKind::kMaskOnly:
      s->FreePixels();
      break;
    default:
      break;
  }
  return s;
}

// Noise instead of a flat colour, so a pixel written in the wrong place or blended with the wrong
// neighbour is very likely to differ. The seed is not the source's, or the two pictures would
// begin with related values.
std::unique_ptr<CSurface> OracleDest(int rotation) {
  auto d = MakeSurface(kDestW, kDestH, rotation, false);
  CTestSequence seq(99);
  for (int y = 0; y < kDestH; ++y)
    for (int x = 0; x < kDestW; ++x) SetPixel(*d, x, y, static_cast<std::uint16_t>(seq.Next()));
  return d;
}

struct OracleCase {
  std::string name;
  SourceKind kind;
  std::function<void(CSurface* source, CSurface* dest)> draw;
  // States that the target must stay as it was. The default of false works the other way too: a
  // case that stops drawing fails, even if all rotations agree on the empty result.
  bool drawsNothing = false;
};

std::vector<OracleCase> OracleCases() {
  struct Place {
    const char* name;
    int x, y;
  };
  // With the 13 x 9 source on the 40 x 30 target, x 33 loses its last six columns (33 + 13 = 46),
  // y 25 its last four rows, and the corner place keeps 7 x 5 pixels.
  const Place places[] = {{"inside", 5, 4},     {"left cut", -4, 3},   {"right cut", 33, 2},
                          {"top cut", 6, -3},   {"bottom cut", 10, 25}, {"corner cut", -6, -4}};
  std::vector<OracleCase> cases;
  // The drawing functions run long after the loops below have moved on, so they must capture their
  // numbers by value. Cases added this way are expected to change the target.
  auto add = [&cases](std::string name, SourceKind kind,
                      std::function<void(CSurface*, CSurface*)> draw) {
    cases.push_back({std::move(name), kind, std::move(draw)});
  };
  for (const Place& p : places) {
    const int x = p.x;
    const int y = p.y;
    // Parts are smaller than the source: cut them by less so something still shows.
    const int px = x < 0 ? -2 : x;
    const int py = y < 0 ? -1 : y;
    const std::string at = std::string(" at ") + p.name;
    // Zero and -1 are both here because the copy threshold differs between them: alpha 240 is
    // copied at offset 0 but blended with 239 at -1.
    for (int offset : {0, -1, -100}) {
      add("Draw alpha offset " + std::to_string(offset) + at, SourceKind::kAlpha,
          [=](CSurface* s, CSurface* d) { s->Draw(d, x, y, 0, 0, 0, offset); });
      add("BlitRect part offset " + std::to_string(offset) + at, SourceKind::kAlpha,
          [=](CSurface* s, CSurface* d) { s->BlitRect(d, px, py, 7, 5, 2, 1, offset); });
      add("BlitRectAdditive part offset " + std::to_string(offset) + at, SourceKind::kAlpha,
          [=](CSurface* s, CSurface* d) { s->BlitRectAdditive(d, px, py, 7, 5, 2, 1, offset); });
    }
    for (int offset : {0, -60}) {
      add("Draw keyed offset " + std::to_string(offset) + at, SourceKind::kKeyed,
          [=](CSurface* s, CSurface* d) { s->Draw(d, x, y, 0, 0, 0, offset); });
      add("BlitRect keyed part offset " + std::to_string(offset) + at, SourceKind::kKeyed,
          [=](CSurface* s, CSurface* d) { s->BlitRect(d, px, py, 6, 4, 3, 2, offset); });
    }
    for (int flips = 0; flips < 4; ++flips) {
      const std::string f = " flips " + std::to_string(flips);
      // The -70 must make no difference, since an opaque source ignores the offset down to -255.
      add("Draw opaque" + f + at, SourceKind::kOpaque,
          [=](CSurface* s, CSurface* d) { s->Draw(d, x, y, 0, 0, flips, -70); });
      add("DrawFlipped alpha" + f + at, SourceKind::kAlpha,
          [=](CSurface* s, CSurface* d) { s->DrawFlipped(d, x, y, 0, 0, flips); });
      // This case and the next give one side of the part and leave the other at zero, so each
      // default is tried without the other.
      add("Draw opaque part w" + f + at, SourceKind::kOpaque,
          [=](CSurface* s, CSurface* d) { s->Draw(d, px, py, 6, 0, flips, 0); });
      add("Draw opaque part h" + f + at, SourceKind::kOpaque,
          [=](CSurface* s, CSurface* d) { s->Draw(d, px, py, 0, 4, flips, 0); });
      add("DrawFlipped alpha part" + f + at, SourceKind::kAlpha,
          [=](CSurface* s, CSurface* d) { s->DrawFlipped(d, px, py, 5, 3, flips); });
      for (int offset : {0, -50}) {
        add("DrawColourMask" + f + " offset " + std::to_string(offset) + at, SourceKind::kAlpha,
            [=](CSurface* s, CSurface* d) { s->DrawColourMask(d, 200, 90, 30, x, y, 0, 0, flips, offset); });
      }
      // The colour comes from the arguments and the shape from the alpha, so this must work on a
      // source whose pixels were freed.
      add("DrawColourMask mask only" + f + at, SourceKind::kMaskOnly,
          [=](CSurface* s, CSurface* d) { s->DrawColourMask(d, 10, 250, 130, x, y, 0, 0, flips, 0); });
      add("DrawAdditiveMask" + f + at, SourceKind::kAlpha,
          [=](CSurface* s, CSurface* d) { s->DrawAdditiveMask(d, 120, 60, 200, x, y, 0, 0, flips, -20); });
      add("StretchDraw double" + f + at, SourceKind::kAlpha, [=](CSurface* s, CSurface* d) {
        s->StretchDraw(d, x, y, 2 * kSourceW, 2 * kSourceH, 0, 0, 0, 0, flips, -10);
      });
      // A 5 x 4 part starting at (1, 2) is enlarged to 10 x 8, so both the start inside the source
      // and the scale go through the turning.
      add("StretchDraw part double" + f + at, SourceKind::kOpaque, [=](CSurface* s, CSurface* d) {
        s->StretchDraw(d, x, y, 10, 8, 1, 2, 5, 4, flips, 0);
      });
    }
    add("Draw keyed colour mask" + at, SourceKind::kKeyed,
        [=](CSurface* s, CSurface* d) { s->DrawColourMask(d, 0, 255, 0, x, y, 0, 0, 0, -100); });
    add("DrawAlphaAt" + at, SourceKind::kAlpha,
        [=](CSurface* s, CSurface* d) { s->DrawAlphaAt(d, x, y); });
    add("FillRect" + at, SourceKind::kAlpha,
        [=](CSurface*, CSurface* d) { d->FillRect(x, y, 9, 7, 255, 255, 0); });
    add("DrawRect" + at, SourceKind::kAlpha,
        [=](CSurface*, CSurface* d) { d->DrawRect(x, y, 9, 7, 0, 255, 255); });
  }
  // Off both edges at once: columns -30 to -18 and rows from 40 on, while the target ends at row
  // 29. Nothing may be written.
  cases.push_back({"Draw far outside", SourceKind::kAlpha,
                   [](CSurface* s, CSurface* d) { s->Draw(d, -30, 40, 0, 0, 0, 0); }, true});
  // One below the lowest offset an opaque source ignores; from here on even a source without alpha
  // is not drawn.
  cases.push_back({"Draw offset -256", SourceKind::kOpaque,
                   [](CSurface* s, CSurface* d) { s->Draw(d, 3, 3, 0, 0, 0, -256); }, true});
  return cases;
}

TEST(BlitOracleTest, TurnedSurfacesDrawWhatUnturnedOnesDraw) {
  for (const OracleCase& c : OracleCases()) {
    // One slot for each rotation, held in logical order, so the vectors can be compared directly
    // although the surfaces store their pixels differently.
    std::vector<std::uint16_t> results[3];
    for (int rotation = 0; rotation < 3; ++rotation) {
      auto source = OracleSource(rotation, c.kind);
      auto dest = OracleDest(rotation);
      c.draw(source.get(), dest.get());
      results[rotation] = LogicalPixels(*dest);
    }
    // Agreement alone would also hold if all three rotations drew nothing, so the reference is
    // first compared with a fresh target.
    auto untouched = OracleDest(0);
    const bool changed = results[0] != LogicalPixels(*untouched);
    EXPECT_EQ(changed, !c.drawsNothing) << c.name;
    for (int rotation = 1; rotation < 3; ++rotation) {
      // Reporting the first difference as a position keeps the message short. Index 43 on the 40
      // wide target reads as (3, 1); an index equal to the size means the pictures match.
      std::size_t firstDiff = 0;
      while (firstDiff < results[0].size() && results[0][firstDiff] == results[rotation][firstDiff])
        ++firstDiff;
      EXPECT_EQ(firstDiff, results[0].size())
          << c.name << " at rotation " << rotation << ": first difference at logical ("
          << firstDiff % kDestW << ", " << firstDiff / kDestW << ")";
    }
  }
}

// ---------------------------------------------------------------- thresholds

constexpr int kAlphas[] = {0, 10, 11, 239, 240, 244, 245, 246, 255};
// Zero has its own thresholds in some blitters and -1 is the nearest value without them. At -255
// even alpha 255 is left with nothing, and -256 lies past that end.
constexpr int kOffsets[] = {0, -1, -255, -256};
constexpr std::size_t kAlphaCount = sizeof kAlphas / sizeof kAlphas[0];
constexpr std::size_t kOffsetCount = sizeof kOffsets / sizeof kOffsets[0];

// The plain pair differs in all three channels, so a skip, a blend and a copy give different
// values. The additive pair adds up to at most 26, 52 and 17, which keeps the clamp from hiding a
// wrong weight.
const std::uint16_t kSource = Rgb565(30, 50, 20);
const std::uint16_t kDest = Rgb565(4, 10, 6);
const std::uint16_t kAddSource = Rgb565(20, 40, 12);
const std::uint16_t kAddDest = Rgb565(6, 12, 5);
constexpr int kMaskR = 200, kMaskG = 100, kMaskB = 40;

// The shift rounds down for negative products too. From 31 towards 0 with 128 the product is
// -3968, which shifts to -16 and gives 15. The divisor is 256, so weight 255 does not quite
// arrive: 0 towards 31 ends at 30, which is why a copy and a blend with 255 are told apart.
int Mix(int d, int s, int a) { return d + (((s - d) * a) >> 8); }

std::uint16_t Interpolated(std::uint16_t d, std::uint16_t s, int a) {
  return Rgb565(Mix(Red5(d), Red5(s), a), Mix(Green6(d), Green6(s), a), Mix(Blue5(d), Blue5(s), a));
}
std::uint16_t Added(std::uint16_t d, std::uint16_t s, int a) {
  // Each channel is clamped to its own maximum, six bits for green. Red 6 plus red 20 with weight
  // 239 is 6 + (4780 >> 8) = 24.
  auto add = [a](int dc, int sc, int max) { return std::min(dc + ((sc * a) >> 8), max); };
  return Rgb565(add(Red5(d), Red5(s), 31), add(Green6(d), Green6(s), 63), add(Blue5(d), Blue5(s), 31));
}
// The spread add works on five bits of green and clears its lowest bit.
std::uint16_t SpreadAdded(std::uint16_t d, std::uint16_t c, int k) {
  // The weight counts sixteenths and reaches 15 at most, so even full red adds only 31 * 15 >> 4 =
  // 29. A true copy therefore needs an outcome of its own in the tables.
  auto add = [k](int dc, int cc) { return std::min(dc + ((cc * k) >> 4), 31); };
  return Rgb565(add(Red5(d), Red5(c)), add(Green6(d) >> 1, Green6(c) >> 1) << 1, add(Blue5(d), Blue5(c)));
}

struct ThresholdTable {
  const char* name;
  // Outcome per alpha (rows) and offset (columns): "S" untouched, "C" the source (or the
  // mask colour), "B<e>" interpolated with e, "A<e>" added with e, "K<k>" spread-added.
  const char* outcome[kAlphaCount][kOffsetCount];
  // The colour a "C" outcome must leave. For the two mask blitters it is the mask colour; the test
  // also stores it in the source pixel, but what they paint comes from their arguments.
  std::uint16_t source;
  std::uint16_t dest;
  std::function<void(CSurface* source, CSurface* dest, int offset)> draw;
};

std::vector<ThresholdTable> ThresholdTables() {
  const std::uint16_t maskColour = PackRgb565(kMaskR, kMaskG, kMaskB);
  // A blend's number is alpha plus offset, so alpha 239 at -1 reads B238. The first two tables
  // skip alpha up to 10 and copy from 240 at offset 0, but only from 246 at -1. The flip and mask
  // blitters blend alpha 10 already and copy only at 255 with no offset. Rows follow kAlphas and
  // columns kOffsets, so a change to either array means changing all five tables.
  return {
      {"BlitRect",
       {{"S", "S", "S", "S"},
        {"S", "S", "S", "S"},
        {"B11", "S", "S", "S"},
        {"B239", "B238", "S", "S"},
        {"C", "B239", "S", "S"},
        {"C", "B243", "S", "S"},
        {"C", "B244", "S", "S"},
        {"C", "C", "S", "S"},
        {"C", "C", "S", "S"}},
       kSource,
       kDest,
       [](CSurface* s, CSurface* d, int offset) { s->Draw(d, 0, 0, 0, 0, 0, offset); }},
      {"BlitRectAdditive",
       {{"S", "S", "S", "S"},
        {"S", "S", "S", "S"},
        {"A11", "S", "S", "S"},
        {"A239", "A238", "S", "S"},
        {"C", "A239", "S", "S"},
        {"C", "A243", "S", "S"},
        {"C", "A244", "S", "S"},
        {"C", "C", "S", "S"},
        {"C", "C", "S", "S"}},
       kAddSource,
       kAddDest,
       [](CSurface* s, CSurface* d, int offset) { s->BlitRectAdditive(d, 0, 0, 0, 0, 0, 0, offset); }},
      {"BlitFlip565",
       {{"S", "S", "S", "S"},
        {"B10", "B9", "S", "S"},
        {"B11", "B10", "S", "S"},
        {"B239", "B238", "S", "S"},
        {"B240", "B239", "S", "S"},
        {"B244", "B243", "S", "S"},
        {"B245", "B244", "S", "S"},
        {"B246", "B245", "S", "S"},
        {"C", "B254", "S", "S"}},
       kSource,
       kDest,
       [](CSurface* s, CSurface* d, int offset) { BlitFlip565(s, d, 0, 0, 0, 0, 0, offset); }},
      {"DrawColourMask",
       {{"S", "S", "S", "S"},
        {"B10", "B9", "S", "S"},
        {"B11", "B10", "S", "S"},
        {"B239", "B238", "S", "S"},
        {"B240", "B239", "S", "S"},
        {"B244", "B243", "S", "S"},
        {"B245", "B244", "S", "S"},
        {"B246", "B245", "S", "S"},
        {"C", "B254", "S", "S"}},
       maskColour,
       kDest,
       [](CSurface* s, CSurface* d, int offset) {
         s->DrawColourMask(d, kMaskR, kMaskG, kMaskB, 0, 0, 0, 0, 0, offset);
       }},
      {"DrawAdditiveMask",
       {{"S", "S", "S", "S"},
        {"K0", "K0", "S", "S"},
        {"K0", "K0", "S", "S"},
        {"K14", "K14", "S", "S"},
        {"K15", "K14", "S", "S"},
        {"K15", "K15", "S", "S"},
        {"K15", "K15", "S", "S"},
        {"K15", "K15", "S", "S"},
        {"C", "K15", "S", "S"}},
       maskColour,
       kAddDest,
       [](CSurface* s, CSurface* d, int offset) {
         // The K numbers are (alpha + offset) >> 4: 239 gives 14, 240 gives 15, and 240 at offset
         // -1 is back at 14. K0 adds nothing, and the target's green of 12 is even, so losing the
         // lowest bit does not show either.
         s->DrawAdditiveMask(d, kMaskR, kMaskG, kMaskB, 0, 0, 0, 0, 0, offset);
       }},
  };
}

TEST(BlitThresholdTest, EachBlitterSkipsCopiesAndBlendsAtItsOwnThresholds) {
  for (const ThresholdTable& table : ThresholdTables()) {
    for (std::size_t ai = 0; ai < kAlphaCount; ++ai) {
      for (std::size_t oi = 0; oi < kOffsetCount; ++oi) {
        // New surfaces for each table cell, so an earlier blend can't feed into the next
        // expectation.
        auto source = MakeSurface(1, 1);
        source->Pixels16()[0] = table.source;
        source->Alpha()[0] = static_cast<std::uint8_t>(kAlphas[ai]);
        auto dest = MakeSurface(1, 1, 0, false);
        dest->Pixels16()[0] = table.dest;
        table.draw(source.get(), dest.get(), kOffsets[oi]);
        const std::string outcome = table.outcome[ai][oi];
        std::uint16_t expected = table.dest;
        // Only outcomes longer than one letter carry a number; std::stoi would throw on the empty
        // rest of "S" or "C". "B239" becomes 239.
        const int n = outcome.size() > 1 ? std::stoi(outcome.substr(1)) : 0;
        switch (outcome[0]) {
          case 'C': expected = table.source; break;
          case 'B': expected = Interpolated(table.dest, table.source, n); break;
          case 'A': expected = Added(table.dest, table.source, n); break;
          case 'K': expected = SpreadAdded(table.dest, table.source, n); break;
          default: break;
        }
        EXPECT_EQ(dest->Pixels16()[0], expected)
            << table.name << ": alpha " << kAlphas[ai] << ", offset " << kOffsets[oi] << " should be "
            << outcome;
      }
    }
  }
}

// A pixel that is not the key behaves as alpha 255 plus the offset: -10 leaves 245 and still
// copies, -11 blends with 244, -244 blends with 11, and -245 leaves 10 and draws nothing.
TEST(BlitThresholdTest, KeyedSourcesFadeByTheOffsetAlone) {
  struct Case {
    int offset;
    const char* outcome;
  } cases[] = {{0, "C"},     {-1, "C"},     {-10, "C"},    {-11, "B244"}, {-244, "B11"},
               {-245, "S"}, {-255, "S"},  {-256, "S"}};
  for (const Case& c : cases) {
    auto source = MakeSurface(2, 1);
    source->Pixels16()[0] = kSource;
    source->Alpha()[0] = 255;
    source->Alpha()[1] = 0;  // becomes the key
    source->MakeColourKeyed();
    // Stops here if the conversion did not take place; the checks below would otherwise be testing
    // the ordinary alpha path.
    ASSERT_TRUE(source->IsColourKeyed());
    auto dest = MakeSurface(2, 1, 0, false);
    dest->Pixels16()[0] = kDest;
    dest->Pixels16()[1] = kDest;
    source->Draw(dest.get(), 0, 0, 0, 0, 0, c.offset);
    const std::string outcome = c.outcome;
    std::uint16_t expected = kDest;
    if (outcome == "C") expected = kSource;
    if (outcome[0] == 'B') expected = Interpolated(kDest, kSource, std::stoi(outcome.substr(1)));
    EXPECT_EQ(dest->Pixels16()[0], expected) << "offset " << c.offset;
    EXPECT_EQ(dest->Pixels16()[1], kDest) << "the key is never drawn, offset " << c.offset;
  }
}

// These limits match neither BlitRect nor the flip blit: alpha 10 is already blended, where
// BlitRect skips it, and copying starts at 245, where BlitRect starts at 240.
TEST(BlitThresholdTest, DrawAlphaAtHasItsOwnBands) {
  struct Case {
    int alpha;
    const char* outcome;
  } cases[] = {{9, "S"}, {10, "B10"}, {244, "B244"}, {245, "C"}, {255, "C"}};
  for (const Case& c : cases) {
    auto source = MakeSurface(1, 1);
    source->Pixels16()[0] = kSource;
    source->Alpha()[0] = static_cast<std::uint8_t>(c.alpha);
    auto dest = MakeSurface(1, 1, 0, false);
    dest->Pixels16()[0] = kDest;
    source->DrawAlphaAt(dest.get(), 0, 0);
    const std::string outcome = c.outcome;
    // A blend first gets the source colour here as well and is corrected on the next line.
    std::uint16_t expected = outcome == "S" ? kDest : kSource;
    if (outcome[0] == 'B') expected = Interpolated(kDest, kSource, std::stoi(outcome.substr(1)));
    EXPECT_EQ(dest->Pixels16()[0], expected) << "alpha " << c.alpha;
  }
}

// ---------------------------------------------------------------- blend arithmetic

TEST(BlitBlendTest, HalfAlphaMeetsInTheMiddleFromBothSides) {
  // Green goes from 0 to 63 * 128 >> 8 = 31, and from 63 down by 32 to the same 31. Rounding
  // towards zero instead of down would give 16 and 32 in the second case.
  struct Case {
    const char* name;
    std::uint16_t source;
    std::uint16_t dest;
    std::uint16_t expected;
  } cases[] = {
      {"31 over 0", Rgb565(31, 63, 31), Rgb565(0, 0, 0), Rgb565(15, 31, 15)},
      {"0 over 31", Rgb565(0, 0, 0), Rgb565(31, 63, 31), Rgb565(15, 31, 15)},
  };
  for (const Case& c : cases) {
    auto source = MakeSurface(1, 1);
    source->Pixels16()[0] = c.source;
    source->Alpha()[0] = 128;
    auto dest = MakeSurface(1, 1, 0, false);
    dest->Pixels16()[0] = c.dest;
    source->Draw(dest.get(), 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(dest->Pixels16()[0], c.expected) << c.name;
  }
}

TEST(BlitBlendTest, AdditiveBlitsSaturateEachChannel) {
  auto source = MakeSurface(1, 1);
  source->Pixels16()[0] = Rgb565(31, 63, 20);
  source->Alpha()[0] = 128;
  auto dest = MakeSurface(1, 1, 0, false);
  // Green reaches 40 + 31 = 71, more than its six bits hold. Without a clamp for each channel the
  // excess would carry into red, which is expected to stay at 16.
  dest->Pixels16()[0] = Rgb565(1, 40, 25);
  source->BlitRectAdditive(dest.get(), 0, 0, 0, 0, 0, 0, 0);
  // Blue 25 + 10 saturates at 31, green at 63; red 1 + 15 does not.
  EXPECT_EQ(dest->Pixels16()[0], Rgb565(16, 63, 31));
}

TEST(BlitBlendTest, TheSpreadAddSaturatesWithoutSpilling) {
  // Red and blue would reach 30 + 29 = 59 and stop at 31. Green is halved to 31, stops there too
  // and is doubled back to 62, so this add never yields 63.
  EXPECT_EQ(AddSpread565Saturated(Rgb565(30, 62, 30), Rgb565(31, 63, 31), 15), Rgb565(31, 62, 31));
  EXPECT_EQ(AddSpread565Saturated(Rgb565(0, 0, 0), Rgb565(16, 32, 16), 8), Rgb565(8, 16, 8));
  // Adding black is not quite neutral: green 1 loses its only bit, while full red stays as it is.
  EXPECT_EQ(AddSpread565Saturated(Rgb565(31, 1, 0), Rgb565(0, 0, 0), 15), Rgb565(31, 0, 0));
}

// ---------------------------------------------------------------- placement and states

// Layered rows leave what drawing each layer over the rows in its own pass leaves, one
// pixel at a time: any width (tails of fewer than eight), any number of layers.
TEST(BlitBlendTest, LayeredRowsBlendAsOnePassALayer) {
  struct Case {
    const char* name;
    int width, rows, layers;
  } cases[] = {
      {"one pixel", 1, 1, 1},   {"a tail only", 5, 3, 9},     {"eight", 8, 2, 4},
      {"with a tail", 21, 4, 9}, {"many layers", 19, 3, 20},
  };
  for (const Case& c : cases) {
    // The seed depends only on the case's numbers, so a failure repeats exactly, while the five
    // cases get different data.
    CTestSequence seq(static_cast<std::uint32_t>(c.width * 31 + c.layers));
    const int stride = c.width + 3;  // rows of the block lie apart in their buffers
    std::vector<std::uint16_t> fast(static_cast<std::size_t>(stride) * c.rows);
    for (auto& p : fast) p = static_cast<std::uint16_t>(seq.Next());
    std::vector<std::uint16_t> expected = fast;
    // The spans keep raw pointers into these buffers. Each buffer gets its size before its pointer
    // is taken and must not be resized until BlendWeightedRows565 has returned.
    std::vector<std::vector<std::uint8_t>> weights(static_cast<std::size_t>(c.layers));
    std::vector<WeightedSpan> spans;
    for (int k = 0; k < c.layers; ++k) {
      auto& w = weights[static_cast<std::size_t>(k)];
      w.resize(static_cast<std::size_t>(stride) * c.rows);
      // Mostly clear, some solid, the rest anything.
      for (auto& v : w) {
        const int pick = seq.Below(4);
        // About half of the weights are clear and a quarter solid, so runs that can be skipped or
        // copied turn up beside pixels that need blending.
        v = static_cast<std::uint8_t>(pick < 2 ? 0 : pick == 2 ? 255 : seq.Below(255));
      }
      spans.push_back({w.data(), static_cast<std::uint16_t>(seq.Next()), true});
      for (int row = 0; row < c.rows; ++row)
        for (int i = 0; i < c.width; ++i) {
          const std::size_t at = static_cast<std::size_t>(row) * stride + i;
          if (w[at] == 0) continue;
          // Works on the expected picture as the layers so far have left it, so the order of the
          // spans matters: a solid weight in a later layer hides whatever the earlier ones put
          // there.
          expected[at] = w[at] == 255 ? spans.back().colour : BlendPixel565(expected[at], spans.back().colour, w[at]);
        }
    }
    BlendWeightedRows565(fast.data(), stride, c.width, c.rows, spans.data(), c.layers, stride);
    // Compares the whole buffers, including the three spare entries after each row. A blend of
    // eight that runs past the width is caught there.
    EXPECT_EQ(fast, expected) << c.name;
  }
}

TEST(BlitPlacementTest, AnOpaqueImageCutAtTheLeftShowsItsRightPart) {
  auto source = MakeSurface(20, 10, 0, false);
  // Every pixel has a value of its own, 1000 to 1199, so the check can tell which source pixel
  // arrived and not merely that one did.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) SetPixel(*source, x, y, static_cast<std::uint16_t>(1000 + y * 20 + x));
  auto dest = MakeSurface(30, 12, 0, false);
  source->Draw(dest.get(), -5, 0, 0, 0, 0, 0);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 30; ++x) {
      // Five of the twenty columns are cut, so fifteen remain, 0 to 14, and column x shows source
      // column x + 5. Everything to the right and below keeps the new surface's zero.
      const std::uint16_t expected = (x <= 14 && y < 10) ? 1000 + y * 20 + x + 5 : 0;
      ASSERT_EQ(GetPixel(*dest, x, y), expected) << x << "," << y;
    }
  }
}

TEST(BlitPlacementTest, OpaqueSourcesIgnoreTheOffsetDownToMinus255) {
  for (int offset : {0, -128, -255}) {
    auto source = MakeSurface(2, 2, 0, false);
    for (int i = 0; i < 4; ++i) source->Pixels16()[i] = 77;
    auto dest = MakeSurface(2, 2, 0, false);
    source->Draw(dest.get(), 0, 0, 0, 0, 0, offset);
    EXPECT_EQ(dest->Pixels16()[3], 77) << offset;
  }
  // The contrast: with an alpha buffer, -255 leaves no alpha above zero, so the same call draws
  // nothing.
  auto alpha = MakeSurface(2, 2);
  for (int i = 0; i < 4; ++i) alpha->Pixels16()[i] = 77;
  auto dest = MakeSurface(2, 2, 0, false);
  alpha->Draw(dest.get(), 0, 0, 0, 0, 0, -255);
  EXPECT_EQ(dest->Pixels16()[0], 0);
}

TEST(BlitPlacementTest, BlitRectOfAWholeTurnedSourceLandsWhereDrawPutsIt) {
  for (int rotation : {1, 2}) {
    auto source = MakeSurface(30, 20, rotation, false);  // opaque: Draw takes the flip path
    CTestSequence seq(3);
    // Setting the lowest bit keeps zero out of the source, so a pixel that was drawn can't be
    // mistaken for untouched target. The buffer is filled in stored order, which is enough because
    // both calls read the same source.
    for (int i = 0; i < 600; ++i) source->Pixels16()[i] = static_cast<std::uint16_t>(seq.Next() | 1);
    auto byDraw = MakeSurface(64, 48, rotation, false);
    auto byBlit = MakeSurface(64, 48, rotation, false);
    source->Draw(byDraw.get(), 11, 7, 0, 0, 0, 0);
    source->BlitRect(byBlit.get(), 11, 7, 0, 0, 0, 0, 0);
    EXPECT_EQ(LogicalPixels(*byDraw), LogicalPixels(*byBlit)) << rotation;
    // The comparison above would pass if both paths were wrong in the same way. These two tie the
    // result to the source: its first pixel lands on (11, 7) and its last, (29, 19), on (40, 26).
    EXPECT_EQ(GetPixel(*byDraw, 11, 7), GetPixel(*source, 0, 0)) << rotation;
    EXPECT_EQ(GetPixel(*byDraw, 40, 26), GetPixel(*source, 29, 19)) << rotation;
  }
}

TEST(BlitPlacementTest, ColourMaskPaintsTheExactColourThroughTheMask) {
  auto mask = MakeSurface(2, 1);
  mask->Alpha()[0] = 255;
  mask->Alpha()[1] = 0;
  auto dest = MakeSurface(2, 1, 0, false);
  dest->Pixels16()[0] = 123;
  dest->Pixels16()[1] = 456;
  mask->DrawColourMask(dest.get(), 250, 130, 10, 0, 0, 0, 0, 0, 0);
  // Compared with the packed colour and not a blend, because alpha 255 without an offset must
  // copy; a blend with 255 would fall just short.
  EXPECT_EQ(dest->Pixels16()[0], PackRgb565(250, 130, 10));
  EXPECT_EQ(dest->Pixels16()[1], 456);
}

TEST(BlitPlacementTest, AKeyedSourceCopiesEverythingButTheKey) {
  auto source = MakeSurface(4, 1);
  // 127 and 128 stand on either side of the limit: 128 stays visible and 127 becomes the key.
  // After the conversion there is no partial alpha, so the pixel that had 128 is copied at full
  // strength.
  const std::uint8_t alpha[4] = {255, 10, 128, 127};
  for (int i = 0; i < 4; ++i) {
    source->Pixels16()[i] = static_cast<std::uint16_t>(500 + i);
    source->Alpha()[i] = alpha[i];
  }
  source->MakeColourKeyed();
  auto dest = MakeSurface(4, 1, 0, false);
  source->Draw(dest.get(), 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(dest->Pixels16()[0], 500);
  EXPECT_EQ(dest->Pixels16()[1], 0);
  EXPECT_EQ(dest->Pixels16()[2], 502);
  EXPECT_EQ(dest->Pixels16()[3], 0);
}

TEST(BlitPlacementTest, PartsLargerThanTheSourceAreCutToIt) {
  // The opaque copy and the flip blit never read past the source.
  auto opaque = MakeSurface(3, 2, 0, false);
  auto alpha = MakeSurface(3, 2);
  // Both sources hold the same value, so counting nines in the target counts drawn pixels,
  // whatever their order after a flip.
  for (int i = 0; i < 6; ++i) opaque->Pixels16()[i] = alpha->Pixels16()[i] = 9;
  auto dest = MakeSurface(10, 10, 0, false);
  // Both calls ask for 8 x 7 of a 3 x 2 source and may draw only its six pixels. The second starts
  // at (5, 5), clear of the first, so the two counts add up to 12.
  opaque->Draw(dest.get(), 0, 0, 8, 7, kFlipHorizontal, 0);
  alpha->DrawFlipped(dest.get(), 5, 5, 8, 7, kFlipVertical);
  int drawn = 0;
  for (int i = 0; i < 100; ++i) drawn += dest->Pixels16()[i] == 9;
  EXPECT_EQ(drawn, 12);
  // A source rectangle that starts inside but reaches past the source is cut too.
  auto dest2 = MakeSurface(10, 10, 0, false);
  // Starting at (1, 1) in a 3 x 2 source leaves two columns and one row.
  alpha->BlitRect(dest2.get(), 0, 0, 9, 9, 1, 1, 0);
  drawn = 0;
  for (int i = 0; i < 100; ++i) drawn += dest2->Pixels16()[i] == 9;
  EXPECT_EQ(drawn, 2);
}

TEST(BlitPlacementTest, StretchSamplesInFixedPoint) {
  auto source = MakeSurface(4, 1, 0, false);
  for (int i = 0; i < 4; ++i) source->Pixels16()[i] = static_cast<std::uint16_t>(10 + i);
  auto dest = MakeSurface(6, 1, 0, false);
  // Step 4 / 6 in 8.8 is 170: columns 0, 0, 1, 1, 2, 3.
  source->StretchDraw(dest.get(), 0, 0, 6, 1, 0, 0, 0, 0, 0, 0);
  const std::uint16_t expected[6] = {10, 10, 11, 11, 12, 13};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dest->Pixels16()[i], expected[i]) << i;
  source->StretchDraw(dest.get(), 0, 0, 6, 1, 0, 0, 0, 0, kFlipHorizontal, 0);
  // The flip mirrors the source columns, not the finished row: the steps still run 0, 0, 1, 1, 2,
  // 3 and are counted from the right end. Reversing the unflipped result would give 13, 12, 11,
  // 11, 10, 10 instead.
  const std::uint16_t mirrored[6] = {13, 13, 12, 12, 11, 10};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(dest->Pixels16()[i], mirrored[i]) << i;
}

TEST(BlitPlacementTest, MissingBuffersDrawNothing) {
  // A surface with neither pixels nor alpha, tried on three different drawing calls, one of them
  // with an offset, so that each path meets the missing buffers.
  auto empty = std::make_unique<CSurface>(nullptr);
  auto maskOnly = MakeSurface(2, 2);
  maskOnly->FreePixels();
  auto dest = MakeSurface(2, 2, 0, false);
  for (int i = 0; i < 4; ++i) dest->Pixels16()[i] = 5;
  empty->Draw(dest.get(), 0, 0, 0, 0, 0, 0);
  empty->BlitRect(dest.get(), 0, 0, 0, 0, 0, 0, -3);
  empty->DrawColourMask(dest.get(), 1, 2, 3, 0, 0, 0, 0, 0, 0);
  // Alpha without pixels is enough for a colour mask but not here, where the colours must come
  // from the source.
  maskOnly->Draw(dest.get(), 0, 0, 0, 0, 0, 0);
  maskOnly->BlitRectAdditive(dest.get(), 0, 0, 0, 0, 0, 0, 0);
  // The opposite lack: pixels without alpha. Draw would copy such a source as opaque, but the mask
  // and the additive blit need the alpha and must leave the target alone.
  auto noAlpha = MakeSurface(2, 2, 0, false);
  noAlpha->DrawColourMask(dest.get(), 1, 2, 3, 0, 0, 0, 0, 0, 0);
  noAlpha->BlitRectAdditive(dest.get(), 0, 0, 0, 0, 0, 0, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dest->Pixels16()[i], 5) << i;
}


// ---------------------------------------------------------------- rows against one pixel at a time

// The sub-rectangle blits pixel by pixel in logical terms: the rule each row loop must keep
// whatever runs it skips, copies or blends eight at a time.
struct RectRule {
  const char* name;
  bool additive;
};

std::uint16_t RectPixelRule(const RectRule& rule, std::uint16_t d, std::uint16_t s, int a, int offset) {
  // A lower offset raises the skip limit so that the weight left for blending stays above 10: at
  // -30, alpha 40 is skipped and 41 blends with 11. A positive offset does not lower the limit.
  const int skipMax = std::max(10, 10 - offset);
  // Away from offset 0 the copy starts where alpha plus offset reaches 245. At -30 that would take
  // alpha 275, so nothing is copied; at 20 it starts at 225, which also keeps the blend weight
  // from passing 244.
  const int copyMin = offset == 0 ? 240 : 245 - offset;
  if (a <= skipMax) return d;
  if (a >= copyMin) return s;
  return rule.additive ? Added(d, s, a + offset) : Interpolated(d, s, a + offset);
}

enum class AlphaFill { kBands, kClearRuns, kSolidRuns, kAllClear, kAllSolid, kHalf };

// The two run fills take a value from the sequence only outside their runs, so the number of draws
// depends on the fill. That does no harm as long as callers walk the pixels in the same logical
// order for each rotation.
std::uint8_t AlphaAt(AlphaFill fill, int x, int y, CTestSequence& seq) {
  switch (fill) {
    // Along a row this gives seven clear pixels and then four from the bands, moved by one on each
    // row, so runs begin at changing positions. The next fill does the same with nine solid ones
    // out of thirteen, moved by two.
    case AlphaFill::kClearRuns: return (x + y) % 11 < 7 ? 0 : kAlphaBands[seq.Below(sizeof kAlphaBands)];
    case AlphaFill::kSolidRuns: return (x + 2 * y) % 13 < 9 ? 255 : kAlphaBands[seq.Below(sizeof kAlphaBands)];
    case AlphaFill::kAllClear: return 0;
    case AlphaFill::kAllSolid: return 255;
    case AlphaFill::kHalf: return 128;
    default: return kAlphaBands[seq.Below(sizeof kAlphaBands)];
  }
}

TEST(BlitRowTest, RectBlitsMatchTheRuleForEveryPixel) {
  struct Case {
    const char* name;
    int sourceW, sourceH;  // logical
    int x, y, w, h, sx, sy;
    AlphaFill fill;
  };
  constexpr int kDestW2 = 37, kDestH2 = 23;
  // A width or height of zero stands for the whole source. The 20 wide source at x -13 keeps seven
  // columns. The part of 17 x 6 taken from (20, 8) of a 30 x 12 source has only 10 x 4 pixels to
  // show.
  const Case cases[] = {
      {"one pixel", 1, 1, 3, 3, 0, 0, 0, 0, AlphaFill::kBands},
      {"seven wide", 7, 4, 2, 1, 0, 0, 0, 0, AlphaFill::kBands},
      {"eight wide", 8, 4, 2, 1, 0, 0, 0, 0, AlphaFill::kBands},
      {"nine wide", 9, 5, 2, 1, 0, 0, 0, 0, AlphaFill::kBands},
      {"thirteen wide", 13, 6, 4, 2, 0, 0, 0, 0, AlphaFill::kBands},
      {"sixteen wide", 16, 3, 4, 2, 0, 0, 0, 0, AlphaFill::kBands},
      {"twenty-three wide", 23, 7, 1, 3, 0, 0, 0, 0, AlphaFill::kBands},
      {"clear runs", 21, 9, 3, 2, 0, 0, 0, 0, AlphaFill::kClearRuns},
      {"solid runs", 21, 9, 3, 2, 0, 0, 0, 0, AlphaFill::kSolidRuns},
      {"all clear", 19, 5, 3, 2, 0, 0, 0, 0, AlphaFill::kAllClear},
      {"all solid", 19, 5, 3, 2, 0, 0, 0, 0, AlphaFill::kAllSolid},
      {"all half", 19, 5, 3, 2, 0, 0, 0, 0, AlphaFill::kHalf},
      {"cut at the left", 20, 6, -5, 2, 0, 0, 0, 0, AlphaFill::kBands},
      {"cut at the left to seven", 20, 6, -13, 2, 0, 0, 0, 0, AlphaFill::kBands},
      {"cut at the right", 20, 6, 26, 2, 0, 0, 0, 0, AlphaFill::kBands},
      {"cut at the top", 20, 6, 3, -4, 0, 0, 0, 0, AlphaFill::kBands},
      {"cut at the bottom", 20, 6, 3, 20, 0, 0, 0, 0, AlphaFill::kBands},
      {"wider than the target", 45, 4, -3, 5, 0, 0, 0, 0, AlphaFill::kSolidRuns},
      {"a part inside the source", 30, 12, 5, 4, 11, 5, 9, 3, AlphaFill::kBands},
      {"a part cut by the source", 30, 12, 5, 4, 17, 6, 20, 8, AlphaFill::kClearRuns},
      {"a part from left of the source", 30, 12, 5, 4, 15, 6, -4, 2, AlphaFill::kBands},
  };
  const RectRule rules[] = {{"BlitRect", false}, {"BlitRectAdditive", true}};
  // Covers both copy rules, offsets where solid pixels must blend, and 20, which raises alpha. At
  // -240 only alpha above 250 is drawn, with a weight of 15 at most.
  const int offsets[] = {0, -1, -30, -200, -240, 20};
  for (const Case& c : cases) {
    for (const RectRule& rule : rules) {
      for (int offset : offsets) {
        for (int rotation = 0; rotation <= 2; ++rotation) {
          auto source = MakeSurface(c.sourceW, c.sourceH, rotation);
          // Started again for each combination, and it goes on into the target below, so the three
          // rotations of a case see the same source and target pictures.
          CTestSequence seq(11);
          for (int y = 0; y < c.sourceH; ++y) {
            for (int x = 0; x < c.sourceW; ++x) {
              SetPixel(*source, x, y, static_cast<std::uint16_t>(seq.Next()));
              SetAlpha(*source, x, y, AlphaAt(c.fill, x, y, seq));
            }
          }
          auto dest = MakeSurface(kDestW2, kDestH2, rotation, false);
          for (int y = 0; y < kDestH2; ++y)
            for (int x = 0; x < kDestW2; ++x) SetPixel(*dest, x, y, static_cast<std::uint16_t>(seq.Next()));
          // Filled before the blit because the rule needs the target's old pixels; afterwards they
          // are gone.
          std::vector<std::uint16_t> expected(kDestW2 * kDestH2);
          const int w = c.w == 0 ? c.sourceW : c.w;
          const int h = c.h == 0 ? c.sourceH : c.h;
          for (int y = 0; y < kDestH2; ++y) {
            for (int x = 0; x < kDestW2; ++x) {
              const std::uint16_t d = GetPixel(*dest, x, y);
              const int i = x - c.x, j = y - c.y;
              // A source start left of the picture does not move the rest. With sx -4 and the
              // target at x 5, columns 5 to 8 map to -4 to -1 and stay untouched, and source
              // column 0 lands on column 9.
              const int px = c.sx + i, py = c.sy + j;
              const bool drawn = i >= 0 && i < w && j >= 0 && j < h && px >= 0 && px < c.sourceW && py >= 0 &&
                                 py < c.sourceH;
              expected[y * kDestW2 + x] =
                  drawn ? RectPixelRule(rule, d, GetPixel(*source, px, py), GetAlpha(*source, px, py), offset) : d;
            }
          }
          if (rule.additive) {
            // The raw sizes go in, zeros included, so the blitter's own defaults and cuts are
            // tested and not the ones worked out above.
            source->BlitRectAdditive(dest.get(), c.x, c.y, c.w, c.h, c.sx, c.sy, offset);
          } else {
            source->BlitRect(dest.get(), c.x, c.y, c.w, c.h, c.sx, c.sy, offset);
          }
          // The mismatches are counted and reported once for each combination, with the first
          // position, because a broken row loop would otherwise print hundreds of failures.
          int wrong = 0;
          int first = -1;
          for (int y = 0; y < kDestH2; ++y) {
            for (int x = 0; x < kDestW2; ++x) {
              if (GetPixel(*dest, x, y) == expected[y * kDestW2 + x]) continue;
              if (first < 0) first = y * kDestW2 + x;
              ++wrong;
            }
          }
          EXPECT_EQ(wrong, 0) << c.name << ", " << rule.name << ", offset " << offset << ", rotation " << rotation
                              << ": first wrong pixel at (" << first % kDestW2 << ", " << first / kDestW2 << ")";
        }
      }
    }
  }
}

}  // namespace
