// Helpers for the level-file tests: memory streams over text, and an application
// whose one archive is held in memory, so the real loading path can be driven.
#pragma once


#include "support/memory_pak.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/io/pak_archive.h"
#include "engine/ui/application.h"
#include "game/app/layout_metrics.h"

// A memory stream over the text, at its start; an empty text leaves it closed,
// which reads as the end of the data just the same.
inline void FillStream(CMemoryStream& stream, const std::string& text) {
  if (text.empty()) return;
  ASSERT_TRUE(stream.Allocate(static_cast<int>(text.size())));
  ASSERT_EQ(stream.Write(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
  ASSERT_TRUE(stream.Seek(0, kSeekFromStart));
}

constexpr char kLevelTestAppFolder[] = "\\Game\\";


class CLevelTestApp : public CApplication {
 public:
  CLevelTestApp() {
    pak = new CMemoryPak(kLevelTestAppFolder);
    mainArchive_ = pak;
  }
  void OnPause() override {}
  bool CreateOptions() override { return false; }
  bool LoadResources() override { return true; }
  int GetDisplayKind() override { return displayKind; }
  void GetAppFolder(CString& out) override { out = CString(kLevelTestAppFolder); }
  void GetGraphicsFolder(CString& out) override { out = CString(); }
  void GetSoundFolder(CString& out) override { out = CString(); }
  void GetSaveFolder(CString& out) override { out = CString(); }
  void GetMainPakName(CString& out) override { out = CString(); }
  void GetDisplayPakName(CString& out) override { out = CString(); }

  DisplayKind displayKind = kDisplayKindQvga;
  CMemoryPak* pak = nullptr;  // owned by the application as its main archive
};
