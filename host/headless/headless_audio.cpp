// The silent output: no thread and no device. The headless host plays through it,
// and tests pull mixed frames from it to see what the kit made.
#include <algorithm>

#include "host/sound_kit.h"

namespace host {

bool CNullSoundOutput::Start(int rate, int channels, MixFunction mix, void* context) {
  std::lock_guard<std::mutex> guard(lock_);
  if (rate <= 0 || channels < 1 || mix == nullptr) return false;
  mix_ = mix;
  context_ = context;
  channels_ = channels;
  return true;
}

void CNullSoundOutput::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  mix_ = nullptr;
  context_ = nullptr;
}

void CNullSoundOutput::SetPaused(bool paused) {
  std::lock_guard<std::mutex> guard(lock_);
  paused_ = paused;
}

std::vector<std::int16_t> CNullSoundOutput::Mix(int frames) {
  std::lock_guard<std::mutex> guard(lock_);
  if (mix_ == nullptr || frames <= 0) return {};
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_),
                                    0);
  // A paused device's output halts: silence, and nothing moves on.
  if (!paused_) mix_(context_, samples.data(), frames);
  return samples;
}

bool CNullSoundOutput::IsStarted() const {
  std::lock_guard<std::mutex> guard(lock_);
  return mix_ != nullptr;
}

bool CNullSoundOutput::IsPaused() const {
  std::lock_guard<std::mutex> guard(lock_);
  return paused_;
}

}  // namespace host
