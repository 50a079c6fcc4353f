/*
 * Connects the boards and the option handlers to the front end by storing callbacks in their hook
 * structures, so callers need only the hooks. InstallBoardMenus must run before those hooks are
 * used.
 */
#include "frontend/board_menus.h"

#include "engine/ui/controls.h"
#include "frontend/game_menu_page.h"
#include "frontend/menu_tables.h"
#include "game/app/game_settings.h"
#include "game/play/game_screen.h"

namespace {

// Buttons and sliders both carry a caption; any other widget has none to set.
void SetControlCaption(CWidget& control, const CString& text) {
  if (auto* button = dynamic_cast<CButton*>(&control)) {
    button->SetCaption(text);
  } else if (auto* slider = dynamic_cast<CSliderBase*>(&control)) {
    slider->SetCaption(text);
  }
}

void SetSliderRange(CWidget& control, int maximum, int step, int value) {
  auto* slider = dynamic_cast<CSliderBase*>(&control);
  if (slider == nullptr) return;
  // The value comes last, when its new maximum and step are already in place.
  slider->SetMax(maximum);
  slider->SetStep(step);
  slider->SetValue(value);
}

}  // namespace

CWidget* CreateBoardMenuPage(CGameApp&, CWidget& board, int table) {
  // Any table value other than kBoardAudioPage selects the pause page.
  return CGameMenuPage::Create(&board, table == kBoardAudioPage ? AudioPageTable : PausePageTable);
}

void InstallBoardMenus(BoardScreenHooks& boards, OptionControlHooks& options) {
  boards.createMenuPage = CreateBoardMenuPage;
  options.setCaption = SetControlCaption;
  options.setSliderRange = SetSliderRange;
}
