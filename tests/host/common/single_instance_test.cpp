/*
 * Checks that a second copy of a program finds the first one and asks it to come forward. A window
 * class and title together give a lock file and a socket path: whoever holds the lock is the first
 * instance, and others send "front" to its socket and wait for "ok". One test stays inside the
 * process, one plays the second instance against the host, and one plays the first instance on a
 * thread.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "host/host.h"
#include "host/host_fixture.h"

namespace {

class SingleInstanceTest : public CHostTest {};

// The struct starts zeroed and at most its size less one is copied, so the path always ends in a
// zero. A longer path would be cut.
sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// Reads one byte at a time up to the line end. It gives up after 2 seconds of silence, at 16
// characters or when the other side closes, and returns what it has, so a test fails instead of
// hanging.
std::string ReadReply(int fd) {
  std::string reply;
  char c = 0;
  pollfd entry{fd, POLLIN, 0};
  while (reply.size() < 16 && poll(&entry, 1, 2000) > 0 && read(fd, &c, 1) == 1) {
    reply.push_back(c);
    if (c == '\n') break;
  }
  return reply;
}

TEST_F(SingleInstanceTest, InProcessTheLiveWindowIsFound) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(host::FindTopWindow(u"TestClass", u"Test"), 0u);  // and the lock is now ours
  const host::WindowHandle window = MakeWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(host::FindTopWindow(u"TestClass", u"Test"), window);
  // The class alone is not enough; the title has to match too.
  EXPECT_EQ(host::FindTopWindow(u"TestClass", u"Other title"), 0u);
  // The lowest bit set on top of the handle must not keep the window from being found.
  EXPECT_TRUE(host::BringToFront(window | 1u));
  EXPECT_EQ(host::testing::Recorded().broughtToFront, 1);
  host::DestroyTopWindow(window);
  EXPECT_EQ(host::FindTopWindow(u"TestClass", u"Test"), 0u);
}

TEST_F(SingleInstanceTest, FirstInstanceAnswersAFrontRequest) {
  ASSERT_TRUE(Start());
  ASSERT_EQ(host::FindTopWindow(u"TestClass", u"Test"), 0u);
  const host::WindowHandle window = MakeWindow();
  std::string lockPath;
  std::string socketPath;
  host::testing::InstancePaths(u"TestClass", u"Test", &lockPath, &socketPath);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(lockPath.rfind(temp_ + "/run/", 0), 0u);

  // Another process would fail to take the lock: a second open file does too.
  const int lock = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  // A flock lock belongs to the open file, not to the process, so this second open is refused as
  // another process would be.
  EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0);
  close(lock);

  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = Address(socketPath);
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(write(fd, "front\n", 6), 6);
  // The answer comes while this thread is blocked here, so it cannot depend on the message loop
  // running.
  EXPECT_EQ(ReadReply(fd), "ok\n");
  close(fd);

  // Gives GetNextMessage() something to return; the waiting front request is carried out by the
  // time it does.
  host::PostToWindow(window, 0x400, 0, 0);
  host::Message message;
  ASSERT_TRUE(host::GetNextMessage(&message));
  EXPECT_EQ(host::testing::Recorded().broughtToFront, 1);
}

TEST_F(SingleInstanceTest, SecondInstanceFindsTheFirstAndAsksItToTheFront) {
  ASSERT_TRUE(Start());
  std::string lockPath;
  std::string socketPath;
  host::testing::InstancePaths(u"Harvaki_Engine_Window", u"Harvaki Engine 2.5", &lockPath, &socketPath);
  // Plays the first instance: holds the lock and listens.
  const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Held before FindTopWindow() runs, which would otherwise take the lock itself and report no
  // other instance.
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = Address(socketPath);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the search, so a connection can queue up even if the thread has not
  // reached accept().
  ASSERT_EQ(listen(listener, 1), 0);
  std::string request;
  std::thread first([&] {
    const int client = accept(listener, nullptr, nullptr);
    request = ReadReply(client);
    (void)!write(client, "ok\n", 3);
    close(client);
  });

  const host::WindowHandle other = host::FindTopWindow(u"Harvaki_Engine_Window", u"Harvaki Engine 2.5");
  EXPECT_NE(other, 0u);
  EXPECT_TRUE(host::BringToFront(other | 1u));
  // The thread writes request, so it may be read only after the join.
  first.join();
  EXPECT_EQ(request, "front\n");
  EXPECT_FALSE(host::BringToFront(0x1234));
  close(listener);
  close(lock);
}

}  // namespace
