/*
 * Feeds whole scripts to ParseInputScript as string literals and checks the events or the error
 * text that come back. A good script yields ScriptEvent values sorted by time, with ties left in
 * written order, and an event remembers the number of its source line. A bad script makes the call
 * return false with an error that opens with the number of the offending line, counted from 1 with
 * comment and blank lines included. The tests share no state.
 */
#include "host/headless/input_script.h"

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

using host::headless::ParseInputScript;
using host::headless::ScriptAction;
using host::headless::ScriptEvent;

TEST(InputScriptTest, GoodLinesParseInTimeOrder) {
  // Twenty-one lines, of which the comment and the blank line give no event, so nineteen are
  // expected. Keys appear both by hex code and by name, and the first event line carries a
  // trailing comment that has to be dropped.
  const std::string script =
      "# a whole script\n"
      "\n"
      "at 500 key down 0x25   # left\n"
      "at 530 key up left\n"
      "at 600 key press return\n"
      "at 700 char a\n"
      "at 701 char space\n"
      "at 702 char 0x08\n"
      "at 710 text Quorl\n"
      "at 800 tap 120 200\n"
      "at 900 down 10 10\n"
      "at 901 move 20 20\n"
      "at 902 up 20 20\n"
      "at 950 drag 10 10 200 10 8\n"
      "at 1000 focus lost\n"
      "at 1001 focus gained\n"
      "at 1100 suspend\n"
      "at 1101 resume\n"
      "at 1200 shot title-1\n"
      "at 5000 quit\n"
      "at 100 key down app1\n";  // out of order: sorted
  std::vector<ScriptEvent> events;
  std::string error;
  ASSERT_TRUE(ParseInputScript(script, &events, &error)) << error;
  // Stops here on a wrong count, since the loop below indexes the fixed table by events.size().
  ASSERT_EQ(events.size(), 19u);
  struct Expect {
    std::uint32_t at;
    ScriptAction action;
    std::uint32_t code;
  };
  const Expect expected[] = {
      {100, ScriptAction::kKeyDown, host::kKeyApp1}, {500, ScriptAction::kKeyDown, host::kKeyLeft},
      {530, ScriptAction::kKeyUp, host::kKeyLeft},   {600, ScriptAction::kKeyPress, host::kKeyReturn},
      {700, ScriptAction::kChar, 'a'},               {701, ScriptAction::kChar, ' '},
      {702, ScriptAction::kChar, 8},                 {710, ScriptAction::kText, 0},
      {800, ScriptAction::kTap, 0},                  {900, ScriptAction::kStylusDown, 0},
      {901, ScriptAction::kStylusMove, 0},           {902, ScriptAction::kStylusUp, 0},
      {950, ScriptAction::kDrag, 0},                 {1000, ScriptAction::kFocusLost, 0},
      {1001, ScriptAction::kFocusGained, 0},         {1100, ScriptAction::kSuspend, 0},
      {1101, ScriptAction::kResume, 0},              {1200, ScriptAction::kShot, 0},
      {5000, ScriptAction::kQuit, 0},
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].at, expected[i].at) << i;
    EXPECT_EQ(events[i].action, expected[i].action) << i;
    // A zero in the table means there is no code to compare for that action, so the field goes
    // unchecked.
    if (expected[i].code != 0) {
      EXPECT_EQ(events[i].code, expected[i].code) << i;
    }
  }
  EXPECT_EQ(events[0].line, 21);
  EXPECT_EQ(events[7].text, "Quorl");
  EXPECT_EQ(events[8].x, 120);
  EXPECT_EQ(events[8].y, 200);
  // Index 12 is "drag 10 10 200 10 8": the third number is the end x and the fifth the step count.
  EXPECT_EQ(events[12].x2, 200);
  EXPECT_EQ(events[12].steps, 8);
  EXPECT_EQ(events[17].text, "title-1");
}

TEST(InputScriptTest, SameTimeKeepsTheWrittenOrder) {
  std::vector<ScriptEvent> events;
  // All three events share time 5, so only an order-keeping sort leaves the press before the
  // release. A null error pointer is accepted for a good script.
  ASSERT_TRUE(ParseInputScript("at 5 key down 0x26\nat 5 key up 0x26\nat 5 char b\n", &events, nullptr));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].action, ScriptAction::kKeyDown);
  EXPECT_EQ(events[1].action, ScriptAction::kKeyUp);
  EXPECT_EQ(events[2].action, ScriptAction::kChar);
}

TEST(InputScriptTest, BadLinesNameTheirNumber) {
  struct Case {
    const char* name;
    const char* script;
    const char* linePrefix;
  };
  const Case cases[] = {
      {"no at", "at 1 quit\nkey down 0x25\n", "line 2:"},
      {"bad time", "at soon quit\n", "line 1:"},
      {"negative time", "at -5 quit\n", "line 1:"},
      {"octal-looking time is decimal", "at 1 quit\n\nat 08x quit\n", "line 3:"},
      {"unknown event", "# x\nat 1 jump\n", "line 2:"},
      {"key without code", "at 1 key down\n", "line 1:"},
      {"key bad code", "at 1 key down 0x1FF\n", "line 1:"},
      {"key bad direction", "at 1 key sideways 0x25\n", "line 1:"},
      {"tap one number", "at 1 tap 5\n", "line 1:"},
      {"tap too far", "at 1 tap 70000 5\n", "line 1:"},
      {"drag no steps", "at 1 drag 1 2 3 4 0\n", "line 1:"},
      {"focus what", "at 1 focus maybe\n", "line 1:"},
      {"quit with more", "at 1 quit now\n", "line 1:"},
      {"shot with a path", "at 1 shot ../etc/x\n", "line 1:"},
      {"shot hidden", "at 1 shot .x\n", "line 1:"},
      {"char two letters", "at 1 char ab\n", "line 1:"},
  };
  for (const Case& c : cases) {
    std::string error;
    std::vector<ScriptEvent> events;
    EXPECT_FALSE(ParseInputScript(c.script, &events, &error)) << c.name;
    EXPECT_EQ(error.rfind(c.linePrefix, 0), 0u) << c.name << ": " << error;
  }
}

}  // namespace
