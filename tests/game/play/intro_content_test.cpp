// Every intro script a shipped Action or Quest level names, read through the real level
// loaders: it must exist in each script folder ("Levels\", "Levels_240s\", "Levels_176\"),
// parse into closed blocks the pop-up keeps, and speak only names of the speech table.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "game/play/action_level.h"
#include "game/play/popup_script.h"
#include "game/play/quest_level.h"
#include "game/play/script_format.h"
#include "tests/game/play/quest_level_fixture.h"

namespace {

// These are the stages from 1 to 25 that kQuestStages leaves out. ActionIntros uses them just to
// find the bonus board files of a world; the levels themselves run through all of
// kActionLevelCount.
constexpr int kBonusStages[] = {5, 10, 15, 20, 25};
constexpr int kQuestStages[] = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24};
const char* const kScriptFolders[] = {"common/Levels", "240s/Levels_240s", "wms_lo/Levels_176"};

std::string TextFolder() { return std::string(QUORL_SOURCE_DIR) + "/tools/resources/text/"; }

// Binary mode hands the parser the bytes as stored, line ends included. A file that cannot be
// opened gives false and leaves out untouched; an empty file still gives true, with an empty text.
bool ReadSource(const std::string& path, std::string& out) {
  std::ifstream file(TextFolder() + path, std::ios::binary);
  if (!file) return false;
  std::ostringstream data;
  data << file.rdbuf();
  out = data.str();
  return true;
}

// A file that cannot be read is left out of the pak without a message, so the callers depend on
// their checks of the loaders' answers. The pak key uses a backslash, the source path a slash.
void PutLevelFile(CLevelTestApp& app, const std::string& name) {
  std::string text;
  if (ReadSource("common/Levels/" + name, text)) app.pak->Put("Levels\\" + name, text);
}

// Drops the seven characters of "Levels\", which PutLevelFile puts back. The member must start
// with that folder: substr throws if the text is shorter than seven characters.
std::string FileName(const CString& member) { return std::string(member.Text()).substr(7); }

// Intro name (as the pop-up cleans it) -> the first level that names it.
using IntroList = std::set<std::pair<std::string, std::string>>;

// The set holds pairs, so a script named by two levels has an entry for both, and
// ExpectScriptsShip then reads it once for either level.
void AddIntros(const QuestLevelParams& params, const std::string& where, IntroList& out) {
  for (int i = 0; i < params.introCount; ++i) {
    out.insert({CleanScriptName(params.introScripts[i]).Text(), where});
  }
}

IntroList ActionIntros() {
  CLevelTestApp app;
  for (int world = 1; world <= kActionWorldCount; ++world) {
    PutLevelFile(app, FileName(ActionFileMember(world)));
    for (int stage : kBonusStages) PutLevelFile(app, FileName(BonusBoardMember(world, stage)));
  }
  IntroList intros;
  for (int level = 1; level <= kActionLevelCount; ++level) {
    const int world = ActionWorldOfLevel(level);
    const int stage = ActionStageOfLevel(level);
    // A fresh record for each level: after a failed load, which EXPECT_TRUE reports without
    // stopping the loop, no intros of the level before are added under this level's name.
    ActionLevel record;
    EXPECT_TRUE(LoadActionLevel(&app, world, stage, record)) << "Action " << world << "-" << stage;
    AddIntros(record.params, "Action " + std::to_string(world) + "-" + std::to_string(stage), intros);
  }
  return intros;
}

IntroList QuestIntros() {
  CLevelTestApp app;
  IntroList intros;
  for (int world = 1; world <= kQuestWorldCount; ++world) {
    PutLevelFile(app, "levels" + std::to_string(world) + ".txt");
    for (int stage : kQuestStages) PutLevelFile(app, QuestBoardFileName(world, stage).Text());
  }
  for (int world = 1; world <= kQuestWorldCount; ++world) {
    for (int stage : kQuestStages) {
      QuestLevel level;
      EXPECT_TRUE(LoadQuestLevel(&app, world, stage, level)) << "Quest " << world << "-" << stage;
      AddIntros(level.params, "Quest " + std::to_string(world) + "-" + std::to_string(stage), intros);
    }
  }
  return intros;
}

// The ASSERT macros return from the function, which therefore has to be void; the two list
// builders return a value and so use EXPECT. The first missing or unreadable script ends this
// check, while faults in the blocks are collected.
void ExpectScriptsShip(const IntroList& intros) {
  for (const auto& [name, where] : intros) {
    for (const char* folder : kScriptFolders) {
      std::string text;
      const std::string path = std::string(folder) + "/" + name;
      ASSERT_TRUE(ReadSource(path, text)) << where << " names " << name << ", missing from " << folder;
      PopupScript script;
      ASSERT_TRUE(ParsePopupScriptBytes(text.data(), static_cast<int>(text.size()), script)) << path;
      EXPECT_GT(script.blockIndex, 0) << path << ": no block";
      EXPECT_LE(script.blockIndex, PopupScript::kMaxBlocks) << path << ": blocks past the 16th are dropped";
      EXPECT_EQ(script.blockOpen, 0) << path << ": the last block is not closed";
      bool texts = false;
      // The bound is StoredBlocks() and not blockIndex, because a failed EXPECT_LE above does not
      // stop the test and the count may then be past the limit.
      for (int i = 0; i < script.StoredBlocks(); ++i) {
        const PopupWidgetDef& block = script.blocks[i];
        EXPECT_NE(block.kind, kScriptBlockNone) << path << " block " << i;
        // One text block with words in it is enough for the whole script. An empty text block is
        // accepted beside it, but a script of sounds alone fails.
        if (block.kind == kScriptBlockText) texts = texts || block.text.Length() > 0;
        if (block.kind == kScriptBlockSound) {
          EXPECT_NE(FindSpeechFile(block.name), nullptr) << path << ": speech " << block.name.Text();
        }
      }
      EXPECT_TRUE(texts) << path << ": nothing to read";
    }
  }
}

TEST(IntroContent, EveryActionIntroShipsInEveryScriptFolder) {
  const IntroList intros = ActionIntros();
  // The list is ordered by name and level together, so the names are copied out to be looked up
  // alone.
  std::set<std::string> names;
  for (const auto& entry : intros) names.insert(entry.first);
  // The Action board's own intros: how rows come in and what Push does.
  EXPECT_EQ(names.count("intro_new_row.txt"), 1u);
  EXPECT_EQ(names.count("intro_push.txt"), 1u);
  ExpectScriptsShip(intros);
}

TEST(IntroContent, EveryQuestIntroShipsInEveryScriptFolder) {
  const IntroList intros = QuestIntros();
  // An empty list would let ExpectScriptsShip pass without reading a single script. The two name
  // checks of the Action test guard against the same thing.
  EXPECT_FALSE(intros.empty());
  ExpectScriptsShip(intros);
}

}  // namespace
