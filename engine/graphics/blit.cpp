/*
 * Draws between in-memory surfaces in software: flipped copies, stretches, sub-rectangles, colour
 * fills through a mask, additive blends and clears, for 565, 555 and 444 pixels and for 24- and
 * 32-bit bytes. An entry point checks formats and the alpha offset, a region function clips the
 * placement, ForEachRow turns the region into linear pixel indices, and a row loop skips, copies
 * or blends. Alpha rules for the 16-bit rows are boiled down to a Thresholds triple beforehand, so
 * one loop serves many rules. Stretching has its own walker, StretchEach, which clips and samples
 * per pixel. Geometry uses the stored (raw) width and height, and nothing is kept between calls.
 */
#include "engine/graphics/blit.h"

#include <algorithm>
#include <cstring>

#include "engine/graphics/pixel_vectors.h"
#include "engine/graphics/surface.h"

namespace {

// At -255 even a fully opaque pixel ends with an effective alpha of 0, so lower offsets cannot
// draw anything and callers return early.
constexpr int kMinAlphaOffset = -255;

// ---------------------------------------------------------------- channel layouts

struct Layout565 {
  // Blue needs no shift because it sits in the lowest bits. kRShift doubles as the layout's
  // identity: Interpolate and PackColour test it to choose their 565 or 555 branch.
  static constexpr int kRShift = 11, kGShift = 5;
  static constexpr int kRMax = 31, kGMax = 63, kBMax = 31;
};
// Bit 15 belongs to no channel; blended results leave it 0.
struct Layout555 {
  static constexpr int kRShift = 10, kGShift = 5;
  static constexpr int kRMax = 31, kGMax = 31, kBMax = 31;
};
// Bits 12 to 15 belong to no channel; blended results leave them 0.
struct Layout444 {
  static constexpr int kRShift = 8, kGShift = 4;
  static constexpr int kRMax = 15, kGMax = 15, kBMax = 15;
};

// d + ((s - d) * a >> 8) with an arithmetic shift equals (d * (256 - a) + s * a) >> 8,
// which never goes negative: 565 runs it on the three channels at once, spread into
// 16-bit lanes of one 64-bit word.
inline std::uint64_t Spread565(std::uint32_t p) {
  // Blue stays at bit 0, green moves from bit 5 to bit 16 and red from bit 11 to bit 32. The
  // largest product, 63 * 256 = 16128, fits a 16-bit lane, so no channel carries into its
  // neighbour.
  return (p & 0x1Fu) | (static_cast<std::uint64_t>(p & 0x7E0u) << 11) |
         (static_cast<std::uint64_t>(p & 0xF800u) << 21);
}
// Undoes the shifts of Spread565: lanes at bits 0, 16 and 32 return to bits 0, 5 and 11.
inline std::uint16_t Pack565(std::uint64_t v) {
  return static_cast<std::uint16_t>((v & 0x1Fu) | ((v >> 11) & 0x7E0u) | ((v >> 21) & 0xF800u));
}
// After the >> 8 in the blend, the fraction bits of one lane lie in the upper half of the lane
// below. This mask keeps just the 5, 6 and 5 channel bits.
constexpr std::uint64_t kLaneMask565 = 0x1Full | (0x3Full << 16) | (0x1Full << 32);

inline std::uint16_t Interpolate565(std::uint16_t d, std::uint16_t s, int a) {
  // Here a must be 0 to 256, or one of the two weights wraps in the unsigned cast. Green 10
  // towards 50 at a = 128 gives (10 * 128 + 50 * 128) >> 8 = 30. Weight 255 does not quite reach
  // the source: 0 towards 31 gives 30, which is why callers copy near full alpha instead of
  // blending.
  const std::uint64_t mixed = (Spread565(d) * static_cast<std::uint32_t>(256 - a) +
                               Spread565(s) * static_cast<std::uint32_t>(a)) >>
                              8;
  return Pack565(mixed & kLaneMask565);
}

template <class L>
inline std::uint16_t Interpolate(std::uint16_t d, std::uint16_t s, int a) {
  // The choice is made at compile time. The other layouts blend channel by channel with signed
  // differences.
  if constexpr (L::kRShift == 11) {
    return Interpolate565(d, s, a);
  } else {
    const int dr = (d >> L::kRShift) & L::kRMax, sr = (s >> L::kRShift) & L::kRMax;
    const int dg = (d >> L::kGShift) & L::kGMax, sg = (s >> L::kGShift) & L::kGMax;
    const int db = d & L::kBMax, sb = s & L::kBMax;
    // The shift rounds downwards for negative differences too: 10 towards 3 at a = 128 is -896 >>
    // 8 = -4, giving 6, the same as (10 * 128 + 3 * 128) >> 8. A division would round towards zero
    // and give 7.
    const int r = (dr + (((sr - dr) * a) >> 8)) & L::kRMax;
    const int g = (dg + (((sg - dg) * a) >> 8)) & L::kGMax;
    const int b = (db + (((sb - db) * a) >> 8)) & L::kBMax;
    return static_cast<std::uint16_t>(r << L::kRShift | g << L::kGShift | b);
  }
}

// d + (s * a >> 8), each channel limited to its maximum.
template <class L>
inline std::uint16_t AddSaturated(std::uint16_t d, std::uint16_t s, int a) {
  // The limit is applied before packing, since an overflowing channel would spill into the next
  // one. Red 20 plus a source of 31 at a = 128 is 20 + 15 = 35, stored as 31.
  const int r = std::min(((d >> L::kRShift) & L::kRMax) + ((((s >> L::kRShift) & L::kRMax) * a) >> 8),
                         L::kRMax);
  const int g = std::min(((d >> L::kGShift) & L::kGMax) + ((((s >> L::kGShift) & L::kGMax) * a) >> 8),
                         L::kGMax);
  const int b = std::min((d & L::kBMax) + (((s & L::kBMax) * a) >> 8), L::kBMax);
  return static_cast<std::uint16_t>(r << L::kRShift | g << L::kGShift | b);
}

// d + (a * s >> 8) - (a * d >> 8).
template <class L>
inline std::uint16_t StretchBlend(std::uint16_t d, std::uint16_t s, int a) {
  // The two products are shifted separately, so the rounding differs from Interpolate. For d = 11,
  // s = 10, a = 128 this gives 11 + 5 - 5 = 11, where Interpolate gives 10. Merging the products
  // would change stretched pixels.
  auto channel = [a](int dc, int sc) { return dc + ((a * sc) >> 8) - ((a * dc) >> 8); };
  const int r = channel((d >> L::kRShift) & L::kRMax, (s >> L::kRShift) & L::kRMax) & L::kRMax;
  const int g = channel((d >> L::kGShift) & L::kGMax, (s >> L::kGShift) & L::kGMax) & L::kGMax;
  const int b = channel(d & L::kBMax, s & L::kBMax) & L::kBMax;
  return static_cast<std::uint16_t>(r << L::kRShift | g << L::kGShift | b);
}

// Compared with a count k, this yields a mask whose first k lanes are true.
constexpr I16x8 kLaneIndex = {0, 1, 2, 3, 4, 5, 6, 7};
// Every lane of a comparison's result true.
inline bool AllLanes(I16x8 mask) {
  // A true lane is all one bits, so the two 64-bit halves ANDed together equal all ones just when
  // no lane is false.
  std::uint64_t half[2];
  std::memcpy(half, &mask, sizeof half);
  return (half[0] & half[1]) == ~std::uint64_t{0};
}

// Interpolation with weights 0 (keep) to 256 (take the source).
inline U16x8 Interpolate565x8(U16x8 d, U16x8 s, U16x8 w) {
  // The weights of a lane add up to 256 and a channel is at most 63, so the sums stay below 65536
  // and 16-bit lanes suffice. A weight above 256 would make iw wrap.
  const U16x8 iw = 256 - w;
  const U16x8 r = ((d >> 11) * iw + (s >> 11) * w) >> 8;
  const U16x8 g = (((d >> 5) & 0x3F) * iw + ((s >> 5) & 0x3F) * w) >> 8;
  const U16x8 b = ((d & 0x1F) * iw + (s & 0x1F) * w) >> 8;
  return (r << 11) | (g << 5) | b;
}

inline U16x8 AddSaturated565x8(U16x8 d, U16x8 s, U16x8 w) {
  // Channels are added in separate lanes, where sums of at most 62 or 126 have room, then limited
  // before they are packed together.
  U16x8 r = (d >> 11) + (((s >> 11) * w) >> 8);
  U16x8 g = ((d >> 5) & 0x3F) + ((((s >> 5) & 0x3F) * w) >> 8);
  U16x8 b = (d & 0x1F) + (((s & 0x1F) * w) >> 8);
  // The expression r - r + 31 builds a vector with 31 in its lanes; Select takes it where the sum
  // went over.
  r = Select(reinterpret_cast<I16x8>(r > 31), r - r + 31, r);
  g = Select(reinterpret_cast<I16x8>(g > 63), g - g + 63, g);
  b = Select(reinterpret_cast<I16x8>(b > 31), b - b + 31, b);
  return (r << 11) | (g << 5) | b;
}

// Function objects, so the row loops inline the blend. The RGB565 ones also blend eight
// pixels at once: skipped lanes keep d, copied lanes take s.
template <class L>
struct InterpolateOp {
  // Has no kEight member, so the row loops blend these layouts one pixel at a time.
  std::uint16_t operator()(std::uint16_t d, std::uint16_t s, int a) const {
    return Interpolate<L>(d, s, a);
  }
};
template <>
struct InterpolateOp<Layout565> {
  // Declaring this constant is what makes BlendsEight true and lets the row loops call Eight.
  static constexpr bool kEight = true;
  std::uint16_t operator()(std::uint16_t d, std::uint16_t s, int a) const {
    return Interpolate565(d, s, a);
  }
  // Takes e, the alpha plus offset of a lane, and turns both special cases into weights: 256
  // reproduces s exactly and 0 reproduces d exactly.
  U16x8 Eight(U16x8 d, U16x8 s, I16x8 e, I16x8 skip, I16x8 copy) const {
    U16x8 w = Select(copy, reinterpret_cast<U16x8>(e - e + 256), reinterpret_cast<U16x8>(e));
    // Skip is applied after copy, so it wins where both hold, matching the scalar loops that test
    // skipMax first. It also replaces negative e values, which would otherwise become huge
    // unsigned weights.
    w = Select(skip, w - w, w);
    return Interpolate565x8(d, s, w);
  }
};
template <class L>
struct AddSaturatedOp {
  std::uint16_t operator()(std::uint16_t d, std::uint16_t s, int a) const {
    return AddSaturated<L>(d, s, a);
  }
};
template <>
struct AddSaturatedOp<Layout565> {
  static constexpr bool kEight = true;
  std::uint16_t operator()(std::uint16_t d, std::uint16_t s, int a) const {
    return AddSaturated<Layout565>(d, s, a);
  }
  // A copied lane cannot be expressed as a weight here, because weight 256 would add the whole
  // source to d. Such lanes take s directly, replacing the destination rather than adding to it,
  // and skip again wins over copy.
  U16x8 Eight(U16x8 d, U16x8 s, I16x8 e, I16x8 skip, I16x8 copy) const {
    const U16x8 w = Select(skip, reinterpret_cast<U16x8>(e - e), reinterpret_cast<U16x8>(e));
    return Select(copy & ~skip, s, AddSaturated565x8(d, s, w));
  }
};

// A type without a kEight member, such as a lambda, fails this test and takes the scalar path
// instead of causing an error.
template <class Blend>
concept BlendsEight = Blend::kEight;

template <class L>
inline std::uint16_t PackColour(int r, int g, int b) {
  // Resolved at compile time by the red shift; the last branch serves 444.
  if constexpr (L::kRShift == 11) {
    return PackRgb565(r, g, b);
  } else if constexpr (L::kRShift == 10) {
    return PackRgb555(r, g, b);
  } else {
    return PackRgb444(r, g, b);
  }
}

inline std::uint8_t InterpolateByte(int d, int s, int a) {
  // Weight 255 falls just short of the source: 0 towards 255 gives 65025 >> 8 = 254. Callers
  // therefore copy the byte at high alpha.
  return static_cast<std::uint8_t>(d + (((s - d) * a) >> 8));
}
inline std::uint8_t ByteBlend(int d, int s, int a) {
  // Dividing by 255 reaches the source exactly at a = 255, and it rounds towards zero: 10 towards
  // 3 at a = 128 gives 10 - 3 = 7, where InterpolateByte gives 6.
  return static_cast<std::uint8_t>(d + (a * (s - d)) / 255);
}

// ---------------------------------------------------------------- thresholds

// Per pixel of alpha a: skipped when a <= skipMax, copied when a >= copyMin, otherwise
// blended with a + offset. Each routine's rule reduces to one such triple.
struct Thresholds {
  // Limits apply to the stored alpha, before the offset is added, so runs of alpha bytes can be
  // compared directly. This one is tested first and wins if the ranges overlap.
  int skipMax;
  // Can exceed 255 when the offset is negative, and then nothing is copied outright.
  int copyMin;
  int offset;
};

constexpr std::uint64_t kByteOnes = 0x0101010101010101ull;

// Every byte of v at most n (0 <= n <= 127).
inline bool AllAtMost(std::uint64_t v, int n) {
  // Adding 127 - n pushes a byte above n into its top bit: for n = 10 it adds 117, so 10 becomes
  // 127 and 11 becomes 128. Bytes of 128 or more are caught by OR-ing in v itself. They may carry
  // into the next byte, but the answer is already false then.
  return (((v + kByteOnes * static_cast<std::uint64_t>(127 - n)) | v) & (kByteOnes * 0x80)) == 0;
}
// Every byte of v at least n (128 <= n <= 255).
inline bool AllAtLeast(std::uint64_t v, int n) { return AllAtMost(~v, 255 - n); }

// One row through an alpha row. kStep is +1, or -1 for a row read from its right end
// (source and alpha then point at the first pixel read and walk backwards).
template <int kStep, class Blend>
inline void AlphaRow16(std::uint16_t* d, const std::uint16_t* s, const std::uint8_t* a, int n,
                       const Thresholds& t, Blend blend) {
  // The destination always advances; kStep applies to source and alpha alone. Forward rows first
  // go in groups of eight, and the scalar loop at the end takes whatever is left.
  int i = 0;
  if constexpr (kStep == 1) {
    // Sprites are mostly fully clear or fully solid: whole runs of eight skip or copy.
    const bool skipRuns = t.skipMax >= 0 && t.skipMax <= 127;
    // The byte tricks hold just for these ranges. Outside them, for instance copyMin = 125 from an
    // offset of 130, the group takes the mixed path below with the same result.
    const bool copyRuns = t.copyMin >= 128 && t.copyMin <= 255;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t v;
      // Going through memcpy permits an alpha address of any alignment.
      std::memcpy(&v, a + i, 8);
      if (skipRuns && AllAtMost(v, t.skipMax)) continue;
      if (copyRuns && AllAtLeast(v, t.copyMin)) {
        std::memcpy(d + i, s + i, 16);
        continue;
      }
      // A group that is neither wholly clear nor wholly solid arrives here, and its lanes or
      // pixels are decided one by one.
      if constexpr (BlendsEight<Blend>) {
        const I16x8 av = LoadAlpha8(a + i);
        // The comparisons use the unshifted alpha, as the scalar loop does; the offset is added
        // just for the blend weight.
        const I16x8 skip = av <= static_cast<std::int16_t>(t.skipMax);
        const I16x8 copy = av >= static_cast<std::int16_t>(t.copyMin);
        Store8(d + i, blend.Eight(Load8(d + i), Load8(s + i), av + static_cast<std::int16_t>(t.offset),
                                  skip, copy));
      } else {
        // For blends without an eight-pixel form. The indexing is plain because kStep is 1 in this
        // branch.
        for (int k = i; k < i + 8; ++k) {
          const int av = a[k];
          if (av <= t.skipMax) continue;
          d[k] = av >= t.copyMin ? s[k] : blend(d[k], s[k], av + t.offset);
        }
      }
    }
    if constexpr (BlendsEight<Blend>) {
      // Sprites are seldom a multiple of eight wide: the last few pixels go as the row's
      // last eight, the lanes already drawn skipped (a skipped lane keeps what d holds).
      if (i < n && n >= 8) {
        // With n = 21 the loop above stops at i = 16, so b = 13 and the last group covers pixels
        // 13 to 20. Lanes 0 to 2 were drawn already.
        const int b = n - 8;
        // Without this mask the overlapping pixels would be blended a second time and look too
        // strong.
        const I16x8 drawn = kLaneIndex < static_cast<std::int16_t>(i - b);
        const I16x8 av = LoadAlpha8(a + b);
        const I16x8 skip = (av <= static_cast<std::int16_t>(t.skipMax)) | drawn;
        // Nothing is left to draw when the lanes are skipped throughout, so the load and store are
        // saved.
        if (!AllLanes(skip)) {
          const I16x8 copy = av >= static_cast<std::int16_t>(t.copyMin);
          Store8(d + b, blend.Eight(Load8(d + b), Load8(s + b), av + static_cast<std::int16_t>(t.offset),
                                    skip, copy));
        }
        // Keeps the scalar loop from drawing the tail again. Rows narrower than eight never come
        // here and are left to that loop.
        i = n;
      }
    }
  }
  // Takes mirrored rows, rows under eight pixels and the remainder for blends without Eight. With
  // kStep = -1, pixel i reads i places to the left of where s and a point.
  for (; i < n; ++i) {
    const int av = a[kStep * i];
    if (av <= t.skipMax) continue;
    const std::uint16_t sv = s[kStep * i];
    d[i] = av >= t.copyMin ? sv : blend(d[i], sv, av + t.offset);
  }
}

// A constant colour painted through an alpha row.
template <int kStep, class Blend>
inline void MaskRow16(std::uint16_t* d, std::uint16_t colour, const std::uint8_t* a, int n,
                      const Thresholds& t, Blend blend) {
  int i = 0;
  // Works as AlphaRow16 does, with the colour in place of source pixels. There is no shortcut for
  // clear or solid runs, and the remainder goes through the scalar loop.
  if constexpr (kStep == 1 && BlendsEight<Blend>) {
    // Adding a scalar to a zero vector puts the colour in all eight lanes.
    const U16x8 colours = U16x8{} + colour;
    for (; i + 8 <= n; i += 8) {
      const I16x8 av = LoadAlpha8(a + i);
      const I16x8 skip = av <= static_cast<std::int16_t>(t.skipMax);
      const I16x8 copy = av >= static_cast<std::int16_t>(t.copyMin);
      Store8(d + i, blend.Eight(Load8(d + i), colours, av + static_cast<std::int16_t>(t.offset), skip, copy));
    }
  }
  for (; i < n; ++i) {
    const int av = a[kStep * i];
    if (av <= t.skipMax) continue;
    d[i] = av >= t.copyMin ? colour : blend(d[i], colour, av + t.offset);
  }
}

// The rule "a = 0 skipped, e = a + offset <= 0 skipped, e >= 255 copied".
Thresholds FullRangeThresholds(int offset) {
  // With offset -55 the triple is {55, 310, -55}: alpha 55 or less vanishes, nothing is copied,
  // and alpha 200 blends at 145. With offset +55 it is {0, 200, 55}, so clear pixels stay clear
  // although their sum would be positive.
  return {std::max(0, -offset), 255 - offset, offset};
}
// The rule "a <= 10 skipped, e <= 10 skipped, e >= 245 copied".
Thresholds RectThresholds(int offset) {
  // Both skip conditions merge into one limit on the stored alpha. Offset -50 gives {60, 295,
  // -50}; offset +50 gives {10, 195, 50}.
  return {std::max(10, 10 - offset), 245 - offset, offset};
}
// Copies from 240 upwards, where RectThresholds(0) would start at 245. The rectangle entry points
// therefore send a zero offset down its own path.
constexpr Thresholds kRectOffsetZero = {10, 240, 0};

// ---------------------------------------------------------------- geometry

// The part of a whole-source placement that lands in dest, in stored terms. Region
// pixel (i, j) is source pixel (srcX + i or its mirror, srcY + j or its mirror) and
// dest pixel (destX + i, destY + j); i0..i1 and j0..j1 are what survives the cut.
struct Region {
  // The size before the cut. It has to stay uncut because mirroring counts back from cols - 1 and
  // rows - 1.
  int srcX = 0, srcY = 0, cols = 0, rows = 0;
  int destX = 0, destY = 0;
  // Half-open ranges, relative to the region and not to either surface.
  int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
};

// Clips against the destination alone; the caller must have kept cols and rows inside the source.
// For a destination 100 wide, destX = -5 with 20 columns leaves 5..20, and destX = 90 leaves
// 0..10. On false nothing is visible and the region must not be walked.
bool CutRegion(const CSurface* dest, Region& r) {
  r.i0 = std::max(0, -r.destX);
  r.i1 = std::min(r.cols, dest->RawWidth() - r.destX);
  r.j0 = std::max(0, -r.destY);
  r.j1 = std::min(r.rows, dest->RawHeight() - r.destY);
  return r.i0 < r.i1 && r.j0 < r.j1;
}

// The flip blit's size rule. A w or h of 0 (or one larger than the source) stands for
// the whole width or height. With turnedSizes the logical top-left w x h of a turned
// source is taken and kept where the whole source would have put it.
bool FlipRegion(const CSurface* source, const CSurface* dest, int x, int y, int w, int h,
                bool turnedSizes, Region& r) {
  const int sw = source->RawWidth();
  const int sh = source->RawHeight();
  // Without turnedSizes the rotation is disregarded, and w and h count stored columns and rows.
  const int rotation = turnedSizes ? source->GetRotation() : 0;
  if (rotation == 1 || rotation == 2) {
    // For a stored 40 x 100 source and a request of w = 30, h = 10, this yields lw = 30 and lh =
    // 10, hence 10 stored columns and 30 stored rows.
    const int lw = (w > 0 && w < sh) ? w : sh;  // logical columns are stored rows
    const int lh = (h > 0 && h < sw) ? h : sw;
    r.cols = lh;
    r.rows = lw;
    // The logical top-left corner lies at a different stored corner per rotation. In the same
    // example rotation 2 starts at column 40 - 10 = 30, and rotation 1 at row 100 - 30 = 70.
    r.srcX = rotation == 2 ? sw - lh : 0;
    r.srcY = rotation == 1 ? sh - lw : 0;
  } else {
    r.cols = (w > 0 && w < sw) ? w : sw;
    r.rows = (h > 0 && h < sh) ? h : sh;
    r.srcX = 0;
    r.srcY = 0;
  }
  // Shifting the destination by the same amount as the source keeps the part where it would lie in
  // a full draw.
  r.destX = x + r.srcX;
  r.destY = y + r.srcY;
  return CutRegion(dest, r);
}

// The whole source at (x, y).
bool WholeRegion(const CSurface* source, const CSurface* dest, int x, int y, Region& r) {
  // Zero sizes select everything, so the rotation would make no difference to the result and is
  // left out.
  return FlipRegion(source, dest, x, y, 0, 0, false, r);
}

// Source rectangle (sx, sy, w, h) to dest (x, y), cut to both surfaces.
bool RectRegion(const CSurface* source, const CSurface* dest, int x, int y, int w, int h, int sx,
                int sy, Region& r) {
  // Just 0 means the full size here. A negative size leaves an empty range below and the function
  // returns false.
  if (w == 0) w = source->RawWidth();
  if (h == 0) h = source->RawHeight();
  // Columns where both the source and the destination pixel exist.
  const int i0 = std::max({0, -sx, -x});
  // With sx = -3, x = -5 and w = 20 the first column kept is 5, which reads source column 2 and
  // writes destination column 0.
  const int i1 = std::min({w, source->RawWidth() - sx, dest->RawWidth() - x});
  const int j0 = std::max({0, -sy, -y});
  const int j1 = std::min({h, source->RawHeight() - sy, dest->RawHeight() - y});
  if (i0 >= i1 || j0 >= j1) return false;
  // srcX and srcY may lie outside the source; adding i0 and j0 brings them inside. The cut assumes
  // unmirrored reading, so regions made here must be walked with flips of 0.
  r.srcX = sx;
  r.srcY = sy;
  r.cols = w;
  r.rows = h;
  r.destX = x;
  r.destY = y;
  r.i0 = i0;
  r.i1 = i1;
  r.j0 = j0;
  r.j1 = j1;
  return true;
}

// Walks the rows of a region: op(destRow, sourceIndex, count) with the linear source index
// of the first pixel read in the row (its right end when mirrored).
template <class Op>
void ForEachRow(const CSurface* source, CSurface* dest, const Region& r, int flips, Op op) {
  const bool mirrorX = (flips & kFlipHorizontal) != 0;
  const bool mirrorY = (flips & kFlipVertical) != 0;
  // Widths serve as row strides, so rows are taken to follow one another without padding.
  const std::size_t sourceWidth = static_cast<std::size_t>(source->RawWidth());
  const std::size_t destWidth = static_cast<std::size_t>(dest->RawWidth());
  const int n = r.i1 - r.i0;
  // With cols = 20 and i0 = 5 a mirrored row begins at column 14. The callback must step leftwards
  // from there itself, while vertical mirroring is finished in this function.
  const int firstCol = r.srcX + (mirrorX ? r.cols - 1 - r.i0 : r.i0);
  for (int j = r.j0; j < r.j1; ++j) {
    const int srcRow = r.srcY + (mirrorY ? r.rows - 1 - j : j);
    // Both indices count pixels. Byte-layout callbacks multiply them by the bytes per pixel.
    const std::size_t destIndex =
        static_cast<std::size_t>(r.destY + j) * destWidth + static_cast<std::size_t>(r.destX + r.i0);
    op(destIndex, static_cast<std::size_t>(srcRow) * sourceWidth + firstCol, n);
  }
}

bool Has16BitPair(CSurface* source, CSurface* dest) {
  // Checks the pixel size but not which 16-bit layout is stored; that follows from the entry point
  // the caller picks. An alpha plane is not required here.
  return source->Pixels() != nullptr && dest->Pixels() != nullptr && source->BytesPerPixel() == 2 &&
         dest->BytesPerPixel() == 2;
}

// ---------------------------------------------------------------- 16-bit families

template <class L>
void BlitFlipAlpha16(CSurface* source, CSurface* dest, const Region& r, int flips, int alphaOffset) {
  // The source index serves the alpha plane too, which holds one byte per pixel in the same stored
  // order.
  const Thresholds t = FullRangeThresholds(alphaOffset);
  const std::uint16_t* s = source->Pixels16();
  const std::uint8_t* a = source->Alpha();
  std::uint16_t* d = dest->Pixels16();
  // Being a lambda it has no kEight, so forward rows still skip and copy whole runs, but mixed
  // groups blend pixel by pixel.
  auto blend = [](std::uint16_t dv, std::uint16_t sv, int e) { return Interpolate<L>(dv, sv, e); };
  // The direction is a template argument, so it is settled once per call instead of inside the
  // pixel loop.
  if (flips & kFlipHorizontal) {
    ForEachRow(source, dest, r, flips, [&](std::size_t di, std::size_t si, int n) {
      AlphaRow16<-1>(d + di, s + si, a + si, n, t, blend);
    });
  } else {
    ForEachRow(source, dest, r, flips, [&](std::size_t di, std::size_t si, int n) {
      AlphaRow16<1>(d + di, s + si, a + si, n, t, blend);
    });
  }
}

template <class L>
void BlitFlip16(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                int alphaOffset, bool turnedSizes, bool allowVerticalFlip) {
  if (source->Pixels() == nullptr || alphaOffset < kMinAlphaOffset) return;
  // A source with no alpha plane is copied as it is. This path takes no alpha offset, uses turned
  // sizes regardless of turnedSizes, and comes before the vertical-flip test.
  if (source->Alpha() == nullptr) {
    CopyTurned16(source, dest, x, y, w, h, flips);
    return;
  }
  if (!Has16BitPair(source, dest)) return;
  // Layouts that do not take vertical flips draw nothing when one is asked for.
  if (!allowVerticalFlip && (flips & kFlipVertical)) return;
  Region r;
  if (!FlipRegion(source, dest, x, y, w, h, turnedSizes, r)) return;
  BlitFlipAlpha16<L>(source, dest, r, flips, alphaOffset);
}

template <class L>
void FillMask16(CSurface* source, CSurface* dest, int r8, int g8, int b8, int x, int y, int flips,
                int alphaOffset) {
  // Just the alpha plane of the source is read, so its colour pixels may be absent. Four-byte
  // sources are turned away because their alpha is not a separate one-byte plane.
  if (source->Alpha() == nullptr || dest->Pixels() == nullptr || dest->BytesPerPixel() != 2 ||
      source->BytesPerPixel() == 4)
    return;
  Region r;
  if (!WholeRegion(source, dest, x, y, r)) return;
  // The minimum offset is tested by the public wrappers, not here.
  const Thresholds t = FullRangeThresholds(alphaOffset);
  const std::uint16_t colour = PackColour<L>(r8, g8, b8);
  const std::uint8_t* a = source->Alpha();
  std::uint16_t* d = dest->Pixels16();
  auto blend = [](std::uint16_t dv, std::uint16_t sv, int e) { return Interpolate<L>(dv, sv, e); };
  if (flips & kFlipHorizontal) {
    ForEachRow(source, dest, r, flips, [&](std::size_t di, std::size_t si, int n) {
      MaskRow16<-1>(d + di, colour, a + si, n, t, blend);
    });
  } else {
    ForEachRow(source, dest, r, flips, [&](std::size_t di, std::size_t si, int n) {
      MaskRow16<1>(d + di, colour, a + si, n, t, blend);
    });
  }
}

// Sub-rectangles through the alpha plane with one threshold triple and one blend.
template <class Blend>
void RectAlpha16(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                 const Thresholds& t, Blend blend) {
  if (!Has16BitPair(source, dest) || source->Alpha() == nullptr) return;
  Region r;
  if (!RectRegion(source, dest, x, y, w, h, sx, sy, r)) return;
  const std::uint16_t* s = source->Pixels16();
  const std::uint8_t* a = source->Alpha();
  std::uint16_t* d = dest->Pixels16();
  // Flips must be 0, as RectRegion clips for unmirrored reading.
  ForEachRow(source, dest, r, 0, [&](std::size_t di, std::size_t si, int n) {
    AlphaRow16<1>(d + di, s + si, a + si, n, t, blend);
  });
}

// The stretch's walk for every layout: clip, step in 8 fraction bits, flip, and skip
// what falls outside the source or is transparent; plot(dest index, source index,
// effective alpha) for the rest. Indices count pixels in stored order.
template <class AlphaAt, class Plot>
void StretchEach(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                 int flips, int alphaOffset, AlphaAt alphaAt, Plot plot) {
  // A size of 0 falls back to the source's size, for the drawn rectangle as well as for the one
  // read.
  if (w == 0) w = source->RawWidth();
  if (h == 0) h = source->RawHeight();
  if (sw == 0) sw = source->RawWidth();
  if (sh == 0) sh = source->RawHeight();
  if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
  const int destW = dest->RawWidth();
  const int destH = dest->RawHeight();
  if (x >= destW || y >= destH || x + w < 0 || y + h < 0) return;
  // The step is sw * 256 / w, rounded down. Stretching 10 pixels to 20 gives 40960 / 320 = 128,
  // half a source pixel. Rounding down keeps the last column below sw: for 10 to 3 the step is 853
  // and column 2 reads 1706 >> 8 = 6.
  const std::int64_t stepX = (static_cast<std::int64_t>(sw) << 12) / (static_cast<std::int64_t>(w) << 4);
  const std::int64_t stepY = (static_cast<std::int64_t>(sh) << 12) / (static_cast<std::int64_t>(h) << 4);
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + w, destW);
  const int y1 = std::min(y + h, destH);
  // Accounts for columns cut off at the left: with x = -4 and a step of 128 the offset is 512, so
  // drawing begins at source column 2 and the image does not slide.
  const std::int64_t offsetX = (x0 - x) * stepX;
  const std::int64_t offsetY = (y0 - y) * stepY;
  const int sourceW = source->RawWidth();
  const int sourceH = source->RawHeight();
  for (int j = 0; j < y1 - y0; ++j) {
    int row = static_cast<int>((offsetY + j * stepY) >> 8);
    // Mirrors within the chosen source rectangle, hence sh and not the surface height. Columns do
    // likewise with sw.
    if (flips & kFlipVertical) row = sh - row - 1;
    const int srcRow = sy + row;
    if (srcRow < 0 || srcRow >= sourceH) continue;  // a source rectangle beyond the source
    const std::size_t destBase = static_cast<std::size_t>(y0 + j) * destW + x0;
    const std::size_t srcBase = static_cast<std::size_t>(srcRow) * sourceW;
    for (int i = 0; i < x1 - x0; ++i) {
      int col = static_cast<int>((offsetX + i * stepX) >> 8);
      if (flips & kFlipHorizontal) col = sw - col - 1;
      const int srcCol = sx + col;
      // Must come before alphaAt, which reads memory at the computed index.
      if (srcCol < 0 || srcCol >= sourceW) continue;
      const std::size_t si = srcBase + srcCol;
      const int av = alphaAt(si);
      // Tested apart from e, so a positive offset cannot make a clear pixel visible.
      if (av == 0) continue;
      const int e = av + alphaOffset;
      if (e <= 0) continue;
      // e is at least 1 but may exceed 255, so plot has to treat high values as a plain copy.
      plot(destBase + i, si, e);
    }
  }
}

template <class L>
void BlitStretch16(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                   int sw, int sh, int flips, int alphaOffset) {
  if (!Has16BitPair(source, dest) || alphaOffset < kMinAlphaOffset) return;
  const std::uint16_t* s = source->Pixels16();
  const std::uint8_t* a = source->Alpha();
  std::uint16_t* d = dest->Pixels16();
  // Without an alpha plane pixels count as 255, and the offset alone decides how strongly they
  // show.
  StretchEach(
      source, dest, x, y, w, h, sx, sy, sw, sh, flips, alphaOffset,
      [a](std::size_t si) { return a != nullptr ? static_cast<int>(a[si]) : 255; },
      [s, d](std::size_t di, std::size_t si, int e) { d[di] = e >= 255 ? s[si] : StretchBlend<L>(d[di], s[si], e); });
}

// ---------------------------------------------------------------- byte families

// Alpha of a byte-layout source pixel: the fourth byte, the plane, or opaque.
inline int ByteAlpha(const CSurface* source, const std::uint8_t* alpha, std::size_t index) {
  // For four-byte pixels, alpha is indexed as interleaved data, four bytes apart, and must not be
  // null. Otherwise it is a plane with one byte per pixel, and null means opaque.
  if (source->BytesPerPixel() == 4) return alpha[index * 4 + 3];
  return alpha != nullptr ? alpha[index] : 255;
}

bool HasBytePair(CSurface* source, CSurface* dest) {
  // Sizes must match because one byte count scales both the source and the destination index.
  return source->Pixels() != nullptr && dest->Pixels() != nullptr &&
         source->BytesPerPixel() >= 3 && source->BytesPerPixel() == dest->BytesPerPixel();
}

void BlitFlipBytes(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                   int alphaOffset) {
  // Any flip at all means nothing is drawn here.
  if (!HasBytePair(source, dest) || alphaOffset < kMinAlphaOffset || flips != 0) return;
  Region r;
  if (!FlipRegion(source, dest, x, y, w, h, false, r)) return;
  const int bpp = source->BytesPerPixel();
  const std::uint8_t* s = source->Pixels();
  const std::uint8_t* alpha = source->Alpha();
  std::uint8_t* d = dest->Pixels();
  ForEachRow(source, dest, r, 0, [&](std::size_t di, std::size_t si, int n) {
    for (int i = 0; i < n; ++i) {
      const int av = ByteAlpha(source, alpha, si + i);
      const int e = av + alphaOffset;
      // Both the stored alpha and the sum must exceed 8, so a positive offset does not bring out
      // nearly clear pixels. Alpha 200 with offset 50 gives 250, which is above 246 and copied.
      if (av <= 8 || e <= 8) continue;
      const std::uint8_t* sp = s + (si + i) * bpp;
      std::uint8_t* dp = d + (di + i) * bpp;
      // Just three bytes are written; the fourth byte of a 32-bit destination keeps its value.
      for (int c = 0; c < 3; ++c) dp[c] = e > 246 ? sp[c] : InterpolateByte(dp[c], sp[c], e);
    }
  });
}

void BlitStretchBytes(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                      int sw, int sh, int flips, int alphaOffset) {
  if (!HasBytePair(source, dest) || alphaOffset < kMinAlphaOffset) return;
  const int bpp = source->BytesPerPixel();
  const std::uint8_t* alpha = source->Alpha();
  const std::uint8_t* s = source->Pixels();
  std::uint8_t* d = dest->Pixels();
  StretchEach(
      source, dest, x, y, w, h, sx, sy, sw, sh, flips, alphaOffset,
      [source, alpha](std::size_t si) { return ByteAlpha(source, alpha, si); },
      [s, d, bpp](std::size_t di, std::size_t si, int e) {
        const std::uint8_t* sp = s + si * bpp;
        std::uint8_t* dp = d + di * bpp;
        // The copy also covers sums above 255, for which ByteBlend would overshoot the source.
        for (int c = 0; c < 3; ++c) dp[c] = e > 254 ? sp[c] : ByteBlend(dp[c], sp[c], e);
      });
}

void FillMaskBytes(CSurface* source, CSurface* dest, int r8, int g8, int b8, int x, int y,
                   int flips, int alphaOffset) {
  if (source->Alpha() == nullptr || dest->Pixels() == nullptr || dest->BytesPerPixel() < 3)
    return;
  // Four-byte masks are additionally required to have pixels.
  if (source->BytesPerPixel() == 4 && source->Pixels() == nullptr) return;
  Region r;
  if (!WholeRegion(source, dest, x, y, r)) return;
  // The destination's pixel size, which may differ from the mask's; ByteAlpha looks up the latter
  // by itself.
  const int bpp = dest->BytesPerPixel();
  // Ordered as the bytes lie in memory: blue, green, red.
  const std::uint8_t colour[3] = {static_cast<std::uint8_t>(b8), static_cast<std::uint8_t>(g8),
                                  static_cast<std::uint8_t>(r8)};
  const std::uint8_t* alpha = source->Alpha();
  std::uint8_t* d = dest->Pixels();
  const int step = (flips & kFlipHorizontal) ? -1 : 1;
  ForEachRow(source, dest, r, flips, [&](std::size_t di, std::size_t si, int n) {
    for (int i = 0; i < n; ++i) {
      // si is the right end of a mirrored row. The signed step is converted to unsigned, and the
      // wrapped sum still lands on the index i places to the left.
      const int m = ByteAlpha(source, alpha, si + static_cast<std::ptrdiff_t>(step) * i);
      if (m == 0) continue;
      // Limiting the sum to 255 lets the equality test below stand for full strength.
      const int e = std::min(m + alphaOffset, 255);
      if (e <= 0) continue;
      std::uint8_t* dp = d + (di + i) * bpp;
      for (int c = 0; c < 3; ++c) dp[c] = e == 255 ? colour[c] : InterpolateByte(dp[c], colour[c], e);
    }
  });
}

void BlendAtBytes(CSurface* source, CSurface* dest, int x, int y) {
  if (!HasBytePair(source, dest) || source->Alpha() == nullptr) return;
  Region r;
  if (!WholeRegion(source, dest, x, y, r)) return;
  const int bpp = source->BytesPerPixel();
  const std::uint8_t* alpha = source->Alpha();
  ForEachRow(source, dest, r, 0, [&](std::size_t di, std::size_t si, int n) {
    for (int i = 0; i < n; ++i) {
      const int av = ByteAlpha(source, alpha, si + i);
      // Fixed limits without an offset: up to 8 is skipped, 247 and above is copied, and the
      // fourth byte is again left alone.
      if (av <= 8) continue;
      const std::uint8_t* sp = source->Pixels() + (si + i) * bpp;
      std::uint8_t* dp = dest->Pixels() + (di + i) * bpp;
      for (int c = 0; c < 3; ++c) dp[c] = av >= 247 ? sp[c] : InterpolateByte(dp[c], sp[c], av);
    }
  });
}

}  // namespace

// ---------------------------------------------------------------- flip blits

void BlitFlip565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                 int alphaOffset) {
  // The one flip blit that honours rotated sizes and vertical flips on the alpha path.
  BlitFlip16<Layout565>(source, dest, x, y, w, h, flips, alphaOffset, true, true);
}

void BlitFlip555(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                 int alphaOffset) {
  // Sizes count stored columns and rows, and a vertical flip is refused when the source has an
  // alpha plane.
  BlitFlip16<Layout555>(source, dest, x, y, w, h, flips, alphaOffset, false, false);
}

void BlitFlip444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                 int alphaOffset) {
  BlitFlip16<Layout444>(source, dest, x, y, w, h, flips, alphaOffset, false, false);
}

void BlitFlip24(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                int alphaOffset) {
  // The 24- and 32-bit versions share one routine, which takes the pixel size from the surfaces.
  BlitFlipBytes(source, dest, x, y, w, h, flips, alphaOffset);
}

void BlitFlip32(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips,
                int alphaOffset) {
  BlitFlipBytes(source, dest, x, y, w, h, flips, alphaOffset);
}

void CopyTurned16(CSurface* source, CSurface* dest, int x, int y, int w, int h, int flips) {
  if (!Has16BitPair(source, dest)) return;
  Region r;
  // Sizes follow the source's rotation here for whichever layout calls, since pixels move as whole
  // 16-bit values.
  if (!FlipRegion(source, dest, x, y, w, h, true, r)) return;
  const std::uint16_t* s = source->Pixels16();
  std::uint16_t* d = dest->Pixels16();
  if (flips & kFlipHorizontal) {
    ForEachRow(source, dest, r, flips, [&](std::size_t di, std::size_t si, int n) {
      const std::uint16_t* from = s + si;
      std::uint16_t* to = d + di;
      // from points at the rightmost pixel of the row, so the index runs downwards.
      for (int i = 0; i < n; ++i) to[i] = from[-i];
    });
  } else {
    ForEachRow(source, dest, r, flips, [&](std::size_t di, std::size_t si, int n) {
      // Rows are copied with memcpy, so the source and destination memory must not overlap.
      std::memcpy(d + di, s + si, static_cast<std::size_t>(n) * 2);
    });
  }
}

// ---------------------------------------------------------------- stretch

void BlitStretch565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                    int sw, int sh, int flips, int alphaOffset) {
  BlitStretch16<Layout565>(source, dest, x, y, w, h, sx, sy, sw, sh, flips, alphaOffset);
}
void BlitStretch555(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                    int sw, int sh, int flips, int alphaOffset) {
  BlitStretch16<Layout555>(source, dest, x, y, w, h, sx, sy, sw, sh, flips, alphaOffset);
}
void BlitStretch444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                    int sw, int sh, int flips, int alphaOffset) {
  BlitStretch16<Layout444>(source, dest, x, y, w, h, sx, sy, sw, sh, flips, alphaOffset);
}
void BlitStretch24(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                   int sw, int sh, int flips, int alphaOffset) {
  // The stretch also reads the pixel size from the surfaces, so this and the 32-bit version run
  // the same code.
  BlitStretchBytes(source, dest, x, y, w, h, sx, sy, sw, sh, flips, alphaOffset);
}
void BlitStretch32(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                   int sw, int sh, int flips, int alphaOffset) {
  BlitStretchBytes(source, dest, x, y, w, h, sx, sy, sw, sh, flips, alphaOffset);
}

// ---------------------------------------------------------------- fills through a mask

void FillMask565(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                 int alphaOffset) {
  if (alphaOffset < kMinAlphaOffset) return;
  // A colour-keyed source marks its shape by the key and not by alpha. The keyed fill has no flips
  // parameter, so it is drawn unmirrored.
  if (source->IsColourKeyed()) {
    FillMaskKeyed565(source, dest, r, g, b, x, y, alphaOffset);
    return;
  }
  FillMask16<Layout565>(source, dest, r, g, b, x, y, flips, alphaOffset);
}

void FillMask555(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                 int alphaOffset) {
  // A vertical flip draws nothing in this layout, and likewise in 444.
  if (alphaOffset < kMinAlphaOffset || (flips & kFlipVertical)) return;
  FillMask16<Layout555>(source, dest, r, g, b, x, y, flips, alphaOffset);
}

void FillMask444(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                 int alphaOffset) {
  if (alphaOffset < kMinAlphaOffset || (flips & kFlipVertical)) return;
  FillMask16<Layout444>(source, dest, r, g, b, x, y, flips, alphaOffset);
}

void FillMask24(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                int alphaOffset) {
  // The offset is tested here because FillMaskBytes does not do so itself.
  if (alphaOffset < kMinAlphaOffset) return;
  FillMaskBytes(source, dest, r, g, b, x, y, flips, alphaOffset);
}

void FillMask32(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y, int flips,
                int alphaOffset) {
  if (alphaOffset < kMinAlphaOffset) return;
  FillMaskBytes(source, dest, r, g, b, x, y, flips, alphaOffset);
}

void FillMaskKeyed565(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                      int alphaOffset) {
  if (!Has16BitPair(source, dest)) return;
  // Pixels have no alpha of their own, so they count as 255 and share one strength: offset -100
  // gives 155 for the whole image.
  const int e = alphaOffset + 255;
  if (e <= 0) return;
  Region reg;
  if (!WholeRegion(source, dest, x, y, reg)) return;
  const std::uint16_t colour = PackRgb565(r, g, b);
  const std::uint16_t key = source->KeyColour();
  const std::uint16_t* s = source->Pixels16();
  std::uint16_t* d = dest->Pixels16();
  ForEachRow(source, dest, reg, 0, [&](std::size_t di, std::size_t si, int n) {
    for (int i = 0; i < n; ++i) {
      // Source colours matter just for this comparison; the written value comes from the fill
      // colour.
      if (s[si + i] == key) continue;
      d[di + i] = e >= 245 ? colour : Interpolate565(d[di + i], colour, e);
    }
  });
}

std::uint16_t AddSpread565Saturated(std::uint16_t pixel, std::uint16_t colour, int k) {
  // Blue in bits 0-4, green's top five bits in 10-14, red in 20-24; bits 5, 15 and 25
  // catch each channel's overflow.
  auto spread = [](std::uint32_t p) {
    // Channels sit ten bits apart. Green gives up its lowest bit to become five bits wide, and the
    // result always has that bit at 0.
    return (p & 0x1Fu) | (((p >> 6) & 0x1Fu) << 10) | (((p >> 11) & 0x1Fu) << 20);
  };
  // k counts sixteenths, up to 16. A product of at most 31 * 16 = 496 stays inside its ten bits.
  // Fraction bits from the lane above fall on bits 6 to 9 of a lane, clear of its overflow bit.
  std::uint32_t sum = spread(pixel) + ((spread(colour) * static_cast<std::uint32_t>(k)) >> 4);
  // Blue 20 plus 31 * 8 / 16 = 15 is 35, which sets bit 5; filling the low bits yields 31. The
  // overflow bit itself is dropped in packing.
  if (sum & (1u << 5)) sum |= 0x1Fu;
  if (sum & (1u << 15)) sum |= 0x1Fu << 10;
  if (sum & (1u << 25)) sum |= 0x1Fu << 20;
  return static_cast<std::uint16_t>((sum & 0x1Fu) | (((sum >> 10) & 0x1Fu) << 6) |
                                    (((sum >> 20) & 0x1Fu) << 11));
}

void FillMaskAdditive565(CSurface* source, CSurface* dest, int r, int g, int b, int x, int y,
                         int flips, int alphaOffset) {
  if (alphaOffset < kMinAlphaOffset || source->Alpha() == nullptr || source->BytesPerPixel() == 4 ||
      dest->Pixels() == nullptr || dest->BytesPerPixel() != 2)
    return;
  Region reg;
  if (!WholeRegion(source, dest, x, y, reg)) return;
  const std::uint16_t colour = PackRgb565(r, g, b);
  const std::uint8_t* a = source->Alpha();
  std::uint16_t* d = dest->Pixels16();
  const std::ptrdiff_t step = (flips & kFlipHorizontal) ? -1 : 1;
  ForEachRow(source, dest, reg, flips, [&](std::size_t di, std::size_t si, int n) {
    for (int i = 0; i < n; ++i) {
      const int m = a[si + step * i];
      const int e = m + alphaOffset;
      // Clear mask pixels are skipped before a positive offset can act on them.
      if (m == 0 || e <= 0) continue;
      // Strength falls to sixteenths: e = 128 gives 8, and e below 16 adds nothing. Full strength
      // replaces the pixel with the colour instead of adding it.
      d[di + i] = e > 254 ? colour : AddSpread565Saturated(d[di + i], colour, e >> 4);
    }
  });
}

void FillMaskAdditive555(CSurface*, CSurface*, int, int, int, int, int, int, int) {}
void FillMaskAdditive444(CSurface*, CSurface*, int, int, int, int, int, int, int) {}
void FillMaskAdditive24(CSurface*, CSurface*, int, int, int, int, int, int, int) {}
void FillMaskAdditive32(CSurface*, CSurface*, int, int, int, int, int, int, int) {}

// ---------------------------------------------------------------- sub-rectangles

void BlitRectGlobalAlpha565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                            int sy, int alphaOffset) {
  if (source->Pixels() == nullptr || alphaOffset < kMinAlphaOffset) return;
  // Zero offset uses the fixed thresholds and also allows a source without alpha, which is then
  // copied opaque.
  if (alphaOffset == 0) {
    BlitRectAlpha565(source, dest, x, y, w, h, sx, sy);
    return;
  }
  RectAlpha16(source, dest, x, y, w, h, sx, sy, RectThresholds(alphaOffset), InterpolateOp<Layout565>());
}

void BlitRectAlpha565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy) {
  if (source->Alpha() == nullptr) {
    BlitRectOpaque565(source, dest, x, y, w, h, sx, sy);
    return;
  }
  RectAlpha16(source, dest, x, y, w, h, sx, sy, kRectOffsetZero, InterpolateOp<Layout565>());
}

void BlitRectOpaque565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy) {
  if (!Has16BitPair(source, dest)) return;
  Region r;
  if (!RectRegion(source, dest, x, y, w, h, sx, sy, r)) return;
  const std::uint16_t* s = source->Pixels16();
  std::uint16_t* d = dest->Pixels16();
  // Whole rows are moved regardless of alpha or key, once clipping has left a non-empty region.
  ForEachRow(source, dest, r, 0, [&](std::size_t di, std::size_t si, int n) {
    std::memcpy(d + di, s + si, static_cast<std::size_t>(n) * 2);
  });
}

void BlitRectGlobalAlpha444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                            int sy, int alphaOffset) {
  if (source->Pixels() == nullptr || source->Alpha() == nullptr || alphaOffset < kMinAlphaOffset)
    return;
  // Unlike the 565 version, the 444 pair has no opaque fallback: an alpha plane is required.
  if (alphaOffset == 0) {
    BlitRectAlpha444(source, dest, x, y, w, h, sx, sy);
    return;
  }
  RectAlpha16(source, dest, x, y, w, h, sx, sy, RectThresholds(alphaOffset),
              InterpolateOp<Layout444>());
}

void BlitRectAlpha444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy) {
  RectAlpha16(source, dest, x, y, w, h, sx, sy, kRectOffsetZero, InterpolateOp<Layout444>());
}

void BlitRectKeyed(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx, int sy,
                   int alphaOffset) {
  if (alphaOffset < kMinAlphaOffset) return;
  if (alphaOffset == 0) {
    BlitRectKeyedOpaque(source, dest, x, y, w, h, sx, sy);
    return;
  }
  const int e = alphaOffset + 255;
  // Sums of 10 or less draw nothing, so an offset of -245 is already invisible while -244 blends
  // faintly.
  if (e <= 10 || !Has16BitPair(source, dest)) return;
  Region r;
  if (!RectRegion(source, dest, x, y, w, h, sx, sy, r)) return;
  const std::uint16_t key = source->KeyColour();
  const std::uint16_t* s = source->Pixels16();
  std::uint16_t* d = dest->Pixels16();
  ForEachRow(source, dest, r, 0, [&](std::size_t di, std::size_t si, int n) {
    for (int i = 0; i < n; ++i) {
      const std::uint16_t sv = s[si + i];
      if (sv == key) continue;
      // From 245 up, that is from offset -10, the pixel is copied. What reaches the blend lies
      // between 11 and 244, within its weight range.
      d[di + i] = e >= 245 ? sv : Interpolate565(d[di + i], sv, e);
    }
  });
}

void BlitRectKeyedOpaque(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                         int sy) {
  if (!Has16BitPair(source, dest)) return;
  Region r;
  if (!RectRegion(source, dest, x, y, w, h, sx, sy, r)) return;
  const std::uint16_t key = source->KeyColour();
  const std::uint16_t* s = source->Pixels16();
  std::uint16_t* d = dest->Pixels16();
  ForEachRow(source, dest, r, 0, [&](std::size_t di, std::size_t si, int n) {
    for (int i = 0; i < n; ++i) {
      // The key must match the stored pixel exactly, in all 16 bits.
      if (s[si + i] != key) d[di + i] = s[si + i];
    }
  });
}

void BlitRectAdditive565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                         int sy, int alphaOffset) {
  if (source->Pixels() == nullptr || source->Alpha() == nullptr || alphaOffset < kMinAlphaOffset)
    return;
  if (alphaOffset == 0) {
    BlitRectAdditiveAlpha565(source, dest, x, y, w, h, sx, sy);
    return;
  }
  // Adds the source scaled by its alpha, but alpha at or above the copy limit replaces the
  // destination, as AddSaturatedOp does for copied pixels.
  RectAlpha16(source, dest, x, y, w, h, sx, sy, RectThresholds(alphaOffset),
              AddSaturatedOp<Layout565>());
}

void BlitRectAdditiveAlpha565(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                              int sy) {
  RectAlpha16(source, dest, x, y, w, h, sx, sy, kRectOffsetZero, AddSaturatedOp<Layout565>());
}

void BlitRectAdditive444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                         int sy, int alphaOffset) {
  if (source->Pixels() == nullptr || source->Alpha() == nullptr || alphaOffset < kMinAlphaOffset)
    return;
  // As in 565, the zero offset takes the fixed triple that copies from 240.
  if (alphaOffset == 0) {
    BlitRectAdditiveAlpha444(source, dest, x, y, w, h, sx, sy);
    return;
  }
  RectAlpha16(source, dest, x, y, w, h, sx, sy, RectThresholds(alphaOffset),
              AddSaturatedOp<Layout444>());
}

void BlitRectAdditiveAlpha444(CSurface* source, CSurface* dest, int x, int y, int w, int h, int sx,
                              int sy) {
  RectAlpha16(source, dest, x, y, w, h, sx, sy, kRectOffsetZero, AddSaturatedOp<Layout444>());
}

// ---------------------------------------------------------------- whole images through alpha

void BlendAt565(CSurface* source, CSurface* dest, int x, int y) {
  if (!Has16BitPair(source, dest) || source->Alpha() == nullptr) return;
  Region r;
  if (!WholeRegion(source, dest, x, y, r)) return;
  // Slightly different limits from the rectangle blits: alpha 10 is already blended here, and
  // copying starts at 245.
  const Thresholds t = {9, 245, 0};
  const std::uint16_t* s = source->Pixels16();
  const std::uint8_t* a = source->Alpha();
  std::uint16_t* d = dest->Pixels16();
  ForEachRow(source, dest, r, 0, [&](std::size_t di, std::size_t si, int n) {
    // Passes the function object and not a lambda, which enables the eight-pixel blend.
    AlphaRow16<1>(d + di, s + si, a + si, n, t, InterpolateOp<Layout565>());
  });
}

void BlendAt24(CSurface* source, CSurface* dest, int x, int y) { BlendAtBytes(source, dest, x, y); }
void BlendAt32(CSurface* source, CSurface* dest, int x, int y) { BlendAtBytes(source, dest, x, y); }

std::uint16_t BlendPixel565(std::uint16_t d, std::uint16_t colour, int alpha) {
  // The clamp meets the weight range of Interpolate565. Only 256 gives the colour exactly; 255
  // remains a blend.
  return Interpolate565(d, colour, std::clamp(alpha, 0, 256));
}

void BlendSpan565(std::uint16_t* d, int n, std::uint16_t colour, int alpha) {
  if (d == nullptr || n <= 0) return;
  alpha = std::clamp(alpha, 0, 256);
  int i = 0;
  if (n >= 8) {
    const U16x8 colours = U16x8{} + colour;
    // The same formula as the scalar tail, so a pixel's result does not depend on its place in the
    // span.
    const U16x8 w = U16x8{} + static_cast<std::uint16_t>(alpha);
    for (; i + 8 <= n; i += 8) Store8(d + i, Interpolate565x8(Load8(d + i), colours, w));
  }
  for (; i < n; ++i) d[i] = Interpolate565(d[i], colour, alpha);
}

void BlendWeightedRows565(std::uint16_t* d, std::ptrdiff_t destStride, int n, int rows,
                          const WeightedSpan* spans, int count, std::ptrdiff_t weightStride) {
  // Sets the size of the arrays on the stack.
  constexpr int kMaxLayers = 16;
  if (d == nullptr || n <= 0 || rows <= 0 || count <= 0) return;
  if (count > kMaxLayers) {
    // Larger stacks run in consecutive batches of 16. Order is kept, and a batch blends onto what
    // the one before it wrote: 40 layers go as 16, 16 and 8.
    for (int k = 0; k < count; k += kMaxLayers)
      BlendWeightedRows565(d, destStride, n, rows, spans + k, std::min(kMaxLayers, count - k), weightStride);
    return;
  }
  // Each layer's colour split into channels once, and whether it writes the colour
  // anywhere (only then does 255 need turning into 256).
  U16x8 red[kMaxLayers], green[kMaxLayers], blue[kMaxLayers];
  bool solid[kMaxLayers];
  const std::uint8_t* weights[kMaxLayers];
  for (int k = 0; k < count; ++k) {
    const std::uint16_t c = spans[k].colour;
    red[k] = U16x8{} + static_cast<std::uint16_t>(c >> 11);
    green[k] = U16x8{} + static_cast<std::uint16_t>((c >> 5) & 0x3F);
    blue[k] = U16x8{} + static_cast<std::uint16_t>(c & 0x1F);
    // Must be true for a layer whose weights contain 255. The eight-pixel loop relies on it to
    // reach the full colour, while the scalar tail tests for 255 directly.
    solid[k] = spans[k].solid;
    weights[k] = spans[k].weights;
  }
  // destStride counts 16-bit pixels, while weightStride counts bytes in the weight arrays.
  for (int row = 0; row < rows; ++row, d += destStride) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      // Eight pixels clear in every layer (the usual case around text) cost one test;
      // otherwise every layer runs without a branch, a clear weight keeping its lane.
      std::uint64_t any = 0;
      for (int k = 0; k < count; ++k) {
        std::uint64_t bits;
        std::memcpy(&bits, weights[k] + i, sizeof bits);
        any |= bits;
      }
      if (any == 0) continue;
      const U16x8 p = Load8(d + i);
      U16x8 r = p >> 11;
      U16x8 g = (p >> 5) & 0x3F;
      U16x8 b = p & 0x1F;
      // Channels stay split between layers and later layers go over earlier ones, so the order of
      // spans matters.
      for (int k = 0; k < count; ++k) {
        U16x8 w = LoadBytes8(weights[k] + i);
        // A true comparison lane is all ones, which is -1 in 16 bits, so subtracting it adds one
        // to just those lanes.
        if (solid[k]) w -= reinterpret_cast<U16x8>(w == 255);  // 255 stands for 256: the colour
        const U16x8 iw = 256 - w;
        r = (r * iw + red[k] * w) >> 8;
        g = (g * iw + green[k] * w) >> 8;
        b = (b * iw + blue[k] * w) >> 8;
      }
      Store8(d + i, (r << 11) | (g << 5) | b);
    }
    for (; i < n; ++i) {
      for (int k = 0; k < count; ++k) {
        const int w = weights[k][i];
        if (w == 0) continue;
        d[i] = w == 255 ? spans[k].colour : Interpolate565(d[i], spans[k].colour, w);
      }
    }
    // The local pointers advance, leaving the caller's spans unchanged.
    for (int k = 0; k < count; ++k) weights[k] += weightStride;
  }
}

// ---------------------------------------------------------------- clears

void ClearPixels565(CSurface* surface, int r, int g, int b) {
  std::uint16_t* p = surface->Pixels16();
  if (p == nullptr) return;
  const std::uint16_t packed = PackRgb565(r, g, b);
  // The surface is treated as one run of width * height pixels.
  const std::size_t count = static_cast<std::size_t>(surface->RawWidth()) * surface->RawHeight();
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    p[i] = packed, p[i + 1] = packed, p[i + 2] = packed, p[i + 3] = packed;
    p[i + 4] = packed, p[i + 5] = packed, p[i + 6] = packed, p[i + 7] = packed;
  }
  for (; i < count; ++i) p[i] = packed;
}

void ClearPixels555(CSurface* surface, int r, int g, int b) {
  std::uint16_t* p = surface->Pixels16();
  if (p == nullptr) return;
  const std::uint16_t packed = PackRgb555(r, g, b);
  for (int row = 0; row < surface->RawHeight(); ++row) {
    // Fills row by row; the stride is the stored width.
    std::fill_n(p + static_cast<std::size_t>(row) * surface->RawWidth(), surface->RawWidth(), packed);
  }
}

void ClearPixels444(CSurface* surface, int r, int g, int b) {
  std::uint8_t* p = surface->Pixels();
  if (p == nullptr) return;
  const std::uint16_t packed = PackRgb444(r, g, b);
  // Both halves hold the same pixel, so byte order has no effect on the result.
  const std::uint32_t pair = static_cast<std::uint32_t>(packed) << 16 | packed;
  const std::size_t pairs = static_cast<std::size_t>(surface->RawWidth()) * surface->RawHeight() / 2;
  // Two pixels a store; with an odd count the last pixel keeps its value.
  for (std::size_t i = 0; i < pairs; ++i) std::memcpy(p + i * 4, &pair, 4);
}

void ClearPixels24(CSurface* surface, int r, int g, int b) {
  std::uint8_t* p = surface->Pixels();
  if (p == nullptr) return;
  const std::size_t count = static_cast<std::size_t>(surface->RawWidth()) * surface->RawHeight();
  for (std::size_t i = 0; i < count; ++i, p += 3) {
    // Bytes are stored blue, green, red, the same order FillMaskBytes uses.
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
  }
}

void ClearPixels32(CSurface* surface, int r, int g, int b) {
  std::uint8_t* p = surface->Pixels();
  if (p == nullptr) return;
  const std::size_t count = static_cast<std::size_t>(surface->RawWidth()) * surface->RawHeight();
  // Advances four bytes but writes three, so the fourth byte of a pixel survives the clear.
  for (std::size_t i = 0; i < count; ++i, p += 4) {
    p[0] = static_cast<std::uint8_t>(b);
    p[1] = static_cast<std::uint8_t>(g);
    p[2] = static_cast<std::uint8_t>(r);
  }
}
