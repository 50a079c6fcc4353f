/*
 * Keeps the game's settings, player profiles and two high-score tables, and converts them to and
 * from an image of fixed size. EncodeImage puts each value at its own offset after the engine has
 * written its part; Write refreshes the checksum beforehand. DecodeImage goes the other way,
 * checking the sum and limiting the values that serve as counts or indexes before it stores
 * anything. Profiles in use fill the slots from 0 without gaps, and the tables run from the
 * highest score to the lowest, which InsertScore depends on.
 */
#include "game/app/game_options.h"

#include <cstring>

#include "engine/io/stream.h"
#include "game/app/game_run.h"

namespace {

// Must stay in falling order, since InsertScore stops at the first entry that is not higher than
// the new score.
constexpr std::int32_t kDefaultScores[CGameOptions::kHighScoreCount] = {
    100000, 80000, 70000, 60000, 50000, 40000, 30000, 20000, 10000, 5000};
constexpr const char* kQuestNames[CGameOptions::kHighScoreCount] = {
    "Aldous", "Brenna", "Corwin", "Delphine", "Emrys", "Fenella", "Gideon", "Hollis", "Isolde", "Jasper"};
constexpr const char* kActionNames[CGameOptions::kHighScoreCount] = {
    "Kestrel", "Linnea", "Marius", "Nerys", "Oswin", "Perrin", "Quilla", "Rowena", "Soren", "Tamsin"};
constexpr char kDefaultProfileName[] = "Player 1";

template <typename T>
T Clamp(T value, T low, T high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}

// Copies a name into a fixed field, cut so that the field always ends in a zero.
void CopyName(char* field, int fieldSize, const char* name) {
  // Clearing the whole field also removes what is left of a longer old name, which would otherwise
  // get into the image and its checksum. A null name leaves the field empty.
  std::memset(field, 0, static_cast<std::size_t>(fieldSize));
  if (name == nullptr) return;
  for (int i = 0; i < fieldSize - 1 && name[i] != '\0'; ++i) field[i] = name[i];
}

void EncodeBytes(CByteWriter& image, int offset, const void* data, int count) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (int i = 0; i < count; ++i) image.U8(static_cast<std::size_t>(offset + i), bytes[i]);
}

void DecodeBytes(const CByteReader& image, int offset, void* data, int count) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  for (int i = 0; i < count; ++i) image.U8(static_cast<std::size_t>(offset + i), &bytes[i]);
}

void EncodeTable(CByteWriter& image, int offset, const HighScoreEntry* table) {
  for (int i = 0; i < CGameOptions::kHighScoreCount; ++i) {
    int at = offset + i * CGameOptions::kHighScoreRecordSize;
    EncodeBytes(image, at, table[i].name, HighScoreEntry::kNameSize);
    image.I32(static_cast<std::size_t>(at + CGameOptions::kHighScoreScore), table[i].score);
  }
}

void DecodeTable(const CByteReader& image, int offset, HighScoreEntry* table) {
  for (int i = 0; i < CGameOptions::kHighScoreCount; ++i) {
    int at = offset + i * CGameOptions::kHighScoreRecordSize;
    DecodeBytes(image, at, table[i].name, HighScoreEntry::kNameSize);
    // The stored field may be full to its last byte, so the closing zero is forced here.
    table[i].name[HighScoreEntry::kNameSize - 1] = '\0';
    image.I32(static_cast<std::size_t>(at + CGameOptions::kHighScoreScore), &table[i].score);
  }
}

void FillDefaultTable(HighScoreEntry* table, const char* const* names) {
  for (int i = 0; i < CGameOptions::kHighScoreCount; ++i) {
    CopyName(table[i].name, HighScoreEntry::kNameSize, names[i]);
    table[i].score = kDefaultScores[i];
  }
}

}  // namespace

void CProfile::Assign(const CProfile& other) {
  // memcpy must not be given overlapping memory, so assigning an object to itself is turned away
  // first.
  if (&other == this) return;
  std::memcpy(name_, other.name_, sizeof name_);
  std::memcpy(tutorialShown_, other.tutorialShown_, sizeof tutorialShown_);
  bestQuestLevel_ = other.bestQuestLevel_;
  tutorialsOn_ = other.tutorialsOn_;
}

// For a profile in use; the empty slots hold a plain CProfile instead.
CProfile MakeDefaultProfile() {
  CProfile profile;
  CopyName(profile.name_, CProfile::kNameSize, kDefaultProfileName);
  profile.bestQuestLevel_ = CGameOptions::kMinQuestLevel;
  profile.tutorialsOn_ = 1;
  return profile;
}

CGameOptions::CGameOptions() {
  recordSize_ = kImageSize + kRecordHeaderBytes;
  FillDefaultTable(questScores_, kQuestNames);
  FillDefaultTable(actionScores_, kActionNames);
}

CGameOptions::~CGameOptions() = default;

void CGameOptions::ResetKeys() {
  COptions::ResetKeys();
  keyCodes_[kActionMenu] = kDefaultMenuKey;
  rebindable_[kActionMenu] = true;
  keyCodes_[kActionPowerUp] = kDefaultPowerUpKey;
  rebindable_[kActionPowerUp] = true;
  // Copied after the base class has set the Select key, so both keys start out the same.
  extraActionKey_ = keyCodes_[kActionSelect];
}

void CGameOptions::ResetDefaults() {
  COptions::ResetDefaults();
  currentProfile_ = kNoProfile;
  saveChecksum_ = 0;
  reserved16_ = 0;
  profileCount_ = 0;
  for (CProfile& profile : profiles_) profile = CProfile();
  reserved32_ = 0;
  stonesBrightness_ = 0;
  backgroundBrightness_ = 0;
  ResetHighScores(true);
  ResetHighScores(false);
  // Only a placeholder until Write computes the real sum or DecodeImage takes over the stored one.
  crc_ = 0;
}

// Encodes the current values into a zeroed scratch image, so bytes that no field covers add the
// same to the sum each time. The sum stops at kOffsetCrc, so the old crc_ written there has no
// influence; a field placed after it would not be covered.
std::uint16_t CGameOptions::ComputeCrc() const {
  std::uint8_t image[kImageSize] = {};
  CByteWriter writer(image, sizeof image);
  EncodeImage(writer);
  return StreamCrc16(image, kOffsetCrc);
}

bool CGameOptions::Write(CStream& stream) {
  // Has to come first because EncodeImage copies crc_ as it stands.
  crc_ = ComputeCrc();
  return COptions::Write(stream);
}

void CGameOptions::EncodeImage(CByteWriter& image) const {
  COptions::EncodeImage(image);
  image.U16(kOffsetSaveChecksum, saveChecksum_);
  image.U16(kOffsetReserved16, reserved16_);
  // Empty slots are written too, which keeps all later offsets fixed whatever the number of
  // profiles.
  for (int i = 0; i < kMaxProfiles; ++i) {
    const CProfile& profile = profiles_[i];
    int at = kOffsetProfiles + i * kProfileRecordSize;
    EncodeBytes(image, at + kProfileName, profile.name_, CProfile::kNameSize);
    EncodeBytes(image, at + kProfileTutorials, profile.tutorialShown_, CProfile::kTutorialCount);
    image.U8(static_cast<std::size_t>(at + kProfileBestLevel), profile.bestQuestLevel_);
    image.U8(static_cast<std::size_t>(at + kProfileTutorialsOn), profile.tutorialsOn_);
  }
  image.I32(kOffsetProfileCount, profileCount_);
  image.I32(kOffsetCurrentProfile, currentProfile_);
  image.I32(kOffsetReserved32, reserved32_);
  EncodeTable(image, kOffsetQuestScores, questScores_);
  EncodeTable(image, kOffsetActionScores, actionScores_);
  image.I32(kOffsetExtraActionKey, extraActionKey_);
  image.I32(kOffsetStonesBrightness, stonesBrightness_);
  image.I32(kOffsetBackgroundBrightness, backgroundBrightness_);
  image.U16(kOffsetCrc, crc_);
}

bool CGameOptions::DecodeImage(const CByteReader& image) {
  // This one length check covers all the reads below, whose own results are not tested.
  if (!image.Has(0, kImageSize)) return false;
  std::uint16_t storedCrc = 0;
  image.U16(kOffsetCrc, &storedCrc);
  if (StreamCrc16(image.At(0), kOffsetCrc) != storedCrc) return false;

  // The game part is taken apart into locals and kept only once the engine part
  // has been accepted too, so a refused image changes nothing.
  std::uint16_t saveChecksum = 0;
  std::uint16_t reserved16 = 0;
  std::int32_t count = 0;
  std::int32_t current = kNoProfile;
  std::int32_t reserved32 = 0;
  std::int32_t extraKey = 0;
  std::int32_t stones = 0;
  std::int32_t background = 0;
  image.U16(kOffsetSaveChecksum, &saveChecksum);
  image.U16(kOffsetReserved16, &reserved16);
  image.I32(kOffsetProfileCount, &count);
  image.I32(kOffsetCurrentProfile, &current);
  image.I32(kOffsetReserved32, &reserved32);
  image.I32(kOffsetExtraActionKey, &extraKey);
  image.I32(kOffsetStonesBrightness, &stones);
  image.I32(kOffsetBackgroundBrightness, &background);

  // A matching CRC only says the file is what was written; the values are still
  // brought into range before anything indexes with them.
  count = Clamp<std::int32_t>(count, 0, kMaxProfiles);
  // Uses the count that has just been limited: with 2 profiles a stored index of 5 becomes 1, and
  // with none the upper bound is -1.
  current = Clamp<std::int32_t>(current, kNoProfile, count - 1);
  CProfile profiles[kMaxProfiles];
  // Slots past the count are not read and stay as plain profiles, so leftovers in them are
  // dropped.
  for (int i = 0; i < count; ++i) {
    CProfile& profile = profiles[i];
    int at = kOffsetProfiles + i * kProfileRecordSize;
    DecodeBytes(image, at + kProfileName, profile.name_, CProfile::kNameSize);
    profile.name_[CProfile::kNameSize - 1] = '\0';
    DecodeBytes(image, at + kProfileTutorials, profile.tutorialShown_, CProfile::kTutorialCount);
    image.U8(static_cast<std::size_t>(at + kProfileBestLevel), &profile.bestQuestLevel_);
    image.U8(static_cast<std::size_t>(at + kProfileTutorialsOn), &profile.tutorialsOn_);
    profile.bestQuestLevel_ = Clamp<std::uint8_t>(profile.bestQuestLevel_, kMinQuestLevel, kMaxQuestLevel);
  }
  HighScoreEntry questScores[kHighScoreCount];
  HighScoreEntry actionScores[kHighScoreCount];
  DecodeTable(image, kOffsetQuestScores, questScores);
  DecodeTable(image, kOffsetActionScores, actionScores);

  // The last step that can fail. Nothing after it may return false, or the engine part would be
  // new and the game part old.
  if (!COptions::DecodeImage(image)) return false;

  saveChecksum_ = saveChecksum;
  reserved16_ = reserved16;
  for (int i = 0; i < kMaxProfiles; ++i) profiles_[i] = profiles[i];
  profileCount_ = count;
  currentProfile_ = current;
  reserved32_ = reserved32;
  std::memcpy(questScores_, questScores, sizeof questScores_);
  std::memcpy(actionScores_, actionScores, sizeof actionScores_);
  extraActionKey_ = extraKey;
  // Brightness is limited only as it is stored; the extra key above is taken over unchanged.
  stonesBrightness_ = Clamp<std::int32_t>(stones, 0, kMaxBrightness);
  backgroundBrightness_ = Clamp<std::int32_t>(background, 0, kMaxBrightness);
  crc_ = storedCrc;
  return true;
}

// Returns the new index, or -1 when all slots are taken. The first profile becomes the current
// one; later ones leave the player's choice alone.
int CGameOptions::AddProfile() {
  if (profileCount_ < 0 || profileCount_ >= kMaxProfiles) return -1;
  int index = profileCount_;
  profiles_[index] = MakeDefaultProfile();
  ++profileCount_;
  if (currentProfile_ == kNoProfile) currentProfile_ = index;
  return index;
}

void CGameOptions::RemoveProfile(int index) {
  if (index < 0 || index >= profileCount_) return;
  for (int i = index; i + 1 < profileCount_; ++i) profiles_[i] = profiles_[i + 1];
  int last = profileCount_ - 1;
  profiles_[last] = CProfile();
  // Keeps the same player chosen when an earlier slot goes: with current 2, removing 0 gives 1. If
  // the current profile itself is removed, the next one slides into its place, or the one before
  // it is chosen when it was the last. Removing the only profile gives -1, for which
  // CurrentProfile returns null.
  if (currentProfile_ > index || (currentProfile_ == index && index == last)) --currentProfile_;
  profileCount_ = last;
}

// The pointer leads into the profile array, so after RemoveProfile it may show another player's
// data; fetch it again.
CProfile* CGameOptions::CurrentProfile() {
  if (currentProfile_ < 0 || currentProfile_ >= profileCount_) return nullptr;
  return &profiles_[currentProfile_];
}

void CGameOptions::ResetHighScores(bool action) {
  if (action) {
    FillDefaultTable(actionScores_, kActionNames);
  } else {
    FillDefaultTable(questScores_, kQuestNames);
  }
}

bool CGameOptions::InsertScore(GameRun& run) {
  HighScoreEntry* table = run.mode == kRunModeAction ? actionScores_ : questScores_;
  // Only higher scores are passed, so a tie puts the new entry above the old one: 60000 in the
  // default table stops at position 3 and gets rank 4.
  int position = 0;
  while (position < kHighScoreCount && table[position].score > run.score) ++position;
  // Lower than all ten entries: neither the table nor run.rank is changed.
  if (position == kHighScoreCount) return false;
  // Moves entries from the bottom up, so each is copied before it is overwritten; the last one
  // drops out.
  for (int i = kHighScoreCount - 1; i > position; --i) table[i] = table[i - 1];
  // A score set with no player chosen keeps an empty name rather than a stale one.
  const CProfile* profile = CurrentProfile();
  CopyName(table[position].name, HighScoreEntry::kNameSize, profile != nullptr ? profile->name_ : nullptr);
  table[position].score = run.score;
  // Ranks count from 1, because 0 is the value ResetRunRank uses for none.
  run.rank = position + 1;
  return true;
}
