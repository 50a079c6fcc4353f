// An archive held in memory: tests put members in by name and the engine reads them
// through the archive interface, as it reads the generated archives.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/pak_archive.h"
#include "engine/io/string.h"

class CMemoryPak : public CPakArchive {
 public:
  // The folder the archive reports as its own (engine form); empty: the default.
  explicit CMemoryPak(std::string directory = std::string()) : directory_(std::move(directory)) {}

  // A second member of the same name replaces the first.
  void Put(const std::string& name, const std::string& data) {
    auto it = index_.find(name);
    if (it != index_.end()) {
      members_[static_cast<std::size_t>(it->second)] = data;
      return;
    }
    index_[name] = static_cast<int>(members_.size());
    members_.push_back(data);
  }
  void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    Put(name, std::string(bytes.begin(), bytes.end()));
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
    const std::string& data = members_[static_cast<std::size_t>(index)];
    if (!data.empty()) std::memcpy(destination, data.data(), data.size());
    return kPakOk;
  }
  void GetDirectory(CString& out) const override {
    if (directory_.empty()) {
      CPakArchive::GetDirectory(out);
    } else {
      out = CString(directory_.c_str());
    }
  }

 private:
  std::string directory_;
  std::map<std::string, int> index_;
  std::vector<std::string> members_;
};
