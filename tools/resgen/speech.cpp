/*
 * Has espeak-ng speak a text into a vector of floats. SpeakText starts the engine on first use and
 * passes the caller's vector along as user data; the engine hands its sound in pieces to Collect,
 * which appends them there.
 */
#include "tools/resgen/speech.h"

#include <espeak-ng/speak_lib.h>

#include <cstdio>
#include <cstring>

namespace {

int g_rate = 0;

int Collect(short* wave, int count, espeak_EVENT* events) {
  // A null wave marks the end of the speech and carries no samples.
  if (wave == nullptr || events == nullptr) return 0;
  auto* out = static_cast<std::vector<float>*>(events->user_data);
  for (int i = 0; i < count; ++i) out->push_back(wave[i] / 32768.0f);
  return 0;
}

bool Start() {
  if (g_rate > 0) return true;
  g_rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 500, nullptr, espeakINITIALIZE_DONT_EXIT);
  if (g_rate <= 0) {
    std::fprintf(stderr, "resgen: espeak-ng did not start\n");
    g_rate = 0;
    return false;
  }
  espeak_SetSynthCallback(Collect);
  if (espeak_SetVoiceByName("en") != EE_OK) {
    std::fprintf(stderr, "resgen: espeak-ng has no English voice\n");
    return false;
  }
  espeak_SetParameter(espeakRATE, 150, 0);
  espeak_SetParameter(espeakPITCH, 55, 0);
  return true;
}

}  // namespace

bool SpeakText(const std::string& text, std::vector<float>* samples, int* rate) {
  samples->clear();
  if (!Start()) return false;
  const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                           espeakCHARS_UTF8, nullptr, samples);
  // Synchronize waits until the speech is finished, so the vector is complete before it is
  // checked; speech without a single sample counts as a failure.
  if (result != EE_OK || espeak_Synchronize() != EE_OK || samples->empty()) {
    std::fprintf(stderr, "resgen: espeak-ng could not speak \"%s\"\n", text.c_str());
    return false;
  }
  *rate = g_rate;
  return true;
}
