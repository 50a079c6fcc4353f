// A bare application for the drawing and loading tests: no host, no window; its
// archive lives in memory so loaders read members the test just wrote.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/io/pak_archive.h"
#include "engine/io/string.h"
#include "engine/ui/application.h"
#include "support/memory_pak.h"

// Members by exact name; nothing touches the file system.

class CGraphicsTestApp : public CApplication {
 public:
  explicit CGraphicsTestApp(int orientation = kOrientationPortrait) {
    orientation_ = orientation;
    pak_ = new CMemoryPak();
    mainArchive_ = pak_;  // the application deletes it
  }

  void OnPause() override {}
  bool CreateOptions() override { return false; }
  bool LoadResources() override { return true; }
  void GetGraphicsFolder(CString& out) override { out = CString("gfx\\"); }
  void GetSoundFolder(CString& out) override { out = CString("sfx\\"); }
  void GetSaveFolder(CString& out) override { out = CString("save\\"); }
  void GetMainPakName(CString& out) override { out = CString("test.pak"); }
  void GetDisplayPakName(CString& out) override { out = CString("display.pak"); }

  void SetOrientation(int orientation) { orientation_ = orientation; }
  CMemoryPak& Pak() { return *pak_; }

 private:
  CMemoryPak* pak_ = nullptr;
};
