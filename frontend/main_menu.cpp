/*
 * Runs the main menu: a background with logos, and over it one page of controls whose button and
 * slider commands are turned into actions. A change of page closes the current one with ClosePopup
 * and then opens the next, so page_ holds the only page there is. Profiles and settings live in
 * the application's options; a page only shows them and passes changes on. To leave the menu for
 * another screen, Start stores a command and begins a fade to white, and Tick sends the command
 * when the fade is full. From the start of that fade, keys, characters and pointer input are
 * swallowed.
 */
#include "frontend/main_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/graphics/font.h"
#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/io/options.h"
#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "frontend/key_config.h"
#include "frontend/menu_tables.h"
#include "frontend/onscreen_keyboard.h"
#include "game/app/fade_helpers.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/game_run.h"
#include "game/app/language_manager.h"
#include "host/host.h"

namespace {

constexpr char kBackground[] = "ui\\_pak_mainmenu_bg";
constexpr char kPublisherLogo[] = "ui\\_pak_logo_quindolve";
constexpr char kPartnerLogo[] = "ui\\_pak_logo_peltrom";
constexpr char kDeveloperLogo[] = "ui\\_pak_developed_harvaki";
constexpr char kStonePreview[] = "help\\_pak_help_1-1";
constexpr char kNotice[] = "Changes will be effective on next game run.";

// The first four are indices to look up in the layout metrics; the notice heights and the
// preview's least top are pixels and are used as they stand.
constexpr int kLayoutStandardRow0 = 108;
constexpr int kLayoutStandardRow1 = 109;
constexpr int kLayoutGreetingY = 200;
constexpr int kLayoutLogoInset = 201;
constexpr int kNoticeYVga = 85;
constexpr int kNoticeYQvga = 45;
constexpr int kPreviewTopMin = 3;

// Numbers of texts in the language manager, read through Text().
constexpr int kStringEmptySlot = 13;
constexpr int kStringDeleteQuestion = 21;
constexpr int kStringTutorials = 28;
constexpr int kStringOrientationDevice = 112;
constexpr int kStringOrientationLandscape1 = 113;
constexpr int kStringOrientationLandscape2 = 114;

// Buttons and rows of the pages this screen acts on.
enum : int {
  // Buttons are found and told apart by these ids alone, so they have to agree with the page
  // tables. Slot and edit ids run in slot order, so subtracting the first id gives the slot: 163
  // is the button of slot 2, and 169 its edit button.
  kPlay = 154,
  kProfiles = 155,
  kMore = 156,
  kHighScores = 158,
  kHelp = 159,
  kQuit = 160,
  kProfileSlotFirst = 161,
  kProfileSlotLast = 165,
  kProfilesBack = 166,
  kProfileEditFirst = 167,
  kProfileEditLast = 171,
  kCreateProfile = 180,
  kAskDelete = 181,
  kStoreName = 182,
  kNameBack = 183,
  kDeleteQuestion = 184,
  kDeleteYes = 185,
  kDeleteNo = 186,
  kAudioPage = 188,
  kOptionsPage = 189,
  kKeysPage = 190,
  kCreditsPage = 191,
  kMoreBack = 192,
  kKeysBack = 198,
  kTutorials = 199,
  kOptionsBack = 201,
  kOrientation = 205,
  kCreditsFirst = 207,
  kCreditsLast = 209,
  kCreditsBack = 210,
  kAudioBack = 211,
  kResumeQuest = 219,
  kNewQuest = 220,
  kPlayBack = 221,
  kResumeAction = 227,
  kNewAction = 228,
};

constexpr int kMenuMusicFirst = 3;
constexpr int kMenuMusicSpread = 3;
constexpr int kQuitRequest = 2;

const char* OnOff(bool on) { return on ? "On" : "Off"; }

CString Joined(const CString& a, const CString& b) {
  CString out;
  CString::Concat(out, a, b);
  return out;
}

// A page without a button of that id is left as it is, so a caller need not know which table the
// page was made from.
void SetButtonCaption(CWidget* page, int id, const CString& text) {
  if (page == nullptr) return;
  if (auto* button = dynamic_cast<CButton*>(page->FindChildById(id))) button->SetCaption(text);
}

// Clearing the field first removes the rest of a longer old name and leaves a zero behind the
// copied text. A name of kNameSize characters or more is cut to kNameSize - 1.
void SetProfileName(CProfile& profile, const CString& name) {
  std::memset(profile.name_, 0, sizeof(profile.name_));
  std::strncpy(profile.name_, name.Text(), CProfile::kNameSize - 1);
}

// The choice after 0 (not chosen) or -2 (follow the device) is the first landscape turn,
// then the second, then following the device again.
int NextOrientationChoice(int choice) {
  switch (choice) {
    case kOrientationLandscape1: return kOrientationLandscape2;
    case kOrientationLandscape2: return COptions::kOrientationFollowDevice;
    default: return kOrientationLandscape1;
  }
}

// A choice of 0, not chosen yet, shares the text for following the device, as does every value
// other than the two landscape turns.
int OrientationString(int choice) {
  switch (choice) {
    case kOrientationLandscape1: return kStringOrientationLandscape1;
    case kOrientationLandscape2: return kStringOrientationLandscape2;
    default: return kStringOrientationDevice;
  }
}

}  // namespace

CMainMenuScreen::CMainMenuScreen(CGameApp& application) : CWidget(&application, &application), app_(application) {}

// Init may have stopped part way, so some of these pictures can still be null here.
CMainMenuScreen::~CMainMenuScreen() {
  ClosePopup();
  DeleteSurface(background_);
  DeleteSurface(stonePreview_);
  DeleteSurface(publisherLogo_);
  DeleteSurface(partnerLogo_);
  DeleteSurface(developerLogo_);
}

// A null result is reported here, but the caller decides what it means: Init gives up, while Draw
// leaves the picture out or, for the background, fills the screen with one colour.
CSurface* CMainMenuScreen::LoadPicture(const char* name) {
  CString folder;
  app_.GetGraphicsFolder(folder);
  CSurface* picture = LoadImageFile(&app_, Joined(folder, CString(name)).Text(), nullptr);
  if (picture == nullptr) std::fprintf(stderr, "quorl: main menu: cannot load %s%s\n", folder.Text(), name);
  return picture;
}

bool CMainMenuScreen::Init() {
  background_ = LoadPicture(kBackground);
  if (background_ == nullptr) return false;
  app_.BrightenBackgroundImages(&background_, 1);
  publisherLogo_ = LoadPicture(kPublisherLogo);
  partnerLogo_ = LoadPicture(kPartnerLogo);
  developerLogo_ = LoadPicture(kDeveloperLogo);
  if (publisherLogo_ == nullptr || partnerLogo_ == nullptr || developerLogo_ == nullptr) return false;
  // No greeting until the main page names the player.
  greetingShown_ = false;
  if (!OpenStartPage()) {
    std::fprintf(stderr, "quorl: main menu: its first page could not be made\n");
    return false;
  }
  // Music comes last, so an Init that fails does not start any.
  app_.PlayMusic(PickMusicSection());
  return true;
}

// ---------------------------------------------------------------- profiles and options

CProfile* CMainMenuScreen::CurrentProfile() const {
  CGameOptions* options = app_.GameOptions();
  if (options == nullptr) return nullptr;
  const int current = options->currentProfile_;
  // The index is tested against the stored count and also against the array's size, so a count
  // that is too large cannot lead past the array. The result points into the options themselves,
  // so a change made through it needs no copying back.
  if (current < 0 || current >= options->profileCount_ || current >= CGameOptions::kMaxProfiles) return nullptr;
  return &options->profiles_[current];
}

// Clamped so that loops and slot tests built on it stay inside the profile array whatever count
// the options hold. Without options there are no profiles.
int CMainMenuScreen::ProfileCount() const {
  const CGameOptions* options = app_.GameOptions();
  return options != nullptr ? std::clamp(options->profileCount_, 0, CGameOptions::kMaxProfiles) : 0;
}

void CMainMenuScreen::SaveOptionsFile() {
  // A file that was there but could not be read is kept as it is, as at shut-down.
  app_.StoreOptionsFile();
}

// Without a language manager, captions and questions come out empty and the pages still open.
CString CMainMenuScreen::Text(int number) const {
  return app_.Language() != nullptr ? app_.Language()->GetString(number) : CString();
}

// Draws again until the section differs from the one MusicOrder() reports, so a new pick is a
// change. A draw at half of kRandMax gives 3 + 1 = 4. The spread must stay above one: with a
// single candidate equal to the current section, the loop would not end.
int CMainMenuScreen::PickMusicSection() {
  int section = kMenuMusicFirst;
  do {
    section = kMenuMusicFirst + host::Rand() * kMenuMusicSpread / host::kRandMax;
  } while (section == app_.MusicOrder());
  return section;
}

// ---------------------------------------------------------------- pages

bool CMainMenuScreen::OpenPage(const MenuTable& table) {
  // Overwrites page_ without closing what it held, so callers run ClosePopup first. On failure
  // page_ is null, and the rest of the screen copes with having no page.
  page_ = CGameMenuPage::Create(this, table);
  return page_ != nullptr;
}

// The field is emptied before the page is deleted, so nothing that runs during the deletion can
// reach the dying page through it. The greeting is painted by the screen, not by the page, and
// therefore has to be switched off here. With no page open, that is all this does.
void CMainMenuScreen::ClosePopup() {
  greetingShown_ = false;
  if (page_ == nullptr) return;
  CGameMenuPage* page = page_;
  page_ = nullptr;
  DetachAndDelete(page);
}

// The main page needs a player, so without a valid current profile the page for a new one takes
// its place. Init and several of the back buttons come through here instead of opening the main
// page directly.
bool CMainMenuScreen::OpenStartPage() { return CurrentProfile() != nullptr ? OpenMainPage() : OpenNewProfilePage(); }

bool CMainMenuScreen::OpenMainPage() {
  if (!OpenPage(MainPageTable)) return false;
  UpdateGreeting();
  return true;
}

bool CMainMenuScreen::OpenProfilesPage() {
  if (!OpenPage(ProfilesPageTable)) return false;
  const CGameOptions* options = app_.GameOptions();
  const int count = ProfileCount();
  // The id ranges have room for five slots. Were kMaxProfiles raised to 6, slot 5 would get id
  // 166, which is kProfilesBack.
  for (int slot = 0; slot < CGameOptions::kMaxProfiles; ++slot) {
    if (slot < count && options != nullptr) {
      SetButtonCaption(page_, kProfileSlotFirst + slot, CString(options->profiles_[slot].name_));
    } else {
      SetButtonCaption(page_, kProfileSlotFirst + slot, Text(kStringEmptySlot));
      // There is nothing to edit in an empty slot. Its own button stays usable and leads to name
      // entry.
      if (CWidget* edit = page_->FindChildById(kProfileEditFirst + slot)) edit->Hide();
    }
  }
  return true;
}

// The text is emptied before the button is updated, because the button's state follows the text:
// the page starts with creation disabled.
bool CMainMenuScreen::OpenNewProfilePage() {
  if (!OpenPage(FirstProfilePageTable)) return false;
  if (COnScreenKeyboard* keyboard = Keyboard()) keyboard->SetText("");
  UpdateCreateButton();
  return true;
}

// A slot without a profile, -1 included, opens the page for a new name with nothing typed. The
// slot number then travels on the keyboard, where the store and delete buttons read it back.
bool CMainMenuScreen::OpenNameEditPage(int slot) {
  const CGameOptions* options = app_.GameOptions();
  const bool existing = options != nullptr && slot >= 0 && slot < ProfileCount();
  if (!OpenPage(existing ? ProfileNamePageTable : NewProfileNamePageTable)) return false;
  if (COnScreenKeyboard* keyboard = Keyboard()) {
    keyboard->SetText(existing ? options->profiles_[slot].name_ : "");
    keyboard->SetProfileSlot(slot);
  }
  return true;
}

// Refuses a slot without a profile before opening anything. The caller has closed its own page by
// then and uses the false result to open another.
bool CMainMenuScreen::OpenDeleteConfirm(int slot) {
  const CGameOptions* options = app_.GameOptions();
  if (options == nullptr || slot < 0 || slot >= ProfileCount()) return false;
  if (!OpenPage(DeleteProfilePageTable)) return false;
  if (auto* question = dynamic_cast<CTextBox*>(page_->FindChildById(kDeleteQuestion))) {
    const CString text = Joined(Joined(Text(kStringDeleteQuestion), CString(options->profiles_[slot].name_)),
                                CString("?"));
    question->SetText(text.Text());
    // The slot waits in the question's spare value until yes or no is clicked.
    question->SetSpare(slot);
  }
  return true;
}

bool CMainMenuScreen::OpenMorePage() {
  if (!OpenPage(MorePageTable)) return false;
  app_.UpdateMuteAllLabel(page_);
  return true;
}

bool CMainMenuScreen::OpenOptionsPage() {
  const int kind = app_.GetDisplayKind();
  // Only these two display kinds get the table with the orientation choice.
  const bool turns = kind == kDisplayKindQvga || kind == kDisplayKindVga;
  if (!OpenPage(turns ? OptionsOrientationPageTable : OptionsPageTable)) return false;
  const CProfile* profile = CurrentProfile();
  // Nothing is put between the label and On or Off, so the language text has to bring its own
  // space. Having no profile reads as Off. The handler of kTutorials builds the caption the same
  // way, and the two must stay alike.
  SetButtonCaption(page_, kTutorials,
                   Joined(Text(kStringTutorials), CString(OnOff(profile != nullptr && profile->tutorialsOn_ != 0))));
  app_.FillDisplayOptions(page_);
  return true;
}

bool CMainMenuScreen::OpenCreditsPage() {
  return OpenPage(app_.GetDisplayKind() == kDisplayKindSmall ? CreditsSmallPageTable : CreditsPageTable);
}

bool CMainMenuScreen::OpenAudioPage() {
  if (!OpenPage(AudioPageTable)) return false;
  app_.FillSoundOptions(page_);
  return true;
}

// This dialog is not built from a table, but it is kept in page_ all the same, so ClosePopup, Tick
// and OnKey treat it like any other page.
bool CMainMenuScreen::OpenKeyConfig() {
  page_ = CreateKeyConfigDialog(this);
  return page_ != nullptr;
}

// Quest and Action can each have an automatic save of their own, which makes four cases with one
// table each. The case of both has to be tested first, since either single test would also match
// it.
bool CMainMenuScreen::OpenPlayPage() {
  const bool quest = app_.HasAutoSave(kRunModeQuest);
  const bool action = app_.HasAutoSave(kRunModeAction);
  if (quest && action) return OpenPage(PlayBothSavesPageTable);
  if (quest) return OpenPage(PlayQuestSavePageTable);
  if (action) return OpenPage(PlayActionSavePageTable);
  return OpenPage(PlayNoSavePageTable);
}

// Text and position are worked out once, when the main page opens, and Draw only paints them. A
// later change of name or of the back buffer's width shows after the next call.
void CMainMenuScreen::UpdateGreeting() {
  const CProfile* profile = CurrentProfile();
  if (profile == nullptr) {
    greetingShown_ = false;
    return;
  }
  greeting_ = Joined(Joined(CString("Welcome, "), CString(profile->name_)), CString("!"));
  greetingY_ = app_.Layout().Int(kLayoutGreetingY);
  const CFont* font = app_.SmallFont();
  const int width = font != nullptr ? font->TextWidth(greeting_.Text()) : 0;
  const int backWidth = app_.backBuffer_ != nullptr ? app_.backBuffer_->Width() : 0;
  // A greeting 100 wide on a back buffer 240 wide starts at (240 - 100) / 2 = 70.
  greetingX_ = (backWidth - width) / 2;
  greetingShown_ = true;
}

// Looked up on every call and not stored, so no pointer to a keyboard outlives its page. Null
// means that the current page has none.
COnScreenKeyboard* CMainMenuScreen::Keyboard() const {
  return page_ != nullptr ? dynamic_cast<COnScreenKeyboard*>(page_->FindChildById(kItemNameKeyboard)) : nullptr;
}

void CMainMenuScreen::UpdateCreateButton() {
  if (page_ == nullptr) return;
  auto* create = dynamic_cast<CButton*>(page_->FindChildById(kCreateProfile));
  const COnScreenKeyboard* keyboard = Keyboard();
  if (create != nullptr) create->SetEnabled(keyboard != nullptr && keyboard->Text().Length() > 0);
}

// False, for a character not taken, comes back only when no keyboard is up. During the fade-out
// the character is swallowed and counts as handled.
bool CMainMenuScreen::OnChar(int character) {
  if (fadeOutAlpha_ > 0) return true;
  COnScreenKeyboard* keyboard = Keyboard();
  if (keyboard == nullptr) return false;
  keyboard->PressKeyForChar(character);
  return true;
}

// ---------------------------------------------------------------- pictures

void CMainMenuScreen::ReloadBackground() {
  // The old picture goes before the new one is read, so the two are not held at the same time.
  DeleteSurface(background_);
  background_ = LoadPicture(kBackground);
  app_.BrightenBackgroundImages(&background_, 1);
}

// As long as stonePreview_ is set, Draw paints it over the page. It stays until the options page
// is left through its back button or the screen is destroyed.
void CMainMenuScreen::LoadStonePreview() {
  DeleteSurface(stonePreview_);
  stonePreview_ = LoadPicture(kStonePreview);
  app_.BrightenStoneImages(&stonePreview_, 1);
}

void CMainMenuScreen::FreeStonePreview() { DeleteSurface(stonePreview_); }

// ---------------------------------------------------------------- commands

void CMainMenuScreen::Start(int command, int p1) {
  SetPendingCommand(&app_, command, p1, 0);
  // Any value above 0 means fading out, so 1 is enough to block input at once and let Tick raise
  // the level from here.
  fadeOutAlpha_ = 1;
}

// The sender is ignored because p1 carries the control's id; for sliders p2 carries the new value.
// Every command counts as handled, including those that match no case.
bool CMainMenuScreen::OnCommand(CWidget*, int command, int p1, int p2) {
  switch (command) {
    case kCmdButtonClicked:
      OnButton(p1);
      break;
    case kCmdSliderChanged:
      OnSlider(p1, p2);
      break;
    case kCmdKeyboardChanged:
      if (p1 == kItemNameKeyboard) UpdateCreateButton();
      break;
    default:
      break;
  }
  return true;
}

bool CMainMenuScreen::OnSlider(int id, int value) {
  switch (id) {
    case kItemSoundVolume: app_.SetSoundVolume(page_, value); return true;
    case kItemMusicVolume: app_.SetMusicVolume(page_, value, PickMusicSection()); return true;
    case kItemStoneBrightness: app_.SetStoneBrightness(page_, value); return true;
    case kItemBackgroundBrightness: app_.SetBackgroundBrightness(page_, value); return true;
    default: return false;
  }
}

// Ids that stand for a slot or a credits entry are dealt with as ranges first, and the switch
// takes the single ones. True means the id is known, even if nothing could be done about it; only
// an unknown id gives false.
bool CMainMenuScreen::OnButton(int id) {
  CGameOptions* options = app_.GameOptions();
  if (id >= kProfileSlotFirst && id <= kProfileSlotLast) {
    const int slot = id - kProfileSlotFirst;
    // A used slot makes its profile current and saves that at once. An empty slot goes to name
    // entry, and the current profile stays as it is until a name is stored.
    if (options != nullptr && slot < ProfileCount()) {
      options->currentProfile_ = slot;
      SaveOptionsFile();
      ClosePopup();
      OpenMainPage();
    } else {
      ClosePopup();
      OpenNameEditPage(slot);
    }
    return true;
  }
  if (id >= kProfileEditFirst && id <= kProfileEditLast) {
    ClosePopup();
    OpenNameEditPage(id - kProfileEditFirst);
    return true;
  }
  if (id >= kCreditsFirst && id <= kCreditsLast) {
    // The entry's number goes along as the parameter: id 208 sends 1. The credits page stays
    // visible under the fade.
    Start(kAppCmdCredits, id - kCreditsFirst);
    return true;
  }
  switch (id) {
    case kPlay:
      ClosePopup();
      OpenPlayPage();
      return true;
    case kProfiles:
    case kNameBack:
      ClosePopup();
      OpenProfilesPage();
      return true;
    case kMore:
    case kKeysBack:
    case kCreditsBack:
    case kAudioBack:
      ClosePopup();
      OpenMorePage();
      return true;
    case kHighScores:
      Start(kAppCmdHighScores, 0);
      return true;
    case kHelp:
      Start(kAppCmdHelp, 0);
      return true;
    case kQuit:
      // Quitting takes no fade; the request goes straight to the application.
      app_.RequestExit(kQuitRequest);
      return true;
    case kProfilesBack:
    case kPlayBack:
      ClosePopup();
      OpenStartPage();
      return true;
    case kItemLetterCase:
      if (COnScreenKeyboard* keyboard = Keyboard()) keyboard->OnCommand(this, kCmdKeyboardFlipCase, 0, 0);
      return true;
    case kItemDeleteChar:
      if (COnScreenKeyboard* keyboard = Keyboard()) keyboard->OnCommand(this, kCmdKeyboardDelete, 0, 0);
      // The deletion may have taken the last character, and a name must not be empty, so the
      // button is worked out again.
      UpdateCreateButton();
      return true;
    case kCreateProfile: {
      const COnScreenKeyboard* keyboard = Keyboard();
      if (options == nullptr || keyboard == nullptr || keyboard->Text().Length() == 0) return true;
      const CString name = keyboard->Text();
      const int slot = options->AddProfile();
      // A negative slot means that no profile was added. The page then stays open with the typed
      // name still in it.
      if (slot < 0) return true;
      SetProfileName(options->profiles_[slot], name);
      SaveOptionsFile();
      ClosePopup();
      OpenMainPage();
      return true;
    }
    case kAskDelete: {
      // The slot is read before the page, and the keyboard with it, goes.
      const COnScreenKeyboard* keyboard = Keyboard();
      const int slot = keyboard != nullptr ? keyboard->ProfileSlot() : -1;
      ClosePopup();
      // Falls back to the list when there is no profile to delete, so that the menu is not left
      // without a page.
      if (!OpenDeleteConfirm(slot)) OpenProfilesPage();
      return true;
    }
    case kStoreName: {
      const COnScreenKeyboard* keyboard = Keyboard();
      if (options == nullptr || keyboard == nullptr || keyboard->Text().Length() == 0) return true;
      const CString name = keyboard->Text();
      int slot = keyboard->ProfileSlot();
      // A slot that holds no profile yet is only a request for a new one, and AddProfile decides
      // where it goes. With two profiles, a name typed for slot 4 is stored under the number
      // AddProfile returns, which need not be 4.
      if (slot < 0 || slot >= ProfileCount()) slot = options->AddProfile();
      if (slot >= 0) {
        SetProfileName(options->profiles_[slot], name);
        // A renamed profile becomes the current one just as a new one does, so the start page that
        // follows greets the player by the name just stored.
        options->currentProfile_ = slot;
        SaveOptionsFile();
      }
      ClosePopup();
      OpenStartPage();
      return true;
    }
    case kDeleteYes:
    case kDeleteNo: {
      // Both answers need the slot, so it is read while the page still exists. If the question is
      // missing the slot is -1: yes then removes nothing, and no opens the page for a new name.
      const auto* question = page_ != nullptr ? dynamic_cast<CTextBox*>(page_->FindChildById(kDeleteQuestion)) : nullptr;
      const int slot = question != nullptr ? question->Spare() : -1;
      ClosePopup();
      if (id == kDeleteNo) {
        OpenNameEditPage(slot);
        return true;
      }
      if (options != nullptr && slot >= 0) options->RemoveProfile(slot);
      SaveOptionsFile();
      // Without a profile left there is no one to play as: a new one is asked for.
      if (ProfileCount() == 0) {
        OpenNewProfilePage();
      } else {
        OpenProfilesPage();
      }
      return true;
    }
    case kItemMuteAll:
      app_.ToggleMuteAll(page_, PickMusicSection());
      return true;
    case kAudioPage:
      ClosePopup();
      OpenAudioPage();
      return true;
    case kOptionsPage:
      ClosePopup();
      OpenOptionsPage();
      return true;
    case kKeysPage:
      ClosePopup();
      OpenKeyConfig();
      return true;
    case kCreditsPage:
      ClosePopup();
      OpenCreditsPage();
      return true;
    case kMoreBack:
      // The tutorial and orientation handlers change the options in memory only; here they are
      // written to the file.
      SaveOptionsFile();
      ClosePopup();
      OpenStartPage();
      return true;
    case kTutorials:
      if (CProfile* profile = CurrentProfile()) {
        // Any value other than 0 counts as on and turns into 0, and 0 turns into 1.
        profile->tutorialsOn_ = profile->tutorialsOn_ != 0 ? 0 : 1;
        SetButtonCaption(page_, kTutorials, Joined(Text(kStringTutorials), CString(OnOff(profile->tutorialsOn_ != 0))));
      }
      return true;
    case kOptionsBack:
      // The preview and the notice are drawn by the screen itself and would outlast the page, so
      // both are ended here along with it.
      FreeStonePreview();
      app_.ApplyBrightnessChange();
      noticeCounter_ = 0;
      ClosePopup();
      OpenMorePage();
      return true;
    case kOrientation:
      if (options != nullptr) {
        options->orientationChoice_ = NextOrientationChoice(options->orientationChoice_);
        SetButtonCaption(page_, kOrientation, Text(OrientationString(options->orientationChoice_)));
      }
      // Each click starts the notice again at its full time. This handler only stores the choice
      // and does not turn the display.
      noticeCounter_ = kNoticeTicks;
      return true;
    case kResumeQuest:
      // The run commands close the page first, so only the background and logos are left to fade.
      // High scores and help keep their page in view during the fade.
      ClosePopup();
      Start(kAppCmdResumeQuest, 0);
      return true;
    case kNewQuest:
      ClosePopup();
      Start(kAppCmdNewQuest, 0);
      return true;
    case kResumeAction:
      ClosePopup();
      Start(kAppCmdResumeAction, 0);
      return true;
    case kNewAction:
      ClosePopup();
      Start(kAppCmdNewAction, 0);
      return true;
    case kItemSoundSwitch:
      app_.ToggleSound(page_);
      return true;
    case kItemMusicSwitch:
      app_.ToggleMusic(page_, PickMusicSection());
      return true;
    default:
      return false;
  }
}

// ---------------------------------------------------------------- frame

void CMainMenuScreen::Tick() {
  // Runs down on every tick, whatever the fades are doing.
  noticeCounter_ = std::max(0, noticeCounter_ - kNoticeStep);
  // The fade-in has precedence. A choice made while it runs leaves fadeOutAlpha_ at 1 until
  // fadeInAlpha_ has reached 0, and only then does the level climb and the page stop ticking.
  if (fadeInAlpha_ > 0) {
    fadeInAlpha_ = std::max(0, fadeInAlpha_ - kFadeStep);
  } else if (fadeOutAlpha_ > 0 && fadeOutAlpha_ < kFadeLevelMax) {
    fadeOutAlpha_ += kFadeStep;
    if (fadeOutAlpha_ > kFadeLevelMax - 1) {
      // At exactly this level the branch above is not entered again, so the command goes out once.
      fadeOutAlpha_ = kFadeLevelMax;
      // The application deletes this screen while handling the command.
      SendPendingCommand();
    }
    // Leaves without reading another member, since the screen may be gone after the send.
    return;
  }
  if (page_ != nullptr) page_->Tick();
}

void CMainMenuScreen::Draw() {
  CSurface* back = app_.backBuffer_;
  if (back == nullptr) return;
  const int width = back->Width();
  const int height = back->Height();
  if (background_ != nullptr) {
    background_->Draw(back, (width - background_->Width()) / 2, (height - background_->Height()) / 2,
                      background_->Width(), background_->Height(), kFlipNone, kAlphaOffsetNone);
  } else {
    back->Clear(0, 0, 255);
  }

  const int inset = app_.Layout().Int(kLayoutLogoInset);
  auto drawLogo = [&](CSurface* logo, int x) {
    if (logo != nullptr) {
      // Logos stand on a common lower line whatever their heights: on a screen 320 high with an
      // inset of 4, one 30 high starts at 320 - 4 - 30 = 286.
      logo->Draw(back, x, height - inset - logo->Height(), logo->Width(), logo->Height(), kFlipNone, kAlphaOffsetNone);
    }
  };
  drawLogo(partnerLogo_, inset);
  // The null test in drawLogo comes too late for these two, because their x is worked out from the
  // logo's own width before the call.
  if (publisherLogo_ != nullptr) drawLogo(publisherLogo_, width - inset - publisherLogo_->Width());
  if (developerLogo_ != nullptr) drawLogo(developerLogo_, (width - developerLogo_->Width()) / 2);

  CFont* font = app_.SmallFont();
  if (greetingShown_ && font != nullptr && greeting_.Length() > 0) {
    font->DrawString(back, greetingX_, greetingY_, greeting_.Text(), 255, 255, 255, app_.UiTextStyle(),
                     kFadeLevelMax);
  }

  // The base class draws the page. It has to come after the background and logos and before the
  // preview, the notice and the whitening, which lie on top of it.
  CWidget::Draw();

  if (stonePreview_ != nullptr) {
    const LayoutMetrics& layout = app_.Layout();
    const int w = stonePreview_->Width();
    const int h = stonePreview_->Height();
    const int x = (width - w) / 2;
    // The top lies two row distances above the greeting's line. With the greeting at 60 and rows
    // at 50 and 70, it is 60 + 2 * (50 - 70) = 20. With rows 30 apart the sum is 0 and is raised
    // to 3, which keeps the frame, two pixels wider than the picture on each side, on the screen.
    const int y = std::max(kPreviewTopMin,
                           layout.Int(kLayoutGreetingY) +
                               2 * (layout.Int(kLayoutStandardRow0) - layout.Int(kLayoutStandardRow1)));
    back->FillRect(x - 1, y - 1, w + 2, h + 2, 80, 80, 80);
    back->DrawRect(x - 1, y - 1, w + 2, h + 2, 50, 50, 50);
    back->DrawRect(x - 2, y - 2, w + 4, h + 4, 0, 0, 0);
    stonePreview_->Draw(back, x, y, w, h, kFlipNone, kAlphaOffsetNone);
  }

  if (noticeCounter_ > 0 && font != nullptr) {
    const int y = app_.GetDisplayKind() == kDisplayKindVga ? kNoticeYVga : kNoticeYQvga;
    // While the counter is above kFadeLevelMax the text has full strength; below that the counter
    // itself is the strength, so the notice fades away as it runs out.
    font->DrawString(back, (width - font->TextWidth(kNotice)) / 2, y, kNotice, 255, 255, 255, kTextBlackHalo,
                     std::min(noticeCounter_, kFadeLevelMax));
  }

  // One whitening at a time, in the same order of precedence as in Tick, so a choice made early
  // does not make the screen jump.
  if (fadeInAlpha_ > 0) {
    WhitenScreen(&app_, fadeInAlpha_);
  } else if (fadeOutAlpha_ > 0) {
    WhitenScreen(&app_, fadeOutAlpha_);
  }
}

bool CMainMenuScreen::OnKey(int action, int down) {
  // A choice made is final: nothing else is taken while the screen fades out.
  if (fadeOutAlpha_ > 0) return true;
  // Keys go straight to the page, and without one they still count as handled.
  if (page_ == nullptr) return true;
  return page_->OnKey(action, down);
}

bool CMainMenuScreen::OnPointer(int x, int y, int type) {
  // A second click during the fade could otherwise replace the command that is waiting to be sent.
  if (fadeOutAlpha_ > 0) return true;
  return CWidget::OnPointer(x, y, type);
}

void CMainMenuScreen::SetRect(int x, int y, int width, int height) { CWidget::SetRect(x, y, width, height); }

// ---------------------------------------------------------------- screen table

CWidget* CreateMainMenuScreen(CGameApp& application, const ScreenArgs&) {
  return new (std::nothrow) CMainMenuScreen(application);
}

// The hooks let the application reach this screen through a plain CWidget. Each one checks the
// class with dynamic_cast, so a call that arrives while another kind of screen is up does nothing,
// and the character hook then reports the character as not taken.
void InstallMainMenu(ScreenHooks& hooks) {
  hooks.classes[kSlotMainMenu] = {CreateMainMenuScreen, nullptr};
  hooks.mainMenuChar = [](CWidget& menu, int character) {
    auto* screen = dynamic_cast<CMainMenuScreen*>(&menu);
    return screen != nullptr && screen->OnChar(character);
  };
  hooks.reopenCreditsPage = [](CWidget& menu) {
    if (auto* screen = dynamic_cast<CMainMenuScreen*>(&menu)) {
      // A newly made menu has already opened its start page in Init, so that page has to go before
      // the credits page is put up.
      screen->ClosePopup();
      screen->OpenCreditsPage();
    }
  };
  hooks.loadStonePreview = [](CWidget& menu) {
    if (auto* screen = dynamic_cast<CMainMenuScreen*>(&menu)) screen->LoadStonePreview();
  };
  hooks.reloadMenuBackground = [](CWidget& menu) {
    if (auto* screen = dynamic_cast<CMainMenuScreen*>(&menu)) screen->ReloadBackground();
  };
}
