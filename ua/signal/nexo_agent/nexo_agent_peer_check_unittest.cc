#include "ua/signal/nexo_agent/nexo_agent_peer_check.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"

namespace {

AgentEndpoint Local(int fd) {
  sockaddr_in address = {};
  socklen_t length = sizeof(address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

AgentEndpoint Remote(int fd) {
  sockaddr_in address = {};
  socklen_t length = sizeof(address);
  getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return {ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

class Loopback {
 public:
  Loopback() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 2);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    address_ = address;
  }
  ~Loopback() { close(listener_); }
  int Connect() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    connect(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
    return fd;
  }
  int Accept() { return accept(listener_, nullptr, nullptr); }
  int listener() const { return listener_; }

 private:
  int listener_;
  sockaddr_in address_;
};

TEST(AgentPeerCheckTest, PeerHeldByThisProcessAndNotByAnother) {
  Loopback loopback;
  const int client = loopback.Connect();
  const int server = loopback.Accept();
  std::string reason;
  // Each end sees the other held by this process.
  EXPECT_TRUE(IsConnectionPeerHeldBy(Local(server), Remote(server), getpid(), &reason))
      << reason;
  EXPECT_TRUE(IsConnectionPeerHeldBy(Local(client), Remote(client), getpid(), &reason))
      << reason;
  const pid_t other = fork();
  if (other == 0) {
    pause();
    _exit(0);
  }
  EXPECT_FALSE(IsConnectionPeerHeldBy(Local(server), Remote(server), getppid(), &reason));
  EXPECT_FALSE(IsConnectionPeerHeldBy(Local(server), Remote(server), 0, &reason));
  kill(other, SIGKILL);
  waitpid(other, nullptr, 0);
  close(client);
  close(server);
}

TEST(AgentPeerCheckTest, PeerInAChildProcessIsFoundThere) {
  Loopback loopback;
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  if (child == 0) {
    const int fd = loopback.Connect();
    close(loopback.listener());  // Only the test process listens.
    char byte = 1;
    write(ready[1], &byte, 1);
    pause();
    close(fd);
    _exit(0);
  }
  char byte;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  const int server = loopback.Accept();
  std::string reason;
  EXPECT_TRUE(IsConnectionPeerHeldBy(Local(server), Remote(server), child, &reason)) << reason;
  EXPECT_FALSE(IsConnectionPeerHeldBy(Local(server), Remote(server), getpid(), &reason));
  // Before the accept the listener answers for the peer.
  const int unaccepted_client = loopback.Connect();
  EXPECT_TRUE(IsConnectionPeerHeldBy(Local(unaccepted_client), Remote(unaccepted_client),
                                     getpid(), &reason))
      << reason;
  EXPECT_FALSE(IsConnectionPeerHeldBy(Local(unaccepted_client), Remote(unaccepted_client),
                                      child, &reason));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(server);
  close(unaccepted_client);
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
