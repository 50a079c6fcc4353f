// The SDL back end for real: a window on the X server, keys and a click sent
// through it, and a clean end. ./check runs every test inside Xvfb.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/x_window.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace {

TEST(SdlWindow, KeysAndClicksArriveAndClosingEndsWithExitCodeZero) {
  if (!HaveDisplay() || !HaveCommand("xdotool")) {
    GTEST_SKIP() << "needs an X server and xdotool (./check provides both)";
  }
  CXServerLock xServer;
  CTempDir runtime;
  CTempDir data;
  // No sound card here: the program must run silent when no audio device opens.
  CProcess app({QUORL_TESTAPP_EXE, "--scale", "1"},
               {"XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_DATA_HOME=" + data.Path(),
                "XDG_CONFIG_HOME=" + data.Path() + "/config"});
  ASSERT_TRUE(app.Started());
  ASSERT_TRUE(WaitFor([&] { return app.OutputSoFar().find("started") != std::string::npos; }, 20000))
      << app.OutputSoFar();

  const std::string idFile = runtime.File("window-id");
  const std::string search = "xdotool search --sync --onlyvisible --name 'Harvaki Engine' > " + idFile;
  ASSERT_EQ(std::system(search.c_str()), 0);
  const std::string window = FirstLine(ReadHostFile(idFile));
  ASSERT_FALSE(window.empty());

  ASSERT_EQ(std::system(("xdotool windowfocus --sync " + window).c_str()), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(std::system("xdotool key Left"), 0);
  EXPECT_TRUE(WaitFor([&] { return app.OutputSoFar().find("screen key 1 down") != std::string::npos; }, 10000))
      << app.OutputSoFar();

  // A focus gained just now locks Select once; its release clears the lock.
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(std::system("xdotool key Return"), 0);
  EXPECT_TRUE(WaitFor([&] { return app.OutputSoFar().find("screen key 5 down") != std::string::npos; }, 10000))
      << app.OutputSoFar();

  ASSERT_EQ(std::system(("xdotool mousemove --window " + window + " 100 50 click 1").c_str()), 0);
  EXPECT_TRUE(WaitFor([&] { return app.OutputSoFar().find("screen pointer 100 50 1") != std::string::npos; }, 10000))
      << app.OutputSoFar();
  EXPECT_TRUE(WaitFor([&] { return app.OutputSoFar().find("screen pointer 100 50 2") != std::string::npos; }, 10000))
      << app.OutputSoFar();

  // SDL turns the end signal into a quit request, as the window's close button does.
  app.Signal(SIGTERM);
  ProcessResult result = app.Wait(20000);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("destroyed"), std::string::npos);
}

// A desktop player meets the game's window by its title "Quorl" and its icon, both
// from the program's own resources (string table 103, icon 101).
TEST(SdlWindow, TheGamesWindowIsTitledQuorlAndHasItsIcon) {
  if (!HaveDisplay() || !HaveCommand("xdotool") || !HaveCommand("xprop")) {
    GTEST_SKIP() << "needs an X server, xdotool and xprop (./check provides them)";
  }
  CXServerLock xServer;
  CTempDir runtime;
  CTempDir data;
  CProcess game({QUORL_EXE, "--scale", "1", "--frames", "100000"},
                {"XDG_RUNTIME_DIR=" + runtime.Path(), "XDG_DATA_HOME=" + data.Path(),
                 "XDG_CONFIG_HOME=" + data.Path() + "/config", "SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(game.Started());
  const std::string idFile = runtime.File("window-id");
  const std::string search = "timeout 20 xdotool search --sync --onlyvisible --name '^Quorl$' > " + idFile;
  const int found = std::system(search.c_str());
  const std::string window = FirstLine(ReadHostFile(idFile));
  std::string icon;
  if (found == 0 && !window.empty()) {
    const std::string iconFile = runtime.File("icon");
    std::system(("xprop -id " + window + " _NET_WM_ICON > " + iconFile).c_str());
    icon = ReadHostFile(iconFile);
  }
  game.Signal(SIGTERM);
  ProcessResult result = game.Wait(20000);
  ASSERT_EQ(found, 0) << "no window titled Quorl: " << result.err;
  EXPECT_NE(icon.find("Icon (64 x 64)"), std::string::npos) << icon.substr(0, 200);
  EXPECT_EQ(result.err.find("icon"), std::string::npos) << result.err;
}

}  // namespace
