// The emulated device and how the host runs: set from the command line by main(),
// or directly by tests. Also the few controls that tests use to drive the host.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

enum class BackendKind { kSdl, kHeadless };

// The panel a player gets without --panel.
constexpr int kDefaultPanelWidth = 640;
constexpr int kDefaultPanelHeight = 480;

// The tests' standard device; a program run starts from the command line's defaults.
struct DeviceProfile {
  int panelWidth = 480;   // native panel size, before any rotation
  int panelHeight = 640;
  int rotation = 0;       // 0, 1, 2, 4 (the panel's current turn)
  bool rawFrameBuffer = true;
  bool displaySettings = true;  // the orientation call works (query and set)
  bool gxLandscape = false;     // Game API reports a natively landscape display
  std::uint32_t versionMajor = 5;
  std::uint32_t versionMinor = 0;
  // Names of "coredll.dll" functions that the device lacks (e.g. "ReadMsgQueue").
  std::set<std::string> missingFunctions;
};

// The program's own resources, as a handheld program carries them in its file: the
// string table (window class 102 and title 103) and icons, each a PNG file the resource
// generator draws into the program's folder.
struct ProgramResources {
  std::map<std::uint32_t, std::u16string> strings;
  std::map<int, std::string> iconFiles;  // resource id -> file name beside the program
};

struct HostConfig {
  BackendKind backend = BackendKind::kSdl;
  DeviceProfile device;
  int scale = 0;                // 0: largest whole factor that fits the desktop
  std::string scriptPath;       // headless input script
  long long frames = -1;        // end the run after this many presented frames (above 0)
  std::string shotsDir;         // PNG frames go here
  bool seedGiven = false;
  std::uint32_t seed = 1;
  bool virtualClock = false;
  bool endOnSignal = false;     // SIGTERM/SIGINT close the window (set for real runs)
  // The lists of testing::Recorded() (message boxes, orientations) grow with every
  // event: tests keep them, a program run (the command line) does not.
  bool keepTestRecords = true;
  std::string registryPath;     // key/value file; empty: $XDG_CONFIG_HOME/quorl/registry.txt
  // --warp W S, a testing aid: once loading is done a Quest run starts at world W
  // (1..5), stage S (1..25) in place of the main menu. 0: no warp.
  int warpWorld = 0;
  int warpStage = 0;
  ProgramResources resources;
  // --resume quest|action, a testing aid: once loading is done the saved run of that
  // mode (0 Quest, 1 Action) is continued in place of the main menu. -1: none.
  int resumeMode = -1;
  // --warp-action W S: an Action run at world W, stage S (1..26) instead.
  bool warpAction = false;
};

// Parses the command line. Answers 0 to run, or 1 with a message already printed
// (--help and --version print to stdout and answer 2: exit 0 without running).
int ParseCommandLine(int argc, char** argv, HostConfig* config);

// Sets the host up (must precede every other call) and tears it down.
bool Startup(const HostConfig& config);
void Shutdown();
const HostConfig& Config();

}  // namespace host

// The program's resource section, linked in from the program itself as its
// application factory is (the game's, or the test program's).
host::ProgramResources ProgramResourceSection();

namespace host {

// ---- controls for tests (headless back end)
namespace testing {
// Everything the headless host records.
struct Record {
  std::vector<std::string> messageBoxes;  // UTF-8 texts shown
  int fullScreenCalls = 0;
  int idleTimerResets = 0;
  int gxSuspends = 0;
  int gxResumes = 0;
  int framesDone = 0;
  int broughtToFront = 0;  // requests received from other instances
  std::u16string shownTitle;  // the main window's, as the back end got it
  std::string shownIconFile;  // host path of its icon, empty when it has none
  std::vector<int> orientationsSet;
};
Record& Recorded();
// How often the main thread went to sleep for its next message, and how many of
// those sleeps something arriving ended (the rest ran to their time).
struct MainWaitCounts {
  long waits = 0;
  long woken = 0;
};
MainWaitCounts MainWaits();
// Queues an input event as the back end would deliver it (to the main window).
void InjectMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
void SetStringResource(std::uint32_t id, const std::u16string& text);
void SetTickCount(std::uint32_t ms);      // virtual clock only
void AdvanceClock(std::uint32_t ms);      // virtual clock only
// Copy of the panel memory as RGB565, in the panel's row order.
std::vector<std::uint16_t> PanelPixels(int* width, int* height);
bool SavePanelPng(const std::string& hostPath);
// Waits (real time, at most timeoutMs) until every host thread is blocked in a host
// wait or has ended: after AdvanceClock, the threads it woke have done their part.
bool SettleThreads(std::uint32_t timeoutMs = 2000);
// Where the single-instance lock file and socket for that class and title live.
void InstancePaths(const std::u16string& className, const std::u16string& title, std::string* lockPath,
                   std::string* socketPath);
}  // namespace testing

}  // namespace host
