/*
 * Exercises events, threads and waits, first on the real clock and then on a virtual one. A handle
 * to an event or a thread goes to WaitForOne() or WaitForAny(), which answer with the index of a
 * signalled object, a timeout or a failure. On the virtual clock a worker's wait ends only when
 * AdvanceClock() moves the time, and SettleThreads() must come before and after each move so that
 * the worker is back in its wait. Waits on the main thread move that clock by themselves.
 */
#include <atomic>
#include <thread>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class ThreadObjectsTest : public CHostTest {};

TEST_F(ThreadObjectsTest, ManualEventsStaySignalledAutoEventsAreTakenByOneWait) {
  ASSERT_TRUE(Start());
  // The first argument chooses manual reset, the second the starting state: this one starts
  // unsignalled, the next one signalled.
  const host::Handle manual = host::CreateEventObject(true, false);
  const host::Handle automatic = host::CreateEventObject(false, true);
  EXPECT_EQ(host::WaitForOne(manual, 0), host::kWaitTimeout);
  host::SignalEvent(manual);
  EXPECT_EQ(host::WaitForOne(manual, 0), host::kWaitObject0);
  EXPECT_EQ(host::WaitForOne(manual, 0), host::kWaitObject0);
  host::ResetEventObject(manual);
  EXPECT_EQ(host::WaitForOne(manual, 0), host::kWaitTimeout);
  EXPECT_EQ(host::WaitForOne(automatic, 0), host::kWaitObject0);
  // The wait before took the signal, so this one finds the automatic event reset.
  EXPECT_EQ(host::WaitForOne(automatic, 0), host::kWaitTimeout);
  EXPECT_TRUE(host::CloseObject(manual));
  // A closed handle gives a failure, not a timeout, so a caller can tell the two apart.
  EXPECT_EQ(host::WaitForOne(manual, 0), host::kWaitFailed);
  EXPECT_FALSE(host::CloseObject(manual));
}

TEST_F(ThreadObjectsTest, WaitForAnyAnswersTheFirstSignalledOrTimesOut) {
  ASSERT_TRUE(Start());
  const host::Handle events[3] = {host::CreateEventObject(true, false), host::CreateEventObject(true, false),
                                  host::CreateEventObject(true, false)};
  const std::uint32_t start = host::TickCount();
  EXPECT_EQ(host::WaitForAny(3, events, 40), host::kWaitTimeout);
  // Unsigned subtraction stays right even if the tick count wraps around between the two readings.
  EXPECT_GE(host::TickCount() - start, 40u);
  // Signalled in reverse order on purpose: the answer below is index 1, the lowest signalled place
  // in the array, not the event signalled first.
  host::SignalEvent(events[2]);
  host::SignalEvent(events[1]);
  EXPECT_EQ(host::WaitForAny(3, events, host::kInfinite), host::kWaitObject0 + 1);
  EXPECT_EQ(host::WaitForAny(0, events, 0), host::kWaitFailed);
  // One bad handle makes the whole wait fail, even beside a good one.
  const host::Handle withBad[2] = {events[0], 0xDEAD};
  EXPECT_EQ(host::WaitForAny(2, withBad, 0), host::kWaitFailed);
}

TEST_F(ThreadObjectsTest, SignalFromAnotherThreadEndsAnInfiniteWait) {
  ASSERT_TRUE(Start());
  const host::Handle stop = host::CreateEventObject(true, false);
  const host::Handle ready = host::CreateEventObject(true, false);
  const host::Handle objects[2] = {stop, ready};
  // The handle is captured by value. The short sleep gives the main thread time to enter its wait
  // first.
  std::thread signaller([ready] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    host::SignalEvent(ready);
  });
  EXPECT_EQ(host::WaitForAny(2, objects, host::kInfinite), host::kWaitObject0 + 1);
  signaller.join();
}

// The counter belongs to the test and is reached through a bare pointer, so the test must wait for
// the thread before it returns.
std::uint32_t CountToThree(void* parameter) {
  auto* counter = static_cast<std::atomic<int>*>(parameter);
  for (int i = 0; i < 3; ++i) ++*counter;
  return 0;
}

TEST_F(ThreadObjectsTest, ThreadHandleIsSignalledWhenTheBodyReturns) {
  ASSERT_TRUE(Start());
  std::atomic<int> counter{0};
  const host::Handle thread = host::StartThread(CountToThree, &counter);
  ASSERT_NE(thread, host::kNullHandle);
  EXPECT_TRUE(host::SetThreadPriority(thread, host::kThreadPriorityTimeCritical));
  EXPECT_EQ(host::WaitForOne(thread, host::kInfinite), host::kWaitObject0);
  // Read after the wait: the thread's handle is signalled once the body has returned, so all three
  // steps are done.
  EXPECT_EQ(counter.load(), 3);
  EXPECT_TRUE(host::CloseObject(thread));
  EXPECT_EQ(host::StartThread(nullptr, nullptr), host::kNullHandle);
}

// Shared by the test and its thread. stop is set before the thread starts and only read by it; the
// counters are atomic because both sides use them.
struct SleepWatch {
  host::Handle stop = 0;
  std::atomic<int> timeouts{0};
  std::atomic<int> overruns{0};
};

// The pattern of a sleep detector: a wait that overran by far means time jumped.
std::uint32_t WatchForJumps(void* parameter) {
  auto* watch = static_cast<SleepWatch*>(parameter);
  for (;;) {
    const std::uint32_t noted = host::TickCount();
    const std::uint32_t result = host::WaitForOne(watch->stop, 500);
    // Anything but a timeout ends the thread, so a failed wait cannot leave it spinning.
    if (result != host::kWaitTimeout) return 0;
    ++watch->timeouts;
    // The limit is the 500 ms wait and half as much again, so ordinary lateness is not counted as
    // a jump.
    if (host::TickCount() - noted >= 750) ++watch->overruns;
  }
}

TEST_F(ThreadObjectsTest, VirtualWaitsTimeOutOnlyAsTheClockIsMoved) {
  config_.virtualClock = true;
  ASSERT_TRUE(Start());
  SleepWatch watch;
  watch.stop = host::CreateEventObject(true, false);
  const host::Handle thread = host::StartThread(WatchForJumps, &watch);
  // The thread must be in its wait before the clock moves, or its 500 ms would start from a later
  // time.
  ASSERT_TRUE(host::testing::SettleThreads());
  // One short of the timeout; the single step below completes it, which pins the limit to exactly
  // 500.
  host::testing::AdvanceClock(499);
  ASSERT_TRUE(host::testing::SettleThreads());
  EXPECT_EQ(watch.timeouts.load(), 0);
  host::testing::AdvanceClock(1);
  ASSERT_TRUE(host::testing::SettleThreads());
  EXPECT_EQ(watch.timeouts.load(), 1);
  // Exactly 500 again: a second timeout, but 500 is below 750, so no overrun.
  host::testing::AdvanceClock(500);
  ASSERT_TRUE(host::testing::SettleThreads());
  host::testing::AdvanceClock(800);  // the device slept
  ASSERT_TRUE(host::testing::SettleThreads());
  // The jump of 800 ends one wait, not two, and makes the third timeout. Its 800 ms is the one
  // reading of at least 750.
  EXPECT_EQ(watch.timeouts.load(), 3);
  EXPECT_EQ(watch.overruns.load(), 1);
  host::SignalEvent(watch.stop);
  // The thread uses watch, a local of this test, so it must have ended before the test returns.
  EXPECT_EQ(host::WaitForOne(thread, host::kInfinite), host::kWaitObject0);
}

TEST_F(ThreadObjectsTest, MainThreadMovesTheVirtualClockThroughItsOwnWaits) {
  config_.virtualClock = true;
  ASSERT_TRUE(Start());
  const host::Handle never = host::CreateEventObject(true, false);
  const std::uint32_t start = host::TickCount();
  // Nothing signals the event or advances the clock from outside, so the wait must move the time
  // by its full 250.
  EXPECT_EQ(host::WaitForOne(never, 250), host::kWaitTimeout);
  EXPECT_EQ(host::TickCount() - start, 250u);
  host::SleepMs(40);
  // The sleep adds its 40 to the 250 from the wait, with no rounding.
  EXPECT_EQ(host::TickCount() - start, 290u);
}

}  // namespace
