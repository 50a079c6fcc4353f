/*
 * Turns the options record into a byte image with fixed offsets and back, and keeps that image in
 * the save folder. Loading goes from LoadFile through Read to DecodeImage, which changes the
 * record only after the whole image has been taken apart. Saving runs the other way: Write encodes
 * into a memory stream, and only a complete image goes to WriteFileDurably. These steps are
 * virtual and sized by recordSize_, so a subclass with a longer record can pass through them too.
 * Loaded volumes and the orientation are brought into range, while key codes are taken as they
 * are.
 */
#include "engine/io/options.h"

#include <cstdio>
#include <cstring>

#include "engine/io/durable_file.h"
#include "engine/io/file_stream.h"
#include "engine/io/file_system.h"
#include "engine/io/memory_stream.h"
#include "engine/io/string.h"
#include "engine/platform/heap.h"
#include "engine/ui/application.h"

namespace {

struct KeyName {
  int code;
  const char* name;
};

// Searched from the top: the first row with a code wins, so the later duplicates
// (0x5D, 0xCB, 0xDC) are never reached.
constexpr KeyName kKeyNameTable[] = {
    {0xC1, "App 1"}, {0xC2, "App 2"}, {0xC3, "App 3"}, {0xC4, "App 4"},
    {0x25, "Left"}, {0x27, "Right"}, {0x26, "Up"}, {0x28, "Down"},
    {0x0D, "Center"}, {0x70, "Soft1"}, {0x71, "Soft2"}, {0x05, "~"},
    {0x06, "<"}, {0x07, "@"}, {0x08, "Backspace"}, {0x09, "Tab"},
    {0x0A, ">"}, {0x0B, "&"}, {0x0E, "$"}, {0x0F, ":"},
    {0x14, "Caps"}, {0x1A, "%"}, {0x20, "Space"}, {0x2E, "Del"},
    {0x30, "0"}, {0x31, "1"}, {0x32, "2"}, {0x33, "3"}, {0x34, "4"},
    {0x35, "5"}, {0x36, "6"}, {0x37, "7"}, {0x38, "8"}, {0x39, "9"},
    {0x3A, "_"}, {0x3B, "("}, {0x3C, ")"}, {0x3D, "^"}, {0x3E, "\""},
    {0x3F, "?"}, {0x40, "#"},
    {0x41, "A"}, {0x42, "B"}, {0x43, "C"}, {0x44, "D"}, {0x45, "E"}, {0x46, "F"},
    {0x47, "G"}, {0x48, "H"}, {0x49, "I"}, {0x4A, "J"}, {0x4B, "K"}, {0x4C, "L"},
    {0x4D, "M"}, {0x4E, "N"}, {0x4F, "O"}, {0x50, "P"}, {0x51, "Q"}, {0x52, "R"},
    {0x53, "S"}, {0x54, "T"}, {0x55, "U"}, {0x56, "V"}, {0x57, "W"}, {0x58, "X"},
    {0x59, "Y"}, {0x5A, "Z"},
    {0x5D, "Menu"}, {0x5D, "Menu"}, {0x5E, "Function"}, {0x5F, "!"},
    {0x6A, "*"}, {0x6B, "+"}, {0x72, "Answer call"}, {0x73, "End call"},
    {0x75, "Volume Up"}, {0x76, "Volume Down"}, {0xBA, ";"}, {0xBB, "="},
    {0xBC, ","}, {0xBD, "-"}, {0xBE, "."}, {0xBF, "/"},
    {0xC0, "~"}, {0xC5, "Hard 5"}, {0xC6, "Hard 6"}, {0xC7, "Button 5"},
    {0xC8, "Hard 1"}, {0xC9, "Shift"}, {0xCA, "Contacts"}, {0xCB, "Function"},
    {0xCB, "Messaging"}, {0xCC, "Camera"}, {0xDB, "["}, {0xDC, "\\"},
    {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"}, {0xEA, "Brightness"},
    {0xED, "Alt"}, {0xF1, "Function"}, {0xF2, "Shift"},
};
// Adding or removing a row means changing this count too, or the build stops.
static_assert(sizeof kKeyNameTable / sizeof kKeyNameTable[0] == 102);

// Actions 1..5: Left, Right, Up, Down, Select.
constexpr std::int32_t kDefaultKeys[5] = {0x25, 0x27, 0x26, 0x28, 0x0D};

std::int32_t ClampVolume(std::int32_t volume) {
  if (volume < 0) return 0;
  if (volume > COptions::kMaxVolume) return COptions::kMaxVolume;
  return volume;
}

// Accepts 0, -2, 1 and 2; DecodeImage replaces any other value by 0.
bool IsKnownOrientation(std::int32_t choice) {
  return choice == COptions::kOrientationNotChosen || choice == COptions::kOrientationFollowDevice ||
         choice == 1 || choice == 2;
}

bool OptionsPath(CApplication* application, CString* out) {
  if (application == nullptr) return false;
  CString folder;
  application->GetSaveFolder(folder);
  CString::Concat(*out, folder, CString(kOptionsFileName));
  // An empty joined text counts as having no path, so LoadFile and SaveFile stop before they touch
  // the file system.
  return out->Length() > 0;
}

bool IsFolderPath(const CString& path) {
  std::u16string wide;
  // A path that cannot be converted counts as no folder; CFileStream::Open then refuses it by the
  // same conversion.
  return ToFileSystemPath(path, &wide) && !wide.empty() && FileSystem().IsFolder(wide);
}

}  // namespace

COptions::COptions() = default;

COptions::~COptions() = default;

void COptions::ResetEngineKeys() {
  for (int i = 0; i < 5; ++i) {
    // Action 0 is skipped: entry i goes to action i + 1, so Left (0x25) lands in keyCodes_[1] and
    // Select (0x0D) in keyCodes_[5].
    keyCodes_[i + 1] = kDefaultKeys[i];
    rebindable_[i + 1] = false;
  }
}

void COptions::ResetKeys() { ResetEngineKeys(); }

void COptions::ResetDefaults() {
  soundOn_ = true;
  soundVolume_ = kDefaultVolume;
  musicOn_ = true;
  musicVolume_ = kDefaultVolume;
  muteAll_ = false;
  orientationChoice_ = kOrientationNotChosen;
  // The private call sets the engine's five keys even if a subclass overrides ResetKeys without
  // them; the virtual call after it lets the subclass have the last word.
  ResetEngineKeys();
  ResetKeys();
}

void COptions::EncodeImage(CByteWriter& image) const {
  image.I32(kOffsetVersion, version_);
  // A flag fills one byte of a four-byte slot: sound is byte 4, its volume starts at 8, and bytes
  // 5 to 7 keep the zeros Write put there.
  image.U8(kOffsetSoundOn, soundOn_ ? 1 : 0);
  image.I32(kOffsetSoundVolume, soundVolume_);
  image.U8(kOffsetMusicOn, musicOn_ ? 1 : 0);
  image.I32(kOffsetMusicVolume, musicVolume_);
  image.U8(kOffsetMuteAll, muteAll_ ? 1 : 0);
  for (int i = 0; i < kKeyActions; ++i) {
    // The last code (i = 31) lies at 24 + 124 = 148 and ends at 152, where the rebindable bytes
    // begin. Those end at 184, the orientation's offset, so a change of kKeyActions would shift
    // the file layout.
    image.I32(kOffsetKeyCodes + 4 * i, keyCodes_[i]);
    image.U8(kOffsetRebindable + i, rebindable_[i] ? 1 : 0);
  }
  image.I32(kOffsetOrientation, orientationChoice_);
}

bool COptions::DecodeImage(const CByteReader& image) {
  // This one check covers all the fields below, the last of which ends at 184 + 4 = 188, so the
  // results of the single reads are not looked at.
  if (!image.Has(0, kEngineImageSize)) return false;
  // Taken apart into a copy first, so the record changes all at once or not at all.
  COptions decoded;
  std::uint8_t flag = 0;
  image.I32(kOffsetVersion, &decoded.version_);
  image.U8(kOffsetSoundOn, &flag);
  // Any non-zero byte counts as on; the comparison keeps raw file bytes from being stored in a
  // bool.
  decoded.soundOn_ = flag != 0;
  image.I32(kOffsetSoundVolume, &decoded.soundVolume_);
  image.U8(kOffsetMusicOn, &flag);
  decoded.musicOn_ = flag != 0;
  image.I32(kOffsetMusicVolume, &decoded.musicVolume_);
  image.U8(kOffsetMuteAll, &flag);
  decoded.muteAll_ = flag != 0;
  for (int i = 0; i < kKeyActions; ++i) {
    image.I32(kOffsetKeyCodes + 4 * i, &decoded.keyCodes_[i]);
    image.U8(kOffsetRebindable + i, &flag);
    decoded.rebindable_[i] = flag != 0;
  }
  image.I32(kOffsetOrientation, &decoded.orientationChoice_);

  // Nothing can fail from here on. The version is kept as the file has it, without a comparison
  // with kVersion, and EncodeImage writes that value out again.
  version_ = decoded.version_;
  soundOn_ = decoded.soundOn_;
  // A stored 130 becomes 100 and a stored -5 becomes 0.
  soundVolume_ = ClampVolume(decoded.soundVolume_);
  musicOn_ = decoded.musicOn_;
  musicVolume_ = ClampVolume(decoded.musicVolume_);
  muteAll_ = decoded.muteAll_;
  std::memcpy(keyCodes_, decoded.keyCodes_, sizeof keyCodes_);
  std::memcpy(rebindable_, decoded.rebindable_, sizeof rebindable_);
  orientationChoice_ =
      IsKnownOrientation(decoded.orientationChoice_) ? decoded.orientationChoice_ : kOrientationNotChosen;
  return true;
}

bool COptions::Read(CStream& stream) {
  int size = ImageSize();
  // The default record size of 196 gives 188. A subclass that set a smaller size would leave no
  // room for the fixed offsets, so it is refused.
  if (size < kEngineImageSize) return false;
  auto* image = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(size)));
  if (image == nullptr) return false;
  // A short read skips the decoding, so leftover heap bytes are not taken for options.
  bool ok = stream.Read(image, size) == size &&
            DecodeImage(CByteReader(image, static_cast<std::size_t>(size)));
  EngineFree(image);
  return ok;
}

bool COptions::Write(CStream& stream) {
  int size = ImageSize();
  if (size < kEngineImageSize) return false;
  auto* image = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(size)));
  if (image == nullptr) return false;
  // The encoder sets only the fields; without the zeros, the gaps would carry whatever the heap
  // block held into the file.
  std::memset(image, 0, static_cast<std::size_t>(size));
  CByteWriter writer(image, static_cast<std::size_t>(size));
  EncodeImage(writer);
  bool ok = stream.Write(image, size) == size;
  EngineFree(image);
  return ok;
}

bool COptions::LoadFile(CApplication* application) {
  CString path;
  if (!OptionsPath(application, &path)) return false;
  if (IsFolderPath(path)) {
    // Reading it would only fail, slowly and with the recovery's message box.
    std::fprintf(stderr, "quorl: %s is a folder, not an options file: the options start from their defaults and are not saved\n",
                 path.Text());
    return false;
  }
  CFileStream file(application);
  // Opened without the create bit: a missing file makes the load fail, and the record keeps the
  // values it had.
  if (!file.Open(application, path, kStreamRead)) return false;
  bool ok = file.Seek(0, kSeekFromStart) && Read(file);
  file.Close();
  return ok;
}

bool COptions::SaveFile(CApplication* application) {
  CString path;
  if (!OptionsPath(application, &path)) return false;
  if (IsFolderPath(path)) return false;  // told when the options were loaded
  // The image is completed in memory first, so a failed encoding does not reach the file.
  CMemoryStream image(application);
  if (!image.Allocate(ImageSize()) || !Write(image)) return false;
  // Tell() equals the image size here, since Write has just filled a fresh stream from position 0.
  if (!WriteFileDurably(path, image.Data(), static_cast<std::size_t>(image.Tell()))) {
    std::fprintf(stderr, "quorl: options file %s not written\n", path.Text());
    return false;
  }
  return true;
}

// A name does not lead back to one code: 0x05 and 0xC0 both give "~". The text is a string
// literal, so the caller must not free it.
const char* GetKeyName(int keyCode) {
  for (const KeyName& row : kKeyNameTable)
    if (row.code == keyCode) return row.name;
  return nullptr;
}
