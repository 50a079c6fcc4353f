// The SDL back end for real: a window on the X server, keys and a click sent
// through it, and a clean end. ./check runs every test inside Xvfb.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/process.h"
#include "support/temp_dir.h"

namespace {

// The window tests share the X server's focus and keyboard: one at a time, across the
// test processes ctest runs side by side.
class CXServerLock {
 public:
  CXServerLock() : fd_(open("/tmp/quorl-e2e-x-server.lock", O_RDWR | O_CREAT, 0666)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~CXServerLock() {
    if (fd_ >= 0) close(fd_);
  }
  CXServerLock(const CXServerLock&) = delete;
  CXServerLock& operator=(const CXServerLock&) = delete;

 private:
  int fd_;
};

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

template <typename Predicate>
bool WaitFor(Predicate predicate, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return predicate();
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(SdlWindow, KeysAndClicksArriveAndClosingEndsWithExitCodeZero) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0' || !HaveXdotool()) {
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
  const std::string window = Trimmed(ReadHostFile(idFile).substr(0, ReadHostFile(idFile).find('\n')));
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
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0' || !HaveXdotool() || std::system("command -v xprop >/dev/null 2>&1") != 0) {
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
  const std::string window = Trimmed(ReadHostFile(idFile).substr(0, ReadHostFile(idFile).find('\n')));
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
