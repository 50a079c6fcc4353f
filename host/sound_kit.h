// The host's sound kit: an output device with a 32-bit mixer, sound channels that
// play decoded WAV sounds at their own rate, and one music channel that plays a
// tracker module through libxmp. The engine's sound manager is its only user.
//
// Threads: the mixer runs on the output's thread (or, with the null output, inside
// the caller of Mix). One lock per device guards the channels, the music and the
// volumes; play, stop and the volume calls take it from the UI thread. Pause and
// Resume may come from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace host {

constexpr int kKitMaxSoundVolume = 64;
constexpr int kKitMaxMusicVolume = 191;
// Sound and output rates the kit takes; anything else is a damaged file or a mistake.
constexpr int kKitMinRate = 1000;
constexpr int kKitMaxRate = 96000;
constexpr int kKitMaxSoundChannels = 32;

// ---------------------------------------------------------------- what the manager drives

class SoundKitSound {
 public:
  virtual ~SoundKitSound() = default;
  // A WAV image whose format chunk starts at offset 12 (the RIFF header before it is
  // not read): mono, 8- or 16-bit PCM or 4-bit Microsoft ADPCM. The kit keeps its own
  // decoded copy, so the image may go once this answers.
  virtual bool LoadWav(const void* image, std::size_t size) = 0;
};

class SoundKitMusic {
 public:
  virtual ~SoundKitMusic() = default;
  virtual bool Init() = 0;
  virtual bool SetRate(int rate) = 0;
  // A MOD, XM or S3M module; the bytes are needed only during the call.
  virtual bool LoadFromMemory(const void* bytes, std::size_t size) = 0;
  // 0..kKitMaxMusicVolume.
  virtual void SetVolume(int volume) = 0;
  // Stops the module on whatever device plays it.
  virtual void Stop() = 0;
  // The order-list entry playing; -1 while the module does not play.
  virtual int GetPosition() = 0;
};

class SoundKitChannel {
 public:
  virtual ~SoundKitChannel() = default;
  virtual void Stop() = 0;
  virtual bool IsPlaying(const SoundKitSound* sound) const = 0;
};

class SoundKitDevice {
 public:
  virtual ~SoundKitDevice() = default;
  // False when no output could be had; the device then plays nothing.
  virtual bool Open(int rate, int bits, int channels, int musicChannels, int soundChannels) = 0;
  // Output stopped and its thread ended when this returns.
  virtual void Close() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  // 0..kKitMaxSoundVolume, for every sound channel.
  virtual void SetSoundVolume(int volume) = 0;
  virtual int GetSoundVolume() = 0;
  // On a free channel, else on the one that started longest ago; the channel index,
  // or -1 (device not open, sound not loaded).
  virtual int PlaySound(SoundKitSound* sound) = 0;
  virtual SoundKitChannel* GetChannel(int index) = 0;
  // From that entry of the order list, looping; null music stops the music channel.
  virtual void PlayMusic(SoundKitMusic* music, int startPosition, int volume) = 0;
  virtual void StopMusic() = 0;
};

// ---------------------------------------------------------------- outputs

// Where a device's mixed frames go. The output calls the mix function for every
// buffer it needs, on its own thread.
class CSoundOutput {
 public:
  using MixFunction = void (*)(void* context, std::int16_t* samples, int frames);
  virtual ~CSoundOutput() = default;
  // 16-bit signed samples, channels interleaved. False when no output opens.
  virtual bool Start(int rate, int channels, MixFunction mix, void* context) = 0;
  // The mix function is not running and will not be called once this returns.
  virtual void Stop() = 0;
  virtual void SetPaused(bool paused) = 0;
};

// An SDL audio device (callback thread). Null when SDL is not there at all.
CSoundOutput* CreateSdlSoundOutput();

// No thread and no device: the mix runs when someone calls Mix. The headless host
// plays through it, and tests read what was mixed.
class CNullSoundOutput : public CSoundOutput {
 public:
  bool Start(int rate, int channels, MixFunction mix, void* context) override;
  void Stop() override;
  void SetPaused(bool paused) override;

  // frames × channels samples from the device's mixer; empty when not started.
  std::vector<std::int16_t> Mix(int frames);
  bool IsStarted() const;
  bool IsPaused() const;

 private:
  mutable std::mutex lock_;
  MixFunction mix_ = nullptr;
  void* context_ = nullptr;
  int channels_ = 0;
  bool paused_ = false;
};

// The output for the host's back end: SDL audio in the SDL host, the null output in
// the headless one.
CSoundOutput* CreateBackendSoundOutput();

// ---------------------------------------------------------------- decoding

struct DecodedWave {
  int rate = 0;
  std::vector<std::int16_t> samples;  // mono
};

// Walks the chunks from offset 12 with bounds; false for anything but a mono 8- or
// 16-bit PCM or 4-bit Microsoft ADPCM sound with samples, at a rate the kit takes.
// Byte rate and block align are not trusted for PCM (the manager's decoded images
// leave them 0).
bool DecodeWavImage(const void* image, std::size_t size, DecodedWave* out);

// ---------------------------------------------------------------- the kit

// Creates the kit's objects. The manager holds one; tests may derive a recording fake
// or give the real kit an output of their own.
class CSoundKit {
 public:
  using OutputMaker = std::function<CSoundOutput*()>;

  // Devices play through CreateBackendSoundOutput.
  CSoundKit();
  explicit CSoundKit(OutputMaker makeOutput);
  virtual ~CSoundKit();

  // Null when memory is short.
  virtual SoundKitDevice* CreateDevice();
  virtual SoundKitSound* CreateSound();
  virtual SoundKitMusic* CreateMusic();

 private:
  OutputMaker makeOutput_;
};

// The kit the engine plays through when it is given none.
CSoundKit& DefaultSoundKit();

}  // namespace host
