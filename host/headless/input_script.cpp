/*
 * Turns the text of an input script into a list of timed events, or into one message about the
 * first bad line. ParseInputScript cuts each line into words and checks the time, then ParseAction
 * picks the event by its verb and checks the arguments with the small helpers above it. The
 * helpers answer false on bad input, and ParseAction words the reason. Range checks happen here,
 * so whoever plays the events can rely on limits such as a step count of at least 1.
 */
#include "host/headless/input_script.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "host/host.h"

namespace host::headless {
namespace {

constexpr long long kMaxCoordinate = 0xFFFF;  // a stylus position is 16 bits a side
// Also bounds the work of one line: a drag posts at most 1002 messages, and 65535 * 1000 still
// fits an int when its points are worked out.
constexpr long long kMaxDragSteps = 1000;
constexpr std::size_t kMaxShotName = 64;

struct CKeyName {
  const char* name;
  std::uint32_t code;
};

// Names must be lower case here, because KeyCode lowers the script's word before comparing. Two
// names may share a code.
constexpr CKeyName kKeyNames[] = {
    {"back", kKeyBack},         {"backspace", kKeyBack},   {"tab", 0x09},
    {"return", kKeyReturn},     {"enter", kKeyReturn},     {"escape", 0x1B},
    {"space", 0x20},            {"shift", kKeyShift},      {"pageup", kKeyPageUp},
    {"pagedown", kKeyPageDown}, {"left", kKeyLeft},        {"up", kKeyUp},
    {"right", kKeyRight},       {"down", kKeyDown},        {"soft1", kKeySoft1},
    {"soft2", kKeySoft2},       {"f1", kKeySoft1},         {"f2", kKeySoft2},
    {"volumeup", kKeyVolumeUp}, {"volumedown", kKeyVolumeDown}, {"f6", kKeyVolumeUp},
    {"f7", kKeyVolumeDown},     {"app1", kKeyApp1},        {"app2", kKeyApp2},
    {"app3", kKeyApp3},         {"app4", kKeyApp4},
};

// Codes may be written 0x..; times and coordinates are decimal.
bool Number(const std::string& text, long long low, long long high, long long* out, int base = 10) {
  // strtoll would accept a sign, so it is refused first.
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would look
  // like a new one.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, base);
  // The whole word must be used up: in base 10, 0x10 stops at the x and is refused. *out is
  // written only on success.
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

// The order of the tries decides what a word means. A lone 5 is the digit key, code 0x35, while
// 0x5 is the code 5 itself.
bool KeyCode(const std::string& text, std::uint32_t* code) {
  std::string lowered = text;
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const CKeyName& key : kKeyNames) {
    if (lowered == key.name) {
      *code = key.code;
      return true;
    }
  }
  // A single letter or digit is its own code, as the device numbers them.
  if (text.size() == 1 && std::isalnum(static_cast<unsigned char>(text[0]))) {
    *code = static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(text[0])));
    return true;
  }
  long long value = 0;
  // Base 0 takes the base from the prefix, so 0x25 is 37 and a leading zero means octal: 010 is 8.
  if (!Number(text, 1, 0xFE, &value, 0)) return false;
  *code = static_cast<std::uint32_t>(value);
  return true;
}

// A single character wins over a number: 7 gives the character 0x37, while 65 gives the letter A.
// A # starts a comment, so it has to be written 0x23.
bool Character(const std::string& text, std::uint32_t* code) {
  if (text == "space") {
    *code = ' ';
    return true;
  }
  const std::u16string wide = FromUtf8(text);
  // U+FFFD is what bad UTF-8 turns into, so it is not taken as a character. One that needs two
  // UTF-16 units is refused too, since an event holds a single code.
  if (wide.size() == 1 && wide[0] != 0xFFFD) {
    *code = wide[0];
    return true;
  }
  long long value = 0;
  if (!Number(text, 1, 0xFFFF, &value, 0)) return false;
  *code = static_cast<std::uint32_t>(value);
  return true;
}

// The name becomes part of a file path. Without slashes or a leading dot it can only name a plain
// file inside the shots folder.
bool ShotName(const std::string& text) {
  if (text.empty() || text.size() > kMaxShotName || text[0] == '.') return false;
  for (char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') return false;
  }
  return true;
}

// Parses the words after "at MS". Answers an empty string or why the line is bad.
std::string ParseAction(const std::vector<std::string>& words, ScriptEvent* event) {
  // Needs at least one word, which the caller's minimum of three on a line ensures.
  const std::string& verb = words[0];
  const std::size_t args = words.size() - 1;
  // Reads two neighbouring words as a point and writes both values or neither. The argument count
  // must be checked before the call, as the words are indexed directly.
  auto point = [&](std::size_t first, int* x, int* y) {
    long long a = 0;
    long long b = 0;
    if (!Number(words[first], 0, kMaxCoordinate, &a) || !Number(words[first + 1], 0, kMaxCoordinate, &b)) return false;
    *x = static_cast<int>(a);
    *y = static_cast<int>(b);
    return true;
  };
  if (verb == "key") {
    if (args != 2) return "key wants down, up or press and a key code";
    if (words[1] == "down") event->action = ScriptAction::kKeyDown;
    else if (words[1] == "up") event->action = ScriptAction::kKeyUp;
    else if (words[1] == "press") event->action = ScriptAction::kKeyPress;
    else return "key wants down, up or press, not '" + words[1] + "'";
    if (!KeyCode(words[2], &event->code)) return "'" + words[2] + "' is not a key code";
    return "";
  }
  if (verb == "char") {
    if (args != 1) return "char wants one character";
    event->action = ScriptAction::kChar;
    if (!Character(words[1], &event->code)) return "'" + words[1] + "' is not one character";
    return "";
  }
  if (verb == "text") {
    if (args != 1) return "text wants one word";
    event->action = ScriptAction::kText;
    // Lines are split at white space, so the text cannot hold a space; a char space line supplies
    // one.
    event->text = words[1];
    return "";
  }
  if (verb == "tap" || verb == "down" || verb == "move" || verb == "up") {
    if (args != 2) return verb + " wants X Y";
    event->action = verb == "tap"    ? ScriptAction::kTap
                    : verb == "down" ? ScriptAction::kStylusDown
                    : verb == "move" ? ScriptAction::kStylusMove
                                     : ScriptAction::kStylusUp;
    // The panel's size plays no part here; points beyond it are accepted and moved to its edge on
    // delivery.
    if (!point(1, &event->x, &event->y)) return verb + " wants X Y, each 0..65535";
    return "";
  }
  if (verb == "drag") {
    if (args != 5) return "drag wants X1 Y1 X2 Y2 STEPS";
    event->action = ScriptAction::kDrag;
    long long steps = 0;
    if (!point(1, &event->x, &event->y) || !point(3, &event->x2, &event->y2))
      return "drag wants coordinates 0..65535";
    // Zero is refused because the delivery divides by the step count.
    if (!Number(words[5], 1, kMaxDragSteps, &steps)) return "drag wants 1..1000 steps";
    event->steps = static_cast<int>(steps);
    return "";
  }
  if (verb == "focus") {
    if (args != 1 || (words[1] != "lost" && words[1] != "gained")) return "focus wants lost or gained";
    event->action = words[1] == "lost" ? ScriptAction::kFocusLost : ScriptAction::kFocusGained;
    return "";
  }
  if (verb == "suspend" || verb == "resume" || verb == "quit") {
    if (args != 0) return verb + " takes nothing more";
    event->action = verb == "suspend" ? ScriptAction::kSuspend
                    : verb == "resume" ? ScriptAction::kResume
                                       : ScriptAction::kQuit;
    return "";
  }
  if (verb == "shot") {
    if (args != 1 || !ShotName(words[1])) return "shot wants a name of letters, digits, '-', '_' and '.'";
    event->action = ScriptAction::kShot;
    event->text = words[1];
    return "";
  }
  return "unknown event '" + verb + "'";
}

}  // namespace

// Stops at the first bad line and then leaves *events as it was. Both pointers may be null, for a
// caller that only wants to know whether the script is good.
bool ParseInputScript(const std::string& script, std::vector<ScriptEvent>* events, std::string* error) {
  std::vector<ScriptEvent> parsed;
  std::istringstream lines(script);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before blank lines are skipped, so the number in a message matches the file.
    ++number;
    // A # cuts the line wherever it stands, even inside a word: text A#B sends only A.
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream wordsIn(line);
    std::vector<std::string> words;
    // Splitting at white space also drops the carriage return of Windows line ends.
    for (std::string word; wordsIn >> word;) words.push_back(word);
    if (words.empty()) continue;
    ScriptEvent event;
    event.line = number;
    long long at = 0;
    std::string why;
    if (words.size() < 3 || words[0] != "at") {
      why = "a line is 'at MS EVENT ...'";
    } else if (!Number(words[1], 0, 0xFFFFFFFFLL, &at)) {
      why = "'" + words[1] + "' is not a time in milliseconds";
    } else {
      // The limit just checked is the largest 32-bit value, so the cast loses nothing.
      event.at = static_cast<std::uint32_t>(at);
      why = ParseAction(std::vector<std::string>(words.begin() + 2, words.end()), &event);
    }
    if (!why.empty()) {
      if (error != nullptr) *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    parsed.push_back(event);
  }
  // Playback stops at the first event not yet due, so a late one in front would hold back earlier
  // ones. A plain sort could swap lines of equal time, such as a down and an up both at 900.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
  if (events != nullptr) *events = std::move(parsed);
  return true;
}

}  // namespace host::headless
