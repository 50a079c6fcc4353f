/*
 * Checks that resource groups fill the application's shared image sets and its sound table, and
 * give them back. Tests put pictures into the fixture's in-memory archive or install its recording
 * sound manager, then drive a group through Init, Reload or LoadNextSound. Results are read from
 * the application, because the sets and the table live there and groups only hold references to
 * them. Many checks therefore come after a group is destroyed, when the counts show whether its
 * references went back.
 */
#include "game/play/resource_group.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/graphics/image_loader.h"
#include "engine/graphics/surface.h"
#include "engine/platform/heap.h"
#include "tests/game/play/resource_group_fixture.h"

using namespace gfxtest;

namespace {

// Indices for Set(), in an order that matters: the frame counts in the fill test are matched to
// these lists by position, so the seventh entry, set 43, is expected to hold 9 frames.
const std::vector<int> kUiSets = {0, 2, 3, 4, 7, 8, 43};
const std::vector<int> kStoneSets = {10, 11, 12, 13, 14, 15, 16, 17};
const std::vector<int> kGameplaySets = {18, 19, 20, 21, 22, 23, 41, 42};

// Adds one to the caller's counter when it is deleted, so a test can tell that a set destroyed its
// owned object without touching freed memory. The counter must outlive the attachment.
class CCountedAttachment : public CImageSetAttachment {
 public:
  explicit CCountedAttachment(int* deleted) : deleted_(deleted) {}
  ~CCountedAttachment() override { ++*deleted_; }

 private:
  int* deleted_;
};

class ResourceGroupTest : public ResourceGroupFixture {
 protected:
  // A set loaded by hand with one frame, the reference count given.
  void LoadByHand(SharedImageSet& set, int references, int* attachmentDeleted) {
    // The array, its surface and the attachment all pass to the set here. The tests never delete
    // them directly; they go through the release and free functions.
    set.frames = static_cast<CSurface**>(EngineAlloc(sizeof(CSurface*)));
    set.frames[0] = app->CreateSurface();
    ASSERT_TRUE(set.frames[0]->Create(2, 2));
    set.frameCount = 1;
    set.referenceCount = references;
    set.ownedObject = new CCountedAttachment(attachmentDeleted);
  }
  // The three values are checked together because a set with a count but no frames, or with a
  // leftover reference, would look loaded to the next user.
  void ExpectEmpty(const std::vector<int>& sets, const std::string& label) {
    for (int s : sets) {
      EXPECT_EQ(Set(s).frameCount, 0u) << label << ", set " << s;
      EXPECT_EQ(Set(s).frames, nullptr) << label << ", set " << s;
      EXPECT_EQ(Set(s).referenceCount, 0) << label << ", set " << s;
    }
  }
  // The count must match exactly: one too many would keep the set alive after its last user, one
  // too few would free it under a user that still draws with it.
  void ExpectHeld(const std::vector<int>& sets, int references, const std::string& label) {
    for (int s : sets) {
      EXPECT_NE(Set(s).frameCount, 0u) << label << ", set " << s;
      EXPECT_EQ(Set(s).referenceCount, references) << label << ", set " << s;
    }
  }
  // Needs a loaded set, as it reads through frames[0]. Each cell of a test sheet has one flat
  // grey, so pixel (1, 1) stands for the whole first frame.
  std::uint16_t FirstPixel(int set) { return GetPixel(*Set(set).frames[0], 1, 1); }
};

TEST_F(ResourceGroupTest, ReleaseFreesTheSetOnlyWithItsLastReference) {
  struct Case {
    const char* name;
    int references;
    bool freed;
    int left;
  } cases[] = {
      {"two users: one is left", 2, false, 1},
      {"the last user frees it", 1, true, 0},
      {"a count already at 0 frees it and stays 0", 0, true, 0},
  };
  for (const Case& c : cases) {
    SharedImageSet& set = Set(5);
    int deleted = 0;
    LoadByHand(set, c.references, &deleted);
    ReleaseSharedImageSet(set);
    EXPECT_EQ(set.referenceCount, c.left) << c.name;
    // Comparing the two truth values covers both directions: the set must be empty when c.freed is
    // true and must still have its frame when it is false.
    EXPECT_EQ(set.frameCount == 0, c.freed) << c.name;
    EXPECT_EQ(set.frames == nullptr, c.freed) << c.name;
    EXPECT_EQ(deleted, c.freed ? 1 : 0) << c.name << ": the owned object";
    // With two users the release only lowers 2 to 1 and the frame stays. The set is emptied here
    // because the next round loads into the same set 5 and would overwrite live pointers, and
    // because the attachment's counter ends with this round.
    FreeSharedImageSet(set);
  }
}

TEST_F(ResourceGroupTest, EachImageGroupFillsItsSetsAndGivesThemBackWhenDestroyed) {
  PutGroupPictures();
  struct Case {
    const char* name;
    int kind;
    std::vector<int> sets;
    std::vector<std::uint32_t> frames;
  } cases[] = {
      {"interface", kPieceKindUiImageGroup, kUiSets, {2, 3, 3, 3, 3, 4, 9}},
      {"stones", kPieceKindStoneImageGroup, kStoneSets, {24, 24, 24, 24, 24, 24, 24, 24}},
      {"gameplay", kPieceKindGameplayImageGroup, kGameplaySets, {64, 4, 16, 4, 20, 11, 1, 5}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CBoardPiece> group(CreateResourceGroup(app.get(), c.kind));
    ASSERT_NE(group, nullptr) << c.name;
    EXPECT_EQ(group->Kind(), c.kind) << c.name;
    ASSERT_TRUE(group->Init()) << c.name;
    for (std::size_t i = 0; i < c.sets.size(); ++i) {
      const SharedImageSet& set = Set(c.sets[i]);
      EXPECT_EQ(set.frameCount, c.frames[i]) << c.name << ", set " << c.sets[i];
      EXPECT_EQ(set.referenceCount, 1) << c.name << ", set " << c.sets[i];
      for (std::uint32_t f = 0; f < set.frameCount; ++f) {
        ASSERT_NE(set.frames[f], nullptr) << c.name << ", set " << c.sets[i] << " frame " << f;
        // Strips keep their alpha plane; set 0 holds two plain pictures.
        if (c.sets[i] != 0) {
          EXPECT_NE(set.frames[f]->Alpha(), nullptr) << c.name << ", set " << c.sets[i];
        }
      }
    }
    group.reset();
    ExpectEmpty(c.sets, c.name);
  }
  // The tutorial frame is a 3 x 3 grid: frame 4 is the middle cell, set 0's frames the
  // two single pictures.
  CUiImageGroup ui(app.get());
  ASSERT_TRUE(ui.Init());
  // Sheet() gives cell 4 of a three-column grid the grey 40 + 1 * 3 + 1 = 44, which is 5, 11, 5 in
  // 565 format. Another value would mean the grid was cut in the wrong order.
  EXPECT_EQ(GetPixel(*Set(43).frames[4], 0, 0), Rgb565(44 >> 3, 44 >> 2, 44 >> 3));
  EXPECT_EQ(Set(0).frames[0]->Width(), kCell);
  EXPECT_EQ(Set(0).frames[1]->Width(), kCell);
}

TEST_F(ResourceGroupTest, AGroupThatFailsHalfWayGivesBackWhatItTookAndLoadsWholeNextTime) {
  struct Case {
    const char* name;
    int kind;
    const char* missing;
    std::vector<int> sets;
  } cases[] = {
      {"interface: the tuner", kPieceKindUiImageGroup, "ui\\_pak_tuner_bg", kUiSets},
      {"interface: the cursor of set 0", kPieceKindUiImageGroup, "gameplay\\_pak_dpad_sel", kUiSets},
      {"interface: the last strip", kPieceKindUiImageGroup, "ui\\_pak_tutorial_frame", kUiSets},
      {"stones: the fifth sheet", kPieceKindStoneImageGroup, "stones\\_pak_stones_05", kStoneSets},
      {"gameplay: the gold stone", kPieceKindGameplayImageGroup, "stones\\_pak_stone_gold", kGameplaySets},
  };
  for (const Case& c : cases) {
    // Every picture is written again because the round before left a single 4 x 4 cell in place of
    // its own missing sheet.
    PutGroupPictures();
    Spoil(c.missing);
    std::unique_ptr<CBoardPiece> group(CreateResourceGroup(app.get(), c.kind));
    ASSERT_NE(group, nullptr) << c.name;
    auto* images = dynamic_cast<CImageGroup*>(group.get());
    ASSERT_NE(images, nullptr) << c.name;

    EXPECT_FALSE(group->Init()) << c.name;
    // The name is reported as the group asks for it, without the graphics folder or the .png
    // ending.
    EXPECT_STREQ(images->MissingFile().Text(), c.missing) << c.name;
    EXPECT_FALSE(images->HoldsSets()) << c.name;
    ExpectEmpty(c.sets, c.name);

    // The picture turns up: the next Init loads every set, not a count without frames.
    PutPicture(c.missing, Sheet(1, 1));
    EXPECT_TRUE(group->Init()) << c.name;
    // A successful Init must also clear the name left by the failed one.
    EXPECT_STREQ(images->MissingFile().Text(), "") << c.name;
    ExpectHeld(c.sets, 1, c.name);

    group.reset();
    ExpectEmpty(c.sets, std::string(c.name) + ", destroyed");
  }
}

TEST_F(ResourceGroupTest, AFailedGroupLeavesOtherUsersTheirReferences) {
  PutGroupPictures({"ui\\_pak_tuner_bg"});
  CUiImageGroup first(app.get());
  EXPECT_FALSE(first.Init());
  // Someone else holds the long button when the second group fails.
  ASSERT_TRUE(LoadFrameStrip(Set(2), 3, 1, "ui\\_pak_button_long", "ui\\_pak_button_long", true, app.get()));
  {
    // The inner scope destroys the failed group before the counts are read. Were its references
    // given back once by Init and again by the destructor, set 2 would lose the other user's
    // reference.
    CUiImageGroup second(app.get());
    EXPECT_FALSE(second.Init());
  }
  ExpectHeld({2}, 1, "the other user's set");
  ExpectEmpty({0, 3, 4, 7}, "the group's own sets");
  ReleaseSharedImageSet(Set(2));
}

TEST_F(ResourceGroupTest, TwoGroupsShareTheSetsAndTheLastOneFreesThem) {
  PutGroupPictures();
  auto first = std::make_unique<CUiImageGroup>(app.get());
  auto second = std::make_unique<CUiImageGroup>(app.get());
  ASSERT_TRUE(first->Init());
  // Remembered by address, since a second load would make a new surface with the same pixels and a
  // colour check would not notice.
  CSurface* cursor = Set(0).frames[1];
  ASSERT_TRUE(second->Init());
  EXPECT_EQ(Set(0).frames[1], cursor) << "shared, not loaded again";
  ExpectHeld(kUiSets, 2, "both groups");
  first.reset();
  ExpectHeld(kUiSets, 1, "the second group still draws with them");
  second.reset();
  ExpectEmpty(kUiSets, "both gone");
}

TEST_F(ResourceGroupTest, StoneBrightnessIsAppliedOnceToFreshFramesAtEachReload) {
  PutGroupPictures();
  CStoneImageGroup stones(app.get());
  CGameplayImageGroup gameplay(app.get());
  ASSERT_TRUE(stones.Init());
  ASSERT_TRUE(gameplay.Init());
  const std::uint16_t plain = FirstPixel(10);
  const std::uint16_t plainGameplay = FirstPixel(20);

  app->GameOptions()->stonesBrightness_ = 60;
  ASSERT_TRUE(stones.Reload());
  ASSERT_TRUE(gameplay.Reload());
  const std::uint16_t bright = FirstPixel(10);
  EXPECT_GT(Green6(bright), Green6(plain));
  // The expected pixel comes from the whole sheet, loaded plain and brightened once by 60. Frame
  // 23 of three columns lies in column 2, row 7, so its pixel (1, 1) is at (9, 29) of the sheet.
  // The lambda returns a value, so it can use EXPECT but not ASSERT, which needs a void function.
  EXPECT_EQ(GetPixel(*Set(17).frames[23], 1, 1), [&] {
    CSurface reference(app.get());
    EXPECT_NE(LoadImageFile(app.get(), (graphicsFolder + "stones\\_pak_stones_08").c_str(), &reference), nullptr);
    reference.AdjustBrightness(60);
    return GetPixel(reference, 4 * 2 + 1, 4 * 7 + 1);
  }()) << "the last frame of the last sheet too";
  EXPECT_EQ(FirstPixel(20), plainGameplay) << "gameplay images are never brightened";

  ASSERT_TRUE(stones.Reload());
  EXPECT_EQ(FirstPixel(10), bright) << "not brightened twice";
  ExpectHeld(kStoneSets, 1, "after reloads");

  // Setting 0 has to bring back the pixel read before any brightness was set, which works only if
  // the reload starts from the file and not from the brightened frames.
  app->GameOptions()->stonesBrightness_ = 0;
  ASSERT_TRUE(stones.Reload());
  EXPECT_EQ(FirstPixel(10), plain);
}

TEST_F(ResourceGroupTest, ReloadReadsTheFilesAgainAndAFailedReloadHoldsNothing) {
  PutGroupPictures();
  CGameplayImageGroup gameplay(app.get());
  ASSERT_TRUE(gameplay.Init());
  // The new sheet starts at grey 200 where the first one started at 40, so the first pixel of set
  // 21 tells which file the frames came from.
  PutPicture("stones\\_pak_peg_stone", Sheet(4, 4, 200));
  ASSERT_TRUE(gameplay.Reload());
  EXPECT_EQ(FirstPixel(21), Rgb565(200 >> 3, 200 >> 2, 200 >> 3));
  ExpectHeld(kGameplaySets, 1, "reloaded");

  Spoil("stones\\_pak_stone_powerups");
  EXPECT_FALSE(gameplay.Reload());
  EXPECT_STREQ(gameplay.MissingFile().Text(), "stones\\_pak_stone_powerups");
  // A failed reload does not fall back to the frames held before it. Even sets whose pictures are
  // intact end up empty, so nothing may be drawn with them until a later load succeeds.
  ExpectEmpty(kGameplaySets, "after the failed reload");
}

TEST_F(ResourceGroupTest, TheSoundGroupLoadsTheTableOneSoundACall) {
  CRecordingSound& sound = UseRecordingSound();
  sound.failing = {"note2.ogg"};
  {
    CSoundGroup group(app.get());
    EXPECT_TRUE(group.Init());
    EXPECT_EQ(app->soundTable_.count, 0) << "Init loads nothing";
    // Three calls more than there are sounds: they still return true and load nothing, so the
    // return value does not tell a caller that the table is full.
    for (int i = 0; i < kSoundCount + 3; ++i) EXPECT_TRUE(group.LoadNextSound());

    const SoundTable& table = app->soundTable_;
    ASSERT_EQ(table.count, kSoundCount);
    ASSERT_NE(table.handles, nullptr);
    // The group counts as one user however often it is called.
    EXPECT_EQ(table.referenceCount, 1);
    ASSERT_EQ(sound.loaded.size(), static_cast<std::size_t>(kSoundCount)) << "28 files, then nothing";
    CString folder;
    app->GetSoundFolder(folder);
    for (int id = 0; id < kSoundCount; ++id) {
      EXPECT_EQ(sound.loaded[static_cast<std::size_t>(id)], std::string(folder.Text()) + SoundFileName(id)) << id;
    }
    EXPECT_STREQ(SoundFileName(kSoundWarning), "warning.ogg");
    EXPECT_STREQ(SoundFileName(kSoundLevelLevel), "levellevel.ogg");
    EXPECT_EQ(SoundFileName(kSoundCount), nullptr);
    EXPECT_EQ(SoundFileName(-1), nullptr);
    // The recording manager uses up no slot for a failed name. Up to note1 slot and id are
    // therefore equal, and after note2 fails each slot is one below its id. Only real slots are
    // freed later, which makes kSoundCount - 1 calls.
    EXPECT_EQ(table.handles[kSoundNote1], kSoundNote1);
    EXPECT_EQ(table.handles[kSoundNote2], -1) << "a sound that does not load stays silent";
    EXPECT_EQ(table.handles[kSoundNote3], kSoundNote3 - 1);
  }
  // The last holder frees every loaded sound and the table.
  EXPECT_EQ(sound.freed.size(), static_cast<std::size_t>(kSoundCount - 1));
  EXPECT_EQ(app->soundTable_.handles, nullptr);
  EXPECT_EQ(app->soundTable_.count, 0);
  EXPECT_EQ(app->soundTable_.referenceCount, 0);
}

TEST_F(ResourceGroupTest, TheSoundTableLivesWhileAnyGroupThatUsedItDoes) {
  CRecordingSound& sound = UseRecordingSound();
  auto first = std::make_unique<CSoundGroup>(app.get());
  auto second = std::make_unique<CSoundGroup>(app.get());
  auto unused = std::make_unique<CSoundGroup>(app.get());
  for (int i = 0; i < kSoundCount; ++i) first->LoadNextSound();
  // The table is already full, so this call loads nothing, but it makes the second group a user
  // and raises the count to 2.
  second->LoadNextSound();
  EXPECT_EQ(app->soundTable_.referenceCount, 2);
  // This group never asked for a sound and holds no reference. If its end lowered the count, 2
  // would become 1, and destroying the first group would free the sounds too early.
  unused.reset();
  first.reset();
  EXPECT_TRUE(sound.freed.empty()) << "the second group still plays them";
  EXPECT_EQ(app->soundTable_.count, kSoundCount);
  second.reset();
  EXPECT_EQ(sound.freed.size(), static_cast<std::size_t>(kSoundCount));
  EXPECT_EQ(app->soundTable_.handles, nullptr);
}

TEST_F(ResourceGroupTest, WithoutASoundManagerEveryHandleStaysSilent) {
  {
    CSoundGroup group(app.get());
    // The table still fills to its full count with -1 in each place, so loading finishes as usual
    // and ids stay valid indices.
    for (int i = 0; i < kSoundCount; ++i) EXPECT_TRUE(group.LoadNextSound());
    ASSERT_EQ(app->soundTable_.count, kSoundCount);
    for (int id = 0; id < kSoundCount; ++id) EXPECT_EQ(app->soundTable_.handles[id], -1) << id;
  }
  EXPECT_EQ(app->soundTable_.handles, nullptr);
  EXPECT_EQ(app->soundTable_.count, 0);
}

TEST_F(ResourceGroupTest, OnlyTheFourGroupKindsAreMadeHere) {
  // Runs from one below the first kind up to kPieceKindCount itself, so values at both edges are
  // tried too. The range test inside relies on the four group kinds having adjacent numbers.
  for (int kind = kPieceKindBase - 1; kind <= kPieceKindCount; ++kind) {
    std::unique_ptr<CBoardPiece> piece(CreateResourceGroup(app.get(), kind));
    if (kind >= kPieceKindUiImageGroup && kind <= kPieceKindSoundGroup) {
      ASSERT_NE(piece, nullptr) << kind;
      EXPECT_EQ(piece->Kind(), kind);
    } else {
      EXPECT_EQ(piece, nullptr) << kind;
    }
  }
}

}  // namespace
