/*
 * Feeds scripts from memory to the cutscene reader and checks the definitions it builds, with no
 * application or archive. The ")" lines decide how many definitions there are, an open block
 * decides where a key goes, and keys outside a block go to the scene. Much of the file pins down
 * how malformed scripts behave, such as stray, doubled or absent closes, since they still read
 * successfully. The last test covers the conversion from seconds to ticks that time and fadeout
 * rely on.
 */
#include "frontend/cutscene_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/play/script_format.h"

namespace {

std::string S(const CString& text) { return text.Text(); }

struct Parsed {
  bool ok = false;
  CCutsceneScript script;
};

// The length is passed along, so the reader needs no terminating zero. Callers that leave out ok
// check the script's contents instead.
void Parse(const std::string& text, CCutsceneScript& script, bool* ok = nullptr) {
  const bool read = script.ReadBytes(text.data(), static_cast<int>(text.size()));
  if (ok != nullptr) *ok = read;
}

// An index out of range gives an empty definition, so a failed count shows up as a failed
// comparison and not as a read past the array. It is static because a reference to it is returned.
const CutsceneWidgetDef& Def(const CCutsceneScript& script, int i) {
  static const CutsceneWidgetDef none;
  return i >= 0 && i < script.count ? script.definitions[i] : none;
}

// One block around the lines, so that the keys reach a definition.
std::string Block(const std::string& kind, const std::string& lines) {
  // The lines must each bring their own line end, or the closing parenthesis would not start a
  // line.
  return "(widget " + kind + ")\n" + lines + ")\n";
}

TEST(CutsceneScript, KeysOfABlock) {
  struct Case {
    const char* name;
    std::string script;
    // A predicate per case, so that each row checks only the fields its key should change, or
    // should leave at their defaults.
    std::function<bool(const CutsceneWidgetDef&)> holds;
  };
  // Numbers are cut, not clamped: 300 keeps 44 and -1 becomes 255 in 8 bits, while 70000 keeps
  // 4464 in 16. Positions stay signed, so -7 survives. Seconds are multiplied by 33 and rounded
  // down, 1.5 giving 49, and scales are in 1/256, so 0.5 is 128. A key with too few numbers
  // changes nothing, not even the part it did give.
  const Case cases[] = {
      {"text loses its quotes", Block("text", "(text \"Hello there\")\n"),
       [](const CutsceneWidgetDef& d) { return d.kind == kScriptBlockText && S(d.text) == "Hello there"; }},
      {"file kept as written", Block("gfx", "(file \"cutscenes\\a.png\")\n"),
       [](const CutsceneWidgetDef& d) { return d.kind == kScriptBlockPicture && S(d.file) == "\"cutscenes\\a.png\""; }},
      {"sound name as written", Block("sound", "(name phrase1)\n"),
       [](const CutsceneWidgetDef& d) { return d.kind == kScriptBlockSound && S(d.name) == "phrase1"; }},
      {"other widget kinds build nothing", Block("button", "(text \"x\")\n"),
       [](const CutsceneWidgetDef& d) { return d.kind == kScriptBlockNone && S(d.text) == "x"; }},
      {"colour of three numbers", Block("text", "(color 10,20 30)\n"),
       [](const CutsceneWidgetDef& d) { return d.r == 10 && d.g == 20 && d.b == 30; }},
      {"colour of two numbers ignored", Block("text", "(color 255 0)\n"),
       [](const CutsceneWidgetDef& d) { return d.r == 0 && d.g == 0 && d.b == 0; }},
      {"colours keep their low 8 bits", Block("text", "(color 300 256 -1)\n"),
       [](const CutsceneWidgetDef& d) { return d.r == 44 && d.g == 0 && d.b == 255; }},
      {"position of two numbers", Block("gfx", "(position 12 -7)\n"),
       [](const CutsceneWidgetDef& d) { return d.x == 12 && d.y == -7; }},
      {"position of one number ignored", Block("gfx", "(position 12)\n"),
       [](const CutsceneWidgetDef& d) { return d.x == 0 && d.y == 0; }},
      {"positions keep their low 16 bits", Block("gfx", "(position 65537 70000)\n"),
       [](const CutsceneWidgetDef& d) { return d.x == 1 && d.y == 4464; }},
      {"size of one number ignored", Block("text", "(size 200)\n"),
       [](const CutsceneWidgetDef& d) { return d.w == 0 && d.h == 0; }},
      {"size of two", Block("text", "(size 200 40)\n"), [](const CutsceneWidgetDef& d) { return d.w == 200 && d.h == 40; }},
      {"tile of two numbers", Block("gfx", "(tile 3 5)\n"),
       [](const CutsceneWidgetDef& d) { return d.tileSet == 3 && d.tileIndex == 5; }},
      {"tile of one number ignored", Block("gfx", "(tile 3)\n"),
       [](const CutsceneWidgetDef& d) { return d.tileSet == 0 && d.tileIndex == 0; }},
      {"time in seconds to ticks", Block("text", "(time 1.5)\n"), [](const CutsceneWidgetDef& d) { return d.time == 49; }},
      {"time two seconds", Block("text", "(time 2)\n"), [](const CutsceneWidgetDef& d) { return d.time == 66; }},
      {"time half a second", Block("text", "(time 0.5)\n"), [](const CutsceneWidgetDef& d) { return d.time == 16; }},
      {"time without a number ignored", Block("text", "(time ,)\n"), [](const CutsceneWidgetDef& d) { return d.time == 0; }},
      {"fadeout of a block", Block("gfx", "(fadeout 3)\n"), [](const CutsceneWidgetDef& d) { return d.fadeout == 99; }},
      {"downscale and scale in 8.8", Block("gfx", "(downscale 0.5)\n(scale 1.5)\n"),
       [](const CutsceneWidgetDef& d) { return d.downscale == 128 && d.scale == 384; }},
      {"shine without a value does nothing", Block("gfx", "(shine)\n"), [](const CutsceneWidgetDef& d) { return d.shine == 0; }},
      {"shine with a value", Block("gfx", "(shine 1)\n"), [](const CutsceneWidgetDef& d) { return d.shine == 1; }},
      {"keys are case-sensitive", Block("text", "(Text \"a\")\n(TIME 2)\n"),
       [](const CutsceneWidgetDef& d) { return d.text.Length() == 0 && d.time == 0; }},
      {"comment lines skipped", Block("text", "# (text \"no\")\n(text \"yes\")\n"),
       [](const CutsceneWidgetDef& d) { return S(d.text) == "yes"; }},
      {"slash comments end the line", Block("text", "(text \"a\") // (time 2)\n// (time 3)\n"),
       [](const CutsceneWidgetDef& d) { return S(d.text) == "a" && d.time == 0; }},
      {"a slash drops itself and the next byte", Block("text", "(text \"and/or\")\n"),
       [](const CutsceneWidgetDef& d) { return S(d.text) == "andr"; }},
      {"leading blanks and trailing blanks", Block("text", "    (text \"x\")   \n"),
       [](const CutsceneWidgetDef& d) { return S(d.text) == "x"; }},
  };
  for (const Case& c : cases) {
    CCutsceneScript script;
    bool ok = false;
    Parse(c.script, script, &ok);
    ASSERT_TRUE(ok) << c.name;
    // One close makes one definition. The button block counts as well: it keeps its text but has
    // no kind.
    ASSERT_EQ(script.count, 1) << c.name;
    EXPECT_TRUE(c.holds(Def(script, 0))) << c.name;
  }
}

TEST(CutsceneScript, SceneKeysOutsideABlock) {
  CCutsceneScript script;
  // The block at the end is needed: without a ")" somewhere the scene's keys would be dropped too.
  Parse("(file \"cutscenes\\bg.jpg\")\n(color 1 2 3)\n(fadeout 3)\n(text \"ignored\")\n(time 2)\n" +
            Block("text", "(text \"a\")\n"),
        script);
  EXPECT_EQ(S(script.scene.file), "\"cutscenes\\bg.jpg\"");
  EXPECT_EQ(script.scene.r, 1);
  EXPECT_EQ(script.scene.b, 3);
  EXPECT_EQ(script.scene.fadeout, 99);
  // Text and time mean nothing to a scene, so outside a block they are ignored and do not spill
  // into the block that follows.
  EXPECT_EQ(script.scene.text.Length(), 0);
  EXPECT_EQ(script.scene.time, 0);
}

TEST(CutsceneScript, WithoutAnyCloseNothingApplies) {
  CCutsceneScript script;
  bool ok = false;
  Parse("(file \"bg.jpg\")\n(color 9 9 9)\n(fadeout 3)\n(widget text)\n(text \"a\")\n", script, &ok);
  // Reading succeeds although nothing is kept, so a caller cannot take true to mean that there are
  // definitions; the pointer stays null.
  EXPECT_TRUE(ok);
  EXPECT_EQ(script.count, 0);
  EXPECT_EQ(script.definitions, nullptr);
  EXPECT_EQ(script.scene.file.Length(), 0);
  EXPECT_EQ(script.scene.r, 0);
  EXPECT_EQ(script.scene.fadeout, 0);
}

TEST(CutsceneScript, ABlockOpenedAfterTheLastCloseWritesNowhere) {
  CCutsceneScript script;
  // The single close makes room for one definition, so the second block has no place. Its keys
  // must neither overwrite the first definition nor fall through to the scene.
  Parse(Block("text", "(text \"first\")\n") + "(widget gfx)\n(file \"late.png\")\n(text \"late\")\n(fadeout 2)\n", script);
  ASSERT_EQ(script.count, 1);
  EXPECT_EQ(S(Def(script, 0).text), "first");
  EXPECT_EQ(Def(script, 0).kind, kScriptBlockText);
  EXPECT_EQ(Def(script, 0).file.Length(), 0);
  // Still inside the late block: not the scene's either.
  EXPECT_EQ(script.scene.file.Length(), 0);
  EXPECT_EQ(script.scene.fadeout, 0);
}

TEST(CutsceneScript, ACloseOutsideABlockCountsButMovesNothing) {
  CCutsceneScript script;
  Parse(")\n" + Block("text", "(text \"a\")\n") + Block("sound", "(name phrase2)\n"), script);
  // Three closes give three definitions, but the stray one does not move on to the next. The
  // blocks therefore fill 0 and 1, and the last one stays empty.
  ASSERT_EQ(script.count, 3);
  EXPECT_EQ(S(Def(script, 0).text), "a");
  EXPECT_EQ(S(Def(script, 1).name), "phrase2");
  EXPECT_EQ(Def(script, 2).kind, kScriptBlockNone);
}

TEST(CutsceneScript, TheRestOfACloseLineIsIgnored) {
  CCutsceneScript script;
  // The text "b" after the close is lost, and "))" counts as one close because only the start of
  // the line matters. That gives 2 definitions and not 3.
  Parse("(widget text)\n(text \"a\")\n) (text \"b\")\n(widget text)\n(text \"c\")\n))\n", script);
  ASSERT_EQ(script.count, 2);
  EXPECT_EQ(S(Def(script, 0).text), "a");
  EXPECT_EQ(S(Def(script, 1).text), "c");
}

TEST(CutsceneScript, AnEmptyLineEndsTheScriptOnlyAtTheEnd) {
  // Blank lines never reach the reader, so the block after them is read.
  CCutsceneScript script;
  // The gap holds two empty lines and one of blanks only, and neither sort may be taken for the
  // end.
  Parse(Block("text", "(text \"a\")\n") + "\n\n   \n" + Block("text", "(text \"b\")\n"), script);
  ASSERT_EQ(script.count, 2);
  EXPECT_EQ(S(Def(script, 1).text), "b");
}

TEST(CutsceneScript, ManyClosesAreBounded) {
  std::string text;
  // Far more closes than the limit of 1024 that the count is held to. The script still reads
  // successfully; the surplus is no error.
  for (int i = 0; i < 3000; ++i) text += ")\n";
  CCutsceneScript script;
  bool ok = false;
  Parse(text, script, &ok);
  EXPECT_TRUE(ok);
  EXPECT_LE(script.count, 1024);
}

TEST(ScriptSecondsToTicks, RoundsDownIn64Bits) {
  struct Case {
    const char* name;
    // Seconds in 1/256 units, so 256 is one second.
    std::int32_t fixed;
    std::int32_t ticks;
  };
  // The result is the value times 33, divided by 256 and rounded towards minus infinity: 128 gives
  // 16.5 and so 16, while -128 gives -16.5 and so -17. The two extremes overflow 32 bits when
  // multiplied by 33, so they fail unless the product is 64 bits wide.
  const Case cases[] = {
      {"zero", 0, 0},         {"one", 256, 33},          {"one and a half", 384, 49}, {"half", 128, 16},
      {"negative half", -128, -17}, {"largest", INT32_MAX, 276824063}, {"smallest", INT32_MIN, -276824064},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptSecondsToTicks(c.fixed), c.ticks) << c.name;
}

}  // namespace
