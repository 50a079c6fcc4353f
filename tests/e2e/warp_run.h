// The real program started headless straight into a stage by one of its warp options,
// with a shot of the frame at five seconds: what the warp tests look at.
#pragma once

#include <string>
#include <vector>

#include "e2e/png_frame.h"
#include "support/process.h"
#include "support/temp_dir.h"

struct WarpPanel {
  const char* panel;
  int width, height;
};
// The smallest, a turned and the largest display.
inline constexpr WarpPanel kWarpPanels[] = {{"640x480", 640, 480}, {"240x320", 240, 320}, {"176x220", 176, 220}};

struct WarpShot {
  ProcessResult result;
  Frame frame;
  bool framed = false;  // the shot was written and read back
};

// Runs the program for 180 frames on the panel with the warp option and its values
// ("--warp", "1", "5"), in folders of its own.
inline WarpShot RunWarpShot(const char* panel, const std::vector<std::string>& warp) {
  CTempDir runtime;
  CTempDir data;
  CTempDir shots;
  CTempDir scriptDir;
  WarpShot shot;
  const std::string script = scriptDir.File("shots.txt");
  if (!WriteHostFile(script, "at 5000 shot warp\n")) return shot;
  std::vector<std::string> args = {QUORL_EXE,  "--headless", "--virtual-clock", "--frames", "180", "--panel",
                                   panel,      "--script",   script,            "--shots",  shots.Path()};
  args.insert(args.end(), warp.begin(), warp.end());
  shot.result = RunProgram(args,
                           {"XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_DATA_HOME=" + data.Path(),
                            "XDG_CONFIG_HOME=" + data.Path() + "/config", "SDL_AUDIODRIVER=dummy"},
                           120000);
  shot.framed = ReadFrame(shots.File("warp.png"), &shot.frame);
  return shot;
}
