// One running copy per window class and title, across processes: a lock file says
// an instance runs, a Unix socket beside it carries the "front" request to it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "host/common/backend.h"

namespace host::internal {
namespace {

// Uses a file lock to decide which process is first, and a Unix socket to let later ones ask it to
// come to the front. FindOtherInstance either takes the lock and returns 0, or returns a made-up
// window handle for the process that holds it. The first process then calls ListenForInstances,
// which starts a thread running Serve; a later one passes its handle to AskToFront and waits for
// the reply. StopInstances ends the thread, removes the socket file and releases the locks. The
// shared tables are guarded by one mutex.
constexpr WindowHandle kFirstOtherInstance = 0x40000000;
constexpr WindowHandle kInstanceStep = 0x10;
// 50 tries with 20 ms after each failure give the first process about one second to open its
// socket.
constexpr int kConnectTries = 50;          // the first instance may still be starting
constexpr int kConnectPauseMs = 20;
constexpr int kReplyTimeoutMs = 1000;
constexpr char kFrontRequest[] = "front\n";
constexpr char kReply[] = "ok\n";

// listenFd is set only once the socket, the pipe and the address are ready, so a value of 0 or
// more means a listener was started.
struct CInstances {
  std::mutex mutex;
  std::map<std::string, int> heldLocks;  // lock path -> fd
  std::map<WindowHandle, std::string> others;  // handle -> socket path
  WindowHandle nextOther = kFirstOtherInstance;
  int listenFd = -1;
  int stopPipe[2] = {-1, -1};
  std::string listenPath;
  std::thread listener;
};

// Never deleted: destroying a std::thread that is still joinable would end the process.
CInstances& Instances() {
  static CInstances* instances = new CInstances();
  return *instances;
}

std::string RuntimeFolder(bool* shared) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  *shared = runtime == nullptr || runtime[0] != '/';
  return *shared ? std::string("/tmp") : std::string(runtime);
}

// The result becomes part of a file name, so separate processes must compute the same value, which
// std::hash does not promise. The 0x1F byte between the names keeps "ab" + "c" apart from "a" +
// "bc".
std::uint64_t NameHash(const std::u16string& className, const std::u16string& title) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  const std::string text = ToUtf8(className) + '\x1f' + ToUtf8(title);
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The final zero must fit too, so a path as long as sun_path is refused. Cutting it would name a
  // different socket.
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

int Connect(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads one short line, waiting at most timeoutMs.
std::string ReadLine(int fd, int timeoutMs) {
  std::string line;
  char c = 0;
  // The cap bounds what a peer that never sends a newline can make us collect. Reading byte by
  // byte takes nothing past the newline.
  while (line.size() < 32) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, timeoutMs) <= 0) break;
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) break;
    line.push_back(c);
    if (c == '\n') break;
  }
  return line;
}

// The kernel supplies the peer's user number, so the check does not rest on anything the client
// sends.
bool SameUser(int fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Runs on the listener thread and handles one client at a time until the stop pipe shows activity.
void Serve(int listenFd, int stopFd) {
  for (;;) {
    pollfd entries[2] = {{listenFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
    if (poll(entries, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Checked before accepting, so a stop request wins over a client that is waiting at the same
    // moment.
    if (entries[1].revents != 0) return;
    if ((entries[0].revents & POLLIN) == 0) continue;
    const int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    if (SameUser(client) && ReadLine(client, kReplyTimeoutMs) == kFrontRequest) {
      // Asked before the reply is sent, so a client that reads "ok" knows the request has been
      // passed on.
      RequestFront();
      (void)!write(client, kReply, sizeof kReply - 1);
    }
    close(client);
  }
}

}  // namespace

// Both processes must pass the same names to arrive at the same files. Either output may be null.
void InstancePaths(const std::u16string& className, const std::u16string& title, std::string* lockPath,
                   std::string* socketPath) {
  bool shared = false;
  const std::string folder = RuntimeFolder(&shared);
  char name[64];
  // /tmp is everybody's: the user's number keeps two users' games apart.
  if (shared) {
    std::snprintf(name, sizeof name, "quorl-%u-%016llx", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(NameHash(className, title)));
  } else {
    std::snprintf(name, sizeof name, "quorl-%016llx", static_cast<unsigned long long>(NameHash(className, title)));
  }
  if (lockPath != nullptr) *lockPath = folder + "/" + name + ".lock";
  if (socketPath != nullptr) *socketPath = folder + "/" + name + ".sock";
}

// Returns 0 when this process holds the lock, has just taken it, or cannot open the lock file.
// Otherwise the handle is new on each call, starting at 0x40000000 and then 0x40000010.
WindowHandle FindOtherInstance(const std::u16string& className, const std::u16string& title) {
  std::string lockPath;
  std::string socketPath;
  InstancePaths(className, title, &lockPath, &socketPath);
  CInstances& instances = Instances();
  {
    std::lock_guard<std::mutex> lock(instances.mutex);
    // flock belongs to an open file, not to a process: opening the path again would collide with
    // our own lock and look like another instance.
    if (instances.heldLocks.count(lockPath) > 0) return 0;
  }
  // O_CLOEXEC keeps the lock out of programs we start, which could otherwise hold it after we
  // exit. O_NOFOLLOW refuses a symbolic link in place of the lock file.
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // Without a lock file nothing can be told; run as the only instance.
    std::fprintf(stderr, "quorl: instance lock %s cannot be opened: %s\n", lockPath.c_str(), std::strerror(errno));
    return 0;
  }
  // Does not wait. The kernel drops the lock when its holder dies, so a leftover file does not
  // block the next start.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    std::lock_guard<std::mutex> lock(instances.mutex);
    instances.heldLocks[lockPath] = fd;  // held until shut-down
    return 0;
  }
  close(fd);
  std::lock_guard<std::mutex> lock(instances.mutex);
  const WindowHandle handle = instances.nextOther;
  instances.nextOther += kInstanceStep;
  instances.others[handle] = socketPath;
  return handle;
}

// Does nothing unless FindOtherInstance has taken the lock for the same names, or when a listener
// already exists.
void ListenForInstances(const std::u16string& className, const std::u16string& title) {
  std::string lockPath;
  std::string socketPath;
  InstancePaths(className, title, &lockPath, &socketPath);
  CInstances& instances = Instances();
  std::lock_guard<std::mutex> lock(instances.mutex);
  if (instances.heldLocks.count(lockPath) == 0 || instances.listenFd >= 0) return;
  sockaddr_un address;
  if (!FillAddress(socketPath, &address)) {
    std::fprintf(stderr, "quorl: instance socket path too long: %s\n", socketPath.c_str());
    return;
  }
  // Holding the lock means any socket file left there is from a run that died.
  unlink(socketPath.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // bind creates the socket file under the umask, so 0077 leaves it to its owner alone. The mask
  // is process-wide and is put back at once.
  const mode_t mask = umask(0077);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  umask(mask);
  // The pipe is made last; if it fails, stopPipe keeps its -1 values and a later call can try
  // again.
  if (!bound || listen(fd, 4) != 0 || pipe2(instances.stopPipe, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "quorl: instance socket %s: %s\n", socketPath.c_str(), std::strerror(errno));
    close(fd);
    if (bound) unlink(socketPath.c_str());
    return;
  }
  instances.listenFd = fd;
  instances.listenPath = socketPath;
  instances.listener = std::thread(Serve, fd, instances.stopPipe[0]);
}

bool IsOtherInstance(WindowHandle window) {
  CInstances& instances = Instances();
  std::lock_guard<std::mutex> lock(instances.mutex);
  return instances.others.count(window) > 0;
}

bool AskToFront(WindowHandle window) {
  std::string socketPath;
  {
    CInstances& instances = Instances();
    std::lock_guard<std::mutex> lock(instances.mutex);
    auto it = instances.others.find(window);
    if (it == instances.others.end()) return false;
    // The path is copied so that the connection tries, which may sleep for about a second, run
    // without the mutex.
    socketPath = it->second;
  }
  int fd = -1;
  for (int attempt = 0; attempt < kConnectTries && fd < 0; ++attempt) {
    fd = Connect(socketPath);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPauseMs));
  }
  if (fd < 0) return false;
  const bool sent = write(fd, kFrontRequest, sizeof kFrontRequest - 1) == static_cast<ssize_t>(sizeof kFrontRequest - 1);
  // True needs the whole reply line; a timeout or a closed connection gives a different string.
  const bool answered = sent && ReadLine(fd, kReplyTimeoutMs) == kReply;
  close(fd);
  return answered;
}

void StopInstances() {
  CInstances& instances = Instances();
  std::thread listener;
  {
    std::lock_guard<std::mutex> lock(instances.mutex);
    // One byte in the pipe wakes Serve from its endless poll.
    if (instances.stopPipe[1] >= 0) (void)!write(instances.stopPipe[1], "x", 1);
    // Moved out so that the join runs without the mutex. A second call finds an empty thread and
    // skips the join.
    listener = std::move(instances.listener);
  }
  if (listener.joinable()) listener.join();
  std::lock_guard<std::mutex> lock(instances.mutex);
  // The descriptors are closed after the join: closed earlier, their numbers could be reused while
  // Serve still polls them. The socket file goes before the locks are released, so a new instance
  // cannot lose the socket it has just made.
  if (instances.listenFd >= 0) {
    close(instances.listenFd);
    unlink(instances.listenPath.c_str());
  }
  for (int& end : instances.stopPipe) {
    if (end >= 0) close(end);
    end = -1;
  }
  instances.listenFd = -1;
  instances.listenPath.clear();
  // The lock files stay: removing one another process has open would split the lock.
  for (auto& [path, fd] : instances.heldLocks) close(fd);
  instances.heldLocks.clear();
  instances.others.clear();
}

}  // namespace host::internal
