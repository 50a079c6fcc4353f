/*
 * Holds the rows of the game's pop-up pages as compile-time arrays and publishes each one as a
 * table with its length and name. Row builds an ordinary record, a shared end record closes each
 * array, and Table measures the array so that readers know where it stops. AllMenuTables hands out
 * the whole set, and IsValidMenuTable checks one table's structure. The rows are constant data, so
 * nothing has to be set up before they are read.
 */
#include "frontend/menu_tables.h"

namespace {

constexpr int C = kMenuCentred;
constexpr int kNone = kMenuNoText;
constexpr int kLong = kMenuLongButton;
constexpr int kShort = kMenuShortButton;
constexpr int kKeys = kMenuKeyboard;
constexpr int kText = kMenuTextBox;
constexpr int kSlider = kMenuSlider;
constexpr int kPlate = kMenuImageLabel;

// Fills the sixth field with kMenuNoText, so a row written through this helper never sets it.
// Flags default to 0; only the credits text boxes pass one.
constexpr MenuTableRecord Row(int id, int x, int y, int kind, int caption, int flags = 0) {
  return {id, x, y, kind, caption, kMenuNoText, flags};
}
// All fields but the id are zero, and 0 is also the kind of a long button, so a reader must test
// the id before it looks at the kind.
constexpr MenuTableRecord kEnd = {kMenuTableEnd, 0, 0, 0, 0, 0, 0};

// N is deduced from the array and counts the end row: kMain has six buttons and gets length 7. The
// result only points at the rows, so the array must have static storage, as those here do.
template <std::size_t N>
constexpr MenuTable Table(const MenuTableRecord (&rows)[N], const char* name) {
  return {rows, static_cast<int>(N), name};
}

constexpr MenuTableRecord kMain[] = {
    Row(154, C, 109, kLong, 4), Row(155, C, 110, kLong, 5), Row(156, C, 111, kLong, 6),
    Row(158, C, 112, kLong, 7), Row(159, C, 113, kLong, 8), Row(160, C, 114, kLong, 9), kEnd,
};

// Five pairs share a layout row, a long button and a short one whose id is higher by 6: 161 goes
// with 167, 165 with 171. Id 166 follows directly, so a sixth pair would collide with it.
constexpr MenuTableRecord kProfiles[] = {
    Row(161, C, 109, kLong, kNone), Row(167, 134, 109, kShort, 18),
    Row(162, C, 110, kLong, kNone), Row(168, 134, 110, kShort, 18),
    Row(163, C, 111, kLong, kNone), Row(169, 134, 111, kShort, 18),
    Row(164, C, 112, kLong, kNone), Row(170, 134, 112, kShort, 18),
    Row(165, C, 113, kLong, kNone), Row(171, 134, 113, kShort, 18),
    Row(166, C, 114, kLong, 12),    kEnd,
};

// The name pages share their first four rows: heading, keyboard, case and delete.
#define QUORL_NAME_ROWS \
  Row(101, C, 125, kPlate, 117), Row(178, C, 126, kKeys, kNone), Row(179, 128, 127, kShort, 14), \
      Row(144, 129, 127, kShort, 15)

constexpr MenuTableRecord kFirstProfile[] = {QUORL_NAME_ROWS, Row(180, C, 130, kLong, 16), kEnd};
// Ids name the action, not the place: 182 stands at layout index 131 here and at 132 in
// kProfileName.
constexpr MenuTableRecord kNewProfileName[] = {QUORL_NAME_ROWS, Row(182, C, 131, kLong, 16),
                                               Row(183, C, 132, kLong, 17), kEnd};
constexpr MenuTableRecord kProfileName[] = {QUORL_NAME_ROWS, Row(181, C, 131, kLong, 20),
                                            Row(182, C, 132, kLong, 16), kEnd};
#undef QUORL_NAME_ROWS

constexpr MenuTableRecord kDeleteProfile[] = {
    Row(184, C, 133, kText, kNone), Row(185, C, 113, kLong, 22), Row(186, C, 114, kLong, 23), kEnd,
};

constexpr MenuTableRecord kMore[] = {
    Row(187, C, 109, kLong, kNone), Row(188, C, 110, kLong, 24), Row(189, C, 111, kLong, 25),
    Row(190, C, 112, kLong, 103),   Row(191, C, 113, kLong, 26), Row(192, C, 114, kLong, 12), kEnd,
};

constexpr MenuTableRecord kKeysPage[] = {
    Row(193, C, 109, kPlate, 104), Row(194, C, 110, kLong, kNone), Row(195, C, 111, kPlate, 105),
    Row(196, C, 112, kLong, kNone), Row(197, C, 113, kLong, 108),  Row(198, C, 114, kLong, 12), kEnd,
};

constexpr MenuTableRecord kOptions[] = {
    Row(199, C, 108, kLong, kNone), Row(200, C, 109, kPlate, 115), Row(202, C, 110, kSlider, 109),
    Row(203, C, 111, kSlider, 110), Row(201, C, 114, kLong, 12),   kEnd,
};

// Repeats the rows of kOptions and adds 204 and 205 at indices 112 and 113, which kOptions leaves
// empty. A change to a shared row belongs in both tables.
constexpr MenuTableRecord kOptionsOrientation[] = {
    Row(199, C, 108, kLong, kNone), Row(200, C, 109, kPlate, 115), Row(202, C, 110, kSlider, 109),
    Row(203, C, 111, kSlider, 110), Row(204, C, 112, kPlate, 111), Row(205, C, 113, kLong, 112),
    Row(201, C, 114, kLong, 12),    kEnd,
};

constexpr MenuTableRecord kCredits[] = {
    Row(206, C, 204, kText, 118, kMenuFlagHighlighted), Row(207, C, 111, kLong, 29), Row(208, C, 112, kLong, 30),
    Row(209, C, 113, kLong, 31), Row(210, C, 114, kLong, 12), kEnd,
};

// Differs from kCredits only in the caption of text box 206, 119 instead of 118.
constexpr MenuTableRecord kCreditsSmall[] = {
    Row(206, C, 204, kText, 119, kMenuFlagHighlighted), Row(207, C, 111, kLong, 29), Row(208, C, 112, kLong, 30),
    Row(209, C, 113, kLong, 31), Row(210, C, 114, kLong, 12), kEnd,
};

constexpr MenuTableRecord kAudio[] = {
    Row(145, C, 109, kLong, kNone), Row(146, C, 110, kSlider, kNone), Row(147, C, 111, kLong, kNone),
    Row(148, C, 112, kSlider, kNone), Row(211, C, 113, kLong, 12),    kEnd,
};

// Row 187 also appears in kMore. Ids must be unique within a table, not across tables.
constexpr MenuTableRecord kPause[] = {
    Row(151, C, 109, kLong, 32), Row(187, C, 110, kLong, kNone), Row(153, C, 111, kLong, 24),
    Row(152, C, 112, kLong, 33), kEnd,
};

// Offers the same captions, 22 and 23, as kDeleteProfile but under ids of its own, so the id alone
// tells which question was answered.
constexpr MenuTableRecord kScoreReset[] = {
    Row(215, C, 211, kText, 36), Row(216, C, 112, kLong, 22), Row(217, C, 113, kLong, 23), kEnd,
};

// The four play tables all keep 220, 228 and 221; 219 and 227 come and go. Where a row is left
// out, the later ones move up, and one index stays free above 221: 228 at 112 and 221 at 114 here,
// 110 and 112 in kPlayNone.
constexpr MenuTableRecord kPlayBoth[] = {
    Row(219, C, 109, kLong, 43), Row(220, C, 110, kLong, 44),  Row(227, C, 111, kLong, 100),
    Row(228, C, 112, kLong, 101), Row(221, C, 114, kLong, 12), kEnd,
};
constexpr MenuTableRecord kPlayAction[] = {
    Row(220, C, 109, kLong, 44), Row(227, C, 110, kLong, 100), Row(228, C, 111, kLong, 101),
    Row(221, C, 113, kLong, 12), kEnd,
};
constexpr MenuTableRecord kPlayQuest[] = {
    Row(219, C, 109, kLong, 43), Row(220, C, 110, kLong, 44), Row(228, C, 111, kLong, 101),
    Row(221, C, 113, kLong, 12), kEnd,
};
constexpr MenuTableRecord kPlayNone[] = {
    Row(220, C, 109, kLong, 44), Row(228, C, 110, kLong, 101), Row(221, C, 112, kLong, 12), kEnd,
};

}  // namespace

// A namespace-scope const is normally private to its source file; the extern declarations in the
// header give these tables external linkage.
const MenuTable MainPageTable = Table(kMain, "MainPageTable");
const MenuTable ProfilesPageTable = Table(kProfiles, "ProfilesPageTable");
const MenuTable FirstProfilePageTable = Table(kFirstProfile, "FirstProfilePageTable");
const MenuTable NewProfileNamePageTable = Table(kNewProfileName, "NewProfileNamePageTable");
const MenuTable ProfileNamePageTable = Table(kProfileName, "ProfileNamePageTable");
const MenuTable DeleteProfilePageTable = Table(kDeleteProfile, "DeleteProfilePageTable");
const MenuTable MorePageTable = Table(kMore, "MorePageTable");
const MenuTable KeysPageTable = Table(kKeysPage, "KeysPageTable");
const MenuTable OptionsPageTable = Table(kOptions, "OptionsPageTable");
const MenuTable OptionsOrientationPageTable = Table(kOptionsOrientation, "OptionsOrientationPageTable");
const MenuTable CreditsPageTable = Table(kCredits, "CreditsPageTable");
const MenuTable CreditsSmallPageTable = Table(kCreditsSmall, "CreditsSmallPageTable");
const MenuTable AudioPageTable = Table(kAudio, "AudioPageTable");
const MenuTable PausePageTable = Table(kPause, "PausePageTable");
const MenuTable ScoreResetPageTable = Table(kScoreReset, "ScoreResetPageTable");
const MenuTable PlayBothSavesPageTable = Table(kPlayBoth, "PlayBothSavesPageTable");
const MenuTable PlayActionSavePageTable = Table(kPlayAction, "PlayActionSavePageTable");
const MenuTable PlayQuestSavePageTable = Table(kPlayQuest, "PlayQuestSavePageTable");
const MenuTable PlayNoSavePageTable = Table(kPlayNone, "PlayNoSavePageTable");

// The list is kept by hand, so a new table must be added here as well or a walk over the list will
// miss it. The array is static, which keeps the returned pointer valid after the call; count may
// be null.
const MenuTable* const* AllMenuTables(int* count) {
  static const MenuTable* const kAll[] = {
      &MainPageTable,          &ProfilesPageTable,         &FirstProfilePageTable,  &NewProfileNamePageTable,
      &ProfileNamePageTable,   &DeleteProfilePageTable,    &MorePageTable,          &KeysPageTable,
      &OptionsPageTable,       &OptionsOrientationPageTable, &CreditsPageTable,     &CreditsSmallPageTable,
      &AudioPageTable,         &PausePageTable,            &ScoreResetPageTable,    &PlayBothSavesPageTable,
      &PlayActionSavePageTable, &PlayQuestSavePageTable,   &PlayNoSavePageTable,
  };
  if (count != nullptr) *count = static_cast<int>(sizeof kAll / sizeof kAll[0]);
  return kAll;
}

bool IsValidMenuTable(const MenuTable& table) {
  if (table.rows == nullptr || table.length <= 0) return false;
  for (int i = 0; i < table.length; ++i) {
    const MenuTableRecord& row = table.rows[i];
    // Here i equals the number of rows before the end row, so kMain returns at i = 6 and a table
    // with only an end row passes. Rows after the first end row are not looked at.
    if (row.id == kMenuTableEnd) return i <= CMenuPage::kMaxRows;
    // Relies on the kinds being consecutive, with the long button lowest and the image label
    // highest; a kind added outside that range would be rejected.
    if (row.kind < kMenuLongButton || row.kind > kMenuImageLabel) return false;
    // Compares the id with those of the earlier rows only, which still meets each pair once.
    for (int j = 0; j < i; ++j) {
      if (table.rows[j].id == row.id) return false;
    }
  }
  // Reached when the whole length was read without an end row.
  return false;
}
