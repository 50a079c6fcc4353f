/*
 * Drives the frame tick, the window procedure and the watcher thread of the shell against an
 * emulated host. The tick tests set the clock by hand and read the countdowns and times that the
 * shell keeps in the shared Engine() state. The window tests send messages and check what a
 * recording application received. The watcher tests cover single steps of the sleep detector with
 * replaced services, then run the real thread, which talks to the rest through atomic fields of
 * the same state. The host has to be up before the application and the window are made.
 */
#include "engine/platform/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/io/options.h"
#include "support/engine_fixture.h"

namespace {

class FrameTickTest : public EngineFixture {
 protected:
  void SetUp() override {
    StartHost();
    app = MakeApp();
    MakeWindow();
    // The clock and the last frame time both start at 1000, so a tick time minus 1000 is the wait
    // that the limiter sees.
    host::testing::SetTickCount(1000);
    Engine().lastFrameTime = 1000;
  }
  CTestApp* app = nullptr;
};

TEST_F(FrameTickTest, LimiterWaitsThirtyMilliseconds) {
  // The limit is inclusive: 29 ms is too early and 30 ms runs a frame. The next wait counts from
  // 1030, so 1059 is 29 ms again.
  TickAt(1029);
  EXPECT_EQ(app->frames, 0);
  TickAt(1030);
  EXPECT_EQ(app->frames, 1);
  EXPECT_EQ(Engine().lastFrameTime, 1030u);
  TickAt(1059);
  EXPECT_EQ(app->frames, 1);
}

TEST_F(FrameTickTest, LimiterSurvivesTheTickCountWrapping) {
  Engine().lastFrameTime = 0xFFFFFFF0u;
  // The sum wraps to 0x0000000D, far below the last frame time. Only an unsigned subtraction still
  // gives 29; comparing the two times directly would go wrong here.
  TickAt(0xFFFFFFF0u + 29);
  EXPECT_EQ(app->frames, 0);
  TickAt(0x0000000Eu);  // 30 ms later, across the wrap
  EXPECT_EQ(app->frames, 1);
}

TEST_F(FrameTickTest, ResumeCountdownSwallowsFiveHundredMessages) {
  Engine().resumeCountdown = kResumeCountdownTicks;
  std::uint32_t now = 2000;
  // Steps of 40 ms are longer than the frame limit, so it is the countdown alone that holds the
  // frames back. One tick is left for the step below.
  for (int i = 0; i < kResumeCountdownTicks - 1; ++i) TickAt(now += 40);
  EXPECT_EQ(app->pauses, 0);
  EXPECT_EQ(app->frames, 0);
  // Cleared so that the check after the last tick sees a new request to redraw the bars.
  app->barsRedraw_ = false;

  TickAt(now += 40);  // the 500th
  EXPECT_EQ(app->pauses, 1);
  EXPECT_EQ(app->frames, 0);
  // The last counted tick pauses the game and arms the orientation check, but still runs no frame.
  EXPECT_EQ(Engine().orientationCheckCountdown, kOrientationRecheckTicks);
  EXPECT_TRUE(app->barsRedraw_);

  TickAt(now += 40);  // the 501st runs a frame
  EXPECT_EQ(app->frames, 1);
}

TEST_F(FrameTickTest, ResumeForgetsKeysHeldWhenTheDeviceSlept) {
  app->OnKey(kActionLeft, 1);
  Engine().resumeCountdown = kResumeCountdownTicks;
  // One tick during the countdown is enough to drop the held key, although no release ever
  // arrived.
  TickAt(1040);
  EXPECT_EQ(app->held_[kActionLeft], 0);
}

TEST_F(FrameTickTest, SleepDetectedPausesOnTheNextFrameAndRechecksOrientationLater) {
  // The message does not pause at once: it sets a countdown of 1, which the next frame that passes
  // the limiter uses up.
  EXPECT_EQ(Send(kMsgSleepDetected), 1);
  EXPECT_EQ(Engine().pauseRequestCountdown, 1);
  TickAt(1010);  // held back by the limiter: counts nothing
  EXPECT_EQ(app->pauses, 0);
  TickAt(1030);
  EXPECT_EQ(app->pauses, 1);
  // -1 stands for a countdown that is not running.
  EXPECT_EQ(Engine().pauseRequestCountdown, -1);
  // The message armed the orientation check too, and this same frame has already taken one off it.
  EXPECT_EQ(Engine().orientationCheckCountdown, kOrientationRecheckTicks - 1);

  std::uint32_t now = 1030;
  // One tick is already counted and one is kept for the step below, which leaves the countdown at
  // 1.
  for (int i = 0; i < kOrientationRecheckTicks - 2; ++i) TickAt(now += 30);
  EXPECT_EQ(Engine().orientationCheckCountdown, 1);
  app->barsRedraw_ = false;
  TickAt(now += 30);
  EXPECT_EQ(Engine().orientationCheckCountdown, -1);
  EXPECT_TRUE(app->barsRedraw_);
}

TEST_F(FrameTickTest, SleepDetectedWhileQuittingChangesNothing) {
  app->quit_ = true;
  app->barsRedraw_ = false;
  // The message is still answered with 1, but a program that is quitting arms no countdown.
  EXPECT_EQ(Send(kMsgSleepDetected), 1);
  EXPECT_EQ(Engine().pauseRequestCountdown, -1);
  EXPECT_EQ(Engine().orientationCheckCountdown, -1);
  EXPECT_FALSE(app->barsRedraw_);
}

TEST_F(FrameTickTest, QuitFlagSetInsideAFrameEndsTheLoop) {
  // Started so that the check further down can see the quit stop it.
  StartFrameTimer();
  app->quitAfterFrames = 1;
  TickAt(1030);
  EXPECT_EQ(app->frames, 1);
  // The quit flag set in the first frame takes effect on this tick: it runs no frame, stops the
  // timer and ends the message loop.
  TickAt(1060);
  EXPECT_EQ(app->frames, 1);
  EXPECT_FALSE(Engine().timerRunning);
  // Starts at a value that is not expected, so the 0 must have come from the pump.
  int exitCode = -1;
  EXPECT_FALSE(EnginePumpOne(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

// A game that had to close on an error ends like a quit, but not with status 0.
TEST_F(FrameTickTest, AnErrorCloseEndsTheLoopWithAFailureStatus) {
  StartFrameTimer();
  app->quitAfterFrames = 1;
  TickAt(1030);
  // Called before the tick that ends the loop, so that the failure status is in place when the
  // exit code is handed out.
  EndWithError();
  TickAt(1060);
  int exitCode = -1;
  EXPECT_FALSE(EnginePumpOne(&exitCode));
  EXPECT_EQ(exitCode, kExitFailure);
}

TEST_F(FrameTickTest, NothingRunsWhileSuspended) {
  Engine().suspended = true;
  TickAt(1100);
  EXPECT_EQ(app->frames, 0);
  // The last frame time stays put as well, although 100 ms have passed.
  EXPECT_EQ(Engine().lastFrameTime, 1000u);
}

class WindowProcTest : public EngineFixture {
 protected:
  void SetUp() override {
    StartHost();
    app = MakeApp();
    MakeWindow();
    // The options object must exist before its defaults can be set, and the volume tests work on
    // it.
    app->CreateOptions();
    app->options_->ResetDefaults();
  }
  CTestApp* app = nullptr;
};

TEST_F(WindowProcTest, IgnoredKeysNeverReachTheApplication) {
  // Press and release are both sent, and the codes may reach neither the key mapping nor the key
  // handler.
  for (std::uint32_t code : {0x10u, 0x21u, 0x22u, 0x5Bu, 0x5Cu, 0x83u, 0x84u, 0x86u}) {
    Send(host::kMsgKeyDown, code);
    Send(host::kMsgKeyUp, code);
  }
  EXPECT_TRUE(app->keys.empty());
  EXPECT_TRUE(app->mappedCodes.empty());
}

// One press moves both volumes by 10 and keeps them between 0 and 100: 95 becomes 100, 3 becomes
// 0, and 50 and 20 become 60 and 30.
TEST_F(WindowProcTest, VolumeKeysMoveBothVolumesAndClamp) {
  struct Case {
    const char* name;
    std::uint32_t key;
    int sound, music;
    int expectSound, expectMusic;
  } cases[] = {
      {"F6 from 95/100", host::kKeyVolumeUp, 95, 100, 100, 100},
      {"F7 from 3/0", host::kKeyVolumeDown, 3, 0, 0, 0},
      {"F6 from 50/20", host::kKeyVolumeUp, 50, 20, 60, 30},
  };
  for (const Case& c : cases) {
    app->SetSoundVolume(c.sound);
    app->SetMusicVolume(c.music);
    Send(host::kMsgKeyDown, c.key);
    EXPECT_EQ(app->GetSoundVolume(), c.expectSound) << c.name;
    EXPECT_EQ(app->GetMusicVolume(), c.expectMusic) << c.name;
  }
  // The presses are used up by the volume change and never reach the key mapping.
  EXPECT_TRUE(app->mappedCodes.empty());
}

TEST_F(WindowProcTest, VolumeKeyReleaseGoesToMapKey) {
  // Only the press is swallowed; the release passes through the mapping like any other key and is
  // remembered as the last raw code.
  Send(host::kMsgKeyUp, host::kKeyVolumeUp);
  ASSERT_EQ(app->mappedCodes.size(), 1u);
  EXPECT_EQ(app->mappedCodes[0], 0x75);
  EXPECT_EQ(app->lastRawKeyCode_, 0x75);
}

TEST_F(WindowProcTest, ArrowKeysAreTurnedForTheOrientationBeforeMapping) {
  // 0x25 to 0x28 are left, up, right and down. In orientation 1 left becomes up and down becomes
  // left; in orientation 2 left becomes down and up becomes left. 0x41 is no arrow key and stays
  // as it is.
  struct Case {
    int orientation;
    std::uint32_t key;
    int mapped;
  } cases[] = {
      {0, host::kKeyLeft, 0x25}, {1, host::kKeyLeft, 0x26}, {1, host::kKeyDown, 0x25},
      {2, host::kKeyLeft, 0x28}, {2, host::kKeyUp, 0x25},   {1, 0x41, 0x41},
  };
  for (const Case& c : cases) {
    app->orientation_ = c.orientation;
    app->mappedCodes.clear();
    Send(host::kMsgKeyDown, c.key);
    Send(host::kMsgKeyUp, c.key);
    ASSERT_FALSE(app->mappedCodes.empty());
    // Only the first mapped code is compared, which belongs to the press.
    EXPECT_EQ(app->mappedCodes[0], c.mapped) << "orientation " << c.orientation << " key " << c.key;
  }
}

TEST_F(WindowProcTest, OnlyLettersSpaceApostropheAndBackspaceReachOnChar) {
  // The digit, the full stop and 0xE9 must be dropped; 8 is backspace. The vector is spelled out
  // because a plain list mixing char and int would not compile.
  for (int c : std::vector<int>{'1', 'a', ' ', 8, 'Z', '\'', '.', 0xE9}) Send(host::kMsgChar, static_cast<std::uintptr_t>(c));
  EXPECT_EQ(app->chars, (std::vector<int>{'a', ' ', 8, 'Z', '\''}));
}

TEST_F(WindowProcTest, StylusPointsAreUnpackedAndShifted) {
  struct Case {
    int shift;
    std::uint32_t message;
    int x, y;
    int expectX, expectY, expectType;
  } cases[] = {
      {0, host::kMsgStylusDown, 100, 200, 100, 200, kPointerDown},
      {0, host::kMsgStylusMove, 639, 479, 639, 479, kPointerMove},
      {1, host::kMsgStylusUp, 101, 201, 50, 100, kPointerUp},
      {1, host::kMsgStylusDown, 479, 639, 239, 319, kPointerDown},
  };
  for (const Case& c : cases) {
    Display().pointerShift = c.shift;
    app->pointers.clear();
    // x sits in the low 16 bits and y in the high 16, and the shift is applied to each after
    // unpacking: with shift 1, 101 and 201 become 50 and 100.
    Send(c.message, 0, static_cast<std::intptr_t>(static_cast<std::uint32_t>(c.x) | (static_cast<std::uint32_t>(c.y) << 16)));
    ASSERT_EQ(app->pointers.size(), 1u);
    EXPECT_EQ(app->pointers[0].x, c.expectX);
    EXPECT_EQ(app->pointers[0].y, c.expectY);
    EXPECT_EQ(app->pointers[0].type, c.expectType);
  }
}

// Suspension blocks input, sleep messages and frame ticks alike, but the window can still be
// destroyed and the loop still ends with status 0.
TEST_F(WindowProcTest, WhileSuspendedOnlyDestroyIsHandled) {
  Engine().suspended = true;
  Send(host::kMsgKeyDown, host::kKeyLeft);
  Send(host::kMsgChar, 'a');
  Send(host::kMsgStylusDown, 0, 0);
  EXPECT_EQ(Send(kMsgSleepDetected), 0);  // the default procedure's answer
  Send(host::kMsgTimer, kFrameTimerId);
  EXPECT_TRUE(app->keys.empty());
  EXPECT_TRUE(app->chars.empty());
  EXPECT_TRUE(app->pointers.empty());
  EXPECT_EQ(app->frames, 0);
  EXPECT_EQ(Engine().pauseRequestCountdown, -1);

  Send(host::kMsgDestroy);
  int exitCode = -1;
  EXPECT_FALSE(EnginePumpOne(&exitCode));
  EXPECT_EQ(exitCode, 0);
}

TEST_F(WindowProcTest, FocusLossPausesStopsTheTimerAndForgetsHeldKeys) {
  StartFrameTimer();
  app->OnKey(kActionLeft, 1);
  // Losing the focus has to forget the held key, since its release may go to another window.
  Send(host::kMsgKillFocus);
  EXPECT_EQ(app->pauses, 1);
  EXPECT_FALSE(Engine().timerRunning);
  EXPECT_EQ(app->held_[kActionLeft], 0);
  app->barsRedraw_ = false;
  // Getting the focus back restarts the timer and asks for the bars to be drawn again.
  Send(host::kMsgSetFocus);
  EXPECT_TRUE(Engine().timerRunning);
  EXPECT_TRUE(app->barsRedraw_);
}

TEST_F(WindowProcTest, SettingChangeArmsTheOrientationRecheck) {
  // Some other setting: only the display reset may arm the check.
  Send(host::kMsgSettingChange, 0x1234);
  EXPECT_EQ(Engine().orientationCheckCountdown, -1);
  Send(host::kMsgSettingChange, host::kSettingDisplayReset);
  EXPECT_EQ(Engine().orientationCheckCountdown, kOrientationRecheckTicks);
  // Answering 1 tells the system that the background needs no erasing.
  EXPECT_EQ(Send(host::kMsgEraseBackground), 1);
}

// A screen that records the keys the application passes down.
class CKeySink : public CWidget {
 public:
  explicit CKeySink(CWidget* parent) : CWidget(parent, nullptr) {}
  bool OnKey(int action, int down) override {
    // Packs action and state into one number: 51 is action 5 pressed, 50 the same action released.
    keys.push_back(action * 10 + down);
    return true;
  }
  std::vector<int> keys;
};

TEST_F(WindowProcTest, ActivationLocksSelectUntilItsReleaseClearsTheLocks) {
  // Made a child of the application, so it sees the keys that the application does not hold back.
  CKeySink screen(app);
  Send(host::kMsgActivate, host::kActivateActive);
  EXPECT_TRUE(app->IsKeyLocked(kActionSelect));
  // The first press and release after activation are swallowed, and that release lifts the lock.
  // The second press gets through and arrives as 51.
  Send(host::kMsgKeyDown, host::kKeyReturn);
  Send(host::kMsgKeyUp, host::kKeyReturn);
  EXPECT_TRUE(screen.keys.empty());
  EXPECT_FALSE(app->IsKeyLocked(kActionSelect));
  Send(host::kMsgKeyDown, host::kKeyReturn);
  EXPECT_EQ(screen.keys, (std::vector<int>{51}));
  // A lost activation locks too, without entering full screen.
  const int fullScreenCalls = host::testing::Recorded().fullScreenCalls;
  Send(host::kMsgActivate, host::kActivateInactive);
  EXPECT_TRUE(app->IsKeyLocked(kActionSelect));
  EXPECT_EQ(host::testing::Recorded().fullScreenCalls, fullScreenCalls);
}

TEST(SleepDetector, OnlyAWaitThatOverranBy250MsPostsTheMessage) {
  // Three waits that took 500, 500 and 800 ms.
  static std::vector<std::uint32_t> clock;
  // Static like the clock, because the services are lambdas without captures and can reach only
  // such variables.
  static std::size_t reading;
  static int posts;
  // Two readings for each step, one before and one after the wait. The differences are 500, 500
  // and 800, and only the last one is long enough to count as sleep.
  clock = {0, 500, 500, 1000, 1000, 1800};
  reading = 0;
  posts = 0;
  SleepDetectServices services;
  services.tickCount = [] { return clock[reading++]; };
  services.waitForOne = [](host::Handle, std::uint32_t ms) {
    EXPECT_EQ(ms, kSleepDetectWaitMs);
    // A timeout means that nobody asked the watcher to stop, so the step goes on to compare the
    // times.
    return host::kWaitTimeout;
  };
  services.post = [](host::WindowHandle, std::uint32_t message, std::uintptr_t, std::intptr_t) {
    EXPECT_EQ(message, kMsgSleepDetected);
    ++posts;
    return true;
  };
  // True tells the caller to keep looping, whether or not a message was posted.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SleepDetectStep(7, 1, services));
  EXPECT_EQ(posts, 1);
}

TEST(SleepDetector, StopsOnTheStopEventAndOnAFailedWait) {
  SleepDetectServices services;
  // A clock that stands still rules out an overrun, so the result depends on the wait alone.
  services.tickCount = [] { return 0u; };
  services.waitForOne = [](host::Handle, std::uint32_t) { return host::kWaitObject0; };
  EXPECT_FALSE(SleepDetectStep(7, 1, services));
  services.waitForOne = [](host::Handle, std::uint32_t) { return host::kWaitFailed; };
  EXPECT_FALSE(SleepDetectStep(7, 1, services));
}

// Adds nothing to the fixture; it gives the tests with a real watcher thread a suite name of their
// own, by which they can be selected or left out.
class WatcherGatingThreaded : public EngineFixture {};

TEST_F(WatcherGatingThreaded, SystemVersionChoosesTheWatcher) {
  // Below 4.20 the sleep detector runs without the power functions. From 4.20 on all of them are
  // needed, and if one is absent no watcher starts at all, not even the sleep detector. The
  // display settings call is expected from 4.21 and its absence does not stop the watcher.
  struct Case {
    const char* name;
    std::uint32_t major, minor;
    const char* missing;
    bool watcher;
    bool powerApi;
    bool displaySettings;
  } cases[] = {
      {"3.0: sleep detector", 3, 0, nullptr, true, false, false},
      {"4.19: sleep detector", 4, 19, nullptr, true, false, false},
      {"4.20 with all five: power watcher", 4, 20, nullptr, true, true, false},
      {"4.20 without one: none", 4, 20, "StopPowerNotifications", false, false, false},
      {"4.21: display settings too", 4, 21, nullptr, true, true, true},
      {"5.0 without the settings call", 5, 0, "ChangeDisplaySettingsEx", true, true, false},
  };
  for (const Case& c : cases) {
    config.device.versionMajor = c.major;
    config.device.versionMinor = c.minor;
    // The configuration outlives each round, so the function removed for one row would otherwise
    // be absent in the next.
    config.device.missingFunctions.clear();
    if (c.missing != nullptr) config.device.missingFunctions.insert(c.missing);
    StartHost();
    MakeWindow();
    LoadDisplaySettingsApi();
    EXPECT_EQ(Engine().changeDisplaySettings != nullptr, c.displaySettings) << c.name;
    EXPECT_EQ(StartWatcherThread(), c.watcher) << c.name;
    EXPECT_EQ(Engine().watcherThread != host::kNullHandle, c.watcher) << c.name;
    // In the row without a watcher the state of the power module is left open.
    if (c.watcher) {
      EXPECT_EQ(Engine().powerApi.module != host::kNullHandle, c.powerApi) << c.name;
    }
    // Runs in every row, also where no thread was started, and must leave the handle and the queue
    // function cleared.
    StopWatcherThread();
    EXPECT_EQ(Engine().watcherThread, host::kNullHandle);
    EXPECT_EQ(Engine().powerApi.readMsgQueue, nullptr);
    FreeDisplaySettingsApi();
    host::Shutdown();
    hostStarted = false;
  }
}

// Polls up to 400 times with 5 ms between, about two seconds, then asks one last time. The
// predicate can run many times, so what it does besides testing must bear repeating.
template <typename Predicate>
bool WaitUntil(Predicate predicate) {
  for (int i = 0; i < 400; ++i) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return predicate();
}

TEST_F(WatcherGatingThreaded, PowerWatcherFollowsSuspendAndResume) {
  StartHost();
  MakeApp();
  MakeWindow();
  ASSERT_TRUE(StartWatcherThread());
  // Transitions before the watcher has asked for notifications are not delivered.
  EXPECT_TRUE(WaitUntil([] {
    host::PushPowerTransition(host::kPowerStateSuspend);
    return Engine().suspended.load();
  }));
  // Sent only once: the suspend has been seen, so the watcher is known to be listening by now.
  host::PushPowerTransition(host::kPowerStateOn);
  EXPECT_TRUE(WaitUntil([] { return !Engine().suspended.load(); }));
  // Read as soon as the suspended flag is gone, so the watcher has to set the countdown before it
  // clears the flag.
  EXPECT_EQ(Engine().resumeCountdown.load(), kResumeCountdownTicks);
  StopWatcherThread();
}

}  // namespace
