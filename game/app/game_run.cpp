// The run's level arithmetic, the auto-save entries and resuming a saved run.
#include "game/app/game_run.h"

#include <cstdio>
#include <new>

#include "engine/io/memory_stream.h"
#include "engine/io/stream.h"
#include "game/app/game_app.h"
#include "game/app/game_options.h"
#include "game/app/save_archive.h"

namespace {

// Works out worlds and stages from level numbers, and keeps one auto-save per profile and mode in
// an archive. Saving runs from SaveRun through the screen's own hook or AutoSave, which writes a
// header and hands the stream to PutSaveEntry. Resuming goes the other way: ReadAutoSave fetches
// and checks the header, then Resume replaces run_ and shows the matching screen. The entry
// helpers open the archive, do one operation and close it again, so saveSlots_ is only held for
// the length of a call.
constexpr char kSaveArchiveName[] = "saveresume";
constexpr char kQuestAutoSaveName[] = "QuestAutoSave";
constexpr char kActionAutoSaveName[] = "ActionAutoSave";
constexpr char kDefaultProgressCode[] = "MY PLUM OX";
constexpr char kEntryNameUnavailable[] = "...";
constexpr int kProgressCodeLength = 10;
constexpr int kStagesPerQuestWorld = 25;
constexpr int kStagesPerActionWorld = 26;
constexpr int kAutoSaveRoom = 1000;
constexpr int kStagesPerPatternStage = 5;
constexpr int kMaxRank = 10;
// At most 2^30, which leaves about as much again before a 32-bit score would overflow.
constexpr std::int32_t kMaxScore = 1 << 30;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// The type is tested first, so later code can rely on it lying in 1..4. Level 126 passes only for
// a Quest world map; a Quest board at 126 or an Action run at 131 is refused.
bool IsResumableRun(const GameRun& run, int mode, int type) {
  if (type < kResumeBoard || type > kResumeActionLevel) return false;
  if (run.mode != mode) return false;
  int lastLevel = mode == kRunModeAction ? kLastActionLevel : kLastQuestLevel;
  // The map after the last pattern stage is saved with the level one past the end.
  if (mode == kRunModeQuest && type == kResumeWorldMap) ++lastLevel;
  // A run that goes on has lives left, and a score the boards can still add to.
  return run.level >= 1 && run.level <= lastLevel && run.rank >= 0 && run.rank <= kMaxRank && run.lives >= 0 &&
         run.score >= 0 && run.score <= kMaxScore;
}

// The mode comes from run_, not from the caller. Quest level 25 gives 24 / 25 + 1 = world 1 and
// level 26 gives world 2, while in Action level 26 is still world 1. Levels must start at 1.
int CGameApp::WorldOfLevel(int level) const {
  const int n = run_.mode == kRunModeAction ? kStagesPerActionWorld : kStagesPerQuestWorld;
  return (level - 1) / n + 1;
}

// Counterpart of WorldOfLevel with the same divisor: Quest level 26 gives 25 % 25 + 1 = stage 1,
// Action level 26 gives stage 26.
int CGameApp::StageOfLevel(int level) const {
  const int n = run_.mode == kRunModeAction ? kStagesPerActionWorld : kStagesPerQuestWorld;
  return (level - 1) % n + 1;
}

// Returns 0 when no profile is current, and callers take that as "no entry".
int CGameApp::AutoSaveKey(int mode) {
  const CGameOptions* options = GameOptions();
  if (options == nullptr || options->currentProfile_ < 0 || options->currentProfile_ >= CGameOptions::kMaxProfiles) {
    return 0;
  }
  // Each profile owns two neighbouring keys: profile 0 has 1 for Quest and 2 for Action, profile 4
  // has 9 and 10. The final + 1 keeps 0 free for the failure value.
  return (mode == kRunModeAction ? 1 : 0) + 2 * options->currentProfile_ + 1;
}

// Writes 24 bytes, the type and then five run fields. The order must stay in step with
// ReadResumeHeader, and a short write at any field fails the whole header.
bool CGameApp::WriteResumeHeader(CStream* stream, const GameRun& run, int type) {
  if (stream == nullptr) return false;
  if (stream->WriteInt32(type) != 4) return false;
  const std::int32_t fields[5] = {run.mode, run.level, run.score, run.lives, run.rank};
  for (std::int32_t field : fields) {
    if (stream->WriteInt32(field) != 4) return false;
  }
  return true;
}

// Reads into locals first, so a stream that ends early leaves the caller's type and run untouched.
// Either output may be null.
bool CGameApp::ReadResumeHeader(CStream* stream, int* type, GameRun* run) {
  if (stream == nullptr) return false;
  std::int32_t readType = 0;
  std::int32_t fields[5] = {};
  if (stream->ReadInt32(&readType) != 4) return false;
  for (std::int32_t& field : fields) {
    if (stream->ReadInt32(&field) != 4) return false;
  }
  if (type != nullptr) *type = readType;
  if (run != nullptr) *run = GameRun{fields[0], fields[1], fields[2], fields[3], fields[4]};
  return true;
}

// Saves only the header, for screens without state of their own. The stream stays owned here and
// is deleted on every path, including when key 0 means there is no profile to save under.
bool CGameApp::AutoSave(int type) {
  CMemoryStream* stream = CreateMemoryStream();
  if (stream == nullptr) return false;
  if (!stream->Allocate(kAutoSaveRoom) || !WriteResumeHeader(stream, run_, type)) {
    delete stream;
    return false;
  }
  const bool action = run_.mode == kRunModeAction;
  const int key = AutoSaveKey(action ? kRunModeAction : kRunModeQuest);
  const bool saved = key != 0 && PutSaveEntry(key, stream, CString(action ? kActionAutoSaveName : kQuestAutoSaveName));
  delete stream;
  return saved;
}

// Returns true also when there was nothing to save; false means that a save was tried and failed.
bool CGameApp::SaveRun() {
  struct Saver {
    ScreenSlot slot;
    int ownType;  // the application's own save when the screen has no hook
  };
  // The first of these screens that exists is saved.
  const Saver order[] = {
      {kSlotQuestBoard, 0},   {kSlotPatternStage, 0}, {kSlotActionBoard, 0},
      {kSlotWorldMap, kResumeWorldMap}, {kSlotLevelSelect, kResumeLevelSelect},
  };
  for (const Saver& saver : order) {
    CWidget* screen = screens_[saver.slot];
    if (screen == nullptr) continue;
    const ScreenClass& screenClass = InstalledScreenHooks().classes[saver.slot];
    // An installed hook takes over completely: its result is returned and the application's own
    // save is not tried as well.
    if (screenClass.autoSave != nullptr) return screenClass.autoSave(*this, *screen);
    if (saver.slot == kSlotLevelSelect && levelSelectChoose_ != 0) return true;  // choosing: nothing
    // A board without a hook has ownType 0 and counts as success, because a header alone would not
    // hold its state.
    return saver.ownType != 0 ? AutoSave(saver.ownType) : true;
  }
  return true;
}

// The stream from GetSaveEntry belongs to this method and is deleted before the result is judged.
// The outputs are written only when the header is complete and fits the mode asked for.
bool CGameApp::ReadAutoSave(int mode, int* type, GameRun* run) {
  const int key = AutoSaveKey(mode);
  if (key == 0) return false;
  CMemoryStream* stream = GetSaveEntry(key);
  if (stream == nullptr) return false;
  int readType = 0;
  GameRun readRun;
  const bool ok = ReadResumeHeader(stream, &readType, &readRun) && IsResumableRun(readRun, mode, readType);
  delete stream;
  if (!ok) return false;
  if (type != nullptr) *type = readType;
  if (run != nullptr) *run = readRun;
  return true;
}

// Runs the full read and check, so an entry that exists but would be refused by Resume counts as
// none.
bool CGameApp::HasAutoSave(int mode) {
  int type = 0;
  return ReadAutoSave(mode, &type, nullptr) && type != 0;
}

void CGameApp::DeleteAutoSave(int mode) {
  const int key = AutoSaveKey(mode);
  if (key != 0) DeleteSaveEntry(key);
}

bool CGameApp::Resume(int mode) {
  int type = 0;
  GameRun saved;
  if (!ReadAutoSave(mode, &type, &saved)) {
    std::fprintf(stderr, "quorl: no saved %s run to resume\n", mode == kRunModeAction ? "Action" : "Quest");
    return false;
  }
  // Replaced only after the header has passed, and before any screen is shown, since the choice of
  // board below reads the level from run_. A failure after this point leaves the saved run in
  // place.
  run_ = saved;
  switch (type) {
    case kResumeLevelSelect:
      return ShowLevelSelect(0);
    case kResumeWorldMap:
      return ShowWorldMap();
    case kResumeActionLevel:
      return ShowActionBoard();
    // Only kResumeBoard arrives here, as ReadAutoSave has refused types outside 1..4. The board
    // must be shown first, because its hook restores state into the screen in that slot.
    default: {
      ScreenSlot slot = kSlotActionBoard;
      bool shown = false;
      if (mode == kRunModeAction) {
        shown = ShowActionBoard();
      } else if (run_.level % kStagesPerPatternStage != 0) {
        slot = kSlotQuestBoard;
        shown = ShowQuestBoard();
      } else {
        slot = kSlotPatternStage;
        shown = ShowPatternStage();
      }
      if (!shown) return false;
      const ScreenClass& screenClass = InstalledScreenHooks().classes[slot];
      if (screenClass.restoreAutoSave == nullptr || !screenClass.restoreAutoSave(*this, *screens_[slot])) {
        std::fprintf(stderr, "quorl: the saved %s could not be restored\n", ScreenSlotName(slot));
        return false;
      }
      return true;
    }
  }
}

// Compares the current profile's name with progressCode_, or with the default when that is not
// exactly ten characters long. Letters match in either case, other characters such as the spaces
// must be identical.
bool CGameApp::IsProgressCodeName() {
  CGameOptions* options = GameOptions();
  const CProfile* profile = options != nullptr ? options->CurrentProfile() : nullptr;
  if (profile == nullptr) return false;
  const CString code = progressCode_.Length() == kProgressCodeLength ? progressCode_ : CString(kDefaultProgressCode);
  const char* name = profile->name_;
  int length = 0;
  while (length < CProfile::kNameSize && name[length] != '\0') ++length;
  // A name filling all 11 bytes without a terminator counts as length 11 and fails here, so the
  // loop below stays inside both texts.
  if (length != code.Length()) return false;
  for (int i = 0; i < length; ++i) {
    const char a = name[i];
    const char b = code.Text()[i];
    const bool letter = Upper(b) >= 'A' && Upper(b) <= 'Z';
    if (letter ? Upper(a) != Upper(b) : a != b) return false;
  }
  return true;
}

// ---------------------------------------------------------------- the archive

bool CGameApp::OpenSaveSlots() {
  // An archive that is already open is used as it is, so a second call does not open it twice.
  if (saveSlots_ != nullptr) return true;
  saveSlots_ = new (std::nothrow) CSaveSlots(this);
  if (saveSlots_ == nullptr) return false;
  CString folder;
  GetSaveFolder(folder);
  CString name;
  CString::Concat(name, folder, CString(kSaveArchiveName));
  if (!saveSlots_->Open(name)) {
    std::fprintf(stderr, "quorl: saved games %s%s cannot be opened\n", name.Text(), CSaveSlots::kExtension);
    DeleteSaveSlots(saveSlots_);
    return false;
  }
  return true;
}

// With no archive open there is nothing to write, which counts as success. The result of Close is
// kept before the object is deleted.
bool CGameApp::CloseSaveSlots() {
  if (saveSlots_ == nullptr) return true;
  const bool written = saveSlots_->Close();
  DeleteSaveSlots(saveSlots_);
  return written;
}

bool CGameApp::PutSaveEntry(int key, CStream* stream, const CString& name) {
  if (!OpenSaveSlots()) return false;
  const bool put = saveSlots_->Put(key, stream, name);
  // CloseSaveSlots stands first so that && cannot skip it: the archive is closed even when Put
  // failed, and both must succeed.
  return CloseSaveSlots() && put;
}

// The caller must delete the stream. It is used after the archive has been closed, so it must not
// depend on saveSlots_.
CMemoryStream* CGameApp::GetSaveEntry(int key) {
  if (!OpenSaveSlots()) return nullptr;
  CMemoryStream* stream = saveSlots_->Get(key);
  CloseSaveSlots();
  return stream;
}

void CGameApp::DeleteSaveEntry(int key) {
  if (!OpenSaveSlots()) return;
  saveSlots_->Delete(key);
  CloseSaveSlots();
}

CString CGameApp::SaveEntryName(int key) {
  if (!OpenSaveSlots()) return CString(kEntryNameUnavailable);
  CString name = saveSlots_->EntryName(key);
  CloseSaveSlots();
  return name;
}

// An archive that cannot be opened reports its entries as empty.
bool CGameApp::IsSaveEntryEmpty(int key) {
  if (!OpenSaveSlots()) return true;
  const bool empty = saveSlots_->IsEmpty(key);
  CloseSaveSlots();
  return empty;
}

// While optionsUnreadable_ is set nothing is written, so the file on disk is left as it is.
bool CGameApp::StoreOptionsFile() {
  if (options_ == nullptr || optionsUnreadable_) return false;
  return options_->SaveFile(this);
}
