// The engine's options record and its file "global.opt": switches, volumes, the key
// bound to each action and the orientation choice. The game's record extends it.
#pragma once

#include <cstdint>

#include "engine/io/byte_codec.h"

class CApplication;
class CStream;

constexpr char kOptionsFileName[] = "global.opt";

class COptions {
 public:
  // The record's size word counts itself and the table pointer, which the file lacks.
  static constexpr int kRecordHeaderBytes = 8;
  static constexpr int kEngineImageSize = 188;
  static constexpr int kEngineRecordSize = kEngineImageSize + kRecordHeaderBytes;
  static constexpr std::int32_t kVersion = 555;
  static constexpr int kKeyActions = 32;
  static constexpr int kDefaultVolume = 50;
  static constexpr int kMaxVolume = 100;
  static constexpr std::int32_t kOrientationNotChosen = 0;
  static constexpr std::int32_t kOrientationFollowDevice = -2;

  // File offsets of the engine part; the bytes between the fields are written as 0.
  static constexpr int kOffsetVersion = 0;
  static constexpr int kOffsetSoundOn = 4;
  static constexpr int kOffsetSoundVolume = 8;
  static constexpr int kOffsetMusicOn = 12;
  static constexpr int kOffsetMusicVolume = 16;
  static constexpr int kOffsetMuteAll = 20;
  static constexpr int kOffsetKeyCodes = 24;
  static constexpr int kOffsetRebindable = 152;
  static constexpr int kOffsetOrientation = 184;

  COptions();
  virtual ~COptions();

  // Actions 1..5 to the arrows and Select, not rebindable; other actions untouched.
  virtual void ResetKeys();
  virtual void ResetDefaults();
  // Reads ImageSize() bytes; the record changes only when all arrived and decoded.
  virtual bool Read(CStream& stream);
  // Writes ImageSize() bytes; true only when all were written.
  virtual bool Write(CStream& stream);

  // The file image, field by field. image is ImageSize() bytes, zeroed: a subclass
  // calls this first and then adds its own part (from kEngineImageSize on).
  virtual void EncodeImage(CByteWriter& image) const;
  // Decodes a complete image of ImageSize() bytes. False changes nothing; a subclass
  // checks its own part first and calls this last, so a refused image leaves no trace.
  virtual bool DecodeImage(const CByteReader& image);

  int ImageSize() const { return recordSize_ - kRecordHeaderBytes; }

  // The save folder's "global.opt". False when it is missing, short or refused.
  bool LoadFile(CApplication* application);
  // Written through a temporary file, so a failed save keeps the old file.
  bool SaveFile(CApplication* application);

  std::int32_t recordSize_ = kEngineRecordSize;  // a subclass sets its own
  std::int32_t version_ = kVersion;
  bool soundOn_ = true;
  std::int32_t soundVolume_ = kDefaultVolume;
  bool musicOn_ = true;
  std::int32_t musicVolume_ = kDefaultVolume;
  bool muteAll_ = false;
  std::int32_t keyCodes_[kKeyActions] = {};
  bool rebindable_[kKeyActions] = {};
  std::int32_t orientationChoice_ = kOrientationNotChosen;

 private:
  void ResetEngineKeys();
};

// The display name of a platform key code, or null for a code without one.
const char* GetKeyName(int keyCode);
