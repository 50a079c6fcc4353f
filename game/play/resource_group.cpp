/*
 * Fills the application's shared image sets and sound table and gives them back by reference
 * count. CreateResourceGroup only builds an object; for the image groups Init runs LoadAll, which
 * walks a constant table and calls the virtual LoadSet for its entries, while sounds wait for
 * repeated LoadNextSound calls. The flag holding_ records whether a group has references to
 * return, and the destructors check it, so a group that never loaded gives nothing back. Reload
 * frees the sets outright and then runs Init again.
 */
#include "game/play/resource_group.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/platform/heap.h"
#include "engine/sound/sound_manager.h"
#include "game/app/game_app.h"

namespace {

// The position is the SoundId, so a name may not move without its enum value: entry 11,
// pickefx5.ogg, is kSoundPickEffect. A name left out would leave a null pointer at the end.
constexpr const char* kSoundFiles[kSoundCount] = {
    "tutpopup.ogg",     "lifelost.ogg",          "gameover.ogg",     "matchstones1.ogg",  "powerup5.ogg",
    "matchingappear.ogg", "powerupappear.ogg",   "pick1.ogg",        "pick2.ogg",         "obsidianmove.ogg",
    "warning.ogg",      "pickefx5.ogg",          "quorluncover.ogg", "powerup1.ogg",      "powerup2.ogg",
    "powerup7.ogg",     "note1.ogg",             "note2.ogg",        "note3.ogg",         "note4.ogg",
    "bonuswrongpattern.ogg", "quorlputtogether.ogg", "ceiling.ogg",  "appear.ogg",        "squish.ogg",
    "columnsdestroy.ogg", "sparkle.ogg",         "levellevel.ogg",
};

// Set 0 holds the edit field's background and the direction-pad cursor, loaded as two
// single pictures; columns 0 marks it.
constexpr int kEditImagesSet = 0;
constexpr char kEditBackground[] = "ui\\_pak_edit_bg";
constexpr char kDpadCursor[] = "gameplay\\_pak_dpad_sel";
constexpr int kEditImageCount = 2;

constexpr GroupImageSet kUiSets[] = {
    {kEditImagesSet, kEditBackground, kEditImageCount, 0},
    {2, "ui\\_pak_button_long", 3, 1},
    {3, "ui\\_pak_button_medium", 3, 1},
    {4, "ui\\_pak_button_short", 3, 1},
    {7, "ui\\_pak_letter_btn", 3, 1},
    {8, "ui\\_pak_tuner_bg", 4, 1},
    {43, "ui\\_pak_tutorial_frame", 9, 3},
};

constexpr int kStoneFrames = 24;
constexpr GroupImageSet kStoneSets[] = {
    {10, "stones\\_pak_stones_01", kStoneFrames, 3}, {11, "stones\\_pak_stones_02", kStoneFrames, 3},
    {12, "stones\\_pak_stones_03", kStoneFrames, 3}, {13, "stones\\_pak_stones_04", kStoneFrames, 3},
    {14, "stones\\_pak_stones_05", kStoneFrames, 3}, {15, "stones\\_pak_stones_06", kStoneFrames, 3},
    {16, "stones\\_pak_stones_07", kStoneFrames, 3}, {17, "stones\\_pak_stones_08", kStoneFrames, 3},
};

constexpr GroupImageSet kGameplaySets[] = {
    {18, "stones\\_pak_stones_disappear", 64, 8}, {19, "gameplay\\_pak_cracked_cell", 4, 2},
    {20, "stones\\_pak_color_stones", 16, 8},     {21, "stones\\_pak_peg_stone", 4, 4},
    {22, "stones\\_pak_obsidian_stones", 20, 5},  {23, "gameplay\\_pak_powerups_big", 11, 11},
    {41, "stones\\_pak_stone_gold", 1, 1},        {42, "stones\\_pak_stone_powerups", 5, 5},
};

// Takes the count from the array's type, so adding a row to a table also changes the setCount_ its
// group walks; a plain pointer does not compile.
template <typename T, int N>
constexpr int CountOf(const T (&)[N]) {
  return N;
}

CString InFolder(const CString& folder, const char* file) {
  CString out;
  CString::Concat(out, folder, CString(file));
  return out;
}

}  // namespace

const char* SoundFileName(int id) { return id >= 0 && id < kSoundCount ? kSoundFiles[id] : nullptr; }

// The count is judged before it drops: 2 becomes 1 and the images stay, while 1 or a stray 0 leads
// to the free.
void ReleaseSharedImageSet(SharedImageSet& set) {
  const bool last = set.referenceCount <= 1;
  --set.referenceCount;
  if (last) FreeSharedImageSet(set);
}

// ---------------------------------------------------------------- image groups

CImageGroup::CImageGroup(CGameApp* application, const GroupImageSet* sets, int setCount)
    : CBoardPiece(application), sets_(sets), setCount_(setCount) {}

// ReleaseSets needs only base members and the constant table, so it still works here, after the
// derived part is gone.
CImageGroup::~CImageGroup() { ReleaseSets(); }

bool CImageGroup::LoadAll() {
  if (app_ == nullptr) return false;
  missingFile_ = CString();
  for (int i = 0; i < setCount_; ++i) {
    if (LoadSet(sets_[i])) continue;
    // Undoes only what succeeded: if entry 2 fails, entries 1 and 0 are released. Entry 2 itself
    // is left out because a failed LoadSet keeps no reference.
    for (int j = i - 1; j >= 0; --j) {
      if (SharedImageSet* set = app_->SharedImages(sets_[j].set)) ReleaseSharedImageSet(*set);
    }
    holding_ = false;
    return false;
  }
  holding_ = true;
  return true;
}

// Fails without noting a file when the application returns no such set, so MissingFile can be
// empty after a failed load.
bool CImageGroup::LoadSet(const GroupImageSet& entry) {
  SharedImageSet* set = app_->SharedImages(entry.set);
  if (set == nullptr) return false;
  if (LoadFrameStrip(*set, entry.frames, entry.columns, entry.file, entry.file, true, app_)) return true;
  CString folder;
  app_->GetGraphicsFolder(folder);
  NoteMissing(folder, entry.file);
  return false;
}

void CImageGroup::NoteMissing(const CString& folder, const char* file) {
  missingFile_ = CString(file);
  std::fprintf(stderr, "quorl: resource group: cannot load %s%s\n", folder.Text(), file);
}

void CImageGroup::FreeSets() {
  if (app_ != nullptr) {
    for (int i = 0; i < setCount_; ++i) {
      if (SharedImageSet* set = app_->SharedImages(sets_[i].set)) FreeSharedImageSet(*set);
    }
  }
  // Cleared because the references went with the sets; otherwise the destructor would drop counts
  // this group no longer has.
  holding_ = false;
}

void CImageGroup::ReleaseSets() {
  if (!holding_ || app_ == nullptr) return;
  for (int i = 0; i < setCount_; ++i) {
    if (SharedImageSet* set = app_->SharedImages(sets_[i].set)) ReleaseSharedImageSet(*set);
  }
  holding_ = false;
}

CUiImageGroup::CUiImageGroup(CGameApp* application)
    : CImageGroup(application, kUiSets, CountOf(kUiSets)) {}

int CUiImageGroup::Kind() const { return kPieceKindUiImageGroup; }

// Every set is shared when another holder loaded it already, so the group's release
// at exit gives back only references it took.
bool CUiImageGroup::Init() { return LoadAll(); }

// The two files of set 0 are read only while the set is empty; a later holder just raises the
// count, from 1 to 2 for instance. The count goes up last, so a failed load leaves it unchanged.
bool CUiImageGroup::LoadSet(const GroupImageSet& entry) {
  if (entry.set != kEditImagesSet) return CImageGroup::LoadSet(entry);
  SharedImageSet* set = app_->SharedImages(kEditImagesSet);
  if (set == nullptr) return false;
  if (set->frameCount == 0 && !LoadEditImages(*set)) return false;
  ++set->referenceCount;
  return true;
}

// The set is written only after both pictures have loaded, so a failure leaves it as it was and a
// later Init can try again.
bool CUiImageGroup::LoadEditImages(SharedImageSet& set) {
  CString folder;
  app_->GetGraphicsFolder(folder);
  auto** frames = static_cast<CSurface**>(EngineAlloc(kEditImageCount * sizeof(CSurface*)));
  if (frames == nullptr) return false;
  std::fill(frames, frames + kEditImageCount, nullptr);
  const char* files[kEditImageCount] = {kEditBackground, kDpadCursor};
  for (int i = 0; i < kEditImageCount; ++i) {
    frames[i] = LoadImageFile(app_, InFolder(folder, files[i]).Text(), nullptr);
    if (frames[i] != nullptr) continue;
    NoteMissing(folder, files[i]);
    // If the cursor fails, the background at index 0 is deleted; if the background fails, there is
    // nothing to delete. The array came from EngineAlloc, so EngineFree takes it back.
    for (int j = 0; j < i; ++j) delete frames[j];
    EngineFree(frames);
    return false;
  }
  set.frames = frames;
  set.frameCount = kEditImageCount;
  return true;
}

CStoneImageGroup::CStoneImageGroup(CGameApp* application)
    : CImageGroup(application, kStoneSets, CountOf(kStoneSets)) {}

int CStoneImageGroup::Kind() const { return kPieceKindStoneImageGroup; }

bool CStoneImageGroup::Init() {
  if (!LoadAll()) return false;
  for (const GroupImageSet& entry : kStoneSets) {
    const SharedImageSet* set = app_->SharedImages(entry.set);
    if (set == nullptr || set->frames == nullptr) continue;
    // Bounded by both counts: a set of 8 frames passes 8, one of 30 passes 24.
    app_->BrightenStoneImages(set->frames, std::min<int>(static_cast<int>(set->frameCount), kStoneFrames));
  }
  return true;
}

// Freeing first matters here: frames that already went through BrightenStoneImages are dropped, so
// Init applies it to newly loaded ones.
bool CStoneImageGroup::Reload() {
  FreeSets();
  return Init();
}

CGameplayImageGroup::CGameplayImageGroup(CGameApp* application)
    : CImageGroup(application, kGameplaySets, CountOf(kGameplaySets)) {}

int CGameplayImageGroup::Kind() const { return kPieceKindGameplayImageGroup; }

bool CGameplayImageGroup::Init() { return LoadAll(); }

bool CGameplayImageGroup::Reload() {
  FreeSets();
  return Init();
}

// ---------------------------------------------------------------- sounds

CSoundGroup::~CSoundGroup() {
  // A group that never called LoadNextSound took no reference, so it must not lower the count.
  if (!holding_ || app_ == nullptr) return;
  SoundTable& table = app_->soundTable_;
  --table.referenceCount;
  if (table.referenceCount >= 1) return;
  table.referenceCount = 0;
  if (table.handles == nullptr) return;
  if (app_->soundManager_ != nullptr) {
    for (int i = 0; i < table.count; ++i) {
      if (table.handles[i] >= 0) app_->soundManager_->FreeSound(table.handles[i]);
    }
  }
  EngineFree(table.handles);
  table.handles = nullptr;
  // A count of 0 makes the next LoadNextSound allocate a new table.
  table.count = 0;
}

int CSoundGroup::Kind() const { return kPieceKindSoundGroup; }

bool CSoundGroup::Init() { return true; }

// One call loads one sound: the first also allocates the table and takes the reference, the 28th
// loads the last, and further calls do nothing. Since the result is true in each case, progress
// shows in NextSound, which stays put when there is no sound manager.
bool CSoundGroup::LoadNextSound() {
  if (app_ == nullptr) return true;
  SoundTable& table = app_->soundTable_;
  if (table.count == 0) {
    table.handles = static_cast<std::int32_t*>(EngineAlloc(kSoundCount * sizeof(std::int32_t)));
    if (table.handles == nullptr) return true;
    // With -1 in the entries not yet loaded, the destructor can tell real slots from the rest even
    // if loading stops halfway.
    std::fill(table.handles, table.handles + kSoundCount, -1);
    table.count = kSoundCount;
  }
  // Each group counts itself once, so the table lives while any group that used it does.
  if (!holding_) {
    ++table.referenceCount;
    holding_ = true;
  }
  if (nextSound_ >= kSoundCount || nextSound_ >= table.count || table.handles == nullptr ||
      app_->soundManager_ == nullptr) {
    return true;
  }
  CString folder;
  app_->GetSoundFolder(folder);
  table.handles[nextSound_] = app_->soundManager_->LoadOgg(InFolder(folder, kSoundFiles[nextSound_]));
  // Moves on whatever LoadOgg returned, so one bad file does not hold up the rest.
  ++nextSound_;
  return true;
}

// Each case constant equals what the created class returns from Kind, so the two must change
// together.
CBoardPiece* CreateResourceGroup(CGameApp* application, int kind) {
  switch (kind) {
    case kPieceKindUiImageGroup: return new (std::nothrow) CUiImageGroup(application);
    case kPieceKindStoneImageGroup: return new (std::nothrow) CStoneImageGroup(application);
    case kPieceKindGameplayImageGroup: return new (std::nothrow) CGameplayImageGroup(application);
    case kPieceKindSoundGroup: return new (std::nothrow) CSoundGroup(application);
    default: return nullptr;
  }
}
