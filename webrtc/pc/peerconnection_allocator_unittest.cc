/*
 * Checks what ConfigurePortAllocator_n leaves in a real BasicPortAllocator built over a fake
 * network manager. Connect mode, field trials and log capture are scoped objects, set up before
 * the call they are to influence. The tests then read flags, filter, delay and servers back from
 * the allocator. Expected flags are mostly written as whole numbers, so an extra bit fails a test
 * just as a missing one does.
 */
#include "webrtc/pc/peerconnection_allocator.h"

#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_field_trials.h"
#include "webrtc/p2p/client/basicportallocator.h"
#include "webrtc/p2p/client/fake_network_manager.h"
#include "webrtc/pc/scopedconnectmode.h"

namespace webrtc {
namespace {

class PortAllocatorSetupTest : public testing::Test {
 protected:
  // Declared before the allocator, which holds a pointer to it, so that it is destroyed after the
  // allocator.
  rtc::FakeNetworkManager network_manager_;
  cricket::BasicPortAllocator allocator_{&network_manager_, nullptr};
};

// Each expected value holds 0x400 for disabled adapter enumeration, 0x100 for the shared socket
// and 0x4000 for IPv6 on Wi-Fi. Mode 1 adds 0x0B, the UDP, STUN and TCP disable bits. Setting
// disable_ipv6 removes only 0x40, so 0x4540 becomes 0x4500 and the Wi-Fi bit stays.
TEST_F(PortAllocatorSetupTest, FlagsFollowConnectModeAndIPv6Settings) {
  struct Case {
    int mode;
    bool disable_ipv6;
    uint32_t expected;
  } cases[] = {
      {1, false, 0x454B},
      {2, false, 0x4540},
      {1, true, 0x450B},
      {2, true, 0x4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " disable_ipv6 " << c.disable_ipv6);
    ScopedConnectMode mode(c.mode);
    rtc::FakeNetworkManager network_manager;
    // A new allocator for each case, because flags accumulate: after mode 1 a shared one would
    // keep 0x0B and fail the mode 2 case.
    cricket::BasicPortAllocator allocator(&network_manager, nullptr);
    RTCConfiguration configuration;
    configuration.disable_ipv6 = c.disable_ipv6;
    ASSERT_TRUE(ConfigurePortAllocator_n(configuration, &allocator));
    EXPECT_EQ(c.expected, allocator.flags());
    EXPECT_EQ(50u, allocator.step_delay());
  }
}

TEST_F(PortAllocatorSetupTest, KeepsTheAllocatorsOwnFlags) {
  ScopedConnectMode mode(2);
  allocator_.set_flags(cricket::PORTALLOCATOR_DISABLE_RELAY);
  ASSERT_TRUE(ConfigurePortAllocator_n(RTCConfiguration(), &allocator_));
  // The 0x4540 of mode 2 plus the relay disable bit, 4, that was set beforehand.
  EXPECT_EQ(0x4544u, allocator_.flags());
}

TEST_F(PortAllocatorSetupTest, OnlyATrialValueStartingWithDisabledTurnsIPv6Off) {
  struct Case {
    const char* trials;
    bool ipv6;
  } cases[] = {
      {"WebRTC-IPv6Default/Disabled/", false},
      {"WebRTC-IPv6Default/Disabled_ForTest/", false},
      {"WebRTC-IPv6Default/NotDisabled/", true},
      {"WebRTC-IPv6Default/Enabled/", true},
      {"", true},
  };
  ScopedConnectMode mode(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trials);
    // Has to be alive during the configure call, which looks the trial up each time.
    kiv_test::ScopedFieldTrials trials(c.trials);
    rtc::FakeNetworkManager network_manager;
    cricket::BasicPortAllocator allocator(&network_manager, nullptr);
    ASSERT_TRUE(ConfigurePortAllocator_n(RTCConfiguration(), &allocator));
    EXPECT_EQ(c.ipv6, (allocator.flags() & cricket::PORTALLOCATOR_ENABLE_IPV6) != 0);
  }
}

TEST_F(PortAllocatorSetupTest, PoliciesSetTheirBitsAndSayWhy) {
  ScopedConnectMode mode(2);
  // The policy messages are logged at info level, so the sink is opened at that level.
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  RTCConfiguration configuration;
  configuration.disable_ipv6_on_wifi = true;
  configuration.tcp_candidate_policy = RTCConfiguration::kTcpCandidatePolicyDisabled;
  configuration.candidate_network_policy = RTCConfiguration::kCandidateNetworkPolicyLowCost;
  ASSERT_TRUE(ConfigurePortAllocator_n(configuration, &allocator_));
  // 0x0540 is the usual 0x4540 of mode 2 without the Wi-Fi bit 0x4000; general IPv6, 0x40, stays
  // on.
  EXPECT_EQ(0x0540u | cricket::PORTALLOCATOR_DISABLE_TCP | cricket::PORTALLOCATOR_DISABLE_COSTLY_NETWORKS,
            allocator_.flags());
  EXPECT_EQ(1, log.CountExact("IPv6 candidates on Wi-Fi are disabled."));
  EXPECT_EQ(1, log.CountExact("TCP candidates are disabled."));
  EXPECT_EQ(1, log.CountExact("Do not gather candidates on high-cost networks"));
}

TEST_F(PortAllocatorSetupTest, CandidateFilterFollowsTheTransportType) {
  struct Case {
    int type;
    uint32_t filter;
  } cases[] = {{RTCConfiguration::kRelay, 4}, {RTCConfiguration::kNoHost, 6},
               {RTCConfiguration::kAll, 7},   {RTCConfiguration::kNone, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    RTCConfiguration configuration;
    configuration.type = static_cast<RTCConfiguration::IceTransportsType>(c.type);
    // Sharing one allocator is fine here, since the filter is replaced on each call and not ORed
    // like the flags. kNone has no case of its own in the switch and gets 0 from the default.
    ASSERT_TRUE(ConfigurePortAllocator_n(configuration, &allocator_));
    EXPECT_EQ(c.filter, allocator_.candidate_filter());
  }
}

TEST_F(PortAllocatorSetupTest, HandsTheParsedServersToTheAllocator) {
  RTCConfiguration configuration;
  IceServer stun;
  stun.urls = {"stun:127.0.0.1:3478"};
  IceServer turn;
  turn.urls = {"turn:127.0.0.1:3479?transport=tcp"};
  turn.username = "user";
  turn.password = "secret";
  configuration.servers = {stun, turn};
  configuration.ice_candidate_pool_size = 0;
  configuration.prune_turn_ports = false;
  ASSERT_TRUE(ConfigurePortAllocator_n(configuration, &allocator_));
  ASSERT_EQ(1u, allocator_.stun_servers().size());
  // The STUN servers are a set, hence begin() where the TURN list is indexed.
  EXPECT_EQ(3478, allocator_.stun_servers().begin()->port());
  ASSERT_EQ(1u, allocator_.turn_servers().size());
  EXPECT_EQ("user", allocator_.turn_servers()[0].credentials.username);
  EXPECT_FALSE(allocator_.prune_turn_ports());
}

TEST_F(PortAllocatorSetupTest, RefusesABadServerListAndChangesNothing) {
  RTCConfiguration configuration;
  IceServer bad;
  bad.urls = {"turn:127.0.0.1:3479"};  // no credentials
  configuration.servers = {bad};
  // Gives a known start: a call that got past the parsing would leave at least the mode's bits
  // here.
  allocator_.set_flags(0);
  EXPECT_FALSE(ConfigurePortAllocator_n(configuration, &allocator_));
  EXPECT_EQ(0u, allocator_.flags());
  EXPECT_TRUE(allocator_.turn_servers().empty());
}

}  // namespace
}  // namespace webrtc
