// The game's options record: the engine's record extended by the player profiles,
// the two high-score tables, the extra Action key and the brightness settings. It is
// the rest of "global.opt" (bytes 188..679), closed by a CRC-16 over bytes 0..675.
#pragma once

#include <cstdint>

#include "engine/io/options.h"

struct GameRun;

class CProfile {
 public:
  static constexpr int kNameSize = 11;  // ten characters and the terminator
  static constexpr int kTutorialCount = 10;

  CProfile() = default;
  CProfile(const CProfile& other) { Assign(other); }
  CProfile& operator=(const CProfile& other) {
    Assign(other);
    return *this;
  }
  virtual ~CProfile() = default;

  void Assign(const CProfile& other);

  char name_[kNameSize] = {};
  std::uint8_t tutorialShown_[kTutorialCount] = {};
  std::uint8_t bestQuestLevel_ = 0;
  std::uint8_t tutorialsOn_ = 0;
};

// "Player 1", no tutorial shown, best level 1, tutorials on.
CProfile MakeDefaultProfile();

struct HighScoreEntry {
  static constexpr int kNameSize = 12;

  void Clear() {
    for (char& c : name) c = 0;
    score = 0;
  }

  char name[kNameSize] = {};
  std::int32_t score = 0;
};

class CGameOptions : public COptions {
 public:
  static constexpr int kImageSize = 680;
  static constexpr int kMaxProfiles = 5;
  static constexpr int kHighScoreCount = 10;
  static constexpr int kMinQuestLevel = 1;
  static constexpr int kMaxQuestLevel = 125;
  static constexpr int kMaxBrightness = 100;
  static constexpr std::int32_t kNoProfile = -1;
  // The two actions the game adds to the engine's five, both rebindable.
  static constexpr int kActionSelect = 5;
  static constexpr int kActionMenu = 6;
  static constexpr int kActionPowerUp = 7;
  static constexpr std::int32_t kDefaultMenuKey = 0xC4;
  static constexpr std::int32_t kDefaultPowerUpKey = 0xC3;

  // The game part of the file.
  static constexpr int kOffsetSaveChecksum = 188;
  static constexpr int kOffsetReserved16 = 190;
  static constexpr int kOffsetProfiles = 192;
  static constexpr int kProfileRecordSize = 28;
  static constexpr int kOffsetProfileCount = 332;
  static constexpr int kOffsetCurrentProfile = 336;
  static constexpr int kOffsetReserved32 = 340;
  static constexpr int kOffsetQuestScores = 344;
  static constexpr int kOffsetActionScores = 504;
  static constexpr int kHighScoreRecordSize = 16;
  static constexpr int kOffsetExtraActionKey = 664;
  static constexpr int kOffsetStonesBrightness = 668;
  static constexpr int kOffsetBackgroundBrightness = 672;
  static constexpr int kOffsetCrc = 676;
  // Inside a profile record (its first 4 bytes are reserved) and a high-score entry.
  static constexpr int kProfileName = 4;
  static constexpr int kProfileTutorials = 15;
  static constexpr int kProfileBestLevel = 25;
  static constexpr int kProfileTutorialsOn = 26;
  static constexpr int kHighScoreScore = 12;

  CGameOptions();
  ~CGameOptions() override;

  // The engine's keys, then Menu 0xC4 and Use power-up 0xC3 (both rebindable), and
  // the extra Action key to the key of Select.
  void ResetKeys() override;
  // The engine's defaults, no profile, both default high-score tables, brightness 0.
  void ResetDefaults() override;
  // Stores the CRC of the image before the engine writes it.
  bool Write(CStream& stream) override;
  void EncodeImage(CByteWriter& image) const override;
  // Refuses an image whose CRC disagrees; values out of range are brought into range.
  bool DecodeImage(const CByteReader& image) override;

  // The next free profile, made the current one when none was; -1 at five profiles.
  int AddProfile();
  // Later profiles move up; the current index follows its profile where it can.
  void RemoveProfile(int index);
  // Null when no profile is current.
  CProfile* CurrentProfile();
  // The Action table when action is set, else the Quest table, to the defaults.
  void ResetHighScores(bool action);
  // Places the run's score in its mode's table and sets its rank; false when it
  // does not reach the table (the rank then stays as it was).
  bool InsertScore(GameRun& run);
  // CRC-16 of the first 676 bytes of the record's file image.
  std::uint16_t ComputeCrc() const;

  std::uint16_t saveChecksum_ = 0;
  std::uint16_t reserved16_ = 0;
  CProfile profiles_[kMaxProfiles];
  std::int32_t profileCount_ = 0;
  std::int32_t currentProfile_ = kNoProfile;
  std::int32_t reserved32_ = 0;
  HighScoreEntry questScores_[kHighScoreCount];
  HighScoreEntry actionScores_[kHighScoreCount];
  std::int32_t extraActionKey_ = 0;
  std::int32_t stonesBrightness_ = 0;
  std::int32_t backgroundBrightness_ = 0;
  std::uint16_t crc_ = 0;
};
