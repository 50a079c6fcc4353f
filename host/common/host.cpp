// Start-up and shut-down of the host, its clock, and the controls tests use.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "host/common/backend.h"

namespace host {
namespace internal {
namespace {

constexpr int kMaxPanelSide = 4096;

// Once a run has ended or failed to start, config is back to its defaults and backend is null.
struct CHost {
  HostConfig config;
  std::unique_ptr<CBackend> backend;
  bool started = false;
};

// Allocated and never deleted, so it can still be reached while static objects are being
// destroyed.
CHost& Host() {
  static CHost* state = new CHost();
  return *state;
}

std::uint32_t PlaySeed() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // The process id goes into the upper half, so two copies started at the same moment still tend
  // to differ.
  return static_cast<std::uint32_t>(ts.tv_nsec) ^ static_cast<std::uint32_t>(ts.tv_sec) ^
         (static_cast<std::uint32_t>(getpid()) << 16);
}

// A HostConfig need not come from ParseCommandLine, so the sizes are checked here again. Rotation
// must be one of the four listed values; 3 is refused.
bool ValidDevice(const DeviceProfile& device) {
  const bool rotation = device.rotation == 0 || device.rotation == 1 || device.rotation == 2 || device.rotation == 4;
  return device.panelWidth > 0 && device.panelHeight > 0 && device.panelWidth <= kMaxPanelSide &&
         device.panelHeight <= kMaxPanelSide && rotation;
}

}  // namespace

// Before Startup, after Shutdown and even during a back end's own Start, callers get a plain
// CBackend, so they need no null check.
CBackend& Backend() {
  static CBackend idle;
  CHost& state = Host();
  return state.backend ? *state.backend : idle;
}

}  // namespace internal

using internal::CKernel;

// A second call ends the running host first. False leaves the host stopped, and Shutdown then does
// nothing.
bool Startup(const HostConfig& config) {
  internal::CHost& state = internal::Host();
  if (state.started) Shutdown();
  if (!internal::ValidDevice(config.device)) {
    std::fprintf(stderr, "quorl: the device profile is not usable (panel %dx%d, rotation %d)\n",
                 config.device.panelWidth, config.device.panelHeight, config.device.rotation);
    return false;
  }
  state.config = config;
  // Comes before the other resets because it selects the clock and makes the calling thread the
  // main thread. Startup therefore belongs on the thread that will run the message loop.
  CKernel::Get().Reset(config.virtualClock);
  internal::ResetObjects();
  internal::ResetMessaging();
  internal::ResetPanel(config.device);
  internal::ResetProgram(config);
  internal::LoadRegistry(config);
  // Cleared at the start and not in Shutdown, so a test can still read the record after its run
  // has ended.
  testing::Recorded() = testing::Record();
  // Play differs every time; headless runs and tests repeat unless told a seed.
  const bool fixed = config.seedGiven || config.backend == BackendKind::kHeadless || config.virtualClock;
  // A given seed wins, even 0; otherwise a headless or virtual-clock run gets 1 and ordinary play
  // gets PlaySeed.
  SeedRand(config.seedGiven ? config.seed : fixed ? 1u : internal::PlaySeed());
  std::string error;
  internal::CBackend* backend = config.backend == BackendKind::kHeadless
                                    ? internal::MakeHeadlessBackend(config, &error)
                                    : internal::MakeSdlBackend(config, &error);
  if (backend == nullptr || !backend->Start()) {
    if (!error.empty()) std::fprintf(stderr, "quorl: %s\n", error.c_str());
    // Deleting null does nothing, so a back end that was not made and one that did not start share
    // this path.
    delete backend;
    state.config = HostConfig();
    return false;
  }
  state.backend.reset(backend);
  state.started = true;
  return true;
}

void Shutdown() {
  internal::CHost& state = internal::Host();
  if (!state.started) return;
  // Stop runs while the configuration, messages and objects are all still in place; they are
  // cleared only further down.
  if (state.backend) state.backend->Stop();
  internal::StopInstances();
  state.backend.reset();
  internal::ResetMessaging();
  internal::ResetObjects();
  CKernel::Get().Reset(false);
  state.config = HostConfig();
  state.started = false;
}

// The reference stays valid, but what it refers to changes with Startup and Shutdown.
const HostConfig& Config() { return internal::Host().config; }

// Wraps to 0 after 2^32 ms, about 49.7 days. Unsigned differences stay right across the wrap.
std::uint32_t TickCount() { return static_cast<std::uint32_t>(CKernel::Get().Now()); }

void SleepMs(std::uint32_t ms) {
  CKernel& kernel = CKernel::Get();
  if (ms == 0) {
    std::this_thread::yield();
    return;
  }
  if (!kernel.VirtualClock()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  std::unique_lock<std::mutex> lock(kernel.mutex);
  const std::uint64_t deadline = kernel.Now() + ms;
  // The condition is never true, so only the deadline ends the wait. On the main thread Block
  // moves the virtual clock there itself; another thread waits until the clock is moved.
  kernel.Block(lock, [] { return false; }, deadline);
}

namespace testing {

Record& Recorded() {
  static Record* record = new Record();
  return *record;
}

void SetTickCount(std::uint32_t ms) {
  CKernel& kernel = CKernel::Get();
  if (!kernel.VirtualClock()) return;
  std::lock_guard<std::mutex> lock(kernel.mutex);
  const std::uint64_t now = kernel.Now();
  // The host clock only runs forward; the tick count shows the low 32 bits of it.
  std::uint64_t target = (now & ~0xFFFFFFFFull) | ms;
  // With the clock at 0x100000005 and ms 3, the target is first 0x100000003, which lies in the
  // past, so it becomes 0x200000003.
  if (target < now) target += 0x100000000ull;
  kernel.JumpTo(target);
}

// Goes in a single jump: from 0, advancing by 30 wakes threads due at 10 and at 20 together, and
// both read 30.
void AdvanceClock(std::uint32_t ms) {
  CKernel& kernel = CKernel::Get();
  if (!kernel.VirtualClock()) return;
  std::lock_guard<std::mutex> lock(kernel.mutex);
  kernel.JumpTo(kernel.Now() + ms);
}

bool SettleThreads(std::uint32_t timeoutMs) {
  CKernel& kernel = CKernel::Get();
  std::unique_lock<std::mutex> lock(kernel.mutex);
  return kernel.Settle(lock, timeoutMs);
}

void InstancePaths(const std::u16string& className, const std::u16string& title, std::string* lockPath,
                   std::string* socketPath) {
  internal::InstancePaths(className, title, lockPath, socketPath);
}

}  // namespace testing

}  // namespace host
