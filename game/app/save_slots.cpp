/*
 * Ties one saved-game archive to the checksum kept in the options, so that a file the options do
 * not name is not loaded. Open settles which file on disk is valid and reads it; Close writes the
 * second file, records its checksum, swaps it in and checks the record against the result. Between
 * the two, entries go in and out as streams, copied through EngineAlloc blocks. Without an open
 * archive, lookups find nothing and additions fail.
 */
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/io/durable_file.h"
#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "engine/platform/heap.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/save_archive.h"

namespace {

constexpr char kEmptyName[] = "EMPTY";

CString Joined(const CString& a, const char* b) {
  CString out;
  CString::Concat(out, a, CString(b));
  return out;
}

}  // namespace

void DeleteSaveSlots(CSaveSlots*& slots) {
  delete slots;
  slots = nullptr;
}

CSaveSlots::~CSaveSlots() { Close(); }

std::uint16_t CSaveSlots::StoredChecksum() const {
  const CGameOptions* options = app_ != nullptr ? app_->GameOptions() : nullptr;
  // Without options this is 0, the same value FileChecksum gives for a missing file.
  return options != nullptr ? options->saveChecksum_ : 0;
}

bool CSaveSlots::SetStoredChecksum(std::uint16_t checksum) {
  CGameOptions* options = app_ != nullptr ? app_->GameOptions() : nullptr;
  if (options == nullptr) return false;
  // An equal value costs no write of the options file, so Close can call StoreChecksum each time.
  if (options->saveChecksum_ == checksum) return true;
  const std::uint16_t before = options->saveChecksum_;
  options->saveChecksum_ = checksum;
  if (app_->StoreOptionsFile()) return true;
  // Put back so that the value in memory does not run ahead of the options file.
  options->saveChecksum_ = before;
  return false;
}

bool CSaveSlots::VerifyChecksum(const CString& path) { return FileChecksum(path) == StoredChecksum(); }

void CSaveSlots::StoreChecksum(const CString& path) {
  if (!SetStoredChecksum(FileChecksum(path))) {
    std::fprintf(stderr, "quorl: the options file does not hold the checksum of %s\n", path.Text());
  }
}

bool CSaveSlots::Open(const CString& name) {
  Close();
  path_ = Joined(name, kExtension);
  const CString second = Joined(path_, CSaveArchive::kSecondFileSuffix);
  CFileStream remover;
  if (VerifyChecksum(path_)) {
    // A second file left by a save that did not get as far as the options file.
    remover.DeleteFile(second);
  } else if (StoredChecksum() != 0 && FileChecksum(second) == StoredChecksum()) {
    // The options already name the new file: the save was cut short just before the
    // new file took the old one's place.
    if (!ReplaceFileDurably(second, path_)) return false;
  } else {
    // Neither file matches the options, so both go and Read starts with an empty archive.
    remover.DeleteFile(path_);
    remover.DeleteFile(second);
  }
  archive_ = new (std::nothrow) CSaveArchive();
  if (archive_ == nullptr) return false;
  if (!archive_->Read(path_)) {
    DeleteArchive(archive_);
    return false;
  }
  return true;
}

bool CSaveSlots::Close() {
  bool written = true;
  if (archive_ != nullptr) {
    written = archive_->Write();
    if (archive_->CommitPending()) {
      // The options name the new file before it replaces the old one; should the
      // options not be written, the old file stays.
      if (SetStoredChecksum(archive_->PendingChecksum())) {
        written = archive_->Commit();
      } else {
        std::fprintf(stderr, "quorl: saved games %s not replaced: the options file cannot be written\n",
                     path_.Text());
        // Without this the archive's destructor would commit the pending file, although the
        // options do not name it.
        archive_->AbortCommit();
        written = false;
      }
    }
    DeleteArchive(archive_);
  } else if (path_.Length() == 0) {
    return true;
  }
  // Runs after the archive is gone, when the file is in its final state. If Commit failed, this
  // puts the old file's checksum back into the options.
  StoreChecksum(path_);
  path_ = CString();
  return written;
}

CMemoryStream* CSaveSlots::Get(int key) {
  if (archive_ == nullptr) return nullptr;
  CSaveArchiveEntry* entry = archive_->FindEntry(key);
  if (entry == nullptr) return nullptr;
  std::int32_t size = 0;
  std::uint8_t* data = archive_->GetData(archive_->IndexOf(entry), &size);
  if (data == nullptr) return nullptr;
  CMemoryStream* stream = app_ != nullptr ? app_->CreateMemoryStream() : new (std::nothrow) CMemoryStream();
  if (stream == nullptr) {
    // The copy from GetData belongs to this method until it is attached to a stream.
    EngineFree(data);
    return nullptr;
  }
  stream->Attach(data, size);
  return stream;
}

bool CSaveSlots::Put(int key, CStream* stream, const CString& name) {
  // The old entry goes before the stream is looked at. Add alone keeps it when the stream cannot
  // be read.
  Delete(key);
  return Add(key, stream, name);
}

bool CSaveSlots::Add(int key, CStream* stream, const CString& name) {
  if (archive_ == nullptr || stream == nullptr) return false;
  // The bytes from the start up to the current position are saved, so the writer must leave the
  // stream at its end.
  const int size = stream->Tell();
  if (size < 0) return false;
  auto* block = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(size)));
  if (block == nullptr) return false;
  const bool whole = stream->Seek(0, kSeekFromStart) && (size == 0 || stream->Read(block, size) == size);
  // The stream's position stays where the writer left it.
  stream->Seek(size, kSeekFromStart);
  if (!whole) {
    EngineFree(block);
    return false;
  }
  // The archive takes the block over even when it refuses the entry, so it is not freed here.
  return archive_->Put(key, block, size, name);
}

CString CSaveSlots::EntryName(int key) const {
  // An entry may itself be named EMPTY, so use IsEmpty to test a slot.
  const CSaveArchiveEntry* entry = archive_ != nullptr ? archive_->FindEntry(key) : nullptr;
  return entry != nullptr ? entry->name : CString(kEmptyName);
}

bool CSaveSlots::IsEmpty(int key) const { return archive_ == nullptr || archive_->FindEntry(key) == nullptr; }

void CSaveSlots::Delete(int key) {
  if (archive_ != nullptr) archive_->RemoveKey(key);
}
