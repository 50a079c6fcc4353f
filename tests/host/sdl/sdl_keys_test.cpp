/*
 * Checks the mapping from PC keys to device buttons in two ways: against a fixed table, and
 * against the key table in the README, which is parsed line by line. Both go through SDL key
 * names, which SdlKeyFromName turns into key values for DeviceKeyCode and PowerKeyFlags. A key is
 * either a device button or a power key, and the power keys F3 and F4 give button code 0.
 */
#include "host/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
  // Several keys may share a button: Return and Keypad Enter both give 0x0D, F12 and Escape both
  // give 0xC4.
  const Case cases[] = {
      {"Left", 0x25},   {"Up", 0x26},    {"Right", 0x27},  {"Down", 0x28},     {"Return", 0x0D},
      {"Keypad Enter", 0x0D}, {"Backspace", 0x08}, {"F1", 0x70}, {"F2", 0x71}, {"F6", 0x75},
      {"F7", 0x76},     {"F9", 0xC1},    {"F10", 0xC2},    {"F11", 0xC3},      {"F12", 0xC4},
      {"A", 0x41},      {"Z", 0x5A},     {"0", 0x30},      {"9", 0x39},        {"Space", 0x20},
      {"Left Shift", 0x10}, {"PageUp", 0x21}, {"F3", 0},   {"F4", 0},     {"Escape", 0xC4},
  };
  for (const Case& c : cases) {
    const std::int32_t key = SdlKeyFromName(c.key);
    // A misspelt key name would give 0 here. Catching it first keeps it apart from a real key
    // without a button, for which DeviceKeyCode gives 0.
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

// Splits at comma and space, trims spaces and drops empty items: "Left, Right" is cut at 4 and
// goes on at 6. Without a further separator end is the text's size, so start moves past it and the
// loop ends.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(", ", start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    while (!item.empty() && item.back() == ' ') item.pop_back();
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    if (!item.empty()) items.push_back(item);
    start = end + 2;
  }
  return items;
}

// The README's key table is what players read: every key it names must reach the
// device button (the code in brackets) it says, and the game's menu and power-up keys
// must sit on the buttons the game uses by default (0xC4 and 0xC3).
TEST(SdlKeysTest, TheReadmeKeyTableMatchesTheKeyMap) {
  std::ifstream readme(QUORL_SOURCE_DIR "/README.md");
  ASSERT_TRUE(readme.good());
  std::string line;
  bool inKeys = false;
  int checked = 0;
  bool menuRow = false;
  bool powerUpRow = false;
  bool powerRow = false;
  while (std::getline(readme, line)) {
    // Each second-level heading switches the flag, so only rows between "## Keys" and the next
    // such heading are read.
    if (line.rfind("## ", 0) == 0) inKeys = line == "## Keys";
    if (!inKeys || line.rfind("| ", 0) != 0 || line.rfind("| key ", 0) == 0) continue;
    const std::size_t bar = line.find(" | ");
    ASSERT_NE(bar, std::string::npos) << line;
    // Drops the leading bar and space. In "| F9 | ..." the separator is at 4, so the keys are the
    // two characters from 2 and the button text starts at 7.
    const std::vector<std::string> keys = SplitList(line.substr(2, bar - 2));
    const std::string button = line.substr(bar + 3);
    // The power row has no button code to compare. Its order counts: the first key suspends, the
    // second switches on.
    if (button.find("suspends") != std::string::npos) {
      ASSERT_EQ(keys.size(), 2u) << line;
      EXPECT_EQ(PowerKeyFlags(SdlKeyFromName(keys[0].c_str())), host::kPowerStateSuspend) << line;
      EXPECT_EQ(PowerKeyFlags(SdlKeyFromName(keys[1].c_str())), host::kPowerStateOn) << line;
      powerRow = true;
      continue;
    }
    const std::size_t open = button.find('(');
    const std::size_t close = button.find(')', open);
    // Letters, digits and the mouse name no single button.
    if (open == std::string::npos || close == std::string::npos || button.compare(open + 1, 2, "0x") != 0) continue;
    std::vector<std::uint32_t> codes;
    for (const std::string& code : SplitList(button.substr(open + 1, close - open - 1)))
      codes.push_back(static_cast<std::uint32_t>(std::stoul(code, nullptr, 16)));
    // A row gives either one code shared by all its keys or one code for each key in the same
    // order.
    ASSERT_TRUE(codes.size() == 1 || codes.size() == keys.size()) << line;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::int32_t key = SdlKeyFromName(keys[i].c_str());
      ASSERT_NE(key, 0) << "an SDL key name: " << keys[i];
      EXPECT_EQ(DeviceKeyCode(key), codes[codes.size() == 1 ? 0 : i]) << line;
      ++checked;
    }
    if (button.find("menu key") != std::string::npos) menuRow = codes == std::vector<std::uint32_t>{host::kKeyApp4};
    if (button.find("power-up key") != std::string::npos)
      powerUpRow = codes == std::vector<std::uint32_t>{host::kKeyApp3};
  }
  // Guards against a pass with nothing compared, as would happen if the heading or the row layout
  // changed.
  EXPECT_GE(checked, 14);
  EXPECT_TRUE(menuRow) << "the menu key's row names button 0xC4";
  EXPECT_TRUE(powerUpRow) << "the power-up key's row names button 0xC3";
  EXPECT_TRUE(powerRow);
}

}  // namespace
