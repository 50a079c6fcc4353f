/*
 * Feeds small popup scripts, built as strings, to the parser and checks what lands in the
 * resulting PopupScript, then checks the lookups that turn script names into speech files, folders
 * and image names. Each script goes through Parse into a fresh PopupScript, whose blocks, frame
 * and blockIndex are then read directly. No state passes from one test to another, so they can run
 * in any order. The expected values pin exact results, including which malformed or surplus input
 * is dropped without making the parse fail.
 */
#include "game/play/popup_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/play/script_format.h"

namespace {

// Copying into a std::string makes == compare characters and lets a failed check print the text.
std::string S(const CString& text) { return text.Text(); }

// The script comes back through a reference because gtest's ASSERT_ macros need a function
// returning void. A failed parse leaves this helper only; the calling test carries on with its own
// checks.
void Parse(const std::string& text, PopupScript& script) {
  ASSERT_TRUE(ParsePopupScriptBytes(text.data(), static_cast<int>(text.size()), script));
}

// Puts the closing parenthesis on a line of its own, which is what ends a block. The lines passed
// in must each bring their own newline: Block("gfx", "(time 2)\n") gives "(widget gfx)\n(time
// 2)\n)\n".
std::string Block(const std::string& kind, const std::string& lines) { return "(widget " + kind + ")\n" + lines + ")\n"; }

TEST(PopupScript, KeysOfABlock) {
  struct Case {
    const char* name;
    std::string script;
    std::function<bool(const PopupWidgetDef&)> holds;
  };
  // A key with too few numbers leaves its field at zero, even where the missing number would be 0.
  // Times are stored multiplied by 33, so "2 0" gives 66 and "3,0" gives 99, which also shows that
  // a comma separates numbers. Scale is stored in 256ths: 1.5 * 256 = 384.
  const Case cases[] = {
      {"time of one number ignored", Block("gfx", "(time 2)\n"), [](const PopupWidgetDef& d) { return d.time == 0; }},
      {"time of two numbers", Block("gfx", "(time 2 0)\n"), [](const PopupWidgetDef& d) { return d.time == 66; }},
      {"fadeout of one number ignored", Block("gfx", "(fadeout 3)\n"), [](const PopupWidgetDef& d) { return d.fadeout == 0; }},
      {"fadeout of two numbers", Block("gfx", "(fadeout 3,0)\n"), [](const PopupWidgetDef& d) { return d.fadeout == 99; }},
      {"tile of two numbers ignored", Block("gfx", "(tile 3 5)\n"),
       [](const PopupWidgetDef& d) { return d.tileSet == 0 && d.tileIndex == 0; }},
      {"tile of three numbers", Block("gfx", "(tile 3 5 0)\n"),
       [](const PopupWidgetDef& d) { return d.tileSet == 3 && d.tileIndex == 5; }},
      {"file stays quoted", Block("gfx", "(file \"tutorial\\a.png\")\n"),
       [](const PopupWidgetDef& d) { return S(d.file) == "\"tutorial\\a.png\""; }},
      {"colour needs three", Block("text", "(color 1 2)\n"), [](const PopupWidgetDef& d) { return d.r == 0 && d.g == 0; }},
      {"colour of three", Block("text", "(color 1 2 3)\n"), [](const PopupWidgetDef& d) { return d.r == 1 && d.b == 3; }},
      {"scale kept", Block("text", "(scale 1.5)\n"), [](const PopupWidgetDef& d) { return d.scale == 384; }},
      {"unknown widget kind leaves the kind", "(widget gfx)\n(widget button)\n)\n",
       [](const PopupWidgetDef& d) { return d.kind == kScriptBlockPicture; }},
      {"mouse wording reworded",
       Block("text", "(text \"When one appears, click on it, then click on the stones to unleash its power.\")\n"),
       [](const PopupWidgetDef& d) {
         return S(d.text) ==
                "When one appears, tap on it or press the left shoulder button, then select the stones to unleash its power.";
       }},
      {"pattern wording reworded",
       Block("text", "(text \"Repeat the pattern by clicking on the Quorl fragments for bonus points!\")\n"),
       [](const PopupWidgetDef& d) {
         // The whole sentence is compared, so the final exclamation mark turning into a full stop
         // is part of the expected result.
         return S(d.text) ==
                "Repeat the pattern by tapping on the Quorl fragments or pressing the d-pad in the appropriate "
                "direction for bonus points.";
       }},
      {"other text unchanged", Block("text", "(text \"Click on it.\")\n"), [](const PopupWidgetDef& d) { return S(d.text) == "Click on it."; }},
  };
  for (const Case& c : cases) {
    PopupScript script;
    Parse(c.script, script);
    // Holds for the whole table because each row's script has exactly one closing line; a row with
    // two blocks would fail here.
    EXPECT_EQ(script.blockIndex, 1) << c.name;
    EXPECT_TRUE(c.holds(script.blocks[0])) << c.name;
  }
}

TEST(PopupScript, EveryCloseMovesOn) {
  PopupScript script;
  // The stray close uses up block 0 although nothing was opened, so the real block lands at index
  // 1 and the count ends at 2.
  Parse(")\n" + Block("text", "(text \"a\")\n"), script);
  EXPECT_EQ(script.blockIndex, 2);
  EXPECT_EQ(script.blocks[0].kind, kScriptBlockNone);
  EXPECT_EQ(script.blocks[0].text.Length(), 0);
  EXPECT_EQ(S(script.blocks[1].text), "a");
}

TEST(PopupScript, OutsideABlockOnlyTheFrameCounts) {
  PopupScript script;
  // Before a widget line, position and size go to the frame, while text, file and color are
  // dropped instead of being kept for the block that follows.
  Parse("(position 10 10)\n(size 100 50)\n(text \"no\")\n(file \"x.png\")\n(color 1 2 3)\n" + Block("text", "(text \"a\")\n"),
        script);
  EXPECT_EQ(script.frame.x, 10);
  EXPECT_EQ(script.frame.h, 50);
  EXPECT_EQ(script.frame.text.Length(), 0);
  EXPECT_EQ(script.frame.file.Length(), 0);
  EXPECT_EQ(script.frame.r, 0);
}

TEST(PopupScript, BlocksBeyondSixteenAreDropped) {
  std::string text;
  // Each block carries its own number as text, so the check on the last slot can tell which block
  // it holds.
  for (int i = 0; i < 20; ++i) text += Block("text", "(text \"" + std::to_string(i) + "\")\n");
  PopupScript script;
  Parse(text, script);
  // blockIndex keeps counting past the storage, so it is no bound for indexing blocks;
  // StoredBlocks() stops at 16.
  EXPECT_EQ(script.blockIndex, 20);
  EXPECT_EQ(script.StoredBlocks(), 16);
  // Index 15 still holds the sixteenth block: the four surplus ones, 16 to 19, did not overwrite
  // it.
  EXPECT_EQ(S(script.blocks[15].text), "15");
}

TEST(PopupScript, WithoutACloseTheBlockIsNotCounted) {
  PopupScript script;
  // Keys are written straight into the current block, but the count moves only at the close. The
  // text is therefore present in blocks[0] while both counts remain 0.
  Parse("(widget text)\n(text \"open\")\n", script);
  EXPECT_EQ(script.blockIndex, 0);
  EXPECT_EQ(script.StoredBlocks(), 0);
  EXPECT_EQ(S(script.blocks[0].text), "open");
}

TEST(FindSpeechFile, EveryNameOfTheTable) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"phrase1", "phrase1.ogg"},
      {"phrase2", "phrase2.ogg"},
      {"phrase3", "phrase3.ogg"},
      {"phrase4", "phrase4.ogg"},
      {"phrase5", "phrase5.ogg"},
      {"phrase6", "phrase6.ogg"},
      {"phrase7", "phrase7.ogg"},
      {"welldone", "exp1.ogg"},
      {"excellent", "exp2.ogg"},
      {"goodwork", "exp3.ogg"},
      {"exceptional", "exp4.ogg"},
      {"tutorial_findquorl", "tut1.ogg"},
      {"tutorial_findquorl2", "tut2.ogg"},
      {"tutorial_match", "tut3.ogg"},
      {"tutorial_uncovered", "tut4.ogg"},
      {"tutorial_free", "tut5.ogg"},
      {"tutorial_timer", "tut6.ogg"},
      {"tutorial_new_row", "tut7.ogg"},
      {"tutorial_push", "tut8.ogg"},
      {"tutorial_time_low", "tut9.ogg"},
      {"tutorial_dead_stones", "tut10.ogg"},
      {"tutorial_watch_listen", "tut11.ogg"},
      {"tutorial_repeat_pattern", "tut12.ogg"},
      {"tutorial_spread", "tut14.ogg"},
      {"tutorial_destructive", "tut15.ogg"},
      {"tutorial_sort", "tut16.ogg"},
      {"tutorial_color", "tut17.ogg"},
      {"tutorial_squishcrunch", "tut18.ogg"},
      {"tutorial_boost", "tut19.ogg"},
      {"tutorial_powerups", "tut20.ogg"},
      {"tutorial_obsidian", "tut21.ogg"},
      {"tutorial_spreadobsidian", "tut22.ogg"},
      {"tutorial_pegs", "tut23.ogg"},
  };
  // Together with the 33 rows above, this makes an entry added to the speech table fail until it
  // gets a row here.
  ASSERT_EQ(SpeechTableSize(), 33);
  for (const Case& c : cases) {
    const char* file = FindSpeechFile(c.name);
    ASSERT_NE(file, nullptr) << c.name;
    EXPECT_STREQ(file, c.file) << c.name;
  }
  // Names must match exactly: a different case, a trailing space, a mere prefix or a file's stem
  // finds nothing.
  for (const char* absent : {"Phrase1", "phrase1 ", "tut13", "", "tutorial"}) {
    EXPECT_EQ(FindSpeechFile(absent), nullptr) << absent;
  }
  EXPECT_EQ(FindSpeechFile(static_cast<const char*>(nullptr)), nullptr);
}

TEST(ScriptFormat, NamesAndFolders) {
  // Surrounding quotes go only when the name starts with one: here the doubled quote at the end is
  // removed too, while the name two checks below, which starts with a letter, keeps its quotes.
  EXPECT_EQ(S(CleanScriptName(CString("\"intro_1.txt\"\""))), "intro_1.txt");
  EXPECT_EQ(S(CleanScriptName(CString("Levels\\x\\intro_1.txt"))), "intro_1.txt");
  EXPECT_EQ(S(CleanScriptName(CString("intro\"1.txt\""))), "intro\"1.txt\"");
  EXPECT_EQ(S(CleanScriptName(CString("\""))), "");
  // Kinds 5 and 6 have folders of their own; 1 and 4 share the plain one.
  EXPECT_STREQ(ScriptFolderForKind(5), "Levels_240s\\");
  EXPECT_STREQ(ScriptFolderForKind(6), "Levels_176\\");
  EXPECT_STREQ(ScriptFolderForKind(1), "Levels\\");
  EXPECT_STREQ(ScriptFolderForKind(4), "Levels\\");
  EXPECT_EQ(S(ScriptImageName(CString("a.png"))), "a");
  // With nothing before the extension the name is left whole, and the upper-case extension below
  // is not recognised either.
  EXPECT_EQ(S(ScriptImageName(CString(".png"))), ".png");
  EXPECT_EQ(S(ScriptImageName(CString("a.PNG"))), "a.PNG");
  // Unlike CleanScriptName, this keeps the folder and takes off just the quotes and the extension.
  EXPECT_EQ(S(ScriptImageNameUnquoted(CString("\"cutscenes\\b.jpg\""))), "cutscenes\\b");
}

}  // namespace
