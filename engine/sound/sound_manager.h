// The engine's sound front-end: 100 sound slots, one music module, the volumes and
// switches. Everything it plays goes through the host's sound kit.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/io/string.h"

class CApplication;
class CMemoryStream;
class CStream;

namespace host {
class CSoundKit;
class SoundKitDevice;
class SoundKitSound;
class SoundKitMusic;
}  // namespace host

// The sound interface the application holds. The first nine operations after the
// destructor must be provided; the rest do nothing (volumes answer 100, music 0).
class CSoundBase {
 public:
  virtual ~CSoundBase();

  virtual bool Init() = 0;
  virtual void Shutdown() = 0;
  virtual int LoadSound(const CString& path) = 0;
  virtual int PlaySound(int slot) = 0;
  virtual int StopVoice(int voice) = 0;
  virtual void FreeSound(int slot) = 0;
  virtual int LoadOgg(const CString& path) = 0;
  virtual int SpareHook() = 0;
  virtual int StopAll() = 0;

  virtual void SetSoundVolume(int volume);
  virtual int GetSoundVolume();
  virtual void SetMusicVolume(int volume);
  virtual int GetMusicVolume();
  virtual void SetSoundsEnabled(bool enabled);
  virtual void SetMusicEnabled(bool enabled);
  virtual void SetPaused(bool paused);
  virtual int LoadMusic(const CString& path);
  virtual int PlayMusic(int startPosition);
  virtual int StopMusic();
  virtual void FreeMusic();
};

class CSoundManager : public CSoundBase {
 public:
  static constexpr int kSlotCount = 100;
  static constexpr int kNoVoice = -1;
  // What the device is opened with.
  static constexpr int kOutputRate = 11025;
  static constexpr int kOutputBits = 16;
  static constexpr int kOutputChannels = 1;
  static constexpr int kMusicChannels = 1;
  static constexpr int kSoundChannels = 8;
  static constexpr int kDefaultMusicVolume = 100;  // the kit's units, 0..191
  // The decoded image of an Ogg sound: a WAV whose format chunk starts here.
  static constexpr int kWavHeaderSize = 44;
  static constexpr int kOggReadStep = 4096;

  // Plays through the host's own kit.
  explicit CSoundManager(CApplication* application);
  // Plays through the given kit (not owned); tests put a recording fake here.
  CSoundManager(CApplication* application, host::CSoundKit* kit);
  ~CSoundManager() override;

  CSoundManager(const CSoundManager&) = delete;
  CSoundManager& operator=(const CSoundManager&) = delete;

  bool Init() override;
  void Shutdown() override;
  int LoadSound(const CString& path) override;
  int PlaySound(int slot) override;
  int StopVoice(int voice) override;
  void FreeSound(int slot) override;
  int LoadOgg(const CString& path) override;
  int SpareHook() override;
  int StopAll() override;
  void SetSoundVolume(int volume) override;
  int GetSoundVolume() override;
  void SetMusicVolume(int volume) override;
  int GetMusicVolume() override;
  void SetSoundsEnabled(bool enabled) override;
  void SetMusicEnabled(bool enabled) override;
  // Safe from the power watcher's thread.
  void SetPaused(bool paused) override;
  int LoadMusic(const CString& path) override;
  int PlayMusic(int startPosition) override;
  int StopMusic() override;
  void FreeMusic() override;

  // Read-only views for the application and tests.
  bool HasDevice() const { return device_ != nullptr; }
  bool IsPaused() const { return paused_.load(); }
  bool IsSlotUsed(int slot) const;
  int VoiceOf(int slot) const;
  const CMemoryStream* SlotStream(int slot) const;

 private:
  static bool IsSlotIndex(int slot) { return slot >= 0 && slot < kSlotCount; }
  // Steps 1 to 3 of both loads: the first free slot with a new kit sound and its
  // stream opened on the path; -1 when any of that fails (the slot stays free).
  int OpenSlot(const CString& path);
  void DeleteSlotSound(int slot);
  void DeleteSlotStream(int slot);
  // The whole Ogg stream decoded into a new WAV image; null on any failure.
  std::uint8_t* DecodeOgg(CStream* stream, int* imageSize);
  void DeleteMusic();

  host::CSoundKit* kit_;
  host::SoundKitDevice* device_ = nullptr;
  host::SoundKitSound* sounds_[kSlotCount] = {};
  int voices_[kSlotCount];
  CMemoryStream* streams_[kSlotCount] = {};
  CMemoryStream* musicStream_ = nullptr;
  CApplication* application_;
  bool soundsEnabled_ = false;
  bool musicEnabled_ = false;
  host::SoundKitMusic* music_ = nullptr;
  CString musicName_;
  int musicVolume_ = kDefaultMusicVolume;
  // Written by the power watcher's thread as well as the UI thread.
  std::atomic<bool> paused_{false};
  std::mutex pauseLock_;
};
