// The sound calls the script players make, behind one narrow seam: the application's
// music and speech live with the audio code, and these forward to whatever is
// installed (tests record through them).
#pragma once

#include "engine/io/string.h"

class CGameApp;

struct ScriptSoundHooks {
  void (*playSpeech)(CGameApp& app, const CString& file) = nullptr;
  void (*stopSpeech)(CGameApp& app) = nullptr;
  void (*playMusic)(CGameApp& app, int order) = nullptr;
};
ScriptSoundHooks& InstalledScriptSoundHooks();

void PlayScriptSpeech(CGameApp& app, const CString& file);
void StopScriptSpeech(CGameApp& app);
void PlayScriptMusic(CGameApp& app, int order);
