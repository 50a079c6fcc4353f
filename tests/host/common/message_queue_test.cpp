/*
 * Checks how messages reach the main thread: posted ones first, in order, then timer messages once
 * the queue is empty, with quit ending the loop. Start() comes first in each test, then a window,
 * since posts and timers are addressed to a window handle. GetNextMessage blocks until there is
 * something to deliver, and posts from a second thread must end that wait. Some tests run on a
 * virtual clock, which makes tick values exact; those on the real clock check bounds.
 */
#include <atomic>
#include <thread>

#include "host/host.h"
#include "host/host_fixture.h"
#include "host/idle_loop.h"

namespace {

constexpr std::uint32_t kUserMessage = 0x0400;

class MessageQueueTest : public CHostTest {};

TEST_F(MessageQueueTest, PostFromAnotherThreadWakesTheBlockedGet) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  ASSERT_NE(window, 0u);
  std::thread poster([window] {
    // The pause makes it likely that the main thread is already blocked in GetNextMessage when the
    // post comes. Should the post win the race, the message is simply found in the queue and the
    // checks still hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    host::PostToWindow(window, kUserMessage, 7, 9);
  });
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  poster.join();
  EXPECT_EQ(message.window, window);
  EXPECT_EQ(message.message, kUserMessage);
  EXPECT_EQ(message.wParam, 7u);
  EXPECT_EQ(message.lParam, 9);
}

TEST_F(MessageQueueTest, QuitComesAfterWhatWasPostedAndCarriesItsCode) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  host::PostToWindow(window, kUserMessage, 1, 0);
  host::PostQuit(3);
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.wParam, 1u);
  // False marks the quit message, yet the message is still filled in, with the code given to
  // PostQuit in wParam.
  EXPECT_FALSE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgQuit);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(MessageQueueTest, TimerWaitsForAnEmptyQueueAndNeverPilesUp) {
  config_.virtualClock = true;
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  ASSERT_TRUE(host::SetWindowTimer(window, 1, 1));
  host::testing::AdvanceClock(100);  // a hundred periods pass with nobody reading
  for (int i = 0; i < 3; ++i) host::PostToWindow(window, kUserMessage, static_cast<std::uintptr_t>(i), 0);
  host::Message message;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(host::GetNextMessage(&message));
    EXPECT_EQ(message.message, kUserMessage) << i;
  }
  // Read once the posts are drained. The timer is long overdue by then, so its message must come
  // without moving the clock, while the one after it needs a jump of one period, to late + 1.
  const std::uint32_t late = host::TickCount();
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgTimer);
  EXPECT_EQ(message.wParam, 1u);
  EXPECT_EQ(host::TickCount(), late);
  // One message stood for all hundred periods: the next one needs a new period.
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgTimer);
  EXPECT_EQ(host::TickCount(), late + 1);
  EXPECT_TRUE(host::KillWindowTimer(window, 1));
  EXPECT_FALSE(host::KillWindowTimer(window, 1));
}

TEST_F(MessageQueueTest, VirtualClockJumpsToTheTimerAndWrapsAsTicksDo) {
  config_.virtualClock = true;
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  // Starts 16 ticks below the wrap, so a period of 30 ends at 14. Comparing due times as plain
  // numbers would take 14 for the past and fire at once, with the clock still at 0xFFFFFFF0.
  host::testing::SetTickCount(0xFFFFFFF0u);
  ASSERT_TRUE(host::SetWindowTimer(window, 1, 30));
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgTimer);
  EXPECT_EQ(host::TickCount(), 0x0000000Eu);  // 0xFFFFFFF0 + 30, wrapped
}

TEST_F(MessageQueueTest, RealTimerArrivesAndTicksMove) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  const std::uint32_t before = host::TickCount();
  host::SleepMs(20);
  // Unsigned subtraction gives the time passed even if the counter wraps in between. Only lower
  // bounds are checked, as a busy machine can make any wait longer: 20 ms slept plus a period of 5
  // gives the 25 below.
  EXPECT_GE(host::TickCount() - before, 20u);
  ASSERT_TRUE(host::SetWindowTimer(window, 1, 5));
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgTimer);
  EXPECT_GE(host::TickCount() - before, 25u);
}

TEST_F(MessageQueueTest, IdleFrameLoopSleepsAFewTimesAFrameAndKeepsCountOfTheMilliseconds) {
  ASSERT_TRUE(Start());
  CIdleLoop loop;
  // The window has to be set before StartTimer, in this test and the next.
  loop.window = MakeWindow();
  loop.StartTimer();
  constexpr long kFrames = 20;
  while (loop.frames < kFrames) loop.Next();
  const host::testing::MainWaitCounts waits = host::testing::MainWaits();
  // At most three sleeps a frame, the stretch before the first frame counted as one.
  EXPECT_LE(waits.waits, 3 * (kFrames + 1));
  // The upper bound of 63 alone would also pass for a loop that spins and never sleeps.
  EXPECT_GT(waits.waits, 0);
  EXPECT_EQ(waits.woken, 0) << "nothing but the timer was there to wake it";
  // Without this, zero mismatches could just mean that no comparison was made.
  EXPECT_GE(loop.countChecks, kFrames);
  EXPECT_EQ(loop.countMismatches, 0) << "timer messages against milliseconds passed, at each sleep";
  // Fewer messages than milliseconds is fine, since one message can stand for several missed
  // periods; more would mean that time was counted twice.
  EXPECT_LE(loop.timerMessages, static_cast<long>(host::TickCount() - loop.start));
}

TEST_F(MessageQueueTest, PostFromAnotherThreadEndsTheTimersWaitAtOnce) {
  ASSERT_TRUE(Start());
  CIdleLoop loop;
  loop.window = MakeWindow();
  loop.StartTimer();
  // Each round posts as soon as the main thread has gone to sleep for its timer.
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    // Read before the thread starts. If the poster took this number itself, it could already
    // include the sleep it is meant to notice. The thread uses round and this count by reference,
    // so it is joined before the round ends.
    const long waitsBefore = host::testing::MainWaits().waits;
    std::thread poster([&] {
      while (host::testing::MainWaits().waits == waitsBefore) std::this_thread::yield();
      host::PostToWindow(loop.window, kUserMessage, static_cast<std::uintptr_t>(round), 0);
    });
    host::Message message;
    // Timer messages come through here as well; they are passed over until the post arrives, and
    // its wParam shows that it belongs to this round.
    do {
      message = loop.Next();
    } while (message.message != kUserMessage);
    poster.join();
    EXPECT_EQ(message.wParam, static_cast<std::uintptr_t>(round));
  }
  // A post that lands between two sleeps ends none; most land in one.
  EXPECT_GT(host::testing::MainWaits().woken, 0);
  EXPECT_EQ(loop.countMismatches, 0);
}

TEST_F(MessageQueueTest, BackspaceTranslatesToItsCharacterBeforeTheKeyUp) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  host::PostToWindow(window, host::kMsgKeyDown, host::kKeyBack, 1);
  host::PostToWindow(window, host::kMsgKeyUp, host::kKeyBack, 0);
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  // The key up is already queued at this point, so the character has to be put in front of it, not
  // at the end.
  host::TranslateKeyMessage(message);
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgChar);
  EXPECT_EQ(message.wParam, 8u);
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.message, host::kMsgKeyUp);
  // A letter makes no character here: text comes from the back end.
  host::TranslateKeyMessage(host::Message{window, host::kMsgKeyDown, 0x41, 1});
  // Quit keeps the last call from blocking on an empty queue. Had the letter made a character,
  // that would have come out first and the call would have returned true.
  host::PostQuit(0);
  EXPECT_FALSE(host::GetNextMessage(&message));
}

TEST_F(MessageQueueTest, CloseDestroysThroughTheDefaultProcedure) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  host::PostToWindow(window, host::kMsgClose, 0, 0);
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  // Nothing is destroyed until the message is dispatched; posting the close only queues it.
  // Afterwards the handle is dead, so both a post and a timer for it are refused.
  host::DispatchToWindow(message);
  ASSERT_GE(Received().size(), 3u);
  EXPECT_EQ(Received()[0].message, host::kMsgCreate);
  EXPECT_EQ(Received()[1].message, host::kMsgClose);
  EXPECT_EQ(Received()[2].message, host::kMsgDestroy);
  EXPECT_FALSE(host::PostToWindow(window, kUserMessage, 0, 0));
  EXPECT_FALSE(host::SetWindowTimer(window, 1, 1));
}

TEST_F(MessageQueueTest, FirstShowOfTheMainWindowActivatesItAtOnce) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow(host::kStyleVisible);
  // These arrive while the window is being made, with no GetNextMessage call, so code that runs on
  // activation must be ready before a visible window is created.
  ASSERT_EQ(Received().size(), 3u);
  EXPECT_EQ(Received()[1].message, host::kMsgActivate);
  EXPECT_EQ(Received()[1].wParam, host::kActivateActive);
  EXPECT_EQ(Received()[2].message, host::kMsgSetFocus);
  host::ShowTopWindow(window, host::kShowNormal);
  EXPECT_EQ(Received().size(), 3u);  // only the first show
}

TEST_F(MessageQueueTest, InjectedInputGoesToTheMainWindow) {
  ASSERT_TRUE(Start());
  const host::WindowHandle window = MakeWindow();
  // No window is passed in; the main window is filled in on delivery. The last argument packs two
  // numbers, 5 in the low 16 bits and 6 above them, giving 0x00060005.
  host::testing::InjectMessage(host::kMsgStylusDown, 0, 5 | (6 << 16));
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(message.window, window);
  EXPECT_EQ(message.message, host::kMsgStylusDown);
}

}  // namespace
