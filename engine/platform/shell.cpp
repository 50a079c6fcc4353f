/*
 * Runs the engine's life from start-up to shut-down. EngineStart makes the application object, the
 * window, the display and the watcher thread in that order; EnginePumpOne then feeds messages to
 * WindowProc, which turns them into application calls, and timer messages drive FrameTick. The
 * state in gEngine is shared with the watcher thread, which either records power changes there
 * directly or posts kMsgSleepDetected to the window. Waking is therefore handled in steps by
 * countdowns that FrameTick runs down. EngineShutdown must stop the watcher before anything that
 * thread uses is released.
 */
#include "engine/platform/shell.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/platform/display.h"
#include "engine/sound/sound_manager.h"
#include "engine/ui/application.h"

namespace {

// Used from two threads: the power watcher writes suspended and resumeCountdown and reads
// application and powerApi, while the rest runs on the window's thread.
EngineState gEngine;

constexpr char16_t kDefaultClassName[] = u"Harvaki_Engine_Window";
constexpr char16_t kDefaultTitle[] = u"Harvaki Engine 2.5";
constexpr char16_t kSystemModule[] = u"coredll.dll";
constexpr std::uint32_t kClassStyleRedraw = 3;
constexpr std::uint32_t kPowerQueueFlagsNone = 0;

// These keys are dropped on press and on release, before volume handling and mapping, so the
// application never hears of them.
bool IsIgnoredKey(std::uint32_t code) {
  switch (code) {
    case host::kKeyShift:
    case host::kKeyPageUp:
    case host::kKeyPageDown:
    case 0x5B:  // the two system keys
    case 0x5C:
    case 0x83:  // F20, F21, F23 in the device's numbering
    case 0x84:
    case 0x86:
      return true;
    default:
      return false;
  }
}

// Filter for kMsgChar. Backspace passes along with letters, space and apostrophe; digits and other
// punctuation are dropped, so '7' never reaches OnChar.
bool IsTextCharacter(unsigned c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == ' ' || c == '\'' ||
         c == host::kKeyBack;
}

int ClampVolume(int volume) { return volume < 0 ? 0 : (volume > 100 ? 100 : volume); }

// Each volume is clamped to 0..100 on its own, so the gap between them can shrink at a limit. With
// a step of 10, sound 95 and music 50 go up to 100 and 60, and back down to 90 and 50.
void ChangeVolumes(CApplication* app, int direction) {
  const int step = app->GetVolumeStep() * direction;
  app->SetSoundVolume(ClampVolume(app->GetSoundVolume() + step));
  app->SetMusicVolume(ClampVolume(app->GetMusicVolume() + step));
}

void HandleKey(std::uint32_t code, bool down) {
  CApplication* app = gEngine.application;
  if (app == nullptr || IsIgnoredKey(code)) return;
  // Only the press of a volume key ends here; its release goes on through the mapping below as an
  // ordinary key-up.
  if (down && code == host::kKeyVolumeUp) {
    ChangeVolumes(app, 1);
    return;
  }
  if (down && code == host::kKeyVolumeDown) {
    ChangeVolumes(app, -1);
    return;
  }
  const std::uint32_t remapped = RemapArrowKey(code);
  // Holds the code after the arrow remap but before MapKey.
  app->lastRawKeyCode_ = static_cast<int>(remapped);
  app->OnKey(app->MapKey(static_cast<int>(remapped)), down ? 1 : 0);
}

void HandleStylus(std::uint32_t message, std::intptr_t lParam) {
  CApplication* app = gEngine.application;
  if (app == nullptr) return;
  // The position is packed as x in the low 16 bits and y in the high 16. Shifting by pointerShift
  // brings it to the display's own size: 0x00A00064 with a shift of 1 gives x = 100 >> 1 = 50 and
  // y = 160 >> 1 = 80.
  const auto packed = static_cast<std::uint32_t>(lParam);
  const int shift = Display().pointerShift;
  const int x = static_cast<int>((packed & 0xFFFFu) >> shift);
  const int y = static_cast<int>((packed >> 16) >> shift);
  const int type = message == host::kMsgStylusDown ? kPointerDown
                   : message == host::kMsgStylusUp ? kPointerUp
                                                   : kPointerMove;
  app->OnPointer(x, y, type);
}

// The first tick after a power-on: keys released while asleep never arrived.
void ForgetHeldKeys() {
  if (gEngine.application != nullptr) gEngine.application->ClearHeldKeys();
}

}  // namespace

EngineState& Engine() { return gEngine; }

// Only overwrites the fields: no handle is closed and no object deleted, so whatever they hold
// must have been released first.
void ResetEngineState() {
  gEngine.application = nullptr;
  gEngine.moduleInstance = host::kNullHandle;
  gEngine.mainWindow = 0;
  gEngine.timerRunning = false;
  gEngine.inputOpen = false;
  gEngine.suspended = false;
  gEngine.resumeCountdown = 0;
  // -1 means idle; the tick functions act only on counts above zero.
  gEngine.pauseRequestCountdown = -1;
  gEngine.orientationCheckCountdown = -1;
  gEngine.lastFrameTime = 0;
  gEngine.displaySettingsModule = host::kNullHandle;
  gEngine.changeDisplaySettings = nullptr;
  ClearPowerApi(gEngine.powerApi);
  gEngine.stopEvent = host::kNullHandle;
  gEngine.watcherThread = host::kNullHandle;
  gEngine.displaySuspended = false;
  gEngine.exitStatus = kExitOk;
}

// ---------------------------------------------------------------- start-up

bool EngineStart(host::Handle instance, int showCommand, AppFactory factory) {
  // Loaded before anything that can fail, so both failure paths below release it again.
  LoadDisplaySettingsApi();
  gEngine.exitStatus = kExitFailure;  // until the start is done or another instance takes over
  gEngine.application = nullptr;
  gEngine.application = factory != nullptr ? factory() : nullptr;
  if (gEngine.application == nullptr) {
    std::fprintf(stderr, "quorl: the application object could not be made\n");
    FreeDisplaySettingsApi();
    return false;
  }
  if (!CreateMainWindow(instance, showCommand)) {
    StopFrameTimer();
    // This also nulls gEngine.application, so a message that reaches WindowProc during the rest of
    // the clean-up finds no application to call.
    DeleteApplication(gEngine.application);
    // Only undoes what the display opened; a second instance never touched it.
    CloseDisplay();
    FreeDisplayProperties();
    // Non-zero here only when the window was made but the display failed to open; the earlier
    // failures leave it zero.
    if (gEngine.mainWindow != 0) {
      host::DestroyTopWindow(gEngine.mainWindow);
      gEngine.mainWindow = 0;
    }
    FreeDisplaySettingsApi();
    return false;
  }
  gEngine.exitStatus = kExitOk;
  // The frame limiter measures its first interval from here.
  gEngine.lastFrameTime = host::TickCount();
  // Comes after the window exists because the watcher's block takes a copy of mainWindow. A false
  // result is not treated as a failed start: the engine runs on without sleep detection.
  StartWatcherThread();
  return true;
}

bool EnginePumpOne(int* exitCode) {
  host::Message message;
  // False means the quit message arrived; its wParam carries the status given to PostQuit, which
  // becomes the exit code.
  if (!host::GetNextMessage(&message)) {
    if (exitCode != nullptr) *exitCode = static_cast<int>(message.wParam);
    return false;
  }
  host::TranslateKeyMessage(message);
  host::DispatchToWindow(message);
  // Yields the rest of the time slice after each message to other threads that are ready to run.
  host::SleepMs(0);
  return true;
}

void EngineShutdown() {
  // Waits for the thread to end, so neither the sound manager nor the power functions are in use
  // when they go away below.
  StopWatcherThread();
  FreeDisplayProperties();
  StopFrameTimer();
  DeleteApplication(gEngine.application);
  CloseDisplay();
  FreeDisplaySettingsApi();
}

bool RegisterWindowClass(host::Handle instance, const std::u16string& className) {
  (void)instance;
  host::WindowClassInfo info;
  info.style = kClassStyleRedraw;
  info.procedure = WindowProc;
  info.iconResource = kIconResource;
  info.className = className;
  return host::RegisterWindowClass(info);
}

bool CreateMainWindow(host::Handle instance, int showCommand) {
  gEngine.moduleInstance = instance;
  char16_t className[kTitleCapacity];
  char16_t title[kTitleCapacity];
  std::u16string name = kDefaultClassName;
  std::u16string caption = kDefaultTitle;
  // The defaults stay when a resource is absent or empty. Both names must be settled before
  // FindTopWindow, since the pair is what identifies a running instance.
  if (host::LoadStringResource(kStringClassName, className, kTitleCapacity) > 0) name = className;
  if (host::LoadStringResource(kStringWindowTitle, title, kTitleCapacity) > 0) caption = title;

  const host::WindowHandle existing = host::FindTopWindow(name, caption);
  if (existing != 0) {
    host::BringToFront(existing | 1u);
    gEngine.exitStatus = kExitOk;  // the first instance carries on: nothing failed
    return false;
  }
  RegisterWindowClass(instance, name);
  const host::WindowHandle window = host::CreateTopWindow(name, caption, host::kStyleVisible);
  if (window == 0) {
    std::fprintf(stderr, "quorl: the window could not be created\n");
    return false;
  }
  host::ShowTopWindow(window, showCommand);
  host::UpdateTopWindow(window);
  // Stored before the display is opened and left set if that fails, so that EngineStart can
  // destroy the window.
  gEngine.mainWindow = window;
  if (!OpenDisplay(window)) {
    std::fprintf(stderr, "quorl: the display could not be opened\n");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- window procedure

std::intptr_t WindowProc(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam) {
  // While the device sleeps nothing runs, but the program must still be able to end.
  if (gEngine.suspended && message != host::kMsgDestroy) {
    return host::DefaultWindowProc(window, message, wParam, lParam);
  }
  CApplication* app = gEngine.application;
  const bool isMain = window == gEngine.mainWindow;
  switch (message) {
    case host::kMsgCreate:
      return 0;
    case host::kMsgDestroy:
      host::PostQuit(gEngine.exitStatus);
      return 0;
    case host::kMsgActivate:
      // The low half of wParam is zero when the window is being deactivated, so full screen is
      // taken only on activation, while LockKey is called either way.
      if ((wParam & 0xFFFFu) != 0) EnterFullScreen(gEngine.mainWindow);
      if (app != nullptr) app->LockKey(kActionSelect);
      return 0;
    case host::kMsgSetFocus:
      if (!isMain) break;
      RestorePortraitOrientation();
      // Pairs with the GXSuspend on losing focus. displaySuspended is kept in step so that
      // ShowMessageBox can tell whether the display is already suspended.
      if (gEngine.inputOpen) {
        GXResume();
        gEngine.displaySuspended = false;
      }
      StartFrameTimer();
      if (app != nullptr) app->barsRedraw_ = true;
      return 0;
    case host::kMsgKillFocus:
      if (!isMain) break;
      if (gEngine.inputOpen) {
        GXSuspend();
        gEngine.displaySuspended = true;
      }
      if (app != nullptr) {
        // Key-ups that go to another window never reach us.
        app->ClearHeldKeys();
        app->OnPause();
      }
      // With the timer stopped, the countdowns stand still as well as the frames, because
      // FrameTick is what runs them down.
      StopFrameTimer();
      return 0;
    case host::kMsgPaint:
      return 0;
    case host::kMsgEraseBackground:
      // Reports the background as already erased, so the system does not paint over the presented
      // frame.
      return 1;
    case host::kMsgSettingChange:
      // The check is put off rather than done at once, and each new change restarts the count, so
      // a burst of changes ends in one check.
      if (wParam == host::kSettingDisplayReset) gEngine.orientationCheckCountdown = kOrientationRecheckTicks;
      return 0;
    case host::kMsgKeyDown:
    case host::kMsgKeyUp:
      HandleKey(static_cast<std::uint32_t>(wParam), message == host::kMsgKeyDown);
      return 0;
    case host::kMsgChar: {
      const unsigned c = static_cast<unsigned>(wParam & 0xFFFFu);
      if (app != nullptr && IsTextCharacter(c)) app->OnChar(static_cast<int>(c));
      return 0;
    }
    case host::kMsgTimer:
      FrameTick();
      return 0;
    case host::kMsgStylusMove:
    case host::kMsgStylusDown:
    case host::kMsgStylusUp:
      HandleStylus(message, lParam);
      return 0;
    case kMsgSleepDetected:
      if (app != nullptr && !app->quit_) {
        // A count of 1 leaves OnPause to the next tick that gets past the frame limiter, where
        // TickPauseRequest brings it to zero.
        gEngine.pauseRequestCountdown = 1;
        gEngine.orientationCheckCountdown = kOrientationRecheckTicks;
        app->barsRedraw_ = true;
      }
      return 1;
    default:
      break;
  }
  // Reached by messages not listed above and by focus changes of a window other than the main one.
  return host::DefaultWindowProc(window, message, wParam, lParam);
}

// ---------------------------------------------------------------- frame loop

void FrameTick() {
  CApplication* app = gEngine.application;
  if (app == nullptr || gEngine.suspended) return;

  // Read once, so that the choices below and the final exchange all work from the same value.
  // While the count is above zero no frame is run or presented.
  const int countdown = gEngine.resumeCountdown.load();
  if (countdown > 0) {
    if (countdown == kResumeCountdownTicks) ForgetHeldKeys();
    // The last waiting tick undoes the sound pause made by HandlePowerMessage, then has the
    // application pause and the orientation checked again. Frames resume on the tick after it.
    if (countdown == 1) {
      if (app->soundManager_ != nullptr) app->soundManager_->SetPaused(false);
      app->OnPause();
      gEngine.orientationCheckCountdown = kOrientationRecheckTicks;
      app->barsRedraw_ = true;
    }
    // The watcher may have re-armed the countdown meanwhile; its value wins.
    int expected = countdown;
    gEngine.resumeCountdown.compare_exchange_strong(expected, countdown - 1);
    return;
  }

  if (app->frameLimiter_) {
    const std::uint32_t now = host::TickCount();
    // Subtracting unsigned and reading the result as signed survives the tick counter's wrap: from
    // 0xFFFFFFFB to 5 gives 10.
    const auto elapsed = static_cast<std::int32_t>(now - gEngine.lastFrameTime);
    // Returns without touching lastFrameTime, so short ticks add up: with a 40 ms minimum and
    // ticks 15 ms apart, the third one, at 45 ms, runs the frame. Storing now rather than the due
    // time means a late frame is not followed by a burst to catch up.
    if (elapsed < app->minFrameInterval_) return;
    gEngine.lastFrameTime = now;
  }

  // Placed after the limiter, so both countdowns count ticks that may draw, not every timer
  // message.
  TickPauseRequest();
  TickOrientationCheck();

  if (app->quit_) {
    // Stopped before the quit is posted, so no further ticks are produced while the message loop
    // winds down.
    StopFrameTimer();
    host::PostQuit(gEngine.exitStatus);
    return;
  }
  app->Frame();
  PresentFrame();
}

void TickPauseRequest() {
  // A count of n fires on the nth call. It is set to idle before OnPause, so a request made during
  // that call would not be wiped out.
  if (gEngine.pauseRequestCountdown > 0 && --gEngine.pauseRequestCountdown == 0) {
    gEngine.pauseRequestCountdown = -1;
    if (gEngine.application != nullptr) gEngine.application->OnPause();
  }
}

void TickOrientationCheck() {
  if (gEngine.orientationCheckCountdown > 0 && --gEngine.orientationCheckCountdown == 0) {
    gEngine.orientationCheckCountdown = -1;
    // The bars are marked for redrawing whatever the result, since the screen may have been turned
    // since they were last drawn.
    RestorePortraitOrientation();
    if (gEngine.application != nullptr) gEngine.application->barsRedraw_ = true;
  }
}

void StartFrameTimer() {
  // timerRunning makes a repeated start do nothing and lets StopFrameTimer kill only a timer that
  // was set.
  if (gEngine.mainWindow != 0 && !gEngine.timerRunning) {
    host::SetWindowTimer(gEngine.mainWindow, kFrameTimerId, kFrameTimerPeriodMs);
    gEngine.timerRunning = true;
  }
}

void StopFrameTimer() {
  if (gEngine.timerRunning) {
    host::KillWindowTimer(gEngine.mainWindow, kFrameTimerId);
    gEngine.timerRunning = false;
  }
}

// ---------------------------------------------------------------- watcher

bool StartWatcherThread() {
  // If a later step fails, the event stays in gEngine and StopWatcherThread closes it.
  gEngine.stopEvent = host::CreateEventObject(true, false);
  if (gEngine.stopEvent == host::kNullHandle) return false;
  // The thread that receives the block deletes it when it ends; it is deleted here only when no
  // thread was started.
  auto* block = new (std::nothrow) WatcherBlock{gEngine.mainWindow, gEngine.stopEvent};
  if (block == nullptr) return false;

  host::Handle thread = host::kNullHandle;
  // Systems before 4.20 are watched by timing a wait, later ones through power notifications. If
  // the power functions cannot be loaded there is no fall back to timing, and the call returns
  // false.
  if (!IsWindowsCE420OrLater()) {
    thread = host::StartThread(SleepDetectThread, block);
  } else if (LoadPowerApi(gEngine.powerApi)) {
    thread = host::StartThread(PowerNotifyThread, block);
    // Lets the thread run as soon as a power message arrives, so sound is paused and suspended is
    // set with little delay.
    if (thread != host::kNullHandle) host::SetThreadPriority(thread, host::kThreadPriorityTimeCritical);
  }
  if (thread == host::kNullHandle) {
    delete block;
    return false;
  }
  gEngine.watcherThread = thread;
  return true;
}

void StopWatcherThread() {
  if (gEngine.watcherThread != host::kNullHandle) {
    // The order matters: signal, wait for the thread to end, and only then close the event and
    // unload the module, since the thread uses both until its last step. Handles are nulled as
    // they are closed, so a second call finds nothing to do.
    host::SignalEvent(gEngine.stopEvent);
    host::WaitForOne(gEngine.watcherThread, host::kInfinite);
    host::CloseObject(gEngine.watcherThread);
    gEngine.watcherThread = host::kNullHandle;
  }
  if (gEngine.stopEvent != host::kNullHandle) {
    host::CloseObject(gEngine.stopEvent);
    gEngine.stopEvent = host::kNullHandle;
  }
  UnloadPowerApi(gEngine.powerApi);
}

void HandlePowerMessage(const host::PowerBroadcast& message) {
  if (message.message != host::kPowerTransition) return;
  // Runs on the watcher thread. Suspend is tested first, so it wins if a message carries both
  // flags.
  if ((message.flags & host::kPowerStateSuspend) != 0) {
    CApplication* app = gEngine.application;
    if (app != nullptr && app->soundManager_ != nullptr) app->soundManager_->SetPaused(true);
    gEngine.suspended = true;
  } else if ((message.flags & host::kPowerStateOn) != 0) {
    gEngine.suspended = false;
    // Sound stays paused here; FrameTick resumes it on the window's thread once this count has
    // nearly run out.
    gEngine.resumeCountdown = kResumeCountdownTicks;
  }
}

bool PowerNotifyStep(host::Handle stopEvent, host::Handle queue) {
  // The result is kWaitObject0 plus the index, so the queue is + 1. With the stop event first, it
  // is the one reported when both are signalled.
  const host::Handle objects[2] = {stopEvent, queue};
  const std::uint32_t result = host::WaitForAny(2, objects, host::kInfinite);
  if (result != host::kWaitObject0 + 1) return false;  // stop, or a failed wait
  host::PowerBroadcast message;
  std::uint32_t read = 0;
  std::uint32_t flags = 0;
  // A failed read, or one shorter than 8 bytes, is ignored and the watching goes on; only the stop
  // event or a failed wait ends the loop.
  if (gEngine.powerApi.readMsgQueue(queue, &message, sizeof message, &read, 0, &flags) &&
      read >= 2 * sizeof(std::uint32_t)) {
    HandlePowerMessage(message);
  }
  return true;
}

std::uint32_t PowerNotifyThread(void* parameter) {
  auto* block = static_cast<WatcherBlock*>(parameter);
  const PowerApi& api = gEngine.powerApi;
  host::MsgQueueOptions options;
  options.size = 20;
  options.flags = kPowerQueueFlagsNone;
  options.maxMessages = 0;
  options.maxMessageBytes = 40;
  options.readAccess = true;
  const host::Handle queue = api.createMsgQueue(nullptr, &options);
  host::Handle notifications = host::kNullHandle;
  if (queue != host::kNullHandle) notifications = api.requestPowerNotifications(queue, host::kPowerTransition);
  // If the queue or the notifications could not be had, the loop is skipped and the thread ends at
  // once after the clean-up below.
  if (queue != host::kNullHandle && notifications != host::kNullHandle) {
    while (PowerNotifyStep(block->stopEvent, queue)) {
    }
  }
  // Notifications are stopped before the queue they are delivered to is closed.
  if (notifications != host::kNullHandle) api.stopPowerNotifications(notifications);
  if (queue != host::kNullHandle) api.closeMsgQueue(queue);
  delete block;
  return 0;
}

bool SleepDetectStep(host::WindowHandle mainWindow, host::Handle stopEvent, const SleepDetectServices& services) {
  const std::uint32_t noted = services.tickCount();
  const std::uint32_t result = services.waitForOne(stopEvent, kSleepDetectWaitMs);
  // A failed wait would fail again at once: end rather than spin.
  if (result == host::kWaitObject0 || result == host::kWaitFailed) return false;
  // A wait that timed out but took far longer than asked is the sign that the device slept. The
  // elapsed time includes the normal wait, and the unsigned subtraction holds across a wrap of the
  // counter. The message is posted, not handled here, so the application is only called on the
  // window's thread.
  if (result == host::kWaitTimeout && services.tickCount() - noted >= kSleepDetectOverrunMs) {
    services.post(mainWindow, kMsgSleepDetected, 0, 0);
  }
  return true;
}

std::uint32_t SleepDetectThread(void* parameter) {
  auto* block = static_cast<WatcherBlock*>(parameter);
  while (SleepDetectStep(block->mainWindow, block->stopEvent)) {
  }
  // The thread owns its block, so it is freed only after the last step has used it.
  delete block;
  return 0;
}

void ClearPowerApi(PowerApi& table) { table = PowerApi{}; }

bool LoadPowerApi(PowerApi& table) {
  table.module = host::LoadModule(kSystemModule);
  if (table.module == host::kNullHandle) return false;
  table.createMsgQueue = reinterpret_cast<host::CreateMsgQueueFn>(host::FindFunction(table.module, "CreateMsgQueue"));
  table.readMsgQueue = reinterpret_cast<host::ReadMsgQueueFn>(host::FindFunction(table.module, "ReadMsgQueue"));
  table.closeMsgQueue = reinterpret_cast<host::CloseMsgQueueFn>(host::FindFunction(table.module, "CloseMsgQueue"));
  table.requestPowerNotifications = reinterpret_cast<host::RequestPowerNotificationsFn>(
      host::FindFunction(table.module, "RequestPowerNotifications"));
  table.stopPowerNotifications = reinterpret_cast<host::StopPowerNotificationsFn>(
      host::FindFunction(table.module, "StopPowerNotifications"));
  // All five functions are needed. When one is missing the module stays loaded, and
  // UnloadPowerApi, called from StopWatcherThread, frees it.
  return table.createMsgQueue != nullptr && table.readMsgQueue != nullptr && table.closeMsgQueue != nullptr &&
         table.requestPowerNotifications != nullptr && table.stopPowerNotifications != nullptr;
}

void UnloadPowerApi(PowerApi& table) {
  if (table.module != host::kNullHandle) host::FreeModule(table.module);
  // Clears the function pointers too, since they point into the module just released.
  ClearPowerApi(table);
}

bool IsWindowsCE420OrLater() {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  host::SystemVersion(&major, &minor);
  // True for 4.20 and 5.0, false for 4.19.
  return major > 4 || (major == 4 && minor > 19);
}

bool IsWindowsCE421OrLater() {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  host::SystemVersion(&major, &minor);
  // One minor version stricter than the check above: 4.20 gets power notifications but not the
  // display settings function.
  return major > 4 || (major == 4 && minor > 20);
}

void LoadDisplaySettingsApi() {
  if (!IsWindowsCE421OrLater()) return;
  gEngine.displaySettingsModule = host::LoadModule(kSystemModule);
  if (gEngine.displaySettingsModule == host::kNullHandle) return;
  gEngine.changeDisplaySettings = reinterpret_cast<host::ChangeDisplaySettingsFn>(
      host::FindFunction(gEngine.displaySettingsModule, "ChangeDisplaySettingsEx"));
  // Keeps the module and the function pointer both set or both null, so a test of the pointer is
  // enough.
  if (gEngine.changeDisplaySettings == nullptr) FreeDisplaySettingsApi();
}

void FreeDisplaySettingsApi() {
  if (gEngine.displaySettingsModule != host::kNullHandle) host::FreeModule(gEngine.displaySettingsModule);
  gEngine.displaySettingsModule = host::kNullHandle;
  gEngine.changeDisplaySettings = nullptr;
}

// ---------------------------------------------------------------- shell services

bool HideInputPanel() {
  host::InputPanelState state;
  if (!host::ReadInputPanelState(&state)) return false;
  // Clears one flag in the state just read and writes the rest back unchanged; if the read fails,
  // nothing is written.
  state.flags &= ~host::kInputPanelShown;
  return host::WriteInputPanelState(state);
}

bool EnterFullScreen(host::WindowHandle window) {
  HideInputPanel();
  host::ShellFullScreen(window, host::kFullScreenHideTaskBar | host::kFullScreenHideInputButton |
                                    host::kFullScreenHideStartIcon);
  // The window is sized to the whole screen after the shell's bars are hidden, so that it covers
  // the area they held. Failures of the steps here are not reported: the result is true in every
  // case.
  host::MoveTopWindow(window, 0, 0, host::ScreenMetric(host::kMetricScreenWidth),
                      host::ScreenMetric(host::kMetricScreenHeight), false);
  return true;
}

void ShowMessageBox(const char16_t* text) {
  // Put back what was running before, not more: a box shown while unfocused must
  // not restart the frames or wake the display.
  const bool timerWasRunning = gEngine.timerRunning;
  const bool suspendDisplay = gEngine.inputOpen && !gEngine.displaySuspended;
  // A message box runs its own message loop, so a live timer would go on calling FrameTick behind
  // it.
  StopFrameTimer();
  if (suspendDisplay) {
    GXSuspend();
    gEngine.displaySuspended = true;
  }
  host::ShowMessageBoxText(gEngine.mainWindow, text != nullptr ? std::u16string(text) : std::u16string(), u"",
                           host::kMessageBoxTopMost);
  if (suspendDisplay) {
    GXResume();
    gEngine.displaySuspended = false;
  }
  if (timerWasRunning) StartFrameTimer();
}

// Only records the status; the program ends when a later PostQuit passes it on.
void EndWithError() { gEngine.exitStatus = kExitFailure; }

// Takes the pointer by reference so the caller's copy is nulled too; a null pointer is accepted,
// as deleting it does nothing.
void DeleteApplication(CApplication*& application) {
  delete application;
  application = nullptr;
}
