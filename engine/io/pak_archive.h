// Resource archives: the subset of ZIP the game's paks use (one central directory at
// the very end, no comment, members stored or raw-deflated, no encryption, no data
// descriptors). Every number the reader takes from the file is checked before use.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/io/string.h"

class CApplication;
class CFileStream;

using PakResult = std::int32_t;
constexpr PakResult kPakOk = 1;
// FindEntry: no such member. Open: a member name that cannot be taken (empty, 260
// bytes or longer, or holding a zero byte).
constexpr PakResult kPakNotFound = 0;
constexpr PakResult kPakCountEmpty = -3;  // Count on an archive without members
// Empty path, missing file, no end record in the last 22 bytes, a directory that
// does not fit before it, ZIP64 markers.
constexpr PakResult kPakCannotOpen = -4;
// Damaged directory or member: a bad signature, a header or data outside its room,
// sizes that disagree, encryption, a data descriptor, a failed inflate, a short read;
// also Close with nothing open.
constexpr PakResult kPakDamaged = -5;
constexpr PakResult kPakNoMembers = -6;   // member operations on an archive without members
constexpr PakResult kPakBadMethod = -7;   // neither stored (0) nor deflate (8)
constexpr PakResult kPakNullPointer = static_cast<PakResult>(0x80004003u);
constexpr PakResult kPakBadIndex = static_cast<PakResult>(0x80070057u);
constexpr PakResult kPakOutOfMemory = static_cast<PakResult>(0x8007000Eu);

// What PakRelativeName gives for a path not longer than the archive's folder.
constexpr char kPakNoFileName[] = "no_file_found";

class CPakArchive {
 public:
  static constexpr int kEndRecordSize = 22;
  static constexpr int kCentralHeaderSize = 46;
  static constexpr int kLocalHeaderSize = 30;
  static constexpr std::uint32_t kEndSignature = 0x06054B50;
  static constexpr std::uint32_t kCentralSignature = 0x02014B50;
  static constexpr std::uint32_t kLocalSignature = 0x04034B50;
  static constexpr int kMethodStored = 0;
  static constexpr int kMethodDeflate = 8;
  // Names are read through a 260-byte buffer on the device.
  static constexpr int kMaxNameLength = 259;
  // No resource comes near this; a larger size is a damaged archive, not an allocation.
  static constexpr std::uint32_t kMaxMemberSize = 64u << 20;

  explicit CPakArchive(CApplication* application = nullptr) : application_(application) {}
  virtual ~CPakArchive();
  CPakArchive(const CPakArchive&) = delete;
  CPakArchive& operator=(const CPakArchive&) = delete;

  // name: exact, case-sensitive, with backslashes.
  virtual PakResult FindEntry(const char* name, int* index);
  // destination must hold EntrySize bytes.
  virtual PakResult ReadEntry(int index, void* destination);
  virtual PakResult EntrySize(int index, int* size);
  // A new EngineAlloc copy of the member's name (backslashes), freed with EngineFree.
  virtual PakResult EntryName(int index, char** name);
  virtual PakResult Count(int* count);
  virtual PakResult Close();
  virtual PakResult Open(const CString& path);
  // The archive's folder: its path up to and including the last backslash.
  virtual void GetDirectory(CString& out) const;

 private:
  PakResult CheckMember(const void* pointer, int index) const;
  PakResult ParseDirectory(int count);
  void Release();

  CApplication* application_ = nullptr;
  std::uint8_t* directory_ = nullptr;
  std::uint32_t directorySize_ = 0;
  // Where the directory starts in the file: no member's header or data may reach it.
  long long directoryStart_ = 0;
  int count_ = 0;
  std::vector<std::uint32_t> headerOffsets_;  // into the directory block
  std::map<std::string, int> nameIndex_;
  CFileStream* file_ = nullptr;
  CString folder_;
};

// path without as many leading characters as the archive's folder has, or
// "no_file_found" when it is not longer than that.
void PakRelativeName(CString& out, const CPakArchive& archive, const CString& path);
