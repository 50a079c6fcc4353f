/*
 * Follows power transitions from PushPowerTransition() to a message queue that the program polls.
 * The functions involved are found by name with FindFunction(), as a program would do on a device
 * that may lack them, and Load() gathers them in a PowerApi. The order matters: create the queue,
 * request notifications on it, read, stop the notifications, then close the queue. A second test
 * checks the name lookup itself, with some functions removed by the profile.
 */
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class PowerTest : public CHostTest {};

struct PowerApi {
  host::Handle module = 0;
  host::CreateMsgQueueFn create = nullptr;
  host::ReadMsgQueueFn read = nullptr;
  host::CloseMsgQueueFn close = nullptr;
  host::RequestPowerNotificationsFn request = nullptr;
  host::StopPowerNotificationsFn stop = nullptr;
};

// Checks nothing: a name that is not found leaves a null pointer, so the caller must test the
// members before calling through them.
PowerApi Load() {
  PowerApi api;
  api.module = host::LoadModule(u"coredll.dll");
  api.create = reinterpret_cast<host::CreateMsgQueueFn>(host::FindFunction(api.module, "CreateMsgQueue"));
  api.read = reinterpret_cast<host::ReadMsgQueueFn>(host::FindFunction(api.module, "ReadMsgQueue"));
  api.close = reinterpret_cast<host::CloseMsgQueueFn>(host::FindFunction(api.module, "CloseMsgQueue"));
  api.request = reinterpret_cast<host::RequestPowerNotificationsFn>(
      host::FindFunction(api.module, "RequestPowerNotifications"));
  api.stop = reinterpret_cast<host::StopPowerNotificationsFn>(host::FindFunction(api.module, "StopPowerNotifications"));
  return api;
}

TEST_F(PowerTest, TransitionsArriveInOrderThroughTheQueue) {
  ASSERT_TRUE(Start());
  PowerApi api = Load();
  ASSERT_NE(api.module, host::kNullHandle);
  ASSERT_TRUE(api.create && api.read && api.close && api.request && api.stop);
  host::MsgQueueOptions options;
  const host::Handle queue = api.create(nullptr, &options);
  ASSERT_NE(queue, host::kNullHandle);
  host::PushPowerTransition(host::kPowerStateSuspend);  // before the request: nobody hears it
  const host::Handle notifications = api.request(queue, host::kPowerTransition);
  ASSERT_NE(notifications, host::kNullHandle);
  // A timeout of 0 makes the wait a poll, so kWaitTimeout here means the queue is empty.
  EXPECT_EQ(host::WaitForOne(queue, 0), host::kWaitTimeout);

  // Both transitions are pushed before anything is read, so the queue has to hold two messages and
  // keep their order.
  host::PushPowerTransition(host::kPowerStateSuspend);
  host::PushPowerTransition(host::kPowerStateOn);
  const std::uint32_t expected[2] = {host::kPowerStateSuspend, host::kPowerStateOn};
  for (std::uint32_t flags : expected) {
    // The queue handle can be waited on itself and stays signalled while a message is left.
    ASSERT_EQ(host::WaitForOne(queue, 0), host::kWaitObject0);
    // Larger than a message on purpose: the length in read must be the message size, not the
    // buffer size.
    unsigned char buffer[40];
    std::uint32_t read = 0;
    std::uint32_t messageFlags = 99;
    ASSERT_TRUE(api.read(queue, buffer, sizeof buffer, &read, 0, &messageFlags));
    host::PowerBroadcast message;
    ASSERT_EQ(read, sizeof message);
    // Copied out because a plain byte array need not be aligned for the struct.
    std::memcpy(&message, buffer, sizeof message);
    EXPECT_EQ(message.message, host::kPowerTransition);
    EXPECT_EQ(message.flags, flags);
  }
  EXPECT_EQ(host::WaitForOne(queue, 0), host::kWaitTimeout);
  std::uint32_t read = 0;
  unsigned char buffer[40];
  // With a timeout of 0, reading an empty queue fails at once instead of blocking. The last
  // pointer may be null.
  EXPECT_FALSE(api.read(queue, buffer, sizeof buffer, &read, 0, nullptr));

  EXPECT_TRUE(api.stop(notifications));
  // The queue is still open here, so its silence shows that stopping the request alone ends
  // delivery.
  host::PushPowerTransition(host::kPowerStateSuspend);
  EXPECT_EQ(host::WaitForOne(queue, 0), host::kWaitTimeout);
  EXPECT_TRUE(api.close(queue));
  // The handle died with the first close, and closing it again reports false.
  EXPECT_FALSE(api.close(queue));
  host::FreeModule(api.module);
}

TEST_F(PowerTest, RemovedFunctionsAreNotFound) {
  config_.device.missingFunctions = {"ReadMsgQueue", "ChangeDisplaySettingsEx"};
  ASSERT_TRUE(Start());
  // Module names are matched without regard to case.
  const host::Handle module = host::LoadModule(u"CoreDll.DLL");
  ASSERT_NE(module, host::kNullHandle);
  struct Case {
    const char* name;
    bool present;
  };
  // Two names are absent because the profile removes them; GetTickCount and the empty name are
  // absent because the lookup does not offer them.
  const Case cases[] = {
      {"CreateMsgQueue", true},          {"ReadMsgQueue", false},         {"CloseMsgQueue", true},
      {"RequestPowerNotifications", true}, {"StopPowerNotifications", true}, {"ChangeDisplaySettingsEx", false},
      {"GetTickCount", false},           {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(host::FindFunction(module, c.name) != nullptr, c.present) << c.name;
  EXPECT_EQ(host::LoadModule(u"gx.dll"), host::kNullHandle);
  // The whole module name has to match; a known name at the start is not enough.
  EXPECT_EQ(host::LoadModule(u"coredll.dll.bak"), host::kNullHandle);
  host::FreeModule(module);
  // This name was found before FreeModule(), so null now means that the handle no longer works.
  EXPECT_EQ(host::FindFunction(module, "CreateMsgQueue"), nullptr);
}

}  // namespace
