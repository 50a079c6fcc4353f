/*
 * Acts as the root widget of the game: it sets up screen, archives, sound and resources, composes
 * each frame, and turns raw key and pointer input into widget events. InitDisplay reads the
 * orientation and sound settings from the options, so LoadOptions has to run before it for them to
 * count. Key locks and held flags decide which keys reach the widgets, and the orientation and bar
 * sizes decide how a pointer position is translated. A redraw flag, set by the pointer code and
 * cleared by the frame code, limits work on the letterbox bars to frames that need it.
 */
#include "engine/ui/application.h"

#include <cstdio>
#include <new>

#include "engine/graphics/frame_strip.h"
#include "engine/graphics/surface.h"
#include "engine/io/file_stream.h"
#include "engine/io/memory_stream.h"
#include "engine/io/options.h"
#include "engine/io/pak_archive.h"
#include "engine/platform/display.h"
#include "engine/sound/sound_manager.h"
#include "host/host.h"

namespace {

// As long as the system allows: a deep program or save folder must still work.
constexpr int kMaxModulePath = host::kMaxPath;
constexpr std::uint32_t kMaxRegistryBytes = host::kMaxPath * sizeof(char16_t);
constexpr int kOrientationFollowDevice = -2;
constexpr int kOrientationNotChosen = 0;

// Only the upright forms match: 480 by 640 passes, 640 by 480 does not.
bool IsTurnablePanel(int width, int height) {
  return (width == 480 && height == 640) || (width == 240 && height == 320);
}

// Anything the options file holds other than these counts as "follow the device".
int SanitisedOrientationChoice(int choice) {
  if (choice == kOrientationNotChosen || choice == kOrientationFollowDevice || choice == kOrientationLandscape1 ||
      choice == kOrientationLandscape2) {
    return choice;
  }
  return kOrientationFollowDevice;
}

// Taking the pointer by reference lets the owner's own copy become null, so error paths and the
// destructor can both call this for the same member.
template <typename T>
void DeleteOwned(T*& object) {
  delete object;
  object = nullptr;
}

}  // namespace

void DeleteSoundManager(CSoundManager*& soundManager) { DeleteOwned(soundManager); }
void DeletePakArchive(CPakArchive*& archive) { DeleteOwned(archive); }
void DeleteOptions(COptions*& options) { DeleteOwned(options); }
void DeleteSurface(CSurface*& surface) { DeleteOwned(surface); }

void KeepDeviceAwake() { host::ResetIdleTimer(); }

CApplication::CApplication() : CWidget(nullptr, nullptr) {}

// The sound manager goes first, while the other members still exist, because its own destructor
// has a device to close and streams to free that were created with this application.
CApplication::~CApplication() {
  DeleteSoundManager(soundManager_);
  DeleteSurface(closeBoxPicture_);
  DeleteSurface(closeBoxPressedPicture_);
  DeleteSurface(firstBar_);
  DeleteSurface(secondBar_);
  DeleteSurface(backBuffer_);
  DeletePakArchive(mainArchive_);
  DeletePakArchive(displayArchive_);
  DeletePakArchive(extraArchive_);
  DeleteSurface(sideBarPicture_);
  DeleteSurface(topBarPicture_);
  DeleteSurface(sparePicture_);
  DeleteSurface(bottomBarPicture_);
  DeleteOptions(options_);
}

// ---------------------------------------------------------------- display set-up

bool CApplication::InitDisplay(int width, int height) {
  // On any false return below, the objects made so far stay in their members and are deleted by
  // the destructor; only an archive that failed to open is deleted on the spot.
  displayWidth_ = width;
  displayHeight_ = height;
  barWidth_ = LetterboxWidth();
  barHeight_ = LetterboxHeight();

  // The acceptance check does not depend on how the device is held: 240 by 320 and 320 by 240 are
  // both passed on as 320, 240.
  const int longSide = width > height ? width : height;
  const int shortSide = width > height ? height : width;
  if (!AcceptScreen(longSide, shortSide)) {
    std::fprintf(stderr, "quorl: a %dx%d screen is not supported\n", width, height);
    return false;
  }

  ChooseOrientation(width, height);

  if (!CreateBackBuffer(width, height, barWidth_, barHeight_)) {
    std::fprintf(stderr, "quorl: the back buffer could not be made\n");
    return false;
  }
  if ((barWidth_ > 0 || barHeight_ > 0) && !CreateLetterboxSurfaces(width, height, barWidth_, barHeight_)) {
    std::fprintf(stderr, "quorl: the letterbox bars could not be made\n");
    return false;
  }

  CString folder;
  CString name;
  CString path;
  GetAppFolder(folder);
  GetMainPakName(name);
  CString::Concat(path, folder, name);
  mainArchive_ = new (std::nothrow) CPakArchive();
  if (mainArchive_ == nullptr) return false;
  if (mainArchive_->Open(path) != kPakOk) {
    std::fprintf(stderr, "quorl: the archive %s could not be opened\n", path.Text());
    DeletePakArchive(mainArchive_);
    return false;
  }
  // With singleArchive_ set, the main archive is the only one opened and displayArchive_ stays as
  // it was.
  if (!singleArchive_) {
    GetDisplayPakName(name);
    CString::Concat(path, folder, name);
    displayArchive_ = new (std::nothrow) CPakArchive();
    if (displayArchive_ == nullptr) return false;
    if (displayArchive_->Open(path) != kPakOk) {
      std::fprintf(stderr, "quorl: the archive %s could not be opened\n", path.Text());
      DeletePakArchive(displayArchive_);
      return false;
    }
  }

  // The answer of Init is not looked at, so a machine without sound still starts the game. The
  // volumes are set after Init because the manager ignores them while it has no device.
  if (soundManager_ == nullptr) soundManager_ = CreateSoundManager();
  if (soundManager_ != nullptr) {
    BeforeSoundInit();
    soundManager_->Init();
    soundManager_->SetSoundsEnabled(IsSoundOn());
    soundManager_->SetMusicEnabled(IsMusicOn());
    soundManager_->SetSoundVolume(GetSoundVolume());
    soundManager_->SetMusicVolume(GetMusicVolume());
  }

  // Resources come last, when the archives and the sound manager are in place, and Start runs only
  // after they have loaded.
  if (!BeforeLoadResources()) return false;
  ResetInputState();
  if (!LoadResources()) {
    std::fprintf(stderr, "quorl: the resources could not be loaded\n");
    return false;
  }
  return Start();
}

void CApplication::ChooseOrientation(int width, int height) {
  // The options are read and changed only on an upright panel of a known size with the choice
  // allowed; every other case ends in portrait.
  if (orientationChoiceAllowed_ && IsTurnablePanel(width, height) && options_ != nullptr) {
    const int choice = SanitisedOrientationChoice(options_->orientationChoice_);
    // The hint decides the orientation for this run, but the stored choice says "follow the
    // device", so the next run takes its own hint again.
    if (choice == kOrientationNotChosen || choice == kOrientationFollowDevice) {
      orientation_ = orientationHint_;
      options_->orientationChoice_ = kOrientationFollowDevice;
    } else if (firstRun_) {
      // No options file was loaded on a first run, so the value here is only a default. The
      // device's hint replaces it and is stored as the choice.
      orientation_ = orientationHint_;
      options_->orientationChoice_ = orientationHint_;
    } else {
      orientation_ = choice;
    }
    // This comes after the choice, so it also overrides a portrait hint, and it changes the stored
    // choice to match.
    if (forceLandscape_ && orientation_ == kOrientationPortrait) {
      orientation_ = kOrientationLandscape1;
      options_->orientationChoice_ = kOrientationLandscape1;
    }
  } else {
    orientation_ = kOrientationPortrait;
  }
  // Having no touch screen beats everything above, but the stored choice keeps what was written
  // there.
  if (!HasTouchScreen()) orientation_ = kOrientationPortrait;
}

bool CApplication::CreateBackBuffer(int width, int height, int barWidth, int barHeight) {
  if (backBuffer_ == nullptr) {
    backBuffer_ = CreateSurface();
    if (backBuffer_ == nullptr) return false;
  }
  // There is a bar on both sides, so its size counts twice: a width of 240 with 20-wide bars
  // leaves 200 for the game.
  const int w = barWidth > 0 ? width - 2 * barWidth : width;
  const int h = barHeight > 0 ? height - 2 * barHeight : height;
  if (!backBuffer_->Create(w, h)) return false;
  backBuffer_->FreeAlpha();
  backBuffer_->Clear(0, 0, 0);
  return true;
}

bool CApplication::CreateLetterboxSurfaces(int width, int height, int barWidth, int barHeight) {
  // A bar spans the whole screen in the direction that has no bar size: at 480 by 640 with only a
  // bar height of 40, both surfaces are 480 by 40.
  const int w = barWidth > 0 ? barWidth : width;
  const int h = barHeight > 0 ? barHeight : height;
  CSurface** bars[2] = {&firstBar_, &secondBar_};
  for (CSurface** bar : bars) {
    if (*bar == nullptr) *bar = CreateSurface();
    if (*bar == nullptr || !(*bar)->Create(w, h)) return false;
    (*bar)->FreeAlpha();
    (*bar)->Clear(0, 0, 0);
  }
  return true;
}

// ---------------------------------------------------------------- frame

bool CApplication::Frame() {
  Tick();
  Draw();
  DrawCloseBox();
  if (backBuffer_ != nullptr) backBuffer_->FrameHook();
  ComposeBars();
  return true;
}

void CApplication::Tick() {
  if (keyRepeat_) RepeatHeldKeys();
  if (focus_ != nullptr) focus_->Tick();
}

void CApplication::RepeatHeldKeys() {
  // The loop starts at 1, so action 0 does not repeat.
  const int last = repeatArrowsOnly_ ? kActionDown : kMaxActions - 1;
  for (int action = 1; action <= last; ++action) {
    if (held_[action] == 0 || locks_[action] != 0) continue;
    // The counter rises once per tick: with a delay of 5, a held key is sent again on every fifth
    // tick.
    if (++repeatCounters_[action] >= repeatDelay_) {
      repeatCounters_[action] = 0;
      // The base method is called directly, because this class's own OnKey swallows a press of a
      // key that is already held.
      CWidget::OnKey(action, 1);
    }
  }
}

void CApplication::DrawCloseBox() {
  CSurface* picture = closeBoxArmed_ ? closeBoxPressedPicture_ : closeBoxPicture_;
  if (picture == nullptr) return;
  CSurface* target = backBuffer_;
  if (barWidth_ > 0 || barHeight_ > 0) {
    // With bars present the box lies on a bar, not on the back buffer, and is drawn only when the
    // bars are due. OnPointer therefore sets the flag each time the pressed look changes.
    if (!barsRedraw_) return;
    // Bars at the sides carry the box on the second one. Otherwise the first bar has it, except in
    // the second landscape orientation, where it moves to the other bar.
    target = barWidth_ > 0 ? secondBar_ : firstBar_;
    if (orientation_ == kOrientationLandscape2 && barHeight_ > 0) target = secondBar_;
  }
  if (target == nullptr) return;
  // The box sits in the top right corner: 20 wide on a target of 240, it starts at x = 220.
  picture->Draw(target, target->Width() - picture->Width(), 0, picture->Width(), picture->Height(), 0, 0);
}

void CApplication::ComposeBars() {
  const bool bars = barWidth_ > 0 || barHeight_ > 0;
  if (!bars) {
    // Without bars the box goes on the back buffer, here once more after FrameHook has run.
    DrawCloseBox();
    return;
  }
  // The images come before the box so that it stays on top. The flag is cleared last, because
  // DrawCloseBox returns early once it is false.
  if (barsRedraw_) {
    DrawLetterboxImages();
    DrawCloseBox();
    PresentLetterboxBars();
    barsRedraw_ = false;
  }
}

void CApplication::DrawLetterboxImages() {
  auto centreAt = [](CSurface* picture, CSurface* bar, bool atBottom) {
    if (picture == nullptr || bar == nullptr) return;
    const int x = (bar->Width() - picture->Width()) / 2;
    // Each picture touches the edge of the bar that faces the game. In a top bar of 240 by 40, a
    // picture of 100 by 30 lands at x = 70, y = 10.
    const int y = atBottom ? bar->Height() - picture->Height() : 0;
    picture->Draw(bar, x, y, picture->Width(), picture->Height(), 0, 0);
  };
  auto innerEdge = [](CSurface* picture, CSurface* bar, bool rightEdge) {
    if (picture == nullptr || bar == nullptr) return;
    const int x = rightEdge ? bar->Width() - picture->Width() : 0;
    const int y = (bar->Height() - picture->Height()) / 2;
    picture->Draw(bar, x, y, picture->Width(), picture->Height(), 0, 0);
  };
  // The two bars are decided separately: each takes its own top or bottom picture if there is one,
  // and otherwise the shared side picture.
  if (topBarPicture_ != nullptr) centreAt(topBarPicture_, firstBar_, true);
  else innerEdge(sideBarPicture_, firstBar_, true);
  if (bottomBarPicture_ != nullptr) centreAt(bottomBarPicture_, secondBar_, false);
  else innerEdge(sideBarPicture_, secondBar_, false);
}

// ---------------------------------------------------------------- input

bool CApplication::OnKey(int action, int down) {
  if (action < 0 || action >= kMaxActions) return false;
  // A locked key is swallowed and reported as handled. Letting go of any one locked key lifts all
  // the locks, not just its own.
  if (locks_[action] != 0) {
    if (!down) ClearKeyLocks();
    return true;
  }
  // A repeated press of a held key stops here, so widgets see one press per hold unless
  // RepeatHeldKeys sends more.
  if (held_[action] != 0 && down) return true;
  held_[action] = down ? 1 : 0;
  // The next hold then waits the full repeat delay again.
  if (!down) repeatCounters_[action] = 0;
  return CWidget::OnKey(action, down);
}

bool CApplication::OnPointer(int x, int y, int type) {
  if (type == kPointerIgnored) return true;
  int lx = x;
  int ly = y;
  // Turns display coordinates into those of the rotated picture. On a 240 by 320 panel the point
  // (10, 20) becomes (299, 10) in the first landscape orientation and (20, 229) in the second.
  if (orientation_ == kOrientationLandscape1) {
    lx = displayHeight_ - 1 - y;
    ly = x;
  } else if (orientation_ == kOrientationLandscape2) {
    lx = y;
    ly = displayWidth_ - 1 - x;
  }

  if (closeBoxPicture_ != nullptr && closeBoxPressedPicture_ != nullptr) {
    // In landscape the long display side is the logical width, so the box is looked for at the
    // right end of 320, not of 240.
    const int logicalWidth = orientation_ != kOrientationPortrait ? displayHeight_ : displayWidth_;
    const int w = closeBoxPicture_->Width();
    const int h = closeBoxPicture_->Height();
    const bool onBox = lx >= logicalWidth - w && lx < logicalWidth && ly >= 0 && ly < h;
    if (onBox && type == kPointerDown) {
      closeBoxArmed_ = true;
      barsRedraw_ = true;
      return true;
    }
    // Quitting takes a press and a release that are both on the box.
    if (onBox && type == kPointerUp && closeBoxArmed_) {
      quit_ = true;
      return true;
    }
  }
  // While the box is pressed, no pointer event reaches a widget. Sliding off and letting go
  // elsewhere cancels the press and brings the normal picture back.
  if (closeBoxArmed_) {
    if (type == kPointerUp) {
      closeBoxArmed_ = false;
      barsRedraw_ = true;
    }
    return true;
  }

  // The bars are subtracted only now, because the box tested above may lie on one. In landscape
  // the axes are exchanged, so the bar height comes off x: with 40-high bars, 299 becomes 259.
  if (barWidth_ > 0 || barHeight_ > 0) {
    if (orientation_ == kOrientationPortrait) {
      lx -= barWidth_;
      ly -= barHeight_;
    } else {
      lx -= barHeight_;
      ly -= barWidth_;
    }
  }
  // A widget that has captured the pointer gets the event directly, wherever the pointer is.
  if (capturedWidget_ != nullptr) return capturedWidget_->OnPointer(lx, ly, type);
  return CWidget::OnPointer(lx, ly, type);
}

bool CApplication::OnCommand(CWidget*, int, int, int) { return false; }

void CApplication::LockKey(int action) {
  if (action >= 0 && action < kMaxActions) locks_[action] = 1;
}

bool CApplication::IsKeyLocked(int action) const {
  return action >= 0 && action < kMaxActions && locks_[action] != 0;
}

void CApplication::ClearKeyLocks() {
  for (int& lock : locks_) lock = 0;
}

void CApplication::ResetInputState() {
  ReleaseCapture();
  ClearKeyLocks();
}

// The flags are dropped silently: widgets get no release event for keys that were down.
void CApplication::ClearHeldKeys() {
  for (int i = 0; i < kMaxActions; ++i) {
    held_[i] = 0;
    repeatCounters_[i] = 0;
  }
}

// Codes 0 and 1 leave the game running; any other code sets the quit flag, and nothing here clears
// it again.
void CApplication::RequestExit(int code) {
  if (code != 0 && code != 1) quit_ = true;
}

void CApplication::SetOrientationHint(int value) {
  // When landscape is forced and the choice is allowed, a hint of 0 is stored as 1, so
  // ChooseOrientation already reads the changed value.
  orientationHint_ = (orientationChoiceAllowed_ && forceLandscape_ && value == 0) ? 1 : value;
}

// ---------------------------------------------------------------- engine bodies

int CApplication::MapKey(int) { return -1; }
bool CApplication::SaveRun() { return true; }
bool CApplication::SpareCheckA() { return true; }
// Refuses every size, so wherever this body is the one that runs, InitDisplay stops at its size
// check.
bool CApplication::AcceptScreen(int, int) { return false; }
bool CApplication::Start() { return true; }
bool CApplication::WantsNativeResolution() { return true; }
bool CApplication::BeforeLoadResources() { return true; }
void CApplication::SpareName(CString& out) { out = CString("empty"); }
bool CApplication::SpareCheckB() { return true; }
bool CApplication::SpareCheckC() { return true; }
bool CApplication::SpareCheckD() { return false; }
int CApplication::SpareValue() { return 0; }
bool CApplication::BeforeSoundInit() { return true; }

// The common mute beats the separate switches, and without options sound counts as off.
bool CApplication::IsSoundOn() { return options_ != nullptr && options_->soundOn_ && !options_->muteAll_; }
bool CApplication::IsMusicOn() { return options_ != nullptr && options_->musicOn_ && !options_->muteAll_; }
int CApplication::GetSoundVolume() { return options_ != nullptr ? options_->soundVolume_ : 0; }
int CApplication::GetMusicVolume() { return options_ != nullptr ? options_->musicVolume_ : 0; }

void CApplication::SetSoundVolume(int volume) {
  // The options keep the number as given, while the sound manager limits it to 0..100 for itself.
  // Nothing is written to the file here.
  if (options_ != nullptr) options_->soundVolume_ = volume;
  if (soundManager_ != nullptr) soundManager_->SetSoundVolume(volume);
}

void CApplication::SetMusicVolume(int volume) {
  if (options_ != nullptr) options_->musicVolume_ = volume;
  if (soundManager_ != nullptr) soundManager_->SetMusicVolume(volume);
}

bool CApplication::OnChar(int) { return true; }
bool CApplication::OnSoftKey(int) { return true; }
int CApplication::DisplayKindFor(int, int) { return 0; }

int CApplication::GetDisplayKind() {
  // Zero stands for "not known yet", so an answer of 0 is not remembered and the question is asked
  // again on the next call.
  if (displayKind_ == 0 && backBuffer_ != nullptr) {
    displayKind_ = DisplayKindFor(backBuffer_->Width(), backBuffer_->Height());
  }
  return displayKind_;
}

int CApplication::LetterboxWidth() { return 0; }
int CApplication::LetterboxHeight() { return 0; }
CFont* CApplication::GetDebugFont() { return nullptr; }

// ---------------------------------------------------------------- options

bool CApplication::LoadOptions() {
  if (options_ == nullptr && !CreateOptions()) return false;
  if (options_ == nullptr) return false;
  options_->ResetDefaults();
  if (!options_->LoadFile(this)) {
    // A load that failed midway may have changed some fields, so the defaults are set again. Any
    // failed load counts as a first run, which ChooseOrientation takes into account.
    options_->ResetDefaults();
    firstRun_ = true;
  } else {
    firstRun_ = false;
  }
  return true;
}

bool CApplication::SaveOptions() {
  if (options_ == nullptr) return false;
  options_->SaveFile(this);
  return true;
}

// ---------------------------------------------------------------- folders

void CApplication::GetAppFolder(CString& out) {
  // One character more than the host may fill keeps the text terminated.
  char16_t path[kMaxModulePath + 1] = {};
  const int length = host::ModuleFileName(path, kMaxModulePath);
  if (length <= 0) std::fprintf(stderr, "quorl: the program's own folder could not be found\n");
  int cut = -1;
  for (int i = 0; i < length; ++i) {
    if (path[i] == u'\\') cut = i;
  }
  // Cuts behind the last backslash and keeps it, so a file name can be appended directly:
  // "\Games\Demo\demo.exe" becomes "\Games\Demo\". With no backslash, or no name at all, cut is -1
  // and the text becomes empty.
  path[cut + 1] = 0;
  char* text = nullptr;
  if (WideToAnsi(path, &text) == kResultOk && text != nullptr) {
    out = CString(text);
    FreeAnsiText(text);
  } else {
    out = CString();
  }
}

void CApplication::CreateFolderPath(const CString& path) { CreateFolderPathDirect(path); }

void CApplication::CreateFolderPathDirect(const CString& path) {
  CString appFolder;
  GetAppFolder(appFolder);
  if (path.Equals(appFolder) || path.Length() == 0) return;
  const char* text = path.CStr();
  std::string part;
  for (int i = 0; text[i] != '\0'; ++i) {
    // Each backslash ends a parent folder that may have to be made first. For "\A\B" the leading
    // one is skipped because part is empty, the second makes "\A", and the call after the loop
    // makes "\A\B".
    if (text[i] == '\\' && !part.empty() && !host::IsDirectory(part)) host::MakeDirectory(part);
    part.push_back(text[i]);
  }
  host::MakeDirectory(path.CStr());
}

void CApplication::GetDataFolder(CString& out, const char* registryKey, const char* valueName) {
  // The registry is asked only once. Later calls get the remembered folder, whatever key and value
  // name they pass.
  if (dataFolderPending_) {
    dataFolderPending_ = false;
    // The program's own folder is set first as the fallback, and stays if any step below fails.
    GetAppFolder(dataFolder_);
    char16_t* key = nullptr;
    char16_t* value = nullptr;
    if (AnsiToWide(registryKey, &key) == kResultOk && AnsiToWide(valueName, &value) == kResultOk && key != nullptr &&
        value != nullptr) {
      char16_t buffer[kMaxRegistryBytes / sizeof(char16_t) + 1] = {};
      std::uint32_t bytes = kMaxRegistryBytes;
      if (host::ReadRegistryString(key, value, buffer, &bytes) == host::kRegistryOk) {
        // The limit is counted in bytes but the buffer in characters, with one to spare. Setting
        // that last one to zero ends the text even if the registry value fills the buffer without
        // a terminator.
        buffer[kMaxRegistryBytes / sizeof(char16_t)] = 0;
        char* folder = nullptr;
        if (WideToAnsi(buffer, &folder) == kResultOk && folder != nullptr && folder[0] != '\0') {
          const CString named(folder);
          if (!host::IsDirectory(named.CStr())) CreateFolderPathDirect(named);
          // The named folder is tested again after the attempt to make it, and replaces the
          // fallback only if it now exists.
          if (host::IsDirectory(named.CStr())) CString::Concat(dataFolder_, named, CString("\\"));
        }
        FreeAnsiText(folder);
      }
    }
    FreeWideText(key);
    FreeWideText(value);
  }
  out = dataFolder_;
}

// ---------------------------------------------------------------- archives, factories

bool CApplication::OpenExtraPak(const CString& path) {
  // The old extra archive goes first, so a failed open leaves none at all rather than the previous
  // one.
  DeletePakArchive(extraArchive_);
  extraArchive_ = new (std::nothrow) CPakArchive();
  if (extraArchive_ == nullptr) return false;
  if (extraArchive_->Open(path) != kPakOk) {
    DeletePakArchive(extraArchive_);
    return false;
  }
  return true;
}

void CApplication::GetDisplayFormat(DisplayFormat& out) const {
  out.width = 240;
  out.height = 320;
  out.bytesPerPixel = 2;
  // One row is 240 pixels of 2 bytes, which gives 480. These values are fixed and do not follow
  // the real display size.
  out.pitch = 480;
  out.bitsPerPixel = 16;
  out.pixelFormat = kPixelFormat565;
}

// With nothrow, a lack of memory gives null instead of an exception, which is why the code above
// tests what this returns.
CSurface* CApplication::CreateSurface() { return new (std::nothrow) CSurface(this); }
CSoundManager* CApplication::CreateSoundManager() { return new (std::nothrow) CSoundManager(this); }
CFileStream* CApplication::CreateFileStream() { return new (std::nothrow) CFileStream(); }
CMemoryStream* CApplication::CreateMemoryStream() { return new (std::nothrow) CMemoryStream(this); }
