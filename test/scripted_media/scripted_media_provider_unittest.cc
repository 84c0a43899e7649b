// A publish and a subscribe through the real provider, its PC clients and
// real peer connections over the scripted media engine, against the loopback
// room server over the HTTP signalling session. The peer connections gather
// on an interface of a network namespace the test makes (loopback is never
// gathered). The SDP the server receives is rewritten for redundant audio,
// the trickle bodies carry the gathered candidates exactly, the scripted
// channels got the SSRCs of the descriptions, and nothing secret is logged.

#include <memory>
#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "test/pc_call/gathering_namespace.h"
#include "test/scripted_media/recording_peer_connection_factory.h"
#include "test/scripted_media/scripted_media_engine.h"
#include "test/scripted_media/scripted_media_format.h"
#include "test/support/child_process.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/base/masked_url.h"
#include "ua/provider/modules/create_sdp_listener.h"
#include "ua/provider/modules/ice_candidate_json.h"
#include "ua/provider/modules/pc_client_manager.h"
#include "ua/provider/modules/provider_impl.h"
#include "ua/provider/modules/shared_data.h"
#include "ua/provider/test_support/provider_harness.h"
#include "ua/provider/test_support/room_auth.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "ua/signal/quorix/quorix_signal_session_impl.h"
#include "webrtc/api/kiv_global_config.h"
#include "webrtc/api/mediaconstraints/rtcconfiguration.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace kiv_test {
namespace {

// The log checks search for these two texts, so they are long and distinctive enough not to turn
// up by chance. The token also serves as the TURN password in the relay test.
const char kRoomToken[] = "tok-secret-scripted-media";
const char kRoomNonce[] = "nonce-secret-scripted-media";
const char* const kInterfaceAddress = GatheringNamespace::kAddress;
const char kFingerprint[] =
    "sha-256 3B:4C:1A:77:0D:9E:62:5F:8A:21:C4:E0:13:B6:7F:92:"
    "AA:05:D8:3E:61:F4:27:9C:B0:48:E5:1D:6A:83:C2:0F";
// Bob's offer declares this SSRC and Alice's recv_stream record must carry the same number, which
// ties her receiving channel to his track.
const uint32_t kBobAudioSsrc = 1984;

// The media server's answer to a publish of one audio and one video track:
// it receives both, bundled, over DTLS-SRTP.
std::string ServerAnswer() {
  // There are no candidate lines, so the client learns no address to connect to from this answer.
  // The zeros bring the ICE password to 24 characters, above the minimum of 22 that ICE sets; the
  // log check looks for the part before them.
  return std::string(
             "v=0\r\no=- 4 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
             "a=group:BUNDLE audio video\r\na=msid-semantic: WMS\r\n"
             "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
             "a=rtcp:9 IN IP4 0.0.0.0\r\n"
             "a=ice-ufrag:SRVU\r\na=ice-pwd:ANSWERICEPASSWORD0000000\r\n"
             "a=fingerprint:") +
         kFingerprint +
         "\r\na=setup:active\r\na=mid:audio\r\na=recvonly\r\na=rtcp-mux\r\n"
         "a=rtpmap:111 opus/48000/2\r\n"
         "m=video 9 UDP/TLS/RTP/SAVPF 96\r\nc=IN IP4 0.0.0.0\r\n"
         "a=rtcp:9 IN IP4 0.0.0.0\r\n"
         "a=ice-ufrag:SRVU\r\na=ice-pwd:ANSWERICEPASSWORD0000000\r\n"
         "a=fingerprint:" +
         kFingerprint +
         "\r\na=setup:active\r\na=mid:video\r\na=recvonly\r\na=rtcp-mux\r\n"
         "a=rtpmap:96 VP8/90000\r\n";
}

// Bob's publish: one audio track he sends.
std::string BobOffer() {
  // The stream and track ids in the msid line are the ones the test passes beside this offer to
  // bob.publish(), so change them together.
  return std::string(
             "v=0\r\no=- 7 8 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
             "a=group:BUNDLE audio\r\na=msid-semantic: WMS bob-stream\r\n"
             "m=audio 9 UDP/TLS/RTP/SAVPF 111\r\nc=IN IP4 0.0.0.0\r\n"
             "a=rtcp:9 IN IP4 0.0.0.0\r\n"
             "a=ice-ufrag:BOBU\r\na=ice-pwd:BOBICEPASSWORD000000000\r\n"
             "a=fingerprint:") +
         kFingerprint +
         "\r\na=setup:actpass\r\na=mid:audio\r\na=sendonly\r\na=rtcp-mux\r\n"
         "a=rtpmap:111 opus/48000/2\r\n"
         "a=ssrc:" + std::to_string(kBobAudioSsrc) + " cname:bobcname\r\n"
         "a=ssrc:" + std::to_string(kBobAudioSsrc) + " msid:bob-stream bob-audio\r\n";
}

AuthInfo RoomAuthFor(const RoomServerProcess& room, const std::string& user) {
  // The leading :: is needed because an unqualified name would find this two-argument function
  // first and hide the five-argument helper.
  return ::RoomAuthFor(room, "room-scripted-media", user, kRoomToken, kRoomNonce);
}

// |text| as it stands inside a JSON string.
std::string JsonEscaped(const std::string& text) {
  // With empty indentation the writer adds no line break, so cutting one character from each end
  // below removes exactly the quotes.
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  const std::string quoted = Json::writeString(writer, Json::Value(text));
  std::string out;
  for (char c : quoted.substr(1, quoted.size() - 2)) {
    // JSON allows a slash both plain and escaped; this writes the escaped form, so UDP/TLS becomes
    // UDP\/TLS.
    if (c == '/')
      out += "\\/";
    else
      out += c;
  }
  return out;
}

// Parse errors are collected but not returned, so the type and content of the value are all a
// caller has to judge by.
Json::Value ParseJson(const std::string& text) {
  Json::Value value;
  Json::CharReaderBuilder reader;
  std::string errors;
  std::unique_ptr<Json::CharReader>(reader.newCharReader())
      ->parse(text.data(), text.data() + text.size(), &value, &errors);
  return value;
}

// The SDP inside a signalling body, found by its first line.
std::string SdpIn(const std::string& body) {
  // Searching for the first SDP line instead of parsing the body keeps this independent of the key
  // the SDP is stored under. The copy ends at the first unescaped quote, which closes the JSON
  // string.
  const size_t start = body.find("v=0");
  if (start == std::string::npos)
    return "";
  std::string sdp;
  for (size_t i = start; i < body.size() && body[i] != '"'; ++i) {
    if (body[i] == '\\' && i + 1 < body.size()) {
      const char next = body[++i];
      // Only r and n stand for another character here. Any other escaped character is taken as
      // itself, which turns \/ back into a slash and \" into a quote.
      sdp += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      sdp += body[i];
    }
  }
  return sdp;
}

// The ssrc of the first a=ssrc line of the section of |kind| in |sdp|.
uint32_t FirstSsrcOf(const std::string& sdp, const std::string& kind) {
  // Returns 0 when the section is absent or has no ssrc line of its own, so callers can treat 0 as
  // none.
  const size_t section = sdp.find("m=" + kind);
  if (section == std::string::npos)
    return 0;
  const size_t line = sdp.find("a=ssrc:", section);
  // Starting two characters on skips the section's own m=. For the last section the result is
  // npos, the largest size_t, so the comparison below then accepts a line at any position.
  const size_t next_section = sdp.find("m=", section + 2);
  if (line == std::string::npos || line > next_section)
    return 0;
  // Skips the 7 characters of a=ssrc: and lets stoul stop at the space, so "a=ssrc:1984
  // cname:bobcname" gives 1984.
  return static_cast<uint32_t>(std::stoul(sdp.substr(line + 7)));
}

// |sdp| as it was before candidates were gathered into it.
std::string WithoutCandidates(const std::string& sdp) {
  std::string out;
  size_t start = 0;
  for (size_t end = sdp.find("\r\n"); end != std::string::npos;
       start = end + 2, end = sdp.find("\r\n", start)) {
    std::string line = sdp.substr(start, end - start);
    if (line.rfind("a=candidate:", 0) == 0 || line == "a=end-of-candidates")
      continue;
    if (line.rfind("m=", 0) == 0) {
      // Replaces what stands between the first and second space, so "m=audio 40001
      // UDP/TLS/RTP/SAVPF 111" becomes "m=audio 9 UDP/TLS/RTP/SAVPF 111".
      const size_t port = line.find(' ');
      line = line.substr(0, port + 1) + "9" + line.substr(line.find(' ', port + 1));
    } else if (line.rfind("c=IN IP4 ", 0) == 0) {
      line = "c=IN IP4 0.0.0.0";
    }
    out += line + "\r\n";
  }
  // Adds whatever follows the last line break, which is nothing for an SDP that ends in CRLF.
  return out + sdp.substr(start);
}

bool HasRecord(const std::vector<ScriptedMediaRecord>& records,
               const std::string& event,
               const std::string& kind,
               uint32_t ssrc) {
  for (const ScriptedMediaRecord& record : records)
    if (record.event == event && record.kind == kind && record.ssrc == ssrc)
      return true;
  return false;
}

// Gives each test its own room server, provider and records directory. SetUp() reads mode_ and
// room_arguments_, so a derived fixture has to change them in its constructor. The mode, the
// session creator and the factory creator are process-wide, and TearDown() puts them back or
// clears them for the next test.
class ScriptedMediaProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!net_.ok())
      GTEST_SKIP() << net_.error();
    room_ = std::make_unique<RoomServerProcess>(room_arguments_);
    ASSERT_TRUE(room_->started());
    // The answer is embedded in a JSON string, where raw line breaks are not allowed, so its CRLFs
    // must be escaped first.
    ASSERT_TRUE(room_->Configure("{\"answer_sdp\": \"" + JsonEscaped(ServerAnswer()) + "\"}"));

    webrtc::KivGlobalConfig::connect_to_which_rtc_ = mode_;
    InstallQuorixHttpSession();
    const std::string dir = records_.path();
    // Installed ahead of InitMediaProvider(), so that the provider's factory is built from these
    // layers: the scripted engine's factory innermost, the recording one around it and the
    // provider's own outermost. The directory is captured by value, so the creator does not depend
    // on the fixture.
    SharedData::SetFactoryCreatorForTesting(
        [dir](rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling) {
          rtc::IPAddress probe;
          rtc::IPFromString(GatheringNamespace::kRouteProbe, &probe);
          rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> recording(
              new rtc::RefCountedObject<RecordingPeerConnectionFactory>(
                  CreateScriptedMediaPeerConnectionFactory(network, worker, signaling, dir),
                  network, probe));
          return rtc::scoped_refptr<ProviderPeerConnectionFactory>(
              new rtc::RefCountedObject<ProviderPeerConnectionFactory>(network, worker,
                                                                       signaling, recording));
        });
    ASSERT_EQ(0, InitMediaProvider(nullptr, nullptr, nullptr));
    // The cast is unchecked and holds only because the creator above placed a
    // RecordingPeerConnectionFactory inside the provider's factory. The pointer is borrowed.
    factory_ = static_cast<RecordingPeerConnectionFactory*>(
        SharedData::Instance()->GetPeerConnectionFactory()->media_factory());
    provider_ = Create(&listener_, ClientDeviceInfo(), 1);
    ASSERT_NE(nullptr, provider_);
  }
  void TearDown() override {
    factory_ = nullptr;
    // TearDown() runs even when SetUp() stopped at a skip or a failed assertion, so there may be
    // no provider to destroy. An existing one goes before the global state is uninitialised.
    if (provider_)
      MediaProviderImpl::Destroy(provider_);
    UninitMediaProvider();
    SharedData::SetFactoryCreatorForTesting(nullptr);
    SetQuorixSessionCreator(QuorixSessionKind::kHttp, nullptr);
    webrtc::KivGlobalConfig::connect_to_which_rtc_ = previous_mode_;
  }

  std::vector<std::string> Await(const std::string& name) {
    ListenerEvent event;
    EXPECT_TRUE(listener_.WaitFor(name, &event)) << name;
    // Padding to four arguments lets callers index the result code at [1] even when the wait
    // failed and the event is empty; they then see an empty string, which is not "0".
    event.args.resize(std::max<size_t>(event.args.size(), 4));
    return event.args;
  }
  // Each request waits for its result before the next is made, so the join starts only after the
  // allocation has been answered.
  void Join() {
    provider_->Gslb(RoomAuthFor(*room_, "alice"), "g");
    Await("OnGslbResult");
    provider_->JoinChannel("j", JoinConfig());
    Await("OnJoinRoomResult");
  }
  void JoinAndPublish() {
    Join();
    Publish();
  }
  void Publish() {
    // A failed assertion here ends only this helper, not the test that called it, so the tests
    // assert again on what a publish leaves behind.
    ASSERT_EQ(0, provider_->Publish("sdk-pub", ProviderHarness::AudioVideoPublishConfig(), {}));
    std::vector<std::string> published = Await("OnPublishResult");
    ASSERT_EQ("0", published[1]);
  }

  // Read while the fixture is constructed, before SetUp() overwrites the global value.
  const int previous_mode_ = webrtc::KivGlobalConfig::connect_to_which_rtc_;
  int mode_ = 2;
  std::vector<std::string> room_arguments_ = {"--hold", "1"};
  // Created with the fixture, so the namespace is in place before SetUp() starts the room server
  // and the provider.
  GatheringNamespace net_;
  ScopedTempDir records_;
  std::unique_ptr<RoomServerProcess> room_;
  RecordingPeerConnectionFactory* factory_ = nullptr;  // the provider's
  RecordingListener listener_;
  MediaProviderImpl* provider_ = nullptr;
};

TEST_F(ScriptedMediaProviderTest, PublishAndSubscribeReachTheServerRewrittenWithExactTrickleBodies) {
  // Created before joining, so the log lines of the join, where the token and nonce are in use,
  // are searched as well.
  ThreadLogSink log;
  JoinAndPublish();
  auto publishes = room_->Requests("publish");
  ASSERT_EQ(1u, publishes.size());
  const std::string published = SdpIn(publishes[0].body);
  ASSERT_FALSE(published.empty()) << publishes[0].body;

  // The offer the peer connection set locally, as the server got it.
  ASSERT_EQ(1u, factory_->made().size());
  webrtc::PeerConnectionInterface* publisher = factory_->made()[0].peer_connection;
  std::string offer;
  // The description belongs to the peer connection, so it is copied to text on the signalling
  // thread. Invoke() blocks until the lambda is done, which is why capturing locals by reference
  // works.
  SharedData::Instance()->GetSignalingThread()->Invoke<void>(RTC_FROM_HERE, [&] {
    ASSERT_NE(nullptr, publisher->local_description());
    publisher->local_description()->ToString(&offer);
  });
  // Applies the same rewrite to the local offer and demands an identical text. The literal checks
  // that follow do not go through BuildRfc2198Sdp(), so they also notice a change in the rewrite
  // itself.
  EXPECT_EQ(BuildRfc2198Sdp(WithoutCandidates(offer)), published);
  EXPECT_NE(std::string::npos,
            published.find("m=audio 9 UDP/TLS/RTP/SAVPF 127 111 0 8 126\r\n"))
      << published;
  EXPECT_NE(std::string::npos,
            published.find("a=rtpmap:127 red/8000/1\r\na=rtpmap:111 opus/48000/2\r\n"));
  // The local description stays without redundant audio; only the text sent to the server has it.
  EXPECT_EQ(std::string::npos, offer.find("red/8000"));
  EXPECT_NE(std::string::npos, published.find("m=video 9 UDP/TLS/RTP/SAVPF 96 100 97 101\r\n"));
  EXPECT_NE(std::string::npos, published.find("a=rtpmap:100 H264/90000\r\n"));

  // Every gathered candidate went out as its own trickle body; the end of
  // gathering never comes with continual gathering. One of them is the host
  // address of the namespace's interface.
  std::vector<RoomServerProcess::Request> trickles = room_->WaitForRequests("icecandidate", 1, 9000);
  ASSERT_FALSE(trickles.empty());
  bool host_on_interface = false;
  for (size_t i = 0; i < trickles.size(); ++i) {
    SCOPED_TRACE(trickles[i].body);
    // An end marker is tolerated only as the last body. Anywhere else it has no candidate object
    // and fails the checks below.
    if (i + 1 == trickles.size() && trickles[i].body == "{\"completed\": true}")
      continue;
    Json::Value body = ParseJson(trickles[i].body);
    ASSERT_TRUE(body.isObject());
    const Json::Value& candidate = body["candidate"];
    ASSERT_TRUE(candidate.isObject());
    // Bundled: every candidate belongs to the first section.
    const std::string line = candidate["candidate"].asString();
    // Rebuilding the whole body as text pins spacing and key order besides the values.
    EXPECT_EQ("{\"completed\": false, \"candidate\": " + IceCandidateJson("audio", 0, line) + "}",
              trickles[i].body);
    EXPECT_EQ(0u, line.find("candidate:"));
    // The spaces around the address keep a longer address that merely contains it from matching.
    if (line.find(std::string(" ") + kInterfaceAddress + " ") != std::string::npos &&
        line.find(" typ host") != std::string::npos)
      host_on_interface = true;
    EXPECT_EQ(std::string::npos, line.find(" 127.0.0.1 "));
  }
  EXPECT_TRUE(host_on_interface);

  // Bob publishes; Alice's subscribe answer goes out rewritten.
  QuorixSessionListenerRecorder bob_events;
  // Bob is a bare signalling session without a provider, so he adds no peer connection to the
  // factory's list and entry 1 below must be Alice's subscriber.
  QuorixSignalSessionImpl bob(&bob_events, QuorixSignalConfig(true),
                              {"1.0", "Linux", "6.1", "dev"});
  bob_events.ack = [&bob](const std::string& tid) { bob.ack(tid); };
  bob.gslbAuth(RoomAuthFor(*room_, "bob"), "bob-gslb");
  ASSERT_TRUE(bob_events.WaitFor("onGslbResult"));
  bob.join(QuorixJoinConfig(), "bob-join");
  ASSERT_TRUE(bob_events.WaitFor("onJoinResult"));
  // The ids in this track entry repeat those in the offer's msid line.
  bob.publish(BobOffer(),
              {{"bob-stream", "bob-audio", "audio", "active", 1, 1, "", "high"}},
              "bob-pub", "bob-pub-inv");
  ASSERT_TRUE(bob_events.WaitFor("onPublishResult"));
  // Alice has to be told of bob-pub before she can subscribe to it.
  Await("OnParticipantPublishNotify");
  ASSERT_EQ(0, provider_->Subscribe("sdk-sub", "bob-pub",
                                    ProviderHarness::AudioVideoSubscribeConfig()));
  std::vector<std::string> subscribed = Await("OnSubscribeResult");
  EXPECT_EQ("0", subscribed[1]);
  ASSERT_EQ(2u, factory_->made().size());
  webrtc::PeerConnectionInterface* subscriber = factory_->made()[1].peer_connection;
  std::string answer;
  SharedData::Instance()->GetSignalingThread()->Invoke<void>(RTC_FROM_HERE, [&] {
    ASSERT_NE(nullptr, subscriber->local_description());
    subscriber->local_description()->ToString(&answer);
  });
  auto answers = room_->Requests("answer");
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ(BuildRfc2198Sdp(WithoutCandidates(answer)), SdpIn(answers[0].body));
  EXPECT_NE(std::string::npos, answer.find("a=recvonly\r\n"));
  EXPECT_NE(std::string::npos, SdpIn(answers[0].body).find("a=rtpmap:127 red/8000/1\r\n"));

  // The scripted channels were given the SSRCs of both descriptions.
  const uint32_t published_audio_ssrc = FirstSsrcOf(offer, "audio");
  // 0 is how FirstSsrcOf() says that it found nothing, and it must not be used as a search key.
  ASSERT_NE(0u, published_audio_ssrc);
  // The file can be read while the engine still has it open, because each record is appended as a
  // whole line at once.
  std::vector<ScriptedMediaRecord> records = ReadScriptedMediaRecords(records_.path());
  EXPECT_TRUE(HasRecord(records, "send_stream", "audio", published_audio_ssrc));
  EXPECT_TRUE(HasRecord(records, "send_stream", "video", FirstSsrcOf(offer, "video")));
  EXPECT_TRUE(HasRecord(records, "recv_stream", "audio", kBobAudioSsrc));

  // Both sides leave before the log is searched, so what Alice's leaving logs is covered too.
  ASSERT_EQ(0, provider_->LeaveChannel("sdk-leave"));
  Await("OnLeaveChannelResult");
  bob.leave("bob-leave");
  ASSERT_TRUE(bob_events.WaitFor("onLeaveResult"));

  // Nothing secret in the log: the join token and nonce, the ICE passwords
  // of both sides.
  std::vector<std::string> secrets = {kRoomToken, kRoomNonce, "ANSWERICEPASSWORD",
                                      "BOBICEPASSWORD"};
  for (const std::string& sdp : {offer, answer}) {
    const size_t pwd = sdp.find("a=ice-pwd:");
    ASSERT_NE(std::string::npos, pwd);
    // a=ice-pwd: has 10 characters. With the line at offset 200 and its CRLF at 234, the password
    // starts at 210 and is 234 - 200 - 10 = 24 characters long.
    secrets.push_back(sdp.substr(pwd + 10, sdp.find("\r\n", pwd) - pwd - 10));
  }
  for (const std::string& secret : secrets)
    EXPECT_FALSE(log.Contains(secret)) << secret;
}

// Mode 1: relay only, through a TURN server the allocation leads to.
class ScriptedMediaProviderRelayTest : public ScriptedMediaProviderTest {
 protected:
  // Runs before the base SetUp(), which then applies mode 1 and starts the room server with the
  // TURN address.
  ScriptedMediaProviderRelayTest() {
    mode_ = 1;
    room_arguments_.insert(room_arguments_.end(), {"--turn-url", "turn:127.0.0.1:3478"});
    // Bit 2 leaves out the island call id, an attribute coturn does not know.
    webrtc::KivGlobalConfig::ice_flags = previous_ice_flags_ | 2;
  }
  ~ScriptedMediaProviderRelayTest() override {
    webrtc::KivGlobalConfig::ice_flags = previous_ice_flags_;
  }

  // coturn at the allocation's TURN address, relaying from the interface,
  // knowing the credential the client builds from its auth fields.
  bool StartTurnServer(const std::string& user, const std::string& password) {
    coturn_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{
            "turnserver", "-n", "--no-cli", "--lt-cred-mech", "--user=" + user + ":" + password,
            "--realm=example.org", "--listening-ip", "127.0.0.1", "--listening-port", "3478",
            "--relay-ip", kInterfaceAddress, "--no-tls", "--no-dtls", "--verbose", "--log-file", "stdout",
            "--simple-log", "--userdb", coturn_dir_.File("turndb"), "--pidfile",
            coturn_dir_.File("turnserver.pid")},
        true);
    std::string line;
    // Coturn counts as started once this line appears in its output. The loop gives up when the
    // process did not start or ReadLine() returns nothing more within its timeout.
    while (coturn_->started() && coturn_->ReadLine(&line, 10000)) {
      if (line.find("Total General servers") != std::string::npos)
        return true;
    }
    return false;
  }
  // Reads coturn's log until a line holding |text|; false after 10 s.
  bool TurnServerLogged(const std::string& text) {
    std::string line;
    // Lines read on the way are consumed, so a later call sees only the output after the last
    // match.
    while (coturn_->ReadLine(&line, 10000)) {
      if (line.find(text) != std::string::npos)
        return true;
    }
    return false;
  }

  const int previous_ice_flags_ = webrtc::KivGlobalConfig::ice_flags;
  ScopedTempDir coturn_dir_;
  // Declared after coturn_dir_ and therefore destroyed before it, so the directory with the user
  // database and pid file outlasts the process object.
  std::unique_ptr<ChildProcess> coturn_;
};

// The order matters: joining yields the TURN credential, coturn is started with it, and only then
// does publishing create the peer connection that needs the relay.
TEST_F(ScriptedMediaProviderRelayTest, PeerConnectionIsRelayOnlyWithTheAllocatorFlagsOfModeOne) {
  ThreadLogSink log;
  Join();
  // The TURN credential the client takes from its allocation request.
  Json::Value users = ParseJson(room_->Control("GET", "turn_users"));
  ASSERT_TRUE(users.isObject() || users.isArray()) << room_->Control("GET", "turn_users");
  // Accepts both a bare array and an object that holds the list under turn_users.
  const Json::Value& list = users.isArray() ? users : users["turn_users"];
  ASSERT_FALSE(list.empty()) << users;
  const std::string user = list[0]["username"].asString();
  const std::string password = list[0]["password"].asString();
  ASSERT_EQ(kRoomToken, password);
  ASSERT_TRUE(StartTurnServer(user, password));
  Publish();

  ASSERT_EQ(1u, factory_->made().size());
  // Compares the complete flag word, so a bit gained or lost in mode 1 fails the test.
  EXPECT_EQ(0x450Bu, factory_->AllocatorFlags(0));
  webrtc::RTCConfiguration config;
  SharedData::Instance()->GetSignalingThread()->Invoke<void>(
      RTC_FROM_HERE, [&] { config = factory_->made()[0].peer_connection->GetConfiguration(); });
  EXPECT_EQ(webrtc::RTCConfiguration::kRelay, config.type);
  EXPECT_EQ(webrtc::RTCConfiguration::kBundlePolicyMaxBundle, config.bundle_policy);
  EXPECT_EQ(webrtc::RTCConfiguration::kRtcpMuxPolicyRequire, config.rtcp_mux_policy);
  EXPECT_EQ(webrtc::RTCConfiguration::GATHER_CONTINUALLY, config.continual_gathering_policy);
  EXPECT_EQ(0, config.ice_candidate_pool_size);
  EXPECT_TRUE(config.disable_ipv6);
  EXPECT_TRUE(config.prune_turn_ports);
  EXPECT_TRUE(config.presume_writable_when_fully_relayed);
  ASSERT_FALSE(config.servers.empty());
  EXPECT_EQ(user, config.servers[0].username);

  // coturn made the allocation; only its relay address is trickled.
  EXPECT_TRUE(TurnServerLogged("ALLOCATE processed, success"));
  std::vector<RoomServerProcess::Request> trickles = room_->WaitForRequests("icecandidate", 1, 9000);
  ASSERT_FALSE(trickles.empty());
  for (const RoomServerProcess::Request& trickle : trickles) {
    SCOPED_TRACE(trickle.body);
    // No end marker is tolerated here: a body without a candidate gives an empty line, which fails
    // both checks.
    const std::string line = ParseJson(trickle.body)["candidate"]["candidate"].asString();
    EXPECT_NE(std::string::npos, line.find(std::string(" ") + kInterfaceAddress + " "));
    EXPECT_NE(std::string::npos, line.find(" typ relay"));
  }

  ASSERT_EQ(0, provider_->LeaveChannel("sdk-leave"));
  Await("OnLeaveChannelResult");
  // The TURN user name (made from the nonce) only masked, its password (the
  // token) never.
  EXPECT_TRUE(log.Contains(std::string("server.username::") + kUrlCredentialMask));
  EXPECT_FALSE(log.Contains(user));
  EXPECT_FALSE(log.Contains(kRoomNonce));
  EXPECT_FALSE(log.Contains(password));
}

}  // namespace
}  // namespace kiv_test
