// The command line: the emulated device and how the host runs.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/config.h"

#ifndef QUORL_VERSION
// Stands in when the build does not define the version; --version then prints this word.
#define QUORL_VERSION "unknown"
#endif

namespace host {
namespace {

// The limits below are repeated as plain numbers in kUsage and in several error messages, so
// changing one here means changing the texts as well.
constexpr int kMaxScale = 16;
constexpr int kMaxPanelSide = 4096;
constexpr int kMinPanelSide = 16;
constexpr int kWarpWorlds = 5;
constexpr int kWarpStages = 25;
constexpr int kWarpActionStages = 26;
constexpr int kHalfResolutionAbove = 320;  // without a raw frame buffer wider panels run at half size

// The panels the game has a layout for, as the handheld makers built them.
struct PanelSize {
  int width;
  int height;
};
// Width and height are matched in this order, so each orientation needs its own entry: 176x220 is
// in the table and 220x176 is not, which refuses the latter.
constexpr PanelSize kWorkingPanels[] = {{640, 480}, {480, 640}, {320, 480}, {480, 320}, {320, 320},
                                        {320, 240}, {240, 320}, {240, 240}, {176, 220}};

bool HasLayout(int width, int height) {
  for (const PanelSize& size : kWorkingPanels) {
    if (size.width == width && size.height == height) return true;
  }
  return false;
}

// Joins the table in its own order ("640x480, 480x640, ..."), so the error message follows along
// when an entry is added.
std::string WorkingPanelList() {
  std::string list;
  for (const PanelSize& size : kWorkingPanels) {
    if (!list.empty()) list += ", ";
    list += std::to_string(size.width) + "x" + std::to_string(size.height);
  }
  return list;
}

// Why the game could not show itself on that panel, or empty when it can. The panel is
// in the orientation the game turns it to: a landscape panel stays as it is.
std::string PanelRefusal(const DeviceProfile& device) {
  // Two tests: the panel's own size must have a layout, and so must half of it when the game will
  // run at half size. Without a raw frame buffer, 640x480 passes because 320x240 is in the table,
  // while 480x320 is refused because 240x160 is not. 320x480 is not halved at all, as its width is
  // not above 320.
  const int w = device.panelWidth;
  const int h = device.panelHeight;
  const std::string size = std::to_string(w) + "x" + std::to_string(h);
  if (!HasLayout(w, h))
    return "the game has no layout for a " + size + " panel";
  if (!device.rawFrameBuffer && w > kHalfResolutionAbove &&
      !HasLayout(w / 2, h / 2))
    return "without a raw frame buffer a " + size + " panel runs at half size (" + std::to_string(w / 2) + "x" +
           std::to_string(h / 2) + "), which the game has no layout for (leave out --no-framebuffer)";
  return std::string();
}

// This is a printf format whose single %s takes the program name, so a percent sign added to the
// text must be written twice.
const char kUsage[] =
    "Usage: %s [options]\n"
    "Runs the game in a window, or without one for tests.\n"
    "\n"
    "  --panel WxH           size of the emulated panel (default 640x480)\n"
    "  --no-framebuffer      the panel has no raw frame buffer (the Game API is used)\n"
    "  --system-version X.Y  system version the game sees (default 5.0)\n"
    "  --scale N             window scale factor (default: the largest that fits)\n"
    "  --headless            no window and no sound; input from --script\n"
    "  --script FILE         timed input events for the headless run\n"
    "  --frames N            end the run after N frames\n"
    "  --shots DIR           save the last frame, and frames the script marks, as PNG\n"
    "  --seed N              seed of the random numbers\n"
    "  --virtual-clock       time moves only as the run asks: the same run every time\n"
    "  --warp W S            after loading, play Quest world W (1..5), stage S (1..25)\n"
    "  --resume MODE         after loading, continue the saved quest or action run\n"
    "  --warp-action W S     after loading, play Action world W (1..5), stage S (1..26)\n"
    "  --help                show this help and exit\n"
    "  --version             show the version and exit\n";

// Accepts a decimal number within low..high, both included, and writes *out only on success.
// strtoll by itself would skip a leading space and take a sign, so the first character is checked
// beforehand.
bool ParseNumber(const std::string& text, long long low, long long high, long long* out) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  // strtoll reports an overflow through errno but does not clear it on success, so an old error
  // would otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // *end must be the terminator, which refuses trailing text such as "12ab".
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high) return false;
  *out = value;
  return true;
}

// Splits at the first lower-case 'x'. "640x480x2" leaves "480x2" for the height, which ParseNumber
// refuses. Neither output is touched unless both halves are good.
bool ParseSize(const std::string& text, int* width, int* height) {
  const std::size_t x = text.find('x');
  long long w = 0;
  long long h = 0;
  if (x == std::string::npos || !ParseNumber(text.substr(0, x), kMinPanelSide, kMaxPanelSide, &w) ||
      !ParseNumber(text.substr(x + 1), kMinPanelSide, kMaxPanelSide, &h))
    return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// The two parts are separate whole numbers, not a decimal fraction: "4.20" gives major 4 and minor
// 20, while "4.2" gives minor 2. A number without a dot is refused.
bool ParseVersion(const std::string& text, std::uint32_t* major, std::uint32_t* minor) {
  const std::size_t dot = text.find('.');
  long long high = 0;
  long long low = 0;
  if (dot == std::string::npos || !ParseNumber(text.substr(0, dot), 0, 99, &high) ||
      !ParseNumber(text.substr(dot + 1), 0, 99, &low))
    return false;
  *major = static_cast<std::uint32_t>(high);
  *minor = static_cast<std::uint32_t>(low);
  return true;
}

// Takes what follows the last slash, so "/usr/bin/quorl" becomes "quorl"; a missing or empty
// argv[0] gives the same name.
std::string ProgramName(const char* argv0) {
  if (argv0 == nullptr || argv0[0] == '\0') return "quorl";
  const char* slash = std::strrchr(argv0, '/');
  return slash != nullptr ? slash + 1 : argv0;
}

}  // namespace

// Returns 0 when the run may start, 1 after an error message on stderr, and 2 after printing the
// help or the version. Options are handled from left to right: a repeated one replaces the earlier
// value, and --help ends the parse before later words are looked at.
int ParseCommandLine(int argc, char** argv, HostConfig* config) {
  const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
  HostConfig parsed;
  parsed.endOnSignal = true;  // a program run, not a test in our process
  parsed.keepTestRecords = false;
  // A desktop is landscape: the game's landscape picture upright, at full size.
  parsed.device.panelWidth = kDefaultPanelWidth;
  parsed.device.panelHeight = kDefaultPanelHeight;
  // Its result is the exit value 1, so a failing branch can report and leave in one statement.
  auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\nUsage: %s [options]; try '%s --help'\n", program.c_str(), why.c_str(),
                 program.c_str(), program.c_str());
    return 1;
  };
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    std::string value;
    bool hasValue = false;
    // Only the first '=' splits, so a value may hold more of them: "--script=a=b" gives the option
    // "--script" and the value "a=b".
    const std::size_t equals = option.find('=');
    if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = option.substr(equals + 1);
      option = option.substr(0, equals);
      hasValue = true;
    }
    // An option that takes exactly one value must be listed here as well as handled below. Left
    // out, it would see an empty value, and its value would be parsed as the next option. The warp
    // options are absent because they read two words themselves.
    const bool takesValue = option == "--panel" || option == "--system-version" || option == "--scale" ||
                            option == "--script" || option == "--frames" || option == "--shots" ||
                            option == "--seed" || option == "--resume";
    if (takesValue && !hasValue) {
      if (i + 1 >= argc) return fail("option '" + option + "' needs a value");
      // Steps onto the value, so that the loop's own ++i goes on to the word after it.
      value = argv[++i];
    } else if (!takesValue && hasValue) {
      // Catches forms such as "--headless=1", whose value would otherwise be dropped without a
      // word.
      return fail("option '" + option + "' takes no value");
    }
    long long number = 0;
    if (option == "--help") {
      std::printf(kUsage, program.c_str());
      return 2;
    } else if (option == "--version") {
      std::printf("%s %s\n", program.c_str(), QUORL_VERSION);
      return 2;
    } else if (option == "--panel") {
      if (!ParseSize(value, &parsed.device.panelWidth, &parsed.device.panelHeight))
        return fail("--panel wants WIDTHxHEIGHT, each 16..4096, not '" + value + "'");
    } else if (option == "--no-framebuffer") {
      parsed.device.rawFrameBuffer = false;
    } else if (option == "--system-version") {
      if (!ParseVersion(value, &parsed.device.versionMajor, &parsed.device.versionMinor))
        return fail("--system-version wants MAJOR.MINOR (such as 4.20), not '" + value + "'");
    } else if (option == "--scale") {
      if (!ParseNumber(value, 1, kMaxScale, &number)) return fail("--scale wants 1..16, not '" + value + "'");
      parsed.scale = static_cast<int>(number);
    } else if (option == "--headless") {
      parsed.backend = BackendKind::kHeadless;
    } else if (option == "--script") {
      if (value.empty()) return fail("--script wants a file");
      parsed.scriptPath = value;
    } else if (option == "--frames") {
      if (!ParseNumber(value, 1, 1000000000000LL, &number)) return fail("--frames wants a count above 0, not '" + value + "'");
      parsed.frames = number;
    } else if (option == "--shots") {
      if (value.empty()) return fail("--shots wants a folder");
      parsed.shotsDir = value;
    } else if (option == "--seed") {
      if (!ParseNumber(value, 0, 0xFFFFFFFFLL, &number)) return fail("--seed wants 0..4294967295, not '" + value + "'");
      // The range check above ends at the largest 32-bit value, so the cast loses nothing.
      parsed.seed = static_cast<std::uint32_t>(number);
      // Recorded apart from the number because 0 is a valid seed; Startup looks at this flag to
      // choose between the given seed and its own.
      parsed.seedGiven = true;
    } else if (option == "--virtual-clock") {
      parsed.virtualClock = true;
    } else if (option == "--resume") {
      if (value == "quest") {
        parsed.resumeMode = 0;
      } else if (value == "action") {
        parsed.resumeMode = 1;
      } else {
        return fail("--resume wants quest or action, not '" + value + "'");
      }
    } else if (option == "--warp" || option == "--warp-action") {
      // Two values, so never in the --option=value form.
      const bool action = option == "--warp-action";
      // The two modes differ in their last stage, so "--warp-action 1 26" is accepted and "--warp
      // 1 26" is not.
      const long long stages = action ? kWarpActionStages : kWarpStages;
      const std::string usage = option + " W S";
      if (hasValue) return fail(option + " takes its world and stage as two words: " + usage);
      // Both words are read below, so both must exist: with argc 4 and the option at index 2, i +
      // 2 is 4 and the option is refused.
      if (i + 2 >= argc) return fail(option + " needs a world and a stage: " + usage);
      long long world = 0;
      long long stage = 0;
      if (!ParseNumber(argv[i + 1], 1, kWarpWorlds, &world) || !ParseNumber(argv[i + 2], 1, stages, &stage))
        return fail(option + " wants a world 1..5 and a stage 1.." + std::to_string(stages) + ", not '" +
                    std::string(argv[i + 1]) + " " + std::string(argv[i + 2]) + "'");
      parsed.warpWorld = static_cast<int>(world);
      parsed.warpStage = static_cast<int>(stage);
      // Set for both options, so that when the two are given together the last one decides world,
      // stage and mode alike.
      parsed.warpAction = action;
      // Skips the world and the stage, which would otherwise be taken for unknown options.
      i += 2;
    } else {
      return fail("unknown option '" + std::string(argv[i]) + "'");
    }
  }
  // Checks that join several options wait until the loop is done, so their order does not matter:
  // --script may come before --headless, and --no-framebuffer before --panel.
  if (!parsed.scriptPath.empty() && parsed.backend != BackendKind::kHeadless)
    return fail("--script works only with --headless");
  const std::string refusal = PanelRefusal(parsed.device);
  if (!refusal.empty()) return fail(refusal + "; the panels that work are " + WorkingPanelList());
  // The caller's config is replaced only here, after every check has passed, so a failed parse
  // leaves it as it was. A null config makes the call a mere check.
  if (config != nullptr) *config = parsed;
  return 0;
}

}  // namespace host
