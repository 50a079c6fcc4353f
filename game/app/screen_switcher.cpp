// The application's command switch and its screen switchers.
#include "game/app/screen_switcher.h"

#include <cstdio>

#include "engine/graphics/surface.h"
#include "engine/platform/shell.h"
#include "engine/ui/widget.h"
#include "game/app/game_app.h"
#include "host/config.h"

namespace {

// What the player sees when the game has no screen left to show.
constexpr char16_t kNoScreenMessage[] = u"The game could not open its next screen and has to close.";
constexpr int kQuitRequest = 2;
// Levels 5, 10, 15 and so on are pattern stages; the others use the quest board.
constexpr int kStagesPerPatternStage = 5;
constexpr int kStagesPerActionWorld = 26;

// Scene numbers of the two cut-scene chains: 1-2-3 before the first stage and 13-14
// after the last.
bool HasNextInChain(int n) { return n == 1 || n == 2 || n == 13; }
// The first scene of a chain, 1 or 13, has none before it.
bool HasPreviousInChain(int n) { return n == 2 || n == 3 || n == 14; }
constexpr int kFinalSceneOne = 13;
constexpr int kFinalSceneTwo = 14;
constexpr int kFirstScene = 1;

ScreenHooks& Hooks() {
  // Built on the first call, so hooks can be installed even by code that runs before main.
  static ScreenHooks hooks;
  return hooks;
}

}  // namespace

ScreenHooks& InstalledScreenHooks() { return Hooks(); }

// Assigns over the same object, so references from InstalledScreenHooks stay valid and see the
// cleared hooks.
void ResetScreenHooks() { Hooks() = ScreenHooks(); }

const char* ScreenSlotName(int slot) {
  // Indexed by slot number, so the order must follow ScreenSlot.
  static const char* const kNames[kScreenSlotCount] = {
      "quest board", "pattern stage", "loading screen", "main menu",       "level selector", "world map",
      "high scores", "credits",       "help screen",    "action board",    "well-done screen", "cut-scene",
  };
  return slot >= 0 && slot < kScreenSlotCount ? kNames[slot] : "screen";
}

void DeleteScreen(CWidget*& screen) {
  if (screen == nullptr) return;
  // The parent must let go first, or it would keep a pointer to a deleted child.
  if (CWidget* parent = screen->GetParent()) parent->RemoveChild(screen);
  delete screen;
  screen = nullptr;
}

// ---------------------------------------------------------------- commands

bool CGameApp::OnCommand(CWidget*, int command, int p1, int p2) {
  // Commands lead to others by calling OnCommand directly, so a whole chain has run when the first
  // call returns. Most of them destroy the current screen on the way, so a screen that sends one
  // must not use its own members afterwards. True means the command was known, not that its screen
  // opened.
  switch (command) {
    case kCmdButtonClicked:
      return true;  // a click no screen took
    case kAppCmdQuestRun:
      // 0 starts a new run and lets the player choose, 2 goes straight to the current run's stage,
      // and other values open the selector without resetting the run.
      if (p1 == 0) {
        NewRun(kRunModeQuest);
        Switched(ShowLevelSelect(1), kSlotLevelSelect);
      } else if (p1 == 2) {
        OnCommand(this, kAppCmdPlayStage, 0, 0);
      } else {
        Switched(ShowLevelSelect(0), kSlotLevelSelect);
      }
      return true;
    case kAppCmdStartStage: {
      const ScreenHooks& hooks = InstalledScreenHooks();
      // Without the hook the scene is 0, which leads straight to the stage.
      const int scene = hooks.cutsceneForStage != nullptr ? hooks.cutsceneForStage(run_.level) : 0;
      // A stage the player picked skips its scene, except the opening one.
      if (scene == 0 || (p1 != 0 && scene != kFirstScene)) {
        OnCommand(this, kAppCmdPlayStage, 0, 0);
      } else {
        OnCommand(this, kAppCmdCutscene, scene, 0);
      }
      return true;
    }
    case kAppCmdLoaded: {
      // The testing aids --warp and --warp-action: straight into a Quest stage or an
      // Action level, through the usual commands.
      const host::HostConfig& config = host::Config();
      // Resuming wins over warping when both are set.
      if (config.resumeMode >= 0) {
        // The testing aid --resume: the main menu's continue item.
        OnCommand(this, config.resumeMode == kRunModeAction ? kAppCmdResumeAction : kAppCmdResumeQuest, 0, 0);
      } else if (config.warpWorld > 0 && config.warpAction) {
        NewRun(kRunModeAction);
        // World 2, stage 3 is level 26 + 3 = 29. This must follow NewRun, which sets the level to
        // 1.
        run_.level = (config.warpWorld - 1) * kStagesPerActionWorld + config.warpStage;
        // The 1 keeps kAppCmdActionRun from starting another new run, which would lose the level
        // just set.
        OnCommand(this, kAppCmdActionRun, 1, 0);
      } else if (config.warpWorld > 0) {
        NewRun(kRunModeQuest);
        // World 2, stage 5 is level 25 + 5 = 30, which kAppCmdPlayStage opens as a pattern stage.
        run_.level = (config.warpWorld - 1) * 25 + config.warpStage;
        OnCommand(this, kAppCmdPlayStage, 0, 0);
      } else {
        OnCommand(this, kAppCmdMainMenu, 0, 0);
      }
      return true;
    }
    case kAppCmdMainMenu:
      Switched(ShowMainMenu(), kSlotMainMenu);
      return true;
    case kAppCmdPlayStage:
      if (run_.level % kStagesPerPatternStage != 0) {
        Switched(ShowQuestBoard(), kSlotQuestBoard);
      } else {
        Switched(ShowPatternStage(), kSlotPatternStage);
      }
      return true;
    case kAppCmdWorldMap:
      Switched(ShowWorldMap(), kSlotWorldMap);
      return true;
    case kAppCmdHighScores:
      Switched(ShowHighScores(p1 > 0 ? 1 : 0), kSlotHighScores);
      return true;
    case kAppCmdBackToCredits: {
      const ScreenHooks& hooks = InstalledScreenHooks();
      // The menu's slot is null after a failed switch, so the hook may only run when Switched
      // returns true.
      if (Switched(ShowMainMenu(), kSlotMainMenu) && hooks.reopenCreditsPage != nullptr) {
        hooks.reopenCreditsPage(*screens_[kSlotMainMenu]);
      }
      return true;
    }
    case kAppCmdCredits:
      Switched(ShowCredits(p1), kSlotCredits);
      return true;
    case kAppCmdHelp:
      Switched(ShowHelp(), kSlotHelp);
      return true;
    case kAppCmdNewQuest:
      OnCommand(this, kAppCmdQuestRun, 0, 0);
      return true;
    case kAppCmdResumeQuest:
    case kAppCmdResumeAction:
      // A run that cannot be resumed must not leave the player on a white screen.
      if (!Resume(command == kAppCmdResumeAction ? kRunModeAction : kRunModeQuest)) {
        Switched(ShowMainMenu(), kSlotMainMenu);
      }
      return true;
    case kAppCmdNewAction:
      OnCommand(this, kAppCmdActionRun, 0, 0);
      return true;
    case kAppCmdActionRun:
      // Any other value keeps the run as it stands, which the warp above relies on.
      if (p1 == 0) NewRun(kRunModeAction);
      Switched(ShowActionBoard(), kSlotActionBoard);
      return true;
    case kAppCmdWellDone:
      Switched(ShowWellDone(), kSlotWellDone);
      return true;
    case kAppCmdCutscene:
      // A scene that cannot be shown (a picture missing) is passed over as if it had
      // ended, so the story goes on to the stage instead of leaving the player nowhere.
      if (!ShowCutscene(p1)) OnCommand(this, kAppCmdCutsceneEnd, p1, 0);
      return true;
    case kAppCmdCutsceneNext:
      // Scene 1 leads to 2 and 2 to 3, while 3 has no successor and ends the chain.
      if (HasNextInChain(p1)) {
        OnCommand(this, kAppCmdCutscene, p1 + 1, 0);
      } else {
        OnCommand(this, kAppCmdCutsceneEnd, p1, p2);
      }
      return true;
    case kAppCmdCutscenePrevious:
      // At the start of a chain the same scene is opened again.
      OnCommand(this, kAppCmdCutscene, HasPreviousInChain(p1) ? p1 - 1 : p1, 0);
      return true;
    case kAppCmdCutsceneEnd:
      if (p1 == kFinalSceneTwo) {
        OnCommand(this, kAppCmdHighScores, 0, 0);
      } else if (p1 == kFinalSceneOne) {
        OnCommand(this, kAppCmdCutsceneNext, kFinalSceneOne, p2);
      } else {
        OnCommand(this, kAppCmdPlayStage, 0, 0);
      }
      return true;
    default:
      return false;
  }
}

// Returns the outcome of the requested switch, so it is false even when the main menu has taken
// over.
bool CGameApp::Switched(bool ok, ScreenSlot slot) {
  if (!ok) RecoverFromFailedSwitch(slot);
  return ok;
}

// A failed switch leaves no screen, and the small display has no close box to quit
// with: the main menu takes over, and when even that fails the game says so and ends.
void CGameApp::RecoverFromFailedSwitch(ScreenSlot failed) {
  // Calls ShowMainMenu directly, since going through Switched would come back here on failure. A
  // menu that has just failed is not tried again.
  if (failed != kSlotMainMenu && ShowMainMenu()) return;
  std::fprintf(stderr, "quorl: no screen can be shown; the game ends\n");
  ShowMessageBox(kNoScreenMessage);
  RequestExit(kQuitRequest);
  EndWithError();
}

// Callers that want another level set it after this call.
void CGameApp::NewRun(int mode) {
  run_.mode = mode;
  run_.level = 1;
  run_.score = 0;
  run_.lives = kRunLives;
  run_.rank = 0;
}

// ---------------------------------------------------------------- switchers

CWidget* CGameApp::Screen(int slot) const {
  return slot >= 0 && slot < kScreenSlotCount ? screens_[slot] : nullptr;
}

void CGameApp::DestroyScreens() {
  // The loop variable is a reference, so DeleteScreen clears the slots themselves and calling this
  // twice does no harm.
  for (CWidget*& screen : screens_) DeleteScreen(screen);
}

bool CGameApp::SwitchTo(ScreenSlot slot, const ScreenArgs& args) {
  // The old screen goes before the new one is made, so a failure below leaves no screen at all.
  // Callers pass the result to Switched for that reason. The slot is used as an index unchecked
  // and must be a real one.
  DestroyScreens();
  const ScreenClass& screenClass = InstalledScreenHooks().classes[slot];
  CWidget* screen = screenClass.create != nullptr ? screenClass.create(*this, args) : nullptr;
  if (screen == nullptr) {
    std::fprintf(stderr, "quorl: the %s could not be made\n", ScreenSlotName(slot));
    return false;
  }
  // Stored before setUp and Init, so Screen already finds the new screen while they run.
  screens_[slot] = screen;
  if (screenClass.setUp != nullptr) screenClass.setUp(*screen, args);
  if (!screen->Init()) {
    std::fprintf(stderr, "quorl: the %s could not be started\n", ScreenSlotName(slot));
    // Deletes through the slot, so that it does not keep the dead pointer.
    DeleteScreen(screens_[slot]);
    return false;
  }
  // Without a back buffer the screen gets an empty rectangle.
  const int width = backBuffer_ != nullptr ? backBuffer_->Width() : 0;
  const int height = backBuffer_ != nullptr ? backBuffer_->Height() : 0;
  screen->SetRect(0, 0, width, height);
  return true;
}

bool CGameApp::ShowQuestBoard() {
  ScreenArgs args;
  // Taken from the run, so run_.level must be set before the switch.
  args.level = run_.level;
  return SwitchTo(kSlotQuestBoard, args);
}

bool CGameApp::ShowPatternStage() {
  ScreenArgs args;
  args.level = run_.level;
  return SwitchTo(kSlotPatternStage, args);
}

bool CGameApp::ShowLoadingScreen() { return SwitchTo(kSlotLoading, ScreenArgs()); }

bool CGameApp::ShowMainMenu() { return SwitchTo(kSlotMainMenu, ScreenArgs()); }

bool CGameApp::ShowLevelSelect(int choose) {
  // Also kept in the application, where it outlives the arguments.
  levelSelectChoose_ = choose;
  ScreenArgs args;
  args.choose = choose;
  return SwitchTo(kSlotLevelSelect, args);
}

bool CGameApp::ShowWorldMap() {
  ScreenArgs args;
  args.level = run_.level;
  return SwitchTo(kSlotWorldMap, args);
}

bool CGameApp::ShowHighScores(int table) {
  ScreenArgs args;
  args.table = table;
  return SwitchTo(kSlotHighScores, args);
}

bool CGameApp::ShowCredits(int page) {
  ScreenArgs args;
  args.page = page;
  return SwitchTo(kSlotCredits, args);
}

bool CGameApp::ShowHelp() { return SwitchTo(kSlotHelp, ScreenArgs()); }

bool CGameApp::ShowActionBoard() {
  ScreenArgs args;
  args.level = run_.level;
  return SwitchTo(kSlotActionBoard, args);
}

bool CGameApp::ShowWellDone() { return SwitchTo(kSlotWellDone, ScreenArgs()); }

bool CGameApp::ShowCutscene(int number) {
  // The old screen is gone even if no scene can be made, so the caller must go on to another
  // screen after false.
  DestroyScreens();
  const ScreenHooks& hooks = InstalledScreenHooks();
  CString script;
  if (hooks.cutsceneFileName != nullptr) hooks.cutsceneFileName(number, script);
  // Covers both a missing hook and a number for which the hook sets no name.
  if (script.Length() == 0) {
    std::fprintf(stderr, "quorl: there is no cut-scene %d\n", number);
    return false;
  }
  // Unlike SwitchTo, nothing here calls Init or SetRect, so any such preparation is left to the
  // hook.
  CWidget* screen = hooks.createCutscene != nullptr ? hooks.createCutscene(*this, script, number) : nullptr;
  if (screen == nullptr) {
    std::fprintf(stderr, "quorl: cut-scene %d (%s) could not be started\n", number, script.Text());
    return false;
  }
  screens_[kSlotCutscene] = screen;
  return true;
}
