// Seeded random input (taps, drags, every device key, characters, focus and power
// changes) fed to the real game from start-up and inside Quest stages and Action
// levels, on every display kind. Under the sanitizer build a report aborts the run;
// a hang runs into the timeout. QUORL_RANDOM_FRAMES sets the frames per kind
// (default a short run), QUORL_RANDOM_CHUNK the frames of one run and QUORL_RANDOM_SEED
// the first seed, so a failing run can be replayed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

struct Kind {
  const char* name;
  const char* panel;
  int width, height;
  bool rawFrameBuffer;
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const Kind kKinds[] = {
    {"P176x220", "176x220", 176, 220, true},   {"P176x220Api", "176x220", 176, 220, false},
    {"P240x240", "240x240", 240, 240, true},   {"P240x240Api", "240x240", 240, 240, false},
    {"P240x320", "240x320", 240, 320, true},   {"P240x320Api", "240x320", 240, 320, false},
    {"P320x240", "320x240", 320, 240, true},   {"P320x240Api", "320x240", 320, 240, false},
    {"P320x320", "320x320", 320, 320, true},   {"P320x320Api", "320x320", 320, 320, false},
    {"P480x640", "480x640", 480, 640, true},   {"P480x640Api", "480x640", 480, 640, false},
    {"P640x480", "640x480", 640, 480, true},   {"P640x480Api", "640x480", 640, 480, false},
};

const char* const kKeys[] = {"left",  "up",       "right",      "down", "return", "soft1", "soft2",
                             "volumeup", "volumedown", "app1", "app2", "app3",  "app4", "backspace"};

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  const long value = std::strtol(text, nullptr, 10);
  return value > 0 && value < 100000000 ? static_cast<int>(value) : fallback;
}

// A script of random events over durationMs. Focus and power changes always come
// back within a few seconds, so the run keeps presenting frames towards --frames.
std::string RandomScript(std::uint32_t seed, int width, int height, std::uint32_t durationMs) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // Mostly on the panel, now and then just past its edges.
  auto x = [&] { return pick(-4, width + 3); };
  auto y = [&] { return pick(-4, height + 3); };
  std::string out;
  std::uint32_t at = 0;
  char line[128];
  while (at < durationMs && out.size() < 900000) {
    at += static_cast<std::uint32_t>(pick(10, 400));
    const int roll = pick(0, 99);
    if (roll < 32) {
      std::snprintf(line, sizeof line, "at %u tap %d %d\n", at, std::max(0, x()), std::max(0, y()));
    } else if (roll < 48) {
      std::snprintf(line, sizeof line, "at %u drag %d %d %d %d %d\n", at, std::max(0, x()), std::max(0, y()),
                    std::max(0, x()), std::max(0, y()), pick(1, 12));
    } else if (roll < 52) {
      // A held stylus moved in steps of their own time.
      int px = std::max(0, x());
      int py = std::max(0, y());
      std::snprintf(line, sizeof line, "at %u down %d %d\n", at, px, py);
      out += line;
      for (int i = pick(1, 5); i > 0; --i) {
        at += static_cast<std::uint32_t>(pick(5, 120));
        px = std::max(0, px + pick(-40, 40));
        py = std::max(0, py + pick(-40, 40));
        std::snprintf(line, sizeof line, "at %u move %d %d\n", at, px, py);
        out += line;
      }
      at += static_cast<std::uint32_t>(pick(5, 120));
      std::snprintf(line, sizeof line, "at %u up %d %d\n", at, px, py);
    } else if (roll < 80) {
      std::snprintf(line, sizeof line, "at %u key press %s\n", at, kKeys[pick(0, std::size(kKeys) - 1)]);
    } else if (roll < 86) {
      // A held key, with the repeats the key's own handling makes of it.
      const char* key = kKeys[pick(0, std::size(kKeys) - 1)];
      std::snprintf(line, sizeof line, "at %u key down %s\n", at, key);
      out += line;
      at += static_cast<std::uint32_t>(pick(20, 900));
      std::snprintf(line, sizeof line, "at %u key up %s\n", at, key);
    } else if (roll < 92) {
      std::snprintf(line, sizeof line, "at %u char %c\n", at, static_cast<char>(pick(0, 1) ? 'a' + pick(0, 25)
                                                                                             : '0' + pick(0, 9)));
    } else if (roll < 96) {
      std::snprintf(line, sizeof line, "at %u focus lost\n", at);
      out += line;
      at += static_cast<std::uint32_t>(pick(0, 2500));
      std::snprintf(line, sizeof line, "at %u focus gained\n", at);
    } else {
      std::snprintf(line, sizeof line, "at %u suspend\n", at);
      out += line;
      at += static_cast<std::uint32_t>(pick(0, 2500));
      std::snprintf(line, sizeof line, "at %u resume\n", at);
    }
    out += line;
  }
  return out;
}

struct RunTally {
  long long frames = 0;  // every run ends with exit status 0: --frames, or now and then the quit item
  int runs = 0;
};

// One run; answers false (with a failure) on a sanitizer report, a hang or an
// unexpected end.
bool RunOnce(const Kind& kind, std::uint32_t seed, int frames, RunTally* tally) {
  CTempDir runtime;
  CTempDir data;
  CTempDir scriptDir;
  std::mt19937 rng(seed ^ 0x9E3779B9u);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  // A long run by hand may start a copy of the program, so rebuilds do not touch it.
  const char* program = std::getenv("QUORL_RANDOM_PROGRAM");
  std::vector<std::string> args = {program != nullptr && *program != '\0' ? program : QUORL_EXE, "--headless", "--virtual-clock", "--frames", std::to_string(frames),
                                   "--panel", kind.panel, "--seed", std::to_string(seed)};
  if (!kind.rawFrameBuffer) args.push_back("--no-framebuffer");
  // A third from start-up, the rest inside a random stage or level.
  const int mode = pick(0, 2);
  if (mode == 1) {
    args.insert(args.end(), {"--warp", std::to_string(pick(1, 5)), std::to_string(pick(1, 25))});
  } else if (mode == 2) {
    args.insert(args.end(), {"--warp-action", std::to_string(pick(1, 5)), std::to_string(pick(1, 26))});
  }
  const std::string script = scriptDir.File("random.txt");
  // Generous: frames come at most every few tens of milliseconds.
  if (!WriteHostFile(script, RandomScript(seed, kind.width, kind.height, static_cast<std::uint32_t>(frames) * 60))) {
    ADD_FAILURE() << "the script cannot be written";
    return false;
  }
  args.insert(args.end(), {"--script", script});
  std::string command;
  for (const std::string& a : args) command += a + " ";
  std::vector<std::string> env = ProgramEnv(runtime.Path(), data.Path());
  env.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1");
  ProcessResult result = RunProgram(args, env, frames * 40 + 60000);
  ++tally->runs;
  const std::string why = std::string(kind.name) + " seed " + std::to_string(seed) + ": " + command + "\n" + result.err;
  const bool report = result.err.find("Sanitizer") != std::string::npos ||
                      result.err.find("runtime error") != std::string::npos;
  if (result.timedOut) {
    ADD_FAILURE() << "no end within the time: " << why;
    return false;
  }
  // Any other end is a fault: the game may not close on a screen it could not open.
  if (report || result.exitCode != 0) {
    ADD_FAILURE() << "exit " << result.exitCode << ": " << why;
    return false;
  }
  tally->frames += frames;
  return true;
}

class RandomInputRun : public ::testing::TestWithParam<Kind> {};

TEST_P(RandomInputRun, NoReportNoLeakNoHang) {
  const Kind& kind = GetParam();
  const int budget = EnvNumber("QUORL_RANDOM_FRAMES", 2000);
  const int chunk = std::min(budget, EnvNumber("QUORL_RANDOM_CHUNK", 1000));
  std::uint32_t seed = static_cast<std::uint32_t>(EnvNumber("QUORL_RANDOM_SEED", 1));
  // Each kind its own seeds.
  for (const char* c = kind.name; *c != '\0'; ++c) seed = seed * 31u + static_cast<unsigned char>(*c);
  RunTally tally;
  while (tally.frames < budget) {
    if (!RunOnce(kind, seed++, chunk, &tally)) break;
  }
  std::printf("%s: %lld frames in %d runs\n", kind.name, tally.frames, tally.runs);
  EXPECT_GE(tally.frames, budget) << kind.name;
}

INSTANTIATE_TEST_SUITE_P(EveryDisplayKind, RandomInputRun, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
