#include "game/play/script_wrap.h"

#include <string>

#include "engine/graphics/font.h"

namespace {

constexpr int kMaxBlankWidth = 10;

bool Store(const std::string& line, CString* lines, int capacity, int* count) {
  if (*count >= capacity) return false;
  lines[*count] = CString(line.c_str());
  ++*count;
  return true;
}

}  // namespace

bool WrapScriptText(int maxWidth, const CFont* font, const CString& text, CString* lines, int capacity, int* count) {
  if (count == nullptr) return false;
  *count = 0;
  if (font == nullptr || lines == nullptr) return false;
  int blank = font->TextWidth(" ");
  if (blank < 0) blank = 0;
  if (blank > kMaxBlankWidth) blank = kMaxBlankWidth;
  std::string line;
  std::string word;
  const char* p = text.Text();
  for (;; ++p) {
    const char c = *p;
    if (c != ' ' && c != '\n' && c != '\0') {
      word += c;
      continue;
    }
    const bool breaks = c == '\n' || c == '\0';
    if (font->TextWidth(line.c_str()) + font->TextWidth(word.c_str()) + blank < maxWidth) {
      line = line.empty() ? word : line + " " + word;
      if (breaks) {
        Store(line, lines, capacity, count);
        line.clear();
      }
    } else {
      if (!line.empty()) Store(line, lines, capacity, count);
      if (c == '\n') {
        Store(word, lines, capacity, count);
        line.clear();
      } else {
        line = word;
        if (c == '\0') Store(line, lines, capacity, count);
      }
    }
    word.clear();
    if (c == '\0') break;
  }
  return true;
}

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
