/*
 * Stateless lookups from SDL key codes to device input: the back end's event handler asks
 * PowerKeyFlags first and turns to DeviceKeyCode only when that gives 0, so a key listed in both
 * would act as a power key alone.
 */
#include "host/sdl/sdl_keys.h"

#include <SDL.h>

#include "host/host.h"

namespace host::internal {

std::uint32_t DeviceKeyCode(std::int32_t sdlKey) {
  // SDL gives a letter key its lowercase code even with Shift held, so SDLK_c, 2 past SDLK_a,
  // becomes 0x43.
  if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return static_cast<std::uint32_t>(sdlKey - SDLK_a) + 0x41;
  if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return static_cast<std::uint32_t>(sdlKey - SDLK_0) + 0x30;
  switch (sdlKey) {
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_UP: return kKeyUp;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return kKeyReturn;
    case SDLK_BACKSPACE: return kKeyBack;
    case SDLK_TAB: return 0x09;
    // What a desktop player presses to pause or go back: the button of the game's menu key.
    case SDLK_ESCAPE: return kKeyApp4;
    case SDLK_SPACE: return 0x20;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return kKeyShift;
    case SDLK_PAGEUP: return kKeyPageUp;
    case SDLK_PAGEDOWN: return kKeyPageDown;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    case SDLK_LGUI: return 0x5B;
    case SDLK_RGUI: return 0x5C;
    // Keypad digits share the top row's codes. They are listed singly because SDL numbers KP_1 to
    // KP_9 before KP_0, so an offset from KP_0 would not work.
    case SDLK_KP_0: return 0x30;
    case SDLK_KP_1: return 0x31;
    case SDLK_KP_2: return 0x32;
    case SDLK_KP_3: return 0x33;
    case SDLK_KP_4: return 0x34;
    case SDLK_KP_5: return 0x35;
    case SDLK_KP_6: return 0x36;
    case SDLK_KP_7: return 0x37;
    case SDLK_KP_8: return 0x38;
    case SDLK_KP_9: return 0x39;
    case SDLK_F1: return kKeySoft1;
    case SDLK_F2: return kKeySoft2;
    case SDLK_F5: return 0x74;
    case SDLK_F6: return kKeyVolumeUp;
    case SDLK_F7: return kKeyVolumeDown;
    case SDLK_F8: return 0x77;
    case SDLK_F9: return kKeyApp1;
    case SDLK_F10: return kKeyApp2;
    case SDLK_F11: return kKeyApp3;
    case SDLK_F12: return kKeyApp4;
    default: return 0;  // F3 and F4 are the power keys, not device keys
  }
}

std::uint32_t PowerKeyFlags(std::int32_t sdlKey) {
  if (sdlKey == SDLK_F3) return kPowerStateSuspend;
  if (sdlKey == SDLK_F4) return kPowerStateOn;
  return 0;
}

// A name SDL does not know gives SDLK_UNKNOWN, which is 0, and both lookups above answer that with
// 0.
std::int32_t SdlKeyFromName(const char* name) { return SDL_GetKeyFromName(name); }

}  // namespace host::internal
