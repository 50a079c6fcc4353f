/*
 * Keeps the host's clock, real or virtual, and lets threads wait on a shared mutex for a condition
 * or a deadline. Block queues a waiter; code that changes shared state calls Changed with the
 * mutex held, which marks and wakes the waiters that are due. running_ counts the working threads
 * other than the main one, and Step gives them time to settle before and after it moves the
 * virtual clock. Reset begins a new generation, so threads counted in an earlier run leave the new
 * count alone.
 */
#include "host/common/kernel.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace host::internal {

struct CThreadState {
  bool counted = false;
  // The run in which the thread was counted. Reset sets running_ to 0, so taking away a count from
  // before it would push the new one below zero.
  unsigned generation = 0;
  ~CThreadState() {
    // A thread that ends outside StartThread (std::thread of a test) must not hold the gate.
    if (!counted) return;
    CKernel& kernel = CKernel::Get();
    std::lock_guard<std::mutex> lock(kernel.mutex);
    if (counted && generation == kernel.generation_) {
      counted = false;
      --kernel.running_;
      kernel.settled_.notify_all();
    }
  }
};

namespace {
CThreadState& Self() {
  thread_local CThreadState state;
  return state;
}
}  // namespace

CKernel& CKernel::Get() {
  // Never destroyed: threads may still end after static destruction began.
  static CKernel* kernel = new CKernel();
  return *kernel;
}

void CKernel::Reset(bool virtualClock) {
  std::lock_guard<std::mutex> lock(mutex);
  ++generation_;
  running_ = 0;
  waiters_.clear();
  virtualClock_ = virtualClock;
  virtualNow_ = 0;
  mainThread_ = std::this_thread::get_id();
  settleWarned_ = false;
}

bool CKernel::IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

// This clock also runs while the device is suspended.
std::uint64_t CKernel::BootTimeMs() {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::uint64_t CKernel::Now() const { return virtualClock_ ? virtualNow_.load() : BootTimeMs(); }

void CKernel::Uncount(CThreadState& self) {
  if (self.counted && self.generation == generation_) {
    --running_;
    settled_.notify_all();
  }
  self.counted = false;
}

// True when ready() holds, false when the deadline passes first; ready() is asked first, so it
// wins when both apply. It runs with the mutex held, also from Changed on other threads, and so
// must not lock it.
bool CKernel::Block(std::unique_lock<std::mutex>& lock, const std::function<bool()>& ready,
                    std::uint64_t deadline) {
  CThreadState& self = Self();
  const bool counts = !IsMainThread();
  if (!counts && virtualClock_ && deadline != kNever) {
    // Nobody else moves the clock for the main thread: it moves it itself.
    for (;;) {
      if (ready()) return true;
      if (Now() >= deadline) return false;
      Step(lock, deadline);
    }
  }
  for (;;) {
    if (ready()) return true;
    if (deadline != kNever && Now() >= deadline) return false;
    // A waiting thread must not hold back the virtual clock, so it leaves the count before it
    // sleeps.
    if (counts) Uncount(self);
    CWaiter waiter;
    waiter.ready = ready;
    waiter.virtualDeadline = virtualClock_ ? deadline : kNever;
    waiter.thread = counts ? &self : nullptr;
    // The list points into this stack frame, so the waiter has to be erased before the frame's
    // scope ends.
    waiters_.push_back(&waiter);
    while (!waiter.marked) {
      if (!virtualClock_ && deadline != kNever) {
        const std::uint64_t now = Now();
        if (now >= deadline) break;
        waiter.wake.wait_for(lock, std::chrono::milliseconds(deadline - now));
      } else {
        waiter.wake.wait(lock);
      }
    }
    waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &waiter));
  }
}

void CKernel::Changed() {
  const std::uint64_t now = Now();
  for (CWaiter* waiter : waiters_) {
    if (waiter->marked) continue;
    if (!waiter->ready() && !(virtualClock_ && now >= waiter->virtualDeadline)) continue;
    waiter->marked = true;
    if (waiter->thread != nullptr) {
      // Counted here by the waking thread, not by the sleeper once it runs. Otherwise Settle could
      // see zero in between and let the clock move on too early.
      waiter->thread->counted = true;
      waiter->thread->generation = generation_;
      ++running_;
    }
    waiter->wake.notify_one();
  }
}

bool CKernel::Settle(std::unique_lock<std::mutex>& lock, std::uint32_t realTimeoutMs) {
  if (running_ <= 0) return true;
  const bool settled = settled_.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                                         [this] { return running_ <= 0; });
  if (!settled && !settleWarned_) {
    settleWarned_ = true;
    std::fprintf(stderr, "quorl: a host thread did not settle; the virtual clock goes on without it\n");
  }
  return settled;
}

void CKernel::Step(std::unique_lock<std::mutex>& lock, std::uint64_t target) {
  Settle(lock, kSettleMs);
  // Settle releases the mutex while it waits, so the clock may have reached the target meanwhile.
  if (virtualNow_ >= target) return;
  std::uint64_t next = target;
  // Stops at the earliest deadline on the way: from 100 to 150 with waiters at 120 and 130, this
  // step ends at 120 and later ones at 130 and 150.
  for (const CWaiter* waiter : waiters_) {
    if (!waiter->marked && waiter->virtualDeadline > virtualNow_ && waiter->virtualDeadline < next)
      next = waiter->virtualDeadline;
  }
  virtualNow_ = next;
  Changed();
  Settle(lock, kSettleMs);
}

void CKernel::AdvanceTo(std::unique_lock<std::mutex>& lock, std::uint64_t target) {
  while (virtualNow_ < target) Step(lock, target);
}

void CKernel::JumpTo(std::uint64_t target) {
  if (target > virtualNow_) virtualNow_ = target;
  Changed();
}

// Counts a thread before it runs, so the clock waits for it. AdoptThread then ties that count to
// the thread itself without adding another, and ForgetNewThread takes it back.
unsigned CKernel::CountNewThread() {
  ++running_;
  return generation_;
}

void CKernel::ForgetNewThread() {
  --running_;
  settled_.notify_all();
}

void CKernel::AdoptThread(unsigned generation) {
  CThreadState& self = Self();
  self.counted = true;
  self.generation = generation;
}

void CKernel::ThreadLeaving() { Uncount(Self()); }

}  // namespace host::internal
