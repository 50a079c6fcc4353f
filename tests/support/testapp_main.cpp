// The test application's factory: a CTestApp that prints what reaches it.
#include "host/config.h"
#include "support/test_app.h"

CApplication* CreateGameApp() {
  auto* app = new CTestApp();
  app->printEvents = true;
  return app;
}

// The test program carries no resources: the engine's default class and title stay.
host::ProgramResources ProgramResourceSection() { return host::ProgramResources(); }
