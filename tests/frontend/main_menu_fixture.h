// The real game on a chosen panel with the program's screen table and the generated
// archives, opened on its main menu, and input delivered as the frame loop delivers it:
// raw key codes mapped by the application, and stylus points on the panel (turned back
// from the logical picture where the panel plays turned).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "frontend/main_menu.h"
#include "frontend/onscreen_keyboard.h"
#include "frontend/screen_table.h"
#include "game/app/game_options.h"
#include "game/app/game_settings.h"
#include "game/play/game_screen.h"
#include "tests/frontend/real_game_fixture.h"

struct MenuPanel {
  const char* name;
  int width, height;
  int kind;
};

// One panel of every display kind, the turned one among them.
constexpr MenuPanel kMenuPanels[] = {
    {"640 x 480", 640, 480, kDisplayKindVga},    {"240 x 320 played turned", 240, 320, kDisplayKindQvga},
    {"320 x 320", 320, 320, kDisplayKindPalm},   {"240 x 240", 240, 240, kDisplayKindSquare},
    {"176 x 220", 176, 220, kDisplayKindSmall},
};

enum class Drive { kStylus, kKeys };

constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;
constexpr int kKeySelect = 0x0D;

class MainMenuFixture : public RealGameFixture {
 protected:
  void SetUp() override {
    RealGameFixture::SetUp();
    ResetBoardScreenHooks();
    ResetOptionControlHooks();
    InstallScreens();
    // Nothing loads by itself: the tests open the main menu.
    InstalledScreenHooks().classes[kSlotLoading] = {
        [](CGameApp& app, const ScreenArgs&) -> CWidget* { return new CWidget(&app, &app); }, nullptr};
  }
  void TearDown() override {
    RealGameFixture::TearDown();
    ResetBoardScreenHooks();
    ResetOptionControlHooks();
  }

  // The options as a case wants them: n profiles "P0".."Pn-1", the given one current.
  void SetProfiles(int count, int current) {
    CGameOptions& options = *App()->GameOptions();
    options.profileCount_ = 0;
    options.currentProfile_ = CGameOptions::kNoProfile;
    for (int i = 0; i < count; ++i) {
      const int slot = options.AddProfile();
      std::snprintf(options.profiles_[slot].name_, CProfile::kNameSize, "P%d", slot);
    }
    options.currentProfile_ = count > 0 ? current : CGameOptions::kNoProfile;
  }

  // A fresh main menu through the application's command, faded in.
  bool OpenMenu() {
    App()->OnCommand(App(), kAppCmdMainMenu, 0, 0);
    if (Menu() == nullptr) return false;
    for (int i = 0; i < 12 && Menu()->FadeInAlpha() > 0; ++i) App()->Frame();
    return Menu()->FadeInAlpha() == 0;
  }

  CMainMenuScreen* Menu() { return dynamic_cast<CMainMenuScreen*>(App()->Screen(kSlotMainMenu)); }
  CGameMenuPage* Page() { return Menu() != nullptr ? Menu()->Page() : nullptr; }
  bool PageHas(int id) { return Page() != nullptr && Page()->FindChildById(id) != nullptr; }
  CButton* Button(int id) { return Page() != nullptr ? dynamic_cast<CButton*>(Page()->FindChildById(id)) : nullptr; }
  std::string Caption(int id) {
    CButton* button = Button(id);
    return button != nullptr ? button->Caption().Text() : "?";
  }
  COnScreenKeyboard* Keyboard() {
    return Page() != nullptr ? dynamic_cast<COnScreenKeyboard*>(Page()->FindChildById(kItemNameKeyboard)) : nullptr;
  }
  int FocusId() { return Page() != nullptr && Page()->GetFocus() != nullptr ? Page()->GetFocus()->GetId() : -1; }

  // A raw key as the shell passes it on.
  void Key(int code, int down) {
    App()->lastRawKeyCode_ = code;
    App()->OnKey(App()->MapKey(code), down);
  }
  void Press(int code) {
    Key(code, 1);
    Key(code, 0);
  }
  // A logical point of the picture on the panel.
  void Pointer(int lx, int ly, int type) {
    int x = 0;
    int y = 0;
    DisplayPoint(*App(), lx, ly, &x, &y);
    App()->OnPointer(x, y, type);
  }
  void Tap(CWidget* widget) {
    ASSERT_NE(widget, nullptr);
    const WidgetRect r = widget->GetRect();
    const WidgetSize s = widget->GetSize();
    Pointer(r.x + s.width / 2, r.y + s.height / 2, kPointerDown);
    Pointer(r.x + s.width / 2, r.y + s.height / 2, kPointerUp);
  }
  // Walks the focus down to the row and selects it; false when the row cannot be reached.
  bool SelectByKeys(int id) {
    for (int step = 0; step < 48 && FocusId() != id; ++step) Press(kKeyDown);
    if (FocusId() != id) return false;
    Press(kKeySelect);
    return true;
  }
  // Clicks the row of the open page by the stylus or by the keys.
  void Choose(int id, Drive drive) {
    ASSERT_TRUE(PageHas(id)) << "row " << id << " is not on the page";
    if (drive == Drive::kStylus) {
      Tap(Page()->FindChildById(id));
    } else {
      ASSERT_TRUE(SelectByKeys(id)) << "row " << id << " cannot be reached by the keys";
    }
  }
  // Types a name: letter keys tapped, or characters from the hardware keyboard.
  void Type(const char* text, Drive drive) {
    for (const char* c = text; *c != 0; ++c) {
      if (drive == Drive::kKeys) {
        App()->OnChar(*c);
        continue;
      }
      COnScreenKeyboard* keyboard = Keyboard();
      ASSERT_NE(keyboard, nullptr);
      const int index = *c == ' ' ? COnScreenKeyboard::kSpaceIndex : (*c | 0x20) - 'a';
      Tap(keyboard->Key(index));
    }
  }

  std::filesystem::path OptionsFile() {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.Path())) {
      if (entry.path().filename() == "global.opt") return entry.path();
    }
    return {};
  }
  void RemoveOptionsFile() {
    const std::filesystem::path file = OptionsFile();
    if (!file.empty()) std::filesystem::remove(file);
  }
  bool OptionsSaved() { return !OptionsFile().empty(); }
};
