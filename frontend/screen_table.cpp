#include "frontend/screen_table.h"

#include "game/app/screen_switcher.h"

void InstallScreens() {
  ScreenHooks& hooks = InstalledScreenHooks();
  (void)hooks;
}
