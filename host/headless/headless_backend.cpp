// The headless back end: no window and no sound. Input comes from the script,
// frames go to PNG files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/common/backend.h"
#include "host/headless/end_signal.h"
#include "host/headless/input_script.h"

namespace host::internal {
namespace {

using headless::ScriptAction;
using headless::ScriptEvent;

// A script of exactly 1048576 bytes still passes; only a longer one is refused.
constexpr std::size_t kMaxScriptBytes = 1 << 20;
constexpr std::intptr_t kKeyDownBits = 1;           // repeat count 1
constexpr std::intptr_t kKeyUpBits = 0xC0000001;    // released, was down

// Packs a position into one message parameter, x in the low 16 bits and y in the high 16. Points
// off the panel move to its nearest edge: on a 240 by 320 panel (300, 10) becomes (239, 10),
// packed as 0xA00EF. The panel must be at least 1 by 1, as clamp needs a low bound no higher than
// the high one.
std::intptr_t StylusPoint(int x, int y) {
  int width = 0;
  int height = 0;
  PanelMemory(&width, &height);
  x = std::clamp(x, 0, width - 1);
  y = std::clamp(y, 0, height - 1);
  return static_cast<std::intptr_t>(static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16));
}

// Start loads the script, LoopStarted fixes the moment its times count from, and Pump then turns
// due events into posted messages. Shots go a longer way: Deliver only notes the name, and
// FrameDone writes the file once a whole picture exists.
class CHeadlessBackend : public CBackend {
 public:
  explicit CHeadlessBackend(const HostConfig& config) : config_(config) {}

  bool Start() override;
  void Stop() override;
  void Pump() override;
  std::uint64_t NextDue() const override;
  void LoopStarted(std::uint64_t now) override {
    loopStart_ = now;
    looping_ = true;
  }
  void FrameDone() override;

 private:
  void Deliver(const ScriptEvent& event);
  void Save(const std::string& name);

  HostConfig config_;
  std::vector<ScriptEvent> events_;
  // Index of the first event not yet delivered. It only moves forward, and as events_ is in time
  // order, this one entry tells when the next input is due.
  std::size_t next_ = 0;
  std::uint64_t loopStart_ = 0;
  bool looping_ = false;
  // Names asked for since the last finished frame. Several can wait together and then all show the
  // same picture.
  std::vector<std::string> pendingShots_;
  CEndSignalWatch endSignals_;
};

// The signal watch comes last, so a start that fails leaves no watcher thread and no changed
// handlers behind.
bool CHeadlessBackend::Start() {
  if (!config_.scriptPath.empty()) {
    // A folder opens like an empty file and would give a run with no input.
    std::error_code unreadable;
    // The error code form does not throw. A missing path answers false here and is reported by the
    // failed open below.
    if (std::filesystem::is_directory(config_.scriptPath, unreadable)) {
      std::fprintf(stderr, "quorl: the script %s is a folder, not a file\n", config_.scriptPath.c_str());
      return false;
    }
    std::ifstream file(config_.scriptPath, std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "quorl: the script %s cannot be read\n", config_.scriptPath.c_str());
      return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (text.str().size() > kMaxScriptBytes) {
      std::fprintf(stderr, "quorl: the script %s is too big\n", config_.scriptPath.c_str());
      return false;
    }
    std::string error;
    if (!headless::ParseInputScript(text.str(), &events_, &error)) {
      std::fprintf(stderr, "quorl: %s: %s\n", config_.scriptPath.c_str(), error.c_str());
      return false;
    }
  }
  // MakeDirectory takes engine paths, so the host path is converted first. A folder that already
  // exists counts as success.
  if (!config_.shotsDir.empty() && !MakeDirectory(ToEnginePath(config_.shotsDir))) {
    std::fprintf(stderr, "quorl: the shots folder %s cannot be made\n", config_.shotsDir.c_str());
    return false;
  }
  // Only a real run listens for signals; tests in the same process keep theirs.
  if (config_.endOnSignal) endSignals_.Start();
  return true;
}

// The watcher is joined first, so it posts no more close messages while the last pictures are
// written.
void CHeadlessBackend::Stop() {
  endSignals_.Stop();
  if (config_.shotsDir.empty()) return;
  // Marked frames the run did not reach show the last picture there was.
  for (const std::string& name : pendingShots_) Save(name);
  pendingShots_.clear();
  // With no finished frame there is no picture worth keeping. A script shot that is itself named
  // last shares this path.
  if (testing::Recorded().framesDone > 0) Save("last");
}

// Answers an absolute time: with the loop started at 2000, an event at 500 is due at 2500. Before
// the loop starts, or after the last event, nothing is due.
std::uint64_t CHeadlessBackend::NextDue() const {
  if (!looping_ || next_ >= events_.size()) return kNever;
  return loopStart_ + events_[next_].at;
}

void CHeadlessBackend::Pump() {
  if (!looping_) return;
  // Read once, so events that fall due during the deliveries wait for the next call.
  const std::uint64_t now = CKernel::Get().Now();
  while (next_ < events_.size() && loopStart_ + events_[next_].at <= now) Deliver(events_[next_++]);
}

void CHeadlessBackend::FrameDone() {
  for (const std::string& name : pendingShots_) Save(name);
  pendingShots_.clear();
}

// A picture that cannot be written is reported, and the run goes on.
void CHeadlessBackend::Save(const std::string& name) {
  const std::string path = config_.shotsDir + "/" + name + ".png";
  if (!testing::SavePanelPng(path)) std::fprintf(stderr, "quorl: the frame %s cannot be written\n", path.c_str());
}

void CHeadlessBackend::Deliver(const ScriptEvent& event) {
  switch (event.action) {
    case ScriptAction::kKeyDown: PostToMain(kMsgKeyDown, event.code, kKeyDownBits); break;
    case ScriptAction::kKeyUp: PostToMain(kMsgKeyUp, event.code, kKeyUpBits); break;
    case ScriptAction::kKeyPress:
      PostToMain(kMsgKeyDown, event.code, kKeyDownBits);
      PostToMain(kMsgKeyUp, event.code, kKeyUpBits);
      break;
    case ScriptAction::kChar: PostToMain(kMsgChar, event.code, 1); break;
    case ScriptAction::kText:
      // Each UTF-16 unit goes out as its own character message, without key messages around it.
      for (char16_t c : FromUtf8(event.text)) PostToMain(kMsgChar, c, 1);
      break;
    case ScriptAction::kTap:
      PostToMain(kMsgStylusDown, 0, StylusPoint(event.x, event.y));
      PostToMain(kMsgStylusUp, 0, StylusPoint(event.x, event.y));
      break;
    case ScriptAction::kStylusDown: PostToMain(kMsgStylusDown, 0, StylusPoint(event.x, event.y)); break;
    case ScriptAction::kStylusMove: PostToMain(kMsgStylusMove, 0, StylusPoint(event.x, event.y)); break;
    case ScriptAction::kStylusUp: PostToMain(kMsgStylusUp, 0, StylusPoint(event.x, event.y)); break;
    case ScriptAction::kDrag:
      PostToMain(kMsgStylusDown, 0, StylusPoint(event.x, event.y));
      // Multiplying before dividing keeps the rounding small and makes the last move land exactly
      // on the end point. From x 10 to 200 in 8 steps, the first move is 10 + 190 / 8 = 33 and the
      // eighth is 200. All moves are posted at once, not spread over time.
      for (int i = 1; i <= event.steps; ++i) {
        const int x = event.x + (event.x2 - event.x) * i / event.steps;
        const int y = event.y + (event.y2 - event.y) * i / event.steps;
        PostToMain(kMsgStylusMove, 0, StylusPoint(x, y));
      }
      PostToMain(kMsgStylusUp, 0, StylusPoint(event.x2, event.y2));
      break;
    case ScriptAction::kFocusLost:
      PostToMain(kMsgActivate, kActivateInactive, 0);
      PostToMain(kMsgKillFocus, 0, 0);
      break;
    case ScriptAction::kFocusGained:
      PostToMain(kMsgActivate, kActivateActive, 0);
      PostToMain(kMsgSetFocus, 0, 0);
      break;
    // Power changes do not travel as window messages; they go to the power notification side of
    // the host.
    case ScriptAction::kSuspend: PushPowerTransition(kPowerStateSuspend); break;
    case ScriptAction::kResume: PushPowerTransition(kPowerStateOn); break;
    case ScriptAction::kShot:
      // Without a folder the name is never queued, so FrameDone can save whatever is pending
      // without checking.
      if (config_.shotsDir.empty()) {
        std::fprintf(stderr, "quorl: script line %d: shot without --shots; not saved\n", event.line);
      } else {
        pendingShots_.push_back(event.text);
      }
      break;
    case ScriptAction::kQuit: PostToMain(kMsgClose, 0, 0); break;
  }
}

}  // namespace

// Ownership passes to the caller. Nothing can be reported here, because the script and folder are
// first touched in Start.
CBackend* MakeHeadlessBackend(const HostConfig& config, std::string* error) {
  (void)error;
  return new CHeadlessBackend(config);
}

}  // namespace host::internal
