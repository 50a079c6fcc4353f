// Speed and memory of the real game, run on demand (never part of the tests).
//
// The parent starts this program again once per measured run, so every run is a fresh
// process of its own (the engine keeps process-wide state) and its peak memory comes
// from the kernel's accounting of the child. A child is the real game: the program's
// own application, screens and the generated archives, headless on the virtual clock,
// with only Frame() timed and the app folder pointed at the build's archives.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "engine/graphics/surface.h"
#include "engine/platform/display.h"
#include "engine/platform/shell.h"
#include "game/app/game_app.h"
#include "game/app/screen_switcher.h"
#include "game/play/board_file.h"
#include "game/play/game_screen.h"
#include "host/config.h"
#include "host/host.h"

namespace {

// Measures by comparison: a child divides each frame's time by the median time of copying the back
// buffer, so figures from different machines can be set side by side. RunChild pumps messages one
// at a time; CBenchGameApp::Frame appends one FrameRecord per frame, and the loop then adds the
// time spent around it. The child's report ends in a RESULT line that goes through StartChild's
// pipe to ParseResult, and RunFrames and RunMemory take medians over the runs. RunStartup reads
// the LOOP and MAINMENU stamps instead. Both ends must agree on these words and on the RESULT
// keys.
constexpr double kSlowRatio = 20.0;     // the share of frames above this is reported
constexpr double kOutlierFactor = 4.0;  // a frame this many times the median is named
constexpr int kMaxNamedFrames = 16;     // half the run's slowest, half the board's
constexpr int kMemcpyEveryFrames = 25;  // the reference is sampled all through the run
constexpr int kMemcpyBatch = 5;
constexpr std::uint32_t kDefaultTapMs = 200;
// What a Quest frame may cost, as multiples of the memcpy, and the memory each kind may use.
constexpr double kGoalMedian = 8.0;
constexpr double kGoalP99 = 15.0;
// Zero stands for a display kind without a goal; RunMemory then prints no verdict.
double MemoryGoalMb(int kind) { return kind == 2 ? 32.0 : kind == 4 ? 64.0 : 0.0; }

// The monotonic clock is one for the whole system, so a stamp printed by a child can be compared
// with the parent's own start time, as StampMs does.
std::uint64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// This thread's processor time: on a busy machine it leaves out the time other work
// had the core, so it is given beside the wall-clock figures.
std::uint64_t CpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

// Interpolates between the two nearest ranks. For 10, 20, 30, 40 and p = 0.5 the rank is 1.5,
// which gives 20 + 10 * 0.5 = 25; p = 0.99 gives rank 2.97 and 39.7. The values come by copy
// because they are sorted here, and callers rely on the order of their own lists. An empty list
// gives 0.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double rank = p * static_cast<double>(values.size() - 1);
  const auto lo = static_cast<std::size_t>(rank);
  // Keeps the upper neighbour inside the list when the rank is the last element, as with a single
  // value or p = 1.
  const std::size_t hi = std::min(lo + 1, values.size() - 1);
  return values[lo] + (values[hi] - values[lo]) * (rank - static_cast<double>(lo));
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 0.5); }

// Bytes this process has read from files so far (the archives are read on demand).
std::uint64_t BytesRead() {
  // Opened once and kept for the life of the process, since this runs twice for every frame. Where
  // the file can't be opened the count stays 0, and so do the differences taken from it.
  static int fd = open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[512];
  // Reading at offset 0 each time gets the current figures from the same descriptor without a
  // seek. One byte is held back for the terminator that strstr needs.
  const ssize_t n = pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return 0;
  text[n] = '\0';
  const char* rchar = std::strstr(text, "rchar:");
  return rchar != nullptr ? std::strtoull(rchar + 6, nullptr, 10) : 0;
}

// The names are also the keys under which RunChild counts board frames, so two states with one
// name would be counted together.
const char* GameStateName(int state) {
  switch (state) {
    case kGameStatePlay: return "play";
    case kGameStateMixer: return "mixer";
    case kGameStateFadeIn: return "fade-in";
    case kGameStateWon: return "won";
    case kGameStateFadeOut: return "fade-out";
    case kGameStateEnded: return "ended";
    default: return "state?";
  }
}

// ---------------------------------------------------------------- the child

struct ChildOptions {
  // "frames" warps to a stage, taps on it and prints the full report; "startup" goes the normal
  // way in and stops at the main menu's first frame, printing time stamps only.
  std::string mode = "frames";  // frames | startup
  int panelWidth = 640;
  int panelHeight = 480;
  bool noFrameBuffer = false;
  bool action = false;
  int world = 1;
  int stage = 1;
  std::uint32_t seed = 1;
  long long frames = 4000;  // at most; the stage ends the run before
  std::uint32_t tapMs = kDefaultTapMs;
  bool virtualClock = true;
  std::string shotsDir;  // the last frame saved there, to see what the run played
};

// CBenchGameApp::Frame fills in the record except for presentNs and otherNs. Those are known only
// once the whole message has been handled, so RunChild's loop adds them afterwards.
struct FrameRecord {
  std::uint64_t frameNs = 0;    // Frame(): tick and draw
  std::uint64_t cpuNs = 0;      // the same in processor time
  std::uint64_t presentNs = 0;  // the rest of the message that drew it (the copy to the panel)
  std::uint64_t otherNs = 0;    // messages since the frame before (input, idle timer ticks)
  std::uint64_t readBytes = 0;  // read from files during Frame()
  std::uint32_t clockMs = 0;
  int slot = -1;                // the screen on show after the frame
  bool newScreen = false;
  int gameState = -1;           // on a board
};

// main sets this before RunChild, because GetAppFolder hands it out for as long as the engine
// runs.
std::string gFolder;  // engine form, trailing backslash

// The game's own application with a stopwatch around Frame(). It appends exactly one record per
// call, and RunChild's loop relies on that to tell a message that drew a frame from one that did
// not.
class CBenchGameApp : public CGameApp {
 public:
  void GetAppFolder(CString& out) override { out = CString(gFolder.c_str()); }
  bool Frame() override {
    // The file count and the screen lookup come before the clocks are started, and their
    // counterparts after the clocks are stopped, so this bookkeeping is not charged to the frame.
    const std::uint64_t readBefore = BytesRead();
    int slotBefore = -1;
    CWidget* before = CurrentScreen(&slotBefore);
    // The processor clock is read outside the wall clock on both sides, so its system call does
    // not lengthen the wall-clock figure. The processor figure does contain the cost of one
    // reading, which RunChild takes off later.
    const std::uint64_t c0 = CpuNs();
    const std::uint64_t t0 = NowNs();
    const bool result = CGameApp::Frame();
    const std::uint64_t t1 = NowNs();
    const std::uint64_t c1 = CpuNs();
    FrameRecord record;
    record.frameNs = t1 - t0;
    record.cpuNs = c1 - c0;
    record.clockMs = host::TickCount();
    CWidget* after = CurrentScreen(&record.slot);
    // A new screen may reuse the old one's memory; the slot tells most of those apart.
    record.newScreen = after != before || record.slot != slotBefore;
    record.readBytes = BytesRead() - readBefore;
    // gameState stays -1 when no board screen exists, and the report uses that sign to tell board
    // frames from the others.
    if (CWidget* board = CurrentBoardScreen()) record.gameState = static_cast<CGameScreen*>(board)->gameState_;
    frames.push_back(record);
    // Only the first main menu frame is stamped, with the time its Frame() call ended; 0 means the
    // menu has not been seen yet.
    if (record.slot == kSlotMainMenu && mainMenuNs == 0) mainMenuNs = t1;
    return result;
  }
  // Searches the slots from the highest down and falls back to the loading screen. The slot
  // pointer may be null; with no screen at all the result is null and the slot -1.
  CWidget* CurrentScreen(int* slot) const {
    // The loading screen stays beneath what it opened; the screen opened last is on show.
    for (int s = kScreenSlotCount - 1; s >= 0; --s) {
      if (s == kSlotLoading) continue;
      if (Screen(s) != nullptr) {
        if (slot != nullptr) *slot = s;
        return Screen(s);
      }
    }
    if (slot != nullptr) *slot = Screen(kSlotLoading) != nullptr ? kSlotLoading : -1;
    return Screen(kSlotLoading);
  }

  std::vector<FrameRecord> frames;
  std::uint64_t mainMenuNs = 0;
};

CApplication* MakeBenchApp() { return new (std::nothrow) CBenchGameApp(); }

// The cast holds because MakeBenchApp is the factory given to EngineStart. Use it only after a
// successful start and before EngineShutdown.
CBenchGameApp* App() { return static_cast<CBenchGameApp*>(Engine().application); }

// A board cell's centre on the panel: the engine turns and halves stylus points on
// their way in, so the tap takes the opposite way.
std::intptr_t PanelPoint(const CApplication& app, int lx, int ly) {
  // With displayWidth_ 240 and displayHeight_ 320, the point (100, 50) becomes (50, 320 - 1 - 100
  // = 219) for the first landscape orientation and (240 - 1 - 50 = 189, 100) for the second. Other
  // orientations leave it as it is.
  int x = lx;
  int y = ly;
  if (app.orientation_ == kOrientationLandscape1) {
    x = ly;
    y = app.displayHeight_ - 1 - lx;
  } else if (app.orientation_ == kOrientationLandscape2) {
    y = lx;
    x = app.displayWidth_ - 1 - ly;
  }
  // The shift undoes the halving on the way in: with a pointerShift of 1, (50, 219) is sent as
  // (100, 438).
  x <<= Display().pointerShift;
  y <<= Display().pointerShift;
  // x goes into the low 16 bits and y into the high 16, so x has to stay below 65536 or it would
  // spill into y.
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16));
}

// The fixed tap script: every tapMs of game time one board cell, from a fixed sequence.
class CTapScript {
 public:
  explicit CTapScript(std::uint32_t every) : every_(every) {}
  void Step(CBenchGameApp& app) {
    CWidget* widget = app.CurrentBoardScreen();
    if (widget == nullptr) return;
    const std::uint32_t now = host::TickCount();
    // Zero means no tap is planned yet. The first call that finds a board only sets the time, so
    // the first tap comes a full interval after the board appears.
    if (next_ == 0) next_ = now + every_;
    if (now < next_) return;
    // Counts on from the planned time, not from now, so a late frame does not shift the later
    // taps. After a long gap the missed taps are made up one per call.
    next_ += every_;
    auto* board = static_cast<CGameScreen*>(widget);
    // A linear congruential sequence that wraps at 32 bits. It moves on only when a tap is due, so
    // tap number n uses the same state in every run, whatever the seed option says. The first step
    // turns 12345 into 3554416254.
    state_ = state_ * 1103515245u + 12345u;
    // The lowest bits of such a sequence repeat after a few steps, so they are shifted out. For
    // the first tap 3554416254 >> 16 is 54236, which on a board of 8 columns gives column 4.
    const int column = static_cast<int>((state_ >> 16) % static_cast<std::uint32_t>(board->Columns()));
    const int row = static_cast<int>((state_ >> 8) % static_cast<std::uint32_t>(kBoardRows));
    // Half a cell is added to hit the centre: with boardX_ 10 and cells 40 wide, column 4 gives 10
    // + 160 + 20 = 190.
    const int x = board->boardX_ + column * board->cellWidth_ + board->cellWidth_ / 2;
    const int y = board->boardY_ + row * board->cellHeight_ + board->cellHeight_ / 2;
    const std::intptr_t point = PanelPoint(app, x, y);
    // Press and release go in as a pair at one point. Step is called between two pumps, outside
    // the timed stretch, so making up the tap costs no frame anything.
    host::testing::InjectMessage(host::kMsgStylusDown, 0, point);
    host::testing::InjectMessage(host::kMsgStylusUp, 0, point);
    ++taps_;
  }
  int Taps() const { return taps_; }

 private:
  std::uint32_t every_;
  std::uint32_t next_ = 0;
  std::uint32_t state_ = 12345u;
  int taps_ = 0;
};

std::string Describe(const FrameRecord& f) {
  std::string text = ScreenSlotName(f.slot);
  if (f.newScreen) text += " (screen set up)";
  if (f.gameState >= 0) text += std::string(", board ") + GameStateName(f.gameState);
  // Small reads are left out of the text, so only frames that loaded something sizeable are
  // marked. The size is rounded down: 10000 bytes read as 9 KB.
  if (f.readBytes >= 4096) text += ", read " + std::to_string(f.readBytes / 1024) + " KB of the archives";
  return text;
}

// Percentage of the frames above kSlowRatio.
double SlowShare(const std::vector<double>& ratios) {
  // Guards the division below for a run without board frames. Only frames strictly above the limit
  // count: 2 slow ones out of 50 give 4.0.
  if (ratios.empty()) return 0.0;
  const auto slow = std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > kSlowRatio; });
  return 100.0 * static_cast<double>(slow) / static_cast<double>(ratios.size());
}

void PrintStats(const char* name, const std::vector<double>& ratios) {
  std::printf("  %-38s frames %5zu  median %6.2fx  p99 %7.2fx  above %.0fx %6.2f%%\n", name, ratios.size(),
              Median(ratios), Percentile(ratios, 0.99), kSlowRatio, SlowShare(ratios));
}

// Plays one run and reports on stdout. Host and engine are started in that order and shut down in
// reverse; the statistics are worked out only after both are down. Returns 1 when either does not
// start, otherwise the exit code the message loop ended with.
int RunChild(const ChildOptions& options) {
  const std::string temp = [] {
    char pattern[] = "/tmp/quorl-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made != nullptr ? made : "/tmp");
  }();
  // Saves, the instance lock and the registry stay in this run's own folder.
  setenv("XDG_DATA_HOME", temp.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", temp.c_str(), 1);
  setenv("XDG_CONFIG_HOME", temp.c_str(), 1);

  host::HostConfig config;
  config.backend = host::BackendKind::kHeadless;
  config.virtualClock = options.virtualClock;
  // A fixed seed, together with the fixed tap sequence, gives repeated runs the same input, so
  // their times can be compared.
  config.seedGiven = true;
  config.seed = options.seed;
  config.device.panelWidth = options.panelWidth;
  config.device.panelHeight = options.panelHeight;
  config.device.rawFrameBuffer = !options.noFrameBuffer;
  config.keepTestRecords = false;
  config.registryPath = temp + "/registry.txt";
  config.resources = ProgramResourceSection();
  config.shotsDir = options.shotsDir;
  // A start-up run gets neither a warp nor a frame limit from here: it has to pass through loading
  // to the main menu, and the loop below ends it there.
  if (options.mode == "frames") {
    config.warpWorld = options.world;
    config.warpStage = options.stage;
    config.warpAction = options.action;
    config.frames = options.frames;
  }
  if (!host::Startup(config)) {
    std::fprintf(stderr, "play_benchmark: the host could not start\n");
    return 1;
  }
  if (!EngineStart(host::ProgramInstance(), host::kShowNormal, MakeBenchApp)) {
    std::fprintf(stderr, "play_benchmark: the game did not start\n");
    // The host is already up at this point, so it has to be taken down again before leaving.
    host::Shutdown();
    return 1;
  }
  CBenchGameApp& app = *App();
  if (options.mode == "startup") std::printf("LOOP %llu\n", static_cast<unsigned long long>(NowNs()));
  CTapScript taps(options.tapMs);
  // The processor clock is a system call; its own cost comes off each reading.
  std::vector<double> clockCosts;
  // An odd number of readings makes the median one that was really taken: for 101 the rank is
  // exactly 50.
  for (int i = 0; i < 101; ++i) {
    const std::uint64_t c0 = CpuNs();
    clockCosts.push_back(static_cast<double>(CpuNs() - c0));
  }
  const double cpuClockCost = Median(clockCosts);
  std::vector<double> memcpyNs;
  std::vector<double> memcpyCpuNs;
  std::vector<std::uint8_t> copy;
  std::uint64_t otherNs = 0;
  int exitCode = 0;
  bool running = true;
  bool boardSeen = false;
  while (running) {
    // Frame() adds one record, so a changed count after the pump means that this message drew a
    // frame.
    const std::size_t framesBefore = app.frames.size();
    const std::uint64_t t0 = NowNs();
    running = EnginePumpOne(&exitCode);
    const std::uint64_t spent = NowNs() - t0;
    if (app.frames.size() == framesBefore) {
      // Messages that drew nothing are added up and charged to the next frame's otherNs, then the
      // sum starts again from 0.
      otherNs += spent;
    } else {
      FrameRecord& f = app.frames.back();
      // What is left of the message after Frame() itself: 5 ms in all with 3 ms in Frame() leaves
      // 2 ms. The times are unsigned, so the comparison keeps a negative difference from wrapping
      // to a huge number.
      f.presentNs = spent > f.frameNs ? spent - f.frameNs : 0;
      f.otherNs = otherNs;
      otherNs = 0;
      // Samples after frames 1, 26, 51 and so on, five copies each, so 4000 frames give 800
      // copies. The first frame is included so that even a short run has a reference, provided
      // there is a back buffer. The copies fall between two timed pumps and count towards no
      // frame.
      if (app.frames.size() % kMemcpyEveryFrames == 1 && app.backBuffer_ != nullptr &&
          app.backBuffer_->Pixels() != nullptr) {
        // The back buffer is taken at two bytes a pixel: 640 x 480 makes 614400 bytes.
        const std::size_t bytes = static_cast<std::size_t>(app.backBuffer_->Width()) * app.backBuffer_->Height() * 2;
        // Sized before the clocks start, so allocating and first filling the target are not
        // measured as part of a copy.
        copy.resize(bytes);
        for (int i = 0; i < kMemcpyBatch; ++i) {
          const std::uint64_t c0 = CpuNs();
          const std::uint64_t w0 = NowNs();
          std::memcpy(copy.data(), app.backBuffer_->Pixels(), bytes);
          // Nothing reads the copy, so the compiler could drop the memcpy altogether. This empty
          // statement claims to use the memory and thereby keeps the copy between the two clock
          // readings.
          asm volatile("" : : "r"(copy.data()) : "memory");
          const std::uint64_t w1 = NowNs();
          memcpyNs.push_back(static_cast<double>(w1 - w0));
          memcpyCpuNs.push_back(static_cast<double>(CpuNs() - c0) - cpuClockCost);
        }
      }
      // The run is the one stage: it ends with the first frame after the board has gone.
      if (app.CurrentBoardScreen() != nullptr) {
        // Remembers that the stage has begun. Frames before it have no board either, and without
        // this flag the first of them would end the run.
        boardSeen = true;
      } else if (boardSeen && options.mode == "frames") {
        app.quit_ = true;
      }
      if (options.mode == "startup" && app.mainMenuNs != 0) {
        std::printf("MAINMENU %llu\n", static_cast<unsigned long long>(app.mainMenuNs));
        // The parent reads through a pipe, where stdout is buffered in blocks; this pushes out the
        // LOOP line and this one together.
        std::fflush(stdout);
        app.quit_ = true;
      }
    }
    // No more taps once the pump has reported the end, as there is no further message to handle
    // them.
    if (running && options.mode == "frames") taps.Step(app);
  }
  // Sizes, display kind and records are taken out before the engine shuts down; from there on app
  // must not be used.
  const int backWidth = app.backBuffer_ != nullptr ? app.backBuffer_->Width() : 0;
  const int backHeight = app.backBuffer_ != nullptr ? app.backBuffer_->Height() : 0;
  const int kind = app.displayKind_;
  std::vector<FrameRecord> frames = std::move(app.frames);
  EngineShutdown();
  host::Shutdown();
  std::error_code removeError;
  // True only if the path starts with the made folder's prefix. When mkdtemp failed, temp is plain
  // /tmp, and this test is what keeps that from being deleted. With the error code given, a failed
  // removal does not throw.
  if (temp.rfind("/tmp/quorl-bench-", 0) == 0) std::filesystem::remove_all(temp, removeError);
  if (options.mode != "frames") return exitCode;

  const double memcpyWall = Median(memcpyNs);
  const double memcpyCpu = Median(memcpyCpuNs);
  // Frames that set up a screen are excluded because their cost is loading, not play; they remain
  // in the figures for every frame.
  auto onBoard = [](const FrameRecord& f) { return f.gameState >= 0 && !f.newScreen; };
  // Ratios to the memcpy in wall-clock time (all) and in processor time (cpu).
  std::vector<double> all, board, cpuAll, cpuBoard, boardUs;
  for (const FrameRecord& f : frames) {
    // The unit of the whole report: a frame of 600 us beside a copy of 150 us counts as 4.0x.
    // Without a single copy the ratio is set to 0 to avoid dividing by zero.
    const double wall = memcpyWall > 0 ? static_cast<double>(f.frameNs) / memcpyWall : 0.0;
    const double cpu = memcpyCpu > 0 ? (static_cast<double>(f.cpuNs) - cpuClockCost) / memcpyCpu : 0.0;
    all.push_back(wall);
    cpuAll.push_back(cpu);
    if (!onBoard(f)) continue;
    board.push_back(wall);
    cpuBoard.push_back(cpu);
    boardUs.push_back(f.frameNs / 1000.0);
  }
  std::printf("panel %dx%d%s, back buffer %dx%d, display kind %d, %s world %d stage %d, seed %u, %d taps\n",
              options.panelWidth, options.panelHeight, options.noFrameBuffer ? " --no-framebuffer" : "", backWidth,
              backHeight, kind, options.action ? "Action" : "Quest", options.world, options.stage, options.seed,
              taps.Taps());
  std::printf("  memcpy of the back buffer: median %.1f us over %zu copies (processor time %.1f us; its clock costs "
              "%.2f us a reading, taken off)\n",
              memcpyWall / 1000.0, memcpyNs.size(), memcpyCpu / 1000.0, cpuClockCost / 1000.0);
  std::map<std::string, int> states;
  // Each frame is counted once: by the board's state if a board was there, otherwise by the name
  // of its screen slot.
  for (const FrameRecord& f : frames) ++states[f.gameState >= 0 ? GameStateName(f.gameState) : ScreenSlotName(f.slot)];
  std::printf("  frames by what was on show:");
  for (const auto& [name, count] : states) std::printf(" %s %d;", name.c_str(), count);
  std::printf("\n");
  PrintStats("every frame, wall clock", all);
  PrintStats("every frame, processor time", cpuAll);
  PrintStats("board, set-up left out, wall clock", board);
  PrintStats("board, set-up left out, processor", cpuBoard);
  std::printf("  board frames: median %.1f us, p99 %.1f us\n", Median(boardUs), Percentile(boardUs, 0.99));

  // The frames much slower than the rest, named: the slowest of the whole run, then the
  // slowest while the board was on show (a picture reloaded mid-stage shows up there).
  const double median = Median(all);
  // Returns indices into frames, which also fit all and cpuAll because the three were filled in
  // step. A frame is named for either reason: with a median of 3x, one at 13x is under the limit
  // of 20 but above 4 * 3 = 12. The board list uses the same median, so it is a subset of the
  // first.
  auto slowOnes = [&](bool boardOnly) {
    std::vector<std::size_t> named;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      if (boardOnly && !onBoard(frames[i])) continue;
      if (all[i] > kSlowRatio || all[i] > kOutlierFactor * median) named.push_back(i);
    }
    std::sort(named.begin(), named.end(), [&](std::size_t x, std::size_t y) { return all[x] > all[y]; });
    return named;
  };
  auto printFrames = [&](const std::vector<std::size_t>& named) {
    // Each of the two lists prints at most 8 frames, half of kMaxNamedFrames, slowest first.
    for (std::size_t k = 0; k < named.size() && k < static_cast<std::size_t>(kMaxNamedFrames / 2); ++k) {
      const FrameRecord& f = frames[named[k]];
      std::printf("    frame %5zu at %6u ms: %7.1fx, processor %7.1fx (%6.2f ms; present %.2f ms, before it %.2f ms) "
                  "%s\n",
                  named[k] + 1, f.clockMs, all[named[k]], cpuAll[named[k]], f.frameNs / 1e6, f.presentNs / 1e6,
                  f.otherNs / 1e6, Describe(f).c_str());
    }
  };
  const std::vector<std::size_t> slowAllFrames = slowOnes(false);
  std::printf("  %zu frames above %.0fx or %.0f times the median; the slowest:\n", slowAllFrames.size(), kSlowRatio,
              kOutlierFactor);
  printFrames(slowAllFrames);
  const std::vector<std::size_t> slowBoardFrames = slowOnes(true);
  std::printf("  of them %zu while the board was on show; the slowest:\n", slowBoardFrames.size());
  printFrames(slowBoardFrames);
  double loadingMs = 0;
  int loadingFrames = 0;
  for (const FrameRecord& f : frames) {
    // The slot was noted after Frame(), so the frame in which the next screen opened is no longer
    // counted as loading.
    if (f.slot != kSlotLoading) continue;
    loadingMs += f.frameNs / 1e6;
    ++loadingFrames;
  }
  std::printf("  loading screen: %d frames, %.1f ms of work in all\n", loadingFrames, loadingMs);
  std::uint64_t worstOther = 0;
  std::size_t worstOtherAt = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // On a tie the earlier frame is kept. The index is that of the frame after the stretch, and
    // the report counts frames from 1.
    if (frames[i].otherNs > worstOther) {
      worstOther = frames[i].otherNs;
      worstOtherAt = i;
    }
  }
  if (!frames.empty()) {
    std::printf("  longest stretch between two frames (input, timers): %.2f ms before frame %zu (%.1fx)\n",
                worstOther / 1e6, worstOtherAt + 1, memcpyWall > 0 ? worstOther / memcpyWall : 0.0);
  }
  // The line for the parent: key=value items parted by single spaces, all on one line. It has to
  // come last, because RunFrames shows what stands before it as the readable details.
  std::printf("RESULT kind=%d memcpy_us=%.2f board_us=%.2f board_p99_us=%.2f", kind, memcpyWall / 1000.0,
              Median(boardUs), Percentile(boardUs, 0.99));
  // These names become the key prefixes, as in cpu_board_median. RunFrames builds its keys from
  // the same prefixes, so a change here needs the same change there.
  const struct {
    const char* name;
    const std::vector<double>* ratios;
  } sets[] = {{"all", &all}, {"board", &board}, {"cpu_all", &cpuAll}, {"cpu_board", &cpuBoard}};
  for (const auto& set : sets) {
    std::printf(" %s_median=%.3f %s_p99=%.3f %s_slow=%.3f", set.name, Median(*set.ratios), set.name,
                Percentile(*set.ratios, 0.99), set.name, SlowShare(*set.ratios));
  }
  std::printf("\n");
  return exitCode;
}

// ---------------------------------------------------------------- the parent

struct ChildResult {
  // True only for a normal exit with code 0. The output and the memory figure are filled in even
  // when the child failed, so callers must look at this first if they need a complete run.
  bool ok = false;
  std::string out;
  std::uint64_t startNs = 0;
  std::uint64_t endNs = 0;
  // In kilobytes, as Linux gives it; the reports divide by 1024 for MB.
  long maxRssKb = 0;
};

// Runs one child to its end and collects its stdout, times and peak memory. By default it starts
// this same program through /proc/self/exe. If the pipe or the fork fails, the result comes back
// with ok false.
ChildResult StartChild(const std::vector<std::string>& args, const char* program = "/proc/self/exe") {
  ChildResult result;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return result;
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which live until this function returns, and so
  // past the exec. execv needs the null pointer as the end of the list.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Taken before the fork, so start-up times include creating the process and loading the program.
  result.startNs = NowNs();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (program != std::string("/proc/self/exe")) {
      // The game's own program: quiet, and its saves and lock in a folder of its own.
      const int null = open("/dev/null", O_WRONLY);
      // Replaces the pipe as stdout, so result.out stays empty for the game's own program and only
      // its times and memory are of use.
      if (null >= 0) dup2(null, STDOUT_FILENO);
      char pattern[] = "/tmp/quorl-bench-XXXXXX";
      if (const char* folder = mkdtemp(pattern)) {
        setenv("XDG_DATA_HOME", folder, 1);
        setenv("XDG_RUNTIME_DIR", folder, 1);
        setenv("XDG_CONFIG_HOME", folder, 1);
      }
    }
    // Returns only on failure. _exit then leaves without flushing the stdio buffers copied from
    // the parent, which would otherwise print the parent's text a second time; code 127 makes ok
    // false.
    execv(program, argv.data());
    _exit(127);
  }
  // The parent has to close its write end, or the read loop below would never see the end of the
  // output.
  close(pipeFds[1]);
  if (pid < 0) {
    close(pipeFds[0]);
    return result;
  }
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  rusage usage{};
  // Waits only after the pipe is drained, since a child blocked on a full pipe would never exit.
  // wait4 gives the usage of this one child, where a total over children would carry the largest
  // peak from run to run.
  wait4(pid, &status, 0, &usage);
  result.endNs = NowNs();
  result.maxRssKb = usage.ru_maxrss;
  result.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

// Turns "RESULT kind=2 board_us=310.50" into kind = 2 and board_us = 310.5. Without such a line
// the map is empty, which is how callers see that a run gave no figures.
std::map<std::string, double> ParseResult(const std::string& out) {
  std::map<std::string, double> values;
  const std::size_t at = out.find("RESULT ");
  if (at == std::string::npos) return values;
  const std::string line = out.substr(at + 7, out.find('\n', at) - at - 7);
  std::size_t pos = 0;
  while (pos < line.size()) {
    // After the last item find gives npos, and the smaller of the two is then the end of the line.
    // Items without an equals sign are skipped.
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    const std::string item = line.substr(pos, end - pos);
    const std::size_t eq = item.find('=');
    if (eq != std::string::npos) values[item.substr(0, eq)] = std::atof(item.c_str() + eq + 1);
    pos = end + 1;
  }
  return values;
}

struct FramesCase {
  const char* panel;
  bool noFrameBuffer;
  bool action;
  int world, stage;
};

// Must match main's parsing: "--child" has to be the first argument after the program name and the
// mode the second, with the options following.
std::vector<std::string> FramesArgs(const FramesCase& c, long long frames, std::uint32_t seed) {
  std::vector<std::string> args = {"play_benchmark", "--child",  "frames", "--panel", c.panel, "--seed",
                                   std::to_string(seed), "--frames", std::to_string(frames)};
  if (c.noFrameBuffer) args.push_back("--no-framebuffer");
  args.push_back(c.action ? "--warp-action" : "--warp");
  args.push_back(std::to_string(c.world));
  args.push_back(std::to_string(c.stage));
  return args;
}

void RunFrames(const std::vector<FramesCase>& cases, int runs, long long frames, bool verbose) {
  std::printf("\n== Frames: tick + draw as a multiple of a memcpy of the back buffer (%d runs each, medians)\n",
              runs);
  // The panels take turns run by run, so a busy spell of the machine falls on all of them.
  std::vector<std::vector<std::map<std::string, double>>> resultsOf(cases.size());
  std::vector<std::vector<double>> rssOf(cases.size());
  std::vector<std::string> detailsOf(cases.size());
  for (int r = 0; r < runs; ++r) {
    for (std::size_t k = 0; k < cases.size(); ++k) {
      const FramesCase& c = cases[k];
      ChildResult child = StartChild(FramesArgs(c, frames, 1));
      if (!child.ok) std::printf("  %s: run %d did not end cleanly\n", c.panel, r + 1);
      // Keeps the readable part of the first run, or of every run when verbose. If there is no
      // RESULT the whole output is kept, which helps to see where a run stopped.
      if (verbose || r == 0) detailsOf[k] += child.out.substr(0, child.out.find("RESULT"));
      resultsOf[k].push_back(ParseResult(child.out));
      rssOf[k].push_back(static_cast<double>(child.maxRssKb));
    }
  }
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const FramesCase& c = cases[k];
    std::vector<std::map<std::string, double>>& results = resultsOf[k];
    const std::vector<double>& rss = rssOf[k];
    std::fputs(detailsOf[k].c_str(), stdout);
    // Takes the median over the runs that reported this key. The check with count matters because
    // operator[] would add a 0 for a missing key and pull the median down.
    auto med = [&](const char* key) {
      std::vector<double> v;
      for (auto& m : results)
        if (m.count(key)) v.push_back(m[key]);
      return Median(v);
    };
    std::printf("  => %s%s %s, kind %.0f, %d runs (medians of the runs' figures); memcpy %.1f us; peak RSS %.1f MB\n",
                c.panel, c.noFrameBuffer ? " --no-framebuffer" : "", c.action ? "Action" : "Quest", med("kind"), runs,
                med("memcpy_us"), Median(rss) / 1024.0);
    const struct {
      const char* label;
      const char* key;
    } rows[] = {{"every frame, wall clock", "all"},
                {"every frame, processor time", "cpu_all"},
                {"board, set-up left out, wall clock", "board"},
                {"board, set-up left out, processor", "cpu_board"}};
    for (const auto& row : rows) {
      const std::string key = row.key;
      std::printf("     %-36s median %6.2fx  p99 %7.2fx  above 20x %6.2f%%\n", row.label, med((key + "_median").c_str()),
                  med((key + "_p99").c_str()), med((key + "_slow").c_str()));
    }
    std::printf("     board frames: median %.0f us, p99 %.0f us; board median in processor time run by run:",
                med("board_us"), med("board_p99_us"));
    for (auto& m : results) std::printf(" %.2fx", m["cpu_board_median"]);
    std::printf("\n");
    // The frame goals are set for Quest stages, so Action levels get figures without a verdict.
    if (!c.action) {
      auto verdict = [](double value, double goal) { return value <= goal ? "met" : "NOT met"; };
      std::printf("     goals (median <= %.0fx, p99 <= %.0fx), board in processor time: %s / %s; wall clock: %s / %s\n",
                  kGoalMedian, kGoalP99, verdict(med("cpu_board_median"), kGoalMedian),
                  verdict(med("cpu_board_p99"), kGoalP99), verdict(med("board_median"), kGoalMedian),
                  verdict(med("board_p99"), kGoalP99));
    }
    std::printf("\n");
  }
}

// Milliseconds from the child's start to the time stamp it printed after the word.
double StampMs(const ChildResult& child, const char* word) {
  // The word is passed with its trailing space, so the number starts right behind it. A start at
  // 1000000000 and a stamp of 1250000000 give 250 ms; a missing word gives -1, which RunStartup
  // takes as a failed run.
  const std::size_t at = child.out.find(word);
  if (at == std::string::npos) return -1.0;
  const std::uint64_t stamp = std::strtoull(child.out.c_str() + at + std::strlen(word), nullptr, 10);
  return static_cast<double>(stamp - child.startNs) / 1e6;
}

void RunStartup(int runs, const char* panel, bool virtualClock) {
  std::vector<double> ms, loopMs, rss;
  for (int r = 0; r < runs; ++r) {
    std::vector<std::string> args = {"play_benchmark", "--child", "startup", "--panel", panel};
    if (!virtualClock) args.push_back("--real-clock");
    ChildResult child = StartChild(args);
    const double menu = StampMs(child, "MAINMENU ");
    if (!child.ok || menu < 0) {
      std::printf("  start-up run %d failed\n", r + 1);
      // A failed run is left out of all three lists, so the medians cover only the runs that
      // reached the menu.
      continue;
    }
    ms.push_back(menu);
    loopMs.push_back(StampMs(child, "LOOP "));
    rss.push_back(static_cast<double>(child.maxRssKb));
  }
  std::printf("  %-8s %s clock: start to the main menu's first frame, median %.1f ms (", panel,
              virtualClock ? "virtual" : "real   ", Median(ms));
  for (double v : ms) std::printf(" %.1f", v);
  std::printf(" ); of it to the message loop %.1f ms; peak RSS %.1f MB\n", Median(loopMs), Median(rss) / 1024.0);
}

void RunMemory(int runs, long long frames, int world, int stage) {
  std::printf("\n== Peak memory: start-up and a Quest stage (world %d stage %d, at most %lld frames), max RSS of "
              "the child, median of %d runs\n",
              world, stage, frames, runs);
  const FramesCase cases[] = {
      {"320x320", false, false, world, stage}, {"480x320", false, false, world, stage}, {"320x240", false, false, world, stage},
      {"240x320", false, false, world, stage}, {"640x480", false, false, world, stage}, {"480x640", false, false, world, stage},
      {"640x480", true, false, world, stage},  {"240x240", false, false, world, stage}, {"176x220", false, false, world, stage},
  };
  for (const FramesCase& c : cases) {
    std::vector<double> rss;
    double kind = 0;
    for (int r = 0; r < runs; ++r) {
      ChildResult child = StartChild(FramesArgs(c, frames, 1));
      if (!child.ok) std::printf("  %s: run %d did not end cleanly\n", c.panel, r + 1);
      rss.push_back(static_cast<double>(child.maxRssKb));
      // The display kind is found by the child, not derived from the panel size here, and it
      // decides which memory goal applies.
      kind = ParseResult(child.out)["kind"];
    }
    // The game's own program beside it, on the same stage without taps: it shows what
    // the benchmark's own bookkeeping adds.
    std::vector<double> gameRss;
    for (int r = 0; r < runs; ++r) {
      std::vector<std::string> args = {QUORL_EXE, "--headless", "--virtual-clock", "--seed", "1", "--panel", c.panel,
                                       "--frames", "1100", "--warp", std::to_string(world), std::to_string(stage)};
      if (c.noFrameBuffer) args.push_back("--no-framebuffer");
      ChildResult child = StartChild(args, QUORL_EXE);
      if (!child.ok) std::printf("  quorl on %s: run %d did not end cleanly\n", c.panel, r + 1);
      gameRss.push_back(static_cast<double>(child.maxRssKb));
    }
    const double goal = MemoryGoalMb(static_cast<int>(kind));
    // The goal is judged by the larger of the two medians: 30.2 MB for the benchmark and 31.0 MB
    // for the game itself are compared as 31.0.
    const double peak = std::max(Median(rss), Median(gameRss)) / 1024.0;
    std::printf("  %-8s%-17s kind %.0f: %6.1f MB   (quorl itself, 1100 frames without taps: %6.1f MB)%s%s\n",
                c.panel, c.noFrameBuffer ? " --no-framebuffer" : "", kind, Median(rss) / 1024.0,
                Median(gameRss) / 1024.0, goal > 0 ? (peak <= goal ? "  goal met" : "  goal NOT met") : "",
                goal > 0 ? (" (<= " + std::to_string(static_cast<int>(goal)) + " MB)").c_str() : "");
  }
}

// Both numbers must be read, so "320x240" passes and "320" does not. Text after the second number
// is ignored.
bool ParsePanel(const char* text, int* w, int* h) { return std::sscanf(text, "%dx%d", w, h) == 2; }

void Usage() {
  std::printf(
      "play_benchmark [--runs N] [--frames N] [--quest W S] [--action W S] [--verbose]\n"
      "               [frames|action|startup|memory|all]\n"
      "  frames   a Quest stage (world 1 stage 1, or --quest) on 320x240, 240x320, 640x480, 480x640 and\n"
      "           640x480 --no-framebuffer, a tap on a board cell every 200 ms of game time\n"
      "  action   an Action level (world 1 level 1, or --action) on 640x480\n"
      "  startup  process start to the main menu's first frame\n"
      "  memory   peak RSS of start-up and a Quest stage on every display kind\n"
      "  all      everything above (the default)\n"
      "One measured run alone (to profile it, e.g. under perf record):\n"
      "play_benchmark --child frames --panel WxH [--no-framebuffer] [--warp W S | --warp-action W S]\n"
      "               [--seed N] [--frames N] [--shots DIR]\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode is recognised only as the first argument, and is handled completely here before the
  // parent's options are looked at.
  if (argc > 2 && std::strcmp(argv[1], "--child") == 0) {
    ChildOptions options;
    options.mode = argv[2];
    for (int i = 3; i < argc; ++i) {
      const std::string a = argv[i];
      // A missing value reads as "0": numeric options become 0, while --panel fails to parse and
      // ends the program with code 2.
      auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : "0"; };
      if (a == "--panel") {
        if (!ParsePanel(next(), &options.panelWidth, &options.panelHeight)) return 2;
      } else if (a == "--no-framebuffer") {
        options.noFrameBuffer = true;
      } else if (a == "--warp" || a == "--warp-action") {
        options.action = a == "--warp-action";
        options.world = std::atoi(next());
        options.stage = std::atoi(next());
      } else if (a == "--seed") {
        options.seed = static_cast<std::uint32_t>(std::strtoul(next(), nullptr, 10));
      } else if (a == "--frames") {
        options.frames = std::atoll(next());
      } else if (a == "--shots") {
        options.shotsDir = next();
      } else if (a == "--real-clock") {
        options.virtualClock = false;
      } else {
        return 2;
      }
    }
    gFolder = QUORL_RESOURCE_DIR "/";
    for (char& c : gFolder) {
      if (c == '/') c = '\\';
    }
    return RunChild(options);
  }

  int runs = 3;
  long long frames = 4000;
  bool verbose = false;
  int questWorld = 1, questStage = 1, actionWorld = 1, actionStage = 1;
  std::string what = "all";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      // atoi gives 0 for text that is no number; the lower bound turns that, and negative values,
      // into one run.
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--frames" && i + 1 < argc) {
      frames = std::max(1LL, std::atoll(argv[++i]));
    } else if ((a == "--quest" || a == "--action") && i + 2 < argc) {
      // References choose which pair is set, so --quest and --action can both be given in one call
      // without overwriting each other.
      int& world = a == "--quest" ? questWorld : actionWorld;
      int& stage = a == "--quest" ? questStage : actionStage;
      world = std::atoi(argv[++i]);
      stage = std::atoi(argv[++i]);
    } else if (a == "--verbose") {
      verbose = true;
    } else if (a == "frames" || a == "action" || a == "startup" || a == "memory" || a == "all") {
      what = a;
    } else {
      // Unknown words end up here, and so does an option whose value is missing, because its test
      // above asks for enough arguments.
      Usage();
      return a == "--help" ? 0 : 2;
    }
  }
  double load[3] = {};
  // Printed at both ends because other work on the machine disturbs the wall-clock figures; a rise
  // between the two helps to explain an odd result.
  if (getloadavg(load, 3) > 0) std::printf("load average at the start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  if (what == "frames" || what == "all") {
    RunFrames({{"320x240", false, false, questWorld, questStage},
               {"240x320", false, false, questWorld, questStage},
               {"640x480", false, false, questWorld, questStage},
               {"480x640", false, false, questWorld, questStage},
               {"640x480", true, false, questWorld, questStage}},
              runs, frames, verbose);
  }
  if (what == "action" || what == "all") {
    RunFrames({{"640x480", false, true, actionWorld, actionStage}}, runs, frames, verbose);
  }
  if (what == "startup" || what == "all") {
    std::printf("\n== Start-up, headless, %d runs\n", runs);
    for (const char* panel : {"640x480", "240x320", "176x220"}) {
      RunStartup(runs, panel, true);
      RunStartup(runs, panel, false);
    }
  }
  if (what == "memory" || what == "all") RunMemory(runs, frames, questWorld, questStage);
  if (getloadavg(load, 3) > 0) std::printf("\nload average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  return 0;
}
