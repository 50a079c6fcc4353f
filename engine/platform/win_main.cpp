/*
 * Ties start-up, the message loop and shut-down together; a failed start returns its status
 * without calling EngineShutdown, because start-up has already released everything.
 */
#include "engine/platform/win_main.h"

#include "engine/platform/shell.h"

// The game core's factory of the one application object.
CApplication* CreateGameApp();

int WinMain(host::Handle instance, host::Handle previousInstance, const char16_t* commandLine, int showCommand) {
  (void)previousInstance;
  (void)commandLine;
  if (!EngineStart(instance, showCommand, CreateGameApp)) return Engine().exitStatus;
  int exitCode = kExitOk;
  while (EnginePumpOne(&exitCode)) {
  }
  EngineShutdown();
  return exitCode;
}
