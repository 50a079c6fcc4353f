#include "host/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include "host/host.h"

namespace {

using host::internal::DeviceKeyCode;
using host::internal::PowerKeyFlags;
using host::internal::SdlKeyFromName;

TEST(SdlKeysTest, PcKeysBecomeDeviceKeys) {
  struct Case {
    const char* key;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"Left", 0x25},   {"Up", 0x26},    {"Right", 0x27},  {"Down", 0x28},     {"Return", 0x0D},
      {"Keypad Enter", 0x0D}, {"Backspace", 0x08}, {"F1", 0x70}, {"F2", 0x71}, {"F6", 0x75},
      {"F7", 0x76},     {"F9", 0xC1},    {"F10", 0xC2},    {"F11", 0xC3},      {"F12", 0xC4},
      {"A", 0x41},      {"Z", 0x5A},     {"0", 0x30},      {"9", 0x39},        {"Space", 0x20},
      {"Left Shift", 0x10}, {"PageUp", 0x21}, {"F3", 0},   {"F4", 0},
  };
  for (const Case& c : cases) {
    const std::int32_t key = SdlKeyFromName(c.key);
    ASSERT_NE(key, 0) << c.key;
    EXPECT_EQ(DeviceKeyCode(key), c.code) << c.key;
  }
}

TEST(SdlKeysTest, PowerKeysAreTheirOwn) {
  EXPECT_EQ(PowerKeyFlags(SdlKeyFromName("F3")), host::kPowerStateSuspend);
  EXPECT_EQ(PowerKeyFlags(SdlKeyFromName("F4")), host::kPowerStateOn);
  EXPECT_EQ(PowerKeyFlags(SdlKeyFromName("F9")), 0u);
  EXPECT_EQ(PowerKeyFlags(SdlKeyFromName("Return")), 0u);
}

}  // namespace
