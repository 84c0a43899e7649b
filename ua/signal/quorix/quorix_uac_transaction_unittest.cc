/*
 * Exercises one client request transaction from send to final answer or time-out, with recording
 * doubles for the transport and the listener and a clock that moves only when a test moves it. A
 * test builds a transaction, sends it on the looper thread, feeds it replies or advances time,
 * then compares what the transport recorded with what the listener was told. Sends and replies go
 * through the looper because the transaction belongs to that thread. Re-send times depend on a
 * quarter-timer setting that building a QuorixSignalConfig switches, so some tests build one just
 * to set it.
 */
#include "ua/signal/quorix/quorix_uac_transaction.h"

#include "gtest/gtest.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_signal_config.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_stack_test_support.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

constexpr char kTid[] = "Tid123456789";

// Each test gets its own clock, looper, listener and transport. Tests that loop over a table clear
// the listener or swap the transport per row, so that their counts start from zero.
class QuorixUacTransactionTest : public ::testing::Test {
 protected:
  // The transaction takes whatever transport_ holds at this moment, so a test that swaps the
  // transport must do it before this call. With the quarter timer on, the default schedule
  // re-sends 2, 6 and 14 s after the first send and times out at 30 s.
  std::shared_ptr<QuorixUacTransaction> Make(int32_t type, std::vector<int64_t> schedule = {
                                                                8000, 16000, 32000, 64000}) {
    return std::make_shared<QuorixUacTransaction>("call-1", kTid, "inv-1", type, schedule,
                                                  &listener_, transport_, looper_.looper,
                                                  looper_.handle);
  }
  // Sends on the looper; true when the transport took it.
  bool Send(const std::shared_ptr<QuorixUacTransaction>& t, const std::string& query = "q=1") {
    bool sent = false;
    // The lambda writes a local by reference and the result is read right afterwards, which relies
    // on Run returning only when the task is done.
    looper_.Run([&] { sent = t->send("http://server", "127.0.0.1", query, "", "", ""); });
    return sent;
  }
  void Reply(const std::shared_ptr<QuorixUacTransaction>& t, const std::string& json,
             bool long_poll) {
    looper_.Run([&] { t->onResponse(QuorixMessageFrom(json), long_poll); });
  }
  // Moves fake time on and lets the looper run what became due.
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    looper_.Run([] {});
  }
  // Copies the matching calls in the order they were made, so a test can count one kind of report
  // and ignore the rest.
  std::vector<RecordingTransactionListener::Call> Calls(const std::string& name) {
    std::vector<RecordingTransactionListener::Call> found;
    for (const auto& c : listener_.calls()) {
      if (c.name == name) found.push_back(c);
    }
    return found;
  }

  // Declared before the looper, so it is built first and destroyed last and the looper lives
  // entirely under fake time.
  rtc::ScopedFakeClock clock_;
  RunningLooper looper_;
  RecordingTransactionListener listener_;
  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
};

// The two /gslb/ paths go out without a tid; the other paths get it appended to the query. The
// kind is the transport operation used, and the status update uses the sync one although its URL
// carries a tid.
TEST_F(QuorixUacTransactionTest, EveryTypeHasItsPathTransportOperationAndOneTid) {
  struct Case {
    int32_t type;
    const char* path_and_query;
    const char* kind;
  } cases[] = {
      {kQuorixUacGslb, "/gslb/v1/allocate?q=1", "sync"},
      {kQuorixUacJoin, "/signaling/v1/join?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacLeave, "/signaling/v1/leave?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacPublish, "/signaling/v1/publish?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacListen, "/signaling/v1/subscribe?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacAnswer, "/signaling/v1/answer?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacTrickle, "/signaling/v1/icecandidate?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacUnpublish, "/signaling/v1/unpublish?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacUnlisten, "/signaling/v1/unsubscribe?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacUplinkMessage, "/signaling/v1/message?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacRepublish, "/signaling/v1/republish?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacRelisten, "/signaling/v1/resubscribe?q=1&tid=Tid123456789", "msg"},
      {kQuorixUacStsUpdate, "/gslb/v1/stsupdate?q=1", "sync"},
      {kQuorixUacStatusUpdate, "/signaling/v1/status?q=1&tid=Tid123456789", "sync"},
      {kQuorixUacRoleUpdate, "/signaling/v1/roleupdate?q=1&tid=Tid123456789", "msg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QuorixUacTypeName(c.type));
    auto transport = std::make_shared<RecordingTransport>();
    // Swapped before Make so that each row counts its own requests; with a shared transport the
    // second row would find four instead of two.
    transport_ = transport;
    auto t = Make(c.type);
    ASSERT_TRUE(Send(t));
    Advance(2000);  // the first re-send builds the URL again from the stored query
    auto sent = transport->Requests();
    ASSERT_EQ(2u, sent.size());
    // Checks the re-send as well as the first send: if the tid were added to the stored query
    // itself, the second URL would carry it twice.
    for (const auto& s : sent) {
      EXPECT_EQ(c.path_and_query, s.path_and_query);
      EXPECT_EQ(c.kind, s.kind);
      EXPECT_EQ("http://server", s.base_url);
      EXPECT_EQ("127.0.0.1", s.pinned_address);
    }
    looper_.Run([&] { t->terminate(); });
  }
}

// Both schedules must give the same timing. With the quarter timer, 8, 16, 32 and 64 s shrink to
// waits of 2, 4, 8 and 16 s; without it those waits are used as they are. The sends fall at 0, 2,
// 6 and 14 s and the time-out at 14 + 16 = 30 s. The transport is still given the full,
// unquartered entry as its own time-out.
TEST_F(QuorixUacTransactionTest, ResendsOnTheScheduleAndTimesOutAtThirtySeconds) {
  struct Case {
    bool long_schedules;  // {8,16,32,64} s with the quarter timer, else {2,4,8,16} s without
    std::vector<int64_t> io_timeouts;
  } cases[] = {{true, {8000, 16000, 32000, 64000}}, {false, {2000, 4000, 8000, 16000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.long_schedules);
    QuorixSignalConfig config(c.long_schedules);
    transport_ = std::make_shared<RecordingTransport>();
    listener_.Clear();
    const int64_t start = rtc::TimeMillis();
    auto t = Make(kQuorixUacJoin, config.responseTimeoutsMs);
    ASSERT_TRUE(Send(t));
    // Stops 1 ms before and then exactly on each due time: 1999, 2000, 5999, 6000, 13999, 14000,
    // 29999. A timer that fired early would stamp its send 1999 instead of 2000, and one big jump
    // would stamp the re-sends late.
    for (int64_t step : {1999, 1, 3999, 1, 7999, 1, 15999}) Advance(step);
    EXPECT_TRUE(Calls("onUacTransactionTimeout").empty());
    Advance(1);
    auto sent = transport_->Requests();
    ASSERT_EQ(4u, sent.size());
    const int64_t expected_at[] = {0, 2000, 6000, 14000};
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(expected_at[i], sent[i].at_ms - start);
      EXPECT_EQ(c.io_timeouts[i], sent[i].timeout_ms);
    }
    auto timeouts = Calls("onUacTransactionTimeout");
    ASSERT_EQ(1u, timeouts.size());
    EXPECT_EQ(30000, rtc::TimeMillis() - start);
    EXPECT_EQ(kQuorixUacJoin, timeouts[0].code);
    EXPECT_EQ((std::vector<std::string>{"call-1", "", "", "inv-1", kTid}), timeouts[0].texts);
    // The time-out is final: no further send may follow it.
    Advance(100000);
    EXPECT_EQ(4u, transport_->Requests().size());
  }
}

// Without a schedule a single wait of 10000 ms applies, both as the transport's time-out and as
// the transaction's own, so the first expiry already ends the request.
TEST_F(QuorixUacTransactionTest, EmptyScheduleSendsOnceWithTheDefaultTimeout) {
  QuorixSignalConfig config(false);  // no quarter timer
  auto t = Make(kQuorixUacLeave, {});
  ASSERT_TRUE(Send(t));
  Advance(10000);
  ASSERT_EQ(1u, transport_->Requests().size());
  EXPECT_EQ(10000, transport_->Requests()[0].timeout_ms);
  EXPECT_EQ(1u, Calls("onUacTransactionTimeout").size());
  // Built only for its effect: the quarter-timer setting outlives the config object, and later
  // tests count on a first re-send at 2 s.
  QuorixSignalConfig restore(true);
}

// A join reports its direct answer as an ack once, however often it arrives: three direct answers
// and one long-poll answer give two reports. Only the long-poll answer is final; it ends the
// re-sends and makes the transaction cancel its tid at the transport.
TEST_F(QuorixUacTransactionTest, FinalAnswerStopsResendsAndDropsTheTransportsCopies) {
  QuorixSignalConfig config(true);
  auto t = Make(kQuorixUacJoin);
  ASSERT_TRUE(Send(t));
  Reply(t, R"({"code":0,"data":{"tid":"Tid123456789"}})", false);
  Reply(t, R"({"code":0,"data":{"tid":"Tid123456789"}})", false);
  Advance(2000);  // an ack does not stop the schedule
  EXPECT_EQ(2u, transport_->Requests().size());
  Reply(t, R"({"code":0,"data":{"tid":"Tid123456789"}})", false);
  Reply(t, R"({"code":0,"data":{"tid":"Tid123456789"}})", true);
  Reply(t, R"({"code":0,"data":{"tid":"Tid123456789"}})", true);  // after the end: ignored
  Advance(100000);
  auto joins = Calls("onJoinResult");
  ASSERT_EQ(2u, joins.size());
  EXPECT_EQ("ack", joins[0].texts[0]);
  EXPECT_EQ("final", joins[1].texts[0]);
  EXPECT_EQ(2u, transport_->Requests().size());
  EXPECT_TRUE(Calls("onUacTransactionTimeout").empty());
  auto cancels = transport_->Of("cancel");
  ASSERT_FALSE(cancels.empty());
  EXPECT_EQ(kTid, cancels[0].transaction_id);
}

// Unlike a join, a publish reports each direct answer, so three of them plus the long-poll answer
// give four reports. The final one carries the SDP taken from the jsep object.
TEST_F(QuorixUacTransactionTest, PublishAckIsReportedOnEveryDirectAnswer) {
  auto t = Make(kQuorixUacPublish);
  ASSERT_TRUE(Send(t));
  for (int i = 0; i < 3; ++i) Reply(t, R"({"code":0,"data":{"tid":"Tid123456789"}})", false);
  Reply(t, R"({"code":0,"data":{"tid":"Tid123456789","jsep":{"type":"answer","sdp":"v=0"}}})",
        true);
  auto results = Calls("onPublishResult");
  ASSERT_EQ(4u, results.size());
  for (int i = 0; i < 3; ++i) EXPECT_EQ("ack", results[i].texts[0]);
  EXPECT_EQ((std::vector<std::string>{"final", "v=0", "inv-1", kTid}), results[3].texts);
}

// A missing code is treated like a missing field, while a non-zero server code such as 40 is
// passed on unchanged. That error ends the request even as a direct answer, where a success would
// only be an ack. The status and sts updates take their final result from the direct answer.
TEST_F(QuorixUacTransactionTest, RepliesFailingTheReadersChecksAreBadReplies) {
  struct Case {
    int32_t type;
    bool long_poll;
    const char* reply;
    const char* result;
    int32_t code;
  } cases[] = {
      // A code 0 without what the reader needs is a bad reply, not a success.
      {kQuorixUacPublish, true, R"({"code":0,"data":{"tid":"T"}})", "onPublishResult",
       kQuorixBadReply},
      {kQuorixUacUplinkMessage, true, R"({"code":0,"data":{"tid":"T"}})",
       "onUplinkChannelMessageResult", kQuorixBadReply},
      {kQuorixUacStatusUpdate, false, R"({"code":0})", "onUpdateStatusResult",
       kQuorixBadReply},
      {kQuorixUacListen, true, R"({"data":{"tid":"T"}})", "onListenerResult",
       kQuorixBadReply},
      {kQuorixUacListen, false, R"({"code":40,"data":{"tid":"T"}})", "onListenerResult", 40},
      {kQuorixUacStsUpdate, false, R"({"code":0})", "onStsUpdateResult",
       kQuorixBadReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    listener_.Clear();
    auto t = Make(c.type);
    ASSERT_TRUE(Send(t));
    Reply(t, c.reply, c.long_poll);
    auto results = Calls(c.result);
    // One report only: a direct error must not be told as an ack and then again as the result.
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(c.code, results[0].code);
    EXPECT_EQ(2, t->state());
  }
}

// The host and address come from the first slb_ips entry and its first ip, or from the first slbs
// entry with an empty address. An entry with no ips still succeeds. Missing routers or an empty
// server list turn a code 0 into a bad reply, and a failure leaves host, address and routers
// empty.
TEST_F(QuorixUacTransactionTest, AllocationAnswerVariants) {
  struct Case {
    const char* reply;
    int32_t code;
    const char* host;
    const char* address;
    size_t routers;
  } cases[] = {
      {R"({"code":0,"data":{"slb_ips":[{"url":"http://s1","ips":["10.0.0.1","10.0.0.2"]}],
          "servers":["sfu"],"routers":["r1","r2"]}})", 0, "http://s1", "10.0.0.1", 2},
      {R"({"code":0,"data":{"slb_ips":[{"url":"http://s1","ips":[]}],
          "servers":["sfu"],"routers":["r1"]}})", 0, "http://s1", "", 1},
      {R"({"code":0,"data":{"slbs":["http://s2"],"servers":["sfu"],"routers":["r1"]}})", 0,
       "http://s2", "", 1},
      {R"({"code":0,"data":{"slbs":["http://s2"],"servers":["sfu"]}})",
       kQuorixBadReply, "", "", 0},
      {R"({"code":0,"data":{"slbs":["http://s2"],"servers":[],"routers":["r1"]}})",
       kQuorixBadReply, "", "", 0},
      {R"({"code":17,"data":{}})", 17, "", "", 0},
      {R"({"data":{"slbs":["http://s2"],"servers":["sfu"],"routers":["r1"]}})",
       kQuorixBadReply, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    listener_.Clear();
    // The routers are read from the listener apart from its recorded calls, so a failing row must
    // not find the list of the row before; null counts as 0 below.
    listener_.routers.reset();
    auto t = Make(kQuorixUacGslb);
    ASSERT_TRUE(Send(t));
    Reply(t, c.reply, false);
    auto results = Calls("onGslbResult");
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(c.code, results[0].code);
    EXPECT_EQ(c.host, results[0].texts[0]);
    EXPECT_EQ(c.address, results[0].texts[1]);
    EXPECT_EQ(c.routers, listener_.routers ? listener_.routers->size() : 0u);
  }
}

TEST_F(QuorixUacTransactionTest, AllocationTimingCountsTheSends) {
  auto t = Make(kQuorixUacGslb);
  ASSERT_TRUE(Send(t));
  Advance(2000);
  QuorixConnectInfo info;
  info.tid = kTid;
  info.connectCount = 1;
  // The answer has no servers or routers, so it already ends the request as a bad reply. The
  // timing record arrives after that and must still be passed on, with its count of 1 replaced by
  // the two sends made.
  looper_.Run([&] {
    t->onResponse(QuorixMessageFrom(R"({"code":0,"data":{}})"), false);
    t->onConnectInfo(info);
  });
  auto set = Calls("SetConnectInfo");
  ASSERT_EQ(1u, set.size());
  EXPECT_EQ(2, set[0].code);
}

// The refused request is still recorded by the transport, so a count of 1 at the end shows that
// the second send was stopped by the state and never reached it.
TEST_F(QuorixUacTransactionTest, RefusedSendTerminatesWithoutReport) {
  transport_->accept = false;
  auto t = Make(kQuorixUacJoin);
  EXPECT_FALSE(Send(t));
  EXPECT_EQ(2, t->state());
  EXPECT_FALSE(Send(t));  // terminated: not sent again
  Advance(100000);
  EXPECT_TRUE(listener_.calls().empty());
  EXPECT_EQ(1u, transport_->Requests().size());
}

}  // namespace
