// Word wrap and the sound calls the script players make, behind one narrow seam each:
// the application's own wrap and speech live with the text and audio code, and these
// forward to whatever is installed (tests record through them).
#pragma once

#include "engine/io/string.h"

class CFont;
class CGameApp;

// Lines of the text that fit the width in the font, words never split, an LF breaking
// the line; at most capacity lines are stored. False for a null font.
bool WrapScriptText(int maxWidth, const CFont* font, const CString& text, CString* lines, int capacity, int* count);

struct ScriptSoundHooks {
  void (*playSpeech)(CGameApp& app, const CString& file) = nullptr;
  void (*stopSpeech)(CGameApp& app) = nullptr;
  void (*playMusic)(CGameApp& app, int order) = nullptr;
};
ScriptSoundHooks& InstalledScriptSoundHooks();

void PlayScriptSpeech(CGameApp& app, const CString& file);
void StopScriptSpeech(CGameApp& app);
void PlayScriptMusic(CGameApp& app, int order);
