/*
 * Checks the options record both as the bytes of its file and as an object in memory. Image lets
 * the record write itself, while DefaultImage lays the same bytes out by hand, so a mistake shared
 * by writer and reader cannot hide. The damage and range tests change such an image, renew its CRC
 * where it has to pass, and read it back through ReadImage. Keys, profiles and scores are tested
 * directly on records, and the last tests go through an application's load and save on a fake file
 * system. Records are made anew in each test.
 */
#include "game/app/game_options.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "engine/ui/application.h"
#include "game/app/game_run.h"
#include "tests/engine/io/fake_file_system.h"

namespace {

// The folder that GetSaveFolder gives below, followed by the file name; the two must be changed
// together.
constexpr char kOptionsPath[] = "\\Save\\global.opt";
// Written as a number and not taken from the class, so that a change of the file's size fails
// here.
constexpr std::size_t kSize = 680;
// The CRC takes two bytes, 676 and 677, and covers the 676 bytes before it. Bytes 678 and 679 are
// padding.
constexpr std::size_t kCrcAt = 676;

class COptionsTestApp : public CApplication {
 public:
  void OnPause() override {}
  // Options() casts options_ down without a check, which is right only because the object made
  // here is a CGameOptions.
  bool CreateOptions() override {
    options_ = new CGameOptions();
    return true;
  }
  bool LoadResources() override { return true; }
  void GetGraphicsFolder(CString& out) override { out = CString("\\Game\\"); }
  void GetSoundFolder(CString& out) override { out = CString("\\Game\\"); }
  void GetSaveFolder(CString& out) override { out = CString("\\Save\\"); }
  void GetMainPakName(CString& out) override { out = CString("main.pak"); }
  void GetDisplayPakName(CString& out) override { out = CString("display.pak"); }
  CGameOptions& Options() { return *static_cast<CGameOptions*>(options_); }
};

std::string Image(CGameOptions& options) {
  CMemoryStream stream;
  // EXPECT is used and not ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_TRUE(stream.Allocate(options.ImageSize()));
  EXPECT_TRUE(options.Write(stream));
  return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<std::size_t>(stream.Tell()));
}

bool ReadImage(CGameOptions& options, const std::string& bytes) {
  CMemoryStream stream;
  // For an empty string the stream gets no memory at all, so Read is tried on a stream with
  // nothing in it.
  if (!bytes.empty()) {
    EXPECT_TRUE(stream.Allocate(static_cast<int>(bytes.size())));
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    // Writing leaves the position at the end; without going back, Read would find no bytes.
    stream.Seek(0, kSeekFromStart);
  }
  return options.Read(stream);
}

// Low byte first: 0xBEEF is stored as EF, BE. Only two bytes are touched, so resealing leaves the
// padding as it was.
void Put16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& bytes, std::size_t at, std::int32_t value) {
  // The value is shifted as unsigned, so negative numbers come out in two's complement: -1 gives
  // four bytes of FF.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

std::int32_t Get32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Each byte is made unsigned before it is widened. A plain char may be signed, and EF would then
  // fill all the higher bits with ones.
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return static_cast<std::int32_t>(value);
}

// Makes the stored CRC agree with the bytes again, as a writer of bad values would.
void Reseal(std::string& image) { Put16(image, kCrcAt, StreamCrc16(image.data(), kCrcAt)); }

CGameOptions Defaults() {
  CGameOptions options;
  options.ResetDefaults();
  return options;
}

// The default file written out by hand; the default names are taken from the record
// (they are checked on their own below).
std::string DefaultImage(const CGameOptions& defaults) {
  // Everything starts as zero, so a field that is not put below is expected to be zero in the
  // file, the five profile records and the padding included.
  std::string image(kSize, '\0');
  Put32(image, 0, 555);
  image[4] = 1;
  Put32(image, 8, 50);
  image[12] = 1;
  Put32(image, 16, 50);
  const std::int32_t keys[] = {0, 0x25, 0x27, 0x26, 0x28, 0x0D, 0xC4, 0xC3};
  // The leading 0 in the table only fills index 0. Action 1 lands at 24 + 4 = 28 and action 7 at
  // 24 + 28 = 52; the word of action 0 at 24 stays zero.
  for (int action = 1; action <= 7; ++action) Put32(image, 24 + 4 * action, keys[action]);
  // The 32 key codes end at 24 + 32 * 4 = 152, where one byte per action begins. By default only
  // actions 6 and 7 are marked as rebindable.
  image[152 + 6] = 1;
  image[152 + 7] = 1;
  Put32(image, 336, -1);  // no current profile
  const std::int32_t scores[] = {100000, 80000, 70000, 60000, 50000, 40000, 30000, 20000, 10000, 5000};
  // An entry is 16 bytes, 12 of name and 4 of score. Ten of them take 160 bytes, so the quest
  // table at 344 ends where the action table starts, 504, and that one ends at 664.
  for (int i = 0; i < 10; ++i) {
    std::memcpy(&image[344 + 16 * i], defaults.questScores_[i].name, 12);
    Put32(image, 344 + 16 * i + 12, scores[i]);
    std::memcpy(&image[504 + 16 * i], defaults.actionScores_[i].name, 12);
    Put32(image, 504 + 16 * i + 12, scores[i]);
  }
  Put32(image, 664, 0x0D);  // the extra Action key is Select's
  // Has to be the last change, since the CRC covers all the fields set above.
  Reseal(image);
  return image;
}

// A record with a value in every field, none of them a default.
CGameOptions Filled() {
  CGameOptions options = Defaults();
  options.musicVolume_ = 20;
  options.keyCodes_[6] = 0x41;
  options.saveChecksum_ = 0xBEEF;
  options.reserved32_ = 12345;
  // The first profile added becomes the current one, so the current index is set to 1 only
  // afterwards.
  for (int i = 0; i < 3; ++i) options.AddProfile();
  // Ten letters and the closing zero fill the 11 bytes of a profile name exactly. The eleven
  // letters of the high-score name below fill its 12 bytes in the same way.
  std::strcpy(options.profiles_[1].name_, "Tenletters");
  // The first and the last of the ten flags, so that a shift at either end of the array shows.
  options.profiles_[1].tutorialShown_[0] = 1;
  options.profiles_[1].tutorialShown_[9] = 1;
  options.profiles_[1].bestQuestLevel_ = 77;
  options.profiles_[1].tutorialsOn_ = 0;
  options.profiles_[2].bestQuestLevel_ = 125;
  options.currentProfile_ = 1;
  std::strcpy(options.questScores_[3].name, "Elevenchars");
  options.questScores_[3].score = 65000;
  // A negative score, to show that the sign survives the file.
  options.actionScores_[9].score = -7;
  options.extraActionKey_ = 0x20;
  options.stonesBrightness_ = 40;
  options.backgroundBrightness_ = 100;
  return options;
}

std::string FilledImage() {
  CGameOptions options = Filled();
  return Image(options);
}

// Compares the fields that the game adds to the engine's options. Volume and key codes are left
// out, so callers check those themselves where they matter.
void ExpectSameGamePart(const CGameOptions& a, const CGameOptions& b) {
  EXPECT_EQ(a.saveChecksum_, b.saveChecksum_);
  EXPECT_EQ(a.profileCount_, b.profileCount_);
  EXPECT_EQ(a.currentProfile_, b.currentProfile_);
  EXPECT_EQ(a.reserved32_, b.reserved32_);
  // Only profiles in use are compared; the contents of records past the count do not matter.
  for (int i = 0; i < a.profileCount_; ++i) {
    EXPECT_STREQ(a.profiles_[i].name_, b.profiles_[i].name_) << "profile " << i;
    EXPECT_EQ(0, std::memcmp(a.profiles_[i].tutorialShown_, b.profiles_[i].tutorialShown_, 10)) << "profile " << i;
    EXPECT_EQ(a.profiles_[i].bestQuestLevel_, b.profiles_[i].bestQuestLevel_) << "profile " << i;
    EXPECT_EQ(a.profiles_[i].tutorialsOn_, b.profiles_[i].tutorialsOn_) << "profile " << i;
  }
  for (int i = 0; i < 10; ++i) {
    EXPECT_STREQ(a.questScores_[i].name, b.questScores_[i].name) << "quest " << i;
    EXPECT_EQ(a.questScores_[i].score, b.questScores_[i].score) << "quest " << i;
    EXPECT_STREQ(a.actionScores_[i].name, b.actionScores_[i].name) << "action " << i;
    EXPECT_EQ(a.actionScores_[i].score, b.actionScores_[i].score) << "action " << i;
  }
  EXPECT_EQ(a.extraActionKey_, b.extraActionKey_);
  EXPECT_EQ(a.stonesBrightness_, b.stonesBrightness_);
  EXPECT_EQ(a.backgroundBrightness_, b.backgroundBrightness_);
}

TEST(GameOptionsImage, DefaultsGolden) {
  CGameOptions options = Defaults();
  // The two sizes are different numbers: the record gives its own size as 688, while the image it
  // writes is 680 bytes long.
  EXPECT_EQ(options.recordSize_, 688);
  EXPECT_EQ(options.ImageSize(), 680);
  std::string image = Image(options);
  ASSERT_EQ(image.size(), kSize);
  // Compares the whole image, so a stray value in a gap or in the padding fails as well.
  EXPECT_EQ(image, DefaultImage(options));
}

TEST(GameOptionsImage, DefaultNamesAreTenDifferentNamesPerTable) {
  CGameOptions options = Defaults();
  std::set<std::string> quest;
  std::set<std::string> action;
  for (int i = 0; i < 10; ++i) {
    // A zero within the 12 bytes is required first, because the insertions below read the names as
    // C strings.
    ASSERT_NE(std::memchr(options.questScores_[i].name, 0, 12), nullptr);
    ASSERT_NE(std::memchr(options.actionScores_[i].name, 0, 12), nullptr);
    quest.insert(options.questScores_[i].name);
    action.insert(options.actionScores_[i].name);
  }
  // An empty name would count as one more distinct name. Once it is removed, ten entries mean ten
  // real names.
  quest.erase("");
  action.erase("");
  EXPECT_EQ(quest.size(), 10u);
  EXPECT_EQ(action.size(), 10u);
  EXPECT_NE(quest, action);
}

TEST(GameOptionsImage, FieldsLieAtTheirOffsets) {
  CGameOptions options = Filled();
  std::string image = Image(options);
  ASSERT_EQ(image.size(), kSize);
  struct Case {
    const char* name;
    std::size_t offset;
    std::int32_t value;
  };
  // Indexes count from 0, so the fourth quest score lies at 344 + 3 * 16 + 12 = 404. The save
  // checksum has only 16 bits; reading 32 at 188 also proves that the two bytes after it are zero.
  const Case cases[] = {
      {"music volume (engine part)", 16, 20},
      {"key of action 6 (engine part)", 24 + 24, 0x41},
      {"save checksum and the zero after it", 188, 0xBEEF},
      {"profile count", 332, 3},
      {"current profile", 336, 1},
      {"reserved", 340, 12345},
      {"quest score 4", 344 + 3 * 16 + 12, 65000},
      {"action score 10", 504 + 9 * 16 + 12, -7},
      {"extra Action key", 664, 0x20},
      {"stones brightness", 668, 40},
      {"background brightness", 672, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get32(image, c.offset), c.value) << c.name;
  }
  // Profiles start at 192 and take 28 bytes each. Within one, the name is at 4, the ten tutorial
  // flags at 15 to 24, the best level at 25 and the tutorial switch at 26.
  const std::size_t profile1 = 192 + 28;
  // The explicit length of 11 brings the closing zero into the comparison; otherwise the string
  // would end before it.
  EXPECT_EQ(std::string(&image[profile1 + 4], 11), std::string("Tenletters\0", 11));
  EXPECT_EQ(image[profile1 + 15], 1);
  EXPECT_EQ(image[profile1 + 24], 1);
  EXPECT_EQ(static_cast<unsigned char>(image[profile1 + 25]), 77);
  EXPECT_EQ(image[profile1 + 26], 0);
  EXPECT_EQ(static_cast<unsigned char>(image[192 + 25]), 1);  // profile 0 keeps its default level
  EXPECT_EQ(image[192 + 26], 1);
  EXPECT_EQ(std::string(&image[344 + 3 * 16], 12), std::string("Elevenchars\0", 12));
  // The mask drops the two padding bytes that Get32 reads along with the CRC.
  EXPECT_EQ(static_cast<std::uint16_t>(Get32(image, kCrcAt) & 0xFFFF), StreamCrc16(image.data(), kCrcAt));
}

TEST(GameOptionsImage, RoundTrip) {
  CGameOptions written = Filled();
  std::string image = Image(written);
  // Not given defaults first, so the values compared below must have come from the image.
  CGameOptions read;
  ASSERT_TRUE(ReadImage(read, image));
  ExpectSameGamePart(read, written);
  EXPECT_EQ(read.musicVolume_, 20);
  EXPECT_EQ(read.keyCodes_[6], 0x41);
  // Writing the read record again must give equal bytes. This also covers the fields that are not
  // compared by name.
  EXPECT_EQ(Image(read), image);
}

// Every damaged file is refused whole: the record keeps what it had.
TEST(GameOptionsImage, DamagedImagesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
  };
  // Together the cases cover a changed byte in the engine part, in a profile and at 675, the last
  // position under the CRC, then the CRC itself and files that are too short. The engine part
  // alone is 188 bytes.
  const Case cases[] = {
      {"a byte of the engine part", [](std::string& b) { b[8] ^= 0x01; }},
      {"a byte of a profile", [](std::string& b) { b[192 + 28 + 6] ^= 0x20; }},
      {"the last byte under the CRC", [](std::string& b) { b[675] ^= 0x80; }},
      {"the CRC itself", [](std::string& b) { b[kCrcAt + 1] ^= 0x01; }},
      {"one byte short", [](std::string& b) { b.resize(kSize - 1); }},
      {"only the engine part", [](std::string& b) { b.resize(188); }},
      {"empty", [](std::string& b) { b.clear(); }},
  };
  const std::string good = FilledImage();
  for (const Case& c : cases) {
    std::string image = good;
    c.damage(image);
    CGameOptions options = Defaults();
    // The record differs from the image and from the defaults: one profile against three and none,
    // brightness 9 against 40. Both a partial read and a reset to defaults would be noticed.
    options.AddProfile();
    options.stonesBrightness_ = 9;
    CGameOptions before = options;
    EXPECT_FALSE(ReadImage(options, image)) << c.name;
    ExpectSameGamePart(options, before);
    // The image holds 20 here, so 50 shows that the engine part was not taken over either.
    EXPECT_EQ(options.musicVolume_, 50) << c.name;
  }
}

TEST(GameOptionsImage, ThePaddingIsNotChecked) {
  std::string image = FilledImage();
  // These two bytes lie after the CRC, so the image is read without being resealed.
  image[678] = 0x55;
  image[679] = 0x66;
  CGameOptions options;
  EXPECT_TRUE(ReadImage(options, image));
}

// A file with the right CRC may still hold values no writer of ours makes.
TEST(GameOptionsImage, OutOfRangeValuesAreBroughtIntoRange) {
  struct Case {
    const char* name;
    std::function<void(std::string&)> change;
    std::function<void(const CGameOptions&)> check;
  };
  // Each case alters one field of the filled image, which has three profiles with the second one
  // current. Numbers go to the nearest allowed value: a count of 9 becomes 5, current index 7
  // becomes 2, the last of three, and best level 200 becomes 125. Names without a closing zero
  // lose their last letter to it, so 11 letters become 10 and 12 become 11.
  const Case cases[] = {
      {"profile count above five", [](std::string& b) { Put32(b, 332, 9); },
       [](const CGameOptions& o) { EXPECT_EQ(o.profileCount_, 5); }},
      {"negative profile count", [](std::string& b) { Put32(b, 332, -3); },
       [](const CGameOptions& o) {
         EXPECT_EQ(o.profileCount_, 0);
         // The image still says that profile 1 is current. The index has to be checked against the
         // corrected count, and with no profiles only -1 is left.
         EXPECT_EQ(o.currentProfile_, -1);
       }},
      {"current profile past the count", [](std::string& b) { Put32(b, 336, 7); },
       [](const CGameOptions& o) { EXPECT_EQ(o.currentProfile_, 2); }},
      {"current profile below none", [](std::string& b) { Put32(b, 336, -5); },
       [](const CGameOptions& o) { EXPECT_EQ(o.currentProfile_, -1); }},
      {"best level 0", [](std::string& b) { b[192 + 25] = 0; },
       [](const CGameOptions& o) { EXPECT_EQ(o.profiles_[0].bestQuestLevel_, 1); }},
      {"best level 200", [](std::string& b) { b[192 + 28 + 25] = static_cast<char>(200); },
       [](const CGameOptions& o) { EXPECT_EQ(o.profiles_[1].bestQuestLevel_, 125); }},
      {"stones brightness below 0", [](std::string& b) { Put32(b, 668, -1); },
       [](const CGameOptions& o) { EXPECT_EQ(o.stonesBrightness_, 0); }},
      {"background brightness above 100", [](std::string& b) { Put32(b, 672, 101); },
       [](const CGameOptions& o) { EXPECT_EQ(o.backgroundBrightness_, 100); }},
      {"profile name without its zero", [](std::string& b) { std::memset(&b[192 + 4], 'A', 11); },
       [](const CGameOptions& o) { EXPECT_STREQ(o.profiles_[0].name_, "AAAAAAAAAA"); }},
      {"high-score name without its zero", [](std::string& b) { std::memset(&b[504], 'B', 12); },
       [](const CGameOptions& o) { EXPECT_STREQ(o.actionScores_[0].name, "BBBBBBBBBBB"); }},
  };
  const std::string good = FilledImage();
  for (const Case& c : cases) {
    // Names the case in any failure, since the check functions do not know it.
    SCOPED_TRACE(c.name);
    std::string image = good;
    c.change(image);
    // Without a matching CRC the image would be refused before its values were looked at.
    Reseal(image);
    CGameOptions options;
    ASSERT_TRUE(ReadImage(options, image));
    c.check(options);
  }
}

// Actions 5, 6 and 7 are changed beforehand and must return to their defaults. Slots 0, 8 and 31
// belong to no action that is reset and must keep their odd values.
TEST(GameOptionsKeys, ResetKeysAddsTheGameActions) {
  CGameOptions options = Defaults();
  options.keyCodes_[0] = 0x11;
  options.keyCodes_[8] = 0x22;
  options.keyCodes_[31] = 0x33;
  options.keyCodes_[5] = 0x20;
  options.keyCodes_[6] = 0x41;
  options.rebindable_[7] = false;
  options.ResetKeys();
  EXPECT_EQ(options.keyCodes_[5], 0x0D);
  EXPECT_FALSE(options.rebindable_[5]);
  EXPECT_EQ(options.keyCodes_[6], 0xC4);
  EXPECT_EQ(options.keyCodes_[7], 0xC3);
  EXPECT_TRUE(options.rebindable_[6]);
  EXPECT_TRUE(options.rebindable_[7]);
  // The extra key follows Select, so a caller who wants another one has to set it after the reset.
  EXPECT_EQ(options.extraActionKey_, options.keyCodes_[5]);
  EXPECT_EQ(options.keyCodes_[0], 0x11);
  EXPECT_EQ(options.keyCodes_[8], 0x22);
  EXPECT_EQ(options.keyCodes_[31], 0x33);
}

TEST(GameOptionsProfiles, AddUpToFive) {
  CGameOptions options = Defaults();
  // With no profile the current index is -1, and the lookup gives null.
  EXPECT_EQ(options.CurrentProfile(), nullptr);
  EXPECT_EQ(options.AddProfile(), 0);
  // Only the first profile becomes current by being added.
  EXPECT_EQ(options.currentProfile_, 0);
  const CProfile& first = options.profiles_[0];
  EXPECT_STREQ(first.name_, "Player 1");
  EXPECT_EQ(first.bestQuestLevel_, 1);
  EXPECT_EQ(first.tutorialsOn_, 1);
  for (int i = 0; i < CProfile::kTutorialCount; ++i) EXPECT_EQ(first.tutorialShown_[i], 0);
  options.currentProfile_ = 0;
  for (int i = 1; i < 5; ++i) EXPECT_EQ(options.AddProfile(), i);
  EXPECT_EQ(options.currentProfile_, 0);  // a later profile does not take over
  // A sixth profile is refused with -1, and the count stays at five.
  EXPECT_EQ(options.AddProfile(), -1);
  EXPECT_EQ(options.profileCount_, 5);
  // The result points into the record's own array and is not a copy.
  EXPECT_EQ(options.CurrentProfile(), &options.profiles_[0]);
}

TEST(GameOptionsProfiles, RemoveCases) {
  struct Case {
    const char* name;
    int count;
    int current;
    int remove;
    int countAfter;
    int currentAfter;
    std::string namesAfter;  // first letters of the remaining names
  };
  // The current index follows its profile: with C current at 2, removing A leaves C at 1. If the
  // current profile itself goes, the index stays and the next one moves into it; at the end of the
  // list it steps back by one, and an empty list gives -1. An index outside the list changes
  // nothing.
  const Case cases[] = {
      {"first of three while current: the next takes its place", 3, 0, 0, 2, 0, "BC"},
      {"last of three while current: the one before", 3, 2, 2, 2, 1, "AB"},
      {"the only profile", 1, 0, 0, 0, -1, ""},
      {"before the current one", 3, 2, 0, 2, 1, "BC"},
      {"after the current one", 3, 0, 1, 2, 0, "AC"},
      {"with none current", 2, -1, 0, 1, -1, "B"},
      {"index at the count", 3, 1, 3, 3, 1, "ABC"},
      {"negative index", 3, 1, -1, 3, 1, "ABC"},
  };
  for (const Case& c : cases) {
    CGameOptions options = Defaults();
    for (int i = 0; i < c.count; ++i) {
      options.AddProfile();
      options.profiles_[i].name_[0] = static_cast<char>('A' + i);
    }
    // Set after the profiles are added, because adding the first one has made it current.
    options.currentProfile_ = c.current;
    options.RemoveProfile(c.remove);
    EXPECT_EQ(options.profileCount_, c.countAfter) << c.name;
    EXPECT_EQ(options.currentProfile_, c.currentAfter) << c.name;
    std::string names;
    for (int i = 0; i < options.profileCount_; ++i) names.push_back(options.profiles_[i].name_[0]);
    EXPECT_EQ(names, c.namesAfter) << c.name;
  }
}

TEST(GameOptionsScores, InsertCases) {
  struct Case {
    const char* name;
    std::int32_t mode;
    std::int32_t score;
    bool inserted;
    std::int32_t rank;
  };
  // The default scores run from 100000 down to 5000. A score equal to an entry goes above it:
  // 70000 takes rank 3 and pushes the old third to 4. 5000 replaces the tenth, 4999 finds no
  // place, and 55000 fits between 60000 and 50000 at rank 5.
  const Case cases[] = {
      {"equal to the third goes above it", kRunModeQuest, 70000, true, 3},
      {"above the best", kRunModeQuest, 100001, true, 1},
      {"equal to the tenth", kRunModeQuest, 5000, true, 10},
      {"below the tenth leaves the rank", kRunModeQuest, 4999, false, 7},
      {"action table", kRunModeAction, 55000, true, 5},
  };
  for (const Case& c : cases) {
    CGameOptions options = Defaults();
    options.AddProfile();
    std::strcpy(options.profiles_[0].name_, "Runner");
    const CGameOptions before = options;
    GameRun run;
    run.mode = c.mode;
    run.score = c.score;
    // A value that no successful case expects, so it shows whether a refused score leaves the rank
    // alone.
    run.rank = 7;
    EXPECT_EQ(options.InsertScore(run), c.inserted) << c.name;
    EXPECT_EQ(run.rank, c.rank) << c.name;
    const HighScoreEntry* table = c.mode == kRunModeAction ? options.actionScores_ : options.questScores_;
    const HighScoreEntry* old = c.mode == kRunModeAction ? before.actionScores_ : before.questScores_;
    const HighScoreEntry* other = c.mode == kRunModeAction ? options.questScores_ : options.actionScores_;
    const HighScoreEntry* otherOld = c.mode == kRunModeAction ? before.questScores_ : before.actionScores_;
    if (!c.inserted) {
      for (int i = 0; i < 10; ++i) EXPECT_EQ(table[i].score, old[i].score) << c.name;
      continue;
    }
    // Ranks count from 1, table entries from 0.
    int at = c.rank - 1;
    for (int i = 0; i < at; ++i) EXPECT_STREQ(table[i].name, old[i].name) << c.name;
    EXPECT_STREQ(table[at].name, "Runner") << c.name;
    EXPECT_EQ(table[at].score, c.score) << c.name;
    // Every entry below the new one has moved down by one place, and the old tenth has dropped
    // out.
    for (int i = at + 1; i < 10; ++i) {
      EXPECT_STREQ(table[i].name, old[i - 1].name) << c.name << " entry " << i;
      EXPECT_EQ(table[i].score, old[i - 1].score) << c.name << " entry " << i;
    }
    // The table of the other mode must not be touched.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(other[i].score, otherOld[i].score) << c.name;
  }
}

TEST(GameOptionsScores, WithoutACurrentProfileTheNameIsEmpty) {
  CGameOptions options = Defaults();
  // The mode is left as GameRun sets it by itself, and the entry appears in the quest table.
  GameRun run;
  run.score = 200000;
  ASSERT_TRUE(options.InsertScore(run));
  EXPECT_STREQ(options.questScores_[0].name, "");
  EXPECT_EQ(run.rank, 1);
}

TEST(GameOptionsScores, ResetOneTableOnly) {
  CGameOptions options = Defaults();
  options.questScores_[0].score = 1;
  options.actionScores_[0].score = 2;
  // True resets the action table and false the quest table. The altered scores 1 and 2 show which
  // of them was left alone.
  options.ResetHighScores(true);
  EXPECT_EQ(options.actionScores_[0].score, 100000);
  EXPECT_EQ(options.questScores_[0].score, 1);
  options.ResetHighScores(false);
  EXPECT_EQ(options.questScores_[0].score, 100000);
}

// Through the engine's own load and save of "global.opt".
TEST(GameOptionsFile, SavedAndLoadedByTheEngine) {
  // Made before the applications and so destroyed after them, which keeps the files in place as
  // long as an application could use them.
  CFakeFileSystem fs;
  COptionsTestApp app;
  // A missing file is not a failure: loading succeeds with the defaults and marks a first run.
  ASSERT_TRUE(app.LoadOptions());
  EXPECT_TRUE(app.firstRun_);
  app.Options().AddProfile();
  app.Options().stonesBrightness_ = 30;
  ASSERT_TRUE(app.SaveOptions());
  std::string stored = fs.Get(kOptionsPath);
  ASSERT_EQ(stored.size(), kSize);
  EXPECT_EQ(stored, Image(app.Options()));

  // A second application with a record of its own, so the values can only have come through the
  // stored file.
  COptionsTestApp second;
  ASSERT_TRUE(second.LoadOptions());
  EXPECT_FALSE(second.firstRun_);
  ExpectSameGamePart(second.Options(), app.Options());
}

TEST(GameOptionsFile, ADamagedFileGivesTheDefaultsAndAFirstRun) {
  CFakeFileSystem fs;
  std::string image = FilledImage();
  // Byte 400 lies in the name of the fourth quest entry, 344 + 3 * 16 = 392 and 8 more. The CRC is
  // not renewed, so the file is refused.
  image[400] ^= 0x04;
  fs.Put(kOptionsPath, image);
  COptionsTestApp app;
  ASSERT_TRUE(app.LoadOptions());
  EXPECT_TRUE(app.firstRun_);
  ExpectSameGamePart(app.Options(), Defaults());
  // The damaged file holds 20; the default of 50 shows that nothing was taken from it.
  EXPECT_EQ(app.Options().musicVolume_, 50);
}

}  // namespace
