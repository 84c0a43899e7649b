#include "ua/signal/quorix/quorix_session_calls.h"

#include <functional>
#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "ua/signal/quorix/quorix_signal_types.h"

namespace {

// Calls whose requests are taken, except candidates: a candidate that
// reaches a call is reported by that call as not sent (or refused).
class TakingPublisher : public QuorixPublisherCall {
 public:
  TakingPublisher(const std::string& call_id, QuorixSignalSessionListener* callback)
      : QuorixPublisherCall(call_id, callback) {}

 private:
  bool innerSendOffer(const std::string&, const std::vector<PublishStreamInfo>&,
                      const std::string&) override {
    return true;
  }
  bool innerSendRepublish(const std::vector<PublishStreamInfo>&, const std::string&) override {
    return true;
  }
  bool innerSendUnpublish(const std::string&) override { return true; }
  bool innerSendTrickle(bool, const std::string&, const std::string&) override { return false; }
};

class TakingListener : public QuorixListenerCall {
 public:
  TakingListener(const std::string& call_id, QuorixSignalSessionListener* callback)
      : QuorixListenerCall(call_id, "callee", callback) {}

 private:
  bool innerListen(const std::vector<SubscribeStreamInfo>&, const std::string&) override {
    return true;
  }
  bool innerRelisten(const std::vector<SubscribeStreamInfo>&, const std::string&) override {
    return true;
  }
  bool innerUnlisten(const std::string&) override { return true; }
  bool innerSendAnswer(const std::string&, const std::string&) override { return true; }
  bool innerSendTrickle(bool, const std::string&, const std::string&) override { return false; }
};

// A session's calls: publication "pub" with its offer out, subscription
// "sub" with its subscribe request out.
struct CallsBench {
  CallsBench() {
    calls.AddPublisher("pub", [&] { return std::make_shared<TakingPublisher>("pub", &recorder); });
    calls.publisher()->sendOffer("sdp", {}, "inv-offer");
    calls.FindOrAddListener("sub", [&] {
      return std::make_shared<TakingListener>("sub", &recorder);
    })->listen({}, "inv-listen");
    recorder.Clear();
  }
  // The one report since the bench was made, as "<name> <code> <call id>", or "".
  std::string Report() const {
    const auto events = recorder.events();
    if (events.empty()) return "";
    EXPECT_EQ(1u, events.size());
    return events[0].name + " " + std::to_string(events[0].code) + " " + events[0].texts.back();
  }

  QuorixSessionListenerRecorder recorder;
  QuorixSessionCalls calls;
};

std::string Code(int32_t code) { return std::to_string(code); }

TEST(QuorixSessionCallsTest, RoutesAnswersCandidatesAndTimeoutsToTheirCall) {
  struct Case {
    std::string what;
    std::function<void(QuorixSessionCalls&)> event;
    std::string report;  // "" for none
    std::string log;     // a line the case logs, "" for none
  };
  const Case cases[] = {
      {"candidate answer of the publication",
       [](QuorixSessionCalls& c) { c.OnTrickleAnswer(0, "pub", "inv", "tid"); },
       "onTrickleResult 0 pub", ""},
      // The subscription has no offer yet: it takes the answer and drops it.
      {"candidate answer of a subscription",
       [](QuorixSessionCalls& c) { c.OnTrickleAnswer(7, "sub", "inv", "tid"); }, "",
       "ignore trickle response, callId:[sub]"},
      {"candidate answer of no call",
       [](QuorixSessionCalls& c) { c.OnTrickleAnswer(0, "nobody", "inv", "tid"); }, "",
       "listener is not exist, callId nobody"},
      {"publish time-out",
       [](QuorixSessionCalls& c) { c.OnCallTimeout("pub", kQuorixUacPublish, "inv", "tid"); },
       "onPublishResult " + Code(kQuorixPublishTimeout) + " ", ""},
      {"subscribe time-out",
       [](QuorixSessionCalls& c) { c.OnCallTimeout("sub", kQuorixUacListen, "inv", "tid"); },
       "onSubscribeResult " + Code(kQuorixSubscribeTimeout) + " sub", ""},
      {"time-out of no call",
       [](QuorixSessionCalls& c) { c.OnCallTimeout("nobody", kQuorixUacListen, "inv", "tid"); },
       "", "unknowed timeout, callId nobody, type listen"},
      {"answer of the publication",
       [](QuorixSessionCalls& c) {
         c.ToPublisher([](QuorixPublisherCall& p) { p.onAnswerSdp(0, false, "answer", "inv", "tid"); });
       },
       "onPublishResult 0 answer", ""},
      {"answer of no subscription",
       [](QuorixSessionCalls& c) {
         c.ToListener("nobody", [](QuorixListenerCall&) { ADD_FAILURE() << "no such call"; });
       },
       "", "listener is not exist, callId nobody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kiv_test::CapturingLogSink log;
    CallsBench bench;
    c.event(bench.calls);
    EXPECT_EQ(c.report, bench.Report());
    if (!c.log.empty()) {
      EXPECT_TRUE(log.Contains(c.log));
    }
  }
}

TEST(QuorixSessionCallsTest, SendsACandidateOnlyThroughAnExistingCall) {
  struct Case {
    std::string call_id;
    std::string remote_call_id;
    bool sent;
    std::string report;  // what the call that got the candidate reported
    std::string log;
  };
  const Case cases[] = {
      {"pub", "", true, "onTrickleResult " + Code(kQuorixTrickleNotSent) + " pub", ""},
      {"sub", "", false, "", "publish trickle wrong!"},
      // The subscription has no offer yet: it refuses the candidate itself.
      {"sub", "callee", true, "onTrickleResult " + Code(kQuorixTrickleRefused) + " sub", ""},
      {"nobody", "callee", false, "", "listener not exist!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call_id + " to '" + c.remote_call_id + "'");
    kiv_test::CapturingLogSink log;
    CallsBench bench;
    EXPECT_EQ(c.sent, bench.calls.SendTrickle(false, "candidate", c.call_id, c.remote_call_id,
                                              "inv-trickle"));
    EXPECT_EQ(c.report, bench.Report());
    if (!c.log.empty()) {
      EXPECT_TRUE(log.Contains(c.log));
    }
  }
}

TEST(QuorixSessionCallsTest, ForgetsEndedSubscriptionsAndEverythingOnClear) {
  CallsBench bench;
  bench.calls.FindOrAddListener("ended", [&] {
    return std::make_shared<TakingListener>("ended", &bench.recorder);
  });
  // An existing subscription is found, not made again.
  bench.calls.FindOrAddListener("sub", [&]() -> std::shared_ptr<QuorixListenerCall> {
    ADD_FAILURE() << "made again";
    return nullptr;
  });
  std::shared_ptr<QuorixListenerCall> ended = bench.calls.FindListener("ended");
  ended->listen({}, "inv");
  ended->onListenResponse(0, "inv", "tid");
  ended->unlisten("inv-unlisten");
  ended->onUnlistenResponse(0, "inv-unlisten", "tid");
  ASSERT_EQ(kListenerUnlistened, ended->state());

  bench.calls.EraseEndedListeners();
  EXPECT_EQ(nullptr, bench.calls.FindListener("ended"));
  EXPECT_NE(nullptr, bench.calls.FindListener("sub"));

  bench.calls.Clear();
  EXPECT_EQ(nullptr, bench.calls.FindListener("sub"));
  EXPECT_EQ(nullptr, bench.calls.publisher());
  EXPECT_EQ("", bench.calls.publishCallId());
}

}  // namespace
