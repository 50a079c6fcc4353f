// The kit's device, channels, sounds and music. One mixer state per device, shared
// with the sounds and modules it has played so that they can take themselves off its
// channels when they go, even after the device itself is gone.
#include "host/sound_kit.h"

#include <xmp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <utility>

#include "host/config.h"

namespace host {
namespace {

// Mixes sounds and at most one music module into 16-bit output on demand. The output calls MixInto
// with the device's mixer, and Mix adds up the busy voices, scales them, adds the music and clips
// the sum. PlaySound and PlayMusic only set up state under the mixer's lock; the samples are read
// later, by Mix. Voices point straight into a sound's samples, so a sound clears its voices before
// it changes or frees them. Where a device needs both locks, it takes outputLock_ before the
// mixer's lock_.
constexpr int kFixedShift = 16;  // sample positions are 48.16 fixed point
constexpr int kXmpUnityVolume = 100;

class CKitSound;
class CKitMusic;

// A null sound marks a free voice. The samples belong to the sound, so the voice must be cleared
// before they go.
struct CVoice {
  const CKitSound* sound = nullptr;
  const std::int16_t* samples = nullptr;
  std::size_t count = 0;
  // The low 16 bits are the fraction: 0x18000 stands for one and a half samples into the sound.
  std::uint64_t position = 0;
  std::uint64_t step = 0;
  // A running number from sequence_, not a time; the smallest one is the oldest voice.
  std::uint64_t started = 0;
};

// Everything the mixing thread touches, under one lock.
class CMixer {
 public:
  std::mutex lock_;
  // Atomic because SetPaused writes it under outputLock_, while Mix reads it under lock_.
  std::atomic<bool> paused_{false};
  // Guarded by the lock.
  bool open_ = false;
  int rate_ = 0;
  int outputChannels_ = 0;
  int soundVolume_ = kKitMaxSoundVolume;
  std::vector<CVoice> voices_;
  // Not owned. CKitMusic stops itself in its destructor, which clears this before the module goes.
  CKitMusic* music_ = nullptr;
  std::uint64_t sequence_ = 0;
  // Kept between calls so that a block no longer than earlier ones needs no new memory on the
  // mixing thread.
  std::vector<std::int32_t> soundSum_;
  std::vector<std::int16_t> musicFrames_;

  void Mix(std::int16_t* out, int frames);
  // Goes through the whole list, as one sound may be playing on several channels at once.
  void StopSoundLocked(const CKitSound* sound) {
    for (CVoice& voice : voices_) {
      if (voice.sound == sound) voice = CVoice();
    }
  }
  void StopMusicLocked();
};

void MixInto(void* context, std::int16_t* samples, int frames) {
  static_cast<CMixer*>(context)->Mix(samples, frames);
}

class CKitSound : public SoundKitSound {
 public:
  // Runs before the members are destroyed, so no voice points at the samples when they are freed.
  ~CKitSound() override { LeavePlayers(); }

  bool LoadWav(const void* image, std::size_t size) override {
    // A channel may still read the old samples.
    LeavePlayers();
    // Emptied first, so a failed load leaves the sound unloaded and PlaySound refuses it.
    wave_ = DecodedWave();
    DecodedWave wave;
    if (!DecodeWavImage(image, size, &wave)) return false;
    wave_ = std::move(wave);
    return true;
  }

  bool IsLoaded() const { return !wave_.samples.empty(); }
  const DecodedWave& Wave() const { return wave_; }

  // Records each live mixer once and drops those whose device is gone. players_ has no lock of its
  // own, so playing, loading and destroying one sound must not overlap.
  void NotePlayer(const std::shared_ptr<CMixer>& mixer) {
    std::erase_if(players_, [](const std::weak_ptr<CMixer>& p) { return p.expired(); });
    for (const std::weak_ptr<CMixer>& player : players_) {
      if (player.lock() == mixer) return;
    }
    players_.push_back(mixer);
  }

 private:
  void LeavePlayers() {
    for (const std::weak_ptr<CMixer>& player : players_) {
      // The shared pointer keeps the mixer, and the mutex inside it, alive until the guard has
      // unlocked.
      if (std::shared_ptr<CMixer> mixer = player.lock()) {
        std::lock_guard<std::mutex> guard(mixer->lock_);
        mixer->StopSoundLocked(this);
      }
    }
    players_.clear();
  }

  DecodedWave wave_;
  std::vector<std::weak_ptr<CMixer>> players_;
};

class CKitMusic : public SoundKitMusic {
 public:
  // Stop comes first: it waits for the mixer's lock, so no block is being rendered from the
  // context when it is freed.
  ~CKitMusic() override {
    Stop();
    if (context_ != nullptr) {
      if (loaded_) xmp_release_module(context_);
      xmp_free_context(context_);
    }
  }

  bool Init() override {
    if (context_ == nullptr) context_ = xmp_create_context();
    return context_ != nullptr;
  }

  bool SetRate(int rate) override {
    if (rate < kKitMinRate || rate > kKitMaxRate) return false;
    rate_ = rate;
    return true;
  }

  // Stops playback before the old module is released, since the mixing thread could be rendering
  // it. A failed load leaves nothing loaded; the old module is not brought back.
  bool LoadFromMemory(const void* bytes, std::size_t size) override {
    if (context_ == nullptr || bytes == nullptr || size == 0 || size > 0x7FFFFFFFu) return false;
    Stop();
    if (loaded_) xmp_release_module(context_);
    loaded_ = xmp_load_module_from_memory(context_, bytes, static_cast<long>(size)) == 0;
    return loaded_;
  }

  // Without a live mixer nothing else is using the module, so the value is just stored.
  // StartLocked overwrites it with its own volume, so a value set beforehand does not carry into
  // the next start.
  void SetVolume(int volume) override {
    volume = std::clamp(volume, 0, kKitMaxMusicVolume);
    std::shared_ptr<CMixer> mixer = player_.lock();
    if (mixer == nullptr) {
      volume_ = volume;
      return;
    }
    std::lock_guard<std::mutex> guard(mixer->lock_);
    volume_ = volume;
    if (playing_) ApplyVolumeLocked();
  }

  void Stop() override {
    std::shared_ptr<CMixer> mixer = player_.lock();
    if (mixer == nullptr) return;
    std::lock_guard<std::mutex> guard(mixer->lock_);
    // Another module may have taken this mixer over since; that one must be left playing.
    if (mixer->music_ == this) mixer->StopMusicLocked();
  }

  // Gives the place in the module's order list, or -1 when the module is not playing.
  int GetPosition() override {
    std::shared_ptr<CMixer> mixer = player_.lock();
    if (mixer == nullptr) return -1;
    std::lock_guard<std::mutex> guard(mixer->lock_);
    if (!playing_) return -1;
    xmp_frame_info info;
    xmp_get_frame_info(context_, &info);
    return info.pos;
  }

  std::shared_ptr<CMixer> Player() const { return player_.lock(); }
  void SetPlayer(const std::shared_ptr<CMixer>& mixer) { player_ = mixer; }

  // With the mixer's lock held, from here down. The module renders at the device's
  // rate, which is the rate the manager sets.
  bool StartLocked(int rate, int startPosition, int volume) {
    if (!loaded_) return false;
    // Mono, because Mix adds the music to a single sum and copies the result to each output
    // channel.
    if (xmp_start_player(context_, rate, XMP_FORMAT_MONO) != 0) return false;
    playing_ = true;
    // An entry point past the order list plays from the start.
    if (startPosition > 0) xmp_set_position(context_, startPosition);
    volume_ = std::clamp(volume, 0, kKitMaxMusicVolume);
    // libxmp accepts the player volume only while its player is running, so this has to follow
    // xmp_start_player.
    ApplyVolumeLocked();
    return true;
  }

  // The flag makes a repeated call harmless, as xmp_end_player runs once for each successful
  // start.
  void EndLocked() {
    if (playing_) xmp_end_player(context_);
    playing_ = false;
  }

  // Adds frames of the module to sum; a module that fails goes quiet.
  void RenderLocked(std::int16_t* frames, int count) {
    // 0: loop for ever; each section of ours loops on itself.
    if (!playing_ || xmp_play_buffer(context_, frames, count * 2, 0) != 0)
      std::fill(frames, frames + count, std::int16_t{0});
  }

 private:
  void ApplyVolumeLocked() {
    // Multiplies before dividing, so that the integer division does not turn volumes below the
    // maximum into 0. The maximum gives 100.
    xmp_set_player(context_, XMP_PLAYER_VOLUME, volume_ * kXmpUnityVolume / kKitMaxMusicVolume);
  }

  xmp_context context_ = nullptr;
  bool loaded_ = false;
  int rate_ = 11025;
  int volume_ = kKitMaxMusicVolume;
  bool playing_ = false;  // under the player's lock while it has one
  std::weak_ptr<CMixer> player_;
};

void CMixer::StopMusicLocked() {
  if (music_ != nullptr) music_->EndLocked();
  music_ = nullptr;
}

// Runs under the lock for the whole block, so a sound or module being removed waits until the
// block is done.
void CMixer::Mix(std::int16_t* out, int frames) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::size_t total = static_cast<std::size_t>(frames) * static_cast<std::size_t>(outputChannels_);
  // Silence is still written, since the output expects a filled buffer. The voices do not move on,
  // so after a pause they continue where they were.
  if (!open_ || paused_.load() || frames <= 0) {
    std::fill(out, out + total, std::int16_t{0});
    return;
  }
  // The sums are 32 bits wide, so several loud 16-bit voices can add up without wrapping before
  // the final clip.
  soundSum_.assign(static_cast<std::size_t>(frames), 0);
  for (CVoice& voice : voices_) {
    if (voice.sound == nullptr) continue;
    for (int i = 0; i < frames; ++i) {
      const std::size_t index = static_cast<std::size_t>(voice.position >> kFixedShift);
      if (index >= voice.count) {
        // The end of the sound frees the channel here, so IsPlaying turns false and PlaySound can
        // reuse it. The loop must stop, as the cleared voice has no samples to read.
        voice = CVoice();
        break;
      }
      // Linear steps between the sound's own samples.
      const std::int32_t a = voice.samples[index];
      // The last sample has no successor, so it is held instead of reading past the end.
      const std::int32_t b = index + 1 < voice.count ? voice.samples[index + 1] : a;
      const std::int32_t fraction = static_cast<std::int32_t>(voice.position & 0xFFFF);
      // At position 0x18000 the index is 1 and the fraction 0x8000; between samples 100 and 200
      // that gives 100 + (100 * 32768 >> 16) = 150. The product is 64 bits wide, because a
      // difference of 65535 times the fraction would overflow 32.
      soundSum_[static_cast<std::size_t>(i)] +=
          a + static_cast<std::int32_t>((static_cast<std::int64_t>(b - a) * fraction) >> kFixedShift);
      voice.position += voice.step;
    }
  }
  const bool withMusic = music_ != nullptr;
  if (withMusic) {
    musicFrames_.resize(static_cast<std::size_t>(frames));
    // RenderLocked fills the whole buffer with music or with silence, so whatever an earlier block
    // left in it is not heard.
    music_->RenderLocked(musicFrames_.data(), frames);
  }
  for (int i = 0; i < frames; ++i) {
    // The sound volume applies to the sounds alone; libxmp has already scaled the music.
    std::int32_t value = soundSum_[static_cast<std::size_t>(i)] * soundVolume_ / kKitMaxSoundVolume;
    if (withMusic) value += musicFrames_[static_cast<std::size_t>(i)];
    // Clipped after everything is added, so 40000 becomes 32767 instead of wrapping to a negative
    // sample.
    const std::int16_t clipped = static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    for (int c = 0; c < outputChannels_; ++c)
      out[static_cast<std::size_t>(i * outputChannels_ + c)] = clipped;
  }
}

// Refers to a voice by number, not by address, because Open rebuilds the voice list. The raw mixer
// pointer holds as long as the device that owns both.
class CKitChannel : public SoundKitChannel {
 public:
  CKitChannel(CMixer* mixer, int index) : mixer_(mixer), index_(index) {}

  void Stop() override {
    std::lock_guard<std::mutex> guard(mixer_->lock_);
    if (static_cast<std::size_t>(index_) < mixer_->voices_.size()) mixer_->voices_[index_] = CVoice();
  }

  bool IsPlaying(const SoundKitSound* sound) const override {
    std::lock_guard<std::mutex> guard(mixer_->lock_);
    if (static_cast<std::size_t>(index_) >= mixer_->voices_.size()) return false;
    const CKitSound* playing = mixer_->voices_[index_].sound;
    // A null sound, or one of another class, casts to null and so matches nothing.
    return playing != nullptr && playing == dynamic_cast<const CKitSound*>(sound);
  }

 private:
  CMixer* mixer_;
  int index_;
};

class CKitDevice : public SoundKitDevice {
 public:
  explicit CKitDevice(CSoundKit::OutputMaker makeOutput)
      : makeOutput_(std::move(makeOutput)), mixer_(std::make_shared<CMixer>()) {}
  ~CKitDevice() override { Close(); }

  // Closes first, so refused arguments or a failed start leave the device closed. Takes 16-bit
  // output only, with one or two output channels and at most one for music.
  bool Open(int rate, int bits, int channels, int musicChannels, int soundChannels) override {
    Close();
    if (rate < kKitMinRate || rate > kKitMaxRate || bits != 16 || channels < 1 || channels > 2 ||
        musicChannels < 0 || musicChannels > 1 || soundChannels < 1 || soundChannels > kKitMaxSoundChannels)
      return false;
    {
      // The mixer is made ready before the output starts, since the first call to Mix may come as
      // soon as Start runs.
      std::lock_guard<std::mutex> guard(mixer_->lock_);
      mixer_->rate_ = rate;
      mixer_->outputChannels_ = channels;
      mixer_->voices_.assign(static_cast<std::size_t>(soundChannels), CVoice());
      mixer_->open_ = true;
    }
    musicChannels_ = musicChannels;
    // Pointers handed out by GetChannel before this Open become invalid here.
    channels_.clear();
    for (int i = 0; i < soundChannels; ++i)
      channels_.push_back(std::make_unique<CKitChannel>(mixer_.get(), i));

    std::lock_guard<std::mutex> guard(outputLock_);
    output_.reset(makeOutput_ ? makeOutput_() : nullptr);
    // A pause survives closing and reopening, so a new output is told of it before it starts.
    if (output_ != nullptr) output_->SetPaused(mixer_->paused_.load());
    if (output_ == nullptr || !output_->Start(rate, channels, MixInto, mixer_.get())) {
      output_.reset();
      std::lock_guard<std::mutex> mixGuard(mixer_->lock_);
      mixer_->open_ = false;
      return false;
    }
    return true;
  }

  void Close() override {
    {
      // The output is stopped without the mixer's lock: Mix needs that lock, so a Stop that waits
      // for a running callback would otherwise deadlock.
      std::lock_guard<std::mutex> guard(outputLock_);
      if (output_ != nullptr) output_->Stop();
      output_.reset();
    }
    std::lock_guard<std::mutex> guard(mixer_->lock_);
    mixer_->open_ = false;
    mixer_->StopMusicLocked();
    for (CVoice& voice : mixer_->voices_) voice = CVoice();
  }

  void Pause() override { SetPaused(true); }
  void Resume() override { SetPaused(false); }

  void SetSoundVolume(int volume) override {
    std::lock_guard<std::mutex> guard(mixer_->lock_);
    mixer_->soundVolume_ = std::clamp(volume, 0, kKitMaxSoundVolume);
  }

  int GetSoundVolume() override {
    std::lock_guard<std::mutex> guard(mixer_->lock_);
    return mixer_->soundVolume_;
  }

  // Returns the channel used, or -1 if the sound is not loaded or the device is closed. With every
  // channel busy an older sound is cut off, so the call does not fail for lack of room.
  int PlaySound(SoundKitSound* sound) override {
    CKitSound* kitSound = dynamic_cast<CKitSound*>(sound);
    if (kitSound == nullptr || !kitSound->IsLoaded()) return -1;
    int chosen = -1;
    {
      std::lock_guard<std::mutex> guard(mixer_->lock_);
      if (!mixer_->open_ || mixer_->voices_.empty()) return -1;
      for (std::size_t i = 0; i < mixer_->voices_.size() && chosen < 0; ++i) {
        if (mixer_->voices_[i].sound == nullptr) chosen = static_cast<int>(i);
      }
      if (chosen < 0) {
        // All busy: the one that started longest ago gives way.
        chosen = 0;
        for (std::size_t i = 1; i < mixer_->voices_.size(); ++i) {
          // With start numbers 5, 3 and 9, channel 1 is taken.
          if (mixer_->voices_[i].started < mixer_->voices_[chosen].started) chosen = static_cast<int>(i);
        }
      }
      const DecodedWave& wave = kitSound->Wave();
      CVoice& voice = mixer_->voices_[static_cast<std::size_t>(chosen)];
      voice.sound = kitSound;
      voice.samples = wave.samples.data();
      voice.count = wave.samples.size();
      voice.position = 0;
      // Source samples to advance per output frame: 11025 Hz into 22050 Hz gives (11025 << 16) /
      // 22050 = 32768, half a sample.
      voice.step =
          (static_cast<std::uint64_t>(wave.rate) << kFixedShift) / static_cast<std::uint64_t>(mixer_->rate_);
      voice.started = ++mixer_->sequence_;
    }
    // Lets the sound find this mixer when it is reloaded or destroyed; without it the voice would
    // keep pointing at freed samples.
    kitSound->NotePlayer(mixer_);
    return chosen;
  }

  SoundKitChannel* GetChannel(int index) override {
    if (index < 0 || static_cast<std::size_t>(index) >= channels_.size()) return nullptr;
    return channels_[static_cast<std::size_t>(index)].get();
  }

  // The device the module was on is dealt with before this mixer's lock is taken, so two mixer
  // locks are never held together here.
  void PlayMusic(SoundKitMusic* music, int startPosition, int volume) override {
    CKitMusic* kitMusic = dynamic_cast<CKitMusic*>(music);
    // A module plays on one device at a time.
    if (kitMusic != nullptr && kitMusic->Player() != nullptr && kitMusic->Player() != mixer_)
      kitMusic->Stop();
    std::lock_guard<std::mutex> guard(mixer_->lock_);
    // Comes before the checks, so a null module, or one that fails to start, still ends the
    // current music. Playing the same module again restarts it.
    mixer_->StopMusicLocked();
    if (kitMusic == nullptr || !mixer_->open_ || musicChannels_ < 1) return;
    kitMusic->SetPlayer(mixer_);
    // music_ is set only after a successful start, so Mix has no module to render when the start
    // fails.
    if (kitMusic->StartLocked(mixer_->rate_, startPosition, volume)) mixer_->music_ = kitMusic;
  }

  void StopMusic() override {
    std::lock_guard<std::mutex> guard(mixer_->lock_);
    mixer_->StopMusicLocked();
  }

 private:
  void SetPaused(bool paused) {
    // Serialised, so that the flag and the output never disagree.
    std::lock_guard<std::mutex> guard(outputLock_);
    mixer_->paused_.store(paused);
    if (output_ != nullptr) output_->SetPaused(paused);
  }

  CSoundKit::OutputMaker makeOutput_;
  std::shared_ptr<CMixer> mixer_;
  std::vector<std::unique_ptr<CKitChannel>> channels_;
  int musicChannels_ = 0;
  std::mutex outputLock_;
  std::unique_ptr<CSoundOutput> output_;
};

}  // namespace

// The caller takes ownership; CKitDevice keeps the result in a unique_ptr and treats null as a
// failed open.
CSoundOutput* CreateBackendSoundOutput() {
  if (Config().backend == BackendKind::kHeadless) return new (std::nothrow) CNullSoundOutput();
  return CreateSdlSoundOutput();
}

CSoundKit::CSoundKit() : makeOutput_(CreateBackendSoundOutput) {}
CSoundKit::CSoundKit(OutputMaker makeOutput) : makeOutput_(std::move(makeOutput)) {}
CSoundKit::~CSoundKit() = default;

// The kit keeps no pointer to what it creates, so releasing these objects is up to the caller.
// Null means the memory for the object could not be had.
SoundKitDevice* CSoundKit::CreateDevice() { return new (std::nothrow) CKitDevice(makeOutput_); }
SoundKitSound* CSoundKit::CreateSound() { return new (std::nothrow) CKitSound(); }
SoundKitMusic* CSoundKit::CreateMusic() { return new (std::nothrow) CKitMusic(); }

// Built on the first call, which C++ makes safe when several threads arrive together.
CSoundKit& DefaultSoundKit() {
  static CSoundKit kit;
  return kit;
}

}  // namespace host
