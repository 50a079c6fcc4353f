// The game's menu tables: every pop-up page of the game is one of these, built by
// CGameMenuPage. Coordinates are layout indices, captions language string numbers.
#pragma once

#include <cstddef>

#include "engine/ui/menu_page.h"

// The widget a row becomes (a record's kind field).
enum MenuWidgetKind : int {
  kMenuLongButton = 0,
  kMenuMediumButton = 1,
  kMenuShortButton = 2,
  kMenuKeyboard = 3,
  kMenuTextBox = 4,
  kMenuSlider = 5,
  kMenuImageLabel = 6,
};

// Flag bits the game's pages read, beside the engine's right-edge bit.
constexpr int kMenuFlagLeftSoftKey = 2;
constexpr int kMenuFlagRightSoftKey = 4;
constexpr int kMenuFlagHighlighted = 8;

// A table and its length, so that no reader can run past its array.
struct MenuTable {
  const MenuTableRecord* rows;
  int length;
  const char* name;
};

// True when the table ends with its end row within its array, holds at most 32 rows,
// no id twice and only the kinds above.
bool IsValidMenuTable(const MenuTable& table);

extern const MenuTable MainPageTable;
extern const MenuTable ProfilesPageTable;
extern const MenuTable FirstProfilePageTable;
extern const MenuTable NewProfileNamePageTable;
extern const MenuTable ProfileNamePageTable;
extern const MenuTable DeleteProfilePageTable;
extern const MenuTable MorePageTable;
extern const MenuTable KeysPageTable;
extern const MenuTable OptionsPageTable;
extern const MenuTable OptionsOrientationPageTable;
extern const MenuTable CreditsPageTable;
extern const MenuTable CreditsSmallPageTable;
extern const MenuTable AudioPageTable;
extern const MenuTable PausePageTable;
extern const MenuTable ScoreResetPageTable;
extern const MenuTable PlayBothSavesPageTable;
extern const MenuTable PlayActionSavePageTable;
extern const MenuTable PlayQuestSavePageTable;
extern const MenuTable PlayNoSavePageTable;

// Every table above, for the checks.
const MenuTable* const* AllMenuTables(int* count);

// Ids of the rows the screens act on.
enum MenuItemId : int {
  kItemHeading = 101,
  kItemLetterKeysFirst = 117,
  kItemSpaceKey = 143,
  kItemDeleteChar = 144,
  kItemSoundSwitch = 145,
  kItemSoundVolume = 146,
  kItemMusicSwitch = 147,
  kItemMusicVolume = 148,
  kItemContinue = 151,
  kItemMainMenu = 152,
  kItemAudioPage = 153,
  kItemNameKeyboard = 178,
  kItemLetterCase = 179,
  kItemMuteAll = 187,
  kItemStoneBrightness = 202,
  kItemBackgroundBrightness = 203,
  kItemOrientation = 205,
  kItemAudioBack = 211,
};
