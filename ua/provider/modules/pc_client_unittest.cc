/*
 * Tests the peer connection client at three levels: the TURN URL expansion as a plain function, a
 * client driven directly over a fake factory, and publish and subscribe exchanges through the
 * provider harness. The fakes read their behaviour from a script and write what the client did
 * into records, so a test sets the script, acts, then reads the record, the captured log or the
 * listener events. Connect mode and ICE flags are process-wide, so a scoped object holds them for
 * a test and puts them back. In the harness tests results arrive asynchronously, so a wait for a
 * session call or listener event comes before the checks.
 */
#include "ua/provider/modules/pc_client.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/pc_client_configuration.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/pc_event_listener.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/test_support/fake_peer_connection.h"
#include "ua/provider/test_support/fake_video_source.h"
#include "ua/provider/test_support/provider_harness.h"
#include "ua/provider/test_support/recording_listener.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/call/fakecall.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264_codec_switches.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/pc/jsepicecandidate.h"
#include "webrtc/pc/mediastream.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace {

using webrtc::KivGlobalConfig;

// Sets the process-wide connect mode and ICE flags for one test.
class ScopedRtcMode {
 public:
  // The old values are copied in the initializer list, before the body overwrites the globals;
  // assigning first would save the test's own values and leak them into later tests.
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
  // Const, so what the destructor restores is what the constructor found. Nested objects work as
  // long as they end in reverse order, which scopes and fixture members guarantee.
  const int mode_;
  const int ice_flags_;
};

// Gives the list it is handed one fixed user name and password. The initialisation test looks for
// both in the configuration and checks that neither reaches the log, so a change here must be
// repeated in those checks. An empty list still gives a non-null object, a different input from a
// null pointer.
std::shared_ptr<TurnServerInfo> Turn(std::vector<std::string> urls) {
  auto turn = std::make_shared<TurnServerInfo>();
  turn->servers = std::move(urls);
  turn->username = "1700000000:nonce-secret-user";
  turn->password = "turn-secret-password";
  return turn;
}

// The expected lists compare in order: first the input URLs unchanged, then per host the ports
// 50000, 3478, 443 and 80 over UDP, then 9015 over TCP if wanted. A URL already in the list is
// skipped by its whole text, so 443 over TCP in the input does not stop 443 over UDP from being
// added.
TEST(ExpandTurnServersTest, EachHostOnEveryPortOnceAndTcpOnlyWhenAsked) {
  struct Case {
    const char* name;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // In the two-host case just the first host has a TCP URL, yet both get port 9015: one TCP URL
  // anywhere in the list switches it on for every host that is expanded.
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
  // Runs once the members below are built. The thread has to be running for the track rank test
  // further down, where the client hands its ranks to the call on this thread and not on the test
  // thread.
  PCClientInitializeTest() { thread_->Start(); }

  // Shared with the fake factory, so a test can still change it after the client exists, as the
  // receiver and call tests do. It is declared first because the initializer of the factory below
  // reads it.
  std::shared_ptr<FakePeerConnectionScript> script_ =
      std::make_shared<FakePeerConnectionScript>();
  rtc::scoped_refptr<FakePeerConnectionFactory> media_ =
      new rtc::RefCountedObject<FakePeerConnectionFactory>(nullptr, script_);
  // Declared before the factory that takes its raw pointer three times. Members are destroyed in
  // reverse order, so the factory member lets go of its reference before the thread is destroyed.
  std::unique_ptr<rtc::Thread> thread_ = rtc::Thread::Create();
  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory_ =
      new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
          thread_.get(), thread_.get(), thread_.get(), media_);
};

// Follows what Initialize puts into the configuration, as the fake factory recorded it. The
// expected renomination fits a test of the bit with value 2: flags 2 and 3 have it and turn it on,
// 1 and 0 do not.
TEST_F(PCClientInitializeTest, StandardModeRelaysThroughTheAllocationsTurnServers) {
  struct Case {
    int ice_flags;
    bool renomination;
  };
  for (const Case c : {Case{2, true}, Case{3, true}, Case{1, false}, Case{0, false}}) {
    // Must stand before Initialize, which reads the globals. It is built anew on every pass and
    // restores them at the end of it, so one case's flags do not reach the next.
    ScopedRtcMode mode(1, c.ice_flags);
    kiv_test::CapturingLogSink log;
    PCClient client(factory_, "call-1", nullptr, nullptr);
    ASSERT_EQ(0, client.Initialize(Turn({"turn:192.0.2.7:3478?transport=udp"}), nullptr));
    const webrtc::RTCConfiguration config = media_->last_record()->configuration;
    EXPECT_EQ(c.renomination, config.enable_ice_renomination) << c.ice_flags;
    // All expanded URLs share a single server entry, so the one input URL gives one entry with
    // four URLs and one pair of credentials.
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
    // Minus one is WebRTC's undefined value for these two settings, which leaves the timing to the
    // library's own defaults.
    EXPECT_EQ(-1, config.ice_connection_receiving_timeout);
    EXPECT_EQ(-1, config.ice_backup_candidate_pair_ping_interval);
    EXPECT_EQ("call-1", config.call_id);
    EXPECT_EQ(1u, config.certificates.size());
    EXPECT_TRUE(media_->last_record()->had_certificate_generator);
    std::string dtls;
    EXPECT_TRUE(media_->last_record()->optional_constraints.FindFirst(
        "DtlsSrtpKeyAgreement", &dtls));
    EXPECT_EQ("true", dtls);
    // The log line runs the flag straight into the next word. For flags 2 the text sought is
    // "KivGlobalConfig::ice_flags 2candidata_pool_size:0", so a space or a corrected spelling in
    // the log statement would break this check.
    EXPECT_TRUE(log.Contains("KivGlobalConfig::ice_flags " + std::to_string(c.ice_flags) +
                             "candidata_pool_size:0"));
    // The user name comes from the nonce: masked; the password never shows.
    EXPECT_TRUE(log.Contains("server.username::******"));
    // Searches for the part after the colon, not the whole user name, so a log line that hid just
    // the leading number would still be caught.
    EXPECT_FALSE(log.Contains("nonce-secret-user"));
    EXPECT_FALSE(log.Contains("turn-secret-password"));
    // A second initialisation changes nothing.
    EXPECT_EQ(kAlreadyInitialized, client.Initialize(Turn({"turn:192.0.2.9:3478"}), nullptr));
    EXPECT_TRUE(log.Contains("PeerConnection already initialized"));
  }
}

// Modes other than 1 are stood for by mode 2. Null TURN information is accepted here, while mode 1
// answers kInitFailed to it; the later fixtures use mode 2 for that reason.
TEST_F(PCClientInitializeTest, OtherModesGatherEverythingWithoutIceServers) {
  ScopedRtcMode mode(2, 1);
  PCClient client(factory_, "call-2", nullptr, nullptr);
  ASSERT_EQ(0, client.Initialize(nullptr, nullptr));
  const webrtc::RTCConfiguration config = media_->last_record()->configuration;
  EXPECT_TRUE(config.servers.empty());
  EXPECT_EQ(webrtc::RTCConfiguration::kAll, config.type);
}

// Covers three ways to end without a peer connection: no TURN servers in mode 1, a factory that
// refuses, and no media factory at all.
TEST_F(PCClientInitializeTest, FailuresLeaveTheClientWithoutPeerConnection) {
  ScopedRtcMode mode(1, 0);
  kiv_test::CapturingLogSink log;
  {
    PCClient client(factory_, "no-turn", nullptr, nullptr);
    EXPECT_EQ(kInitFailed, client.Initialize(Turn({}), nullptr));
    // The second attempt answers kInitFailed and not kAlreadyInitialized, so a failed attempt does
    // not count as an initialisation and the client may be initialised again.
    EXPECT_EQ(kInitFailed, client.Initialize(nullptr, nullptr));
    EXPECT_TRUE(log.Contains("create peerconnection failed, because it's not found turn servers"));
    EXPECT_TRUE(log.Contains("Failed to initialize PeerConnection"));
    // No record at all means the missing servers were noticed before the factory made anything,
    // not after a peer connection had been built and dropped.
    EXPECT_TRUE(media_->records().empty());
    // Without a peer connection every operation answers and logs.
    std::string error;
    EXPECT_EQ(kInitFailed, client.ApplyRemoteAnswer("id", "answer", "v=0", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kInitFailed, client.AddLocalStreams(PublishConfig()));
    EXPECT_EQ(kNoSender, client.SetLocalTrackEnabled("quorix_audio", true));
    EXPECT_EQ(kNoReceiver, client.SetRemoteTrackEnabled("quorix_audio", true));
    EXPECT_FALSE(client.SetMaxBitrateBpsandMaxFramerate("s", "t", 1, 1));
    // Zero is the answer for "no SSRC", so callers must not take it for a real stream.
    EXPECT_EQ(0u, client.GetSsrcByTrackLabel("s", "t"));
    // These three return nothing. The check is simply that they come back when there is no peer
    // connection to work on.
    client.CollectStats();
    client.RemoveAllStreams();
    client.ClosePeerConnection();
  }
  // A script and factory of its own keep the refusal away from the fixture's. The script is copied
  // into the shared one, so the flag must be set before that copy; changing this local later would
  // have no effect.
  FakePeerConnectionScript refusing;
  refusing.refuse_peer_connection = true;
  rtc::scoped_refptr<FakePeerConnectionFactory> media =
      new rtc::RefCountedObject<FakePeerConnectionFactory>(
          nullptr, std::make_shared<FakePeerConnectionScript>(refusing));
  PCClient refused(new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
                       thread_.get(), thread_.get(), thread_.get(), media),
                   "refused", nullptr, nullptr);
  // A TURN server is given so that the check for missing servers passes and the failure can come
  // from the factory alone. The case without a media factory does the same.
  EXPECT_EQ(kInitFailed, refused.Initialize(Turn({"turn:192.0.2.7:3478"}), nullptr));
  // A factory without a media factory makes no peer connection either.
  PCClient without_media(new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
                             thread_.get(), thread_.get(), thread_.get(), nullptr),
                         "without media", nullptr, nullptr);
  EXPECT_EQ(kInitFailed, without_media.Initialize(Turn({"turn:192.0.2.7:3478"}), nullptr));
}

}  // namespace

namespace {

// The last line, "nack rpsi", is what the subscribe test needs to see both RPSI flags go from
// false to true. The ICE password is a recognisable word because the same test searches the log
// for it.
const char kRpsiOffer[] =
    "v=0\r\no=- 7 8 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
    "a=ice-ufrag:SERVERUFRAG\r\na=ice-pwd:SERVERICEPASSWORD000000\r\n"
    "a=mid:audio\r\na=sendonly\r\na=rtpmap:111 opus/48000/2\r\n"
    "a=rtcp-fb:111 nack rpsi\r\n";

// The fake records a description as its type, one space and the SDP. For "offer v=0..." the first
// space is at 5, so the result starts at 6 with "v=0". Later spaces inside the SDP do not matter.
// Without a space, npos + 1 wraps to 0 and the whole text comes back.
std::string SdpOf(const std::string& type_and_sdp) {
  return type_and_sdp.substr(type_and_sdp.find(' ') + 1);
}

// The provider over the fake signalling session, with real PC clients over
// the scripted peer connection factory.
class PCClientFlowTest : public ::testing::Test {
 protected:
  // The creator is static state that outlives a test, so it is reset here for each one. The
  // statistics test depends on real clients, since it casts the peer connection's observer to
  // PCClient.
  PCClientFlowTest() { PCClientManager::SetClientCreatorForTesting(nullptr); }

  // Names the newest record and keeps nothing alive. A test that makes or drops peer connections
  // while it still needs a record takes the shared pointer instead, as the unpublish test does.
  FakePeerConnectionRecord& Record() { return *media_.factory()->last_record(); }
  // Runs |work| with the observer of the last peer connection, on the
  // SignalingThread.
  void OnObserver(std::function<void(webrtc::PeerConnectionObserver*)> work) {
    // The reference keeps the peer connection alive for the whole call. Invoke blocks until the
    // work is done, so callers may capture their locals by reference. The assertion returns from
    // this helper, not from the test that called it.
    rtc::scoped_refptr<FakePeerConnection> pc = media_.factory()->last_peer_connection();
    ASSERT_TRUE(pc);
    SharedData::Instance()->GetSignalingThread()->Invoke<void>(
        RTC_FROM_HERE, [&] { work(pc->observer()); });
  }

  // The order of these members matters: mode, fake factory and log are in place before the harness
  // is built, and are still there while it is torn down.
  ScopedRtcMode mode_{2, 0};
  ScopedFakePeerConnectionFactory media_;
  ThreadLogSink log_;
  ProviderHarness harness_;
};

TEST_F(PCClientFlowTest, PublishSendsTheRewrittenLocalOfferAndAppliesTheAnswer) {
  harness_.Join();
  // Starts from true so that a publish that reset the flag would show at the end. The subscribe
  // test starts from false for the opposite reason.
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
  // What goes to the server is the rewrite of the description that was set locally. The
  // expectation uses the same function as the client, so the next check for the red payload line
  // is needed to show that the rewrite does something.
  EXPECT_EQ(BuildRfc2198Sdp(local), publish.args[0]);
  EXPECT_NE(std::string::npos, publish.args[0].find("a=rtpmap:127 red/8000/1\r\n"));
  EXPECT_EQ(call_id, publish.args[1]);
  ASSERT_EQ(1u, record.remote_descriptions.size());
  // Position 0 and not just "found": the record has to begin with the type, because the word could
  // also occur inside the SDP.
  EXPECT_EQ(0u, record.remote_descriptions[0].find("answer "));
  // The streams of the request reached the peer connection; the answer of a
  // publish leaves the remote RPSI flag alone.
  EXPECT_EQ("AddStream quorix_stream", record.operations[0]);
  EXPECT_TRUE(RemoteNackRpsiFlag);
  EXPECT_FALSE(log_.Contains("OFFERICEPASSWORD"));
  EXPECT_FALSE(log_.Contains("ANSWERICEPASSWORD"));
}

// The two failures take different ways out. Text that does not parse comes back as the publish
// result itself, while a parsed answer that the peer connection refuses is reported through
// OnError, with the same code and the refusal's message.
TEST_F(PCClientFlowTest, AnUnparsableOrRefusedAnswerEndsThePublishWithItsCode) {
  harness_.Join();
  harness_.Publish(0, "v=0 answer");
  ListenerEvent result;
  ASSERT_TRUE(harness_.listener().WaitFor("OnPublishResult", &result));
  EXPECT_EQ(std::to_string(kAnswerNotApplied), result.args[1]);
  EXPECT_TRUE(log_.Contains("SdpParseError was: "));

  // The script is changed between the publishes, so the refusal meets the second one. The answer
  // itself is the well-formed scripted one, which rules out the parse error seen above.
  media_.script().set_remote_failure = "Failed to set remote answer sdp";
  harness_.Publish(0, media_.script().answer_sdp);
  ListenerEvent error;
  ASSERT_TRUE(harness_.listener().WaitFor("OnError", &error));
  EXPECT_EQ(std::to_string(kAnswerNotApplied), error.args[1]);
  EXPECT_EQ("Failed to set remote answer sdp", error.args[2]);
  EXPECT_TRUE(log_.Contains("OnFailure Failed to set remote answer sdp"));
}

// The unpublish result takes the streams out and drops the peer connection
// without closing it, so the SDK core hears no closed ICE connection for
// the call it has just unpublished. Closing every peer connection (the
// lost signalling) does report it.
TEST_F(PCClientFlowTest, UnpublishDropsThePeerConnectionUnclosedAndCloseAllReportsClosed) {
  harness_.Join();
  const std::string call_id = harness_.Publish(0, media_.script().answer_sdp);
  ASSERT_FALSE(call_id.empty());
  // A shared pointer taken now keeps the record readable after the peer connection is dropped, and
  // keeps naming the first call when the second publish makes a new record.
  std::shared_ptr<FakePeerConnectionRecord> record = media_.factory()->last_record();
  // Counted before the request and handed to the wait, so an unpublish call made earlier cannot be
  // mistaken for the one under test.
  const size_t unpublishes = harness_.session()->CountCalls("unpublish");
  ASSERT_EQ(0, harness_.provider()->Unpublish("sdk-unpub"));
  SessionCall unpublish;
  ASSERT_TRUE(harness_.session()->WaitForCall("unpublish", &unpublish, unpublishes));
  // The result must carry the invoke id of the recorded call, which ties it to the pending
  // request.
  harness_.session()->Answer([&](QuorixSignalSessionListener* l) {
    l->onUnpublishResult(0, unpublish.invoke_id, "unpublish-tid");
  });
  ListenerEvent result;
  ASSERT_TRUE(harness_.listener().WaitFor("OnUnpublishResult", &result));
  EXPECT_EQ("0", result.args[1]);
  EXPECT_EQ(call_id, result.args[2]);
  const std::vector<std::string>& operations = record->operations;
  // Read after OnUnpublishResult has arrived; earlier, a missing "Close" or connection change
  // could merely mean that nothing had happened yet.
  EXPECT_EQ(1, std::count(operations.begin(), operations.end(), "RemoveStream quorix_stream"));
  EXPECT_EQ(0, std::count(operations.begin(), operations.end(), "Close"));
  EXPECT_EQ(0u, harness_.listener().Count("OnConnectionChange"));

  const std::string second = harness_.Publish(0, media_.script().answer_sdp);
  ASSERT_FALSE(second.empty());
  harness_.provider()->ClosePeerConnections();
  ListenerEvent closed;
  ASSERT_TRUE(harness_.listener().WaitFor("OnConnectionChange", &closed));
  // Comparing with the second call id shows that the closed notice belongs to the new peer
  // connection and is not a late one from the unpublished call.
  EXPECT_EQ(second, closed.args[0]);
  EXPECT_EQ(std::to_string(webrtc::PeerConnectionInterface::kIceConnectionClosed),
            closed.args[1]);
}

TEST_F(PCClientFlowTest, SubscribeAnswersTheServersOfferRewritten) {
  harness_.Join();
  // Both flags start false, so finding them true afterwards can be put down to the offer. They are
  // process-wide and may hold a value from an earlier test.
  RemoteNackRpsiFlag = false;
  webrtc::GetH264CodecSwitches().remote_nack_rpsi = false;
  ASSERT_EQ(0, harness_.provider()->Subscribe(
                   "sdk-sub", "remote", ProviderHarness::AudioVideoSubscribeConfig()));
  SessionCall subscribe;
  ASSERT_TRUE(harness_.session()->WaitForCall("subscribe", &subscribe));
  const std::string local = subscribe.args[0];
  // The subscribe result goes in before the offer. Both carry the call id taken from the recorded
  // request, so the offer finds the call it belongs to.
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
  EXPECT_TRUE(webrtc::GetH264CodecSwitches().remote_nack_rpsi.load());
  EXPECT_TRUE(log_.Contains("received sdp rpsi!"));
  EXPECT_FALSE(log_.Contains("SERVERICEPASSWORD"));
  EXPECT_FALSE(log_.Contains("ANSWERICEPASSWORD"));
}

// Three observer calls give two trickle requests: one for the candidate, one for the completed
// gathering. The change to "gathering" sends nothing.
TEST_F(PCClientFlowTest, CandidatesAndTheEndOfGatheringBecomeTrickleBodies) {
  harness_.Join();
  const std::string call_id = harness_.Publish(0, media_.script().answer_sdp);
  cricket::Candidate candidate(1, "udp", rtc::SocketAddress("192.0.2.7", 50000), 41885439,
                               "", "", "relay", 0, "1");
  webrtc::JsepIceCandidate ice("audio", 0, candidate);
  std::string line;
  // The expected body is built from the library's own text for this candidate, so the test checks
  // the JSON around it and not the candidate's format.
  ASSERT_TRUE(ice.ToString(&line));
  OnObserver([&](webrtc::PeerConnectionObserver* observer) {
    observer->OnIceCandidate(&ice);
    observer->OnIceGatheringChange(webrtc::PeerConnectionInterface::kIceGatheringGathering);
    observer->OnIceGatheringChange(webrtc::PeerConnectionInterface::kIceGatheringComplete);
  });
  // Waits for a second trickle, beyond the one already counted. The exact count of two further
  // down would catch an extra one.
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
  // The end of gathering is marked by "1" and an empty body, a candidate by "0" and its JSON.
  EXPECT_EQ("1", trickles[1].args[0]);
  EXPECT_EQ("", trickles[1].args[1]);
  EXPECT_EQ(call_id, trickles[0].args[2]);
  EXPECT_NE(trickles[0].invoke_id, trickles[1].invoke_id);
}

}  // namespace

namespace {

PublishConfig OneStream(const std::string& label) {
  PublishConfig config;
  config.stream_count = 1;
  config.streams[0].stream_label = label;
  return config;
}

// Appends by using the old count as index and then raising it: the first call fills slot 0 and
// leaves the count at 1. Nothing checks the array's size, so callers must stay within it. The
// source is a raw pointer and has to outlive its use by the client.
void AddVideo(PublishStreamEntry* entry, const std::string& label,
              ProviderVideoSource* source,
              int width = 1280, int height = 720) {
  PublishVideoTrack& track = entry->video_tracks[entry->video_track_count++];
  track.track_label = label;
  track.width = width;
  track.height = height;
  track.fps = 15;
  track.max_bitrate_bps = 1200000;
  track.video_source = source;
}

// A client with its peer connection, driven directly on the test thread;
// stream and track notices reach the log through the event listener.
class PCClientTracksTest : public PCClientInitializeTest {
 protected:
  // Here and not in a constructor, because a fatal gtest assertion needs a function that returns
  // void. Null TURN information works because the fixture's mode is 2.
  void SetUp() override {
    ASSERT_EQ(0, client_->Initialize(nullptr, nullptr));
  }
  std::vector<std::string> Notices() const {
    std::vector<std::string> notices;
    for (const std::string& line : log_.lines()) {
      const std::string text = kiv_test::CapturingLogSink::TextOf(line);
      // Picks out notices by their first three characters, so "on add stream, ..." is kept and
      // "video track video_4 at ..." is not. A new log line of the client that begins with "on "
      // would turn up in the exact lists the tests compare.
      if (text.compare(0, 3, "on ") == 0)
        notices.push_back(text);
    }
    return notices;
  }

  // Sources, mode, log and listener are declared before the client, which is therefore destroyed
  // first, while the raw pointers it was given still point to live objects.
  FakeVideoSource camera_;
  FakeVideoSource screen_{true};
  FakeVideoSource extra_[5];
  ScopedRtcMode mode_{2, 0};
  kiv_test::CapturingLogSink log_;
  RecordingListener provider_listener_;
  std::unique_ptr<PCClient> client_ = std::make_unique<PCClient>(
      factory_, "pub-1",
      new rtc::RefCountedObject<PCEventListener>(&provider_listener_, nullptr, nullptr),
      nullptr);
};

TEST_F(PCClientTracksTest, LocalStreamsAreKeptDroppedAndCreatedWithTheirNotices) {
  PublishConfig config = OneStream("quorix_stream");
  config.streams[0].audio_track_count = 1;
  config.streams[0].audio_tracks[0].track_label = "quorix_audio";
  AddVideo(&config.streams[0], "quorix_video_camera_large", &camera_);
  ASSERT_EQ(0, client_->AddLocalStreams(config));
  EXPECT_EQ((std::vector<std::string>{
                "on add stream, call_id:pub-1, stream_label:quorix_stream",
                "on audio track added, call_id:pub-1, stream_label:quorix_stream, "
                "track_label:quorix_audio",
                "on video track added, call_id:pub-1, stream_label:quorix_stream, "
                "track_label:quorix_video_camera_large"}),
            Notices());
  EXPECT_EQ(1u, camera_.sink_count());
  ASSERT_EQ(1u, media_->video_source_constraints().size());
  EXPECT_FALSE(media_->video_source_constraints()[0]);  // a camera: none

  // The same stream without its audio track, with a screen track added.
  log_.Clear();
  // Lowering the count is enough to remove the track; its label stays in the array and is not
  // looked at. The camera track, present in both configurations, gets no notice in the list below.
  config.streams[0].audio_track_count = 0;
  AddVideo(&config.streams[0], "quorix_video_screen_share", &screen_);
  ASSERT_EQ(0, client_->AddLocalStreams(config));
  EXPECT_EQ((std::vector<std::string>{
                "on audio track removed, call_id:pub-1, stream_label:quorix_stream, "
                "track_label:quorix_audio",
                "on video track added, call_id:pub-1, stream_label:quorix_stream, "
                "track_label:quorix_video_screen_share"}),
            Notices());
  // A track added to a kept stream gets no screen constraints.
  ASSERT_EQ(2u, media_->video_source_constraints().size());
  EXPECT_FALSE(media_->video_source_constraints()[1]);
  rtc::scoped_refptr<webrtc::VideoTrackInterface> screen =
      client_->GetVideoTrack("quorix_stream", "quorix_video_screen_share");
  ASSERT_TRUE(screen);
  EXPECT_EQ(webrtc::VideoTrackInterface::ContentHint::kDetailed, screen->content_hint());
  EXPECT_EQ(client_->GetVideoTrack("quorix_stream", "quorix_video_camera_large")->content_hint(),
            webrtc::VideoTrackInterface::ContentHint::kNone);

  // Another stream label: the old stream goes with one notice.
  log_.Clear();
  // The new configuration does not name the old stream, so that stream is dropped whole and its
  // two tracks get no notices of their own. RemoveAllStreams, below, does announce the track.
  PublishConfig other = OneStream("quorix_screen");
  AddVideo(&other.streams[0], "quorix_video_screen_share", &screen_);
  ASSERT_EQ(0, client_->AddLocalStreams(other));
  EXPECT_EQ((std::vector<std::string>{
                "on remove stream, call_id:pub-1, stream_label:quorix_stream",
                "on add stream, call_id:pub-1, stream_label:quorix_screen",
                "on video track added, call_id:pub-1, stream_label:quorix_screen, "
                "track_label:quorix_video_screen_share"}),
            Notices());
  // A screen source of a new stream gets the 1280 by 720 limits.
  ASSERT_EQ(3u, media_->video_source_constraints().size());
  ASSERT_TRUE(media_->video_source_constraints()[2]);
  std::string width, height;
  EXPECT_TRUE(media_->video_source_constraints()[2]->FindFirst("maxWidth", &width));
  EXPECT_TRUE(media_->video_source_constraints()[2]->FindFirst("maxHeight", &height));
  EXPECT_EQ("1280", width);
  EXPECT_EQ("720", height);
  EXPECT_EQ(0u, camera_.sink_count());  // the dropped stream's capturer stopped

  // Removing everything sends track notices, then the stream notice.
  log_.Clear();
  client_->RemoveAllStreams();
  EXPECT_EQ((std::vector<std::string>{
                "on video track removed, call_id:pub-1, stream_label:quorix_screen, "
                "track_label:quorix_video_screen_share",
                "on remove stream, call_id:pub-1, stream_label:quorix_screen"}),
            Notices());
  // Stream and track notices end in the log; none is passed on to the provider's listener.
  EXPECT_TRUE(provider_listener_.events().empty());
}

TEST_F(PCClientTracksTest, SendersCarryTheLimitsAndTheFifthVideoTrackHasNoSlot) {
  client_->set_role(PCClient::kPublish);
  PublishConfig config = OneStream("quorix_stream");
  config.streams[0].audio_track_count = 1;
  config.streams[0].audio_tracks[0].track_label = "quorix_audio";
  for (int i = 0; i < 5; ++i)
    AddVideo(&config.streams[0], "video_" + std::to_string(i), &extra_[i], 640, 480);
  ASSERT_EQ(0, client_->AddLocalStreams(config));
  // Five tracks take positions 0 to 4, and position 4 is the first without a slot. That costs a
  // log line but not the call: AddLocalStreams still answers 0 and the fifth source has its sink
  // like the others.
  EXPECT_TRUE(log_.Contains("video track video_4 at position 4 has no capturer slot"));
  for (const FakeVideoSource& source : extra_)
    EXPECT_EQ(1u, source.sink_count());

  // The stream label plays no part in this lookup, as "any" shows. The numbers fit senders counted
  // from 1001 in track order: audio 1001, video_0 1002, video_1 1003.
  EXPECT_EQ(1001u, client_->GetSsrcByTrackLabel("any", "quorix_audio"));
  EXPECT_EQ(1003u, client_->GetSsrcByTrackLabel("any", "video_1"));
  EXPECT_TRUE(client_->SetMaxBitrateBpsandMaxFramerate("quorix_stream", "video_0", 900000, 12));
  const webrtc::RtpParameters parameters =
      client_->FindSenderByTrackLabel("video_0")->GetParameters();
  EXPECT_EQ(900000, parameters.encodings[0].max_bitrate_bps);
  EXPECT_EQ(12, parameters.encodings[0].max_framerate);
  // Unlike the SSRC lookup, setting limits does check the stream label. The next check reads the
  // old 900000 back, so a refused call has left the sender as it was.
  EXPECT_FALSE(client_->SetMaxBitrateBpsandMaxFramerate("other_stream", "video_0", 1, 1));
  EXPECT_EQ(900000, client_->FindSenderByTrackLabel("video_0")->GetParameters()
                        .encodings[0].max_bitrate_bps);
  EXPECT_TRUE(client_->SetSenderMaxBitrate("quorix_stream", "quorix_audio", 32000));
  EXPECT_FALSE(client_->SetSenderMaxBitrate("quorix_stream", "nobody", 32000));

  EXPECT_EQ(0, client_->SetLocalTrackEnabled("quorix_audio", false));
  EXPECT_FALSE(client_->IsLocalTrackEnabled("quorix_audio"));
  EXPECT_EQ(kNoSender, client_->SetLocalTrackEnabled("nobody", false));
  EXPECT_TRUE(log_.Contains("it's not found rtp sender by track_label:nobody"));
  // A publish client does not look at receivers.
  EXPECT_EQ(kNoReceiver, client_->SetRemoteTrackEnabled("quorix_audio", false));
  EXPECT_TRUE(log_.Contains("it's not found rtp receiver by track_label:quorix_audio"));
}

TEST_F(PCClientTracksTest, RemoteCameraReceiverAnswersForEveryCameraLabel) {
  client_->set_role(PCClient::kSubscribe);
  // Set after the client was initialised: the fake reads the shared script when receivers are
  // asked for, not when the peer connection is made.
  script_->receivers = {MakeFakeReceiver("audio", "quorix_audio", 3001),
                      MakeFakeReceiver("video", "quorix_video_camera", 3003)};
  struct Case {
    const char* label;
    const char* receiver;  // "" none
    uint32_t ssrc;
  };
  // The small, large and super camera labels all lead to the one plain camera receiver. The screen
  // label has no such fallback, so it finds no receiver and its SSRC is 0.
  const Case cases[] = {{"quorix_video_camera_small", "quorix_video_camera", 3003},
                        {"quorix_video_camera_large", "quorix_video_camera", 3003},
                        {"quorix_video_camera_super", "quorix_video_camera", 3003},
                        {"quorix_audio", "quorix_audio", 3001},
                        {"quorix_video_screen_share", "", 0}};
  for (const Case& c : cases) {
    rtc::scoped_refptr<webrtc::RtpReceiverInterface> receiver =
        client_->FindReceiverByTrackLabel(c.label);
    EXPECT_EQ(c.receiver, receiver ? receiver->id() : std::string()) << c.label;
    EXPECT_EQ(c.ssrc, client_->GetSsrcByTrackLabel("", c.label)) << c.label;
  }
  // Disabled under one label and read under another: both resolve to the same receiver, so the
  // setting is shared among the camera labels.
  EXPECT_EQ(0, client_->SetRemoteTrackEnabled("quorix_video_camera_large", false));
  EXPECT_FALSE(client_->IsRemoteTrackEnabled("quorix_video_camera_small"));
  EXPECT_EQ(kNoReceiver, client_->SetRemoteTrackEnabled("nobody", true));

  // The downlink camera flag: only for the exact camera name.
  rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
      webrtc::MediaStream::Create("remote_stream");
  // The flag needs both the exact name and a stream. The two calls that lack one of them come
  // first, while it is still false; once set, it would hide a wrong match.
  client_->OnAddTrack(MakeFakeReceiver("video", "quorix_video_camera_large", 1), {stream});
  EXPECT_FALSE(client_->downlink_simulcast_camera());
  client_->OnAddTrack(MakeFakeReceiver("video", "quorix_video_camera", 2), {});
  EXPECT_FALSE(client_->downlink_simulcast_camera());  // no stream: ignored
  client_->OnAddTrack(MakeFakeReceiver("video", "quorix_video_camera", 2), {stream});
  EXPECT_TRUE(client_->downlink_simulcast_camera());
}

// The publish request's track ranks reach the peer connection's call on
// the worker thread; without a call they are dropped with a warning.
TEST_F(PCClientTracksTest, TrackRanksReachTheCallOnTheWorkerThread) {
  const std::map<std::string, uint16_t> ranks = {{"quorix_audio", 0}, {"video_1", 2}};
  // The script has no call yet, so the ranks are dropped. The 2 in the message is the size of the
  // map.
  client_->SetTrackPriorityMap(ranks);
  EXPECT_TRUE(log_.Contains("SetTrackPriorityMap: the peer connection has no call, 2 track "
                            "ranks not applied, call_id:pub-1"));

  webrtc::FakeCall call(webrtc::Call::Config{});
  script_->call = &call;
  client_->SetTrackPriorityMap(ranks);
  EXPECT_EQ(ranks, call.track_priorities);
  // The factory was given this thread as its worker. The test itself runs on another one, so the
  // match proves that the client changed threads.
  EXPECT_EQ(thread_.get(), call.track_priorities_set_on);
}

TEST_F(PCClientTracksTest, RecreatedSourcesGetNewWants) {
  PublishConfig config = OneStream("quorix_stream");
  AddVideo(&config.streams[0], "quorix_video_camera_large", &camera_, 1280, 720);
  ASSERT_EQ(0, client_->AddLocalStreams(config));
  config.streams[0].video_tracks[0].width = 640;
  config.streams[0].video_tracks[0].height = 360;
  // Copied after the size was changed, so the unknown stream also asks for 640 by 360. If it were
  // applied by mistake, the camera's wants would no longer read 1280.
  PublishConfig unknown = config;
  unknown.streams[0].stream_label = "not_held";
  client_->RecreateLocalVideoSource(unknown);
  EXPECT_FALSE(log_.Contains("RecreateLocalVideoSource:"));
  EXPECT_EQ(1280, camera_.first_wants().width);
  client_->RecreateLocalVideoSource(config);
  EXPECT_TRUE(log_.Contains("RecreateLocalVideoSource: Index: 0 wants width: 640 wants_height 360"));
  EXPECT_EQ(640, camera_.first_wants().width);
  EXPECT_EQ(360, camera_.first_wants().height);
}

}  // namespace

namespace {

TEST_F(PCClientFlowTest, StatisticsReachTheProviderListenerOncePerRequest) {
  // Stands in for the library's report. The listener is expected to get it as one line: type,
  // typed id, then name=value pairs, so SSRC 1001 with 3 lost packets becomes "ssrc ssrc_1001
  // googCodecName=opus packetsLost=3".
  media_.script().stats = [](webrtc::StatsCollection* reports) {
    webrtc::StatsReport* report = reports->InsertNew(
        webrtc::StatsReport::NewTypedId(webrtc::StatsReport::kStatsReportTypeSsrc, "1001"));
    report->AddString(webrtc::StatsReport::kStatsValueNameCodecName, "opus");
    report->AddInt(webrtc::StatsReport::kStatsValueNamePacketsLost, 3);
  };
  harness_.Join();
  const std::string call_id = harness_.Publish(0, media_.script().answer_sdp);
  OnObserver([&](webrtc::PeerConnectionObserver* observer) {
    // The client is itself the observer it registered with the peer connection, which is what
    // makes this cast valid. A substitute client that is not a PCClient would break it.
    static_cast<PCClient*>(observer)->CollectStats();
  });
  ListenerEvent stats;
  ASSERT_TRUE(harness_.listener().WaitFor("OnCollectStats", &stats));
  ASSERT_EQ(2u, stats.args.size());
  EXPECT_EQ(call_id, stats.args[0]);
  EXPECT_EQ("ssrc ssrc_1001 googCodecName=opus packetsLost=3", stats.args[1]);
}

// Create, set and statistics callbacks still held by the peer connection
// when the client goes reach nothing (run under ASan to see it).
TEST_F(PCClientInitializeTest, CallbacksAfterTheClientIsDeletedReachNothing) {
  ScopedRtcMode mode(2, 0);
  kiv_test::CapturingLogSink log;
  RecordingListener provider_listener;
  rtc::scoped_refptr<PCEventListener> events =
      new rtc::RefCountedObject<PCEventListener>(&provider_listener, nullptr, nullptr);
  // The fake posts its outcomes to |signaling|, behind the task that
  // deletes the client.
  std::unique_ptr<rtc::Thread> signaling = rtc::Thread::Create();
  signaling->Start();
  // This factory gets a real thread for its outcomes, where the fixture's has null, so that they
  // can be queued and arrive later.
  rtc::scoped_refptr<FakePeerConnectionFactory> media =
      new rtc::RefCountedObject<FakePeerConnectionFactory>(signaling.get(), script_);
  rtc::scoped_refptr<ProviderPeerConnectionFactory> factory =
      new rtc::RefCountedObject<ProviderPeerConnectionFactory>(
          signaling.get(), signaling.get(), signaling.get(), media);
  // Everything runs as one task on the signaling thread. Outcomes posted meanwhile cannot start
  // until it ends, and by then the local client is gone. Run from the test thread, they could
  // overtake the deletion.
  signaling->Invoke<void>(RTC_FROM_HERE, [&] {
    auto client = std::make_unique<PCClient>(factory, "gone", events, nullptr);
    ASSERT_EQ(0, client->Initialize(nullptr, nullptr));
    std::string error;
    // The first of three operations left pending; with the offer and the statistics request they
    // account for the three refusals counted below.
    ASSERT_EQ(0, client->ApplyRemoteDescription("live", "answer", script_->answer_sdp,
                                                &error));
    client->CreateLocalOffer("offer");
    client->CollectStats();
  });
  // The client went at the end of that task: the outcomes queued behind it
  // find it gone. A blocking call may run before what was posted, so the
  // test waits for the three refusals.
  EXPECT_TRUE(log.WaitForCount("pc client dying, return now", 3, 30000));
  // Lets the task that logged the third refusal finish before the exact count is taken and the
  // listener is found empty.
  signaling->Invoke<void>(RTC_FROM_HERE, [] {});
  EXPECT_EQ(3, log.Count("pc client dying, return now"));
  EXPECT_TRUE(provider_listener.events().empty());
  // Ends the thread while the log, the listener and the factory are still alive, so no task can
  // run during their destruction.
  signaling->Stop();
}

}  // namespace
