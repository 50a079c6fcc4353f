/*
 * Prepares a headless, virtual-clock configuration in the constructor, which a test may alter
 * until StartHost passes it to the host. MakeApp and MakeWindow then register their results in the
 * engine's global state, where Send and the destructor look them up. Teardown keeps an order: the
 * watcher thread stops before the application is deleted, and the host shuts down last, if it
 * started.
 */
#include "support/engine_fixture.h"

#include <cstdlib>

EngineFixture::EngineFixture() {
  config.backend = host::BackendKind::kHeadless;
  config.virtualClock = true;
  config.seedGiven = true;
  config.registryPath = temp.File("registry.txt");
  // Saves and instance locks stay inside this test's own folder.
  setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", temp.Path().c_str(), 1);
}

EngineFixture::~EngineFixture() {
  StopWatcherThread();
  CApplication* app = Engine().application;
  DeleteApplication(app);
  ResetDisplayState();
  ResetEngineState();
  if (hostStarted) host::Shutdown();
}

void EngineFixture::StartHost() {
  ResetEngineState();
  ResetDisplayState();
  ASSERT_TRUE(host::Startup(config));
  // Reached only after a successful start-up, since a failing ASSERT_TRUE returns first.
  hostStarted = true;
}

CTestApp* EngineFixture::MakeApp() {
  auto* app = new CTestApp();
  Engine().application = app;
  return app;
}

void EngineFixture::MakeWindow() {
  host::WindowClassInfo info;
  info.procedure = WindowProc;
  info.className = u"TestClass";
  host::RegisterWindowClass(info);
  Engine().mainWindow = host::CreateTopWindow(u"TestClass", u"Test", host::kStyleVisible);
  ASSERT_NE(Engine().mainWindow, 0u);
}

std::intptr_t EngineFixture::Send(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  return WindowProc(Engine().mainWindow, message, wParam, lParam);
}

void EngineFixture::TickAt(std::uint32_t ms) {
  host::testing::SetTickCount(ms);
  FrameTick();
}
