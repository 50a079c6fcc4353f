// Per-thread message queues, the windows that own them, and window timers.
#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

#include "host/common/backend.h"

namespace host {
namespace internal {
namespace {

constexpr std::size_t kMaxPostedMessages = 10000;  // as the platform limits a queue
constexpr WindowHandle kFirstWindow = 0x10000;
constexpr WindowHandle kWindowStep = 0x10;  // keeps the lowest bit free for the pop-up flag
// On the real clock a timer faster than this wakes the thread only on a grid of this
// step, laid from the last frame shown; the periods that passed meanwhile come out
// one after another on waking. A 30 ms frame limiter then wakes three times a frame.
constexpr std::uint64_t kTimerSlackMs = 10;
// A timer that fell further behind (a stalled thread, a machine that slept) skips
// the older periods instead of making up for all of them.
constexpr std::uint64_t kTimerCatchUpMs = 1000;

struct CQueue {
  std::deque<Message> posted;
  bool quit = false;
  int quitCode = 0;
};

struct CTimer {
  std::uint32_t period = 1;
  std::uint64_t due = 0;    // the next period not yet delivered
  std::uint64_t start = 0;  // grid anchor until a frame has been shown
};

struct CWindow {
  WindowHandle handle = 0;
  std::u16string className;
  std::u16string title;
  WindowProc procedure = nullptr;
  std::shared_ptr<CQueue> queue;
  std::map<std::uint32_t, CTimer> timers;
  bool shown = false;
  bool destroying = false;
};

struct CMessaging {
  unsigned generation = 1;
  std::map<std::u16string, WindowClassInfo> classes;
  std::map<WindowHandle, std::shared_ptr<CWindow>> windows;
  WindowHandle nextWindow = kFirstWindow;
  WindowHandle mainWindow = 0;
  std::shared_ptr<CQueue> mainQueue;
  int frontRequests = 0;
  bool loopStarted = false;
  // Host time of the timer message the main thread is handling, kNever for any other.
  std::uint64_t timerHandedOutAt = kNever;
  // That time for the last frame shown during a timer message, kNever before one.
  std::uint64_t frameAnchor = kNever;
  testing::MainWaitCounts waits;
};

CMessaging& State() {
  static CMessaging* state = new CMessaging();
  return *state;
}

struct CThreadQueue {
  unsigned generation = 0;
  std::shared_ptr<CQueue> queue;
};

// Lock held.
std::shared_ptr<CQueue> ThisQueue() {
  thread_local CThreadQueue mine;
  CMessaging& state = State();
  if (mine.generation != state.generation || !mine.queue) {
    mine.generation = state.generation;
    mine.queue = CKernel::Get().IsMainThread() && state.mainQueue ? state.mainQueue : std::make_shared<CQueue>();
  }
  return mine.queue;
}

// Lock held.
std::shared_ptr<CWindow> FindWindow(WindowHandle handle) {
  CMessaging& state = State();
  auto it = state.windows.find(handle);
  return it == state.windows.end() ? nullptr : it->second;
}

// Lock held. Answers whether the target is the main thread's queue.
bool PostLocked(const std::shared_ptr<CQueue>& queue, const Message& message) {
  if (queue->posted.size() >= kMaxPostedMessages) return false;
  queue->posted.push_back(message);
  CKernel::Get().Changed();
  return true;
}

struct CDueTimer {
  WindowHandle window = 0;
  std::uint32_t id = 0;
  CTimer* timer = nullptr;
};

// Lock held. The earliest timer of a window the queue serves.
CDueTimer EarliestTimer(const std::shared_ptr<CQueue>& queue) {
  CDueTimer best;
  for (auto& [handle, window] : State().windows) {
    if (window->queue != queue) continue;
    for (auto& [id, timer] : window->timers) {
      if (best.timer == nullptr || timer.due < best.timer->due) best = {handle, id, &timer};
    }
  }
  return best;
}

// Lock held. The message of a due timer, and the period after it.
Message TimerMessage(const CDueTimer& due, std::uint64_t now, bool virtualClock) {
  CTimer& timer = *due.timer;
  if (virtualClock) {
    // One message stands for however many periods the clock jumped over.
    timer.due = now + timer.period;
  } else {
    // Every period that passed is delivered, so the messages keep count of the time.
    if (now - timer.due > kTimerCatchUpMs) timer.due = now - kTimerCatchUpMs;
    timer.due += timer.period;
  }
  return Message{due.window, kMsgTimer, due.id, 0};
}

// Lock held. When the thread must wake for the queue's timers, kNever without one.
std::uint64_t TimerWake(const std::shared_ptr<CQueue>& queue, bool virtualClock) {
  CMessaging& state = State();
  std::uint64_t wake = kNever;
  for (auto& [handle, window] : state.windows) {
    if (window->queue != queue) continue;
    for (auto& [id, timer] : window->timers) {
      std::uint64_t at = timer.due;
      if (!virtualClock && timer.period < kTimerSlackMs) {
        const std::uint64_t anchor = state.frameAnchor <= at ? state.frameAnchor : std::min(timer.start, at);
        at = anchor + (at - anchor + kTimerSlackMs - 1) / kTimerSlackMs * kTimerSlackMs;
      }
      wake = std::min(wake, at);
    }
  }
  return wake;
}

void Activate(WindowHandle window) {
  SendToWindow(window, kMsgActivate, kActivateActive, 0);
  SendToWindow(window, kMsgSetFocus, 0, 0);
}

// The first show of the main window tells the back end and delivers the first
// activation at once, before the display opens and resets the input.
void FirstShow(WindowHandle handle) {
  std::u16string title;
  int icon = 0;
  bool isMain = false;
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    auto window = FindWindow(handle);
    if (!window || window->shown) return;
    window->shown = true;
    title = window->title;
    auto cls = State().classes.find(window->className);
    if (cls != State().classes.end()) icon = cls->second.iconResource;
    isMain = State().mainWindow == handle;
  }
  if (!isMain) return;
  const std::string iconFile = icon != 0 ? IconFile(icon) : std::string();
  testing::Recorded().shownTitle = title;
  testing::Recorded().shownIconFile = iconFile;
  Backend().WindowShown(handle, title, iconFile);
  Activate(handle);
}

}  // namespace

void ResetMessaging() {
  CKernel& kernel = CKernel::Get();
  std::lock_guard<std::mutex> lock(kernel.mutex);
  CMessaging& state = State();
  ++state.generation;
  state.classes.clear();
  state.windows.clear();
  state.nextWindow = kFirstWindow;
  state.mainWindow = 0;
  state.mainQueue = std::make_shared<CQueue>();
  state.frontRequests = 0;
  state.loopStarted = false;
  state.timerHandedOutAt = kNever;
  state.frameAnchor = kNever;
  state.waits = testing::MainWaitCounts();
  ThisQueue();
}

void FrameShown() {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  CMessaging& state = State();
  if (CKernel::Get().IsMainThread() && state.timerHandedOutAt != kNever) state.frameAnchor = state.timerHandedOutAt;
}

void PostToMain(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  CKernel& kernel = CKernel::Get();
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(kernel.mutex);
    CMessaging& state = State();
    if (!state.mainQueue) return;
    PostLocked(state.mainQueue, Message{state.mainWindow, message, wParam, lParam});
    wake = !kernel.IsMainThread();
  }
  if (wake) Backend().Wake();
}

WindowHandle MainWindow() {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return State().mainWindow;
}

void RequestFront() {
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    ++State().frontRequests;
    CKernel::Get().Changed();
  }
  Backend().Wake();
}

}  // namespace internal

using internal::CKernel;
using internal::kNever;

bool GetNextMessage(Message* out) {
  CKernel& kernel = CKernel::Get();
  internal::CMessaging& state = internal::State();
  const bool isMain = kernel.IsMainThread();
  internal::CBackend& backend = internal::Backend();
  if (isMain) {
    bool first = false;
    {
      std::lock_guard<std::mutex> lock(kernel.mutex);
      first = !state.loopStarted;
      state.loopStarted = true;
    }
    if (first) backend.LoopStarted(kernel.Now());
  }
  Message message;
  for (;;) {
    if (isMain) backend.Pump();
    std::unique_lock<std::mutex> lock(kernel.mutex);
    std::shared_ptr<internal::CQueue> queue = internal::ThisQueue();
    if (isMain && state.frontRequests > 0) {
      const int requests = state.frontRequests;
      state.frontRequests = 0;
      lock.unlock();
      std::fprintf(stderr, "quorl: another start asked to bring this one to the front\n");
      testing::Recorded().broughtToFront += requests;
      backend.Raise();
      continue;
    }
    if (isMain) state.timerHandedOutAt = kNever;
    if (!queue->posted.empty()) {
      message = queue->posted.front();
      queue->posted.pop_front();
      break;
    }
    if (queue->quit) {
      queue->quit = false;
      message = Message{0, kMsgQuit, static_cast<std::uintptr_t>(queue->quitCode), 0};
      break;
    }
    if (isMain && kernel.VirtualClock()) {
      // Whatever the other threads do at this moment happens before time moves on.
      kernel.Settle(lock, CKernel::kSettleMs);
      if (!queue->posted.empty() || queue->quit || state.frontRequests > 0) continue;
    }
    const std::uint64_t now = kernel.Now();
    const bool virtualClock = kernel.VirtualClock();
    internal::CDueTimer timer = internal::EarliestTimer(queue);
    if (timer.timer != nullptr && timer.timer->due <= now) {
      // Made only now that the queue is empty, so at most one is ever pending.
      message = internal::TimerMessage(timer, now, virtualClock);
      if (isMain) state.timerHandedOutAt = now;
      break;
    }
    std::uint64_t wake = internal::TimerWake(queue, virtualClock);
    if (isMain) wake = std::min(wake, backend.NextDue());
    if (isMain && virtualClock && wake != kNever) {
      kernel.AdvanceTo(lock, wake);
      continue;
    }
    if (isMain) ++state.waits.waits;
    if (isMain && backend.OwnsWait()) {
      lock.unlock();
      std::uint64_t waitMs = wake == kNever ? kInfinite : (wake > now ? wake - now : 0);
      if (waitMs >= kInfinite) waitMs = kInfinite - 1;
      const bool woken = backend.WaitEvents(wake == kNever ? kInfinite : static_cast<std::uint32_t>(waitMs));
      if (woken) {
        lock.lock();
        ++state.waits.woken;
      }
      continue;
    }
    const bool woken = kernel.Block(
        lock, [&] { return !queue->posted.empty() || queue->quit || (isMain && state.frontRequests > 0); },
        wake);
    // Something there once the time ran out did not end the wait.
    if (isMain && woken && (wake == kNever || kernel.Now() < wake)) ++state.waits.woken;
  }
  if (out != nullptr) *out = message;
  return message.message != kMsgQuit;
}

void TranslateKeyMessage(const Message& message) {
  if (message.message != kMsgKeyDown) return;
  // Keys that make control characters; printable ones come as text from the back end.
  std::uintptr_t character = 0;
  switch (message.wParam) {
    case kKeyBack: character = 8; break;
    case 0x09: character = 9; break;
    case kKeyReturn: character = 13; break;
    case 0x1B: character = 27; break;
    default: return;
  }
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  std::shared_ptr<internal::CQueue> queue = internal::ThisQueue();
  if (queue->posted.size() >= internal::kMaxPostedMessages) return;
  // The character comes next, before anything already waiting (the key-up).
  queue->posted.push_front(Message{message.window, kMsgChar, character, message.lParam});
}

std::intptr_t DispatchToWindow(const Message& message) {
  return SendToWindow(message.window, message.message, message.wParam, message.lParam);
}

bool PostToWindow(WindowHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  CKernel& kernel = CKernel::Get();
  bool posted = false;
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(kernel.mutex);
    std::shared_ptr<internal::CQueue> queue;
    if (window == 0) {
      queue = internal::ThisQueue();
    } else {
      auto target = internal::FindWindow(window);
      if (!target) return false;
      queue = target->queue;
    }
    posted = internal::PostLocked(queue, Message{window, message, wParam, lParam});
    wake = posted && queue == internal::State().mainQueue && !kernel.IsMainThread();
  }
  if (wake) internal::Backend().Wake();
  return posted;
}

void PostQuit(int code) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  std::shared_ptr<internal::CQueue> queue = internal::ThisQueue();
  queue->quit = true;
  queue->quitCode = code;
  CKernel::Get().Changed();
}

std::intptr_t SendToWindow(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                           std::intptr_t lParam) {
  WindowProc procedure = nullptr;
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    auto target = internal::FindWindow(window);
    if (target) procedure = target->procedure;
  }
  return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

bool SetWindowTimer(WindowHandle window, std::uint32_t id, std::uint32_t periodMs) {
  CKernel& kernel = CKernel::Get();
  std::lock_guard<std::mutex> lock(kernel.mutex);
  auto target = internal::FindWindow(window);
  if (!target) return false;
  internal::CTimer& timer = target->timers[id];
  timer.period = periodMs == 0 ? 1 : periodMs;
  timer.start = kernel.Now();
  timer.due = timer.start + timer.period;
  kernel.Changed();
  return true;
}

bool KillWindowTimer(WindowHandle window, std::uint32_t id) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  auto target = internal::FindWindow(window);
  return target && target->timers.erase(id) > 0;
}

WindowHandle FindTopWindow(const std::u16string& className, const std::u16string& title) {
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    for (auto& [handle, window] : internal::State().windows) {
      if (window->className == className && window->title == title && !window->destroying) return handle;
    }
  }
  return internal::FindOtherInstance(className, title);
}

bool BringToFront(WindowHandle window) {
  const WindowHandle handle = window & ~static_cast<WindowHandle>(1);
  bool local = false;
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    local = internal::FindWindow(handle) != nullptr;
  }
  if (local) {
    if (CKernel::Get().IsMainThread()) {
      ++testing::Recorded().broughtToFront;
      internal::Backend().Raise();
    } else {
      internal::RequestFront();
    }
    return true;
  }
  return internal::IsOtherInstance(handle) && internal::AskToFront(handle);
}

bool RegisterWindowClass(const WindowClassInfo& info) {
  if (info.procedure == nullptr || info.className.empty()) return false;
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return internal::State().classes.emplace(info.className, info).second;
}

WindowHandle CreateTopWindow(const std::u16string& className, const std::u16string& title, std::uint32_t style) {
  WindowHandle handle = 0;
  bool isMain = false;
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    internal::CMessaging& state = internal::State();
    auto cls = state.classes.find(className);
    if (cls == state.classes.end()) return 0;
    auto window = std::make_shared<internal::CWindow>();
    handle = state.nextWindow;
    state.nextWindow += internal::kWindowStep;
    window->handle = handle;
    window->className = className;
    window->title = title;
    window->procedure = cls->second.procedure;
    window->queue = internal::ThisQueue();
    state.windows[handle] = window;
    if (state.mainWindow == 0 && CKernel::Get().IsMainThread()) {
      state.mainWindow = handle;
      isMain = true;
    }
  }
  if (SendToWindow(handle, kMsgCreate, 0, 0) == -1) {
    DestroyTopWindow(handle);
    return 0;
  }
  if (isMain) internal::ListenForInstances(className, title);
  if ((style & kStyleVisible) != 0) internal::FirstShow(handle);
  return handle;
}

bool DestroyTopWindow(WindowHandle window) {
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    auto target = internal::FindWindow(window);
    if (!target || target->destroying) return false;
    target->destroying = true;
    target->timers.clear();
  }
  SendToWindow(window, kMsgDestroy, 0, 0);
  bool wasMain = false;
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    internal::CMessaging& state = internal::State();
    state.windows.erase(window);
    wasMain = state.mainWindow == window;
    if (wasMain) state.mainWindow = 0;
  }
  if (wasMain) internal::Backend().WindowDestroyed(window);
  return true;
}

bool ShowTopWindow(WindowHandle window, int showCommand) {
  (void)showCommand;
  {
    std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
    if (!internal::FindWindow(window)) return false;
  }
  internal::FirstShow(window);
  return true;
}

bool UpdateTopWindow(WindowHandle window) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return internal::FindWindow(window) != nullptr;
}

bool MoveTopWindow(WindowHandle window, int x, int y, int width, int height, bool repaint) {
  // The window always covers the panel; the place asked for changes nothing.
  (void)x;
  (void)y;
  (void)width;
  (void)height;
  (void)repaint;
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return internal::FindWindow(window) != nullptr;
}

std::intptr_t DefaultWindowProc(WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                                std::intptr_t lParam) {
  (void)wParam;
  (void)lParam;
  if (message == kMsgClose) DestroyTopWindow(window);
  return 0;
}

namespace testing {
void InjectMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  internal::PostToMain(message, wParam, lParam);
}

MainWaitCounts MainWaits() {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return internal::State().waits;
}
}  // namespace testing

}  // namespace host
