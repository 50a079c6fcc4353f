// A small application on the engine alone: it accepts every screen, opens one
// archive and records what reaches it, so tests can see the engine's calls.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/application.h"

class CTestApp : public CApplication {
 public:
  struct KeyEvent {
    int action;
    int down;
  };
  struct PointerEvent {
    int x;
    int y;
    int type;
  };

  CTestApp();

  void OnPause() override { ++pauses; Log("pause"); }
  int MapKey(int keyCode) override;
  bool AcceptScreen(int, int) override { return acceptScreen; }
  bool CreateOptions() override;
  bool LoadResources() override { return loadResources; }
  // Puts a screen under the application that logs what reaches it past the locks.
  bool Start() override;
  bool Frame() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  bool OnChar(int character) override;
  void GetGraphicsFolder(CString& out) override { out = CString("Graphics\\"); }
  void GetSoundFolder(CString& out) override { out = CString("Sounds\\"); }
  void GetSaveFolder(CString& out) override;
  void GetMainPakName(CString& out) override { out = CString(mainPakName.c_str()); }
  void GetDisplayPakName(CString& out) override { out = CString("testapp_display.pak"); }

  // Knobs for the failure paths.
  bool acceptScreen = true;
  bool loadResources = true;
  bool start = true;
  bool createOptions = true;
  std::string mainPakName = "testapp.pak";
  // Prints every event to stdout, for tests that run the program.
  bool printEvents = false;

  int pauses = 0;
  int frames = 0;
  int quitAfterFrames = -1;  // sets the quit flag inside that frame
  std::vector<KeyEvent> keys;
  std::vector<int> mappedCodes;
  std::vector<PointerEvent> pointers;
  std::vector<int> chars;

  CWidget* screen = nullptr;
  static int liveCount;
  ~CTestApp() override;

 private:
  void Log(const std::string& line);
};

// Maps device key codes to actions the way the game's default key table does.
int TestAppKeyAction(int keyCode);
