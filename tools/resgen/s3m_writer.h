// A writer of ScreamTracker 3 modules: 8-bit samples, packed patterns, an order list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/resgen/image_encoder.h"

constexpr int kS3mRows = 64;
constexpr int kS3mMaxChannels = 16;
constexpr std::uint8_t kS3mNoNote = 255;
constexpr std::uint8_t kS3mNoteOff = 254;
constexpr std::uint8_t kS3mOrderEnd = 255;
// Effect letters as S3M numbers them (A = 1).
constexpr std::uint8_t kS3mSetSpeed = 1;   // A
constexpr std::uint8_t kS3mJumpOrder = 2;  // B
constexpr std::uint8_t kS3mSetTempo = 20;  // T

struct CS3mSample {
  std::string name;
  std::vector<std::uint8_t> data;  // unsigned 8-bit
  bool loop = false;
  std::uint32_t loopStart = 0;
  std::uint32_t loopEnd = 0;
  std::uint8_t volume = 64;
  std::uint32_t c2spd = 8363;  // playback rate of the note C-4
};

struct CS3mCell {
  std::uint8_t note = kS3mNoNote;  // octave << 4 | semitone, or the two markers
  std::uint8_t instrument = 0;     // 1-based, 0 none
  int volume = -1;                 // 0..64, -1 none
  std::uint8_t command = 0;
  std::uint8_t info = 0;
};

struct CS3mPattern {
  CS3mCell cells[kS3mRows][kS3mMaxChannels];
};

// S3M note of octave and semitone (0 = C).
inline std::uint8_t S3mNote(int octave, int semitone) {
  return static_cast<std::uint8_t>((octave << 4) | semitone);
}

class CS3mWriter {
 public:
  std::string title;
  int channels = 8;
  int speed = 6;
  int tempo = 125;
  std::vector<CS3mSample> samples;
  std::vector<CS3mPattern> patterns;
  std::vector<std::uint8_t> orders;

  // The module's bytes; false when a count or size does not fit the format.
  bool Write(CBytes* out) const;
};
