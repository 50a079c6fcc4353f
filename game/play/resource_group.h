// The resource groups: board pieces that fill the application's shared image sets and
// sound table at start-up and keep them until exit, the release side of the shared
// image sets and the table of the game's sounds.
#pragma once

#include <cstdint>

#include "engine/graphics/frame_strip.h"
#include "engine/io/string.h"
#include "game/play/board_piece.h"

// The game's sounds, by their place in the sound table; other code plays sound n by
// passing handle n to the sound manager.
enum SoundId : int {
  kSoundTutorialPopup = 0,
  kSoundLifeLost = 1,
  kSoundGameOver = 2,
  kSoundMatchStones = 3,
  kSoundPowerUp5 = 4,
  kSoundMatchingAppear = 5,
  kSoundPowerUpAppear = 6,
  kSoundPick1 = 7,
  kSoundPick2 = 8,
  kSoundObsidianMove = 9,
  kSoundWarning = 10,
  kSoundPickEffect = 11,
  kSoundQuorlUncover = 12,
  kSoundPowerUp1 = 13,
  kSoundPowerUp2 = 14,
  kSoundPowerUp7 = 15,
  kSoundNote1 = 16,
  kSoundNote2 = 17,
  kSoundNote3 = 18,
  kSoundNote4 = 19,
  kSoundWrongPattern = 20,
  kSoundQuorlPutTogether = 21,
  kSoundCeiling = 22,
  kSoundAppear = 23,
  kSoundSquish = 24,
  kSoundColumnsDestroy = 25,
  kSoundSparkle = 26,
  kSoundLevelLevel = 27,
};
constexpr int kSoundCount = 28;

// The file of a sound id in the sound folder; null outside 0..27.
const char* SoundFileName(int id);

// The application's sound handles (sound manager slots, -1 for none), shared by the
// sound groups through the reference count. Count is 0 until the first sound loads.
struct SoundTable {
  std::int32_t* handles = nullptr;  // count entries, EngineAlloc
  std::int32_t referenceCount = 0;
  std::int32_t count = 0;
};

// Gives up one reference; the last one (a count of 1 or less) frees the set, so the
// next load starts afresh.
void ReleaseSharedImageSet(SharedImageSet& set);

// One set of an image group: its number, its file below the graphics folder and the
// grid it is cut into.
struct GroupImageSet {
  int set;
  const char* file;
  int frames;
  int columns;
};

// What the three image groups share: loads that take one reference on each of the
// group's sets, the give-back of them, and the name of the file that stopped a load.
class CImageGroup : public CBoardPiece {
 public:
  CImageGroup(CGameApp* application, const GroupImageSet* sets, int setCount);
  // Gives back the group's references.
  ~CImageGroup() override;

  // The file, relative to the graphics folder, that the last Init could not load;
  // empty after a successful one.
  const CString& MissingFile() const { return missingFile_; }
  // Whether the group holds one reference on each of its sets.
  bool HoldsSets() const { return holding_; }

 protected:
  // Loads (or shares) every set in order. A failure gives back the references taken
  // so far, so that a later Init does not find sets counted as held that never loaded.
  bool LoadAll();
  // Loads or shares one set; false leaves its count as it was.
  virtual bool LoadSet(const GroupImageSet& entry);
  // Frees the group's sets whatever their counts, so that a reload reads the files.
  void FreeSets();
  void ReleaseSets();
  void NoteMissing(const CString& folder, const char* file);

  const GroupImageSet* sets_;
  int setCount_;
  CString missingFile_;
  bool holding_ = false;
};

// Interface images: buttons, the edit field and cursor, the tuner, the tutorial frame.
class CUiImageGroup : public CImageGroup {
 public:
  explicit CUiImageGroup(CGameApp* application);
  int Kind() const override;
  bool Init() override;

 protected:
  bool LoadSet(const GroupImageSet& entry) override;

 private:
  // Set 0 is two single pictures, not a strip.
  bool LoadEditImages(SharedImageSet& set);
};

// The eight plain-stone sheets, brightened by the stones brightness.
class CStoneImageGroup : public CImageGroup {
 public:
  explicit CStoneImageGroup(CGameApp* application);
  int Kind() const override;
  bool Init() override;
  bool Reload() override;
};

// The special stones, the removal animation, cracked cells and the big power-up icons.
class CGameplayImageGroup : public CImageGroup {
 public:
  explicit CGameplayImageGroup(CGameApp* application);
  int Kind() const override;
  bool Init() override;
  bool Reload() override;
};

// The 28 game sounds, loaded one a call by the loading screen.
class CSoundGroup : public CBoardPiece {
 public:
  explicit CSoundGroup(CGameApp* application) : CBoardPiece(application) {}
  // Gives back the table; the last holder frees every sound.
  ~CSoundGroup() override;

  int Kind() const override;
  bool Init() override;
  // Loads the next sound into the table; a sound that does not load keeps -1.
  // Always true.
  bool LoadNextSound();
  int NextSound() const { return nextSound_; }

 private:
  std::int32_t nextSound_ = 0;
  // Whether this group took its reference on the table.
  bool holding_ = false;
};

// A new resource group of kind 0..3 for the piece factory, not yet initialised; null
// for another kind or when memory runs out.
CBoardPiece* CreateResourceGroup(CGameApp* application, int kind);
