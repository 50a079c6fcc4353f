// Built into the game's program only: the screen table is filled before WinMain
// asks for the application object, without the engine knowing of screens.
#include "frontend/screen_table.h"

namespace {
struct CScreenInstaller {
  CScreenInstaller() { InstallScreens(); }
};
const CScreenInstaller gInstaller;
}  // namespace
