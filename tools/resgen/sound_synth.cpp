/*
 * Builds each named sound by laying tones and noise bursts over one another in a float buffer. The
 * branch for a voice makes a CMixer of a set length, adds layers at start times given in seconds,
 * and takes the result from Finish, which filters the mix down to the output rate and lowers it if
 * it is too loud. Layers are summed, so their order does not matter, but Finish has to come last.
 */
#include "tools/resgen/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/resgen/canvas.h"

namespace {

enum class Wave { kSine, kTriangle, kSquare, kSaw, kBell };

class CMixer {
 public:
  // The length is fixed here, and Tone and Noise drop whatever runs past it. It has to reach the
  // end of the last layer, or that layer loses its fade-out.
  explicit CMixer(double seconds) : samples_(static_cast<std::size_t>(seconds * kSynthRate), 0.0f) {}

  // A note with an attack and an exponential decay; freqEnd != freq glides.
  void Tone(double start, double length, double freq, double freqEnd, Wave wave, double volume,
            double attack = 0.005, double decay = 6.0) {
    // The phase counts cycles and is summed step by step, so a glide bends the pitch without a
    // jump in the wave.
    double phase = 0;
    const int from = At(start);
    const int count = static_cast<int>(length * kSynthRate);
    for (int i = 0; i < count && from + i < static_cast<int>(samples_.size()); ++i) {
      const double t = static_cast<double>(i) / kSynthRate;
      // The glide is linear in hertz, not in semitones: from 440 to 1760 it stands at 1100
      // halfway, not at 880.
      const double f = freq + (freqEnd - freq) * (t / length);
      phase += f / kSynthRate;
      // Decay is a rate per second: with 6, half a second leaves exp(-3), about 5 percent of the
      // level.
      double env = std::min(1.0, t / attack) * std::exp(-decay * t);
      env *= std::min(1.0, (length - t) / 0.01);  // no click at the end
      samples_[from + i] += static_cast<float>(volume * env * Shape(wave, phase));
    }
  }

  // Noise through a one-pole low-pass whose corner glides from cutoff to cutoffEnd.
  void Noise(double start, double length, double cutoff, double cutoffEnd, double volume, double decay,
             std::uint32_t seed) {
    CRandom random(seed);
    double low = 0;
    const int from = At(start);
    const int count = static_cast<int>(length * kSynthRate);
    for (int i = 0; i < count && from + i < static_cast<int>(samples_.size()); ++i) {
      const double t = static_cast<double>(i) / kSynthRate;
      const double c = cutoff + (cutoffEnd - cutoff) * (t / length);
      // The share of the gap to the new noise value that one step closes. A cutoff of 4000 Hz
      // gives about 0.43 and 300 Hz about 0.04, so a lower cutoff follows more slowly and sounds
      // duller.
      const double k = 1 - std::exp(-2 * M_PI * c / kSynthRate);
      low += k * (random.Range(-1, 1) - low);
      const double env = std::min(1.0, t / 0.003) * std::exp(-decay * t) * std::min(1.0, (length - t) / 0.01);
      samples_[from + i] += static_cast<float>(volume * env * low * 2.0);
    }
  }

  // The peak is measured after filtering, since that can change it. Only a mix above 0.9 is
  // scaled: one peaking at 1.2 is multiplied by 0.75, while quieter ones keep their level.
  std::vector<float> Finish() {
    std::vector<float> out = ResampleDown(samples_, kSynthRate, kSoundRate);
    float peak = 0;
    for (float s : out) peak = std::max(peak, std::fabs(s));
    if (peak > 0.9f) {
      for (float& s : out) s *= 0.9f / peak;
    }
    return out;
  }

 private:
  int At(double seconds) const { return static_cast<int>(seconds * kSynthRate); }

  // Takes the phase in cycles and uses just its fraction, so the caller never has to wrap it.
  // Results stay within -1..1; the square is held to 0.6, as it carries more power than a sine of
  // the same peak.
  static double Shape(Wave wave, double phase) {
    const double p = phase - std::floor(phase);
    switch (wave) {
      case Wave::kSine:
        return std::sin(2 * M_PI * p);
      case Wave::kTriangle:
        return 4 * std::fabs(p - 0.5) - 1;
      case Wave::kSquare:
        return p < 0.5 ? 0.6 : -0.6;
      case Wave::kSaw:
        return 2 * p - 1;
      default:  // a bell: inharmonic partials
        return 0.6 * std::sin(2 * M_PI * p) + 0.25 * std::sin(2 * M_PI * p * 2.76) +
               0.15 * std::sin(2 * M_PI * p * 5.4);
    }
  }

  std::vector<float> samples_;
};

// Equal temperament: 12 semitones double the frequency, so Note(3) is about 523 Hz and Note(-24)
// is 110.
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

}  // namespace

std::vector<float> ResampleDown(const std::vector<float>& samples, int fromRate, int toRate) {
  if (toRate <= 0 || fromRate < toRate || fromRate % toRate != 0) return {};
  const int step = fromRate / toRate;
  if (step == 1) return samples;
  // A Blackman-windowed sinc with its corner a little below the new Nyquist frequency.
  const double corner = 0.45 / step;
  // The filter reaches 24 output samples to either side. For a step of 4 that makes 193 taps, with
  // the corner at 0.1125 of the old rate, about 4961 Hz from 44100.
  const int half = 24 * step;
  std::vector<double> taps(2 * half + 1);
  double sum = 0;
  for (int i = -half; i <= half; ++i) {
    const double x = 2 * M_PI * corner * i;
    const double sinc = i == 0 ? 1.0 : std::sin(x) / x;
    const double n = static_cast<double>(i + half) / (2 * half);
    const double window = 0.42 - 0.5 * std::cos(2 * M_PI * n) + 0.08 * std::cos(4 * M_PI * n);
    taps[i + half] = sinc * window;
    sum += taps[i + half];
  }
  // With the taps summing to 1, a steady level passes unchanged.
  for (double& t : taps) t /= sum;
  const int count = static_cast<int>(samples.size());
  std::vector<float> out;
  out.reserve(samples.size() / step + 1);
  // Only the samples that are kept get computed. The taps are symmetric around each one, so the
  // sound is not delayed; input beyond either end counts as silence.
  for (int at = 0; at < count; at += step) {
    double acc = 0;
    for (int i = -half; i <= half; ++i) {
      const int k = at + i;
      if (k >= 0 && k < count) acc += taps[i + half] * samples[k];
    }
    out.push_back(static_cast<float>(acc));
  }
  return out;
}

// Names are matched exactly, apart from the note voices. Each length leaves room for the last
// layer: in the first voice, 0.09 + 0.5 ends within 0.6.
std::vector<float> SynthesiseSound(const std::string& voice) {
  if (voice == "tutpopup") {
    CMixer m(0.6);
    m.Tone(0, 0.5, Note(7), Note(7), Wave::kBell, 0.5, 0.003, 5);
    m.Tone(0.09, 0.5, Note(14), Note(14), Wave::kBell, 0.45, 0.003, 5);
    return m.Finish();
  }
  if (voice == "lifelost") {
    CMixer m(1.0);
    const int notes[3] = {3, -1, -5};
    for (int i = 0; i < 3; ++i) m.Tone(i * 0.2, 0.45, Note(notes[i]), Note(notes[i] - 1), Wave::kTriangle, 0.5, 0.01, 3);
    return m.Finish();
  }
  if (voice == "gameover") {
    CMixer m(2.0);
    const int notes[4] = {0, -4, -7, -12};
    for (int i = 0; i < 4; ++i) m.Tone(i * 0.3, 0.9, Note(notes[i]), Note(notes[i]), Wave::kTriangle, 0.45, 0.02, 2);
    // A low tone enters at 1.2, after all four notes have started, and fades out where the buffer
    // ends.
    m.Tone(1.2, 0.8, Note(-24), Note(-26), Wave::kSine, 0.5, 0.02, 2);
    return m.Finish();
  }
  if (voice == "matchstones") {
    CMixer m(0.45);
    m.Noise(0, 0.06, 4000, 1500, 0.6, 40, 3);
    m.Tone(0.01, 0.35, Note(19), Note(19), Wave::kBell, 0.4, 0.002, 9);
    m.Tone(0.05, 0.35, Note(26), Note(26), Wave::kBell, 0.3, 0.002, 9);
    return m.Finish();
  }
  if (voice == "powerup5") {
    CMixer m(0.7);
    m.Noise(0, 0.6, 500, 6000, 0.5, 4, 5);
    m.Tone(0.05, 0.5, Note(-5), Note(24), Wave::kSaw, 0.25, 0.01, 4);
    return m.Finish();
  }
  if (voice == "matchingappear") {
    CMixer m(0.2);
    m.Tone(0, 0.15, Note(12), Note(24), Wave::kSine, 0.5, 0.002, 18);
    return m.Finish();
  }
  if (voice == "powerupappear") {
    CMixer m(0.8);
    const int notes[5] = {12, 16, 19, 24, 28};
    for (int i = 0; i < 5; ++i) m.Tone(i * 0.06, 0.45, Note(notes[i]), Note(notes[i]), Wave::kBell, 0.35, 0.002, 6);
    return m.Finish();
  }
  if (voice == "pick1" || voice == "pick2") {
    CMixer m(0.25);
    const double pitch = voice == "pick1" ? 0 : 3;
    m.Noise(0, 0.12, 6000, 800, 0.7, 30, voice == "pick1" ? 11 : 12);
    // Sounds three semitones higher for pick2. Note takes whole semitones, so nothing is lost when
    // the double is converted.
    m.Tone(0, 0.1, Note(7 + pitch), Note(-5 + pitch), Wave::kTriangle, 0.35, 0.001, 25);
    return m.Finish();
  }
  if (voice == "obsidianmove") {
    CMixer m(0.7);
    m.Noise(0, 0.6, 300, 120, 0.8, 4, 13);
    m.Tone(0, 0.6, Note(-33), Note(-36), Wave::kSaw, 0.25, 0.02, 3);
    return m.Finish();
  }
  if (voice == "warning") {
    CMixer m(0.35);
    m.Tone(0, 0.12, Note(14), Note(14), Wave::kSquare, 0.35, 0.002, 4);
    m.Tone(0.16, 0.12, Note(14), Note(14), Wave::kSquare, 0.35, 0.002, 4);
    return m.Finish();
  }
  if (voice == "pickefx") {
    CMixer m(0.3);
    m.Tone(0, 0.25, Note(31), Note(31), Wave::kBell, 0.4, 0.001, 14);
    m.Noise(0, 0.03, 8000, 8000, 0.3, 60, 17);
    return m.Finish();
  }
  if (voice == "quorluncover") {
    CMixer m(1.4);
    const int chord[4] = {3, 7, 10, 15};
    for (int i = 0; i < 4; ++i) m.Tone(i * 0.05, 1.2, Note(chord[i]), Note(chord[i]), Wave::kBell, 0.3, 0.01, 2.5);
    CRandom random(9);
    for (int i = 0; i < 10; ++i) {
      const double f = Note(24 + static_cast<int>(random.Range(0, 12)));
      m.Tone(0.1 + i * 0.08, 0.2, f, f, Wave::kSine, 0.15, 0.002, 15);
    }
    return m.Finish();
  }
  if (voice == "powerup1") {
    CMixer m(0.9);
    // The two glides cross at 0.4 seconds, where both stand at 550 Hz.
    m.Tone(0, 0.8, Note(-12), Note(12), Wave::kTriangle, 0.3, 0.02, 2);
    m.Tone(0, 0.8, Note(12), Note(-12), Wave::kTriangle, 0.3, 0.02, 2);
    m.Noise(0, 0.8, 1000, 3000, 0.3, 3, 19);
    return m.Finish();
  }
  if (voice == "powerup2") {
    CMixer m(0.7);
    // Both glides span two octaves, so the upper one stays a fifth above the lower all the way.
    m.Tone(0, 0.6, Note(0), Note(24), Wave::kSine, 0.45, 0.01, 3);
    m.Tone(0, 0.6, Note(7), Note(31), Wave::kSine, 0.25, 0.01, 3);
    return m.Finish();
  }
  if (voice == "powerup7") {
    CMixer m(0.6);
    m.Noise(0, 0.5, 5000, 600, 0.7, 6, 23);
    m.Tone(0.02, 0.3, Note(5), Note(-10), Wave::kSine, 0.35, 0.005, 8);
    return m.Finish();
  }
  if (voice.rfind("note", 0) == 0 && voice.size() == 5) {
    // Four notes a player can tell apart: C, E, G and the C above.
    const int notes[4] = {3, 7, 10, 15};
    // The digits 1 to 4 pick the four entries; other characters are clamped, so note0 plays the
    // first and note9 the last.
    const int n = std::clamp(voice[4] - '1', 0, 3);
    CMixer m(0.9);
    m.Tone(0, 0.85, Note(notes[n]), Note(notes[n]), Wave::kBell, 0.6, 0.003, 3.5);
    return m.Finish();
  }
  if (voice == "wrongpattern") {
    CMixer m(0.6);
    // Two tones a semitone apart, starting near 98 and 104 Hz, beat against each other and sound
    // harsh.
    m.Tone(0, 0.5, Note(-26), Note(-28), Wave::kSquare, 0.4, 0.005, 3);
    m.Tone(0, 0.5, Note(-25), Note(-27), Wave::kSquare, 0.3, 0.005, 3);
    return m.Finish();
  }
  if (voice == "puttogether") {
    CMixer m(1.8);
    const int notes[6] = {3, 7, 10, 15, 19, 22};
    for (int i = 0; i < 6; ++i) m.Tone(i * 0.09, 0.8, Note(notes[i]), Note(notes[i]), Wave::kBell, 0.3, 0.003, 4);
    const int chord[3] = {15, 19, 22};
    // The closing chord starts on all three notes at once, while the run above, whose last note
    // began at 0.45, still rings.
    for (int i = 0; i < 3; ++i) m.Tone(0.6, 1.1, Note(chord[i]), Note(chord[i]), Wave::kTriangle, 0.2, 0.05, 2);
    return m.Finish();
  }
  if (voice == "ceiling") {
    CMixer m(0.8);
    m.Tone(0, 0.3, Note(-30), Note(-40), Wave::kSine, 0.7, 0.002, 8);
    m.Noise(0, 0.2, 800, 200, 0.5, 15, 29);
    m.Tone(0.25, 0.2, Note(12), Note(12), Wave::kSquare, 0.25, 0.002, 5);
    m.Tone(0.48, 0.2, Note(12), Note(12), Wave::kSquare, 0.25, 0.002, 5);
    return m.Finish();
  }
  if (voice == "appear") {
    CMixer m(0.4);
    m.Noise(0, 0.3, 300, 3000, 0.3, 8, 31);
    m.Tone(0.05, 0.25, Note(5), Note(17), Wave::kSine, 0.35, 0.01, 8);
    return m.Finish();
  }
  if (voice == "squish") {
    CMixer m(0.5);
    m.Noise(0, 0.4, 1500, 200, 0.7, 7, 37);
    m.Tone(0, 0.35, Note(-12), Note(-30), Wave::kTriangle, 0.4, 0.005, 6);
    return m.Finish();
  }
  if (voice == "columnsdestroy") {
    CMixer m(1.0);
    m.Noise(0, 0.9, 7000, 400, 0.8, 3.5, 41);
    m.Tone(0, 0.5, Note(-36), Note(-44), Wave::kSine, 0.6, 0.002, 5);
    return m.Finish();
  }
  if (voice == "sparkle") {
    CMixer m(0.8);
    CRandom random(43);
    for (int i = 0; i < 12; ++i) {
      const double f = Note(27 + static_cast<int>(random.Range(0, 14)));
      m.Tone(i * 0.05, 0.2, f, f, Wave::kSine, 0.25, 0.001, 18);
    }
    return m.Finish();
  }
  if (voice == "levellevel") {
    CMixer m(0.25);
    m.Tone(0, 0.08, Note(19), Note(19), Wave::kSquare, 0.25, 0.001, 30);
    m.Tone(0.06, 0.15, Note(26), Note(26), Wave::kSine, 0.4, 0.001, 20);
    return m.Finish();
  }
  return {};
}
