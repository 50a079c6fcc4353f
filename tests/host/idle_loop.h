// An idle engine's frame loop on the real clock, for counting how often the main
// thread sleeps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "host/config.h"
#include "host/host.h"

// An idle engine on the real clock: a 1 ms timer and a frame whenever 30 ms have
// passed since the last one, the frame shown on the panel.
struct CIdleLoop {
  static constexpr std::uint32_t kFrameIntervalMs = 30;
  host::WindowHandle window = 0;
  std::uint32_t start = 0;
  std::uint32_t lastFrame = 0;
  long timerMessages = 0;
  long frames = 0;
  long countChecks = 0;
  long countMismatches = 0;

  // The tick count read at the same moment the timer starts counting.
  void StartTimer() {
    for (;;) {
      start = host::TickCount();
      ASSERT_TRUE(host::SetWindowTimer(window, 1, 1));
      if (host::TickCount() == start) break;
    }
    lastFrame = start;
  }

  // One message; a timer message is handled as the engine's frame tick is.
  host::Message Next() {
    const std::uint32_t before = host::TickCount();
    const long waitsBefore = host::testing::MainWaits().waits;
    host::Message message;
    EXPECT_TRUE(host::GetNextMessage(&message));
    // The thread slept only once every period up to then had its message.
    if (host::testing::MainWaits().waits != waitsBefore) {
      ++countChecks;
      if (timerMessages != static_cast<long>(before - start)) ++countMismatches;
    }
    if (message.message == host::kMsgTimer) {
      ++timerMessages;
      const std::uint32_t now = host::TickCount();
      if (static_cast<std::int32_t>(now - lastFrame) >= static_cast<std::int32_t>(kFrameIntervalMs)) {
        lastFrame = now;
        ++frames;
        host::PanelFrameDone();
      }
    }
    return message;
  }
};
