#include "test/media_transport/impaired/media_transport_impaired_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "gtest/gtest.h"

namespace kiv_test {
namespace {

// A UDP socket bound to 127.0.0.1 on a free port, closed with the object.
class LoopbackUdp {
 public:
  LoopbackUdp() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackUdp() { close(fd_); }
  int fd() const { return fd_; }
  int port() const { return port_; }

  void SendTo(int port, const std::string& data) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    sendto(fd_, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
  }
  // One datagram, or false when none came within `timeout_ms`.
  bool Receive(std::string* data, sockaddr_in* from, int timeout_ms) {
    pollfd readable = {fd_, POLLIN, 0};
    if (poll(&readable, 1, timeout_ms) != 1) return false;
    char buffer[2048];
    socklen_t length = sizeof(*from);
    const ssize_t got =
        recvfrom(fd_, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(from), &length);
    if (got < 0) return false;
    data->assign(buffer, static_cast<size_t>(got));
    return true;
  }

 private:
  const int fd_;
  int port_ = 0;
};

// The wrapper hands the relay its knobs and reads its counters back: a
// client's datagrams go through the relay to an echo server and back, lost
// and delayed both ways as asked, and the counters tell what happened.
TEST(ImpairedRelayTest, ImpairsBothWaysAndCountsWhatItCarried) {
  constexpr int kPackets = 200;
  constexpr double kDelayMs = 60;
  LoopbackUdp echo;
  std::thread echoing([&echo] {
    std::string data;
    sockaddr_in from = {};
    while (echo.Receive(&data, &from, 3000)) {
      if (data == "end") return;
      sendto(echo.fd(), data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from),
             sizeof(from));
    }
  });
  ImpairedRelay relay({"127.0.0.1", 0, "127.0.0.1:" + std::to_string(echo.port()), kDelayMs, 0.2, 11});
  ASSERT_TRUE(relay.started());

  LoopbackUdp client;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPackets; ++i) client.SendTo(relay.port(), "packet " + std::to_string(i));
  int echoed = 0;
  std::string data;
  sockaddr_in from = {};
  // Every echo arrives within twice the delay plus slack; the first one no
  // sooner than the delay of both ways.
  double first_ms = -1;
  while (client.Receive(&data, &from, 2000)) {
    if (first_ms < 0) {
      first_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
    }
    EXPECT_EQ(ntohs(from.sin_port), relay.port());
    ++echoed;
  }
  client.SendTo(echo.port(), "end");
  echoing.join();
  const ImpairedRelay::Counters counted = relay.Stop();

  ASSERT_TRUE(counted.ok);
  EXPECT_GE(first_ms, 2 * kDelayMs);
  EXPECT_EQ(counted.up.received, kPackets);
  EXPECT_EQ(counted.up.sent + counted.up.lost, kPackets);
  EXPECT_EQ(counted.down.received, counted.up.sent);
  EXPECT_EQ(counted.down.sent + counted.down.lost, counted.down.received);
  EXPECT_EQ(echoed, counted.down.sent);
  // 20 % each way: about 64 % come back; the seeded streams keep it far
  // from the edges.
  EXPECT_GT(counted.up.lost, 0);
  EXPECT_GT(counted.down.lost, 0);
  EXPECT_GT(echoed, kPackets * 45 / 100);
  EXPECT_LT(echoed, kPackets * 80 / 100);
}

}  // namespace
}  // namespace kiv_test
