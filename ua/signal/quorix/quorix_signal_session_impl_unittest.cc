/*
 * Runs sessions against a room server process and checks what reaches the listener, the server and
 * the log. An operation posts to the session's looper and its outcome lands in a recorder, so the
 * tests wait for a named event before they read it. Participant bundles credentials, recorder and
 * session, and its Join must come before calls such as publish or subscribe. The first test takes
 * two participants through a whole call, the second goes through the facade, and the third pushes
 * a bye.
 */
#include "ua/signal/quorix/quorix_signal_session_impl.h"

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/room_server_process.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_log_mask.h"
#include "webrtc/rtc_base/sdplogmask.h"
#include "ua/signal/quorix/quorix_signal_facade.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using kiv_test::RoomServerProcess;

const QuorixClientTexts kClientTexts = {"1.0", "Linux", "6.1", "dev"};
// The log check searches for tok-secret, the part before the ampersand, so a logged token is found
// whether or not the ampersand was escaped in a URL.
const char kToken[] = "tok-secret&x";
const char kNonce[] = "n0nce-secret";
const char kIcePassword[] = "IcePassw0rdSecret";

Json::Value Parse(const std::string& text) { return kiv_test::ParseJson(text); }

// One participant: a session with its recorder, acknowledging pushes.
struct Participant {
  Participant(const RoomServerProcess& room, const std::string& user)
      : session(new QuorixSignalSessionImpl(&recorder, QuorixSignalConfig(true), kClientTexts)) {
    auth.channel = "room 1";
    auth.user_id = user;
    auth.appid = "app";
    auth.nonce = kNonce;
    auth.timestamp = 1700000000123ull;
    auth.token = kToken;
    auth.session = "sess-" + user;
    auth.gslb = {room.base_url()};
    recorder.ack = [this](const std::string& tid) { session->ack(tid); };
  }
  ~Participant() { recorder.ack = nullptr; }

  // Allocation and join, each reported once with 0.
  void Join(const std::string& display_name = "display") {
    session->gslbAuth(auth, "inv-gslb");
    // ASSERT_* leaves just this function, so after a failed Join the calling test still runs on.
    ASSERT_TRUE(recorder.WaitFor("onGslbResult"));
    ASSERT_EQ(0, recorder.Named("onGslbResult")[0].code);
    QuorixJoinConfig config;
    config.displayName = display_name;
    session->join(config, "inv-join");
    ASSERT_TRUE(recorder.WaitFor("onJoinResult"));
    ASSERT_EQ(0, recorder.Named("onJoinResult")[0].code);
  }

  AuthInfo auth;
  // Declared before session: it is built first and destroyed last, so the pointer handed to the
  // session stays valid for the session's whole life.
  QuorixSessionListenerRecorder recorder;
  std::unique_ptr<QuorixSignalSessionImpl> session;
};

std::vector<PublishStreamInfo> Streams() {
  return {{"ms-a", "video-a", "video", "active", 1, 1, "720p", ""}};
}

// Has a video section but no audio one, and an ICE password that the log check later searches for.
const std::string kOffer = std::string("v=0\r\na=ice-ufrag:abcd\r\na=ice-pwd:") + kIcePassword +
                           "\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n";

TEST(QuorixSignalSessionImplTest, FullRoadAgainstTheRoomServer) {
  // Declared first, so it is in place before the sessions log anything and outlives both of them.
  kiv_test::CapturingLogSink log;
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  Participant alice(room, "alice");
  Participant bob(room, "bob");
  alice.Join();
  bob.Join();
  ASSERT_TRUE(alice.recorder.WaitFor("onPeerJoin"));
  EXPECT_EQ("bob", alice.recorder.Named("onPeerJoin")[0].texts.back());

  alice.session->publish(kOffer, Streams(), "pub-a", "inv-pub");
  ASSERT_TRUE(alice.recorder.WaitFor("onPublishResult"));
  auto published = alice.recorder.Named("onPublishResult")[0];
  EXPECT_EQ(0, published.code);
  // The offer had no m=audio, so finding one shows that this is not the offer echoed back.
  EXPECT_NE(std::string::npos, published.texts[2].find("m=audio"));  // the server's answer
  ASSERT_TRUE(bob.recorder.WaitFor("onPeerPublish"));
  EXPECT_EQ("alice/pub-a", bob.recorder.Named("onPeerPublish")[0].texts[1]);

  bob.session->subscribe({{"ms-a", "video-a", "video", 0, 0, "720p", ""}}, "sub-b", "pub-a",
                         "inv-sub");
  ASSERT_TRUE(bob.recorder.WaitFor("onSubscribeResult"));
  ASSERT_TRUE(bob.recorder.WaitFor("onOffer"));
  EXPECT_EQ(0, bob.recorder.Named("onSubscribeResult")[0].code);
  EXPECT_EQ("sub-b", bob.recorder.Named("onOffer")[0].texts[1]);
  EXPECT_EQ(kOffer, bob.recorder.Named("onOffer")[0].texts[2]);
  ASSERT_TRUE(alice.recorder.WaitFor("onPeerSubscribe"));

  bob.session->answer("v=0\r\nanswer\r\n", "sub-b", "pub-a", "inv-answer");
  ASSERT_TRUE(bob.recorder.WaitFor("onAnswerResult"));
  // One trickle for each participant, not two for one: the final check wants a single
  // onTrickleResult per recorder.
  bob.session->trickle(false, R"({"candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host"})",
                       "sub-b", "pub-a", "inv-trickle-b");
  alice.session->trickle(true, "", "pub-a", "", "inv-trickle-a");
  ASSERT_TRUE(bob.recorder.WaitFor("onTrickleResult"));
  ASSERT_TRUE(alice.recorder.WaitFor("onTrickleResult"));

  bob.session->updatestatus({"away", "bob"}, "inv-status");
  ASSERT_TRUE(bob.recorder.WaitFor("onUpdateStatusResult"));
  ASSERT_TRUE(alice.recorder.WaitFor("onPeerStatus"));
  EXPECT_EQ("bob=away", alice.recorder.Named("onPeerStatus")[0].texts[1]);
  bob.session->uplinkChannelMessage("text/plain", "hello", "inv-msg");
  ASSERT_TRUE(bob.recorder.WaitFor("onUplinkChannelMessageResult"));
  ASSERT_TRUE(alice.recorder.WaitFor("onMessage"));
  const auto message = alice.recorder.Named("onMessage")[0];
  EXPECT_EQ("hello", message.texts[2]);
  alice.session->messageRespond(message.texts[0], "text/plain", "got it");
  alice.session->stsUpdate(alice.auth, "inv-sts", {true, true});
  ASSERT_TRUE(alice.recorder.WaitFor("onStsUpdateResult"));

  bob.session->unsubscribe("sub-b", "inv-unsub");
  ASSERT_TRUE(bob.recorder.WaitFor("onUnsubscribeResult"));
  alice.session->unpublish("inv-unpub");
  ASSERT_TRUE(alice.recorder.WaitFor("onUnpublishResult"));
  ASSERT_TRUE(bob.recorder.WaitFor("onPeerUnpublish"));
  // Bob stays joined while alice leaves, otherwise there would be no one to receive onPeerLeave.
  alice.session->leave("inv-leave");
  ASSERT_TRUE(alice.recorder.WaitFor("onLeaveResult"));
  ASSERT_TRUE(bob.recorder.WaitFor("onPeerLeave"));
  bob.session->leave("inv-leave");
  ASSERT_TRUE(bob.recorder.WaitFor("onLeaveResult"));

  // Every operation reported once, with 0 and its own invoke id.
  for (Participant* p : {&alice, &bob}) {
    for (const auto& e : p->recorder.events()) {
      // Names without Result belong to pushes and session-wide events, which answer no operation
      // and may repeat.
      if (e.name.find("Result") == std::string::npos) continue;
      SCOPED_TRACE(e.name);
      EXPECT_EQ(0, e.code);
      EXPECT_EQ(1u, p->recorder.Named(e.name).size());
    }
    EXPECT_TRUE(p->recorder.Named("onError").empty());
  }
  // In the recorder, texts[0] holds the invoke id and texts[2] the SDP, though the callback itself
  // has sdp first.
  EXPECT_EQ("inv-pub", published.texts[0]);

  // The pushes were answered on the response path, the message with its text.
  auto answers = room.Requests("response");
  // The test waited for eight pushes: join, subscribe, status and message at alice, publish,
  // offer, unpublish and leave at bob. A bound of 6 tolerates two answers that have not reached
  // the server yet.
  EXPECT_GE(answers.size(), 6u);
  bool message_answered = false;
  for (const auto& a : answers) {
    Json::Value body = Parse(a.body);
    EXPECT_EQ(0, body["code"].asInt());
    message_answered |= body["data"]["event"] == "message" && body["data"]["content"] == "got it";
  }
  EXPECT_TRUE(message_answered);

  // No credential reached a log line, though the lines quoting them were written.
  EXPECT_TRUE(log.Contains("recv sync msg : "));
  EXPECT_TRUE(log.Contains("start transport, url:"));
  // Finding the mask in the token's place shows that a line with a token was written, so the
  // search below does not pass for lack of input.
  EXPECT_TRUE(log.Contains(std::string("token=") + rtc::kLogMask));
  std::vector<std::string> secrets = {"tok-secret", kNonce, kIcePassword};
  Json::Value handed_out = Parse(room.Control("GET", "secrets"))["secrets"];
  // An empty list would let the loop pass without checking any credential the server handed out.
  ASSERT_FALSE(handed_out.empty());
  for (const Json::Value& s : handed_out) secrets.push_back(s.asString());
  for (const std::string& line : log.lines()) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    }
  }
}

TEST(QuorixSignalSessionImplTest, InstalledAsTheFacadesHttpSession) {
  RoomServerProcess room;
  ASSERT_TRUE(room.started());
  InstallQuorixHttpSession();
  QuorixSessionListenerRecorder recorder;
  auto facade = QuorixSignalFacade::Create(QuorixSignalFacade::kHttpSessionType, &recorder,
                                           QuorixSignalConfig(true), kClientTexts);
  AuthInfo auth;
  auth.appid = "app";
  auth.gslb = {room.base_url()};
  facade->gslbAuth(auth, "inv-gslb");
  ASSERT_TRUE(recorder.WaitFor("onGslbResult"));
  EXPECT_EQ(0, recorder.Named("onGslbResult")[0].code);
  // The server saw the request once, so the facade's session really went over HTTP.
  EXPECT_EQ(1u, room.Requests("allocate").size());
  facade.reset();
  // The creator is registered outside this test's objects; clearing it keeps the installation from
  // carrying over into later tests.
  SetQuorixSessionCreator(QuorixSessionKind::kHttp, nullptr);
}

TEST(QuorixSignalSessionImplTest, ByePushIsReportedAndTheSessionStaysJoined) {
  RoomServerProcess room({"--hold", "1"});
  ASSERT_TRUE(room.started());
  Participant alice(room, "alice");
  alice.Join();
  // sess-alice is the id that Participant builds for user alice; code and description must come
  // out of onBye unchanged.
  room.Control("POST", "bye", R"({"session": "sess-alice", "code": 3, "description": "kicked"})");
  ASSERT_TRUE(alice.recorder.WaitFor("onBye"));
  EXPECT_EQ(3, alice.recorder.Named("onBye")[0].code);
  EXPECT_EQ("kicked", alice.recorder.Named("onBye")[0].texts[1]);
  // Still joined: a status update is accepted and answered.
  alice.session->updatestatus({"here", "alice"}, "inv-status");
  ASSERT_TRUE(alice.recorder.WaitFor("onUpdateStatusResult"));
  EXPECT_EQ(0, alice.recorder.Named("onUpdateStatusResult")[0].code);
}

}  // namespace
