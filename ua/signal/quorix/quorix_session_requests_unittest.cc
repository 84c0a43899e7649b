// The HTTP session's own requests as the room server receives them, its
// refusals by state, and its time-outs against a silent server.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/poll_until.h"
#include "test/support/room_server_process.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "ua/signal/quorix/quorix_signal_session_impl.h"
#include "ua/signal/quorix/quorix_signal_stack.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using kiv_test::RoomServerProcess;

const QuorixClientTexts kClientTexts = {"1.0", "Linux", "6.1", "dev"};

// Gives each test a room server of its own, a recorder for the callbacks and a session wired to
// both. The session reports on its own thread, so tests wait on the recorder before they read a
// result.
class QuorixSessionRequestsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(room_.started()); }
  // The session goes first, while the recorder it reports to and the server it talks to still
  // exist.
  void TearDown() override { session_.reset(); }

  // The texts hold characters that must be escaped, so a missing escape shows in the query: the
  // space becomes %20, "&" %26, "+" %2b and "/" %2f.
  AuthInfo Auth() const {
    AuthInfo auth;
    auth.channel = "room 1";
    auth.user_id = "alice";
    auth.appid = "app";
    auth.nonce = "n&1";
    auth.timestamp = 42;
    auth.token = "t+k";
    auth.session = "s/1";
    auth.tcpTurn = true;
    auth.channelProfile = 1;
    auth.gslb = {room_.base_url()};
    return auth;
  }
  // Allocation, then join; each reported once with 0.
  void Join(const QuorixJoinConfig& config = QuorixJoinConfig()) {
    // Joining is accepted only after an answered allocation, so the helper waits for that first. A
    // failed ASSERT in a helper ends the helper alone, not the test that called it.
    Allocate();
    session_->join(config, "inv-join");
    ASSERT_TRUE(recorder_.WaitFor("onJoinResult"));
    ASSERT_EQ(0, recorder_.Named("onJoinResult")[0].code);
  }
  void Allocate(const AuthInfo* auth = nullptr) {
    session_->gslbAuth(auth ? *auth : Auth(), "inv-gslb");
    // WaitFor is satisfied by a report recorded earlier, so a test that allocates twice clears the
    // recorder in between. The ASSERT also guards the index 0 on the next line.
    ASSERT_TRUE(recorder_.WaitFor("onGslbResult"));
    ASSERT_EQ(0, recorder_.Named("onGslbResult")[0].code);
  }
  // The query of the last request of `type` without its transaction id.
  std::string QueryOf(const std::string& type) {
    auto requests = room_.Requests(type);
    if (requests.empty()) return "(none)";
    std::string query = requests.back().query;
    const size_t tid = query.rfind("&tid=");
    // "&tid=" has 5 characters and the id 12. The tail is cut only when exactly 17 characters are
    // left, so a tid followed by another key stays in the query.
    if (tid != std::string::npos && query.size() - tid == 5 + 12) query.resize(tid);
    return query;
  }

  RoomServerProcess room_{{"--hold", "0.5"}};
  QuorixSessionListenerRecorder recorder_;
  // Declared last because it takes the recorder's address; members are built in order of
  // declaration and destroyed in reverse.
  std::unique_ptr<QuorixSignalSessionImpl> session_{
      new QuorixSignalSessionImpl(&recorder_, QuorixSignalConfig(true), kClientTexts)};
};

TEST_F(QuorixSessionRequestsTest, QueriesAndJoinBodyReachTheServerByteForByte) {
  AuthInfo auth = Auth();
  // The allocation goes to the first resolved host in key order, pinned.
  const std::string pinned_host = "http://room.test:" + std::to_string(room_.port());
  // This listed host must lose: once resolved addresses exist, the list only has to be non-empty.
  auth.gslb = {"http://listed-first.test"};
  auth.gslbAddresses = {{"http://zz.test", {"10.1.1.1"}}, {pinned_host, {"127.0.0.1"}}};
  Allocate(&auth);
  auto allocate = room_.Requests("allocate");
  ASSERT_EQ(1u, allocate.size());
  EXPECT_EQ("GET", allocate[0].method);
  // The Host header keeps the name although the connection goes to the pinned address.
  EXPECT_EQ("room.test:" + std::to_string(room_.port()), allocate[0].headers["Host"]);
  EXPECT_EQ(
      "appid=app&channelid=room%201&session=s%2f1&userid=alice&nonce=n%261"
      "&channelprofile=interactive_live&timestamp=42&token=t%2bk&tokensid=true&tcpturn=true",
      allocate[0].query);
  EXPECT_EQ("SDK/1.0 Linux/6.1 UDID/dev", allocate[0].headers["User-Agent"]);
  // The connect info is stored right after the answer is reported, on the
  // session's thread: no event tells when (on two busy cores the read came
  // first).
  EXPECT_TRUE(kiv_test::PollUntil([&] { return session_->GetConnectInfo().sendCount != 0; }, 5000));
  const QuorixConnectInfo info = session_->GetConnectInfo();
  EXPECT_EQ(1, info.sendCount);
  EXPECT_EQ(1, info.connectCount);
  // The same 12 characters that QueryOf strips from the end of a query.
  EXPECT_EQ(12u, info.tid.size());

  QuorixJoinConfig config;
  config.displayName = "a b&c";
  config.downlinkSimulcastCamera = true;
  config.enableBweStatusReport = true;
  // Differs from the profile 1 in Auth(), so "cdn_live" in the body proves that the word comes
  // from the join configuration and not from the stored allocation values.
  config.channelProfile = 2;
  config.clientRole = 1;
  session_->join(config, "inv-join");
  ASSERT_TRUE(recorder_.WaitFor("onJoinResult"));
  auto join = room_.Requests("join");
  ASSERT_EQ(1u, join.size());
  EXPECT_EQ("POST", join[0].method);
  // The server key is there from the join on; the allocation query above had none.
  EXPECT_EQ(
      "appid=app&userid=alice&room=room%201&session=s%2f1&token=t%2bk&tokensid=true"
      "&display-name=a%20b%26c&nonce=n%261&timestamp=42&server=room-server-1",
      QueryOf("join"));
  EXPECT_EQ(
      "{ \"configure\" : { \"DownlinkStreamMerge\" : true, \"1v1TccForwardEnable\" : false,"
      "\"SubSuperStreamEnable\" : false,\"EnableBWEStatusReport\" : true,"
      "\"NEXOSuperClientEnable\" : false,\"channelprofile\" : \"cdn_live\",\"clientrole\" : "
      "\"live\",\"EnableVideoNackFECV1\" : false} }",
      join[0].body);
  EXPECT_EQ("application/json;charset=UTF-8", join[0].headers["Content-Type"]);
  auto polls = room_.Requests("polling");
  ASSERT_FALSE(polls.empty());
  // The "?" that QuorixPollingQuery puts in front is the separator, so it is not part of the query
  // the server records.
  EXPECT_EQ("appid=app&session=s%2f1&token=t%2bk&merge=true&server=room-server-1&seq=0",
            polls[0].query);

  // The two flags differ, so swapping them would show in the expected query. The four requests go
  // out without waiting in between, and each result is then awaited under its own name, whatever
  // order they come in.
  session_->stsUpdate(Auth(), "inv-sts", {true, false});
  session_->updatestatus({"busy", "alice"}, "inv-status");
  session_->updaterole(0, "inv-role");
  session_->uplinkChannelMessage("text/plain", "hi", "inv-msg");
  ASSERT_TRUE(recorder_.WaitFor("onStsUpdateResult"));
  ASSERT_TRUE(recorder_.WaitFor("onUpdateStatusResult"));
  ASSERT_TRUE(recorder_.WaitFor("onUpdateRoleResult"));
  ASSERT_TRUE(recorder_.WaitFor("onUplinkChannelMessageResult"));
  // The credential update escapes its token and session too.
  EXPECT_EQ(
      "appid=app&channelid=room%201&session=s%2f1&userid=alice&nonce=n%261&timestamp=42"
      "&token=t%2bk&vesktoken=true&brixtoken=false&tokensid=true",
      QueryOf("stsupdate"));
  const std::string room_query =
      "appid=app&room=room%201&session=s%2f1&token=t%2bk&server=room-server-1";
  // Status and role updates share QuorixRoomQuery; what tells them apart is the request type and
  // the body.
  EXPECT_EQ(room_query, QueryOf("status"));
  EXPECT_EQ(room_query, QueryOf("roleupdate"));
  EXPECT_EQ("appid=app&session=s%2f1&token=t%2bk&server=room-server-1", QueryOf("message"));
  // Compared as parsed JSON, so key order and spacing in the body do not matter.
  EXPECT_EQ(kiv_test::ParseJson(R"({"contentType":"text/plain","content":"hi"})"),
            kiv_test::ParseJson(room_.Requests("message")[0].body));
  // Role 0 is worded as in the join body.
  EXPECT_NE(std::string::npos, room_.Requests("roleupdate")[0].body.find("\"interactive\""));

  session_->leave("inv-leave");
  ASSERT_TRUE(recorder_.WaitFor("onLeaveResult"));
  EXPECT_EQ(0, recorder_.Named("onLeaveResult")[0].code);
  // The leave request still goes out although the session completed at once.
  for (int i = 0; i < 1000 && room_.Requests("leave").empty(); ++i) {
  }
  // Exactly one request: a leave that was sent twice would fail here, and an empty list must not
  // reach the index 0 below.
  ASSERT_EQ(1u, room_.Requests("leave").size());
  EXPECT_EQ("GET", room_.Requests("leave")[0].method);
  EXPECT_EQ("appid=app&session=s%2f1&token=t%2bk&server=room-server-1", QueryOf("leave"));
}

TEST_F(QuorixSessionRequestsTest, LongDisplayNameIsCutBeforeAnEscapeThatNoLongerFits) {
  QuorixJoinConfig config;
  // 401 raw characters. The "a" takes 1 byte and each "&" takes 3, so 340 escapes end at 1 + 340 *
  // 3 = 1021 and one more would need 1024, above the limit of 1023.
  config.displayName = "a" + std::string(400, '&');
  Join(config);
  auto join = room_.Requests("join");
  ASSERT_EQ(1u, join.size());
  std::string expected = "a";
  for (int i = 0; i < 340; ++i) expected += "%26";  // 1021 bytes: a 341st escape would not fit
  // The key that follows is part of the match: it proves that the name ends exactly there and that
  // the rest of the query is still sent.
  EXPECT_NE(std::string::npos, join[0].query.find("&display-name=" + expected + "&nonce="));
}

// The refusal codes by session state; the allocation is one that the server
// never answers in kSessionGslbSent, an answered one in kSessionGslbReceived.
TEST_F(QuorixSessionRequestsTest, OperationsAreRefusedByState) {
  // Each row names the state to set up, the operation to call, the callback that must report it
  // and the expected code. Role updates share the code of status updates. The joined rows run in a
  // session that has published and subscribed nothing.
  struct Case {
    QuorixSessionState state;
    const char* operation;
    const char* report;
    int32_t code;
  } cases[] = {
      {kSessionIdle, "join", "onJoinResult", kQuorixJoinRefused},
      {kSessionIdle, "publish", "onPublishResult", kQuorixPublishRefused},
      {kSessionIdle, "unpublish", "onUnpublishResult", kQuorixUnpublishRefused},
      {kSessionIdle, "subscribe", "onSubscribeResult", kQuorixSubscribeRefused},
      {kSessionIdle, "unsubscribe", "onUnsubscribeResult", kQuorixUnsubscribeRefused},
      {kSessionIdle, "answer", "onAnswerResult", kQuorixAnswerRefused},
      {kSessionIdle, "leave", "onLeaveResult", kQuorixLeaveRefused},
      {kSessionIdle, "trickle", "onTrickleResult", kQuorixTrickleRefused},
      {kSessionIdle, "message", "onUplinkChannelMessageResult", kQuorixMessageRefused},
      {kSessionIdle, "republish", "onRepublishResult", kQuorixRepublishRefused},
      {kSessionIdle, "resubscribe", "onResubscribeResult", kQuorixResubscribeRefused},
      {kSessionIdle, "status", "onUpdateStatusResult", kQuorixStatusRefused},
      {kSessionIdle, "role", "onUpdateRoleResult", kQuorixStatusRefused},
      {kSessionGslbSent, "gslb", "onGslbResult", kQuorixGslbRefused},
      {kSessionGslbSent, "join", "onJoinResult", kQuorixJoinRefused},
      {kSessionGslbSent, "subscribe", "onSubscribeResult", kQuorixSubscribeRefused},
      {kSessionGslbReceived, "gslb", "onGslbResult", kQuorixGslbRefused},
      {kSessionGslbReceived, "publish", "onPublishResult", kQuorixPublishRefused},
      {kSessionGslbReceived, "message", "onUplinkChannelMessageResult", kQuorixMessageRefused},
      {kSessionJoined, "gslb", "onGslbResult", kQuorixGslbRefused},
      {kSessionJoined, "join", "onJoinResult", kQuorixJoinRefused},
      {kSessionJoined, "unpublish", "onUnpublishResult", kQuorixUnpublishRefused},
      {kSessionJoined, "republish", "onRepublishResult", kQuorixRepublishRefused},
      {kSessionJoined, "unsubscribe", "onUnsubscribeResult", kQuorixUnsubscribeRefused},
      {kSessionJoined, "resubscribe", "onResubscribeResult", kQuorixResubscribeRefused},
      {kSessionJoined, "answer", "onAnswerResult", kQuorixAnswerRefused},
      {kSessionJoined, "trickle", "onTrickleResult", kQuorixTrickleRefused},  // not the publish call id
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.state) + " " + c.operation);
    recorder_.Clear();
    // The new session is built before reset destroys the old one, so for a moment both report to
    // the same recorder. The second Clear below also removes what the old one said last.
    session_.reset(new QuorixSignalSessionImpl(&recorder_, QuorixSignalConfig(true),
                                               kClientTexts));
    // A silence left over from an earlier row could otherwise swallow the allocation of this one.
    room_.ClearFaults();
    if (c.state == kSessionGslbSent) {
      room_.AddFault(R"({"type": "allocate", "action": "silence"})");
      // Nothing is awaited, since no answer will come; the operation below then meets a session
      // whose allocation is still open.
      session_->gslbAuth(Auth(), "inv-gslb");
    } else if (c.state == kSessionGslbReceived) {
      Allocate();
    } else if (c.state == kSessionJoined) {
      Join();
    }
    // Needed because the setup produces the same callbacks as some rows: in the joined "join" row,
    // the setup's result with code 0 would satisfy WaitFor at once and be taken for the refusal.
    recorder_.Clear();
    const std::string op = c.operation;
    // The names must match the table exactly. A row whose operation matches none of these lines
    // calls nothing, and its WaitFor fails.
    if (op == "gslb") session_->gslbAuth(Auth(), "inv");
    if (op == "join") session_->join(QuorixJoinConfig(), "inv");
    if (op == "publish") session_->publish("v=0", {}, "pub", "inv");
    if (op == "unpublish") session_->unpublish("inv");
    if (op == "republish") session_->republish({}, "inv");
    if (op == "subscribe") session_->subscribe({}, "sub", "pub", "inv");
    if (op == "resubscribe") session_->resubscribe({}, "sub", "inv");
    if (op == "unsubscribe") session_->unsubscribe("sub", "inv");
    if (op == "answer") session_->answer("v=0", "sub", "pub", "inv");
    if (op == "leave") session_->leave("inv");
    if (op == "trickle") session_->trickle(false, "{}", "other", "", "inv");
    if (op == "message") session_->uplinkChannelMessage("t", "c", "inv");
    if (op == "status") session_->updatestatus({"s", "u"}, "inv");
    if (op == "role") session_->updaterole(1, "inv");
    ASSERT_TRUE(recorder_.WaitFor(c.report));
    auto reports = recorder_.Named(c.report);
    EXPECT_EQ(c.code, reports[0].code);
    // The recorder puts the invoke id first in texts, also for callbacks that take the call id or
    // the content type before it.
    EXPECT_EQ("inv", reports[0].texts[0]);
  }
}

// The session's own words for requests naming a subscription it does not have.
TEST_F(QuorixSessionRequestsTest, RequestsForAnUnknownSubscriptionAreLoggedInTheHttpWords) {
  // One join serves all the rows, because a refused request leaves the session joined.
  Join();
  struct Case {
    const char* operation;
    const char* report;
    std::vector<std::string> lines;
  } cases[] = {
      {"resubscribe", "onResubscribeResult",
       {"relisten-inv, local subscribe callId sub", "listener not found, callid=sub"}},
      {"unsubscribe", "onUnsubscribeResult",
       {"unlisten-inv, local subscribe callId sub", "listener is not exist, callId sub"}},
      {"answer", "onAnswerResult",
       {"answer-inv, local subscribe callId sub, remote publish callId pub",
        "listener is not exist, callId sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // Made anew for each row, so a line logged for an earlier operation cannot satisfy a later
    // one; two of the rows expect the same second line.
    kiv_test::CapturingLogSink log;
    recorder_.Clear();
    const std::string op = c.operation;
    if (op == "resubscribe") session_->resubscribe({}, "sub", "inv");
    if (op == "unsubscribe") session_->unsubscribe("sub", "inv");
    if (op == "answer") session_->answer("v=0", "sub", "pub", "inv");
    // The report is the signal that the operation has run on the session's thread; reading the log
    // before it could miss the lines.
    ASSERT_TRUE(recorder_.WaitFor(c.report));
    for (const std::string& line : c.lines) EXPECT_TRUE(log.Contains(line)) << line;
  }
}

TEST_F(QuorixSessionRequestsTest, LeaveBeforeJoiningSendsNothingAndAllowsANewAllocation) {
  // Round 1 leaves while the allocation is unanswered, round 2 after its answer. The allocation in
  // round 2 also proves that the leave in round 1 made the session idle again.
  for (int state : {1, 2}) {
    SCOPED_TRACE(state);
    recorder_.Clear();
    if (state == 1) {
      room_.AddFault(R"({"type": "allocate", "action": "silence"})");
      session_->gslbAuth(Auth(), "inv-gslb");
    } else {
      Allocate();
    }
    session_->leave("inv-leave");
    ASSERT_TRUE(recorder_.WaitFor("onLeaveResult"));
    EXPECT_EQ(0, recorder_.Named("onLeaveResult")[0].code);
    // The second text is the transaction id, empty because no request was made.
    EXPECT_EQ("", recorder_.Named("onLeaveResult")[0].texts[1]);
  }
  EXPECT_TRUE(room_.Requests("leave").empty());
  // Without this, the allocation result of round 2 would satisfy the wait inside Allocate.
  recorder_.Clear();
  Allocate();  // idle again: accepted
}

TEST_F(QuorixSessionRequestsTest, SilentServerEndsInHeartbeatTimeoutOnTheFakeClock) {
  // The clock has to be in place before the session is built, so that its timers run on fake time
  // from the start. That is why the fixture's session is replaced.
  rtc::ScopedFakeClock clock;
  session_.reset(new QuorixSignalSessionImpl(&recorder_, QuorixSignalConfig(true), kClientTexts));
  Join();
  // The count of -1 keeps the silence on for all polls that follow, not just the next one.
  room_.AddFault(R"({"type": "polling", "action": "silence", "count": -1})");
  // Once a poll is silenced, the one before it has had its answer: from then
  // on the server says nothing.
  const size_t polls = room_.Requests("polling").size();
  // Bounded by a number of reads and not by time, since the fake clock stands still here.
  for (int i = 0; i < 100000 && room_.Requests("polling").size() < polls + 1; ++i) {
  }
  // A refusal is reported after everything the looper had due before it, so
  // each step below sees the heartbeat check of its second.
  size_t probes = 1;
  // The count starts at 1 because the successful join is already recorded under the same callback
  // name; the first step therefore waits for the second onJoinResult.
  auto step = [&] {
    clock.AdvanceTimeMillis(1000);
    session_->join(QuorixJoinConfig(), "probe");
    return recorder_.WaitFor("onJoinResult", ++probes);
  };
  ASSERT_TRUE(step());
  int seconds = 1;
  // The cap of 120 ends the loop when the error never comes; the checks below then fail instead of
  // the test hanging.
  while (seconds < 120 && recorder_.Named("onError").empty()) {
    ASSERT_TRUE(step());
    ++seconds;
  }
  auto errors = recorder_.Named("onError");
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(kQuorixHeartbeatTimeout, errors[0].code);
  // Time moves in whole seconds and the last answer came shortly before the first step, so the 100
  // second limit is checked with a margin of two.
  EXPECT_GE(seconds, 100);
  EXPECT_LE(seconds, 102);
}

TEST_F(QuorixSessionRequestsTest, UnansweredJoinTimesOutAfterThirtySecondsAndResets) {
  rtc::ScopedFakeClock clock;
  session_.reset(new QuorixSignalSessionImpl(&recorder_, QuorixSignalConfig(true), kClientTexts));
  Allocate();
  // The server still records a dropped join, which lets the loops below count the copies.
  room_.AddFault(R"({"type": "join", "action": "drop", "count": -1})");
  session_->join(QuorixJoinConfig(), "inv-join");
  for (int i = 0; i < 100000 && room_.Requests("join").empty(); ++i) {
  }
  // A quarter of the response schedule 8000, 16000 and 32000 ms: the waits before the three
  // copies.
  for (int64_t step : {2000, 4000, 8000}) {
    // Read before the clock moves, so the loop below waits for the copy that this step triggers.
    // Advancing further without that wait could run past a copy that has not gone out.
    const size_t expected = room_.Requests("join").size() + 1;
    clock.AdvanceTimeMillis(step);
    for (int i = 0; i < 100000 && room_.Requests("join").size() < expected; ++i) {
    }
  }
  // One request and three copies (a copy the transport retried after its
  // own real-time time-out may come on top under load).
  EXPECT_GE(room_.Requests("join").size(), 4u);
  // 2000 + 4000 + 8000 + 15999 = 29999 ms since the join, one short of the limit.
  clock.AdvanceTimeMillis(15999);
  // A refusal runs on the looper after everything due before it.
  session_->updaterole(0, "probe");
  ASSERT_TRUE(recorder_.WaitFor("onUpdateRoleResult"));
  EXPECT_TRUE(recorder_.Named("onJoinResult").empty());
  // Reaches 30000 ms: the fourth wait is 64000 / 4 = 16000 ms.
  clock.AdvanceTimeMillis(1);
  ASSERT_TRUE(recorder_.WaitFor("onJoinResult"));
  EXPECT_EQ(kQuorixJoinTimeout, recorder_.Named("onJoinResult")[0].code);
  recorder_.Clear();
  Allocate();  // reset: idle again
}

}  // namespace
