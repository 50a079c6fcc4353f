// Helpers for the level-file tests: memory streams over text, and an application
// whose one archive is held in memory, so the real loading path can be driven.
#pragma once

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

// An archive held in memory: member names relative to the program folder.
class CLevelMemoryPak : public CPakArchive {
 public:
  void Put(const std::string& name, const std::string& data) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) {
        data_[i] = data;
        return;
      }
    }
    names_.push_back(name);
    data_.push_back(data);
  }

  PakResult FindEntry(const char* name, int* index) override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i] == name) {
        *index = static_cast<int>(i);
        return kPakOk;
      }
    }
    return kPakNotFound;
  }
  PakResult EntrySize(int index, int* size) override {
    *size = static_cast<int>(data_[static_cast<std::size_t>(index)].size());
    return kPakOk;
  }
  PakResult ReadEntry(int index, void* destination) override {
    const std::string& data = data_[static_cast<std::size_t>(index)];
    if (!data.empty()) std::memcpy(destination, data.data(), data.size());
    return kPakOk;
  }
  void GetDirectory(CString& out) const override { out = CString(kLevelTestAppFolder); }

 private:
  std::vector<std::string> names_;
  std::vector<std::string> data_;
};

class CLevelTestApp : public CApplication {
 public:
  CLevelTestApp() {
    pak = new CLevelMemoryPak();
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
  CLevelMemoryPak* pak = nullptr;  // owned by the application as its main archive
};
