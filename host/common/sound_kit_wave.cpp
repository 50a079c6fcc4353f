// WAV images for the kit's sounds. The chunks are walked here, with bounds, because
// the images the engine makes leave the RIFF header, byte rate and block align
// unwritten; the checked format and data are then handed to SDL's WAV decoder as a
// clean file, which does the PCM and Microsoft ADPCM decoding.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "host/sound_kit.h"

namespace host {
namespace {

constexpr std::size_t kFirstChunk = 12;  // after "RIFF", size, "WAVE"
constexpr std::size_t kChunkHeader = 8;
constexpr std::size_t kFormatPcmSize = 16;
constexpr std::size_t kFormatAdpcmMinSize = 20;  // + cbSize, samples per block, coefficient count
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatMsAdpcm = 2;
constexpr int kAdpcmBlockHeader = 7;  // mono: predictor, delta, two samples

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
void PutTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

struct WaveChunks {
  const std::uint8_t* format = nullptr;
  std::size_t formatSize = 0;
  const std::uint8_t* data = nullptr;
  std::size_t dataSize = 0;
};

bool FindChunks(const std::uint8_t* image, std::size_t size, WaveChunks* chunks) {
  std::size_t at = kFirstChunk;
  while (at <= size && size - at >= kChunkHeader) {
    const std::uint8_t* header = image + at;
    std::size_t length = Get32(header + 4);
    std::size_t body = at + kChunkHeader;
    // A chunk that runs past the image is damage, whichever it is.
    if (length > size - body) return false;
    if (std::memcmp(header, "fmt ", 4) == 0 && chunks->format == nullptr) {
      chunks->format = image + body;
      chunks->formatSize = length;
    } else if (std::memcmp(header, "data", 4) == 0 && chunks->data == nullptr) {
      chunks->data = image + body;
      chunks->dataSize = length;
    }
    if (chunks->format != nullptr && chunks->data != nullptr) return true;
    // Chunks start on even offsets.
    at = body + length + (length & 1);
  }
  return false;
}

}  // namespace

bool DecodeWavImage(const void* imageBytes, std::size_t size, DecodedWave* out) {
  if (imageBytes == nullptr || out == nullptr) return false;
  const std::uint8_t* image = static_cast<const std::uint8_t*>(imageBytes);
  WaveChunks chunks;
  if (!FindChunks(image, size, &chunks) || chunks.formatSize < kFormatPcmSize || chunks.dataSize == 0)
    return false;
  // SDL takes 32-bit chunk sizes and we add a header.
  if (chunks.dataSize > 0x7FFF0000u || chunks.formatSize > 0xFFFFu) return false;

  const std::uint8_t* format = chunks.format;
  const std::uint16_t tag = Get16(format);
  const std::uint16_t channels = Get16(format + 2);
  const std::uint32_t rate = Get32(format + 4);
  std::uint16_t blockAlign = Get16(format + 12);
  const std::uint16_t bits = Get16(format + 14);
  if (channels != 1 || rate < static_cast<std::uint32_t>(kKitMinRate) ||
      rate > static_cast<std::uint32_t>(kKitMaxRate))
    return false;

  // A clean file for the decoder: our header, the checked format, the data.
  std::vector<std::uint8_t> file;
  file.reserve(64 + chunks.formatSize + chunks.dataSize);
  PutTag(file, "RIFF");
  Put32(file, 0);  // filled in below
  PutTag(file, "WAVE");
  PutTag(file, "fmt ");
  if (tag == kFormatPcm) {
    if (bits != 8 && bits != 16) return false;
    const std::uint32_t frameBytes = bits / 8;
    Put32(file, kFormatPcmSize);
    Put16(file, kFormatPcm);
    Put16(file, 1);
    Put32(file, rate);
    Put32(file, rate * frameBytes);
    Put16(file, frameBytes);
    Put16(file, bits);
  } else if (tag == kFormatMsAdpcm) {
    if (bits != 4 || chunks.formatSize < kFormatAdpcmMinSize) return false;
    const std::uint16_t samplesPerBlock = Get16(format + 18);
    if (blockAlign == 0) {
      // Not trusted to be there: the block size follows from the samples it holds.
      if (samplesPerBlock < 2) return false;
      blockAlign = static_cast<std::uint16_t>(kAdpcmBlockHeader + ((samplesPerBlock - 2) * 4 + 7) / 8);
    }
    if (blockAlign < kAdpcmBlockHeader) return false;
    Put32(file, static_cast<std::uint32_t>(chunks.formatSize));
    const std::size_t at = file.size();
    file.insert(file.end(), format, format + chunks.formatSize);
    file[at + 8] = file[at + 9] = file[at + 10] = file[at + 11] = 0;  // byte rate: unused
    file[at + 12] = static_cast<std::uint8_t>(blockAlign);
    file[at + 13] = static_cast<std::uint8_t>(blockAlign >> 8);
    if (chunks.formatSize & 1) file.push_back(0);
  } else {
    return false;
  }
  PutTag(file, "data");
  Put32(file, static_cast<std::uint32_t>(chunks.dataSize));
  file.insert(file.end(), chunks.data, chunks.data + chunks.dataSize);
  const std::uint32_t riffSize = static_cast<std::uint32_t>(file.size() - 8);
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));

  // A last ADPCM block cut short still holds whole samples: keep them.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "dropframe");
  SDL_RWops* source = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
  if (source == nullptr) return false;
  SDL_AudioSpec spec;
  Uint8* decoded = nullptr;
  Uint32 decodedSize = 0;
  if (SDL_LoadWAV_RW(source, 1, &spec, &decoded, &decodedSize) == nullptr) {
    std::fprintf(stderr, "quorl: WAV sound refused: %s\n", SDL_GetError());
    return false;
  }
  DecodedWave wave;
  wave.rate = spec.freq;
  bool ok = spec.channels == 1 && spec.freq == static_cast<int>(rate);
  if (ok && spec.format == AUDIO_U8) {
    wave.samples.resize(decodedSize);
    for (Uint32 i = 0; i < decodedSize; ++i)
      wave.samples[i] = static_cast<std::int16_t>((decoded[i] - 128) * 256);
  } else if (ok && spec.format == AUDIO_S16LSB) {
    wave.samples.resize(decodedSize / 2);
    for (Uint32 i = 0; i < decodedSize / 2; ++i)
      wave.samples[i] = static_cast<std::int16_t>(Get16(decoded + 2 * i));
  } else {
    ok = false;
  }
  SDL_FreeWAV(decoded);
  if (!ok || wave.samples.empty()) return false;
  *out = std::move(wave);
  return true;
}

}  // namespace host
