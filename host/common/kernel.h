// The host's one lock, its clock and its waits. Every waitable thing (events,
// threads, power queues, message queues) lives under this lock, so a wait on
// several of them needs no lock ordering.
//
// With the virtual clock the main thread moves time forward, and only once every
// other host thread has settled (is blocked in a host wait or has ended): a run
// then gives the same messages in the same order every time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::internal {

constexpr std::uint64_t kNever = UINT64_MAX;

struct CThreadState;

struct CWaiter {
  std::function<bool()> ready;         // evaluated under the lock
  std::uint64_t virtualDeadline = kNever;
  std::condition_variable wake;
  bool marked = false;                 // let go by Changed(); the thread then counts as running
  CThreadState* thread = nullptr;
};

class CKernel {
 public:
  static CKernel& Get();

  std::mutex mutex;

  // Clears every waiter count and sets the clock mode; the caller becomes the main thread.
  void Reset(bool virtualClock);
  bool IsMainThread() const;
  bool VirtualClock() const { return virtualClock_.load(); }

  // Milliseconds on the host clock: CLOCK_BOOTTIME, or the virtual clock.
  std::uint64_t Now() const;
  static std::uint64_t BootTimeMs();

  // Lock held. Waits until ready() or the deadline (host clock). Answers ready().
  bool Block(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
             std::uint64_t deadline);
  // Lock held. Call after anything a waiter may be waiting for has changed.
  void Changed();
  // Lock held. Waits (real time, bounded) until no counted thread is running.
  bool Settle(std::unique_lock<std::mutex>& lock, std::uint32_t realTimeoutMs);
  // Lock held, virtual clock. Moves the clock to target, stopping at each waiter's
  // deadline on the way so that it can run first.
  void AdvanceTo(std::unique_lock<std::mutex>& lock, std::uint64_t target);
  // One stop of AdvanceTo: to target or to the first waiter deadline before it.
  void Step(std::unique_lock<std::mutex>& lock, std::uint64_t target);
  static constexpr std::uint32_t kSettleMs = 2000;
  // Lock held, virtual clock: a jump, as a suspended device sees it.
  void JumpTo(std::uint64_t target);

  // Lock held. A new host thread counts as running until its first wait.
  unsigned CountNewThread();
  // Lock held. The thread counted by CountNewThread could not be started.
  void ForgetNewThread();
  // Lock held. Called first thing on a new host thread.
  void AdoptThread(unsigned generation);
  // Lock held. The calling thread is leaving.
  void ThreadLeaving();

 private:
  CKernel() = default;
  void Uncount(CThreadState& self);

  std::atomic<bool> virtualClock_{false};
  std::atomic<std::uint64_t> virtualNow_{0};
  std::thread::id mainThread_;
  unsigned generation_ = 1;
  int running_ = 0;
  std::vector<CWaiter*> waiters_;
  std::condition_variable settled_;
  bool settleWarned_ = false;

  friend struct CThreadState;
};

}  // namespace host::internal
