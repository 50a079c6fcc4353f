/*
 * Forwards speech and music calls to the function pointers in one shared hooks object; a call
 * whose pointer is null does nothing.
 */
#include "game/play/script_wrap.h"

// The object is made on first use, so hooks can be installed during static initialisation.
ScriptSoundHooks& InstalledScriptSoundHooks() {
  static ScriptSoundHooks hooks;
  return hooks;
}

void PlayScriptSpeech(CGameApp& app, const CString& file) {
  if (InstalledScriptSoundHooks().playSpeech != nullptr) InstalledScriptSoundHooks().playSpeech(app, file);
}

void StopScriptSpeech(CGameApp& app) {
  if (InstalledScriptSoundHooks().stopSpeech != nullptr) InstalledScriptSoundHooks().stopSpeech(app);
}

void PlayScriptMusic(CGameApp& app, int order) {
  if (InstalledScriptSoundHooks().playMusic != nullptr) InstalledScriptSoundHooks().playMusic(app, order);
}
