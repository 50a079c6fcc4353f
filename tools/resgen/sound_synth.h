// The game's sound effects, synthesised from tones, sweeps and filtered noise.
#pragma once

#include <string>
#include <vector>

// The rate the game opens its sound device with: every sound and phrase is stored at it,
// so the mixer never resamples (it would do so without filtering).
constexpr int kSoundRate = 11025;
// The voices are made at four times that and filtered down.
constexpr int kSynthRate = 4 * kSoundRate;

// Mono samples in -1..1 at kSoundRate for a voice of the manifest; empty for an unknown voice.
std::vector<float> SynthesiseSound(const std::string& voice);

// Low-passes below the new rate's Nyquist frequency and keeps every n-th sample;
// fromRate must be a whole multiple of toRate. Empty when it is not.
std::vector<float> ResampleDown(const std::vector<float>& samples, int fromRate, int toRate);
