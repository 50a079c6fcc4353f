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

// Members by exact name; nothing touches the file system.
class CMemoryPak : public CPakArchive {
 public:
  void Put(const std::string& name, std::vector<std::uint8_t> bytes) {
    index_[name] = static_cast<int>(members_.size());
    members_.push_back(std::move(bytes));
  }
  PakResult FindEntry(const char* name, int* index) override {
    auto it = index_.find(name);
    if (it == index_.end()) return kPakNotFound;
    *index = it->second;
    return kPakOk;
  }
  PakResult EntrySize(int index, int* size) override {
    if (index < 0 || index >= static_cast<int>(members_.size())) return kPakBadIndex;
    *size = static_cast<int>(members_[static_cast<std::size_t>(index)].size());
    return kPakOk;
  }
  PakResult ReadEntry(int index, void* destination) override {
    if (index < 0 || index >= static_cast<int>(members_.size())) return kPakBadIndex;
    const auto& bytes = members_[static_cast<std::size_t>(index)];
    if (!bytes.empty()) std::memcpy(destination, bytes.data(), bytes.size());
    return kPakOk;
  }

 private:
  std::map<std::string, int> index_;
  std::vector<std::vector<std::uint8_t>> members_;
};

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
