/*
 * Loads WAV and Ogg sounds into numbered slots and one music module into memory, and hands them to
 * the kit's device for playing. A slot pairs a kit sound with the memory stream holding its bytes,
 * and it counts as free when its sound pointer is null. Ogg data is decoded completely at load
 * time into a WAV image, so both kinds end in the same LoadWav call. Loading does not need the
 * device, but playing and changing volumes do, so Init has to succeed first. The pause lock guards
 * changes of the device pointer against SetPaused, which another thread may call.
 */
#include "engine/sound/sound_manager.h"

#include <tremor/ivorbisfile.h>

#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "engine/io/byte_codec.h"
#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "host/sound_kit.h"

namespace {

// Far more than any game sound or speech phrase (25 minutes at the device's rate);
// a larger total is a damaged header, not something to allocate.
constexpr long long kMaxOggSamples = 1LL << 24;
// A decoder that keeps answering errors has lost the stream.
constexpr int kMaxDecodeErrors = 32;

int ClampPercent(int volume) { return volume < 0 ? 0 : (volume > 100 ? 100 : volume); }

// The decoder reads the sound's memory stream through these four.
std::size_t OggReadCallback(void* buffer, std::size_t size, std::size_t count, void* source) {
  // A zero size has to leave here, because the overflow test below divides by it.
  if (size == 0 || count == 0) return 0;
  std::size_t wanted = size * count;
  // The product may have wrapped around, so the division checks the factors themselves. Either way
  // the request is cut to INT_MAX, since Read takes an int.
  if (count > SIZE_MAX / size || wanted > static_cast<std::size_t>(INT_MAX)) wanted = INT_MAX;
  int got = static_cast<CStream*>(source)->Read(buffer, static_cast<int>(wanted));
  // A negative answer becomes 0; cast to size_t it would look like a huge count.
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

// Answers -1 on failure and the new position otherwise. When opening, the decoder probes with a
// seek of 0 from the current position and takes anything but -1 to mean that the source can seek.
int OggSeekCallback(void* source, ogg_int64_t offset, int whence) {
  int origin = kSeekFromStart;
  if (whence == SEEK_CUR) {
    origin = kSeekFromCurrent;
  } else if (whence == SEEK_END) {
    // The memory stream counts back from the end.
    origin = kSeekFromEnd;
    offset = -offset;
  }
  // The range is tested after the sign change, on the value that Seek really gets. An end offset
  // of -2147483648 has become 2147483648 here and is refused instead of being narrowed to a wrong
  // int.
  if (offset < INT_MIN || offset > INT_MAX) return -1;
  CStream* stream = static_cast<CStream*>(source);
  if (!stream->Seek(static_cast<int>(offset), origin)) return -1;
  return stream->Tell();
}

// The slot owns the stream; the decoder must not close it.
int OggCloseCallback(void* /*source*/) { return 1; }

long OggTellCallback(void* source) { return static_cast<CStream*>(source)->Tell(); }

}  // namespace

CSoundBase::~CSoundBase() = default;
void CSoundBase::SetSoundVolume(int) {}
int CSoundBase::GetSoundVolume() { return 100; }
void CSoundBase::SetMusicVolume(int) {}
int CSoundBase::GetMusicVolume() { return 100; }
void CSoundBase::SetSoundsEnabled(bool) {}
void CSoundBase::SetMusicEnabled(bool) {}
void CSoundBase::SetPaused(bool) {}
int CSoundBase::LoadMusic(const CString&) { return 0; }
int CSoundBase::PlayMusic(int) { return 0; }
int CSoundBase::StopMusic() { return 0; }
void CSoundBase::FreeMusic() {}

CSoundManager::CSoundManager(CApplication* application) : CSoundManager(application, nullptr) {}

CSoundManager::CSoundManager(CApplication* application, host::CSoundKit* kit)
    : kit_(kit != nullptr ? kit : &host::DefaultSoundKit()), application_(application) {
  // Zero would not do as the empty mark, since PlaySound accepts channel 0 as a valid answer.
  for (int& voice : voices_) voice = kNoVoice;
}

CSoundManager::~CSoundManager() { Shutdown(); }

bool CSoundManager::IsSlotUsed(int slot) const { return IsSlotIndex(slot) && sounds_[slot] != nullptr; }

int CSoundManager::VoiceOf(int slot) const { return IsSlotIndex(slot) ? voices_[slot] : kNoVoice; }

const CMemoryStream* CSoundManager::SlotStream(int slot) const {
  return IsSlotIndex(slot) ? streams_[slot] : nullptr;
}

bool CSoundManager::Init() {
  // A second Init starts from nothing rather than dropping what the first one held.
  Shutdown();
  host::SoundKitDevice* device = kit_->CreateDevice();
  if (device == nullptr) return false;
  if (!device->Open(kOutputRate, kOutputBits, kOutputChannels, kMusicChannels, kSoundChannels)) {
    // No sound card: the game runs silent, and nothing reaches a device that does not play.
    delete device;
    return false;
  }
  // A pause requested before the device existed is applied here. Under the lock, a SetPaused call
  // from another thread either came first and shows in paused_, or comes later and finds device_
  // set.
  std::lock_guard<std::mutex> guard(pauseLock_);
  device_ = device;
  if (paused_.load()) device_->Pause();
  return true;
}

void CSoundManager::Shutdown() {
  if (device_ != nullptr) {
    // The mixing thread must be gone before the sounds and the module it reads.
    device_->Close();
    // Deleting and clearing happen under one lock, so SetPaused cannot pick up a pointer to a
    // device that is already deleted.
    std::lock_guard<std::mutex> guard(pauseLock_);
    delete device_;
    device_ = nullptr;
  }
  // This runs without a device too, since slots can be filled without one. Deleting null does
  // nothing, so calling Shutdown again is harmless.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    DeleteSlotSound(slot);
    DeleteSlotStream(slot);
  }
  DeleteMusic();
}

// The voice is reset with the sound, so the next sound in this slot does not inherit an old
// channel number.
void CSoundManager::DeleteSlotSound(int slot) {
  delete sounds_[slot];
  sounds_[slot] = nullptr;
  voices_[slot] = kNoVoice;
}

void CSoundManager::DeleteSlotStream(int slot) {
  delete streams_[slot];
  streams_[slot] = nullptr;
}

// The module goes before the stream whose bytes it was loaded from. The stored name stays, but
// LoadMusic compares it only while music_ is set.
void CSoundManager::DeleteMusic() {
  delete music_;
  music_ = nullptr;
  delete musicStream_;
  musicStream_ = nullptr;
}

int CSoundManager::OpenSlot(const CString& path) {
  int slot = 0;
  while (slot < kSlotCount && sounds_[slot] != nullptr) ++slot;
  if (slot == kSlotCount) return -1;
  sounds_[slot] = kit_->CreateSound();
  if (sounds_[slot] == nullptr) return -1;
  // The search looks at sounds only, and LoadSound leaves the stream in place when the kit refuses
  // the data, so an earlier stream may still be here.
  DeleteSlotStream(slot);
  streams_[slot] = new (std::nothrow) CMemoryStream(application_);
  if (streams_[slot] == nullptr || !streams_[slot]->Open(application_, path, kStreamRead)) {
    std::fprintf(stderr, "quorl: sound not found: %s\n", path.Text());
    DeleteSlotSound(slot);
    DeleteSlotStream(slot);
    return -1;
  }
  return slot;
}

int CSoundManager::LoadSound(const CString& path) {
  int slot = OpenSlot(path);
  if (slot < 0) return -1;
  CMemoryStream* stream = streams_[slot];
  if (!sounds_[slot]->LoadWav(stream->Data(), static_cast<std::size_t>(stream->Size()))) {
    std::fprintf(stderr, "quorl: sound not accepted: %s\n", path.Text());
    DeleteSlotSound(slot);
    return -1;
  }
  return slot;
}

int CSoundManager::LoadOgg(const CString& path) {
  int slot = OpenSlot(path);
  if (slot < 0) return -1;
  int imageSize = 0;
  std::uint8_t* image = DecodeOgg(streams_[slot], &imageSize);
  if (image == nullptr) {
    std::fprintf(stderr, "quorl: Ogg sound not decoded: %s\n", path.Text());
    DeleteSlotSound(slot);
    DeleteSlotStream(slot);
    return -1;
  }
  if (!sounds_[slot]->LoadWav(image, static_cast<std::size_t>(imageSize))) {
    std::fprintf(stderr, "quorl: Ogg sound not accepted: %s\n", path.Text());
    // The image is not attached to the stream yet, so this path has to free it, with the
    // counterpart of the EngineAlloc in DecodeOgg.
    EngineFree(image);
    DeleteSlotSound(slot);
    DeleteSlotStream(slot);
    return -1;
  }
  // The image replaces the compressed bytes and lives as long as the slot.
  streams_[slot]->Attach(image, imageSize);
  return slot;
}

// Sizes the image from the total the stream announces, decodes behind a gap left for the header,
// and fills in that header last. Once the decoder is open, failures only clear ok, so that the
// code reaches the one ov_clear and the one place that frees the image.
std::uint8_t* CSoundManager::DecodeOgg(CStream* stream, int* imageSize) {
  if (!stream->Seek(0, kSeekFromStart)) return nullptr;
  OggVorbis_File file;
  std::memset(&file, 0, sizeof file);
  ov_callbacks callbacks = {OggReadCallback, OggSeekCallback, OggCloseCallback, OggTellCallback};
  if (ov_open_callbacks(stream, &file, nullptr, 0, callbacks) != 0) return nullptr;

  std::uint8_t* image = nullptr;
  long long total = 0;
  long rate = 0;
  bool ok = true;
  // Every logical stream must be mono at one rate: the image has one format.
  long links = ov_streams(&file);
  for (long link = 0; ok && link < links; ++link) {
    vorbis_info* info = ov_info(&file, static_cast<int>(link));
    if (info == nullptr || info->channels != 1)
      ok = false;
    else if (link == 0)
      rate = info->rate;
    else if (info->rate != rate)
      ok = false;
  }
  // With no logical stream the rate would still be 0, and the kit's limits keep out rates it does
  // not take.
  if (ok && (links < 1 || rate < host::kKitMinRate || rate > host::kKitMaxRate)) ok = false;
  if (ok) {
    // The index -1 asks for the total over all logical streams, counted in samples, not bytes.
    total = ov_pcm_total(&file, -1);
    if (total <= 0 || total > kMaxOggSamples) ok = false;
  }
  if (ok && ov_raw_seek(&file, 0) != 0) ok = false;
  // A mono 16-bit sample takes two bytes: 11025 samples give 22050 bytes and, with the 44-byte
  // header, an image of 22094. The cap on total keeps this near 32 MB, so the later cast to int
  // cannot overflow.
  const long long sampleBytes = 2 * total;
  if (ok) {
    image = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(kWavHeaderSize + sampleBytes)));
    if (image == nullptr) ok = false;
  }
  long long decoded = 0;
  int errors = 0;
  char scratch[kOggReadStep];
  while (ok) {
    int bitstream = 0;
    // The answer is a number of bytes, 0 at the end of the data, or a negative error code.
    long got = ov_read(&file, scratch, kOggReadStep, &bitstream);
    if (got == 0) break;
    if (got < 0) {
      // A hole in the data is passed over; an endless run of errors is not.
      if (++errors > kMaxDecodeErrors) ok = false;
      continue;
    }
    // Only errors in a row count: the 33rd without a good read between them gives up.
    errors = 0;
    if (got > sampleBytes - decoded) {
      // More than the stream said it holds: the image could not take it.
      ok = false;
      break;
    }
    std::memcpy(image + kWavHeaderSize + decoded, scratch, static_cast<std::size_t>(got));
    decoded += got;
  }
  ov_clear(&file);
  // Too little data fails as well, because the end of the image would never have been written.
  if (ok && decoded != sampleBytes) ok = false;
  if (!ok) {
    EngineFree(image);
    return nullptr;
  }

  // Tremor delivers samples in the host's byte order, while WAV data is little-endian, so a
  // big-endian machine swaps each pair of bytes.
  if constexpr (std::endian::native == std::endian::big) {
    for (long long i = 0; i < sampleBytes; i += 2)
      std::swap(image[kWavHeaderSize + i], image[kWavHeaderSize + i + 1]);
  }
  const std::size_t size = static_cast<std::size_t>(kWavHeaderSize + sampleBytes);
  CByteWriter header(image, size);
  // The first 12 bytes, where a WAV file has its RIFF and WAVE tags, stay zero, as do the byte
  // rate at 28 and the block size at 32. The image therefore suits only a reader that does not
  // check them.
  std::memset(image, 0, 12);
  std::memcpy(image + 12, "fmt ", 4);
  header.U32(16, 16);
  header.U16(20, 1);  // PCM
  header.U16(22, 1);  // mono
  header.U32(24, static_cast<std::uint32_t>(rate));
  header.U32(28, 0);
  header.U16(32, 0);
  header.U16(34, 16);
  std::memcpy(image + 36, "data", 4);
  header.U32(40, static_cast<std::uint32_t>(sampleBytes));
  *imageSize = static_cast<int>(size);
  return image;
}

// Answers the slot, not the channel. The channel goes into voices_, where a second play of the
// same slot overwrites it, so only the latest one is known.
int CSoundManager::PlaySound(int slot) {
  if (!soundsEnabled_ || !IsSlotIndex(slot) || sounds_[slot] == nullptr) return -1;
  if (device_ == nullptr) return -1;
  int channel = device_->PlaySound(sounds_[slot]);
  if (channel < 0) return -1;
  voices_[slot] = channel;
  return slot;
}

int CSoundManager::StopVoice(int /*voice*/) { return -1; }

void CSoundManager::FreeSound(int slot) {
  if (!IsSlotIndex(slot) || sounds_[slot] == nullptr) return;
  if (voices_[slot] != kNoVoice && device_ != nullptr) {
    // The channel may since have taken another slot's sound: that one plays on.
    host::SoundKitChannel* channel = device_->GetChannel(voices_[slot]);
    if (channel != nullptr && channel->IsPlaying(sounds_[slot])) channel->Stop();
  }
  // The kit stops every other channel still playing this sound as it goes.
  DeleteSlotSound(slot);
  DeleteSlotStream(slot);
}

int CSoundManager::SpareHook() { return 0; }

int CSoundManager::StopAll() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (voices_[slot] != kNoVoice) StopVoice(voices_[slot]);
  }
  return StopMusic();
}

void CSoundManager::SetSoundVolume(int volume) {
  if (device_ == nullptr) return;
  device_->SetSoundVolume(ClampPercent(volume) * host::kKitMaxSoundVolume / 100);
}

int CSoundManager::GetSoundVolume() {
  if (device_ == nullptr) return 100;
  // Multiplication binds before the shift, which divides by 64: a device level of 32 gives 3200 >>
  // 6, or 50 percent.
  return device_->GetSoundVolume() * 100 >> 6;
}

void CSoundManager::SetMusicVolume(int volume) {
  if (device_ == nullptr) return;
  musicVolume_ = ClampPercent(volume) * host::kKitMaxMusicVolume / 100;
  if (music_ != nullptr) music_->SetVolume(musicVolume_);
}

int CSoundManager::GetMusicVolume() {
  if (device_ == nullptr) return 100;
  // Both conversions round down, so a value may come back one lower. With the 0..191 range from
  // the header, 50 percent is stored as 95 and read back as 49.
  return musicVolume_ * 100 / host::kKitMaxMusicVolume;
}

void CSoundManager::SetSoundsEnabled(bool enabled) { soundsEnabled_ = enabled; }

// Switching off stops the music at once, but switching on does not restart it; that takes a new
// PlayMusic call.
void CSoundManager::SetMusicEnabled(bool enabled) {
  musicEnabled_ = enabled;
  if (!enabled && device_ != nullptr && music_ != nullptr) music_->Stop();
}

void CSoundManager::SetPaused(bool paused) {
  std::lock_guard<std::mutex> guard(pauseLock_);
  // The wish is recorded even without a device, for Init to apply. A repeated value goes no
  // further, so the device sees Pause and Resume in turn.
  bool was = paused_.exchange(paused);
  if (device_ == nullptr || was == paused) return;
  if (paused) {
    device_->Pause();
  } else {
    device_->Resume();
  }
}

int CSoundManager::LoadMusic(const CString& path) {
  // A module that is already loaded is kept and not restarted. After a failed load music_ is null,
  // so the same name is tried again.
  if (music_ != nullptr && musicName_.Equals(path)) return 0;
  musicName_.Assign(path);
  if (music_ != nullptr && device_ != nullptr) {
    // The device is stopped and given a null module before the old one is deleted, because its
    // mixing thread reads the module.
    device_->StopMusic();
    device_->PlayMusic(nullptr, 0, musicVolume_);
  }
  DeleteMusic();
  musicStream_ = new (std::nothrow) CMemoryStream(application_);
  if (musicStream_ == nullptr || !musicStream_->Open(application_, path, kStreamRead)) {
    std::fprintf(stderr, "quorl: music not found: %s\n", path.Text());
    DeleteMusic();
    return -1;
  }
  music_ = kit_->CreateMusic();
  if (music_ == nullptr || !music_->Init()) {
    DeleteMusic();
    return -1;
  }
  music_->SetRate(kOutputRate);
  if (!music_->LoadFromMemory(musicStream_->Data(), static_cast<std::size_t>(musicStream_->Size()))) {
    std::fprintf(stderr, "quorl: music not recognised: %s\n", path.Text());
    // Only the module goes here; its stream stays until the next DeleteMusic.
    delete music_;
    music_ = nullptr;
    return -1;
  }
  return 0;
}

int CSoundManager::PlayMusic(int startPosition) {
  if (music_ == nullptr || !musicEnabled_) return -1;
  if (device_ == nullptr) return -1;
  device_->PlayMusic(music_, startPosition, musicVolume_);
  return 0;
}

int CSoundManager::StopMusic() {
  if (device_ != nullptr) device_->StopMusic();
  return 0;
}

// Stopping comes first, so the module is not deleted while the device plays it.
void CSoundManager::FreeMusic() {
  StopMusic();
  DeleteMusic();
}
