#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/nat_network.h"
#include "test/support/pump_until.h"
#include "webrtc/p2p/base/basicpacketsocketfactory.h"
#include "webrtc/p2p/base/udpport.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
namespace {

using kiv_test::NatNetwork;

rtc::IPAddress Ip(const char* text) {
  rtc::IPAddress ip;
  rtc::IPFromString(text, &ip);
  return ip;
}

// coturn as the STUN server, on the far side of a router in namespaces.
class UDPPortNatTest : public ::testing::TestWithParam<bool>, public sigslot::has_slots<> {
 public:
  void OnComplete(Port*) { ++completes_; }
  void OnError(Port*) { ++errors_; }

 protected:
  int completes_ = 0;
  int errors_ = 0;
};

TEST_P(UDPPortNatTest, ServerReflexiveCandidateFromCoturn) {
  const bool masquerade = GetParam();
  NatNetwork net(masquerade);
  if (!net.ok())
    GTEST_SKIP() << "no namespaces with a NAT here: " << net.error();
  kiv_test::ChildProcess coturn(
      net.ServerCommand({"turnserver", "-n", "--stun-only", "--no-cli", "--no-tls", "--no-dtls",
                         "--listening-ip", NatNetwork::kServerIp, "--listening-port", "3478",
                         "--log-file", "stdout", "--simple-log"}),
      true);
  ASSERT_TRUE(coturn.started());
  std::string rest;
  ASSERT_TRUE(coturn.WaitForLine("", &rest, 10000));

  rtc::Network network("kivin", "inside", Ip("192.0.2.0"), 24, rtc::ADAPTER_TYPE_ETHERNET);
  rtc::BasicPacketSocketFactory factory;
  const rtc::SocketAddress server(NatNetwork::kServerIp, 3478);
  auto port = std::make_unique<UDPPort>(rtc::Thread::Current(), &factory, &network,
                                        Ip(NatNetwork::kInsideIp), 0, 0, "ufrag", "password", "",
                                        false);
  ASSERT_TRUE(port->Init());
  port->set_server_addresses({server});
  port->SignalPortComplete.connect(this, &UDPPortNatTest::OnComplete);
  port->SignalPortError.connect(this, &UDPPortNatTest::OnError);
  port->PrepareAddress();
  // coturn may still be opening its listener: the request retransmits.
  ASSERT_TRUE(kiv_test::PumpUntil([&] { return completes_ + errors_ > 0; }, 30000));
  EXPECT_EQ(1, completes_);
  const std::vector<Candidate>& candidates = port->Candidates();
  if (!masquerade) {
    // Without NAT the mapped address is the host candidate's own.
    EXPECT_EQ(1u, candidates.size());
    return;
  }
  ASSERT_EQ(2u, candidates.size());
  const Candidate& srflx = candidates[1];
  EXPECT_EQ(STUN_PORT_TYPE, srflx.type());
  EXPECT_EQ(Ip(NatNetwork::kRouterOutsideIp), srflx.address().ipaddr());
  EXPECT_EQ(candidates[0].address(), srflx.related_address());
  EXPECT_EQ(Ip(NatNetwork::kInsideIp), srflx.related_address().ipaddr());
  EXPECT_EQ("stun:198.51.100.2:3478", srflx.url());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutNat, UDPPortNatTest, ::testing::Values(true, false));

}  // namespace
}  // namespace cricket
