// The saved-game archive on an in-memory file system: an application whose save folder
// is "\Save\", and a small writer of archive files for fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/save_archive.h"
#include "support/engine_fixture.h"
#include "tests/engine/io/fake_file_system.h"

constexpr char kSaveFolder[] = "\\Save\\";
constexpr char kArchivePath[] = "\\Save\\saveresume.sav";
constexpr char kSecondPath[] = "\\Save\\saveresume.sav2";
constexpr char kOptionsPath[] = "\\Save\\global.opt";

// The folder is the engine's cached one, so that the application's own exit (whose
// destructor no longer sees an override) saves there too.
class CSaveTestApp : public CGameApp {
 public:
  CSaveTestApp() {
    dataFolderPending_ = false;
    dataFolder_ = CString(kSaveFolder);
  }
};

struct ArchiveEntrySpec {
  std::int32_t key;
  std::string name;
  std::string data;
};

inline void PutInt32(std::string& bytes, std::size_t at, std::int32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

inline std::int32_t GetInt32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + i])) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// The file as the format lays it out: count, table, entries one after the other.
inline std::string BuildArchive(const std::vector<ArchiveEntrySpec>& entries) {
  std::string bytes;
  PutInt32(bytes, 0, static_cast<std::int32_t>(entries.size()));
  std::size_t offset = 4 + 8 * entries.size();
  bytes.resize(offset);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ArchiveEntrySpec& e = entries[i];
    PutInt32(bytes, 4 + 8 * i, static_cast<std::int32_t>(e.data.size()));
    PutInt32(bytes, 8 + 8 * i, static_cast<std::int32_t>(offset));
    PutInt32(bytes, offset, e.key);
    PutInt32(bytes, offset + 4, static_cast<std::int32_t>(e.name.size()));
    bytes += e.name;
    bytes += e.data;
    offset = bytes.size();
  }
  return bytes;
}

// The entries of a file, read by the format alone; false when it does not parse.
inline bool ParseArchive(const std::string& bytes, std::vector<ArchiveEntrySpec>* out) {
  out->clear();
  if (bytes.size() < 4) return false;
  const std::int32_t n = GetInt32(bytes, 0);
  if (n < 0 || 4 + 8 * static_cast<std::size_t>(n) > bytes.size()) return false;
  std::size_t expected = 4 + 8 * static_cast<std::size_t>(n);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t size = GetInt32(bytes, 4 + 8 * static_cast<std::size_t>(i));
    const std::int32_t offset = GetInt32(bytes, 8 + 8 * static_cast<std::size_t>(i));
    if (offset < 0 || static_cast<std::size_t>(offset) != expected || bytes.size() < expected + 8) return false;
    const std::int32_t length = GetInt32(bytes, expected + 4);
    if (length < 0 || size < 0 || bytes.size() < expected + 8 + length + size) return false;
    out->push_back({GetInt32(bytes, expected), bytes.substr(expected + 8, static_cast<std::size_t>(length)),
                    bytes.substr(expected + 8 + length, static_cast<std::size_t>(size))});
    expected += 8 + static_cast<std::size_t>(length) + static_cast<std::size_t>(size);
  }
  return expected == bytes.size();
}

inline std::uint16_t ChecksumOf(const std::string& bytes) { return BlockChecksum(bytes.data(), bytes.size()); }

// Faults on the archive's second file only, whatever else the save does.
class CSaveFiles : public CFakeFileSystem {
 public:
  bool failSecondCreate = false;
  bool shortSecondWrite = false;  // the first write moves half its bytes, the next fails
  bool failSecondSync = false;
  bool failSecondRename = false;

  int Open(const std::u16string& path, int mode) override {
    const int handle = (failSecondCreate && IsSecond(path) && (mode & kCreate)) ? -1 : CFakeFileSystem::Open(path, mode);
    if (handle >= 0 && IsSecond(path)) secondHandle_ = handle;
    return handle;
  }
  long long Write(int handle, const void* buffer, std::size_t size) override {
    if (shortSecondWrite && handle == secondHandle_) {
      if (wroteShort_) return -1;
      wroteShort_ = true;
      return CFakeFileSystem::Write(handle, buffer, size / 2 > 0 ? size / 2 : 1);
    }
    return CFakeFileSystem::Write(handle, buffer, size);
  }
  bool Sync(int handle) override {
    if (failSecondSync && handle == secondHandle_) return false;
    return CFakeFileSystem::Sync(handle);
  }
  bool Rename(const std::u16string& from, const std::u16string& to) override {
    if (failSecondRename && IsSecond(from)) return false;
    return CFakeFileSystem::Rename(from, to);
  }
  void ClearFaults() {
    failSecondCreate = shortSecondWrite = failSecondSync = failSecondRename = false;
    wroteShort_ = false;
    secondHandle_ = -1;
  }

 private:
  static bool IsSecond(const std::u16string& path) { return path == Wide(kSecondPath); }
  int secondHandle_ = -1;
  bool wroteShort_ = false;
};

class SaveArchiveFixture : public EngineFixture {
 protected:
  void SetUp() override {
    StartHost();
    files = std::make_unique<CSaveFiles>();
    app = MakeSaveApp();
  }
  void TearDown() override {
    app.reset();
    files.reset();
  }

  // A new start of the program: the options read back from their file when it is there.
  static std::unique_ptr<CSaveTestApp> MakeSaveApp() {
    auto made = std::make_unique<CSaveTestApp>();
    made->SetRoot(made.get());
    made->CreateOptions();
    made->options_->ResetDefaults();
    made->options_->LoadFile(made.get());
    return made;
  }
  void Restart() {
    app.reset();
    app = MakeSaveApp();
  }
  CGameOptions& Options() { return *app->GameOptions(); }
  // A file the options' checksum vouches for, as the last close would have left it.
  void Trust(const std::string& bytes) {
    files->Put(kArchivePath, bytes);
    Options().saveChecksum_ = ChecksumOf(bytes);
  }

  static CMemoryStream* StreamOf(const std::string& data) {
    auto* stream = new CMemoryStream();
    stream->Allocate(static_cast<int>(data.size()) + 16);
    stream->Write(data.data(), static_cast<int>(data.size()));
    return stream;
  }
  bool Put(int key, const std::string& data, const char* name = "QuestAutoSave") {
    std::unique_ptr<CMemoryStream> stream(StreamOf(data));
    return app->PutSaveEntry(key, stream.get(), CString(name));
  }
  // The entry's bytes, or "<none>".
  std::string Get(int key) {
    std::unique_ptr<CMemoryStream> stream(app->GetSaveEntry(key));
    if (stream == nullptr) return "<none>";
    return std::string(reinterpret_cast<const char*>(stream->Data()), static_cast<std::size_t>(stream->Size()));
  }
  std::vector<ArchiveEntrySpec> OnDisk() {
    std::vector<ArchiveEntrySpec> entries;
    EXPECT_TRUE(ParseArchive(files->Get(kArchivePath), &entries));
    return entries;
  }

  std::unique_ptr<CSaveFiles> files;
  std::unique_ptr<CSaveTestApp> app;
};
