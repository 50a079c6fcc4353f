// The application's music and speech, and the handlers behind the sound and display
// option pages.
#include "game/app/game_settings.h"

#include <algorithm>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/sound/sound_manager.h"
#include "engine/ui/widget.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/language_manager.h"

namespace {

// Carries option page changes into the stored options, then into the sound manager or the
// pictures, and finally into the page's captions. The sound handlers clamp or flip the stored
// value, apply it, and restart the music if the change has just made it audible. Brightness works
// in two steps: the setters refresh the main menu at once, while ApplyBrightnessChange reloads the
// resource groups later, comparing with the values remembered by FillDisplayOptions. Widgets are
// reached through installed hooks, and a missing page, widget or hook skips only the display part.
constexpr char kMusicFile[] = "QUORL.s3m";
constexpr char kSpeechFolder[] = "Optional\\";
constexpr char kSideBorderImage[] = "ui\\_pak_border_vert.jpg";
constexpr char kTopBorderImage[] = "ui\\_pak_border_horz.jpg";

constexpr int kStringMuteAll = 27;
constexpr int kStringOrientationDevice = 112;
constexpr int kStringOrientationLandscape1 = 113;
constexpr int kStringOrientationLandscape2 = 114;

// Values below 0 become 0 and values above kSettingMax become kSettingMax; volumes and brightness
// share this range.
int ClampSetting(int value) { return std::clamp(value, 0, CGameApp::kSettingMax); }

const char* OnOff(bool on) { return on ? "On" : "Off"; }

// The doubled percent sign prints one: "Music: " with 70 gives "Music: 70%".
CString Captioned(const char* label, int value) {
  CString text;
  text.Format("%s%d%%", label, value);
  return text;
}

// Taken when the argument is a real bool. An int, or a smaller integer type promoted to int, picks
// the percentage version instead.
CString Captioned(const char* label, bool on) {
  CString text;
  text.Format("%s%s", label, OnOff(on));
  return text;
}

CString Joined(const CString& a, const char* b) {
  CString out;
  CString::Concat(out, a, CString(b));
  return out;
}

}  // namespace

// The static is built on first use and returned by reference, so installers and readers share the
// same set whatever the order of start-up.
OptionControlHooks& InstalledOptionControlHooks() {
  static OptionControlHooks hooks;
  return hooks;
}

void ResetOptionControlHooks() { InstalledOptionControlHooks() = OptionControlHooks(); }

void SetSliderText(CWidget* slider, const CString& text) {
  const OptionControlHooks& hooks = InstalledOptionControlHooks();
  if (slider != nullptr && hooks.setCaption != nullptr) hooks.setCaption(*slider, text);
}

// ---------------------------------------------------------------- music and speech

void CGameApp::PlayMusic(int order) {
  // Asking for the order already recorded changes nothing, so music that is playing does not jump
  // back to its start.
  if (order == musicOrder_ || soundManager_ == nullptr) return;
  soundManager_->StopMusic();
  // Between stopping and the final assignment the state is "none", matching the silence. An order
  // outside 0..kMusicOrderCount - 1 loads nothing, but is still recorded at the end.
  musicOrder_ = kNoMusic;
  if (order >= 0 && order < kMusicOrderCount) {
    CString folder;
    GetSoundFolder(folder);
    // A module that does not load leaves the music silent; the order still counts as
    // playing, so asking again does not retry.
    if (soundManager_->LoadMusic(Joined(folder, kMusicFile)) == 0) soundManager_->PlayMusic(order);
  }
  musicOrder_ = order;
}

void CGameApp::PlaySpeech(const CString& name) {
  if (!SpeechPresent() || soundManager_ == nullptr) return;
  // Runs before the name is tested, so an empty name or a file that fails to load also ends the
  // phrase now playing. It also frees the previous sample before its slot number is overwritten.
  StopSpeech();
  // A name the speech table does not know comes as empty: the bare folder is no phrase.
  if (name.Length() == 0) return;
  CString path = Joined(AppFolder(), kSpeechFolder);
  path = Joined(path, name.Text());
  const int slot = soundManager_->LoadOgg(path);
  if (slot < 0) return;
  soundManager_->PlaySound(slot);
  // Remembered so that StopSpeech can find the voice and free the sample; without it the loaded
  // sound would stay in its slot.
  speechSample_ = slot;
}

void CGameApp::StopSpeech() {
  if (!SpeechPresent() || soundManager_ == nullptr || speechSample_ < 0) return;
  soundManager_->StopVoice(soundManager_->VoiceOf(speechSample_));
  // Freeing the sound stops the channel that plays it.
  soundManager_->FreeSound(speechSample_);
  // Marks that no sample is held, so a repeated call returns early and does not free a slot that
  // may have been given to another sound.
  speechSample_ = -1;
}

// ---------------------------------------------------------------- sound settings

void CGameApp::ApplySoundSettings() {
  // The stored options may be changed without a sound manager; they then simply have no effect on
  // sound here.
  if (soundManager_ == nullptr) return;
  soundManager_->SetSoundsEnabled(IsSoundOn());
  soundManager_->SetSoundVolume(GetSoundVolume());
}

void CGameApp::ApplyMusicSettings() {
  if (soundManager_ == nullptr) return;
  soundManager_->SetMusicEnabled(IsMusicOn());
  soundManager_->SetMusicVolume(GetMusicVolume());
}

// wasAudible must be read before the option is changed. Music going from off to on is started
// again; music that was already audible plays on undisturbed, and music still off is left alone.
void CGameApp::RestartMusicIfNowAudible(bool wasAudible, int order) {
  if (wasAudible || !IsMusicOn()) return;
  // Through "none" first, so that the same order starts again.
  PlayMusic(kNoMusic);
  // PlayMusic ignores an order equal to musicOrder_, so without the step through kNoMusic this
  // call would do nothing for the same order.
  PlayMusic(order);
}

// A null page is allowed, which lets a setting be changed with no page on show. An id that is not
// found passes null on, and SetSliderText ignores it.
void CGameApp::SetCaption(CWidget* page, int id, const CString& text) {
  if (page == nullptr) return;
  SetSliderText(page->FindChildById(id), text);
}

void CGameApp::FillSlider(CWidget* page, int id, int value) {
  if (page == nullptr) return;
  CWidget* slider = page->FindChildById(id);
  const OptionControlHooks& hooks = InstalledOptionControlHooks();
  if (slider != nullptr && hooks.setSliderRange != nullptr) {
    // The value is clamped for the slider only; the stored option is not changed here.
    hooks.setSliderRange(*slider, kSettingMax, kSliderStep, ClampSetting(value));
  }
}

// The caption is built from the stored value after clamping, so asking for -5 shows 0%.
void CGameApp::SetSoundVolume(CWidget* page, int value) {
  if (options_ == nullptr) return;
  options_->soundVolume_ = ClampSetting(value);
  ApplySoundSettings();
  SetCaption(page, kOptionSoundVolume, Captioned("Sound/speech: ", options_->soundVolume_));
}

void CGameApp::SetMusicVolume(CWidget* page, int value, int order) {
  if (options_ == nullptr) return;
  // Taken before the volume is stored, because IsMusicOn is asked again after the change to see
  // whether the music has become audible.
  const bool wasAudible = IsMusicOn();
  options_->musicVolume_ = ClampSetting(value);
  ApplyMusicSettings();
  RestartMusicIfNowAudible(wasAudible, order);
  SetCaption(page, kOptionMusicVolume, Captioned("Music: ", options_->musicVolume_));
}

void CGameApp::ToggleSound(CWidget* page) {
  if (options_ == nullptr) return;
  options_->soundOn_ = !options_->soundOn_;
  ApplySoundSettings();
  SetCaption(page, kOptionSoundSwitch, Captioned("Sound: ", options_->soundOn_));
}

void CGameApp::ToggleMusic(CWidget* page, int order) {
  if (options_ == nullptr) return;
  const bool wasAudible = IsMusicOn();
  options_->musicOn_ = !options_->musicOn_;
  ApplyMusicSettings();
  RestartMusicIfNowAudible(wasAudible, order);
  SetCaption(page, kOptionMusicSwitch, Captioned("Music: ", options_->musicOn_));
}

// Muting acts on sounds and music together, so both groups are applied. musicOn_ and soundOn_ keep
// their own values and are in force again when the mute is lifted.
void CGameApp::ToggleMuteAll(CWidget* page, int order) {
  if (options_ == nullptr) return;
  const bool wasAudible = IsMusicOn();
  options_->muteAll_ = !options_->muteAll_;
  ApplySoundSettings();
  ApplyMusicSettings();
  RestartMusicIfNowAudible(wasAudible, order);
  UpdateMuteAllLabel(page);
}

void CGameApp::UpdateMuteAllLabel(CWidget* page) {
  if (options_ == nullptr || page == nullptr) return;
  // "All sound: On" while nothing is muted.
  CString text;
  // The label comes from the language table and the state from the inverse of muteAll_. Without a
  // language manager only On or Off is shown.
  CString::Concat(text, language_ != nullptr ? language_->GetString(kStringMuteAll) : CString(),
                  CString(OnOff(!options_->muteAll_)));
  SetCaption(page, kOptionMuteAll, text);
}

// Fills the page from the stored options without applying anything to the sound manager. The mute
// label is not part of it and is set by UpdateMuteAllLabel.
void CGameApp::FillSoundOptions(CWidget* page) {
  if (options_ == nullptr || page == nullptr) return;
  FillSlider(page, kOptionSoundVolume, options_->soundVolume_);
  SetCaption(page, kOptionSoundVolume, Captioned("Sound/speech: ", ClampSetting(options_->soundVolume_)));
  FillSlider(page, kOptionMusicVolume, options_->musicVolume_);
  SetCaption(page, kOptionMusicVolume, Captioned("Music: ", ClampSetting(options_->musicVolume_)));
  SetCaption(page, kOptionSoundSwitch, Captioned("Sound: ", options_->soundOn_));
  SetCaption(page, kOptionMusicSwitch, Captioned("Music: ", options_->musicOn_));
}

// ---------------------------------------------------------------- display settings

void CGameApp::SetStoneBrightness(CWidget* page, int value) {
  // Changes the stored value and the menu's preview only. Pictures already loaded by the resource
  // groups keep their brightness until ApplyBrightnessChange runs.
  CGameOptions* options = GameOptions();
  if (options == nullptr) return;
  options->stonesBrightness_ = ClampSetting(value);
  SetCaption(page, kOptionStonesBrightness, Captioned("Stones : ", options->stonesBrightness_));
  const ScreenHooks& hooks = InstalledScreenHooks();
  CWidget* menu = screens_[kSlotMainMenu];
  if (menu != nullptr && hooks.loadStonePreview != nullptr) hooks.loadStonePreview(*menu);
}

void CGameApp::SetBackgroundBrightness(CWidget* page, int value) {
  CGameOptions* options = GameOptions();
  if (options == nullptr) return;
  options->backgroundBrightness_ = ClampSetting(value);
  SetCaption(page, kOptionBackgroundBrightness, Captioned("Background : ", options->backgroundBrightness_));
  const ScreenHooks& hooks = InstalledScreenHooks();
  CWidget* menu = screens_[kSlotMainMenu];
  // The menu may not exist while the page is used; the new value is stored all the same and is
  // read when backgrounds are brightened later.
  if (menu != nullptr && hooks.reloadMenuBackground != nullptr) hooks.reloadMenuBackground(*menu);
}

void CGameApp::FillDisplayOptions(CWidget* page) {
  CGameOptions* options = GameOptions();
  if (options == nullptr) return;
  // What the page changes from here on is measured against the values now stored.
  appliedStonesBrightness_ = options->stonesBrightness_;
  appliedBackgroundBrightness_ = options->backgroundBrightness_;
  FillSlider(page, kOptionStonesBrightness, options->stonesBrightness_);
  // Storing the value again is deliberate reuse of the setter: it writes the caption and refreshes
  // the preview, and brings the stored value into range.
  SetStoneBrightness(page, options->stonesBrightness_);
  FillSlider(page, kOptionBackgroundBrightness, options->backgroundBrightness_);
  SetBackgroundBrightness(page, options->backgroundBrightness_);

  // Stays 0 for an orientation not listed below, and the caption is then looked up with 0. Not
  // chosen and follow device share one text.
  int string = 0;
  switch (options->orientationChoice_) {
    case COptions::kOrientationNotChosen:
    case COptions::kOrientationFollowDevice: string = kStringOrientationDevice; break;
    case kOrientationLandscape1: string = kStringOrientationLandscape1; break;
    case kOrientationLandscape2: string = kStringOrientationLandscape2; break;
    default: break;
  }
  SetCaption(page, kOptionOrientation, language_ != nullptr ? language_->GetString(string) : CString());
}

void CGameApp::ApplyBrightnessChange() {
  CGameOptions* options = GameOptions();
  if (options == nullptr) return;
  // Compares end values, not steps: from 20 to 35 reloads every group once, while 20 to 35 and
  // back to 20 reloads nothing.
  if (options->stonesBrightness_ != appliedStonesBrightness_) {
    appliedStonesBrightness_ = options->stonesBrightness_;
    // Each group frees its sets and loads them fresh, so the new brightness is applied
    // once to the stored pictures.
    for (int i = 0; i < resources_.Count(); ++i) resources_.At(i)->Reload();
  }
  // Screens brighten their backgrounds when they load them.
  appliedBackgroundBrightness_ = options->backgroundBrightness_;
}

namespace {

// Works on the given surfaces in place and skips null entries. Brightness 0 leaves the pictures
// exactly as loaded, so the default setting costs no pass over them.
void Brighten(CSurface** surfaces, int count, int brightness) {
  if (brightness <= 0 || surfaces == nullptr) return;
  for (int i = 0; i < count; ++i) {
    if (surfaces[i] != nullptr) surfaces[i]->AdjustBrightness(static_cast<std::int16_t>(brightness));
  }
}

}  // namespace

// Meant for pictures just loaded: the adjustment is made to the surface itself, and a new setting
// is reached by loading again, not by adjusting twice.
void CGameApp::BrightenStoneImages(CSurface** surfaces, int count) {
  const CGameOptions* options = GameOptions();
  if (options != nullptr) Brighten(surfaces, count, ClampSetting(options->stonesBrightness_));
}

void CGameApp::BrightenBackgroundImages(CSurface** surfaces, int count) {
  const CGameOptions* options = GameOptions();
  if (options != nullptr) Brighten(surfaces, count, ClampSetting(options->backgroundBrightness_));
}

// Returns true when there are no bars, since no picture is needed. If both sizes are above 0 the
// side bars win and only their picture is loaded.
bool CGameApp::LoadBorderImages() {
  if (barWidth_ <= 0 && barHeight_ <= 0) return true;
  CString folder;
  GetGraphicsFolder(folder);
  const bool sides = barWidth_ > 0;
  // A reference to the member itself, so the delete and the load below act on the chosen picture
  // and leave the other one alone.
  CSurface*& picture = sides ? sideBarPicture_ : topBarPicture_;
  DeleteSurface(picture);
  // The old picture is already gone at this point, so a failed load leaves the member null and the
  // method returns false.
  picture = LoadImageFile(this, Joined(folder, sides ? kSideBorderImage : kTopBorderImage).Text(), nullptr);
  return picture != nullptr;
}
