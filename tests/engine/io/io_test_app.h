// The smallest application the io tests need: folders for the options file and the
// archives, and the engine's own options record.
#pragma once

#include <string>

#include "engine/io/options.h"
#include "engine/ui/application.h"

class CIoTestApp : public CApplication {
 public:
  void OnPause() override {}
  bool CreateOptions() override {
    options_ = new COptions();
    return true;
  }
  bool LoadResources() override { return true; }
  void GetGraphicsFolder(CString& out) override { out = CString("\\Game\\"); }
  void GetSoundFolder(CString& out) override { out = CString("\\Game\\"); }
  void GetSaveFolder(CString& out) override { out = CString(saveFolder.c_str()); }
  void GetMainPakName(CString& out) override { out = CString("main.pak"); }
  void GetDisplayPakName(CString& out) override { out = CString("display.pak"); }

  std::string saveFolder = "\\Save\\";
};
