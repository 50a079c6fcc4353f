// The application on the generated archives (fonts, arrows, stone sheets, language),
// with one more archive in memory for the scripts a test writes itself.
#pragma once

#include <string>

#include "engine/ui/widget.h"
#include "frontend/cutscene_screen.h"
#include "game/play/script_wrap.h"
#include "tests/game/play/game_screen_fixture.h"
#include "tests/support/memory_pak.h"

// What the installed hooks saw, in call order; the stops are only counted.
struct SoundLog {
  std::vector<std::string> speech;
  std::vector<int> music;
  int stops = 0;
};

// The hooks capture nothing, so they reach the log through this function. Being inline, it gives
// each test file the same log.
inline SoundLog& Sounds() {
  static SoundLog log;
  return log;
}

class CutsceneFixture : public ResourceBoardFixture {
 protected:
  // The log is emptied before the hooks go in, so a test sees only its own sounds.
  void SetUp() override {
    ResourceBoardFixture::SetUp();
    Sounds() = SoundLog();
    ScriptSoundHooks& hooks = InstalledScriptSoundHooks();
    hooks.playSpeech = [](CGameApp&, const CString& file) { Sounds().speech.emplace_back(file.Text()); };
    hooks.stopSpeech = [](CGameApp&) { ++Sounds().stops; };
    hooks.playMusic = [](CGameApp&, int order) { Sounds().music.push_back(order); };
  }
  // The hooks are global, so they are reset or later tests would keep writing to the log.
  void TearDown() override {
    InstalledScriptSoundHooks() = ScriptSoundHooks();
    ResourceBoardFixture::TearDown();
  }

  bool Start(int width = 320, int height = 240) {
    if (!MakeApp(width, height)) return false;
    CString folder;
    app->GetAppFolder(folder);
    scripts = new CMemoryPak(folder.Text());
    app->extraArchive_ = scripts;  // the application deletes it
    return true;
  }
  // Needs a successful Start first: until then there is no archive, and the display kind that
  // picks the folder is unknown.
  void PutScript(const std::string& name, const std::string& text) {
    scripts->Put(std::string(ScriptFolderForKind(app->GetDisplayKind())) + name, text);
  }

  CMemoryPak* scripts = nullptr;
};
