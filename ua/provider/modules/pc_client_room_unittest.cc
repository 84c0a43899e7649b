// A publish and a subscribe through the provider, real PC clients and the
// scripted peer connection, against the loopback room server over the HTTP
// signalling session: the SDP the server receives is rewritten for
// redundant audio, the candidates arrive as the exact trickle bodies, and
// nothing secret reaches the log.

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/room_server_process.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/ice_candidate_json.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/test_support/fake_peer_connection.h"
#include "ua/provider/test_support/provider_harness.h"
#include "ua/provider/test_support/room_auth.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "ua/signal/quorix/quorix_signal_session_impl.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/pc/jsepicecandidate.h"

namespace {

using kiv_test::RoomServerProcess;

// Token and nonce are distinctive texts, so that finding one in the log at the end of the test can
// only mean it was written there.
const char kRoomToken[] = "tok-secret-pcclient";
const char kRoomNonce[] = "nonce-secret-pcclient";
// A minimal audio offer that Bob sends as plain text, with no peer connection behind it. Its ICE
// password begins with the text the log search looks for.
const char kBobOffer[] =
    "v=0\r\no=- 7 8 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
    "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
    "a=ice-ufrag:BOBUFRAG\r\na=ice-pwd:BOBICEPASSWORD000000000\r\n"
    "a=mid:audio\r\na=sendonly\r\na=rtpmap:111 opus/48000/2\r\n";

// The leading :: is needed: an unqualified call would find this two-argument function first and
// not compile.
AuthInfo RoomAuthFor(const RoomServerProcess& room, const std::string& user) {
  return ::RoomAuthFor(room, "room-pc", user, kRoomToken, kRoomNonce);
}

// |text| as it stands inside a JSON string.
std::string JsonEscaped(const std::string& text) {
  // JSON lets a slash stand unescaped, but the request bodies write it as "\/", so a plain search
  // needs the same spelling: "opus/48000/2" becomes "opus\/48000\/2".
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '"')
      out += "\\\"";
    else if (c == '/')
      out += "\\/";
    else
      out += c;
  }
  return out;
}

class PCClientRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old value is already in mode_, which was initialised when the fixture was constructed;
    // TearDown puts it back.
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = 1;
    InstallQuorixHttpSession();
    ASSERT_TRUE(room_.started());
    // The server is told to answer a publish with the SDP the fake peer connection has in its
    // script, so both ends agree on one answer.
    ASSERT_TRUE(room_.Configure("{\"answer_sdp\": \"" + JsonEscaped(media_.script().answer_sdp) +
                                "\"}"));
    ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
    // Empties the creator slot, so the manager makes real PC clients here.
    PCClientManager::SetClientCreatorForTesting(nullptr);
    provider_ = Create(&listener_, ClientDeviceInfo(), 1);
    ASSERT_NE(nullptr, provider_);
  }
  // The provider goes before the media layer it was created on, and the global session creator and
  // mode are reset last so that later tests do not inherit them.
  void TearDown() override {
    MediaProviderImpl::Destroy(provider_);
    UninitMediaProvider();
    SetQuorixSessionCreator(QuorixSessionKind::kHttp, nullptr);
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = mode_;
  }
  std::vector<std::string> Await(const std::string& name) {
    ListenerEvent event;
    EXPECT_TRUE(listener_.WaitFor(name, &event)) << name;
    // Padded to at least four entries, so a caller can index the result even when the wait failed
    // and left the event empty. The test then fails on its expectations and not on an out-of-range
    // read.
    event.args.resize(std::max<size_t>(event.args.size(), 4));
    return event.args;
  }

  const int mode_ = webrtc::KivGlobalConfig::connect_to_which_rtc_;
  ScopedFakePeerConnectionFactory media_;
  RoomServerProcess room_{{"--hold", "1"}};
  RecordingListener listener_;
  MediaProviderImpl* provider_ = nullptr;
};

TEST_F(PCClientRoomTest, PublishAndSubscribeReachTheServerRewrittenWithExactTrickleBodies) {
  // Created before the first provider call, so the search at the end covers the whole exchange.
  ThreadLogSink log;
  provider_->Gslb(RoomAuthFor(room_, "alice"), "g");
  Await("OnGslbResult");
  provider_->JoinChannel("j", JoinConfig());
  Await("OnJoinRoomResult");

  ASSERT_EQ(0, provider_->Publish("sdk-pub", ProviderHarness::AudioVideoPublishConfig(), {}));
  std::vector<std::string> published = Await("OnPublishResult");
  ASSERT_EQ("0", published[1]);
  std::shared_ptr<FakePeerConnectionRecord> publisher = media_.factory()->last_record();
  ASSERT_EQ(1u, publisher->local_descriptions.size());
  // The recorded text starts with the type: 6 skips "offer" and one separator, as 7 does for
  // "answer" further down.
  const std::string offer = publisher->local_descriptions[0].substr(6);
  auto publishes = room_.Requests("publish");
  ASSERT_EQ(1u, publishes.size());
  // The expected text is computed from the offer set locally, which shows that the rewriting
  // touches what is sent and not the local description.
  EXPECT_NE(std::string::npos, publishes[0].body.find(JsonEscaped(BuildRfc2198Sdp(offer))))
      << publishes[0].body;
  // Checked on its own because the expectation above uses the same rewriting function and would
  // still hold if that function changed nothing.
  EXPECT_NE(std::string::npos, publishes[0].body.find("a=rtpmap:127 red\\/8000\\/1"));
  // The relay configuration came from the allocation.
  ASSERT_EQ(1u, publisher->configuration.servers.size());
  // Copied here because its user name and password are searched for in the log at the end.
  const webrtc::IceServer turn = publisher->configuration.servers[0];
  EXPECT_EQ(webrtc::RTCConfiguration::kRelay, publisher->configuration.type);

  // Two candidates and the end of gathering of the publish call.
  cricket::Candidate relay(1, "udp", rtc::SocketAddress("192.0.2.7", 50000), 41885439, "",
                           "", "relay", 0, "1");
  webrtc::JsepIceCandidate first("audio", 0, relay);
  webrtc::JsepIceCandidate second("video", 1, relay);
  std::string line;
  // One line serves both candidates: they wrap the same relay candidate and differ only in mid and
  // index, which IceCandidateJson is given separately.
  ASSERT_TRUE(first.ToString(&line));
  // Fetched before the subscribe, while the publisher's connection is still the last one made.
  rtc::scoped_refptr<FakePeerConnection> pc = media_.factory()->last_peer_connection();
  // Observer callbacks belong on the signalling thread. Invoke blocks until the lambda has run, so
  // capturing the local candidates by reference is sound.
  SharedData::Instance()->GetSignalingThread()->Invoke<void>(RTC_FROM_HERE, [&] {
    pc->observer()->OnIceCandidate(&first);
    pc->observer()->OnIceCandidate(&second);
    pc->observer()->OnIceGatheringChange(
        webrtc::PeerConnectionInterface::kIceGatheringComplete);
  });
  // Three requests are expected: one for each of the two candidates and one for the end of
  // gathering.
  std::vector<RoomServerProcess::Request> trickles =
      room_.WaitForRequests("icecandidate", 3, 9000);
  ASSERT_EQ(3u, trickles.size());
  // Each body is a request of its own: they may reach the server in any order.
  std::vector<std::string> bodies;
  for (const RoomServerProcess::Request& trickle : trickles) bodies.push_back(trickle.body);
  std::vector<std::string> expected = {
      "{\"completed\": false, \"candidate\": " + IceCandidateJson("audio", 0, line) + "}",
      "{\"completed\": false, \"candidate\": " + IceCandidateJson("video", 1, line) + "}",
      "{\"completed\": true}"};
  // Sorting both lists makes the comparison independent of arrival order while still catching a
  // missing or repeated body.
  std::sort(bodies.begin(), bodies.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, bodies);

  // Bob publishes; Alice's subscribe answer goes out rewritten.
  QuorixSessionListenerRecorder bob_events;
  QuorixSignalSessionImpl bob(&bob_events, QuorixSignalConfig(true),
                              {"1.0", "Linux", "6.1", "dev"});
  // Bob is a bare signalling session with no provider around it, so the test passes each
  // acknowledgement back itself. It is set after construction because it needs |bob|.
  bob_events.ack = [&bob](const std::string& tid) { bob.ack(tid); };
  bob.gslbAuth(RoomAuthFor(room_, "bob"), "bob-gslb");
  ASSERT_TRUE(bob_events.WaitFor("onGslbResult"));
  bob.join(QuorixJoinConfig(), "bob-join");
  ASSERT_TRUE(bob_events.WaitFor("onJoinResult"));
  bob.publish(kBobOffer,
              {{"quorix_stream", "quorix_audio", "audio", "active", 1, 1, "", "high"}},
              "bob-pub", "bob-pub-inv");
  ASSERT_TRUE(bob_events.WaitFor("onPublishResult"));
  // Alice must have heard of Bob's stream before she subscribes to it; "bob-pub" below is the id
  // Bob published under.
  Await("OnParticipantPublishNotify");
  ASSERT_EQ(0, provider_->Subscribe("sdk-sub", "bob-pub",
                                    ProviderHarness::AudioVideoSubscribeConfig()));
  std::vector<std::string> subscribed = Await("OnSubscribeResult");
  EXPECT_EQ("0", subscribed[1]);
  // The subscribe made a connection of its own, so the last record is now the subscriber's;
  // |publisher| still holds the earlier one.
  std::shared_ptr<FakePeerConnectionRecord> subscriber = media_.factory()->last_record();
  ASSERT_EQ(1u, subscriber->local_descriptions.size());
  const std::string answer = subscriber->local_descriptions[0].substr(7);
  auto answers = room_.Requests("answer");
  ASSERT_EQ(1u, answers.size());
  EXPECT_NE(std::string::npos, answers[0].body.find(JsonEscaped(BuildRfc2198Sdp(answer))))
      << answers[0].body;

  // Both sides leave before the log is searched, so messages written while leaving are covered
  // too.
  ASSERT_EQ(0, provider_->LeaveChannel("sdk-leave"));
  Await("OnLeaveChannelResult");
  bob.leave("bob-leave");
  ASSERT_TRUE(bob_events.WaitFor("onLeaveResult"));

  // Nothing secret in the log: the join token and nonce, the TURN
  // credential, the ICE passwords.
  std::vector<std::string> secrets = {kRoomToken, kRoomNonce, "OFFERICEPASSWORD", "ANSWERICEPASSWORD",
                                      "BOBICEPASSWORD"};
  // An empty text is part of any string, so searching for one would say nothing about a leak; the
  // user name is guarded in the same way.
  if (!turn.password.empty())
    secrets.push_back(turn.password);
  if (!turn.username.empty())
    secrets.push_back(turn.username);
  for (const std::string& secret : secrets)
    EXPECT_FALSE(log.Contains(secret)) << secret;
}

}  // namespace
