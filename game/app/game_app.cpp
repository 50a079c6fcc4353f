/*
 * Brings up the application object that the screens share, feeds input to it and takes it down
 * again. AcceptScreen fills layout_, which LoadResources then needs for the font spacing;
 * InitDisplay adds the rotator, the language and the optional speech archive before it shows the
 * loading screen. Keys become actions 0 to 7, where 0 means unmapped. Menu requests go through a
 * table of screen hooks, so this code needs only the slot and the widget of whichever play screen
 * exists. The destructor saves first and frees afterwards, while everything the saving may use is
 * still there.
 */
#include "game/app/game_app.h"

#include <cstdio>
#include <new>
#include <string>

#include "engine/graphics/font.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/byte_codec.h"
#include "engine/io/file_system.h"
#include "engine/io/options.h"
#include "engine/platform/heap.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"
#include "game/app/save_archive.h"
#include "game/play/rotator.h"

namespace {

constexpr char kRegistryKey[] = "SOFTWARE\\Apps\\Quindolve Quorl";
constexpr char kSaveDirValue[] = "SaveDir";
constexpr char kMainPak[] = "_game_common.pak";
constexpr char kSpeechPak[] = "_game_speech.pak";
constexpr char kNoDisplayPak[] = "empty.pak";
constexpr char kSoundFolder[] = "Sounds\\";
constexpr char kBigFont[] = "ui\\FontBig.jpg";
constexpr char kSmallFont[] = "ui\\FontSmall.jpg";
constexpr char kCloseBox[] = "ui\\_pak_wm_quit1";
constexpr char kCloseBoxPressed[] = "ui\\_pak_wm_quit2";
constexpr char kCloseBoxMask[] = "ui\\_pak_wm_quit_a";
// Stored keys are searched from action 1 up to this one; 0 is left out because it stands for no
// action.
constexpr int kLastBoundAction = 7;

// No separator is put between the parts, so the folder must already end in a backslash, as
// AppFolder and the folder constants do.
CString Joined(const CString& a, const char* b) {
  CString out;
  CString::Concat(out, a, CString(b));
  return out;
}

// Unbound digit keys of a phone keypad stand in for the direction pad.
int DigitAction(int rawKeyCode) {
  switch (rawKeyCode) {
    case '2': return kActionUp;
    case '4': return kActionLeft;
    case '5': return kActionSelect;
    case '6': return kActionRight;
    case '8': return kActionDown;
    default: return 0;
  }
}

// Widths 176 and 240 decide alone, whatever the height. Width 320 needs the height as well: 320 x
// 480 gives the palm folder and 320 x 240 the qvga one. Any other size gives null, which
// GetGraphicsFolder turns into an empty folder.
const char* GraphicsSubfolder(int width, int height) {
  if (width == 176) return "images_wms_final\\";
  if (width == 240) return "images_240s_final\\";
  if ((width == 320 && height == 320) || (width == 320 && height == 480) || (width == 480 && height == 320)) {
    return "images_palm_final\\";
  }
  if ((width == 480 && height == 640) || (width == 640 && height == 480)) return "images_vga_final\\";
  if (width == 320 && height == 240) return "images_qvga_final\\";
  return nullptr;
}

void StartupFailed(const char* what, const char* name) {
  if (name != nullptr) {
    std::fprintf(stderr, "quorl: start-up failed: %s %s\n", what, name);
  } else {
    std::fprintf(stderr, "quorl: start-up failed: %s\n", what);
  }
}

}  // namespace

// Deleting null does nothing and the pointer is cleared, so the failure paths and the destructor
// can both call this on the same member.
void DeleteFont(CFont*& font) {
  delete font;
  font = nullptr;
}

void DeleteRotator(CRotator*& rotator) {
  delete rotator;
  rotator = nullptr;
}

CApplication* CreateGameApp() { return new (std::nothrow) CGameApp(); }

CGameApp::CGameApp() {
  singleArchive_ = false;
  orientationChoiceAllowed_ = true;
  forceLandscape_ = true;
  keyRepeat_ = true;
  repeatDelay_ = kKeyRepeatDelay;
  volumeStep_ = kVolumeStep;
  layout_.ClearFixedValues();
}

// The saving is done here and not left to the base class, because virtual calls made from the base
// destructor no longer reach the overrides of this class, such as GetSaveFolder.
CGameApp::~CGameApp() {
  // Comes before SaveRun, so that SaveRun sees a rank of 0.
  ResetRunRank();
  SaveRun();
  CloseSaveSlots();
  // A file that exists but could not be read may still hold the player's profiles.
  if (!optionsUnreadable_) SaveOptions();
  // The screens go before the rotator, fonts and language, which they can reach through this
  // object.
  DestroyScreens();
  DeleteRotator(rotator_);
  DeleteFont(smallFont_);
  DeleteFont(bigFont_);
  DeleteLanguageManager(language_);
  // The groups give back their image sets first; then every set is freed whatever
  // references are left.
  resources_.Clear();
  ReleaseSharedImageSets();
}

// ---------------------------------------------------------------- start-up

bool CGameApp::InitDisplay(int width, int height) {
  if (!CApplication::InitDisplay(width, height)) return false;

  // The big font's 'c' is drawn with the box and advance of its 'q'.
  if (bigFont_ != nullptr) {
    const CharMetrics q = bigFont_->GetCharMetrics('q');
    bigFont_->SetCharMetrics('c', q.m0, q.m1, q.m2);
  }

  if (!CreateRotator()) {
    StartupFailed("the rotator could not be made", nullptr);
    return false;
  }

  language_ = new (std::nothrow) CLanguageManager();
  if (language_ == nullptr) {
    StartupFailed("the language manager could not be made", nullptr);
    return false;
  }
  language_->SetApplication(this);
  // Without a list the English table is read.
  if (!language_->LoadLanguageList(CString(kLanguageListFile))) {
    std::fprintf(stderr, "quorl: no language list %s%s\n", kLanguageFolder, kLanguageListFile);
  }
  // Unlike a missing list, a missing string table ends the start-up.
  if (!language_->LoadLanguage(0)) {
    std::string what = "the string table (";
    what += kLanguageFolder;
    what += "Resource*.loc) of the language";
    StartupFailed(what.c_str(), language_->LanguageName(0).Text());
    return false;
  }

  // Set before the first screen is made, so that no screen sees the initial style value.
  ChooseTextStyle();

  // Speech is optional: without its archive the phrases are simply not spoken.
  speechPresent_ = OpenExtraPak(Joined(AppFolder(), kSpeechPak)) ? 1 : 0;

  // Left until last because a screen may ask this object for its fonts, strings and rotator.
  if (!ShowLoadingScreen()) {
    StartupFailed("the loading screen could not be shown", nullptr);
    return false;
  }
  return true;
}

// Leaves rotator_ either null or with its tables built and enabled, never half made. With 720
// steps to a turn, a quarter turn is 180 steps.
bool CGameApp::CreateRotator() {
  DeleteRotator(rotator_);
  rotator_ = new (std::nothrow) CRotator(this, kRotatorSteps);
  if (rotator_ == nullptr) return false;
  if (!rotator_->BuildTables()) {
    DeleteRotator(rotator_);
    return false;
  }
  rotator_->SetEnabled(1);
  return true;
}

// A refused size returns before layout_ is touched, so the values of an earlier accepted size
// survive.
bool CGameApp::AcceptScreen(int longSide, int shortSide) {
  const DisplayKind kind = AcceptedDisplayKind(longSide, shortSide);
  if (kind == kDisplayKindNone) return false;
  layout_.FillInts(kind);
  layout_.FillFixedValues(kind);
  return true;
}

// The old font is deleted before the new one is read, so after a failure the pointer is null and
// the previous font is gone too.
bool CGameApp::LoadFont(CFont*& font, const CString& folder, const char* name, int letterSpacing,
                        int extraLine) {
  DeleteFont(font);
  const CString path = Joined(folder, name);
  font = new (std::nothrow) CFont(this);
  if (font == nullptr || !font->Load(path.Text())) {
    StartupFailed("the font could not be loaded:", path.Text());
    DeleteFont(font);
    return false;
  }
  font->SetLetterSpacing(letterSpacing);
  font->SetExtraLineHeight(extraLine);
  return true;
}

// Needs the layout values from AcceptScreen and a back buffer, whose size picks the graphics
// folder. If the small font fails, the big one stays loaded until the destructor or another load
// deletes it.
bool CGameApp::LoadResources() {
  CString folder;
  GetGraphicsFolder(folder);
  if (!LoadFont(bigFont_, folder, kBigFont, layout_.Int(kLayoutBigLetterSpacing), layout_.Int(kLayoutBigExtraLine))) {
    return false;
  }
  if (!LoadFont(smallFont_, folder, kSmallFont, layout_.Int(kLayoutSmallLetterSpacing),
                layout_.Int(kLayoutSmallExtraLine))) {
    return false;
  }
  if (GetDisplayKind() == kDisplayKindSmall) NarrowBlank(*smallFont_);
  return true;
}

// Call it once for each loaded font, since every call narrows again: a width of 12 becomes 12 / 2
// - 1 = 5, and a second call would make that 1. LoadResources keeps to this by calling it right
// after the load.
void CGameApp::NarrowBlank(CFont& font) {
  const CharMetrics blank = font.GetCharMetrics('_');
  const std::int32_t narrowed = blank.m1 / 2 - 1;
  // A blank already narrower than two units stays at 0, not below.
  font.SetCharMetrics('_', blank.m0, narrowed > 0 ? narrowed : 0, blank.m2);
}

bool CGameApp::Start() {
  if (GetDisplayKind() == kDisplayKindSmall) return true;  // that display has no close box
  CString folder;
  GetGraphicsFolder(folder);
  return LoadCloseBox(folder);
}

// Loads both pictures or neither: a failure on the second also deletes the first. The two share
// one mask file, which is applied to each in turn.
bool CGameApp::LoadCloseBox(const CString& folder) {
  DeleteSurface(closeBoxPicture_);
  DeleteSurface(closeBoxPressedPicture_);
  const CString mask = Joined(folder, kCloseBoxMask);
  const char* names[2] = {kCloseBox, kCloseBoxPressed};
  CSurface** pictures[2] = {&closeBoxPicture_, &closeBoxPressedPicture_};
  for (int i = 0; i < 2; ++i) {
    const CString path = Joined(folder, names[i]);
    *pictures[i] = LoadImageFile(this, path.Text(), nullptr);
    // Holds the name of the file that failed and serves as the error flag; null means that all
    // went well so far.
    const char* failed = *pictures[i] == nullptr ? path.Text() : nullptr;
    if (failed == nullptr && LoadMaskFile(this, mask.Text(), *pictures[i]) == nullptr) failed = mask.Text();
    if (failed != nullptr) {
      StartupFailed("the close box could not be loaded:", failed);
      DeleteSurface(closeBoxPicture_);
      DeleteSurface(closeBoxPressedPicture_);
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- options

bool CGameApp::CreateOptions() {
  options_ = new (std::nothrow) CGameOptions();
  return options_ != nullptr;
}

// The cast holds because CreateOptions makes a CGameOptions for options_.
CGameOptions* CGameApp::GameOptions() const { return static_cast<CGameOptions*>(options_); }

bool CGameApp::LoadOptions() {
  if (!CApplication::LoadOptions()) return false;
  // The file is examined again only when the engine reports a first run, as that alone does not
  // tell a missing file from one that failed to read.
  optionsUnreadable_ = firstRun_ && OptionsFileUnreadable();
  if (optionsUnreadable_) {
    std::fprintf(stderr, "quorl: options file %s could not be read; it is left as it is\n", kOptionsFileName);
  }
  return true;
}

// Missing, short and damaged files make way for the defaults. A file that is there but
// cannot be read, or reads well now after failing before, is kept.
bool CGameApp::OptionsFileUnreadable() {
  if (options_ == nullptr) return false;
  CString folder;
  GetSaveFolder(folder);
  const CString path = Joined(folder, kOptionsFileName);
  char16_t* wide = nullptr;
  if (AnsiToWide(path.Text(), &wide) != kResultOk || wide == nullptr) return false;
  const std::u16string widePath(wide);
  FreeWideText(wide);

  CFileSystem& files = FileSystem();
  const int handle = files.Open(widePath, CFileSystem::kRead);
  if (handle < 0) return false;
  // Starts as true so that a failed size query, lack of memory or a short read all keep the file.
  // Only a file shorter than the image, or one whose contents are refused, turns it false.
  bool unreadable = true;
  const int imageSize = options_->ImageSize();
  const long long size = files.Size(handle);
  if (size >= 0 && size < imageSize) {
    unreadable = false;
  } else if (size >= imageSize) {
    auto* image = static_cast<std::uint8_t*>(EngineAlloc(static_cast<std::size_t>(imageSize)));
    if (image != nullptr) {
      if (files.Read(handle, image, static_cast<std::size_t>(imageSize)) == imageSize) {
        CGameOptions scratch;
        // Decodes into a scratch object, so the options in use do not change. Success also counts
        // as unreadable here: the file is good now, and saving the defaults loaded earlier would
        // destroy it.
        unreadable = scratch.DecodeImage(CByteReader(image, static_cast<std::size_t>(imageSize)));
      }
      EngineFree(image);
    }
  }
  files.Close(handle);
  return unreadable;
}

// ---------------------------------------------------------------- frame and input

bool CGameApp::Frame() {
  // Every frame is presented whole.
  dirtyRectCount_ = 0;
  return CApplication::Frame();
}

// When two actions share a key, the lower action number wins. The extra key is tested first, so
// off the play screens it means Select even if it is also bound to something else.
int CGameApp::MapKey(int keyCode) {
  CGameOptions* options = GameOptions();
  if (options == nullptr) return 0;
  // Off the play screens the extra Action key means Select.
  if (keyCode == options->extraActionKey_ && !ScreenAcceptsPlayKeys()) return kActionSelect;
  for (int action = 1; action <= kLastBoundAction; ++action) {
    if (options->keyCodes_[action] == keyCode) return action;
  }
  return 0;
}

// Looks only at the stored action keys; the extra Action key is not counted as bound.
bool CGameApp::IsBoundKey(int keyCode) const {
  const CGameOptions* options = GameOptions();
  if (options == nullptr) return false;
  for (int action = 1; action <= kLastBoundAction; ++action) {
    if (options->keyCodes_[action] == keyCode) return true;
  }
  return false;
}

bool CGameApp::OnKey(int action, int down) {
  // Digits are tried only when the key has no action, so a digit the player has bound keeps its
  // binding. An unbound '4', for example, arrives as Left.
  if (action == 0) action = DigitAction(lastRawKeyCode_);
  // The right soft key toggles the in-game menu on its release, unless the player
  // bound it to an action.
  if (IsLastKeySoft2() && down == 0 && !IsBoundKey(lastRawKeyCode_)) OnSoftKey(lastRawKeyCode_);
  // The event goes on to the engine even when it has just toggled the menu, and the result of
  // OnSoftKey is not used.
  return CApplication::OnKey(action, down);
}

// Types from kPointerIgnored upwards are reported as handled but are not passed on.
bool CGameApp::OnPointer(int x, int y, int type) {
  if (type >= kPointerIgnored) return true;
  return CApplication::OnPointer(x, y, type);
}

// The slot is written only when a screen is found, so callers must test the returned widget before
// relying on it. The argument may be null.
CWidget* CGameApp::PlayScreen(ScreenSlot* slot) const {
  const ScreenSlot order[3] = {kSlotQuestBoard, kSlotActionBoard, kSlotPatternStage};
  for (ScreenSlot candidate : order) {
    if (screens_[candidate] != nullptr) {
      if (slot != nullptr) *slot = candidate;
      return screens_[candidate];
    }
  }
  return nullptr;
}

// Uses the hook that only opens, not the toggle, so a second pause does not close a menu that is
// already open.
void CGameApp::OnPause() {
  ScreenSlot slot = kSlotQuestBoard;
  CWidget* screen = PlayScreen(&slot);
  const ScreenHooks& hooks = InstalledScreenHooks();
  if (screen != nullptr && hooks.openMenuIfClosed != nullptr) hooks.openMenuIfClosed(*screen, slot);
}

bool CGameApp::OnSoftKey(int) {
  ScreenSlot slot = kSlotQuestBoard;
  CWidget* screen = PlayScreen(&slot);
  const ScreenHooks& hooks = InstalledScreenHooks();
  if (screen != nullptr && hooks.toggleMenu != nullptr) return hooks.toggleMenu(*screen, slot);
  return false;
}

bool CGameApp::OnChar(int character) {
  CWidget* menu = screens_[kSlotMainMenu];
  const ScreenHooks& hooks = InstalledScreenHooks();
  if (menu != nullptr && hooks.mainMenuChar != nullptr) return hooks.mainMenuChar(*menu, character);
  return false;
}

// A play screen decides the answer by itself; the level selector counts only when there is none.
// Without an installed hook, a play screen is taken to have no overlay.
bool CGameApp::ScreenAcceptsPlayKeys() {
  ScreenSlot slot = kSlotQuestBoard;
  if (CWidget* screen = PlayScreen(&slot)) {
    const ScreenHooks& hooks = InstalledScreenHooks();
    return hooks.noOverlayOpen == nullptr || hooks.noOverlayOpen(*screen, slot);
  }
  return screens_[kSlotLevelSelect] != nullptr;
}

// PlayScreen also finds the pattern stage; this one leaves it out.
CWidget* CGameApp::CurrentBoardScreen() const {
  if (screens_[kSlotQuestBoard] != nullptr) return screens_[kSlotQuestBoard];
  return screens_[kSlotActionBoard];
}

// ---------------------------------------------------------------- folders and names

CString CGameApp::AppFolder() {
  CString folder;
  GetAppFolder(folder);
  return folder;
}

// The folder is kept from the first time a size is recognised and is not worked out again if the
// size changes later. Before that the result is empty, and the next call tries again.
void CGameApp::GetGraphicsFolder(CString& out) {
  if (graphicsFolder_.Length() == 0 && backBuffer_ != nullptr) {
    const char* sub = GraphicsSubfolder(backBuffer_->Width(), backBuffer_->Height());
    if (sub != nullptr) graphicsFolder_ = Joined(AppFolder(), sub);
  }
  out = graphicsFolder_;
}

void CGameApp::GetSoundFolder(CString& out) { out = Joined(AppFolder(), kSoundFolder); }

void CGameApp::GetSaveFolder(CString& out) { GetDataFolder(out, kRegistryKey, kSaveDirValue); }

void CGameApp::GetMainPakName(CString& out) { out = CString(kMainPak); }

void CGameApp::GetDisplayPakName(CString& out) {
  switch (GetDisplayKind()) {
    case kDisplayKindQvga: out = CString("_game_qvga.pak"); break;
    case kDisplayKindVga: out = CString("_game_vga.pak"); break;
    case kDisplayKindSquare: out = CString("_game_240s.pak"); break;
    case kDisplayKindSmall: out = CString("_game_wms_lo.pak"); break;
    // The palm display has no case of its own and gets this name as well.
    default: out = CString(kNoDisplayPak); break;
  }
}

// ---------------------------------------------------------------- small answers

bool CGameApp::WantsNativeResolution() { return true; }
bool CGameApp::SpareCheckD() { return false; }
// The leading colons call the free function; without them this method would call itself without
// end.
int CGameApp::DisplayKindFor(int width, int height) { return ::DisplayKindFor(width, height); }
int CGameApp::LetterboxWidth() { return 0; }
int CGameApp::LetterboxHeight() { return 0; }
CFont* CGameApp::GetDebugFont() { return smallFont_; }

void CGameApp::ChooseTextStyle() {
  switch (GetDisplayKind()) {
    case kDisplayKindVga: uiTextStyle_ = kTextGlow; break;
    case kDisplayKindPalm:
    case kDisplayKindQvga: uiTextStyle_ = kTextBlackHalo; break;
    default: uiTextStyle_ = kTextPlain; break;
  }
}

CString CGameApp::FormatInt(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

// The pointer refers to an array inside this object, so the caller must not delete it or keep it
// beyond the application's life.
SharedImageSet* CGameApp::SharedImages(int index) {
  if (index < 0 || index >= kSharedImageSetCount) return nullptr;
  return &sharedImages_[index];
}

void CGameApp::ReleaseSharedImageSets() {
  for (SharedImageSet& set : sharedImages_) FreeSharedImageSet(set);
}
