/*
 * Composes the game's music as an S3M module, with samples and notes both computed here.
 * ComposeMusic first synthesises the instruments, then has ComposePattern write the patterns of
 * each section from its chord progression and a seeded random melody. It then adds tempo, speed
 * and jump commands on channels that carry no notes, so that a section loops on itself once
 * playback enters at its order. The seeds are constants in the code, so a change to the number or
 * order of random draws changes the tunes.
 */
#include "tools/resgen/music.h"

#include <cmath>
#include <vector>

#include "tools/resgen/canvas.h"
#include "tools/resgen/s3m_writer.h"

namespace {

// Samples are cut so that 32 samples make one period of C-4.
constexpr int kPeriod = 32;
// 8372 samples a second at 32 samples a period is about 261.6 Hz, the pitch of middle C.
constexpr std::uint32_t kC2Spd = 8372;

// Instrument numbers count from 1 and must follow the order in which ComposeMusic pushes the
// samples.
enum Instrument { kLead = 1, kBell, kBass, kPad, kKick, kSnare, kHat };
enum Channel { kChBass, kChLead, kChArp, kChPad, kChDrum, kChHat, kChJump, kChTempo, kChannelCount };

// Unsigned 8-bit sound centred on 128: -1 becomes 8, 0 becomes 128 and 1 becomes 248. Louder input
// is clipped, not wrapped.
std::uint8_t ToByte(double v) {
  const int s = static_cast<int>(std::lround(128 + 120 * std::max(-1.0, std::min(1.0, v))));
  return static_cast<std::uint8_t>(s);
}

// The shape takes its position in periods. A whole number of cycles lets the end of the loop meet
// its start without a click; 8 cycles are 256 samples.
CS3mSample LoopedWave(const char* name, int cycles, double (*shape)(double), std::uint8_t volume) {
  CS3mSample s;
  s.name = name;
  s.c2spd = kC2Spd;
  s.volume = volume;
  s.loop = true;
  const int n = kPeriod * cycles;
  for (int i = 0; i < n; ++i) s.data.push_back(ToByte(shape(static_cast<double>(i) / kPeriod)));
  s.loopStart = 0;
  s.loopEnd = static_cast<std::uint32_t>(n);
  return s;
}

double LeadShape(double p) {
  const double x = p - std::floor(p);
  return 0.7 * (4 * std::fabs(x - 0.5) - 1) + 0.3 * std::sin(2 * M_PI * p * 2);
}
// The tanh flattens the tops of the sine towards a square wave, which adds overtones.
double BassShape(double p) {
  const double x = p - std::floor(p);
  return std::tanh(3 * std::sin(2 * M_PI * x)) * 0.8;
}
double PadShape(double p) {
  // Two detuned saws over 64 periods make a slow chorus.
  const double a = p - std::floor(p);
  // This saw runs 65 periods while the other runs 64, so both are back at their start at the loop
  // point. That holds only while the pad sample is made with 64 cycles.
  const double q = p * (1 + 1.0 / 64);
  const double b = q - std::floor(q);
  return 0.45 * (2 * a - 1) + 0.45 * (2 * b - 1);
}

// Does not loop: the envelope falls to exp(-8.8), less than one byte step, by the last sample. The
// partials at 3.01 and 5.43 are off the whole multiples, which gives the metallic ring.
CS3mSample Bell() {
  CS3mSample s;
  s.name = "bell";
  s.c2spd = kC2Spd;
  s.volume = 56;
  const int n = 6000;
  for (int i = 0; i < n; ++i) {
    const double p = static_cast<double>(i) / kPeriod;
    const double env = std::exp(-4.0 * i / n * 2.2);
    s.data.push_back(ToByte(env * (0.6 * std::sin(2 * M_PI * p) + 0.25 * std::sin(2 * M_PI * p * 3.01) +
                                   0.12 * std::sin(2 * M_PI * p * 5.43))));
  }
  return s;
}

// Mixes a falling tone with hiss; noise 0 is pure tone and 1 pure hiss. The pitch slides from 120
// + pitchDrop down towards 120 Hz, so the kick starts at 1020 Hz. The phase is summed step by step
// so that the slide has no jumps.
CS3mSample Drum(const char* name, int length, double pitchDrop, double noise, double decay, std::uint32_t seed) {
  CS3mSample s;
  s.name = name;
  s.c2spd = kC2Spd;
  s.volume = 60;
  CRandom random(seed);
  double phase = 0;
  double low = 0;
  for (int i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / length;
    phase += (120.0 + pitchDrop * std::exp(-t * 12)) / kC2Spd;
    // A simple low-pass filter over the noise. Subtracting it from a fresh draw below leaves
    // mainly the high, hissing part.
    low += 0.5 * (random.Range(-1, 1) - low);
    const double tone = std::sin(2 * M_PI * phase) * (1 - noise);
    const double hiss = (random.Range(-1, 1) - low) * noise;
    s.data.push_back(ToByte(std::exp(-decay * t) * (tone + hiss)));
  }
  return s;
}

struct Section {
  int patterns;
  int speed;
  int tempo;
  int key;                // semitone of the tonic, 0 = C
  bool minor;
  bool drums;
  int progression[8];     // scale degrees 0..6, eight chords over two patterns
  std::uint32_t seed;
};

// The row number is also the section's entry order. The last row has one pattern and so plays only
// its first four chords.
const Section kSections[kMusicSections] = {
    {2, 6, 100, 0, false, false, {0, 5, 3, 4, 0, 3, 4, 0}, 1},   // world map
    {2, 6, 90, 9, true, false, {0, 5, 2, 6, 0, 3, 6, 4}, 2},     // cut-scenes
    {2, 5, 125, 0, false, true, {0, 4, 5, 3, 0, 4, 3, 4}, 3},    // boards and menu
    {2, 5, 130, 7, false, true, {0, 5, 3, 4, 5, 3, 0, 4}, 4},
    {2, 5, 128, 5, false, true, {0, 3, 4, 0, 5, 3, 4, 4}, 5},
    {2, 5, 132, 2, true, true, {0, 6, 5, 6, 0, 3, 4, 4}, 6},
    {1, 6, 96, 4, true, false, {0, 5, 0, 6, 0, 0, 0, 0}, 7},     // pattern stage
};

int ScaleNote(const Section& s, int degree) {
  static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
  static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
  // Rounds down for negative degrees too: -1 gives octave -1 and step 6, in C major -12 + 11 = -1,
  // the B below. Degree 9 gives octave 1 and step 2, so 12 + 4 = 16.
  const int octave = degree >= 0 ? degree / 7 : (degree - 6) / 7;
  const int d = degree - octave * 7;
  return s.key + octave * 12 + (s.minor ? kMinor[d] : kMajor[d]);
}

void Put(CS3mPattern& p, int row, int ch, int semitones, int instrument, int volume = -1) {
  CS3mCell& c = p.cells[row][ch];
  const int n = std::max(0, std::min(9 * 12 - 1, semitones));
  c.note = S3mNote(n / 12, n % 12);
  c.instrument = static_cast<std::uint8_t>(instrument);
  c.volume = volume;
}

// Four chords of 16 rows fill a pattern; index 0 takes chords 0 to 3 of the progression and index
// 1 takes 4 to 7. The generator is shared by the patterns of a section, so the second continues
// the random sequence.
CS3mPattern ComposePattern(const Section& s, int index, CRandom& random) {
  CS3mPattern p;
  int melody = 7;  // degree, moves by small steps
  for (int chordIndex = 0; chordIndex < 4; ++chordIndex) {
    const int degree = s.progression[(index * 4 + chordIndex) % 8];
    const int base = chordIndex * 16;
    const int root = ScaleNote(s, degree);
    // Bass.
    for (int r = 0; r < 16; r += s.drums ? 4 : 8) {
      // With drums the bass alternates root and fifth (7 semitones) every 4 rows. Without them r
      // is 0 or 8, r / 4 is even and the root stays.
      Put(p, base + r, kChBass, 2 * 12 + root + ((r / 4) % 2 == 1 ? 7 : 0), kBass, s.drums ? 56 : 40);
    }
    // Pad: the chord's third, held.
    Put(p, base, kChPad, 4 * 12 + ScaleNote(s, degree + 2), kPad, s.drums ? 22 : 30);
    // Arpeggio of the chord on the bell.
    const int step = s.drums ? 2 : 4;
    for (int r = 0; r < 16; r += step) {
      // Steps through degree, degree + 2 and degree + 4, the root, third and fifth, and starts
      // over.
      const int tone = degree + ((r / step) % 3) * 2;
      Put(p, base + r, kChArp, 5 * 12 + ScaleNote(s, tone), kBell, s.drums ? 28 : 40);
    }
    // Melody: mostly chord tones, with rests.
    for (int r = 0; r < 16; r += 4) {
      // A rest leaves the melody where it was. On the first row of a chord it also skips the
      // return to the root below.
      if (random.Unit() < (s.drums ? 0.2 : 0.35)) {
        p.cells[base + r][kChLead].note = kS3mNoteOff;
        continue;
      }
      // The cast cuts towards zero, so draws between -1 and 1 all repeat the note.
      melody += static_cast<int>(random.Range(-2.0, 2.99));
      melody = std::max(3, std::min(11, melody));
      // A new chord starts on its root an octave up, after the clamp: degree 6 gives 13, and the
      // next step is pulled back to 11 at most.
      if (r == 0) melody = degree + 7;
      Put(p, base + r, kChLead, 4 * 12 + ScaleNote(s, melody), kLead, s.drums ? 44 : 36);
    }
    // Drums.
    if (s.drums) {
      Put(p, base, kChDrum, 4 * 12, kKick);
      Put(p, base + 8, kChDrum, 4 * 12, kKick);
      Put(p, base + 4, kChDrum, 4 * 12, kSnare);
      Put(p, base + 12, kChDrum, 4 * 12, kSnare);
      for (int r = 2; r < 16; r += 4) Put(p, base + r, kChHat, 5 * 12, kHat, 30);
    } else if (kSections[6].seed == s.seed) {
      for (int r = 0; r < 16; r += 8) Put(p, base + r, kChHat, 5 * 12, kHat, 18);
    }
  }
  return p;
}

}  // namespace

bool ComposeMusic(CBytes* out) {
  CS3mWriter module;
  module.title = "Quorl";
  module.channels = kChannelCount;
  module.samples.push_back(LoopedWave("lead", 8, LeadShape, 48));
  module.samples.push_back(Bell());
  module.samples.push_back(LoopedWave("bass", 8, BassShape, 60));
  module.samples.push_back(LoopedWave("pad", 64, PadShape, 40));
  module.samples.push_back(Drum("kick", 2400, 900, 0.1, 6, 11));
  module.samples.push_back(Drum("snare", 2000, 300, 0.75, 7, 12));
  module.samples.push_back(Drum("hat", 500, 0, 1.0, 9, 13));

  // Orders 0..6 are the sections' entry points; their further patterns follow from 7 on.
  std::vector<std::vector<int>> sectionOrders(kMusicSections);
  std::vector<std::uint8_t> orders;
  for (int s = 0; s < kMusicSections; ++s) sectionOrders[s].push_back(s);
  int nextOrder = kMusicSections;
  for (int s = 0; s < kMusicSections; ++s) {
    for (int i = 1; i < kSections[s].patterns; ++i) sectionOrders[s].push_back(nextOrder++);
  }
  // Section 0 holds orders 0 and 7, section 1 holds 1 and 8, and section 6 holds only 6, which
  // makes 13 orders.
  orders.assign(static_cast<std::size_t>(nextOrder), 0);
  for (int s = 0; s < kMusicSections; ++s) {
    const Section& section = kSections[s];
    CRandom random(section.seed * 977);
    for (int i = 0; i < section.patterns; ++i) {
      CS3mPattern p = ComposePattern(section, i, random);
      // Each pattern names its successor: the section's next order, or its first again.
      const int next = sectionOrders[s][(i + 1) % section.patterns];
      // Set on the first pattern, so entering at a section's order replaces whatever tempo the
      // last one left. A cell holds one command, hence two channels.
      if (i == 0) {
        p.cells[0][kChTempo].command = kS3mSetTempo;
        p.cells[0][kChTempo].info = static_cast<std::uint8_t>(section.tempo);
        p.cells[0][kChJump].command = kS3mSetSpeed;
        p.cells[0][kChJump].info = static_cast<std::uint8_t>(section.speed);
      }
      p.cells[kS3mRows - 1][kChJump].command = kS3mJumpOrder;
      p.cells[kS3mRows - 1][kChJump].info = static_cast<std::uint8_t>(next);
      // Patterns are stored in the order they are composed, not in play order: section 1 starts at
      // order 1 but with pattern 2.
      orders[sectionOrders[s][i]] = static_cast<std::uint8_t>(module.patterns.size());
      module.patterns.push_back(p);
    }
  }
  module.orders = orders;
  return module.Write(out);
}
