#include "host/headless/end_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "host/common/backend.h"

namespace host::internal {
namespace {

// Written by the signal handler: the only thing a handler may safely do.
int gSignalPipe[2] = {-1, -1};
struct sigaction gOldTerm;
struct sigaction gOldInt;

constexpr char kEnd = 'e';
constexpr char kStop = 's';

void OnEndSignal(int number) {
  const int saved = errno;
  (void)!write(gSignalPipe[1], &kEnd, 1);
  // The next one is not caught: a run that hangs in its shut-down can still be ended.
  signal(number, SIG_DFL);
  errno = saved;
}

void Watch(int readFd) {
  for (;;) {
    pollfd entry{readFd, POLLIN, 0};
    if (poll(&entry, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    char what = 0;
    const ssize_t n = read(readFd, &what, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || what == kStop) return;
    PostToMain(kMsgClose, 0, 0);
  }
}

}  // namespace

bool CEndSignalWatch::Start() {
  if (running_) return true;
  if (pipe2(gSignalPipe, O_CLOEXEC) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, &gOldTerm);
  sigaction(SIGINT, &action, &gOldInt);
  watcher_ = std::thread(Watch, gSignalPipe[0]);
  running_ = true;
  return true;
}

void CEndSignalWatch::Stop() {
  if (!running_) return;
  sigaction(SIGTERM, &gOldTerm, nullptr);
  sigaction(SIGINT, &gOldInt, nullptr);
  (void)!write(gSignalPipe[1], &kStop, 1);
  watcher_.join();
  close(gSignalPipe[0]);
  close(gSignalPipe[1]);
  gSignalPipe[0] = gSignalPipe[1] = -1;
  running_ = false;
}

}  // namespace host::internal
