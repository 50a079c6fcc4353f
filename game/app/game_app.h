// The game's application object.
#pragma once

#include "engine/ui/application.h"

class CGameApp : public CApplication {
 public:
  CGameApp();
  ~CGameApp() override;

  void OnPause() override;
  int MapKey(int keyCode) override;
  bool AcceptScreen(int longSide, int shortSide) override;
  bool CreateOptions() override;
  bool LoadResources() override;
  void GetGraphicsFolder(CString& out) override;
  void GetSoundFolder(CString& out) override;
  void GetSaveFolder(CString& out) override;
  void GetMainPakName(CString& out) override;
  void GetDisplayPakName(CString& out) override;
};

// The one application object, made for the engine's start-up.
CApplication* CreateGameApp();
