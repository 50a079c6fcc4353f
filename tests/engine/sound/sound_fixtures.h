// Sound files made in code for the kit's and the manager's tests: WAV chunks, a
// Microsoft ADPCM block, and a small Scream Tracker 3 module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

inline void Add16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

inline void Add32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void Set16(std::string& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

inline std::uint32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

inline std::uint16_t Get16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// ---------------------------------------------------------------- WAV

// A chunk with its header; odd bodies get their pad byte unless told not to.
inline std::string Chunk(const char* tag, const std::string& body, bool pad = true) {
  std::string out(tag, 4);
  Add32(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (pad && (body.size() & 1)) out.push_back('\0');
  return out;
}

struct WavFormat {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 11025;
  std::uint32_t byteRate = 0;  // the manager's images leave these two 0
  std::uint16_t blockAlign = 0;
  std::uint16_t bits = 16;
  std::string extension;  // what follows the 16 bytes (ADPCM's cbSize and table)
};

inline std::string FormatBody(const WavFormat& format) {
  std::string out;
  Add16(out, format.tag);
  Add16(out, format.channels);
  Add32(out, format.rate);
  Add32(out, format.byteRate);
  Add16(out, format.blockAlign);
  Add16(out, format.bits);
  return out + format.extension;
}

// The 12 bytes before the chunks are not read; header lets a test put anything there.
inline std::string Wav(const std::vector<std::string>& chunks,
                       const std::string& header = "RIFF\0\0\0\0WAVE") {
  std::string out = header.size() == 12 ? header : std::string("RIFF\0\0\0\0WAVE", 12);
  for (const std::string& chunk : chunks) out += chunk;
  return out;
}

inline std::string Pcm16(const std::vector<std::int16_t>& samples) {
  std::string out;
  for (std::int16_t s : samples) Add16(out, static_cast<std::uint16_t>(s));
  return out;
}

// A mono 16-bit PCM sound as the manager's Ogg images are laid out.
inline std::string MonoWav16(const std::vector<std::int16_t>& samples, std::uint32_t rate = 11025) {
  WavFormat format;
  format.rate = rate;
  return Wav({Chunk("fmt ", FormatBody(format)), Chunk("data", Pcm16(samples))});
}

// The seven predictor pairs every Microsoft ADPCM file carries.
constexpr int kAdpcmCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                          {240, 0}, {460, -208}, {392, -232}};

inline std::string AdpcmExtension(std::uint16_t samplesPerBlock) {
  std::string out;
  Add16(out, 4 + 4 * 7);  // cbSize
  Add16(out, samplesPerBlock);
  Add16(out, 7);
  for (const auto& pair : kAdpcmCoefficients) {
    Add16(out, static_cast<std::uint16_t>(pair[0]));
    Add16(out, static_cast<std::uint16_t>(pair[1]));
  }
  return out;
}

// A mono block: header, then the nibbles (two a byte, high first). It decodes to
// sample2, sample1, then one sample a nibble.
inline std::string AdpcmBlock(int predictor, int delta, int sample1, int sample2,
                              const std::string& nibbles) {
  std::string out;
  out.push_back(static_cast<char>(predictor));
  Add16(out, static_cast<std::uint16_t>(delta));
  Add16(out, static_cast<std::uint16_t>(sample1));
  Add16(out, static_cast<std::uint16_t>(sample2));
  return out + nibbles;
}

// ---------------------------------------------------------------- S3M

struct S3mEvent {
  int row = 0;
  int channel = 0;
  int note = -1;  // octave << 4 | semitone; -1 none
  int instrument = 0;
  int volume = -1;
  int command = 0;  // 1 = A (speed), 2 = B (jump to order), ...
  int info = 0;
};

struct S3mSong {
  std::vector<int> orders;  // pattern numbers
  std::vector<std::vector<S3mEvent>> patterns;
  std::vector<std::uint8_t> sample;  // unsigned 8-bit, looped whole
  int speed = 6;
  int tempo = 125;
};

// Order i plays pattern i: a note of its own on row 0 and, on its last row, a jump
// back to its own order, so each entry point loops on itself.
inline S3mSong SectionSong(int sections, int rowsPerSection = 4) {
  S3mSong song;
  for (int i = 0; i < sections; ++i) {
    song.orders.push_back(i);
    std::vector<S3mEvent> events;
    S3mEvent note;
    note.note = 0x40 + i;  // C-4 upwards
    note.instrument = 1;
    note.volume = 64;
    events.push_back(note);
    S3mEvent jump;
    jump.row = rowsPerSection - 1;
    jump.command = 2;
    jump.info = i;
    events.push_back(jump);
    song.patterns.push_back(events);
  }
  for (int i = 0; i < 64; ++i) song.sample.push_back(i < 32 ? 0xC0 : 0x40);  // a square wave
  return song;
}

inline void AlignTo16(std::string& out) {
  while (out.size() % 16 != 0) out.push_back('\0');
}

inline std::string BuildS3m(const S3mSong& song) {
  const std::size_t orderCount = (song.orders.size() + 2) & ~std::size_t{1};  // with an end mark, even
  std::string out(96, '\0');
  out.replace(0, 9, "quorltest");
  out[28] = 0x1A;
  out[29] = 16;  // Scream Tracker 3 module
  Set16(out, 32, static_cast<std::uint32_t>(orderCount));
  Set16(out, 34, 1);  // one instrument
  Set16(out, 36, static_cast<std::uint32_t>(song.patterns.size()));
  Set16(out, 38, 0);
  Set16(out, 40, 0x1320);
  Set16(out, 42, 2);  // unsigned samples
  out.replace(44, 4, "SCRM");
  out[48] = 64;  // global volume
  out[49] = static_cast<char>(song.speed);
  out[50] = static_cast<char>(song.tempo);
  out[51] = static_cast<char>(0xB0);
  out[53] = 0;  // no panning table
  for (int c = 0; c < 32; ++c) out[64 + c] = static_cast<char>(c < 4 ? c : 255);
  for (std::size_t i = 0; i < orderCount; ++i)
    out.push_back(static_cast<char>(i < song.orders.size() ? song.orders[i] : 255));
  const std::size_t pointers = out.size();
  out.append(2 * (1 + song.patterns.size()), '\0');
  AlignTo16(out);

  // The instrument.
  const std::size_t instrument = out.size();
  Set16(out, pointers, static_cast<std::uint32_t>(instrument / 16));
  out.append(80, '\0');
  out[instrument] = 1;  // a sample
  Set16(out, instrument + 16, static_cast<std::uint32_t>(song.sample.size()));
  Set16(out, instrument + 24, static_cast<std::uint32_t>(song.sample.size()));  // loop end
  out[instrument + 28] = 64;
  out[instrument + 31] = 1;  // looped
  Set16(out, instrument + 32, 8363);
  out.replace(instrument + 76, 4, "SCRS");
  AlignTo16(out);

  for (std::size_t p = 0; p < song.patterns.size(); ++p) {
    const std::size_t start = out.size();
    Set16(out, pointers + 2 + 2 * p, static_cast<std::uint32_t>(start / 16));
    out.append(2, '\0');
    for (int row = 0; row < 64; ++row) {
      for (const S3mEvent& event : song.patterns[p]) {
        if (event.row != row) continue;
        int what = event.channel & 31;
        if (event.note >= 0) what |= 32;
        if (event.volume >= 0) what |= 64;
        if (event.command > 0) what |= 128;
        out.push_back(static_cast<char>(what));
        if (event.note >= 0) {
          out.push_back(static_cast<char>(event.note));
          out.push_back(static_cast<char>(event.instrument));
        }
        if (event.volume >= 0) out.push_back(static_cast<char>(event.volume));
        if (event.command > 0) {
          out.push_back(static_cast<char>(event.command));
          out.push_back(static_cast<char>(event.info));
        }
      }
      out.push_back('\0');  // end of row
    }
    Set16(out, start, static_cast<std::uint32_t>(out.size() - start));
    AlignTo16(out);
  }

  const std::size_t sample = out.size();
  const std::size_t paragraph = sample / 16;
  out[instrument + 13] = static_cast<char>((paragraph >> 16) & 0xFF);
  Set16(out, instrument + 14, static_cast<std::uint32_t>(paragraph & 0xFFFF));
  for (std::uint8_t value : song.sample) out.push_back(static_cast<char>(value));
  return out;
}

}  // namespace soundtest
