/*
 * Exercises how the packet socket factory picks a port and what it refuses to create. The table
 * test hands BindSocket a socket whose binds are simulated, so the order of ports and the returned
 * error can be checked without depending on what is free on the machine. The other tests create
 * real sockets, mostly on the loopback address, and read back their state and ports. Those pass
 * port 0 with the range 0..0, so that the system picks a free port.
 */
#include "webrtc/p2p/base/basicpacketsocketfactory.h"

#include <memory>
#include <set>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/rtc_base/thread.h"

namespace rtc {
namespace {

// A socket whose binds to the ports in |busy| fail; records every port tried.
class BindRecorder : public AsyncSocketAdapter {
 public:
  BindRecorder(AsyncSocket* socket, std::set<int> busy)
      : AsyncSocketAdapter(socket), busy_(std::move(busy)) {}
  int Bind(const SocketAddress& address) override {
    // Recorded before the busy check, so that failed attempts show up in the list as well.
    tried.push_back(address.port());
    if (busy_.count(address.port())) {
      SetError(EADDRINUSE);
      // The size already counts this attempt, so three failures in a row return -3, -4 and -5.
      // None of them equals the -1 expected of a range in which no port is tried.
      return -2 - static_cast<int>(tried.size());  // Tells the failures apart.
    }
    return 0;
  }
  std::vector<int> tried;

 private:
  std::set<int> busy_;
};

TEST(BasicPacketSocketFactoryTest, BindsInThePortRange) {
  struct Case {
    const char* name;
    uint16_t min_port, max_port;
    std::set<int> busy;
    int result;
    std::vector<int> tried;
  };
  // The address passed in carries port 1234, and only the 0..0 row may use it; with a real range
  // that port has to be ignored. Each row ends at the first port that binds, so the later ports of
  // the range must be absent from its list.
  const Case cases[] = {
      {"0..0: the address's own port", 0, 0, {}, 0, {1234}},
      {"5000..4999: untried", 5000, 4999, {}, -1, {}},
      {"5000..5002: the first", 5000, 5002, {}, 0, {5000}},
      {"5000 busy: 5001", 5000, 5002, {5000}, 0, {5000, 5001}},
      {"all busy: the last error", 5000, 5002, {5000, 5001, 5002}, -5, {5000, 5001, 5002}},
      {"one-port range", 5000, 5000, {}, 0, {5000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A real socket is wrapped, but the overridden Bind does not forward to it, so ports 5000 to
    // 5002 may be in use on the machine.
    BindRecorder socket(Thread::Current()->socketserver()->CreateAsyncSocket(AF_INET, SOCK_DGRAM),
                        c.busy);
    EXPECT_EQ(c.result, BasicPacketSocketFactory::BindSocket(
                            &socket, SocketAddress("127.0.0.1", 1234), c.min_port, c.max_port));
    EXPECT_EQ(c.tried, socket.tried);
  }
}

// A port another socket holds counts as busy: a range's first port is not
// shared with it (two calls would then split one port's datagrams).
TEST(BasicPacketSocketFactoryTest, PortRangeSkipsAUdpPortInUse) {
  BasicPacketSocketFactory factory;
  std::unique_ptr<AsyncPacketSocket> holder(
      factory.CreateUdpSocket(SocketAddress("127.0.0.1", 0), 0, 0));
  ASSERT_TRUE(holder);
  // The system chose this port, and it stays taken only while `holder` is alive.
  const uint16_t taken = static_cast<uint16_t>(holder->GetLocalAddress().port());
  // The range begins on the taken port, so the first attempt must fail. The 20 ports after it
  // leave room for some that other programs hold.
  std::unique_ptr<AsyncPacketSocket> next(factory.CreateUdpSocket(
      SocketAddress("127.0.0.1", 0), taken, static_cast<uint16_t>(taken + 20)));
  ASSERT_TRUE(next);
  EXPECT_GT(next->GetLocalAddress().port(), taken);
}

TEST(BasicPacketSocketFactoryTest, MakesUdpAndListeningTcpSockets) {
  BasicPacketSocketFactory factory;
  std::unique_ptr<AsyncPacketSocket> udp(
      factory.CreateUdpSocket(SocketAddress("127.0.0.1", 0), 0, 0));
  ASSERT_TRUE(udp);
  EXPECT_EQ(AsyncPacketSocket::STATE_BOUND, udp->GetState());
  EXPECT_NE(0, udp->GetLocalAddress().port());

  // Each of these option sets must still give a listening socket; the TLS option is refused in the
  // next test.
  const int options[] = {0, PacketSocketFactory::OPT_SSLTCP, PacketSocketFactory::OPT_STUN};
  for (int opts : options) {
    SCOPED_TRACE(opts);
    std::unique_ptr<AsyncPacketSocket> tcp(
        factory.CreateServerTcpSocket(SocketAddress("127.0.0.1", 0), 0, 0, opts));
    ASSERT_TRUE(tcp);
    EXPECT_EQ(AsyncPacketSocket::STATE_BOUND, tcp->GetState());
  }
}

TEST(BasicPacketSocketFactoryTest, RefusesTlsServersAndUnbindableAddresses) {
  // The sink has to exist before the calls whose log lines it is asked about.
  kiv_test::CapturingLogSink log;
  BasicPacketSocketFactory factory;
  EXPECT_FALSE(factory.CreateServerTcpSocket(SocketAddress("127.0.0.1", 0), 0, 0,
                                             PacketSocketFactory::OPT_TLS));
  EXPECT_EQ(1, log.CountExact("TLS support currently is not available."));

  // 192.0.2.1 (documentation range) is no address of this machine.
  EXPECT_FALSE(factory.CreateUdpSocket(SocketAddress("192.0.2.1", 0), 0, 0));
  EXPECT_TRUE(log.Contains("UDP bind failed with error "));
  EXPECT_FALSE(factory.CreateServerTcpSocket(SocketAddress("192.0.2.1", 0), 0, 0, 0));
  EXPECT_TRUE(log.Contains("TCP bind failed with error "));
  EXPECT_FALSE(factory.CreateClientTcpSocket(SocketAddress("192.0.2.1", 0),
                                             SocketAddress("127.0.0.1", 9), ProxyInfo(), "", 0));
}

TEST(BasicPacketSocketFactoryTest, ClientSocketFromTheAnyAddressStillConnects) {
  BasicPacketSocketFactory factory;
  std::unique_ptr<AsyncPacketSocket> server(
      factory.CreateServerTcpSocket(SocketAddress("127.0.0.1", 0), 0, 0, 0));
  ASSERT_TRUE(server);
  // Nothing in this test runs a message loop, so it checks the remote address known right after
  // creation, not a finished handshake.
  std::unique_ptr<AsyncPacketSocket> client(factory.CreateClientTcpSocket(
      SocketAddress("0.0.0.0", 0), server->GetLocalAddress(), ProxyInfo(), "", 0));
  ASSERT_TRUE(client);
  EXPECT_EQ(server->GetLocalAddress(), client->GetRemoteAddress());
}

}  // namespace
}  // namespace rtc
