/*
 * Runs the signalling facade against scripted sessions that write calls as lines of text, and
 * checks which session got which call, with what arguments and in what order. Calls enter through
 * the facade and end in a shared journal, while callbacks start at the listener a scripted session
 * was given and end in a recorder. The sessions come from replaceable creators, which have to be
 * installed before a facade is made and put back afterwards. Further tests cover the switch from
 * WebSocket to HTTP, with work still unanswered and with acks arriving from another thread, and a
 * facade for which no creators are set.
 */
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/recorded_lines.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_session_creators.h"
#include "ua/signal/quorix/quorix_signal_facade.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "webrtc/rtc_base/event.h"

namespace {

// What the scripted sessions saw, in order, as lines of text.
using Journal = kiv_test::RecordedLines;

// Writes three fields per stream, so {"m", "a", "audio", "active", 3, 1, ...} becomes {m/a/3}.
// Lists that differ only in other fields give the same text, and an empty list gives none.
std::string Streams(const std::vector<PublishStreamInfo>& streams) {
  std::string text;
  for (const PublishStreamInfo& s : streams)
    text += "{" + s.mslabel + "/" + s.label + "/" + std::to_string(s.temporalLayers) + "}";
  return text;
}

// The number here is the substream, not the integer before it: {"m", "v", "video", 1, 7, ...}
// becomes {m/v/7}.
std::string Streams(const std::vector<SubscribeStreamInfo>& streams) {
  std::string text;
  for (const SubscribeStreamInfo& s : streams)
    text += "{" + s.mslabel + "/" + s.label + "/" + std::to_string(s.substream) + "}";
  return text;
}

// A session that writes every call to the journal under its own name
// ("ws1", "http2" ...) and keeps the listener it was made with.
class ScriptedSession : public QuorixSignalSession {
 public:
  ScriptedSession(std::string name, Journal* journal,
                  QuorixSignalSessionListener* listener,
                  const QuorixClientTexts& texts, const QuorixSignalConfig& config)
      : name_(std::move(name)), journal_(journal), listener_(listener) {
    // Samples the first and fourth text and the number of response timeouts, which shows that both
    // texts and configuration reached this session. The caller has to pass at least four texts.
    journal_->Add(name_ + " created " + texts[0] + "|" + texts[3] + " " +
                  std::to_string(config.responseTimeoutsMs.size()));
  }
  ~ScriptedSession() override {
    // The pusher thread reads name_, listener_ and stop_, so it has to end before the members go.
    // It also puts the "destroyed" line after the last push.
    StopPushing();
    journal_->Add(name_ + " destroyed");
  }

  QuorixSignalSessionListener* listener() const { return listener_; }
  // The address alone is meant for comparison. The list it belonged to may be gone once the call
  // has returned, so it must not be read through.
  const void* last_list() const { return last_list_; }
  int acks() const { return acks_.load(); }

  // Delivers pushes from a thread of the session's own, as a looper would,
  // until the session ends.
  void StartPushing() {
    // The thread captures this, so the session has to stay alive until StopPushing has joined it.
    pusher_ = std::thread([this] {
      // Numbers the pushes of this session, giving tids such as "ws1-push0" and "ws1-push1". The
      // "-push" part is what ack looks for when it thins out the journal.
      int n = 0;
      while (!stop_.load())
        listener_->onPeerPublish(name_ + "-push" + std::to_string(n++), nullptr);
    });
  }

  void gslbAuth(const AuthInfo& auth, const std::string& id) override {
    Log("gslbAuth", auth.channel, id);
  }
  void stsUpdate(const AuthInfo& auth, const std::string& id,
                 const QuorixStsFlags& flags) override {
    // The stream prints bools as digits, so flags {true, false} end the line with "1 0".
    Log("stsUpdate", auth.user_id, id, flags.veskToken, flags.brixToken);
  }
  void join(const QuorixJoinConfig& config, const std::string& id) override {
    Log("join", config.displayName, config.channelProfile, id);
  }
  void joinDirect(const JoinDirectInfo& info, const std::string& id) override {
    Log("joinDirect", info.room, id);
  }
  void publish(const std::string& sdp, const std::vector<PublishStreamInfo>& s,
               const std::string& call, const std::string& id) override {
    // Records where the received list lives, so a test can tell a copy from the caller's own
    // object.
    last_list_ = &s;
    Log("publish", sdp, Streams(s), call, id);
  }
  void republish(const std::vector<PublishStreamInfo>& s,
                 const std::string& id) override {
    last_list_ = &s;
    Log("republish", Streams(s), id);
  }
  void unpublish(const std::string& id) override { Log("unpublish", id); }
  void subscribe(const std::vector<SubscribeStreamInfo>& s,
                 const std::string& local, const std::string& remote,
                 const std::string& id) override {
    last_list_ = &s;
    Log("subscribe", Streams(s), local, remote, id);
  }
  void resubscribe(const std::vector<SubscribeStreamInfo>& s,
                   const std::string& local, const std::string& id) override {
    last_list_ = &s;
    Log("resubscribe", Streams(s), local, id);
  }
  void unsubscribe(const std::string& local, const std::string& id) override {
    Log("unsubscribe", local, id);
  }
  void answer(const std::string& sdp, const std::string& local,
              const std::string& remote, const std::string& id) override {
    Log("answer", sdp, local, remote, id);
  }
  void leave(const std::string& id) override { Log("leave", id); }
  void updatestatus(const QuorixUserStatus& status, const std::string& id) override {
    Log("updatestatus", status.status, status.userid, id);
  }
  void updaterole(int32_t role, const std::string& id) override {
    Log("updaterole", role, id);
  }
  void uplinkChannelMessage(const std::string& type, const std::string& content,
                            const std::string& id) override {
    Log("uplinkChannelMessage", type, content, id);
  }
  void trickle(bool completed, const std::string& candidate,
               const std::string& call, const std::string& remote,
               const std::string& id) override {
    Log("trickle", completed, candidate, call, remote, id);
  }
  // Runs on the pusher thread as well as on a test's threads, hence the atomic counter. fetch_add
  // returns the count before the call, so 0 marks the first ack, and it stands first in the
  // condition so that each ack is counted whether or not it is written. An ack such as "t1" has no
  // "-push" in it and is written whatever the count.
  void ack(const std::string& tid) override {
    // Pushed acks come in by the thousand; only the first one is written.
    if (acks_.fetch_add(1) == 0 || tid.find("-push") == std::string::npos)
      Log("ack", tid);
  }
  void messageRespond(const std::string& tid, const std::string& type,
                      const std::string& content) override {
    Log("messageRespond", tid, type, content);
  }
  // Puts the session's own name in tid, so the caller can tell which session answered. 42 differs
  // from the 0 that a session without a creator reports.
  QuorixConnectInfo GetConnectInfo() override {
    Log("GetConnectInfo");
    QuorixConnectInfo info;
    info.tid = name_;
    info.totalMs = 42;
    return info;
  }

 private:
  // Raises the flag before joining, or the push loop would not end. The join waits for a push in
  // progress, which may be inside the facade's ack, so whoever destroys a session must not hold a
  // lock that ack needs. The joinable test covers sessions that were not asked to push.
  void StopPushing() {
    stop_.store(true);
    if (pusher_.joinable())
      pusher_.join();
  }
  // The fold expression writes a space before each value, in argument order. A default-constructed
  // string still gets its space, which is why an expected line like "join  0 i2" has two.
  template <typename... Values>
  void Log(const char* operation, const Values&... values) {
    std::ostringstream line;
    line << name_ << ' ' << operation;
    ((line << ' ' << values), ...);
    // The line is built in a local stream and added in one call, so threads logging at the same
    // time share no half-written text.
    journal_->Add(line.str());
  }

  const std::string name_;
  Journal* const journal_;
  // Not owned. It is whatever the creator was handed, which for a session made by the facade is
  // the facade's relay and not the test's recorder.
  QuorixSignalSessionListener* const listener_;
  const void* last_list_ = nullptr;
  std::atomic<int> acks_{0};
  // Set by the destroying thread and polled by the pusher between pushes, so one more push may
  // still finish after it is set.
  std::atomic<bool> stop_{false};
  // Empty until StartPushing, which may run once per session: assigning to a std::thread that is
  // still joinable terminates the program.
  std::thread pusher_;
};

// Replaces both session creators around each test. Test bodies hold their facades in locals, so
// the sessions are gone before the journal and recorder they use.
class QuorixSignalFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Setting a creator returns the one it replaces, which is kept for TearDown.
    previous_http_ = SetQuorixSessionCreator(QuorixSessionKind::kHttp,
                                             Creator("http", &http_sessions_));
    previous_ws_ = SetQuorixSessionCreator(QuorixSessionKind::kWebSocket,
                                           Creator("ws", &ws_sessions_));
  }
  void TearDown() override {
    // The installed creators capture this fixture and point at its members, so they must not stay
    // in place after it.
    SetQuorixSessionCreator(QuorixSessionKind::kHttp, previous_http_);
    SetQuorixSessionCreator(QuorixSessionKind::kWebSocket, previous_ws_);
  }

  // The returned creator numbers its sessions from the size of the list before adding, so the
  // first is "ws1" and the next "ws2". `made` has to outlive the creator, which holds on to the
  // pointer.
  QuorixSessionCreator Creator(const std::string& prefix,
                               std::vector<ScriptedSession*>* made) {
    return [this, prefix, made](QuorixSignalSessionListener* listener,
                                const QuorixSignalConfig& config,
                                const QuorixClientTexts& texts) {
      auto session = std::make_unique<ScriptedSession>(
          prefix + std::to_string(made->size() + 1), &journal_, listener, texts,
          config);
      // The raw pointer is taken before ownership moves to the caller, since session is null after
      // the move.
      made->push_back(session.get());
      return std::unique_ptr<QuorixSignalSession>(std::move(session));
    };
  }

  // The texts are a local that ends with this call. The HTTP session made later by a switch still
  // logs "Kiv|udid-1", because the facade keeps its own copy.
  std::unique_ptr<QuorixSignalFacade> MakeFacade(int32_t type) {
    QuorixClientTexts texts = {"Kiv", "Linux", "1.0", "udid-1"};
    return QuorixSignalFacade::Create(type, &listener_, QuorixSignalConfig(true),
                                      texts);
  }

  Journal journal_;
  QuorixSessionListenerRecorder listener_;
  // Non-owning, in order of creation and across all facades of a test. Entries stay after their
  // session is destroyed, so the size counts sessions ever made, but a pointer is good only while
  // the facade still holds that session.
  std::vector<ScriptedSession*> http_sessions_;
  std::vector<ScriptedSession*> ws_sessions_;
  QuorixSessionCreator previous_http_;
  QuorixSessionCreator previous_ws_;
};

// Follows one facade from the WebSocket session through the switch, then repeats gslbAuth to show
// that a second one makes no further session.
TEST_F(QuorixSignalFacadeTest, JoinDirectGoesToWebSocketAndGslbSwitchesOnce) {
  std::unique_ptr<QuorixSignalFacade> facade = MakeFacade(2);
  EXPECT_EQ(2, facade->session_type());
  JoinDirectInfo info;
  info.room = "r1";
  facade->joinDirect(info, "id1");
  AuthInfo auth;
  auth.channel = "ch";
  facade->gslbAuth(auth, "id2");
  EXPECT_EQ(1, facade->session_type());
  facade->joinDirect(info, "id3");
  QuorixJoinConfig join;
  join.displayName = "Ann";
  join.channelProfile = 2;
  facade->join(join, "id4");
  facade->gslbAuth(auth, "id5");
  // Ended by hand so that "http1 destroyed" is in the journal before it is compared.
  facade.reset();
  // The order of the lines is part of the check: http1 is created before ws1 is destroyed, and
  // gslbAuth id2 is forwarded only after both.
  EXPECT_EQ((std::vector<std::string>{
                "ws1 created Kiv|udid-1 4", "ws1 joinDirect r1 id1",
                "http1 created Kiv|udid-1 4", "ws1 destroyed",
                "http1 gslbAuth ch id2", "http1 joinDirect r1 id3",
                "http1 join Ann 2 id4", "http1 gslbAuth ch id5",
                "http1 destroyed"}),
            journal_.Lines());
  // Both sessions are destroyed by now, so only the sizes may be read.
  EXPECT_EQ(1u, ws_sessions_.size());
  EXPECT_EQ(1u, http_sessions_.size());
}

TEST_F(QuorixSignalFacadeTest, EveryOtherTypeIsHttp) {
  for (int32_t type : {0, 1, 3, -1, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(type);
    std::unique_ptr<QuorixSignalFacade> facade = MakeFacade(type);
    AuthInfo auth;
    facade->gslbAuth(auth, "g");
    // gslbAuth changes the type only when leaving the WebSocket session. A facade made with 3 or
    // -1 keeps reporting that number and not 1.
    EXPECT_EQ(type, facade->session_type());
  }
  EXPECT_TRUE(ws_sessions_.empty());
  // One session for each of the six types, so gslbAuth on an HTTP facade created no second one.
  EXPECT_EQ(6u, http_sessions_.size());
}

// Sends the same calls through an HTTP facade and then a WebSocket facade, and expects the same
// lines from both but for the session's name.
TEST_F(QuorixSignalFacadeTest, ForwardsEverySlotUnchanged) {
  for (int32_t type : {1, 2}) {
    SCOPED_TRACE(type);
    // Drops the first round's lines, among them the "destroyed" line written when its facade went
    // out of scope.
    journal_.Clear();
    std::unique_ptr<QuorixSignalFacade> facade = MakeFacade(type);
    const std::string s = type == 2 ? "ws" : "http";
    // Read after the facade is made, so the size is the newest session's number: "http1" in the
    // first round, "ws1" in the second.
    const std::string n = s + std::to_string(type == 2 ? ws_sessions_.size()
                                                       : http_sessions_.size());
    AuthInfo auth;
    auth.user_id = "u";
    facade->stsUpdate(auth, "i1", QuorixStsFlags{true, false});
    facade->join(QuorixJoinConfig{}, "i2");
    JoinDirectInfo info;
    info.room = "room";
    facade->joinDirect(info, "i3");
    facade->publish("sdp", {{"m", "a", "audio", "active", 3, 1, "", ""}}, "pc", "i4");
    facade->republish({{"m", "v", "video", "active", 2, 1, "", ""}}, "i5");
    facade->unpublish("i6");
    facade->subscribe({{"m", "v", "video", 1, 7, "", ""}}, "lc", "rc", "i7");
    facade->resubscribe({{"m", "a", "audio", 0, 8, "", ""}}, "lc", "i8");
    facade->unsubscribe("lc", "i9");
    facade->answer("asdp", "lc", "rc", "i10");
    facade->leave("i11");
    facade->updatestatus(QuorixUserStatus{"busy", "uid"}, "i12");
    facade->updaterole(1, "i13");
    facade->uplinkChannelMessage("text", "hello", "i14");
    facade->trickle(false, "cand", "pc", "", "i15");
    facade->ack("t1");
    facade->messageRespond("t2", "text", "ok");
    const QuorixConnectInfo connect = facade->GetConnectInfo();
    EXPECT_EQ(n, connect.tid);
    EXPECT_EQ(42, connect.totalMs);
    // gslbAuth comes last because it would move a WebSocket facade off the session under test. In
    // the second round it goes to "http2", as the first round already made "http1".
    AuthInfo gslb;
    gslb.channel = "ch";
    facade->gslbAuth(gslb, "i16");
    std::vector<std::string> lines = journal_.Lines();
    // The switch of a WebSocket facade is the other test's subject.
    const std::string h = type == 2 ? "http" + std::to_string(http_sessions_.size()) : n;
    // The first 19 lines are the creation and the 18 operations before gslbAuth. What follows
    // differs by type, since a switch adds a creation and a destruction, so it is left out here
    // and only the last line is checked below.
    EXPECT_EQ((std::vector<std::string>{
                  n + " created Kiv|udid-1 4", n + " stsUpdate u i1 1 0",
                  n + " join  0 i2", n + " joinDirect room i3",
                  n + " publish sdp {m/a/3} pc i4", n + " republish {m/v/2} i5",
                  n + " unpublish i6", n + " subscribe {m/v/7} lc rc i7",
                  n + " resubscribe {m/a/8} lc i8", n + " unsubscribe lc i9",
                  n + " answer asdp lc rc i10", n + " leave i11",
                  n + " updatestatus busy uid i12", n + " updaterole 1 i13",
                  n + " uplinkChannelMessage text hello i14",
                  n + " trickle 0 cand pc  i15", n + " ack t1",
                  n + " messageRespond t2 text ok", n + " GetConnectInfo"}),
              std::vector<std::string>(lines.begin(), lines.begin() + 19));
    EXPECT_EQ(h + " gslbAuth ch i16", lines.back());
  }
}

TEST_F(QuorixSignalFacadeTest, StreamListsAreCopiedBeforeForwarding) {
  std::unique_ptr<QuorixSignalFacade> facade = MakeFacade(1);
  ScriptedSession* session = http_sessions_[0];
  const std::vector<PublishStreamInfo> publish = {
      {"m", "a", "audio", "active", 1, 1, "p", "q"}};
  const std::vector<SubscribeStreamInfo> subscribe = {
      {"m", "v", "video", 1, 2, "p", "q"}};
  facade->publish("sdp", publish, "pc", "i1");
  // last_list returns a plain address, so the cast makes both sides the same type and compares
  // identity, not contents. The text comparison at the end covers the contents.
  EXPECT_NE(static_cast<const void*>(&publish), session->last_list());
  facade->republish(publish, "i2");
  EXPECT_NE(static_cast<const void*>(&publish), session->last_list());
  facade->subscribe(subscribe, "lc", "rc", "i3");
  EXPECT_NE(static_cast<const void*>(&subscribe), session->last_list());
  facade->resubscribe(subscribe, "lc", "i4");
  EXPECT_NE(static_cast<const void*>(&subscribe), session->last_list());
  EXPECT_EQ("a", publish[0].label);
  const std::vector<std::string> lines = journal_.Lines();
  EXPECT_EQ("http1 publish sdp {m/a/1} pc i1", lines[1]);
  EXPECT_EQ("http1 resubscribe {m/v/2} lc i4", lines[4]);
}

// Sessions report through the facade's relay; it must pass every callback on.
TEST_F(QuorixSignalFacadeTest, RelaysEveryListenerCallback) {
  std::unique_ptr<QuorixSignalFacade> facade = MakeFacade(2);
  QuorixSignalSessionListener* l = ws_sessions_[0]->listener();
  // The session must have been given the relay. With the recorder itself, the callbacks below
  // would arrive without passing through the facade at all.
  ASSERT_NE(&listener_, l);
  auto servers = std::make_shared<std::vector<std::string>>(
      std::vector<std::string>{"r1", "r2"});
  auto vesk = std::make_shared<VeskStsInfo>();
  vesk->access_key_id = "ak";
  PublisherInfo publisher;
  publisher.userid = "u1";
  publisher.callid = "c1";
  PeerInfo peer;
  peer.userid = "u2";
  SubscriberInfo subscriber;
  subscriber.callid = "c3";
  subscriber.callee = "u3";
  PeerStatusInfo status;
  status.userid = "u4";
  status.status = "busy";
  auto media = std::make_shared<MediaStatusInfo>();
  media->callid = "c5";
  // The callbacks are called directly on the relay, with numbers rising from 1 to 21 and differing
  // invoke ids, so a callback passed to the wrong method or with swapped arguments changes its
  // line.
  l->onGslbResult(1, servers, "a");
  l->onLiveGslbResult(2, nullptr, "b", {"p1"});
  l->onStsUpdateResult(3, vesk, nullptr, "c");
  l->onJoinResult(4, "d", "t");
  l->onJoinDirectResult(5, servers, "e", "t");
  l->onUpdateStatusResult(6, "f");
  l->onUpdateRoleResult(7, "g");
  l->onPublishResult(8, "sdp", "h", "t");
  l->onRepublishResult(9, "i", "t");
  l->onUnpublishResult(10, "j", "t");
  l->onSubscribeResult(11, "lc", "k", "t");
  l->onResubscribeResult(12, "lc", "l", "t");
  l->onUnsubscribeResult(13, "lc", "m", "t");
  l->onAnswerResult(14, "lc", "n", "t");
  l->onLeaveResult(15, "o", "t");
  l->onUplinkChannelMessageResult(16, "text", "c", "p");
  // Two equal publishers in the list give "u1/c1 u1/c1", which shows the list arrives whole. The
  // null list in the next call has to pass through as well.
  l->onPeerPublish("q", std::make_shared<std::vector<PublisherInfo>>(2, publisher));
  l->onPeerUnpublish("r", nullptr);
  l->onOffer("s", "lc", "osdp");
  l->onBye("u", 17, "bye");
  l->onMessage("v", "text", "m");
  // The count 3 is separate from the list, which holds one peer. Expecting "3 u2" shows that it is
  // passed on and not worked out from the list.
  l->onPeerJoin("w", std::make_shared<std::vector<PeerInfo>>(1, peer), 3);
  l->onPeerLeave("x", std::make_shared<std::vector<PeerInfo>>(2, peer));
  l->onPeerSubscribe("y", std::make_shared<std::vector<SubscriberInfo>>(1, subscriber));
  l->onPeerUnsubscribe("z", nullptr);
  l->onPeerStatus("A", std::make_shared<std::vector<PeerStatusInfo>>(1, status));
  l->onMediaStatusReport("B", {media}, true);
  l->onTrickleResult(18, "pc", "C", "t");
  l->onError(19);
  l->onConnectionStatusChange(20, 21);
  EXPECT_EQ((std::vector<std::string>{
                "onGslbResult 1 a r1,r2", "onLiveGslbResult 2 b - 1",
                "onStsUpdateResult 3 c ak -", "onJoinResult 4 d t",
                "onJoinDirectResult 5 e t r1,r2", "onUpdateStatusResult 6 f",
                "onUpdateRoleResult 7 g", "onPublishResult 8 h t sdp",
                "onRepublishResult 9 i t", "onUnpublishResult 10 j t",
                "onSubscribeResult 11 k t lc", "onResubscribeResult 12 l t lc",
                "onUnsubscribeResult 13 m t lc", "onAnswerResult 14 n t lc",
                "onLeaveResult 15 o t", "onUplinkChannelMessageResult 16 p text c",
                "onPeerPublish 0 q u1/c1 u1/c1", "onPeerUnpublish 0 r", "onOffer 0 s lc osdp",
                "onBye 17 u bye", "onMessage 0 v text m", "onPeerJoin 0 w 3 u2",
                "onPeerLeave 0 x u2 u2", "onPeerSubscribe 0 y c3>u3", "onPeerUnsubscribe 0 z",
                "onPeerStatus 0 A u4=busy", "onMediaStatusReport 0 B ack c5",
                "onTrickleResult 18 C t pc", "onError 19",
                "onConnectionStatusChange 20 21"}),
            listener_.Lines());
}

// Hands six pieces of work to the WebSocket session, has two answered, and expects the switch to
// report three: the join-direct is left out.
TEST_F(QuorixSignalFacadeTest, SwitchReportsUnansweredWebSocketWork) {
  std::unique_ptr<QuorixSignalFacade> facade = MakeFacade(2);
  // Answers have to go through this relay, as that is where the facade learns that work is no
  // longer outstanding.
  QuorixSignalSessionListener* ws_listener = ws_sessions_[0]->listener();
  facade->joinDirect(JoinDirectInfo{}, "j");
  facade->publish("sdp", {}, "pc", "p");
  facade->subscribe({}, "lc", "rc", "s");
  facade->uplinkChannelMessage("text", "hello", "u");
  facade->trickle(false, "cand", "pc", "", "t");
  facade->leave("l");
  // The WebSocket session answers two of them before the switch.
  ws_listener->onPublishResult(0, "answer", "p", "tp");
  ws_listener->onLeaveResult(0, "l", "tl");
  // The allocation replaces the join-direct: only the rest is reported.
  facade->gslbAuth(AuthInfo{}, "g");
  // Work that went to the HTTP session is the HTTP session's to answer.
  facade->publish("sdp", {}, "pc", "p2");
  // The facade is already on HTTP, so this must not report the still unanswered "p2".
  facade->gslbAuth(AuthInfo{}, "g2");
  std::vector<std::string> lines = listener_.Lines();
  // The two real answers were delivered first, by direct calls, and keep their places. The order
  // among the reports is not part of the check, so they are sorted.
  std::sort(lines.begin() + 2, lines.end());
  EXPECT_EQ((std::vector<std::string>{
                "onPublishResult 0 p tp answer", "onLeaveResult 0 l tl",
                "onSubscribeResult " + std::to_string(kQuorixSubscribeNotSent) + " s  lc",
                "onTrickleResult " + std::to_string(kQuorixTrickleNotSent) + " t  pc",
                "onUplinkChannelMessageResult " + std::to_string(kQuorixMessageNotSent) +
                    " u text hello"}),
            lines);
}

// ack comes from the session's own thread, inside push callbacks, while the
// signalling thread may be switching sessions: every ack must reach a live
// session, and the WebSocket session must still be destroyed on the caller.
TEST_F(QuorixSignalFacadeTest, AckDuringTheSwitchReachesALiveSession) {
  class AckingListener : public QuorixSessionListenerRecorder {
   public:
    // Filled in after the facade is made, because the facade needs its listener first. It has to
    // be set before StartPushing, as the pusher thread reads it.
    QuorixSignalFacade* facade = nullptr;
    std::atomic<int> pushes{0};
    // Runs on the session's pusher thread and acks from inside the callback, which is the path
    // that can meet a switch on the test thread.
    void onPeerPublish(const std::string& tid,
                       const std::shared_ptr<std::vector<PublisherInfo>>&) override {
      pushes.fetch_add(1);
      facade->ack(tid);
    }
  };
  // Whether an ack falls into the switch depends on thread timing, so the race is tried 20 times.
  // The listener is declared before the facade in each round and so outlives it.
  for (int round = 0; round < 20; ++round) {
    AckingListener acking;
    QuorixClientTexts texts = {"Kiv", "Linux", "1.0", "udid-1"};
    std::unique_ptr<QuorixSignalFacade> facade = QuorixSignalFacade::Create(
        2, &acking, QuorixSignalConfig(true), texts);
    acking.facade = facade.get();
    ScriptedSession* ws = ws_sessions_.back();
    ws->StartPushing();
    while (acking.pushes.load() < 50) std::this_thread::yield();
    const std::thread::id caller = std::this_thread::get_id();
    facade->gslbAuth(AuthInfo{}, "g");  // Destroys ws, joining its pusher.
    EXPECT_EQ(caller, std::this_thread::get_id());
    // Can be fetched only after gslbAuth, which creates this session. From then on ws points at a
    // destroyed object.
    ScriptedSession* http = http_sessions_.back();
    http->StartPushing();
    while (acking.pushes.load() < 100) std::this_thread::yield();
    const int pushed_before_end = acking.pushes.load();
    // acking.facade is a plain pointer that reset does not clear, so pushes keep calling ack while
    // the destructor runs, until http's pusher has been joined.
    facade.reset();  // Ends http and its pusher; late acks find no session.
    EXPECT_GE(acking.pushes.load(), pushed_before_end);
  }
  EXPECT_EQ(20u, ws_sessions_.size());
  EXPECT_EQ(20u, http_sessions_.size());
}

// A session's ack may wait for another thread that uses the facade: the
// facade calls it with no lock held. Its ack has another thread send a
// trickle through the facade and waits for it, bounded so that a facade
// still holding its lock fails instead of hanging.
TEST_F(QuorixSignalFacadeTest, SessionAckMayWaitForAnotherThreadUsingTheFacade) {
  class WaitingAckSession : public ScriptedSession {
   public:
    using ScriptedSession::ScriptedSession;
    // Set by the test after the facade exists, since the session is made while the facade is still
    // being created.
    QuorixSignalFacade* facade = nullptr;
    std::thread other;
    std::atomic<bool> other_in_time{false};
    void ack(const std::string& tid) override {
      ScriptedSession::ack(tid);
      // Manual reset and not signalled at first, so Wait returns true only if the other thread's
      // trickle came back within the 10000 ms.
      rtc::Event sent(true, false);
      other = std::thread([this, &sent] {
        facade->trickle(true, "", "pc", "", "t-from-ack");
        sent.Set();
      });
      other_in_time = sent.Wait(10000);
    }
  };
  WaitingAckSession* made = nullptr;
  // Takes the place of the fixture's HTTP creator for this test. TearDown puts back the creator
  // from before the fixture, so nothing is restored here.
  SetQuorixSessionCreator(QuorixSessionKind::kHttp,
                          [&](QuorixSignalSessionListener* listener,
                              const QuorixSignalConfig& config, const QuorixClientTexts& texts) {
                            auto session = std::make_unique<WaitingAckSession>(
                                "http1", &journal_, listener, texts, config);
                            made = session.get();
                            return std::unique_ptr<QuorixSignalSession>(std::move(session));
                          });
  std::unique_ptr<QuorixSignalFacade> facade = MakeFacade(1);
  ASSERT_NE(nullptr, made);
  made->facade = facade.get();
  // The ack gets a thread of its own, as from a session's looper, while the trickle it waits for
  // comes from a third one.
  std::thread looper([&] { facade->ack("t1"); });
  looper.join();
  // Joined once ack has returned: a facade lock held across it would keep
  // the other thread waiting until then.
  made->other.join();
  EXPECT_TRUE(made->other_in_time);
  EXPECT_TRUE(journal_.Has("http1 trickle 1  pc  t-from-ack"));
}

// Does not use the fixture, so it saves and restores the creators itself. With null creators a
// facade still accepts calls, and the operations that have a result answer with a failure code.
TEST(QuorixUnavailableSessionTest, AnswersEveryOperationAsNotSent) {
  QuorixSessionCreator http =
      SetQuorixSessionCreator(QuorixSessionKind::kHttp, nullptr);
  QuorixSessionCreator ws =
      SetQuorixSessionCreator(QuorixSessionKind::kWebSocket, nullptr);
  QuorixSessionListenerRecorder listener;
  {
    // The inner block ends the facade before the lines are read, so its sessions can add no more
    // answers.
    std::unique_ptr<QuorixSignalFacade> facade = QuorixSignalFacade::Create(
        2, &listener, QuorixSignalConfig(true), QuorixClientTexts{});
    facade->joinDirect(JoinDirectInfo{}, "j");
    facade->gslbAuth(AuthInfo{}, "g");  // Switches to an unavailable HTTP session.
    facade->join(QuorixJoinConfig{}, "jn");
    facade->publish("sdp", {}, "pc", "p");
    facade->updaterole(1, "r");
    // Neither ack nor messageRespond has a result callback, so the expected lines hold nothing for
    // them.
    facade->ack("t");
    facade->messageRespond("t", "text", "x");
    EXPECT_EQ("", facade->GetConnectInfo().tid);
    EXPECT_EQ(0, facade->GetConnectInfo().totalMs);
    // Answers come from the sessions' threads; the join-direct may be one
    // of them, so wait for each of the four by name, not for any four.
    for (const char* answer : {"onGslbResult", "onJoinResult", "onPublishResult",
                               "onUpdateRoleResult"}) {
      ASSERT_TRUE(listener.WaitFor(answer)) << answer;
    }
  }
  std::vector<std::string> lines = listener.Lines();
  // The join-direct is answered by the session when it refused it before
  // the switch, never by the switch (the allocation replaces it): at most once.
  const std::string join_direct = "onJoinDirectResult " + std::to_string(kQuorixJoinNotSent) + " j  -";
  EXPECT_LE(std::count(lines.begin(), lines.end(), join_direct), 1);
  // The join-direct answer may or may not be there, depending on whether it came before the
  // switch. Taking it out lets the other four lines be compared exactly, and sorting removes the
  // dependence on thread order.
  lines.erase(std::remove(lines.begin(), lines.end(), join_direct), lines.end());
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ((std::vector<std::string>{
                "onGslbResult " + std::to_string(kQuorixGslbNotSent) + " g -",
                "onJoinResult " + std::to_string(kQuorixJoinNotSent) + " jn ",
                "onPublishResult " + std::to_string(kQuorixPublishNotSent) + " p  ",
                "onUpdateRoleResult " + std::to_string(kQuorixStatusRefused) + " r"}),
            lines);
  SetQuorixSessionCreator(QuorixSessionKind::kHttp, http);
  SetQuorixSessionCreator(QuorixSessionKind::kWebSocket, ws);
}

}  // namespace
