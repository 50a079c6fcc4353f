/*
 * Checks the 188-byte options record byte by byte, then the file that holds it, then a subclass
 * that makes the record longer. The image tests go through memory streams: Image encodes a record,
 * ReadImage decodes one, and DefaultImage gives the expected bytes without using the encoder. The
 * file tests put such images into a fake file system and load or save them through CIoTestApp,
 * which names the folder. Refused input is tested with values unlike the defaults, so that a
 * partly applied image would show.
 */
#include "engine/io/options.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "tests/engine/io/fake_file_system.h"
#include "tests/engine/io/io_test_app.h"

namespace {

// The folder part matches CIoTestApp's default saveFolder, so a file put here is the one LoadFile
// and SaveFile use.
const char kOptionsPath[] = "\\Save\\global.opt";

// Encodes into a buffer of exactly ImageSize bytes. The string ends at the stream's position after
// the write, so its length shows how much Write produced.
std::string Image(COptions& options) {
  CMemoryStream stream;
  EXPECT_TRUE(stream.Allocate(options.ImageSize()));
  EXPECT_TRUE(options.Write(stream));
  return std::string(reinterpret_cast<const char*>(stream.Data()), static_cast<std::size_t>(stream.Tell()));
}

// The stream stands at the end after the write, so it is moved back to the start before decoding.
// The result of Read is passed on because some tests expect a refusal.
bool ReadImage(COptions& options, const std::string& bytes) {
  CMemoryStream stream;
  EXPECT_TRUE(stream.Allocate(static_cast<int>(bytes.size())));
  stream.Write(bytes.data(), static_cast<int>(bytes.size()));
  stream.Seek(0, kSeekFromStart);
  return options.Read(stream);
}

// Stores the value with its low byte first, so -2 becomes FE FF FF FF. The cast to unsigned keeps
// the sign out of the shifts.
void Put32(std::string& bytes, std::size_t at, std::int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

// The defaults as they lie in the file, written out by hand.
std::string DefaultImage() {
  std::string image(188, '\0');
  Put32(image, 0, 555);
  image[4] = 1;  // sound on
  Put32(image, 8, 50);
  image[12] = 1;  // music on
  Put32(image, 16, 50);
  const std::int32_t keys[] = {0x25, 0x27, 0x26, 0x28, 0x0D};
  // Key codes start at 24, four bytes each, with action 0 first and left at zero. Actions 1 to 5
  // therefore lie at 28 to 44.
  for (int i = 0; i < 5; ++i) Put32(image, 24 + 4 * (i + 1), keys[i]);
  return image;
}

TEST(OptionsImage, DefaultsGolden) {
  COptions options;
  options.ResetDefaults();
  EXPECT_EQ(options.ImageSize(), 188);
  EXPECT_EQ(Image(options), DefaultImage());
}

// Gives fields values that differ from the defaults and patches the same bytes by hand, so a field
// that moved or changed its width shows up. The first and last array elements pin both ends: key
// 31 lies at 24 + 4 * 31 = 148, just before the flags at 152.
TEST(OptionsImage, FieldsAtTheirOffsets) {
  COptions options;
  options.ResetDefaults();
  options.version_ = 0x01020304;
  options.soundOn_ = false;
  options.soundVolume_ = 7;
  options.musicVolume_ = 100;
  options.muteAll_ = true;
  options.keyCodes_[0] = -1;
  options.keyCodes_[31] = 0xC4;
  options.rebindable_[6] = true;
  options.rebindable_[31] = true;
  options.orientationChoice_ = -2;
  std::string expected = DefaultImage();
  Put32(expected, 0, 0x01020304);
  expected[4] = 0;
  Put32(expected, 8, 7);
  Put32(expected, 16, 100);
  expected[20] = 1;
  Put32(expected, 24, -1);
  Put32(expected, 24 + 124, 0xC4);
  expected[152 + 6] = 1;
  expected[152 + 31] = 1;
  Put32(expected, 184, -2);
  std::string image = Image(options);
  EXPECT_EQ(image, expected);

  // Encoding the decoded record again compares all the stored fields at once.
  COptions back;
  ASSERT_TRUE(ReadImage(back, image));
  EXPECT_EQ(Image(back), expected);
}

// Volumes are clamped to 0..100, so -5 gives 0 and 250 gives 100. An orientation that is not
// accepted is replaced by 0 instead: 3 and -1 become 0, while -2 and 2 are kept.
TEST(OptionsImage, DecodedValuesAreMadeSafe) {
  struct Case {
    const char* name;
    std::size_t offset;
    std::int32_t stored;  // 1 byte at flag offsets, else 4
    bool flag;
    std::int32_t soundOn, soundVolume, musicVolume, orientation;
  };
  const Case cases[] = {
      {"any non-zero byte is true", 4, 0x80, true, 1, 50, 50, 0},
      {"zero is false", 4, 0, true, 0, 50, 50, 0},
      {"volume below 0", 8, -5, false, 1, 0, 50, 0},
      {"volume above 100", 16, 250, false, 1, 50, 100, 0},
      {"volume 100 kept", 8, 100, false, 1, 100, 50, 0},
      {"orientation follow device", 184, -2, false, 1, 50, 50, -2},
      {"orientation 2", 184, 2, false, 1, 50, 50, 2},
      {"orientation 3", 184, 3, false, 1, 50, 50, 0},
      {"orientation -1", 184, -1, false, 1, 50, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = DefaultImage();
    if (c.flag) {
      // A flag is one byte wide, so the three bytes after it stay zero.
      image[c.offset] = static_cast<char>(c.stored);
    } else {
      Put32(image, c.offset, c.stored);
    }
    COptions options;
    ASSERT_TRUE(ReadImage(options, image));
    EXPECT_EQ(options.soundOn_, c.soundOn != 0);
    EXPECT_EQ(options.soundVolume_, c.soundVolume);
    EXPECT_EQ(options.musicVolume_, c.musicVolume);
    EXPECT_EQ(options.orientationChoice_, c.orientation);
  }
  std::string image = DefaultImage();
  // The flags are one byte per action: a 2 at action 9 reads as true and leaves action 8 false.
  image[152 + 9] = 2;
  COptions options;
  ASSERT_TRUE(ReadImage(options, image));
  EXPECT_TRUE(options.rebindable_[9]);
  EXPECT_FALSE(options.rebindable_[8]);
}

TEST(OptionsImage, ShortImageChangesNothing) {
  COptions options;
  options.ResetDefaults();
  options.soundVolume_ = 13;
  options.keyCodes_[9] = 77;
  std::string image = DefaultImage();
  // One byte short of a whole record. The 13 and 77 set above differ from the image's 50 and 0, so
  // a decoder that stored fields before finding the end would be caught.
  image.resize(187);
  EXPECT_FALSE(ReadImage(options, image));
  EXPECT_EQ(options.soundVolume_, 13);
  EXPECT_EQ(options.keyCodes_[9], 77);
}

TEST(OptionsKeys, ResetKeysTouchesOnlyActions1To5) {
  COptions options;
  for (int i = 0; i < COptions::kKeyActions; ++i) {
    options.keyCodes_[i] = 100 + i;
    options.rebindable_[i] = true;
  }
  options.ResetKeys();
  const std::int32_t expected[] = {0x25, 0x27, 0x26, 0x28, 0x0D};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(options.keyCodes_[i], expected[i - 1]);
    EXPECT_FALSE(options.rebindable_[i]);
  }
  // A sample of the actions outside 1 to 5, action 0 among them, must keep both code and flag.
  for (int i : {0, 6, 7, 8, 20, 31}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(options.keyCodes_[i], 100 + i);
    EXPECT_TRUE(options.rebindable_[i]);
  }
}

TEST(OptionsKeys, KeyNames) {
  struct Case {
    int code;
    const char* name;
  };
  const Case cases[] = {
      {0xCB, "Function"}, {0x5D, "Menu"}, {0x10, nullptr}, {0xC1, "App 1"}, {0x07, "@"},
      {0x3E, "\""},       {0xDC, "\\"},   {0xDE, "'"},     {0x41, "A"},     {0x5A, "Z"},
      {0x0D, "Center"},   {0xF2, "Shift"}, {0, nullptr},   {-1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const char* name = GetKeyName(c.code);
    if (c.name == nullptr) {
      // A code without a name gives null, as do 0 and -1, so callers have to test the result
      // before using it.
      EXPECT_EQ(name, nullptr);
    } else {
      ASSERT_NE(name, nullptr);
      EXPECT_STREQ(name, c.name);
    }
  }
}

TEST(OptionsFile, SizeTable) {
  struct Case {
    const char* name;
    std::size_t size;
    bool loads;
  };
  const Case cases[] = {
      {"187 bytes", 187, false},
      {"188 bytes", 188, true},
      {"200 bytes: the first 188", 200, true},
      {"empty", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeFileSystem fs;
    std::string image = DefaultImage();
    Put32(image, 8, 77);
    // Cuts the image or pads it with 9s. At 200 bytes the padding starts at 188, just past the
    // orientation, which must still read as 0.
    image.resize(c.size, '\x09');
    fs.Put(kOptionsPath, image);
    CIoTestApp app;
    COptions options;
    options.ResetDefaults();
    EXPECT_EQ(options.LoadFile(&app), c.loads);
    EXPECT_EQ(options.soundVolume_, c.loads ? 77 : 50);
    EXPECT_EQ(options.orientationChoice_, 0);
    // The file must be closed again after a refused load as well as after a good one.
    EXPECT_TRUE(fs.open.empty());
  }
}

TEST(OptionsFile, VersionIsNotChecked) {
  CFakeFileSystem fs;
  std::string image = DefaultImage();
  Put32(image, 0, 1);
  image[20] = 1;
  fs.Put(kOptionsPath, image);
  CIoTestApp app;
  COptions options;
  ASSERT_TRUE(options.LoadFile(&app));
  EXPECT_EQ(options.version_, 1);
  EXPECT_TRUE(options.muteAll_);
}

TEST(OptionsFile, LoadOptionsFallsBackToDefaults) {
  CFakeFileSystem fs;
  std::string image = DefaultImage();
  Put32(image, 8, 11);
  // The volume of 11 lies within the 100 bytes that remain, so getting 50 below proves that
  // nothing was taken from the cut file.
  image.resize(100);
  fs.Put(kOptionsPath, image);
  CIoTestApp app;
  ASSERT_TRUE(app.LoadOptions());
  ASSERT_NE(app.options_, nullptr);
  EXPECT_TRUE(app.firstRun_);
  EXPECT_EQ(app.options_->soundVolume_, 50);

  fs.Put(kOptionsPath, DefaultImage());
  CIoTestApp second;
  ASSERT_TRUE(second.LoadOptions());
  EXPECT_FALSE(second.firstRun_);
}

TEST(OptionsFile, SaveWritesTheImageAndLoadsBack) {
  CFakeFileSystem fs;
  CIoTestApp app;
  COptions options;
  options.ResetDefaults();
  options.musicVolume_ = 33;
  ASSERT_TRUE(options.SaveFile(&app));
  std::string stored = fs.Get(kOptionsPath);
  ASSERT_EQ(stored.size(), 188u);
  EXPECT_EQ(stored, Image(options));
  // No temporary file may be left beside the saved one.
  EXPECT_FALSE(fs.Has("\\Save\\global.opt.tmp"));
  COptions back;
  ASSERT_TRUE(back.LoadFile(&app));
  EXPECT_EQ(back.musicVolume_, 33);
}

TEST(OptionsFile, SaveIntoReadOnlyFolderKeepsTheOldFile) {
  CFakeFileSystem fs;
  fs.Put(kOptionsPath, "old file, whole");
  fs.readOnlyFolders.insert(u"\\Save\\");
  CIoTestApp app;
  COptions options;
  options.ResetDefaults();
  EXPECT_FALSE(options.SaveFile(&app));
  EXPECT_EQ(fs.Get(kOptionsPath), "old file, whole");
  // A failed save must not leave a second file behind either.
  EXPECT_EQ(fs.files.size(), 1u);
}

// A folder where the options file should be: said once, the defaults apply, and
// nothing retries, shows a message box or touches the folder.
TEST(OptionsFile, AFolderInPlaceOfTheFileIsReportedOnceAndTheDefaultsApply) {
  CFakeFileSystem fs;
  fs.folders.insert(u"\\Save\\global.opt");
  CIoTestApp app;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(app.LoadOptions());
  EXPECT_TRUE(app.firstRun_);
  EXPECT_EQ(app.options_->soundVolume_, 50);
  // Saving while stderr is still captured lets the check below catch a second report from either
  // call.
  EXPECT_FALSE(app.options_->SaveFile(&app));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("global.opt is a folder"), std::string::npos) << err;
  // The first and last places where the name occurs are the same, so it was printed once.
  EXPECT_EQ(err.find("global.opt"), err.rfind("global.opt")) << "reported once: " << err;
  EXPECT_TRUE(fs.messages.empty());
  EXPECT_TRUE(fs.sleeps.empty());
  EXPECT_TRUE(fs.files.empty());
}

// How the game extends the record: its own bytes from 188 on and a check of its own
// that runs before anything is taken over.
class CExtendedOptions : public COptions {
 public:
  static constexpr int kImage = 200;
  // The record size counts header bytes that are not part of the image, which stays at 200 bytes.
  CExtendedOptions() { recordSize_ = kImage + kRecordHeaderBytes; }
  void EncodeImage(CByteWriter& image) const override {
    COptions::EncodeImage(image);
    image.I32(188, extra_);
    // The checksum covers bytes 0 to 195, so it has to be computed after the engine's part and
    // extra_ are in place.
    image.U16(196, StreamCrc16(image.Data(), 196));
  }
  bool DecodeImage(const CByteReader& image) override {
    std::uint16_t crc = 0;
    std::int32_t extra = 0;
    // Checks the sum before the base class stores anything, and reads the extra value into a
    // local, so extra_ changes only once the base part has been accepted. An image too short to
    // hold the sum fails here too.
    if (!image.U16(196, &crc) || crc != StreamCrc16(image.At(0), 196) || !image.I32(188, &extra)) return false;
    if (!COptions::DecodeImage(image)) return false;
    extra_ = extra;
    return true;
  }
  std::int32_t extra_ = 0;
};

TEST(OptionsImage, SubclassAddsItsPart) {
  CExtendedOptions options;
  options.ResetDefaults();
  options.extra_ = 4242;
  options.soundVolume_ = 21;
  std::string image = Image(options);
  ASSERT_EQ(image.size(), 200u);
  // 21 is 0x15 and 4242 is 0x1092, low byte first. The explicit length of 4 keeps the zero bytes
  // in the strings.
  EXPECT_EQ(image.substr(0, 188).substr(8, 4), std::string("\x15\0\0\0", 4));
  EXPECT_EQ(image.substr(188, 4), std::string("\x92\x10\0\0", 4));

  CExtendedOptions back;
  back.soundVolume_ = 9;
  ASSERT_TRUE(ReadImage(back, image));
  EXPECT_EQ(back.extra_, 4242);
  EXPECT_EQ(back.soundVolume_, 21);

  // A damaged byte in the engine part: the whole image is refused, nothing taken.
  image[10] ^= 1;
  // The flipped bit turns the stored volume from 21 into 65557. The range clamp alone would make
  // that 100; the checksum has to refuse it, leaving the 9.
  CExtendedOptions refused;
  refused.soundVolume_ = 9;
  EXPECT_FALSE(ReadImage(refused, image));
  EXPECT_EQ(refused.soundVolume_, 9);
  EXPECT_EQ(refused.extra_, 0);
}

}  // namespace
