#include "webrtc/p2p/base/relayport.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"

namespace cricket {
namespace {

// What a relay port does before it talks to any server.
class RelayPortTest : public ::testing::Test {
 protected:
  RelayPortTest()
      : network_("lo", "loopback", rtc::IPAddress(INADDR_LOOPBACK), 8),
        port_(rtc::Thread::Current(), &factory_, &network_, rtc::IPAddress(INADDR_LOOPBACK), 0, 0,
              "ufrag", "password") {}

  rtc::Network network_;
  rtc::BasicPacketSocketFactory factory_;
  RelayPort port_;
};

// Behind an HTTPS proxy a pseudo-TLS server is tried first.
TEST_F(RelayPortTest, ServerOrderFollowsTheProxy) {
  const ProtocolAddress udp(rtc::SocketAddress("127.0.0.1", 3478), PROTO_UDP);
  const ProtocolAddress ssltcp(rtc::SocketAddress("127.0.0.1", 443), PROTO_SSLTCP);
  struct Case {
    const char* name;
    rtc::ProxyType proxy;
    ProtocolAddress first;
  };
  const Case cases[] = {
      {"no proxy", rtc::PROXY_NONE, udp},
      {"SOCKS5", rtc::PROXY_SOCKS5, udp},
      {"HTTPS", rtc::PROXY_HTTPS, ssltcp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RelayPort port(rtc::Thread::Current(), &factory_, &network_, rtc::IPAddress(INADDR_LOOPBACK),
                   0, 0, "ufrag", "password");
    rtc::ProxyInfo proxy;
    proxy.type = c.proxy;
    port.set_proxy(proxy);
    port.AddServerAddress(udp);
    port.AddServerAddress(ssltcp);
    ASSERT_NE(nullptr, port.ServerAddress(1));
    EXPECT_EQ(c.first, *port.ServerAddress(0));
    EXPECT_EQ(nullptr, port.ServerAddress(2));
  }
}

TEST_F(RelayPortTest, RedundantExternalAddressIsDropped) {
  kiv_test::CapturingLogSink log;
  const rtc::SocketAddress address("127.0.0.1", 3478);
  port_.AddExternalAddress(ProtocolAddress(address, PROTO_UDP));
  port_.AddExternalAddress(ProtocolAddress(address, PROTO_UDP));
  EXPECT_EQ(1, log.Count("Redundant relay address: udp @ "));
  port_.AddExternalAddress(ProtocolAddress(address, PROTO_TCP));
  EXPECT_EQ(1, log.Count("Redundant relay address: "));
}

// Before its first allocation the port has no candidate to pair from.
TEST_F(RelayPortTest, MakesNoConnectionBeforeItHasACandidate) {
  Candidate remote;
  remote.set_type(LOCAL_PORT_TYPE);
  remote.set_protocol("udp");
  remote.set_address(rtc::SocketAddress("127.0.0.1", 5000));
  remote.set_component(1);
  EXPECT_EQ(nullptr, port_.CreateConnection(remote, PortInterface::ORIGIN_MESSAGE));
}

}  // namespace
}  // namespace cricket
