#include "ua/provider/modules/pc_client.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_client_configuration.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/test_support/fake_peer_connection.h"
#include "ua/provider/test_support/fake_video_source.h"
#include "ua/provider/test_support/provider_harness.h"
#include "webrtc/media/base/kiv_global_config.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

using webrtc::KivGlobalConfig;

// Sets the process-wide connect mode and ICE flags for one test.
class ScopedRtcMode {
 public:
  ScopedRtcMode(int mode, int ice_flags)
      : mode_(KivGlobalConfig::connect_to_which_rtc_),
        ice_flags_(KivGlobalConfig::ice_flags) {
    KivGlobalConfig::connect_to_which_rtc_ = mode;
    KivGlobalConfig::ice_flags = ice_flags;
  }
  ~ScopedRtcMode() {
    KivGlobalConfig::connect_to_which_rtc_ = mode_;
    KivGlobalConfig::ice_flags = ice_flags_;
  }

 private:
  const int mode_;
  const int ice_flags_;
};

std::shared_ptr<TurnServerInfo> Turn(std::vector<std::string> urls) {
  auto turn = std::make_shared<TurnServerInfo>();
  turn->servers = std::move(urls);
  turn->username = "1700000000:nonce-secret-user";
  turn->password = "turn-secret-password";
  return turn;
}

TEST(ExpandTurnServersTest, EachHostOnEveryPortOnceAndTcpOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const Case cases[] = {
      {"one UDP URL",
       {"turn:192.0.2.7:3478?transport=udp"},
       {"turn:192.0.2.7:3478?transport=udp", "turn:192.0.2.7:50000?transport=udp",
        "turn:192.0.2.7:443?transport=udp", "turn:192.0.2.7:80?transport=udp"}},
      {"a TCP URL adds port 9015 over TCP",
       {"turn:192.0.2.7:3478?transport=udp", "turn:192.0.2.7:443?transport=tcp"},
       {"turn:192.0.2.7:3478?transport=udp", "turn:192.0.2.7:443?transport=tcp",
        "turn:192.0.2.7:50000?transport=udp", "turn:192.0.2.7:443?transport=udp",
        "turn:192.0.2.7:80?transport=udp", "turn:192.0.2.7:9015?transport=tcp"}},
      {"a second URL of a host adds nothing more",
       {"turn:192.0.2.7:50000?transport=udp", "turn:192.0.2.7:3478?transport=udp"},
       {"turn:192.0.2.7:50000?transport=udp", "turn:192.0.2.7:3478?transport=udp",
        "turn:192.0.2.7:443?transport=udp", "turn:192.0.2.7:80?transport=udp"}},
      {"a URL without port is kept and not expanded",
       {"turn:192.0.2.7"},
       {"turn:192.0.2.7"}},
      {"transport=tcp at the very start does not count",
       {"turn:192.0.2.8:transport=tcp"},
       {"turn:192.0.2.8:transport=tcp", "turn:192.0.2.8:50000?transport=udp",
        "turn:192.0.2.8:3478?transport=udp", "turn:192.0.2.8:443?transport=udp",
        "turn:192.0.2.8:80?transport=udp"}},
      {"two hosts, TCP for both",
       {"turn:192.0.2.7:80?transport=tcp", "turn:198.51.100.2:3478?transport=udp"},
       {"turn:192.0.2.7:80?transport=tcp", "turn:198.51.100.2:3478?transport=udp",
        "turn:192.0.2.7:50000?transport=udp", "turn:192.0.2.7:3478?transport=udp",
        "turn:192.0.2.7:443?transport=udp", "turn:192.0.2.7:80?transport=udp",
        "turn:192.0.2.7:9015?transport=tcp", "turn:198.51.100.2:50000?transport=udp",
        "turn:198.51.100.2:443?transport=udp", "turn:198.51.100.2:80?transport=udp",
        "turn:198.51.100.2:9015?transport=tcp"}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.out, ExpandTurnServers(c.in)) << c.name;
}

// A client over a fake factory, outside the provider: its peer connection's
// outcomes are posted to |thread_|, which no test here runs.
class PCClientInitializeTest : public ::testing::Test {
 protected:
  PCClientInitializeTest() { thread_->Start(); }

  rtc::scoped_refptr<FakePeerConnectionFactory> media_ =
      new rtc::RefCountedObject<FakePeerConnectionFactory>(
          nullptr, std::make_shared<FakePeerConnectionScript>());
  std::unique_ptr<rtc::Thread> thread_ = rtc::Thread::Create();
  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory_ =
      new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
          thread_.get(), thread_.get(), thread_.get(), media_);
};

TEST_F(PCClientInitializeTest, StandardModeRelaysThroughTheAllocationsTurnServers) {
  struct Case {
    int ice_flags;
    bool renomination;
  };
  for (const Case c : {Case{2, true}, Case{3, true}, Case{1, false}, Case{0, false}}) {
    ScopedRtcMode mode(1, c.ice_flags);
    kiv_test::CapturingLogSink log;
    PCClient client(factory_, "call-1", nullptr, nullptr);
    ASSERT_EQ(0, client.Initialize(Turn({"turn:192.0.2.7:3478?transport=udp"}), nullptr));
    const webrtc::RTCConfiguration config = media_->last_record()->configuration;
    EXPECT_EQ(c.renomination, config.enable_ice_renomination) << c.ice_flags;
    ASSERT_EQ(1u, config.servers.size());
    EXPECT_EQ(ExpandTurnServers({"turn:192.0.2.7:3478?transport=udp"}), config.servers[0].urls);
    EXPECT_EQ("1700000000:nonce-secret-user", config.servers[0].username);
    EXPECT_EQ("turn-secret-password", config.servers[0].password);
    EXPECT_EQ(webrtc::kTlsCertPolicySecure, config.servers[0].tls_cert_policy);
    EXPECT_EQ(webrtc::RTCConfiguration::kRelay, config.type);
    EXPECT_EQ(webrtc::RTCConfiguration::kBundlePolicyMaxBundle, config.bundle_policy);
    EXPECT_EQ(webrtc::RTCConfiguration::kRtcpMuxPolicyRequire, config.rtcp_mux_policy);
    EXPECT_TRUE(config.disable_ipv6);
    EXPECT_EQ(0, config.ice_candidate_pool_size);
    EXPECT_EQ(webrtc::RTCConfiguration::GATHER_CONTINUALLY, config.continual_gathering_policy);
    EXPECT_TRUE(config.prune_turn_ports);
    EXPECT_TRUE(config.presume_writable_when_fully_relayed);
    EXPECT_FALSE(config.redetermine_role_on_ice_restart);
    EXPECT_EQ(200, config.audio_jitter_buffer_max_packets);
    EXPECT_EQ(-1, config.ice_connection_receiving_timeout);
    EXPECT_EQ(-1, config.ice_backup_candidate_pair_ping_interval);
    EXPECT_EQ("call-1", config.call_id);
    EXPECT_EQ(1u, config.certificates.size());
    EXPECT_TRUE(media_->last_record()->had_certificate_generator);
    std::string dtls;
    EXPECT_TRUE(media_->last_record()->optional_constraints.FindFirst(
        "DtlsSrtpKeyAgreement", &dtls));
    EXPECT_EQ("true", dtls);
    EXPECT_TRUE(log.Contains("KivGlobalConfig::ice_flags " + std::to_string(c.ice_flags) +
                             "candidata_pool_size:0"));
    // The user name comes from the nonce: masked; the password never shows.
    EXPECT_TRUE(log.Contains("server.username::******"));
    EXPECT_FALSE(log.Contains("nonce-secret-user"));
    EXPECT_FALSE(log.Contains("turn-secret-password"));
    // A second initialisation changes nothing.
    EXPECT_EQ(kAlreadyInitialized, client.Initialize(Turn({"turn:192.0.2.9:3478"}), nullptr));
    EXPECT_TRUE(log.Contains("PeerConnection already initialized"));
  }
}

TEST_F(PCClientInitializeTest, OtherModesGatherEverythingWithoutIceServers) {
  ScopedRtcMode mode(2, 1);
  PCClient client(factory_, "call-2", nullptr, nullptr);
  ASSERT_EQ(0, client.Initialize(nullptr, nullptr));
  const webrtc::RTCConfiguration config = media_->last_record()->configuration;
  EXPECT_TRUE(config.servers.empty());
  EXPECT_EQ(webrtc::RTCConfiguration::kAll, config.type);
}

TEST_F(PCClientInitializeTest, FailuresLeaveTheClientWithoutPeerConnection) {
  ScopedRtcMode mode(1, 0);
  kiv_test::CapturingLogSink log;
  {
    PCClient client(factory_, "no-turn", nullptr, nullptr);
    EXPECT_EQ(kInitFailed, client.Initialize(Turn({}), nullptr));
    EXPECT_EQ(kInitFailed, client.Initialize(nullptr, nullptr));
    EXPECT_TRUE(log.Contains("create peerconnection failed, because it's not found turn servers"));
    EXPECT_TRUE(log.Contains("Failed to initialize PeerConnection"));
    EXPECT_TRUE(media_->records().empty());
    // Without a peer connection every operation answers and logs.
    std::string error;
    EXPECT_EQ(kInitFailed, client.ApplyRemoteAnswer("id", "answer", "v=0", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kInitFailed, client.AddLocalStreams(PublishConfig()));
    EXPECT_EQ(kNoSender, client.SetLocalTrackEnabled("quorix_audio", true));
    EXPECT_EQ(kNoReceiver, client.SetRemoteTrackEnabled("quorix_audio", true));
    EXPECT_FALSE(client.SetMaxBitrateBpsandMaxFramerate("s", "t", 1, 1));
    EXPECT_EQ(0u, client.GetSsrcByTrackLabel("s", "t"));
    client.CollectStats();
    client.RemoveAllStreams();
    client.ClosePeerConnection();
  }
  FakePeerConnectionScript refusing;
  refusing.refuse_peer_connection = true;
  rtc::scoped_refptr<FakePeerConnectionFactory> media =
      new rtc::RefCountedObject<FakePeerConnectionFactory>(
          nullptr, std::make_shared<FakePeerConnectionScript>(refusing));
  PCClient refused(new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
                       thread_.get(), thread_.get(), thread_.get(), media),
                   "refused", nullptr, nullptr);
  EXPECT_EQ(kInitFailed, refused.Initialize(Turn({"turn:192.0.2.7:3478"}), nullptr));
  // Without a media engine production makes no peer connection either.
  PCClient production(new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
                          thread_.get(), thread_.get(), thread_.get(), nullptr),
                      "production", nullptr, nullptr);
  EXPECT_EQ(kInitFailed, production.Initialize(Turn({"turn:192.0.2.7:3478"}), nullptr));
}

}  // namespace
