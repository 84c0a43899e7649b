#include "ua/provider/modules/pc_client.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_client_configuration.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/pc/jsepicecandidate.h"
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

namespace {

const char kRpsiOffer[] =
    "v=0\r\no=- 7 8 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
    "a=ice-ufrag:SERVERUFRAG\r\na=ice-pwd:SERVERICEPASSWORD000000\r\n"
    "a=mid:audio\r\na=sendonly\r\na=rtpmap:111 opus/48000/2\r\n"
    "a=rtcp-fb:111 nack rpsi\r\n";

std::string SdpOf(const std::string& type_and_sdp) {
  return type_and_sdp.substr(type_and_sdp.find(' ') + 1);
}

// The provider over the fake signalling session, with real PC clients over
// the scripted peer connection factory.
class PCClientFlowTest : public ::testing::Test {
 protected:
  PCClientFlowTest() { PCClientManager::SetClientCreatorForTesting(nullptr); }

  FakePeerConnectionRecord& Record() { return *media_.factory()->last_record(); }
  // Runs |work| with the observer of the last peer connection, on the
  // SignalingThread.
  void OnObserver(std::function<void(webrtc::PeerConnectionObserver*)> work) {
    rtc::scoped_refptr<FakePeerConnection> pc = media_.factory()->last_peer_connection();
    ASSERT_TRUE(pc);
    SharedData::Instance()->GetSignalingThread()->Invoke<void>(
        RTC_FROM_HERE, [&] { work(pc->observer()); });
  }

  ScopedRtcMode mode_{2, 0};
  ScopedFakePeerConnectionFactory media_;
  ThreadLogSink log_;
  ProviderHarness harness_;
};

TEST_F(PCClientFlowTest, PublishSendsTheRewrittenLocalOfferAndAppliesTheAnswer) {
  harness_.Join();
  RemoteNackRpsiFlag = true;
  const std::string call_id = harness_.Publish(0, media_.script().answer_sdp);
  ListenerEvent result;
  ASSERT_TRUE(harness_.listener().WaitFor("OnPublishResult", &result));
  EXPECT_EQ("0", result.args[1]);
  FakePeerConnectionRecord& record = Record();
  ASSERT_EQ(1u, record.offer_answer_constraints.size());
  std::string audio, video;
  ASSERT_TRUE(record.offer_answer_constraints[0].FindFirst("OfferToReceiveAudio", &audio));
  ASSERT_TRUE(record.offer_answer_constraints[0].FindFirst("OfferToReceiveVideo", &video));
  EXPECT_EQ("true", audio);
  EXPECT_EQ("true", video);
  ASSERT_EQ(1u, record.local_descriptions.size());
  SessionCall publish;
  ASSERT_TRUE(harness_.session()->LastCall("publish", &publish));
  const std::string local = SdpOf(record.local_descriptions[0]);
  EXPECT_EQ(BuildRfc2198Sdp(local), publish.args[0]);
  EXPECT_NE(std::string::npos, publish.args[0].find("a=rtpmap:127 red/8000/1\r\n"));
  EXPECT_EQ(call_id, publish.args[1]);
  ASSERT_EQ(1u, record.remote_descriptions.size());
  EXPECT_EQ(0u, record.remote_descriptions[0].find("answer "));
  // The streams of the request reached the peer connection; the answer of a
  // publish leaves the remote RPSI flag alone.
  EXPECT_EQ("AddStream quorix_stream", record.operations[0]);
  EXPECT_TRUE(RemoteNackRpsiFlag);
  EXPECT_FALSE(log_.Contains("OFFERICEPASSWORD"));
  EXPECT_FALSE(log_.Contains("ANSWERICEPASSWORD"));
}

TEST_F(PCClientFlowTest, AnUnparsableOrRefusedAnswerEndsThePublishWithItsCode) {
  harness_.Join();
  harness_.Publish(0, "v=0 answer");
  ListenerEvent result;
  ASSERT_TRUE(harness_.listener().WaitFor("OnPublishResult", &result));
  EXPECT_EQ(std::to_string(kAnswerNotApplied), result.args[1]);
  EXPECT_TRUE(log_.Contains("SdpParseError was: "));

  media_.script().set_remote_failure = "Failed to set remote answer sdp";
  harness_.Publish(0, media_.script().answer_sdp);
  ListenerEvent error;
  ASSERT_TRUE(harness_.listener().WaitFor("OnError", &error));
  EXPECT_EQ(std::to_string(kAnswerNotApplied), error.args[1]);
  EXPECT_EQ("Failed to set remote answer sdp", error.args[2]);
  EXPECT_TRUE(log_.Contains("OnFailure Failed to set remote answer sdp"));
}

TEST_F(PCClientFlowTest, SubscribeAnswersTheServersOfferRewritten) {
  harness_.Join();
  RemoteNackRpsiFlag = false;
  ASSERT_EQ(0, harness_.provider()->Subscribe(
                   "sdk-sub", "remote", ProviderHarness::AudioVideoSubscribeConfig()));
  SessionCall subscribe;
  ASSERT_TRUE(harness_.session()->WaitForCall("subscribe", &subscribe));
  const std::string local = subscribe.args[0];
  harness_.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onSubscribeResult(0, local, subscribe.invoke_id, "subscribe-tid");
    l->onOffer("offer-tid", local, kRpsiOffer);
  });
  SessionCall answer;
  ASSERT_TRUE(harness_.session()->WaitForCall("answer", &answer));
  FakePeerConnectionRecord& record = Record();
  ASSERT_EQ(1u, record.remote_descriptions.size());
  EXPECT_EQ(0u, record.remote_descriptions[0].find("offer "));
  ASSERT_EQ(1u, record.offer_answer_constraints.size());
  std::string audio, video;
  record.offer_answer_constraints[0].FindFirst("OfferToReceiveAudio", &audio);
  record.offer_answer_constraints[0].FindFirst("OfferToReceiveVideo", &video);
  EXPECT_EQ("true", audio);
  EXPECT_EQ("true", video);
  ASSERT_EQ(1u, record.local_descriptions.size());
  EXPECT_EQ(BuildRfc2198Sdp(SdpOf(record.local_descriptions[0])), answer.args[0]);
  EXPECT_EQ("remote", answer.args[2]);
  EXPECT_TRUE(RemoteNackRpsiFlag);
  EXPECT_TRUE(log_.Contains("received sdp rpsi!"));
  EXPECT_FALSE(log_.Contains("SERVERICEPASSWORD"));
  EXPECT_FALSE(log_.Contains("ANSWERICEPASSWORD"));
}

TEST_F(PCClientFlowTest, CandidatesAndTheEndOfGatheringBecomeTrickleBodies) {
  harness_.Join();
  const std::string call_id = harness_.Publish(0, media_.script().answer_sdp);
  cricket::Candidate candidate(1, "udp", rtc::SocketAddress("192.0.2.7", 50000), 41885439,
                               "", "", "relay", 0, "1");
  webrtc::JsepIceCandidate ice("audio", 0, candidate);
  std::string line;
  ASSERT_TRUE(ice.ToString(&line));
  OnObserver([&](webrtc::PeerConnectionObserver* observer) {
    observer->OnIceCandidate(&ice);
    observer->OnIceGatheringChange(webrtc::PeerConnectionInterface::kIceGatheringGathering);
    observer->OnIceGatheringChange(webrtc::PeerConnectionInterface::kIceGatheringComplete);
  });
  ASSERT_TRUE(harness_.session()->WaitForCall("trickle", nullptr, 1));
  std::vector<SessionCall> trickles;
  for (const SessionCall& call : harness_.session()->calls()) {
    if (call.op == "trickle")
      trickles.push_back(call);
  }
  ASSERT_EQ(2u, trickles.size());
  EXPECT_EQ("0", trickles[0].args[0]);
  EXPECT_EQ("{\"candidate\":\"" + line + "\",\"sdpMLineIndex\":0,\"sdpMid\":\"audio\"}\n",
            trickles[0].args[1]);
  EXPECT_EQ("1", trickles[1].args[0]);
  EXPECT_EQ("", trickles[1].args[1]);
  EXPECT_EQ(call_id, trickles[0].args[2]);
  EXPECT_NE(trickles[0].invoke_id, trickles[1].invoke_id);
}

}  // namespace
