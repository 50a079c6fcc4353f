// Kernel objects: threads, events, power message queues and their notifications.
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "host/common/backend.h"

namespace host {
namespace internal {
namespace {

// Threads, events, queues, notifications and modules live in one table from handle to shared
// CObject, guarded by the CKernel mutex. A change that can satisfy a wait is made under that mutex
// and followed by Changed(), while waiters sit in Block() with a predicate over the objects'
// state. Shared pointers let a waiter or a running thread go on using an object whose handle has
// been erased. Power broadcasts travel from PushPowerTransition through a notification object to
// its queue, where ReadMsgQueueImpl takes them out.
constexpr Handle kFirstObject = 0x100;
constexpr Handle kObjectStep = 4;
constexpr std::size_t kMaxQueuedBroadcasts = 64;  // a queue nobody reads stops growing
constexpr std::uint32_t kMaxWaitObjects = 64;

enum class ObjectKind { kThread, kEvent, kPowerQueue, kNotifications, kModule };

// One struct serves all kinds; kind decides which group of fields has meaning, so it must be set
// before the object is added to the table.
struct CObject {
  ObjectKind kind = ObjectKind::kEvent;
  // events
  bool manualReset = true;
  bool signalled = false;
  // threads
  bool ended = false;
  std::uint32_t exitCode = 0;
  // power queues
  std::deque<PowerBroadcast> broadcasts;
  // 0 sets no limit of its own; PushPowerTransition then applies kMaxQueuedBroadcasts.
  std::uint32_t maxMessages = 0;
  std::uint32_t maxMessageBytes = 0;
  bool readAccess = true;
  // Needed because a queue can outlive its handle: blocked readers and notification objects still
  // point to it.
  bool closed = false;
  // notifications
  std::shared_ptr<CObject> target;
  // Bit mask of the broadcast kinds asked for.
  std::uint32_t kinds = 0;
};

struct CObjects {
  std::map<Handle, std::shared_ptr<CObject>> table;
  Handle next = kFirstObject;
};

// Allocated once and not freed, so detached threads that are still running while statics are
// destroyed don't reach a dead map.
CObjects& Objects() {
  static CObjects* objects = new CObjects();
  return *objects;
}

// Lock held.
Handle Add(std::shared_ptr<CObject> object) {
  CObjects& objects = Objects();
  // Handles count up, 0x100, 0x104, 0x108, and closing one doesn't free its number, so a stale
  // handle isn't found instead of naming a newer object.
  const Handle handle = objects.next;
  objects.next += kObjectStep;
  objects.table[handle] = std::move(object);
  return handle;
}

// Lock held.
std::shared_ptr<CObject> Find(Handle handle, ObjectKind kind) {
  auto it = Objects().table.find(handle);
  if (it == Objects().table.end() || it->second->kind != kind) return nullptr;
  return it->second;
}

// Lock held. The kind is left for the caller to check.
std::shared_ptr<CObject> FindAny(Handle handle) {
  auto it = Objects().table.find(handle);
  return it == Objects().table.end() ? nullptr : it->second;
}

bool IsSignalled(const CObject& object) {
  switch (object.kind) {
    case ObjectKind::kEvent: return object.signalled;
    case ObjectKind::kThread: return object.ended;
    case ObjectKind::kPowerQueue: return !object.broadcasts.empty();
    default: return false;
  }
}

bool Waitable(const CObject& object) {
  return object.kind == ObjectKind::kEvent || object.kind == ObjectKind::kThread ||
         object.kind == ObjectKind::kPowerQueue;
}

// Turns a relative timeout into the absolute time Block() takes: 250 at time 5000 gives 5250.
// kInfinite must be caught first, or it would be added as a plain number of milliseconds.
std::uint64_t DeadlineAfter(std::uint32_t timeoutMs) {
  return timeoutMs == kInfinite ? kNever : CKernel::Get().Now() + timeoutMs;
}

// ---- the power functions found by name in "coredll.dll"

Handle CreateMsgQueueImpl(const char16_t* name, const MsgQueueOptions* options) {
  (void)name;  // only unnamed queues are used; a name would share one between processes
  if (options == nullptr || options->maxMessageBytes < sizeof(PowerBroadcast)) return kNullHandle;
  auto queue = std::make_shared<CObject>();
  queue->kind = ObjectKind::kPowerQueue;
  queue->maxMessages = options->maxMessages;
  queue->maxMessageBytes = options->maxMessageBytes;
  queue->readAccess = options->readAccess;
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return Add(std::move(queue));
}

bool ReadMsgQueueImpl(Handle handle, void* buffer, std::uint32_t size, std::uint32_t* read, std::uint32_t timeoutMs,
                      std::uint32_t* flags) {
  CKernel& kernel = CKernel::Get();
  std::unique_lock<std::mutex> lock(kernel.mutex);
  std::shared_ptr<CObject> queue = Find(handle, ObjectKind::kPowerQueue);
  if (!queue || !queue->readAccess || buffer == nullptr) return false;
  // Closing counts as a reason to wake, so a reader with an infinite timeout doesn't sleep on
  // after its queue is gone.
  if (!kernel.Block(lock, [&] { return !queue->broadcasts.empty() || queue->closed; }, DeadlineAfter(timeoutMs)))
    return false;
  // Woken by the close with nothing left. Messages queued before the close are still delivered
  // first.
  if (queue->broadcasts.empty()) return false;
  const PowerBroadcast message = queue->broadcasts.front();
  queue->broadcasts.pop_front();
  // A buffer too small loses the message, as a reader that cannot take it would.
  if (size < sizeof(PowerBroadcast)) return false;
  std::memcpy(buffer, &message, sizeof message);
  if (read != nullptr) *read = sizeof message;
  if (flags != nullptr) *flags = 0;
  return true;
}

bool CloseMsgQueueImpl(Handle handle) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  std::shared_ptr<CObject> queue = Find(handle, ObjectKind::kPowerQueue);
  if (!queue) return false;
  // The flag tells those who still hold the queue: sleeping readers give up once Changed() makes
  // them look again, and PushPowerTransition skips it.
  queue->closed = true;
  Objects().table.erase(handle);
  CKernel::Get().Changed();
  return true;
}

Handle RequestPowerNotificationsImpl(Handle queueHandle, std::uint32_t kinds) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  std::shared_ptr<CObject> queue = Find(queueHandle, ObjectKind::kPowerQueue);
  if (!queue || kinds == 0) return kNullHandle;
  auto notifications = std::make_shared<CObject>();
  notifications->kind = ObjectKind::kNotifications;
  // Shares ownership, so the target stays valid even if the queue's handle is closed before the
  // notifications are stopped.
  notifications->target = queue;
  notifications->kinds = kinds;
  return Add(std::move(notifications));
}

bool StopPowerNotificationsImpl(Handle handle) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  if (!Find(handle, ObjectKind::kNotifications)) return false;
  Objects().table.erase(handle);
  return true;
}

}  // namespace

// Numbering starts again at 0x100, so a handle kept from before the reset may match a new object.
void ResetObjects() {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  Objects().table.clear();
  Objects().next = kFirstObject;
}

void* PowerFunction(const char* name) {
  // The inner static_cast makes the compiler check the signature against the Fn type before
  // reinterpret_cast erases it. A name that isn't listed gives null.
  if (std::strcmp(name, "CreateMsgQueue") == 0)
    return reinterpret_cast<void*>(static_cast<CreateMsgQueueFn>(CreateMsgQueueImpl));
  if (std::strcmp(name, "ReadMsgQueue") == 0)
    return reinterpret_cast<void*>(static_cast<ReadMsgQueueFn>(ReadMsgQueueImpl));
  if (std::strcmp(name, "CloseMsgQueue") == 0)
    return reinterpret_cast<void*>(static_cast<CloseMsgQueueFn>(CloseMsgQueueImpl));
  if (std::strcmp(name, "RequestPowerNotifications") == 0)
    return reinterpret_cast<void*>(static_cast<RequestPowerNotificationsFn>(RequestPowerNotificationsImpl));
  if (std::strcmp(name, "StopPowerNotifications") == 0)
    return reinterpret_cast<void*>(static_cast<StopPowerNotificationsFn>(StopPowerNotificationsImpl));
  return nullptr;
}

// A module carries no state beyond its kind. The table entry makes its handle recognisable to
// IsModuleObject, and waiting on it fails.
Handle AddModuleObject() {
  auto module = std::make_shared<CObject>();
  module->kind = ObjectKind::kModule;
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return Add(std::move(module));
}

bool IsModuleObject(Handle handle) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return Find(handle, ObjectKind::kModule) != nullptr;
}

}  // namespace internal

using internal::CKernel;
using internal::CObject;
using internal::ObjectKind;

Handle StartThread(ThreadBody body, void* parameter) {
  if (body == nullptr) return kNullHandle;
  CKernel& kernel = CKernel::Get();
  auto object = std::make_shared<CObject>();
  object->kind = ObjectKind::kThread;
  // Held until return, so the new thread stops at its adopt lock and the body can't start before
  // the handle and count are settled.
  std::unique_lock<std::mutex> lock(kernel.mutex);
  const Handle handle = internal::Add(object);
  const unsigned generation = kernel.CountNewThread();
  try {
    std::thread([object, body, parameter, generation] {
      CKernel& k = CKernel::Get();
      {
        std::lock_guard<std::mutex> adopt(k.mutex);
        k.AdoptThread(generation);
      }
      // Runs without the lock, since the body may call host functions that take it.
      const std::uint32_t code = body(parameter);
      std::lock_guard<std::mutex> done(k.mutex);
      // Stored before ended under the same lock, so whoever sees the thread ended also sees its
      // code. The captured object keeps this valid after CloseObject.
      object->exitCode = code;
      object->ended = true;
      k.ThreadLeaving();
      k.Changed();
    }).detach();
  } catch (...) {
    // No thread could be made: undo the count and the handle.
    internal::Objects().table.erase(handle);
    kernel.ForgetNewThread();
    return kNullHandle;
  }
  return handle;
}

bool SetThreadPriority(Handle thread, int priority) {
  // Real-time priorities need privileges a game does not have; the request is accepted.
  (void)priority;
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return internal::Find(thread, ObjectKind::kThread) != nullptr;
}

Handle CreateEventObject(bool manualReset, bool initiallySignalled) {
  auto event = std::make_shared<CObject>();
  event->kind = ObjectKind::kEvent;
  event->manualReset = manualReset;
  event->signalled = initiallySignalled;
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  return internal::Add(std::move(event));
}

bool SignalEvent(Handle event) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  std::shared_ptr<CObject> object = internal::Find(event, ObjectKind::kEvent);
  if (!object) return false;
  // A flag, not a count: two signals before a wait release an auto-reset waiter once.
  object->signalled = true;
  CKernel::Get().Changed();
  return true;
}

bool ResetEventObject(Handle event) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  std::shared_ptr<CObject> object = internal::Find(event, ObjectKind::kEvent);
  if (!object) return false;
  object->signalled = false;
  return true;
}

std::uint32_t WaitForOne(Handle object, std::uint32_t timeoutMs) { return WaitForAny(1, &object, timeoutMs); }

std::uint32_t WaitForAny(std::uint32_t count, const Handle* objects, std::uint32_t timeoutMs) {
  if (count == 0 || count > internal::kMaxWaitObjects || objects == nullptr) return kWaitFailed;
  CKernel& kernel = CKernel::Get();
  std::unique_lock<std::mutex> lock(kernel.mutex);
  std::vector<std::shared_ptr<CObject>> targets;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Handles are resolved once, up front, so closing one during the wait leaves its target alive.
    // A single unknown or unwaitable handle fails the whole call before it blocks.
    std::shared_ptr<CObject> target = internal::FindAny(objects[i]);
    if (!target || !internal::Waitable(*target)) return kWaitFailed;
    targets.push_back(std::move(target));
  }
  std::uint32_t index = 0;
  auto ready = [&] {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (internal::IsSignalled(*targets[i])) {
        index = i;
        return true;
      }
    }
    return false;
  };
  if (!kernel.Block(lock, ready, internal::DeadlineAfter(timeoutMs))) return kWaitTimeout;
  ready();  // the first signalled one, as the platform answers
  CObject& chosen = *targets[index];
  // Taking the signal under the lock lets one waiter through; another waiting on the same event
  // finds it cleared. Just the chosen event is reset: with 1 and 3 set, the answer is kWaitObject0
  // + 1 and 3 stays signalled. Threads and queues are left as they are.
  if (chosen.kind == ObjectKind::kEvent && !chosen.manualReset) chosen.signalled = false;
  return kWaitObject0 + index;
}

bool CloseObject(Handle object) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  // A running thread goes on; only the handle ends.
  return internal::Objects().table.erase(object) > 0;
}

// Adds one copy per matching notification object, so a queue registered twice gets the message
// twice.
void PushPowerTransition(std::uint32_t flags) {
  std::lock_guard<std::mutex> lock(CKernel::Get().mutex);
  PowerBroadcast message;
  message.message = kPowerTransition;
  message.flags = flags;
  message.length = 0;
  for (auto& [handle, object] : internal::Objects().table) {
    if (object->kind != ObjectKind::kNotifications || (object->kinds & kPowerTransition) == 0) continue;
    CObject& queue = *object->target;
    if (queue.closed) continue;
    const std::size_t limit = queue.maxMessages != 0 ? queue.maxMessages : internal::kMaxQueuedBroadcasts;
    // A full queue drops the new message and keeps the older ones: with maxMessages 2, the third
    // is lost.
    if (queue.broadcasts.size() >= limit) continue;
    queue.broadcasts.push_back(message);
  }
  CKernel::Get().Changed();
}

}  // namespace host
