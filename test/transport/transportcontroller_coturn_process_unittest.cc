// Two transport controllers of this process, relay-only through coturn on
// the far side of a router in namespaces the test makes: candidates go
// across by hand, DTLS connects both sides, and RTP-looking packets bypass
// DTLS in both directions as TURN ChannelData on the wire (tshark).

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/child_process.h"
#include "test/support/coturn_process.h"
#include "test/support/nat_network.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/test_ca.h"
#include "test/transport/controller_side.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/rtc_base/sslidentity.h"
#include "webrtc/rtc_base/sslstreamadapter.h"
#include "webrtc/rtc_base/thread.h"

namespace cricket {
namespace {

using kiv_test::NatNetwork;
using webrtc::KivGlobalConfig;

constexpr int kTurnPort = 3478;
// UDP only, no host or reflexive candidates, any-address networks.
constexpr uint32_t kRelayOnlyFlags = 0x414B | PORTALLOCATOR_DISABLE_ADAPTER_ENUMERATION;
// Connecting through a relay takes a few seconds on a loaded machine.
constexpr int kConnectMs = 30000;
constexpr int kPackets = 5;

// A relay-only side through coturn, on this thread.
std::unique_ptr<kiv_test::ControllerSide> RelaySide(const std::string& name, IceRole role) {
  auto side = std::make_unique<kiv_test::ControllerSide>(
      rtc::Thread::Current(), name, role,
      rtc::RTCCertificate::Create(rtc::SSLIdentity::Generate(name, rtc::KeyParams())));
  side->allocator()->set_flags(kRelayOnlyFlags);
  side->allocator()->set_step_delay(50);
  RelayServerConfig turn(RELAY_TURN);
  turn.ports.push_back(
      ProtocolAddress(rtc::SocketAddress(NatNetwork::kServerIp, kTurnPort), PROTO_UDP));
  turn.credentials = RelayCredentials("test", "secret");
  side->allocator()->SetConfiguration(ServerAddresses(), {turn}, 0, false);
  return side;
}

// The SRTP keys and salts (both directions) exported from |dtls|.
std::string SrtpKeys(DtlsTransportInternal* dtls) {
  uint8_t keys[60] = {0};
  EXPECT_TRUE(dtls->ExportKeyingMaterial("EXTRACTOR-dtls_srtp", nullptr, 0, false, keys,
                                         sizeof(keys)));
  return std::string(reinterpret_cast<char*>(keys), sizeof(keys));
}

class TransportControllerCoturnTest : public ::testing::Test {
 protected:
  ~TransportControllerCoturnTest() override {
    KivGlobalConfig::ice_flags = saved_ice_flags_;
    KivGlobalConfig::connect_to_which_rtc_ = saved_rtc_;
  }

  void SetUp() override {
    if (!net_.ok())
      GTEST_SKIP() << "no namespaces here: " << net_.error();
    if (kiv_test::RunCommand({"sh", "-c", "command -v turnserver >/dev/null"}) != 0)
      GTEST_SKIP() << "coturn (turnserver) is not installed";
    // Relay-only gathering; bit 1 set: coturn refuses the island call id.
    KivGlobalConfig::connect_to_which_rtc_ = 1;
    KivGlobalConfig::ice_flags = 3;
  }

  // Starts coturn (long-term credentials, user test:secret) and waits until
  // it serves.
  void StartCoturn() {
    coturn_ = kiv_test::StartCoturn(
        net_, dir_, {"--listening-port", std::to_string(kTurnPort), "--no-tls"});
    ASSERT_TRUE(coturn_) << "coturn did not start";
  }

  const int saved_ice_flags_ = KivGlobalConfig::ice_flags;
  const int saved_rtc_ = KivGlobalConfig::connect_to_which_rtc_;
  NatNetwork net_{false};
  kiv_test::ScopedTempDir dir_;
  std::unique_ptr<kiv_test::ChildProcess> coturn_;
};

TEST_F(TransportControllerCoturnTest, RelayOnlyControllersConnectWithDtlsAndCarrySrtp) {
  StartCoturn();
  std::unique_ptr<kiv_test::ControllerSide> side_a = RelaySide("a", ICEROLE_CONTROLLING);
  std::unique_ptr<kiv_test::ControllerSide> side_b = RelaySide("b", ICEROLE_CONTROLLED);
  kiv_test::ControllerSide& a = *side_a;
  kiv_test::ControllerSide& b = *side_b;
  ASSERT_NE(nullptr, a.dtls());
  ASSERT_NE(nullptr, b.dtls());
  std::string error;
  ASSERT_TRUE(kiv_test::ControllerSide::Negotiate(&a, &b, &error)) << error;

  ASSERT_TRUE(kiv_test::PumpUntil(
      [&] {
        EXPECT_TRUE(a.ForwardCandidates(&b));
        EXPECT_TRUE(b.ForwardCandidates(&a));
        return a.dtls_connected() && b.dtls_connected();
      },
      kConnectMs))
      << "DTLS states " << a.dtls()->dtls_state() << " / " << b.dtls()->dtls_state()
      << ", candidates " << a.gathered().size() << " / " << b.gathered().size();

  // Only relay candidates are signalled, all on coturn's address.
  for (const kiv_test::ControllerSide* side : {&a, &b}) {
    ASSERT_FALSE(side->gathered().empty());
    for (const Candidate& c : side->gathered()) {
      EXPECT_EQ(RELAY_PORT_TYPE, c.type()) << c.address().ToString();
      EXPECT_EQ(NatNetwork::kServerIp, c.address().ipaddr().ToString());
    }
  }
  // The answerer is the DTLS client; both agree on the suite and the keys.
  rtc::SSLRole role;
  ASSERT_TRUE(a.dtls()->GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_SERVER, role);
  ASSERT_TRUE(b.dtls()->GetSslRole(&role));
  EXPECT_EQ(rtc::SSL_CLIENT, role);
  int suite_a = 0, suite_b = 0;
  ASSERT_TRUE(a.dtls()->GetSrtpCryptoSuite(&suite_a));
  ASSERT_TRUE(b.dtls()->GetSrtpCryptoSuite(&suite_b));
  EXPECT_TRUE(suite_a == rtc::kSrtpAes128CmSha1_80 || suite_a == rtc::kSrtpAes128CmSha1_32)
      << suite_a;
  EXPECT_EQ(suite_a, suite_b);
  const std::string keys = SrtpKeys(a.dtls());
  EXPECT_EQ(keys, SrtpKeys(b.dtls()));
  EXPECT_NE(std::string(60, '\0'), keys);

  // tshark on the inside veth: the channel number of every ChannelData
  // message to or from coturn.
  kiv_test::ChildProcess tshark(
      {"env", "TMPDIR=" + dir_.path(), "tshark", "-i", "kivin", "-n", "-l", "-f",
       "udp port 3478", "-Y", "stun.channel", "-T", "fields", "-e", "stun.channel"},
      true);
  bool capturing = false;
  std::string line;
  while (tshark.started() && !capturing && tshark.ReadLine(&line, 30000))
    capturing = line.find("Capture started") != std::string::npos;

  // RTP-looking packets both ways around DTLS; the binding of a channel may
  // still be under way, so a side resends until the other has heard it.
  auto packet = [](char from, int n) {
    std::string p(40, from);
    p[0] = static_cast<char>(0x80);
    p[1] = static_cast<char>(n);
    return p;
  };
  for (int n = 0; n < kPackets; ++n) {
    for (kiv_test::ControllerSide* from : {&a, &b}) {
      kiv_test::ControllerSide* to = from == &a ? &b : &a;
      const std::string p = packet(from == &a ? 'a' : 'b', n);
      const size_t before = to->bypassed().size();
      ASSERT_TRUE(kiv_test::PumpUntil(
          [&] {
            EXPECT_EQ(static_cast<int>(p.size()),
                      from->dtls()->SendPacket(p.data(), p.size(), rtc::PacketOptions(),
                                               rtc::PF_SRTP_BYPASS));
            return kiv_test::PumpUntil([&] { return to->bypassed().size() > before; }, 100);
          },
          10000));
      EXPECT_EQ(p, to->bypassed().back());
    }
  }
  // A non-RTP packet is never sent around DTLS.
  const char dtls_record[] = {0x17, 0x01, 0x02};
  EXPECT_EQ(-1, a.dtls()->SendPacket(dtls_record, sizeof(dtls_record), rtc::PacketOptions(),
                                     rtc::PF_SRTP_BYPASS));

  if (!capturing) {
    std::cout << "[ SKIPPED ] the wire check: tshark is not installed or did not start\n";
    return;
  }
  // Once bound, both sides' packets travel as ChannelData: several messages
  // each way, every one with a channel number of the ChannelData range.
  for (kiv_test::ControllerSide* from : {&a, &b}) {
    for (int n = 0; n < kPackets; ++n) {
      const std::string p = packet('z', n);
      from->dtls()->SendPacket(p.data(), p.size(), rtc::PacketOptions(), rtc::PF_SRTP_BYPASS);
    }
  }
  kiv_test::PumpUntil([] { return false; }, 500);
  std::vector<std::string> channels;
  int wait_ms = 30000;
  while (tshark.ReadLine(&line, wait_ms)) {
    if (line.compare(0, 2, "0x") != 0)
      continue;  // tshark's own notices
    channels.push_back(line);
    wait_ms = 2000;
  }
  EXPECT_GE(channels.size(), 4u * kPackets);
  for (const std::string& channel : channels) {
    const unsigned long number = std::stoul(channel, nullptr, 16);
    EXPECT_TRUE(number >= 0x4000 && number <= 0x7FFF) << channel;
  }
}

}  // namespace
}  // namespace cricket
