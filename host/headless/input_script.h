// The headless host's input: a text file of timed events, one a line.
//
//   # a comment; blank lines are fine
//   at 500 key down 0x25        key codes as numbers or names (left, return, soft1, app1...)
//   at 530 key up left
//   at 600 key press return     down and up at once
//   at 700 char a               one character (or a number: char 0x20, or char space)
//   at 710 text HELLO           each character of the word
//   at 800 tap 120 200          stylus down and up, panel coordinates
//   at 900 down 10 10 / move 20 20 / up 20 20
//   at 950 drag 10 10 200 10 8  down, 8 moves along the line, up
//   at 1000 focus lost          (or gained)
//   at 1100 suspend / resume    power transitions
//   at 1200 shot title          the next frame saved as title.png in --shots
//   at 5000 quit                the close button
//
// Times are milliseconds from the start of the message loop.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::headless {

enum class ScriptAction {
  kKeyDown,
  kKeyUp,
  kKeyPress,
  kChar,
  kText,
  kTap,
  kStylusDown,
  kStylusMove,
  kStylusUp,
  kDrag,
  kFocusLost,
  kFocusGained,
  kSuspend,
  kResume,
  kShot,
  kQuit,
};

struct ScriptEvent {
  std::uint32_t at = 0;
  ScriptAction action = ScriptAction::kQuit;
  std::uint32_t code = 0;  // key code or character
  int x = 0;
  int y = 0;
  int x2 = 0;
  int y2 = 0;
  int steps = 0;
  std::string text;  // shot name, or the text of a text line
  int line = 0;
};

// Events in time order (lines with the same time keep their order). A bad line
// answers false with "line N: why" in *error.
bool ParseInputScript(const std::string& script, std::vector<ScriptEvent>* events, std::string* error);

}  // namespace host::headless
