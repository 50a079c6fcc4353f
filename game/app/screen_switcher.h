// The screen state machine: the application commands, the screen slots and the table
// through which the layers that own the screen classes make their screens.
//
// The application never names a screen class. Each slot has a maker that the owning
// layer installs before the application starts; a slot without one cannot be shown,
// which the application treats like any other failed switch.
#pragma once

#include <cstdint>

#include "engine/io/string.h"

class CGameApp;
class CWidget;

// The commands with which screens ask the application for a screen change.
enum AppCommand : int {
  kAppCmdQuestRun = 1000,        // p1 0 new Quest run, 1 continue, 2 replay the stage
  kAppCmdStartStage = 1001,      // p1 non-zero: the player picked the stage
  kAppCmdLoaded = 1002,
  kAppCmdMainMenu = 1003,
  kAppCmdPlayStage = 1004,
  kAppCmdWorldMap = 1005,
  kAppCmdHighScores = 1009,      // p1 > 0: the Action table first
  kAppCmdBackToCredits = 1010,
  kAppCmdCredits = 1011,         // p1 page 0..2
  kAppCmdHelp = 1012,
  kAppCmdNewQuest = 1013,
  kAppCmdResumeQuest = 1014,
  kAppCmdNewAction = 1018,
  kAppCmdResumeAction = 1019,
  kAppCmdActionRun = 1022,       // p1 0 new Action run, 1 next level, 2 replay
  kAppCmdWellDone = 1023,
  kAppCmdPopupClosed = 1024,     // script pop-up to its board; not the application's
  kAppCmdCutscene = 1025,        // p1 cut-scene number
  kAppCmdCutsceneNext = 1026,    // p1 number, p2 passed on
  kAppCmdCutscenePrevious = 1027,
  kAppCmdCutsceneEnd = 1028,
};

// One owning pointer per screen class, in the order the application empties them.
enum ScreenSlot : int {
  kSlotQuestBoard = 0,
  kSlotPatternStage,
  kSlotLoading,
  kSlotMainMenu,
  kSlotLevelSelect,
  kSlotWorldMap,
  kSlotHighScores,
  kSlotCredits,
  kSlotHelp,
  kSlotActionBoard,
  kSlotWellDone,
  kSlotCutscene,
  kScreenSlotCount,
};

// What a screen is made and set up with; each slot reads its own fields.
struct ScreenArgs {
  std::int32_t level = 0;   // boards, pattern stage, world map: the run's level
  std::int32_t choose = 0;  // level selector: the player chooses the stage
  std::int32_t table = 0;   // high scores: 1 shows the Action table first
  std::int32_t page = 0;    // credits: 0..2
};

struct ScreenClass {
  // A new screen constructed with the application as its owner (which makes it the
  // application's focused child); null when memory is short.
  CWidget* (*create)(CGameApp& app, const ScreenArgs& args) = nullptr;
  // The set-up between construction and Init (SetLevel, the credits page); may be null.
  void (*setUp)(CWidget& screen, const ScreenArgs& args) = nullptr;
  // The screen's part of the application's auto-save (boards, pattern stage, level
  // selector); null: the world map saves its resume type, any other screen nothing.
  bool (*autoSave)(CGameApp& app, CWidget& screen) = nullptr;
  // Reads the saved state back over the screen that Init made (boards, pattern stage).
  bool (*restoreAutoSave)(CGameApp& app, CWidget& screen) = nullptr;
};

struct ScreenHooks {
  ScreenClass classes[kScreenSlotCount];

  // Cut-scenes: the scene before a Quest level (0 none), the script of a scene (empty
  // for a number without one), and the factory that makes, initialises and places the
  // screen of a scene (null when it fails).
  int (*cutsceneForStage)(int level) = nullptr;
  void (*cutsceneFileName)(int number, CString& out) = nullptr;
  CWidget* (*createCutscene)(CGameApp& app, const CString& script, int number) = nullptr;

  // The quest board, the action board and the pattern stage: their in-game menu and
  // whether an overlay (menu, pop-up) is open.
  void (*openMenuIfClosed)(CWidget& screen, ScreenSlot slot) = nullptr;
  bool (*toggleMenu)(CWidget& screen, ScreenSlot slot) = nullptr;
  bool (*noOverlayOpen)(CWidget& screen, ScreenSlot slot) = nullptr;

  // The main menu: typed characters for its keyboard, and closing its page to open
  // the credits page again.
  bool (*mainMenuChar)(CWidget& menu, int character) = nullptr;
  void (*reopenCreditsPage)(CWidget& menu) = nullptr;
  // The main menu's stone preview and background loaded again at the brightness the
  // display page has just set.
  void (*loadStonePreview)(CWidget& menu) = nullptr;
  void (*reloadMenuBackground)(CWidget& menu) = nullptr;
};

// The one table, filled before the application is made.
ScreenHooks& InstalledScreenHooks();
// Every hook back to none (tests).
void ResetScreenHooks();

// A short name of the slot's screen for maintainers' messages.
const char* ScreenSlotName(int slot);

// Detaches the screen from its parent, deletes it and clears the pointer.
void DeleteScreen(CWidget*& screen);
