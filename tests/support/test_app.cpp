/*
 * Records the keys, pointers, characters and key codes the engine delivers; keys and pointers then
 * go on to CApplication. With printEvents set, events are also printed, and Start adds a
 * CEventScreen whose own lines show which keys and taps came through the application. Output is
 * flushed line by line, so a process reading it through a pipe sees each event promptly.
 */
#include "support/test_app.h"

#include <cstdio>

#include "engine/graphics/surface.h"
#include "engine/io/options.h"

int CTestApp::liveCount = 0;

namespace {
constexpr char kRegistryKey[] = "SOFTWARE\\Apps\\Quindolve Quorl";
constexpr char kSaveDirValue[] = "SaveDir";
}  // namespace

int TestAppKeyAction(int keyCode) {
  switch (keyCode) {
    case 0x25: return kActionLeft;
    case 0x27: return kActionRight;
    case 0x26: return kActionUp;
    case 0x28: return kActionDown;
    case 0x0D: return kActionSelect;
    default: return -1;
  }
}

namespace {
// The screen of the test program: logs keys and taps that got past the application.
class CEventScreen : public CWidget {
 public:
  explicit CEventScreen(CTestApp* app) : CWidget(app, app), app_(app) { SetRect(0, 0, 4096, 4096); }
  bool OnKey(int action, int down) override {
    if (app_->printEvents) std::printf("screen key %d %s\n", action, down ? "down" : "up");
    std::fflush(stdout);
    return true;
  }
  bool OnPointer(int x, int y, int type) override {
    if (app_->printEvents) std::printf("screen pointer %d %d %d\n", x, y, type);
    std::fflush(stdout);
    return true;
  }

 private:
  CTestApp* app_;
};
}  // namespace

bool CTestApp::Start() {
  if (!start) return false;
  // The null check keeps a second Start from replacing, and so leaking, the first screen.
  if (printEvents && screen == nullptr) screen = new CEventScreen(this);
  Log("started");
  return true;
}

CTestApp::CTestApp() {
  ++liveCount;
  keyRepeat_ = true;
  repeatDelay_ = 10;
  volumeStep_ = 10;
}

CTestApp::~CTestApp() {
  --liveCount;
  delete screen;
  Log("destroyed");
}

void CTestApp::Log(const std::string& line) {
  if (printEvents) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

int CTestApp::MapKey(int keyCode) {
  // Recorded before the lookup, so codes that map to -1 are kept too.
  mappedCodes.push_back(keyCode);
  return TestAppKeyAction(keyCode);
}

bool CTestApp::CreateOptions() {
  if (!createOptions) return false;
  options_ = new COptions();
  return true;
}

void CTestApp::GetSaveFolder(CString& out) { GetDataFolder(out, kRegistryKey, kSaveDirValue); }

bool CTestApp::Frame() {
  ++frames;
  // Frames count from 1: with quitAfterFrames at 3 the third call sets the flag, and the default
  // -1 matches no frame.
  if (frames == quitAfterFrames) quit_ = true;
  // A picture that shows the frame count, so presented frames differ.
  if (backBuffer_ != nullptr) {
    // The last value steps by 8 and wraps: frame 31 gives 248, frame 32 gives 0, so pictures
    // repeat after 32 frames.
    backBuffer_->Clear(0, 0, (frames * 8) & 0xFF);
    backBuffer_->FillRect(10, 10, 40, 40, 255, 255, 255);
  }
  return CApplication::Frame();
}

bool CTestApp::OnKey(int action, int down) {
  // Stored before the base class sees the key, so the record does not depend on what the base does
  // with it.
  keys.push_back({action, down});
  char line[64];
  std::snprintf(line, sizeof line, "key %d %s raw 0x%X", action, down ? "down" : "up", lastRawKeyCode_);
  Log(line);
  return CApplication::OnKey(action, down);
}

bool CTestApp::OnPointer(int x, int y, int type) {
  pointers.push_back({x, y, type});
  char line[64];
  std::snprintf(line, sizeof line, "pointer %d %d %d", x, y, type);
  Log(line);
  return CApplication::OnPointer(x, y, type);
}

bool CTestApp::OnChar(int character) {
  chars.push_back(character);
  char line[32];
  std::snprintf(line, sizeof line, "char %d", character);
  Log(line);
  // Unlike keys and pointers, characters end here and are not passed to the base class.
  return true;
}
