// The screen between games: a background, three logos along the bottom, a greeting for
// the current player and one pop-up page at a time. Its pages move between each other,
// look after the player profiles and the options, and ask the application for games,
// high scores, help and credits.
#pragma once

#include <cstdint>

#include "engine/io/string.h"
#include "engine/ui/widget.h"
#include "game/app/screen_switcher.h"

class CGameApp;
class CGameMenuPage;
class COnScreenKeyboard;
class CProfile;
class CSurface;
struct MenuTable;

class CMainMenuScreen : public CWidget {
 public:
  static constexpr int kFadeStep = 24;
  static constexpr int kNoticeTicks = 354;
  static constexpr int kNoticeStep = 4;

  explicit CMainMenuScreen(CGameApp& application);
  ~CMainMenuScreen() override;

  bool Init() override;
  void Tick() override;
  void Draw() override;
  bool OnKey(int action, int down) override;
  bool OnPointer(int x, int y, int type) override;
  void SetRect(int x, int y, int width, int height) override;
  bool OnCommand(CWidget* sender, int command, int p1, int p2) override;

  // The page openers; the open page must be closed first. False when the page cannot
  // be made, which leaves the screen without one.
  bool OpenMainPage();
  bool OpenProfilesPage();
  bool OpenNewProfilePage();
  bool OpenNameEditPage(int slot);
  bool OpenDeleteConfirm(int slot);
  bool OpenMorePage();
  bool OpenOptionsPage();
  bool OpenCreditsPage();
  bool OpenAudioPage();
  bool OpenKeyConfig();
  bool OpenPlayPage();
  // The main page, or the first-profile page while there is no profile.
  bool OpenStartPage();

  void ClosePopup();
  void UpdateGreeting();
  // A character typed on a hardware keyboard, for the name-entry keyboard.
  bool OnChar(int character);
  void ReloadBackground();
  void LoadStonePreview();
  void FreeStonePreview();
  // A piece of menu music, 3 to 6, other than the one playing.
  int PickMusicSection();

  CGameMenuPage* Page() const { return page_; }
  CSurface* StonePreview() const { return stonePreview_; }
  int FadeInAlpha() const { return fadeInAlpha_; }
  int FadeOutAlpha() const { return fadeOutAlpha_; }
  bool GreetingShown() const { return greetingShown_; }
  const CString& Greeting() const { return greeting_; }
  int GreetingX() const { return greetingX_; }
  int GreetingY() const { return greetingY_; }
  int NoticeCounter() const { return noticeCounter_; }

 private:
  bool OnButton(int id);
  bool OnSlider(int id, int value);
  bool OpenPage(const MenuTable& table);
  // Stores the command for the application and starts the fade-out.
  void Start(int command, int p1);
  COnScreenKeyboard* Keyboard() const;
  // Button 180, where the page has it, is enabled exactly while a name is typed.
  void UpdateCreateButton();
  CProfile* CurrentProfile() const;
  int ProfileCount() const;
  void SaveOptionsFile();
  CString Text(int number) const;
  CSurface* LoadPicture(const char* name);

  CGameApp& app_;
  CSurface* background_ = nullptr;
  CSurface* stonePreview_ = nullptr;
  CGameMenuPage* page_ = nullptr;
  CSurface* publisherLogo_ = nullptr;
  CSurface* partnerLogo_ = nullptr;
  CSurface* developerLogo_ = nullptr;
  std::int32_t fadeInAlpha_ = 255;
  std::int32_t fadeOutAlpha_ = 0;
  bool greetingShown_ = true;
  CString greeting_;
  std::int32_t greetingX_ = 0;
  std::int32_t greetingY_ = 0;
  std::int32_t noticeCounter_ = 0;
};

// The screen class of the main-menu slot and its hooks (typed characters, the credits
// page reopened, the display page's pictures).
CWidget* CreateMainMenuScreen(CGameApp& application, const ScreenArgs& args);
void InstallMainMenu(ScreenHooks& hooks);
