// The game's sound effects, synthesised from tones, sweeps and filtered noise.
#pragma once

#include <string>
#include <vector>

constexpr int kSoundRate = 22050;

// Mono samples in -1..1 for a voice of the manifest; empty for an unknown voice.
std::vector<float> SynthesiseSound(const std::string& voice);
