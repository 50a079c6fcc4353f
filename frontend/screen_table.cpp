#include "frontend/screen_table.h"

#include "frontend/cutscene_screen.h"
#include "frontend/loading_screen.h"
#include "game/app/game_app.h"
#include "game/app/screen_switcher.h"
#include "game/play/game_screen.h"
#include "game/play/script_popup.h"

void InstallScreens() {
  ScreenHooks& hooks = InstalledScreenHooks();
  hooks.classes[kSlotLoading] = {CreateLoadingScreen, nullptr};
  InstallQuestBoardScreen(hooks);
  InstallCutscenes(hooks);
  InstallScriptPopups(InstalledBoardScreenHooks());
  InstalledBoardScreenHooks().playMusic = [](CGameApp& app, int track) { app.PlayMusic(track); };
}
