// The kit's output in the SDL host: an SDL audio device whose callback thread runs
// the mixer. Machines without a sound card open none, and the game runs silent.
#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "host/sound_kit.h"

namespace host {
namespace {

// About 23 ms at the game's 11025 Hz.
constexpr Uint16 kBufferFrames = 256;

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// Without a sound card ALSA prints its own lines of errors before our one clear
// line. SDL loads the same library by the same name, so the handler set here is the
// one it meets; the library stays loaded for that.
void QuietAlsa() {
  static bool done = false;
  if (done) return;
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set != nullptr) set(IgnoreAlsaError);
}

class CSdlSoundOutput : public CSoundOutput {
 public:
  ~CSdlSoundOutput() override { Stop(); }

  bool Start(int rate, int channels, MixFunction mix, void* context) override {
    if (device_ != 0 || mix == nullptr || channels < 1 || channels > 2) return false;
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "quorl: no audio (SDL: %s); the game runs silent\n", SDL_GetError());
      return false;
    }
    mix_ = mix;
    context_ = context;
    channels_ = channels;
    SDL_AudioSpec wanted;
    std::memset(&wanted, 0, sizeof wanted);
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = kBufferFrames;
    wanted.callback = Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained;
    // No changes allowed: SDL converts whatever the device wants.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
      std::fprintf(stderr, "quorl: no audio device (SDL: %s); the game runs silent\n", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
    return true;
  }

  void Stop() override {
    if (device_ == 0) return;
    // Waits for the callback thread to finish.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void SetPaused(bool paused) override {
    paused_ = paused;
    if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
  }

 private:
  static void SDLCALL Fill(void* user, Uint8* stream, int length) {
    CSdlSoundOutput* self = static_cast<CSdlSoundOutput*>(user);
    const int frameBytes = 2 * self->channels_;
    const int frames = length / frameBytes;
    self->mix_(self->context_, reinterpret_cast<std::int16_t*>(stream), frames);
    if (frames * frameBytes < length)
      std::memset(stream + frames * frameBytes, 0, static_cast<std::size_t>(length - frames * frameBytes));
  }

  SDL_AudioDeviceID device_ = 0;
  MixFunction mix_ = nullptr;
  void* context_ = nullptr;
  int channels_ = 1;
  bool paused_ = false;
};

}  // namespace

CSoundOutput* CreateSdlSoundOutput() { return new (std::nothrow) CSdlSoundOutput(); }

}  // namespace host
