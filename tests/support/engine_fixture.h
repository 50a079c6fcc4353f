// Starts the headless host with a chosen device and gives each test a clean engine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/display.h"
#include "engine/platform/shell.h"
#include "host/config.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

class EngineFixture : public ::testing::Test {
 protected:
  // Tests change the device before calling StartHost().
  host::HostConfig config;
  CTempDir temp;

  EngineFixture();
  ~EngineFixture() override;

  void StartHost();
  // A test application registered as the engine's application (not yet displayed).
  CTestApp* MakeApp();
  // A window as start-up makes it, without opening the display.
  void MakeWindow();
  // Delivers a message straight to the window procedure.
  std::intptr_t Send(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // Sets the virtual clock and runs one timer message.
  void TickAt(std::uint32_t ms);

  bool hostStarted = false;
};
