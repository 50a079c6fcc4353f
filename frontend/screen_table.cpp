/*
 * Connects the screens, board menus, script popups and sound calls to the game by writing function
 * pointers into shared hook tables. Some slots are filled directly here, while the Install
 * functions receive a table or find their own. Nothing is created at this point; the entries are
 * functions to be called later.
 */
#include "frontend/screen_table.h"

#include "frontend/board_menus.h"
#include "frontend/credits_screen.h"
#include "frontend/cutscene_screen.h"
#include "frontend/help_screen.h"
#include "frontend/high_score_screen.h"
#include "frontend/level_selector.h"
#include "frontend/loading_screen.h"
#include "frontend/main_menu.h"
#include "frontend/well_done_screen.h"
#include "frontend/world_map_cutscene.h"
#include "frontend/world_map_screen.h"
#include "game/app/game_app.h"
#include "game/app/game_settings.h"
#include "game/app/screen_switcher.h"
#include "game/play/action_screen.h"
#include "game/play/game_screen.h"
#include "game/play/pattern_stage.h"
#include "game/play/script_popup.h"
#include "game/play/script_wrap.h"

void InstallScreens() {
  ScreenHooks& hooks = InstalledScreenHooks();
  // The references lead to the shared tables themselves, so each assignment takes effect at once.
  // Of the slots filled directly here, only the credits have a second function besides the one
  // that creates the screen.
  hooks.classes[kSlotLoading] = {CreateLoadingScreen, nullptr};
  hooks.classes[kSlotHighScores] = {CreateHighScoreScreen, nullptr};
  hooks.classes[kSlotCredits] = {CreateCreditsScreen, SetUpCreditsScreen};
  hooks.classes[kSlotHelp] = {CreateHelpScreen, nullptr};
  hooks.classes[kSlotWellDone] = {CreateWellDoneScreen, nullptr};
  InstallMainMenu(hooks);
  InstallQuestBoardScreen(hooks);
  InstallPatternStageScreen(hooks);
  InstallCutscenes(hooks);
  InstallLevelSelector(hooks);
  InstallWorldMapCutscenes();
  InstallWorldMap(hooks);
  InstallScriptPopups(InstalledBoardScreenHooks());
  // The boards and the script players play through the application.
  InstalledBoardScreenHooks().playMusic = [](CGameApp& app, int track) { app.PlayMusic(track); };
  ScriptSoundHooks& sounds = InstalledScriptSoundHooks();
  sounds.playMusic = [](CGameApp& app, int order) { app.PlayMusic(order); };
  sounds.playSpeech = [](CGameApp& app, const CString& file) { app.PlaySpeech(file); };
  sounds.stopSpeech = [](CGameApp& app) { app.StopSpeech(); };
  InstallBoardMenus(InstalledBoardScreenHooks(), InstalledOptionControlHooks());
  InstallActionBoardScreen(hooks);
}
