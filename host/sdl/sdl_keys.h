// The PC keyboard as the device's buttons. Besides the obvious ones:
//   F1, F2    soft keys (0x70, 0x71)        F6, F7    volume up, down (0x75, 0x76)
//   F9..F12   hardware buttons 0xC1..0xC4 (the game's menu and power-up keys)
//   F3        the device suspends           F4        the device wakes up
// Letters keep free for typing names, so none of these use them.
#pragma once

#include <cstdint>

namespace host::internal {

// SDL key code (SDL_Keycode) to the device's key code; 0 for keys the device lacks.
std::uint32_t DeviceKeyCode(std::int32_t sdlKey);
// The power transition a key stands for (kPowerStateSuspend, kPowerStateOn), or 0.
std::uint32_t PowerKeyFlags(std::int32_t sdlKey);
// SDL's key code for a key name such as "Left" or "F9" (for tests).
std::int32_t SdlKeyFromName(const char* name);

}  // namespace host::internal
