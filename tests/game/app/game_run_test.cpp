// The run's level arithmetic, the auto-save keys and entries, the application's save
// on exit and resuming a saved run onto probe screens.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/io/memory_stream.h"
#include "game/app/game_app_fixture.h"
#include "game/app/game_run.h"
#include "game/app/save_archive_fixture.h"

namespace {

// What the restore probes saw, and the answer they are told to give. A probe succeeds unless a
// test sets answer to false, and lastSlot stays -1 until a probe has run.
struct RestoreLog {
  int restores = 0;
  bool answer = true;
  int lastSlot = -1;
};

// The probes are free functions, so they share this one log. It outlives a test, which is why
// SetUp and each row of the resume table assign a new RestoreLog.
RestoreLog& Restores() {
  static RestoreLog log;
  return log;
}

// The hook is handed only the application and the widget, so the slot comes in as a template
// argument: each instantiation knows which screen class it was installed for.
template <ScreenSlot kSlot>
bool RestoreProbe(CGameApp&, CWidget&) {
  ++Restores().restores;
  Restores().lastSlot = kSlot;
  return Restores().answer;
}

// Header and Entry read and write an entry directly by key, without AutoSave, so a test can check
// what was stored or store a header of its own choosing.
class GameRunTest : public SaveArchiveFixture {
 protected:
  void SetUp() override {
    SaveArchiveFixture::SetUp();
    InstallProbeScreens();
    Restores() = RestoreLog();
    ScreenHooks& hooks = InstalledScreenHooks();
    // Set after the probe screens are installed, so these three restore hooks are the ones in
    // force.
    hooks.classes[kSlotQuestBoard].restoreAutoSave = RestoreProbe<kSlotQuestBoard>;
    hooks.classes[kSlotPatternStage].restoreAutoSave = RestoreProbe<kSlotPatternStage>;
    hooks.classes[kSlotActionBoard].restoreAutoSave = RestoreProbe<kSlotActionBoard>;
    Options().AddProfile();
  }
  void TearDown() override {
    // The screens go while the application and the hooks still exist. The hooks are global, so
    // they are reset last to keep them from reaching the next test.
    if (app != nullptr) app->DestroyScreens();
    SaveArchiveFixture::TearDown();
    ResetScreenHooks();
  }

  // The entry of the key as the header reads it; false when there is none.
  bool Header(int key, int* type, GameRun* run) {
    std::unique_ptr<CMemoryStream> stream(app->GetSaveEntry(key));
    return stream != nullptr && CGameApp::ReadResumeHeader(stream.get(), type, run);
  }
  // A failed ASSERT in here ends only this helper; the test that called it carries on.
  void Entry(int key, int type, const GameRun& run) {
    CMemoryStream stream;
    ASSERT_TRUE(stream.Allocate(64));
    ASSERT_TRUE(CGameApp::WriteResumeHeader(&stream, run, type));
    ASSERT_TRUE(app->PutSaveEntry(key, &stream, CString("QuestAutoSave")));
  }
};

// A quest world has 25 levels and an action world 26, with worlds and stages counted from 1. Quest
// level 26 gives (26 - 1) / 25 + 1 = world 2, stage 1, while action level 26 is still the last
// stage of world 1.
TEST_F(GameRunTest, WorldsAndStagesFollowTheRunsMode) {
  struct Case {
    int mode, level, world, stage;
  } cases[] = {
      {kRunModeQuest, 1, 1, 1},    {kRunModeQuest, 25, 1, 25},   {kRunModeQuest, 26, 2, 1},
      {kRunModeQuest, 125, 5, 25}, {kRunModeAction, 26, 1, 26},  {kRunModeAction, 27, 2, 1},
      {kRunModeAction, 130, 5, 26},
  };
  for (const Case& c : cases) {
    app->run_.mode = c.mode;
    EXPECT_EQ(app->WorldOfLevel(c.level), c.world) << c.mode << " " << c.level;
    EXPECT_EQ(app->StageOfLevel(c.level), c.stage) << c.mode << " " << c.level;
  }
}

// Each profile takes two neighbouring keys, quest first: profile 0 has 1 and 2, profile 2 has 5
// and 6. The entries are all written before the first is read back, so one that overwrote another
// would show.
TEST_F(GameRunTest, EachProfileAndModeHasItsOwnEntry) {
  // Starts at 1 because SetUp has already added the first profile.
  for (int i = 1; i < CGameOptions::kMaxProfiles; ++i) Options().AddProfile();
  for (int profile = 0; profile < CGameOptions::kMaxProfiles; ++profile) {
    Options().currentProfile_ = profile;
    EXPECT_EQ(app->AutoSaveKey(kRunModeQuest), 2 * profile + 1);
    EXPECT_EQ(app->AutoSaveKey(kRunModeAction), 2 * profile + 2);
    for (int mode : {kRunModeQuest, kRunModeAction}) {
      // The score tells the entries apart: with quest as mode 0 and action as mode 1, profile 2
      // stores 200 and 201.
      app->run_ = GameRun{mode, 10 + profile, 100 * profile + mode, 2, 0};
      ASSERT_TRUE(app->AutoSave(kResumeLevelSelect));
    }
  }
  for (int profile = 0; profile < CGameOptions::kMaxProfiles; ++profile) {
    for (int mode : {kRunModeQuest, kRunModeAction}) {
      int type = 0;
      GameRun run;
      ASSERT_TRUE(Header(2 * profile + 1 + mode, &type, &run));
      EXPECT_EQ(run.mode, mode);
      EXPECT_EQ(run.score, 100 * profile + mode) << "profile " << profile;
    }
  }
  EXPECT_EQ(app->SaveEntryName(6).Text(), std::string("ActionAutoSave"));
  EXPECT_EQ(app->SaveEntryName(5).Text(), std::string("QuestAutoSave"));
}

// Key 0 stands for no entry. The refused save does not even create the archive file.
TEST_F(GameRunTest, NoCurrentProfileMeansNoAutoSave) {
  Options().currentProfile_ = CGameOptions::kNoProfile;
  EXPECT_EQ(app->AutoSaveKey(kRunModeQuest), 0);
  app->NewRun(kRunModeQuest);
  EXPECT_FALSE(app->AutoSave(kResumeLevelSelect));
  EXPECT_FALSE(files->Has(kArchivePath));
  EXPECT_FALSE(app->HasAutoSave(kRunModeQuest));
  EXPECT_FALSE(app->Resume(kRunModeQuest));
}

// Type, mode and level together choose the screen: a saved quest board of level 7 opens the quest
// board, but level 10 opens the pattern stage. Only the board type runs the restore hook; an
// action level opens the same slot as an action board without it.
TEST_F(GameRunTest, ResumeOpensTheScreenOfTheSavedType) {
  struct Case {
    const char* name;
    int mode, type, level;
    int slot;
    bool restored;
  } cases[] = {
      {"quest board", kRunModeQuest, kResumeBoard, 7, kSlotQuestBoard, true},
      {"pattern stage", kRunModeQuest, kResumeBoard, 10, kSlotPatternStage, true},
      {"action board", kRunModeAction, kResumeBoard, 30, kSlotActionBoard, true},
      {"level selector", kRunModeQuest, kResumeLevelSelect, 12, kSlotLevelSelect, false},
      {"world map", kRunModeQuest, kResumeWorldMap, 26, kSlotWorldMap, false},
      {"action level", kRunModeAction, kResumeActionLevel, 130, kSlotActionBoard, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restores() = RestoreLog();
    const GameRun saved{c.mode, c.level, 1234, 1, 0};
    // The key of profile 0: 1 for quest, 2 for action.
    Entry(2 * 0 + 1 + c.mode, c.type, saved);
    EXPECT_TRUE(app->HasAutoSave(c.mode));
    // Overwrites the current run, so the level and score checked below can come only from the
    // entry. It is a quest run in each row, so the action rows also show that the mode is read
    // back.
    app->NewRun(kRunModeQuest);
    ASSERT_TRUE(app->Resume(c.mode));
    EXPECT_EQ(CurrentSlot(*app), c.slot);
    EXPECT_EQ(app->Run().level, c.level);
    EXPECT_EQ(app->Run().score, 1234);
    EXPECT_EQ(app->Run().mode, c.mode);
    EXPECT_EQ(Restores().restores, c.restored ? 1 : 0);
    if (c.restored) {
      EXPECT_EQ(Restores().lastSlot, c.slot);
    }
    if (c.slot == kSlotLevelSelect) {
      // The resumed selector is the one made with 0, not the stage-choosing one that
      // ShowLevelSelect(1) opens.
      EXPECT_EQ(Probe(*app, kSlotLevelSelect)->made_.choose, 0);
    }
  }
  // A restore that fails fails the resume.
  Restores().answer = false;
  Entry(1, kResumeBoard, GameRun{kRunModeQuest, 7, 0, 3, 0});
  EXPECT_FALSE(app->Resume(kRunModeQuest));
}

// A header no save could have written resumes nothing and changes nothing.
TEST_F(GameRunTest, AnEntryThatCannotBeResumedChangesNothing) {
  // Each row spoils one field and keeps the others valid. Quest levels end at 125 and ranks at 10,
  // so 126 and 11 are the first values refused.
  struct Case {
    const char* name;
    int type;
    GameRun run;
  } cases[] = {
      {"type 0", 0, {kRunModeQuest, 7, 0, 3, 0}},
      {"type 5", 5, {kRunModeQuest, 7, 0, 3, 0}},
      {"type -1", -1, {kRunModeQuest, 7, 0, 3, 0}},
      {"the other mode", kResumeLevelSelect, {kRunModeAction, 7, 0, 3, 0}},
      {"level 0", kResumeLevelSelect, {kRunModeQuest, 0, 0, 3, 0}},
      {"level 126", kResumeBoard, {kRunModeQuest, 126, 0, 3, 0}},
      {"rank 11", kResumeLevelSelect, {kRunModeQuest, 7, 0, 3, 11}},
      {"rank -1", kResumeLevelSelect, {kRunModeQuest, 7, 0, 3, -1}},
      {"no lives left", kResumeLevelSelect, {kRunModeQuest, 7, 0, -1, 0}},
      {"a negative score", kResumeLevelSelect, {kRunModeQuest, 7, -20, 3, 0}},
  };
  // Gives the application a current screen that no resume opens, so a screen change would be
  // noticed.
  ASSERT_TRUE(app->ShowHelp());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Entry(1, c.type, c.run);
    // Level 3 and score 77 occur in none of the rows, so even a partly copied header would show.
    app->run_ = GameRun{kRunModeQuest, 3, 77, 2, 0};
    // An entry is stored under the key, yet the answer is false: the header is checked, not just
    // its presence.
    EXPECT_FALSE(app->HasAutoSave(kRunModeQuest));
    EXPECT_FALSE(app->Resume(kRunModeQuest));
    EXPECT_EQ(app->Run().level, 3);
    EXPECT_EQ(app->Run().score, 77);
    EXPECT_EQ(CurrentSlot(*app), kSlotHelp);
  }
  // An action level past 130 and a short entry.
  Entry(2, kResumeActionLevel, GameRun{kRunModeAction, 131, 0, 3, 0});
  // Five action worlds of 26 levels end at 130.
  EXPECT_FALSE(app->Resume(kRunModeAction));
  // Eight bytes hold only the type and the mode. Both are valid, so it is the length alone that
  // stops the resume.
  CMemoryStream shortEntry;
  ASSERT_TRUE(shortEntry.Allocate(8));
  shortEntry.WriteInt32(kResumeLevelSelect);
  shortEntry.WriteInt32(kRunModeQuest);
  ASSERT_TRUE(app->PutSaveEntry(1, &shortEntry, CString("QuestAutoSave")));
  EXPECT_FALSE(app->Resume(kRunModeQuest));
  EXPECT_EQ(CurrentSlot(*app), kSlotHelp);
}

TEST_F(GameRunTest, SaveRunSavesTheFirstScreenThatExists) {
  app->run_ = GameRun{kRunModeQuest, 26, 500, 2, 4};
  ASSERT_TRUE(app->ShowWorldMap());
  ASSERT_TRUE(app->SaveRun());
  int type = 0;
  GameRun run;
  ASSERT_TRUE(Header(1, &type, &run));
  EXPECT_EQ(type, kResumeWorldMap);
  EXPECT_EQ(run.level, 26);

  ASSERT_TRUE(app->ShowLevelSelect(0));
  // A new level before each save shows whether that save replaced the entry.
  app->run_.level = 27;
  ASSERT_TRUE(app->SaveRun());
  ASSERT_TRUE(Header(1, &type, &run));
  EXPECT_EQ(type, kResumeLevelSelect);
  EXPECT_EQ(run.level, 27);

  // Choosing a stage saves nothing: the older save stays.
  ASSERT_TRUE(app->ShowLevelSelect(1));
  app->run_.level = 40;
  // Succeeds although nothing is written: the entry keeps level 27, not 40.
  ASSERT_TRUE(app->SaveRun());
  ASSERT_TRUE(Header(1, &type, &run));
  EXPECT_EQ(run.level, 27);

  // A screen's own saver comes first.
  int boardSaves = 0;
  // The hook's lambda captures nothing, so it reaches the local count through this static pointer.
  static int* counter = nullptr;
  counter = &boardSaves;
  InstalledScreenHooks().classes[kSlotQuestBoard].autoSave = [](CGameApp&, CWidget&) {
    ++*counter;
    return true;
  };
  ASSERT_TRUE(app->ShowQuestBoard());
  ASSERT_TRUE(app->SaveRun());
  EXPECT_EQ(boardSaves, 1);
}

// Quitting leaves an auto-save whose run carries rank 0.
TEST_F(GameRunTest, ExitSavesTheRunWithRankZero) {
  // Rank 3 is set on purpose, so the 0 read back must come from the save on exit.
  app->run_ = GameRun{kRunModeQuest, 51, 9000, 1, 3};
  ASSERT_TRUE(app->ShowWorldMap());
  // The save under test happens in here; the test itself calls neither SaveRun nor AutoSave.
  Restart();
  Options().currentProfile_ = 0;
  int type = 0;
  GameRun run;
  ASSERT_TRUE(Header(1, &type, &run));
  EXPECT_EQ(type, kResumeWorldMap);
  EXPECT_EQ(run.level, 51);
  EXPECT_EQ(run.score, 9000);
  EXPECT_EQ(run.rank, 0);
}

// Both runs have the same level and profile, so only the mode separates key 1, which goes, from
// key 2, which stays.
TEST_F(GameRunTest, DeleteAutoSaveRemovesOnlyItsModesEntry) {
  app->run_ = GameRun{kRunModeQuest, 3, 0, 3, 0};
  ASSERT_TRUE(app->AutoSave(kResumeLevelSelect));
  app->run_ = GameRun{kRunModeAction, 3, 0, 3, 0};
  ASSERT_TRUE(app->AutoSave(kResumeActionLevel));
  app->DeleteAutoSave(kRunModeQuest);
  EXPECT_FALSE(app->HasAutoSave(kRunModeQuest));
  EXPECT_TRUE(app->HasAutoSave(kRunModeAction));
}

// The whole name has to match. Case is ignored for letters only, so a hyphen does not pass for a
// space, and neither a shorter name nor one ending in a space is accepted.
TEST_F(GameRunTest, TheProgressCodeMatchesLettersInEitherCase) {
  struct Case {
    const char* name;
    bool opens;
  } cases[] = {
      {"MY PLUM OX", true},  {"my plum ox", true},   {"My pLuM Ox", true},  {"MY  PLUM O", false},
      {"MY PLUM O ", false}, {"MY-PLUM OX", false}, {"MY PLUM", false},
      {"", false},
  };
  for (const Case& c : cases) {
    CProfile* profile = Options().CurrentProfile();
    ASSERT_NE(profile, nullptr);
    std::snprintf(profile->name_, sizeof profile->name_, "%s", c.name);
    EXPECT_EQ(app->IsProgressCodeName(), c.opens) << "'" << c.name << "'";
  }
  // Replaces the code used by the rows above; its digits have no case and must match as they are.
  app->SetProgressCode(CString("ABCDEFGH12"));
  std::snprintf(Options().CurrentProfile()->name_, CProfile::kNameSize, "%s", "abcdefgh12");
  EXPECT_TRUE(app->IsProgressCodeName());
  Options().currentProfile_ = CGameOptions::kNoProfile;
  EXPECT_FALSE(app->IsProgressCodeName());
}

// The main menu's continue item with nothing to continue returns to the main menu.
TEST_F(GameRunTest, ContinueWithoutASaveShowsTheMainMenu) {
  ASSERT_TRUE(app->ShowHelp());
  // The command counts as handled whether or not a run could be resumed, so only the screen tells
  // the two outcomes apart.
  EXPECT_TRUE(app->OnCommand(nullptr, kAppCmdResumeQuest, 0, 0));
  EXPECT_EQ(CurrentSlot(*app), kSlotMainMenu);
  app->run_ = GameRun{kRunModeQuest, 8, 10, 3, 0};
  ASSERT_TRUE(app->AutoSave(kResumeLevelSelect));
  EXPECT_TRUE(app->OnCommand(nullptr, kAppCmdResumeQuest, 0, 0));
  EXPECT_EQ(CurrentSlot(*app), kSlotLevelSelect);
}

}  // namespace
