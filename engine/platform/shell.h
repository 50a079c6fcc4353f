// The engine's process shell: start-up, the window procedure, the frame loop,
// power and focus handling, and shut-down.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/host.h"

class CApplication;

// The frame timer and the private message of the sleep detector.
constexpr std::uint32_t kFrameTimerId = 1;
constexpr std::uint32_t kFrameTimerPeriodMs = 1;
constexpr std::uint32_t kMsgSleepDetected = 2025;
constexpr int kResumeCountdownTicks = 500;
constexpr int kOrientationRecheckTicks = 30;
constexpr std::uint32_t kSleepDetectWaitMs = 500;
constexpr std::uint32_t kSleepDetectOverrunMs = 750;
constexpr int kTitleCapacity = 100;
constexpr std::uint32_t kStringClassName = 102;
constexpr std::uint32_t kStringWindowTitle = 103;
constexpr int kIconResource = 101;
// Process exit statuses: a failure must never look like success to whoever started us.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;

struct PowerApi {
  host::Handle module = host::kNullHandle;
  host::CreateMsgQueueFn createMsgQueue = nullptr;
  host::ReadMsgQueueFn readMsgQueue = nullptr;
  host::CloseMsgQueueFn closeMsgQueue = nullptr;
  host::RequestPowerNotificationsFn requestPowerNotifications = nullptr;
  host::StopPowerNotificationsFn stopPowerNotifications = nullptr;
};

// Process-wide engine state; one instance lives for the whole run.
struct EngineState {
  CApplication* application = nullptr;
  host::Handle moduleInstance = host::kNullHandle;
  host::WindowHandle mainWindow = 0;
  bool timerRunning = false;
  bool inputOpen = false;
  // Written by the watcher thread, read by the UI thread.
  std::atomic<bool> suspended{false};
  std::atomic<int> resumeCountdown{0};
  int pauseRequestCountdown = -1;
  int orientationCheckCountdown = -1;
  std::uint32_t lastFrameTime = 0;
  host::Handle displaySettingsModule = host::kNullHandle;
  host::ChangeDisplaySettingsFn changeDisplaySettings = nullptr;
  PowerApi powerApi;
  host::Handle stopEvent = host::kNullHandle;
  host::Handle watcherThread = host::kNullHandle;
  // The Game API display was suspended by a focus loss (or a message box).
  bool displaySuspended = false;
  // What the process answers when it ends: a failed start-up or an error close is not 0.
  int exitStatus = kExitOk;
};

EngineState& Engine();
// Puts the state back to its start values (tests; the program runs once).
void ResetEngineState();

// The watcher's parameter block, freed by the thread when it ends.
struct WatcherBlock {
  host::WindowHandle mainWindow = 0;
  host::Handle stopEvent = host::kNullHandle;
};

using AppFactory = CApplication* (*)();

// Start-up up to the message loop. False means the program ends now with
// Engine().exitStatus (everything made so far has been released): kExitOk when another
// instance took over, kExitFailure when the start failed.
bool EngineStart(host::Handle instance, int showCommand, AppFactory factory);
// Gets and handles one message; false when the quit message arrived (*exitCode set).
bool EnginePumpOne(int* exitCode);
// Shut-down in its fixed order.
void EngineShutdown();

bool CreateMainWindow(host::Handle instance, int showCommand);
bool RegisterWindowClass(host::Handle instance, const std::u16string& className);
std::intptr_t WindowProc(host::WindowHandle window, std::uint32_t message, std::uintptr_t wParam,
                         std::intptr_t lParam);
void FrameTick();
void StartFrameTimer();
void StopFrameTimer();
void TickPauseRequest();
void TickOrientationCheck();

bool StartWatcherThread();
void StopWatcherThread();
std::uint32_t PowerNotifyThread(void* block);
std::uint32_t SleepDetectThread(void* block);
// One round of each watcher: false when the thread must end.
bool PowerNotifyStep(host::Handle stopEvent, host::Handle queue);
// The sleep detector's clock, wait and post, so a test can play a slow wait.
struct SleepDetectServices {
  std::uint32_t (*tickCount)() = host::TickCount;
  std::uint32_t (*waitForOne)(host::Handle, std::uint32_t) = host::WaitForOne;
  bool (*post)(host::WindowHandle, std::uint32_t, std::uintptr_t, std::intptr_t) = host::PostToWindow;
};
bool SleepDetectStep(host::WindowHandle mainWindow, host::Handle stopEvent,
                     const SleepDetectServices& services = SleepDetectServices{});
void HandlePowerMessage(const host::PowerBroadcast& message);

bool LoadPowerApi(PowerApi& table);
void UnloadPowerApi(PowerApi& table);
void ClearPowerApi(PowerApi& table);
bool IsWindowsCE420OrLater();
bool IsWindowsCE421OrLater();
void LoadDisplaySettingsApi();
void FreeDisplaySettingsApi();

bool EnterFullScreen(host::WindowHandle window);
bool HideInputPanel();
void ShowMessageBox(const char16_t* text);
// The game has to close on an error (after telling the player and asking to quit):
// the process then answers kExitFailure instead of kExitOk.
void EndWithError();
void DeleteApplication(CApplication*& application);
