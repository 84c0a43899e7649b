#include "ua/signal/quorix/quorix_signal_stack.h"

#include "gtest/gtest.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_stack_test_support.h"
#include "ua/signal/quorix/signal_client_disconnect.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

class QuorixSignalStackTest : public ::testing::Test {
 protected:
  QuorixSignalStackTest() {
    looper_.Run([&] {
      stack_.reset(new QuorixSignalStack({8000, 16000, 32000, 64000}, 10000, &listener_,
                                         CreateQuorixHttpBodyCodec(), transport_, polling_,
                                         looper_.looper));
    });
  }
  ~QuorixSignalStackTest() override {
    looper_.Run([&] {
      stack_->Reset();
      stack_.reset();
    });
  }
  // A long-poll (or direct) answer as the transport hands it over.
  void Receive(const std::string& text, bool long_poll = true) {
    stack_->onMsgRevice(text, long_poll);
    looper_.Run([] {});
  }
  // Starts a request; returns its transaction id.
  std::string StartRequest(int32_t type) {
    looper_.Run([&] {
      stack_->NewUacTransaction("", type, "http://s", "", "appid=a", "{}", "inv");
    });
    const std::string url = transport_->Requests().back().path_and_query;
    return url.substr(url.rfind("&tid=") + 5);
  }
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    looper_.Run([] {});
  }
  std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const auto& c : listener_.calls()) names.push_back(c.name);
    return names;
  }

  rtc::ScopedFakeClock clock_;
  RunningLooper looper_;
  RecordingTransactionListener listener_;
  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
  std::shared_ptr<RecordingTransport> polling_ = std::make_shared<RecordingTransport>();
  std::unique_ptr<QuorixSignalStack> stack_;
};

TEST_F(QuorixSignalStackTest, DataListIsSplitInOrderAndBadEntriesAreSkipped) {
  Receive(R"({"code":0,"data":{"datalist":[
      {"code":0,"data":{"event":"leave","tid":"p1","session":"s","userid":"u1"}},
      7,
      {"code":0,"data":{"event":"bye","tid":"p2","code":3,"description":"d"}},
      {"code":0,"data":{"event":"nosuchevent","tid":"p3"}},
      {"code":1,"data":{"event":"leave","tid":"p4","session":"s","userid":"u2"}},
      {"code":0,"data":{"event":"join","tid":"p5","peers":[{"userid":"u3"}]}}]}})");
  EXPECT_EQ((std::vector<std::string>{"onNotifyLeave", "onNotifyBye", "onNotifyJoin"}),
            CallNames());
  EXPECT_EQ(3u, stack_->uasCount());
}

TEST_F(QuorixSignalStackTest, TidWithoutEventIsAReplyAndRepeatedPushesShareATransaction) {
  const std::string tid = StartRequest(kQuorixUacListen);
  // On the direct path even a message with an event is a reply.
  Receive(R"({"code":0,"data":{"tid":")" + tid + R"(","event":"offer"}})", false);
  EXPECT_TRUE(listener_.calls().empty());  // a subscribe ack reports nothing
  EXPECT_EQ(0u, stack_->uasCount());
  Receive(R"({"code":0,"data":{"tid":")" + tid + R"("}})");
  EXPECT_EQ((std::vector<std::string>{"onListenerResult"}), CallNames());

  const std::string push =
      R"({"code":0,"data":{"event":"leave","tid":"p1","session":"s","userid":"u1"}})";
  Receive(push);
  Receive(push);
  EXPECT_EQ(1u, stack_->uasCount());
  EXPECT_EQ(2u, listener_.calls().size());  // the session is told once
  // The finished client transaction is erased on the next receive.
  EXPECT_EQ(0u, stack_->uacCount());
}

TEST_F(QuorixSignalStackTest, PollRefusalIsAnErrorAndStrayRepliesAreDropped) {
  Receive(R"({"code":401,"data":{}})");
  Receive(R"({"code":0,"data":{}})");                 // an idle poll: nothing
  Receive(R"({"code":0,"data":{"tid":"unknown"}})");  // no such request
  Receive(R"({"code":5})", false);                    // no tid on the direct path
  Receive("");                                        // empty answer: only a heartbeat
  ASSERT_EQ((std::vector<std::string>{"onError"}), CallNames());
  EXPECT_EQ(401, listener_.calls()[0].code);
}

// The server dies and comes back without the session: it refuses every poll
// (in flight or new). The first refusal while polling is the loss, reported
// once with the heartbeat loss's code; polling and its check end with it.
TEST_F(QuorixSignalStackTest, PollRefusedAfterARestartEndsPollingWithTheLossOnce) {
  for (int64_t outage_ms : {3000, 45000}) {
    SCOPED_TRACE(outage_ms);
    const size_t stops = polling_->Of("stoppoll").size();
    Receive("");  // the join acknowledgement that starts polling
    looper_.Run([&] { stack_->StartLongPolling("http://s", "", "?appid=a"); });
    Advance(outage_ms);
    listener_.Clear();
    Receive(R"({"code":404,"data":{}})");
    Receive(R"({"code":404,"data":{}})");
    auto calls = listener_.calls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(404, calls[0].code);
    EXPECT_EQ(kQuorixHeartbeatTimeout, calls[1].code);
    EXPECT_EQ(404, calls[2].code);  // a late refusal is only itself
    EXPECT_EQ(stops + 1, polling_->Of("stoppoll").size());
    listener_.Clear();
    Advance(200000);
    EXPECT_TRUE(listener_.calls().empty()) << "no second loss from the heartbeat check";
  }
}

TEST_F(QuorixSignalStackTest, PushAnswerOnlyForLivePushes) {
  bool answered = true;
  looper_.Run([&] { answered = stack_->SendUasResponse("http://s", "", "q", "nope", "", ""); });
  EXPECT_FALSE(answered);
  Receive(R"({"code":0,"data":{"event":"message","tid":"m1","contentType":"t","content":"c"}})");
  looper_.Run([&] { answered = stack_->SendUasResponse("http://s", "a", "q", "m1", "t", "ok"); });
  EXPECT_TRUE(answered);
  auto sent = transport_->Requests();
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ("/signaling/v1/response?q", sent[0].path_and_query);
  EXPECT_EQ(R"({"code":0,"data":{"event":"message","contentType":"t","content":"ok"}})",
            sent[0].body);
}

TEST_F(QuorixSignalStackTest, ResetEndsEveryTransactionWithoutLateTimeouts) {
  StartRequest(kQuorixUacJoin);
  Receive(R"({"code":0,"data":{"event":"join","tid":"p1","peers":[{"userid":"u"}]}})");
  looper_.Run([&] { stack_->Reset(); });
  EXPECT_EQ(0u, stack_->uacCount());
  EXPECT_EQ(0u, stack_->uasCount());
  listener_.Clear();
  Advance(200000);
  EXPECT_TRUE(listener_.calls().empty());
}

TEST_F(QuorixSignalStackTest, HeartbeatCheckReportsLossAtTenAndEndsPollingAtHundredSeconds) {
  struct Case {
    int64_t answer_at_ms;        // the last answer after the start of polling
    int64_t connected_until_ms;  // the last check that still finds the connection
  } cases[] = {{1000, 10000}, {1001, 11000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer_at_ms);
    SetSignalClientDisconnect(true);
    Receive("");  // the join acknowledgement that starts polling
    listener_.Clear();
    const int64_t start = rtc::TimeMillis();
    looper_.Run([&] { stack_->StartLongPolling("http://s", "", "?appid=a"); });
    ASSERT_EQ("/signaling/v1/polling?appid=a", polling_->Of("poll").back().path_and_query);
    EXPECT_EQ(10000, polling_->Of("poll").back().timeout_ms);
    Advance(1000);
    auto calls = listener_.calls();
    ASSERT_EQ(1u, calls.size());  // connected again: status 3, reason 3
    EXPECT_EQ("onConnectionStatusChange", calls[0].name);
    EXPECT_EQ(3, calls[0].code);
    EXPECT_EQ("3", calls[0].texts[0]);
    EXPECT_FALSE(GetSignalClientDisconnect());

    Advance(c.answer_at_ms - 1000);
    Receive("");  // any answer, empty too, is a heartbeat
    Advance(start + c.connected_until_ms - rtc::TimeMillis());
    EXPECT_EQ(1u, listener_.calls().size());
    Advance(1000);  // the next check finds 10 s or more of silence
    calls = listener_.calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(4, calls[1].code);
    EXPECT_EQ("2", calls[1].texts[0]);
    EXPECT_TRUE(GetSignalClientDisconnect());

    const int64_t lost_at = c.answer_at_ms + 100000;
    const int64_t last_check_before = (lost_at + 999) / 1000 * 1000 - 1000;
    Advance(start + last_check_before - rtc::TimeMillis());
    EXPECT_EQ(2u, listener_.calls().size());
    Advance(1000);
    calls = listener_.calls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("onError", calls[2].name);
    EXPECT_EQ(kQuorixHeartbeatTimeout, calls[2].code);
    EXPECT_FALSE(polling_->Of("stoppoll").empty());
    Advance(100000);  // the check is not posted again
    EXPECT_EQ(3u, listener_.calls().size());
  }
}

}  // namespace
