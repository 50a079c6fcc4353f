// The test application's factory: a CTestApp that prints what reaches it.
#include "support/test_app.h"

CApplication* CreateGameApp() {
  auto* app = new CTestApp();
  app->printEvents = true;
  return app;
}
