#include "ua/signal/quorix_ws/quorix_ws_signal_session_impl.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/scoped_net_namespace.h"
#include "test/support/scoped_temp_dir.h"
#include "ua/signal/quorix/quorix_signal_facade.h"
#include "ua/signal/quorix_ws/quorix_ws_agent_fixture.h"
#include "ua/signal/quorix_ws/quorix_ws_recording_listener.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

using quorix_ws_test::AgentFixture;
using quorix_ws_test::RecordingSessionListener;

constexpr int64_t kStartNanos = 5000LL * 1000 * 1000 * 1000;  // 5000 s

// The agent URLs name no port: the agent serves on 80 (WebSocket) and 443
// (key endpoint) inside a network namespace of the test's own.
class WsSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ns_.ok()) GTEST_SKIP() << ns_.error();
    ASSERT_TRUE(ns_.Run({"ip", "link", "set", "lo", "up"}));
    agent_.reset(new AgentFixture(80, 443));
    ASSERT_TRUE(agent_->ok());
    session_.reset(new QuorixWsSignalSessionImpl(&listener_, QuorixSignalConfig(true),
                                                 QuorixClientTexts{}, nullptr, dir_.path()));
  }
  void TearDown() override { session_.reset(); }

  static JoinDirectInfo Join() {
    JoinDirectInfo info;
    info.room = "room1";
    info.userid = "user1";
    info.appid = "app1";
    info.nonce = "nonce-secret";
    info.timestamp = 1700000000;
    info.token = "token-secret";
    info.session = "sess1";
    info.agentAddresses = {{"agent.test", {"127.0.0.1"}}};
    return info;
  }

  // The requests of a type the agent received (retransmissions not counted).
  int Messages(const std::string& type) {
    std::set<std::string> tids;
    const Json::Value log = agent_->Log();
    for (const Json::Value& m : log["messages"]) {
      if (m["messagetype"].asString() == type) tids.insert(m["header"]["tid"].asString());
    }
    return static_cast<int>(tids.size());
  }
  // Polls the agent (another process) until `done` or the real-time limit.
  bool WaitForAgent(const std::function<bool()>& done, int limit_ms = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // Awaits that every message the session handed to its transport reached
  // the agent and that the session has dealt with every answer, so that a
  // step of the fake clock acts on a settled exchange. An undecryptable
  // answer counts once its handling ended (only logged, reported, or the
  // key refreshed and the requests sent again): a refresh downloads and
  // saves a key, which takes real time, and a clock moved meanwhile would
  // let the heartbeat find the session silent and rebuild its connection.
  // The session's looper may still be busy with work queued meanwhile (the
  // requests sent again, a request of the test): the exchange is settled
  // once a pass of the looper left nothing new on the wire.
  bool AnswersRead(const kiv_test::CapturingLogSink& log) {
    for (;;) {
      const bool read_all = WaitForAgent([&] {
        const int read = log.Count("receive msg : ") + log.Count(",interval=") +
                         log.Count("QUORIX_RESULT_DECRYPT_FAIL_ERROR") +
                         log.Count("ReSendTransactions::map size = ");
        const int sent = log.Count("send to transport, tid:[");
        const int received = static_cast<int>(agent_->Log()["messages"].size());
        return read == received && sent == received;
      });
      if (!read_all) return false;
      const int sent = log.Count("send to transport, tid:[");
      if (!LooperPassed()) return false;
      if (log.Count("send to transport, tid:[") == sent) return true;
    }
  }
  // A request the session refuses at once (no such subscription): its
  // report comes once the looper ran every task queued before it.
  bool LooperPassed() {
    const std::string id = "pass-" + std::to_string(++looper_passes_);
    session_->resubscribe({}, "none", id);
    return listener_.WaitFor("resubscribe " + std::to_string(kQuorixResubscribeRefused) +
                             " none " + id);
  }
  bool Joined() {
    session_->joinDirect(Join(), "inv-join");
    const bool joined = listener_.WaitFor("joindirect 0 inv-join router-1") &&
                        WaitForAgent([&] { return Messages("heartbeat") >= 1; });
    if (!joined) {
      ADD_FAILURE() << ::testing::PrintToString(listener_.events())
                    << Json::FastWriter().write(agent_->Log());
    }
    return joined;
  }
  // Moves the fake clock in steps the transport's pings keep up with (each
  // due ping's pong is awaited), so that only what the test arranges times out.
  // Where the test breaks the connection on purpose, or a key refresh
  // reconnects, a pong may never come: `connection_kept` false only gives it
  // a moment.
  void Advance(int64_t ms, kiv_test::CapturingLogSink* log, bool connection_kept = true) {
    for (int64_t done = 0; done < ms;) {
      const int64_t step = std::min<int64_t>(3001, ms - done);
      clock_.AdvanceTimeMillis(step);
      done += step;
      const int64_t now = rtc::TimeMillis();
      if (now > last_ping_ms_ + 3000) {
        // On a kept connection the limit only bounds a hang: a pong still on
        // its way when the clock moves on times the connection out under load.
        const std::string pong = "sendtime:" + std::to_string(now) + " now:";
        if (connection_kept) {
          EXPECT_TRUE(log->WaitFor(pong, 30000)) << "no pong to the ping at " << now;
        } else {
          log->WaitFor(pong, 2000);
        }
        last_ping_ms_ = now;
      }
    }
  }

  rtc::ScopedFakeClock clock_{kStartNanos};
  kiv_test::ScopedNetNamespace ns_;
  std::unique_ptr<AgentFixture> agent_;
  kiv_test::ScopedTempDir dir_;
  RecordingSessionListener listener_;
  std::unique_ptr<QuorixWsSignalSessionImpl> session_;
  int64_t last_ping_ms_ = kStartNanos / 1000000;  // the first ping leaves on connecting
  int looper_passes_ = 0;
};

TEST_F(WsSessionTest, JoinPublishSubscribeAndLeave) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  EXPECT_EQ(1, Messages("join"));
  EXPECT_EQ(1, static_cast<int>(agent_->Log()["key_requests"].size()));

  // Heartbeat at once after joining, then every 15 s.
  EXPECT_EQ(1, Messages("heartbeat"));
  Advance(15000, &log);
  ASSERT_TRUE(WaitForAgent([&] { return Messages("heartbeat") == 2; }));

  const std::vector<PublishStreamInfo> streams = {{"ms", "audio", "audio", "active", 0, 0, "", ""}};
  session_->publish("v=0\r\noffer-sdp\r\n", streams, "pub-call", "inv-pub");
  ASSERT_TRUE(listener_.WaitFor("publish 0 inv-pub v=0\r\nanswer\r\n"));

  session_->subscribe({{"ms", "video", "video", 0, 0, "", ""}}, "sub-call", "remote-pub",
                      "inv-sub");
  ASSERT_TRUE(listener_.WaitFor("subscribe 0 sub-call inv-sub"));
  ASSERT_TRUE(listener_.WaitFor("offer "));
  const std::string offer = listener_.Find("offer ");
  const std::string push_tid = offer.substr(6, offer.find(' ', 6) - 6);
  EXPECT_EQ("offer " + push_tid + " sub-call v=0\r\noffer\r\n", offer);
  session_->ack(push_tid);
  ASSERT_TRUE(WaitForAgent([&] { return Messages("response") == 1; }));
  session_->answer("v=0\r\nanswer-sdp\r\n", "sub-call", "remote-pub", "inv-ans");
  ASSERT_TRUE(listener_.WaitFor("answer 0 sub-call inv-ans"));

  session_->uplinkChannelMessage("text", "hello room", "inv-msg");
  ASSERT_TRUE(listener_.WaitFor("uplink 0 inv-msg hello room"));
  session_->updatestatus({"busy", "user1"}, "inv-status");
  ASSERT_TRUE(listener_.WaitFor("status 0 inv-status"));
  session_->stsUpdate(AuthInfo(), "inv-sts", {true, false});
  ASSERT_TRUE(listener_.WaitFor("sts 0 inv-sts id"));

  session_->leave("inv-leave");
  ASSERT_TRUE(listener_.WaitFor("leave 0 inv-leave"));
  session_->leave("inv-leave-2");
  ASSERT_TRUE(listener_.WaitFor("leave " + std::to_string(kQuorixLeaveRefused)));

  // What went over the wire was the real thing, and no secret reached a log.
  const Json::Value log_json = agent_->Log();
  for (const Json::Value& m : log_json["messages"]) {
    if (m["messagetype"].asString() == "publish") {
      EXPECT_EQ("v=0\r\noffer-sdp\r\n", m["body"]["jsep"]["sdp"].asString());
    }
  }
  for (const std::string& line : log.lines()) {
    for (const char* secret : {"token-secret", "nonce-secret", "AgentPayloadKey1", "offer-sdp"}) {
      EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    }
  }
}

TEST_F(WsSessionTest, FirstPublishWithoutCallIdIsSentAndALaterOneRefused) {
  ASSERT_TRUE(Joined());
  session_->publish("v=0\r\noffer-sdp\r\n", {}, "", "inv-pub");
  ASSERT_TRUE(listener_.WaitFor("publish 0 inv-pub v=0\r\nanswer\r\n"));
  // A publication without call id takes no further publish.
  session_->publish("v=0\r\noffer-sdp\r\n", {}, "pub-call", "inv-pub-2");
  ASSERT_TRUE(listener_.WaitFor("publish " + std::to_string(kQuorixPublishRefused) + " inv-pub-2"));
  EXPECT_EQ(1, Messages("publish"));
}

// The session's own words for requests naming a subscription it does not have.
TEST_F(WsSessionTest, RequestsForAnUnknownSubscriptionAreLoggedInTheWebSocketWords) {
  ASSERT_TRUE(Joined());
  struct Case {
    const char* operation;
    std::string report;
    std::vector<std::string> lines;
  } cases[] = {
      {"resubscribe", "resubscribe " + std::to_string(kQuorixResubscribeRefused) + " sub inv",
       {"relistenWorkFunc::relisten-inv, local subscribe callId sub",
        "relistenWorkFunc::listen not found, callid=sub"}},
      {"unsubscribe", "unsubscribe " + std::to_string(kQuorixUnsubscribeRefused) + " sub inv",
       {"unlistenWorkFunc::invokeId=inv, local subscribe callId =sub",
        "unlistenWorkFunc::listener is not exist, callId sub"}},
      {"answer", "answer " + std::to_string(kQuorixAnswerRefused) + " sub inv",
       {"answerWorkFunc::invokeId=inv, local subscribe callId sub, remote publish callId pub",
        "answerWorkFunc::listener is not exist, callId sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    kiv_test::CapturingLogSink log;
    const std::string op = c.operation;
    if (op == "resubscribe") session_->resubscribe({}, "sub", "inv");
    if (op == "unsubscribe") session_->unsubscribe("sub", "inv");
    if (op == "answer") session_->answer("v=0", "sub", "pub", "inv");
    ASSERT_TRUE(listener_.WaitFor(c.report));
    for (const std::string& line : c.lines) EXPECT_TRUE(log.Contains(line)) << line;
  }
}

TEST_F(WsSessionTest, SecondJoinDirectKeepsOneHeartbeatChain) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  session_->joinDirect(Join(), "inv-join-2");
  ASSERT_TRUE(listener_.WaitFor("joindirect 0 inv-join-2"));
  ASSERT_TRUE(WaitForAgent([&] { return Messages("heartbeat") == 2; }));
  for (int period = 1; period <= 3; ++period) {
    Advance(15000, &log);
    ASSERT_TRUE(WaitForAgent([&] { return Messages("heartbeat") >= 2 + period; }));
  }
  EXPECT_EQ(5, Messages("heartbeat")) << "one heartbeat per period, not one per join";
}

TEST_F(WsSessionTest, CutConnectionIsRebuiltWithOneReconnect) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  ASSERT_TRUE(agent_->Post("/_fixture/ws/cut", "{}"));
  // The transport sees the connection stall (nothing left to wait on), and
  // after a second of it the connection counts as lost.
  ASSERT_TRUE(log.WaitFor("[websocket][thread][Error] connect is error", 10000));
  clock_.AdvanceTimeMillis(1001);
  ASSERT_TRUE(WaitForAgent([&] { return Messages("reconnect") == 1; }));
  EXPECT_EQ(2, agent_->Log()["connections"].asInt());
  EXPECT_FALSE(GetSignalClientDisconnect()) << "connected again";
  Advance(6000, &log);
  EXPECT_EQ(1, Messages("reconnect")) << "one reconnect per new connection";
  EXPECT_EQ(0, listener_.Count("error"));
}

// An agent that restarted knows the session no more: it refuses the
// reconnect on the new connection. That is the loss, reported once at once
// (not after the heartbeat's 100 s); the heartbeat ends with it.
TEST_F(WsSessionTest, ReconnectRefusedByARestartedAgentIsTheLossOnce) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  ASSERT_TRUE(agent_->Post("/_fixture/ws/forget", "{}"));
  ASSERT_TRUE(agent_->Post("/_fixture/ws/cut", "{}"));
  ASSERT_TRUE(log.WaitFor("[websocket][thread][Error] connect is error", 10000));
  clock_.AdvanceTimeMillis(1001);
  const std::string refused = "error " + std::to_string(kQuorixReconnectFailed);
  const std::string lost = "error " + std::to_string(kQuorixHeartbeatTimeout);
  ASSERT_TRUE(listener_.WaitFor(lost)) << ::testing::PrintToString(listener_.events());
  EXPECT_EQ(1, listener_.Count(refused));
  const int heartbeats = Messages("heartbeat");
  Advance(120000, &log);
  EXPECT_EQ(1, listener_.Count(lost)) << "reported once";
  EXPECT_EQ(heartbeats, Messages("heartbeat")) << "no heartbeat after the loss";
}

TEST_F(WsSessionTest, SilentAgentIsRebuiltAfter45sAndTimesOutOnceAt100s) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  ASSERT_TRUE(agent_->Configure(R"({"drop": ["heartbeat"]})"));
  const int64_t joined_at = rtc::TimeMillis();
  // Checks run every 15 s; the first one that finds 45 s or more rebuilds.
  while (agent_->Log()["connections"].asInt() < 2 && rtc::TimeMillis() - joined_at < 70000) {
    Advance(3001, &log, false);
  }
  ASSERT_EQ(2, agent_->Log()["connections"].asInt());
  int first_rebuild_s = -1;
  for (const std::string& line : log.lines()) {
    const size_t at = line.find("start to reconnect,signal heartbeat timeout=");
    if (at != std::string::npos && first_rebuild_s < 0) first_rebuild_s = std::stoi(line.substr(at + 44));
  }
  EXPECT_GE(first_rebuild_s, 45);
  EXPECT_LT(first_rebuild_s, 60);
  ASSERT_TRUE(WaitForAgent([&] { return Messages("reconnect") >= 1; }));

  const std::string timeout = "error " + std::to_string(kQuorixHeartbeatTimeout);
  while (listener_.Count(timeout) == 0 && rtc::TimeMillis() - joined_at < 130000) {
    Advance(3001, &log, false);
  }
  // On a loaded machine the check that finds the silence may still be on its
  // way when the clock has moved on.
  ASSERT_TRUE(listener_.WaitFor(timeout));
  ASSERT_EQ(1, listener_.Count(timeout));
  EXPECT_GE(rtc::TimeMillis() - joined_at, 100000);
  const int heartbeats = Messages("heartbeat");
  Advance(30000, &log, false);
  EXPECT_EQ(1, listener_.Count(timeout)) << "reported once";
  EXPECT_EQ(heartbeats, Messages("heartbeat")) << "no heartbeat after the time-out";
}

TEST_F(WsSessionTest, UndecryptableRepliesRefreshTheKeyAndResend) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(agent_->Configure(R"({"garble": 1})"));
  session_->joinDirect(Join(), "inv-join");
  ASSERT_TRUE(listener_.WaitFor("joindirect 0 inv-join"));
  EXPECT_EQ(2, static_cast<int>(agent_->Log()["key_requests"].size())) << "one refresh";
  EXPECT_EQ(2, Messages("join")) << "the re-sent join has a new transaction id";

  // Two failures within 5 s (and 5 s after the last one): the first
  // refreshes, the second is only logged. One request alone is in flight, so
  // the order is fixed: its garbled answer refreshes the key, the re-sent
  // request's garbled answer comes at the same instant, and its
  // retransmission is answered.
  Advance(6000, &log);
  ASSERT_TRUE(agent_->Configure(R"({"garble": 2})"));
  session_->updatestatus({"busy", "user1"}, "inv-status");
  // The clock stands still until the second failure is logged.
  ASSERT_TRUE(log.WaitFor(",interval=", 30000));
  EXPECT_EQ(3, static_cast<int>(agent_->Log()["key_requests"].size()));
  Advance(8000, &log);
  ASSERT_TRUE(listener_.WaitFor("status 0 inv-status"));
  session_->updaterole(1, "inv-role");
  ASSERT_TRUE(listener_.WaitFor("role 0 inv-role"));
  EXPECT_EQ(3, static_cast<int>(agent_->Log()["key_requests"].size()));
  EXPECT_EQ(0, listener_.Count("error"));
}

TEST_F(WsSessionTest, ThreeRefreshesWithoutADecryptionReportTheFailure) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  ASSERT_TRUE(agent_->Configure(R"({"garble": 1000})"));
  session_->updatestatus({"busy", "user1"}, "inv-status");
  const std::string failed = "error " + std::to_string(kQuorixDecryptFailed);
  const int64_t start = rtc::TimeMillis();
  // Every retransmission's garbled answer, 5 s or more after the last, refreshes.
  ASSERT_TRUE(AnswersRead(log));
  // A key refresh keeps the connection: each ping's pong is awaited, since a
  // ping timed out under load would reconnect and start the count again.
  while (listener_.Count(failed) == 0 && rtc::TimeMillis() - start < 60000) {
    Advance(3001, &log);
    ASSERT_TRUE(AnswersRead(log)) << rtc::TimeMillis() - start;
  }
  ASSERT_TRUE(listener_.WaitFor(failed));  // the last garbled answer may still be on its way
  ASSERT_EQ(1, listener_.Count(failed));
  EXPECT_EQ(1 + 3, static_cast<int>(agent_->Log()["key_requests"].size()))
      << "three refreshes, then the failure";
  // One answer that decrypts starts the count again.
  ASSERT_TRUE(agent_->Configure(R"({"garble": 0})"));
  session_->updaterole(1, "inv-role");
  ASSERT_TRUE(listener_.WaitFor("role 0 inv-role"));
  // 5 s later (the clock stands still from here, so that no retransmission or
  // heartbeat takes the garbled answer) one failure refreshes again.
  Advance(6000, &log, false);
  ASSERT_TRUE(agent_->Configure(R"({"garble": 1})"));
  session_->updaterole(0, "inv-role-2");
  ASSERT_TRUE(listener_.WaitFor("role 0 inv-role-2"));
  EXPECT_EQ(1 + 3 + 1, static_cast<int>(agent_->Log()["key_requests"].size()));
}

TEST_F(WsSessionTest, RequestsAreSentAgainOnTheScheduleThenTimeOut) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  ASSERT_TRUE(agent_->Configure(R"({"drop": ["status", "heartbeat"]})"));
  auto sends = [&] {
    int n = 0;
    const Json::Value agent_log = agent_->Log();
    for (const Json::Value& m : agent_log["messages"]) n += m["messagetype"].asString() == "status";
    return n;
  };
  // The transport may put an attempt on the wire before the session has
  // armed the attempt's timer: a clock moved in between would start the
  // timer late and shift the rest of the schedule. The clock moves only
  // once the timer of every attempt the agent saw is armed.
  std::string tid;
  auto armed = [&](int attempts) {
    return WaitForAgent([&] {
      return log.Count("set uac transaction timer, tid:[" + tid + "]") >= attempts;
    });
  };
  const int64_t start = rtc::TimeMillis();
  session_->updatestatus({"busy", "user1"}, "inv-status");
  ASSERT_TRUE(WaitForAgent([&] { return sends() == 1; }));
  const Json::Value first = agent_->Log();
  for (const Json::Value& m : first["messages"]) {
    if (m["messagetype"].asString() == "status") tid = m["header"]["tid"].asString();
  }
  ASSERT_TRUE(armed(1));
  // The same message again at 8, 24 and 56 s; the time-out at 120 s.
  struct Step {
    int64_t at_ms;
    int sends;
  } steps[] = {{7990, 1}, {8000, 2}, {23990, 2}, {24000, 3}, {55990, 3}, {56000, 4}, {119990, 4}};
  for (const Step& step : steps) {
    Advance(start + step.at_ms - rtc::TimeMillis(), &log, false);
    ASSERT_TRUE(WaitForAgent([&] { return sends() == step.sends; })) << step.at_ms;
    ASSERT_TRUE(armed(step.sends)) << step.at_ms;
  }
  EXPECT_EQ(1, Messages("status")) << "one transaction id for every send";
  EXPECT_EQ(0, listener_.Count("status"));
  Advance(start + 120000 - rtc::TimeMillis(), &log, false);
  ASSERT_TRUE(listener_.WaitFor("status " + std::to_string(kQuorixUpdateTimeout) +
                                " inv-status"));
}

TEST_F(WsSessionTest, UnansweredJoinDirectTimesOutAfterEightSeconds) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(agent_->Configure(R"({"drop": ["join"]})"));
  session_->joinDirect(Join(), "inv-join");
  ASSERT_TRUE(WaitForAgent([&] { return Messages("join") == 1; }));
  Advance(7990, &log);
  EXPECT_EQ(0, listener_.Count("joindirect"));
  Advance(10, &log);
  ASSERT_TRUE(listener_.WaitFor("joindirect " + std::to_string(kQuorixJoinTimeout)));
  const Json::Value agent_log = agent_->Log();
  EXPECT_EQ(1u, agent_log["messages"].size()) << "a join-direct is sent once";
}

// The SDK core asks for credentials while it joins: the answer that comes
// before the join's is passed on, as it is once joined.
TEST_F(WsSessionTest, ACredentialAnswerWhileJoiningIsPassedOn) {
  ASSERT_TRUE(agent_->Configure(R"({"drop": ["join"]})"));
  session_->joinDirect(Join(), "inv-join");
  ASSERT_TRUE(WaitForAgent([&] { return Messages("join") == 1; }));
  session_->stsUpdate(AuthInfo(), "inv-sts", {true, false});
  ASSERT_TRUE(listener_.WaitFor("sts 0 inv-sts id"));
  EXPECT_EQ(0, listener_.Count("joindirect"));
}

TEST_F(WsSessionTest, PushesAreAnsweredOnRequestAndMediaStatusIsDropped) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  const std::string publishers =
      R"({"session": "sess1", "event": "publishers", "data": {"publishers": [)"
      R"({"userid": "u2", "session": "s2", "callid": "pub-2", "displayName": "Bo"}]}})";
  ASSERT_TRUE(agent_->Post("/_fixture/ws/push", publishers));
  ASSERT_TRUE(listener_.WaitFor("peerpublish "));
  const std::string event = listener_.Find("peerpublish ");
  EXPECT_NE(std::string::npos, event.find(" pub-2"));
  const std::string tid = event.substr(12, event.find(' ', 12) - 12);
  session_->ack(tid);
  ASSERT_TRUE(WaitForAgent([&] { return Messages("response") == 1; }));
  const Json::Value agent_log = agent_->Log();
  for (const Json::Value& m : agent_log["messages"]) {
    if (m["messagetype"].asString() == "response") {
      EXPECT_EQ("publishers", m["body"]["data"]["event"].asString());
      EXPECT_EQ(tid, m["header"]["tid"].asString());
    }
  }
  ASSERT_TRUE(agent_->Post("/_fixture/ws/push",
                           R"({"session": "sess1", "event": "mediaStatusReport", "data": )"
                           R"({"mediastatus": [{"callid": "c", "sfutid": "s"}]}})"));
  ASSERT_TRUE(log.WaitFor("undefined uas transaction", 10000));
  EXPECT_EQ(0, listener_.Count("msr"));
  // A message push answered with the application's content.
  ASSERT_TRUE(agent_->Post("/_fixture/ws/push",
                           R"({"session": "sess1", "event": "message", "data": )"
                           R"({"contentType": "text", "content": "ping?"}})"));
  ASSERT_TRUE(listener_.WaitFor("message "));
  const std::string message = listener_.Find("message ");
  const std::string message_tid = message.substr(8, message.find(' ', 8) - 8);
  session_->messageRespond(message_tid, "text", "pong!");
  ASSERT_TRUE(WaitForAgent([&] { return Messages("response") == 2; }));
  const Json::Value after = agent_->Log();
  const Json::Value& last = after["messages"][after["messages"].size() - 1];
  EXPECT_EQ("pong!", last["body"]["data"]["content"].asString());
  EXPECT_EQ("message", last["body"]["data"]["event"].asString());
}

TEST_F(WsSessionTest, LostConnectionsAreRebuiltWithGrowingDelays) {
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Joined());
  ASSERT_TRUE(agent_->Configure(R"({"refuse": true})"));
  ASSERT_TRUE(agent_->Post("/_fixture/ws/cut", "{}"));
  ASSERT_TRUE(log.WaitFor("[websocket][thread][Error] connect is error", 10000));
  auto refused = [&] {
    int n = 0;
    const Json::Value agent_log = agent_->Log();
    for (const Json::Value& e : agent_log["events"]) n += e.asString() == "refused";
    return n;
  };
  // The transport reports the loss about every second for 20 s; rebuilds
  // follow after 1, 2, 4, 8 s ... instead of every second.
  int reports = 0;
  int rebuilds = 0;
  int ended = 0;
  const std::string attempt_ended = "HTTP completed with status";
  for (int second = 0; second < 20; ++second) {
    // A rebuild's connection attempt is refused in real time; while it runs
    // the transport sees a live transfer and has nothing to report, so the
    // clock moves once every attempt ended.
    WaitForAgent([&] { return ended + log.Count(attempt_ended) >= rebuilds; }, 10000);
    clock_.AdvanceTimeMillis(1001);
    log.WaitFor("Reconnect timeout", 10000);
    const int reported = log.Count("Reconnect timeout");
    reports += reported;
    // The session must take each report in before the clock moves on, or it
    // reads a later time than the report's and its back-off counts wrong.
    WaitForAgent([&] {
      return log.Count("onError::Start rebuild") + log.Count("rebuild transport backing off") >=
             reported;
    }, 10000);
    rebuilds += log.Count("onError::Start rebuild");
    ended += log.Count(attempt_ended);
    log.Clear();
  }
  EXPECT_GE(reports, 15);
  ASSERT_TRUE(WaitForAgent([&] { return refused() >= 4; }));
  EXPECT_LE(refused(), 6) << "backed off";
  EXPECT_TRUE(GetSignalClientDisconnect());
}

TEST_F(WsSessionTest, ServerCloseWhileJoiningFallsBackToHttp) {
  ASSERT_TRUE(agent_->Configure(R"({"close1011": ["join"]})"));
  session_.reset();
  const std::string storage_root = dir_.path();
  QuorixWsSignalSessionImpl::Register([storage_root] { return storage_root; });
  QuorixSignalFacade facade(QuorixSignalFacade::kWebSocketSessionType, &listener_,
                            QuorixSignalConfig(true), QuorixClientTexts{});
  facade.joinDirect(Join(), "inv-join");
  ASSERT_TRUE(listener_.WaitFor("error " + std::to_string(kQuorixServerClosed1011)));
  // The listener's answer: allocation over HTTP, which replaces the session.
  facade.gslbAuth(AuthInfo(), "inv-gslb");
  EXPECT_EQ(QuorixSignalFacade::kHttpSessionType, facade.session_type());
  ASSERT_TRUE(listener_.WaitFor("gslb "));
  EXPECT_NE(std::string::npos, listener_.Find("gslb ").find("inv-gslb"));
  SetQuorixSessionCreator(QuorixSessionKind::kWebSocket, nullptr);
}

}  // namespace
