/*
 * Exercises one server push transaction with a recording transport and listener under fake time.
 * Tests deliver push texts, request answers and advance the clock, all through the looper, then
 * compare the listener calls and the sent requests. They cover the translation of each push type,
 * the rule that most repeats are answered again but not told again, and the end of the lifetime.
 */
#include "ua/signal/quorix/quorix_uas_transaction.h"

#include "gtest/gtest.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_stack_test_support.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

// Each test gets fresh doubles. The listener's record grows until it is cleared, so counts in a
// test without Clear are running totals.
class QuorixUasTransactionTest : public ::testing::Test {
 protected:
  std::shared_ptr<QuorixUasTransaction> Make(int32_t type, int64_t lifetime_ms = 120000) {
    std::shared_ptr<QuorixUasTransaction> t;
    // Built on the looper thread because the constructor already arms the lifetime timer.
    looper_.Run([&] {
      t = std::make_shared<QuorixUasTransaction>("PushTid", type, lifetime_ms, &listener_,
                                                 transport_, looper_.looper, looper_.handle);
    });
    return t;
  }
  void Deliver(const std::shared_ptr<QuorixUasTransaction>& t, const std::string& json) {
    looper_.Run([&] { t->onRequest(*QuorixMessageFrom(json)); });
  }
  // Uses a fixed host, address and query, so a test that sees an answer twice can compare both
  // requests with the same texts. The result is false when the transaction has ended.
  bool Answer(const std::shared_ptr<QuorixUasTransaction>& t, const std::string& body) {
    bool sent = false;
    looper_.Run([&] { sent = t->sendResponse("http://server", "127.0.0.1", "appid=a&tid=PushTid", body); });
    return sent;
  }
  void Advance(int64_t ms) {
    clock_.AdvanceTimeMillis(ms);
    looper_.Run([] {});
  }

  // Declared before the looper so that fake time is in place when the looper starts and until it
  // is gone.
  rtc::ScopedFakeClock clock_;
  RunningLooper looper_;
  RecordingTransactionListener listener_;
  std::shared_ptr<RecordingTransport> transport_ = std::make_shared<RecordingTransport>();
};

// One push text per row, with the listener call it must make (or none).
TEST_F(QuorixUasTransactionTest, PushesBecomeRecordsOrAreRefused) {
  // Rows come as accepted and refused forms of the same push. A required field that is missing,
  // such as session, callee or sdp, refuses the push, as does an empty publisher list or a bye
  // code sent as the text "4" instead of a number. A row without a check function compares only
  // the call and its texts.
  struct Case {
    int32_t type;
    const char* push;
    const char* call;  // "" when the push is of the wrong format
    std::vector<std::string> texts;
    std::function<void(const RecordingTransactionListener&)> check;
  } cases[] = {
      {kQuorixUasPublishers,
       R"({"code":0,"data":{"event":"publishers","tid":"PushTid","publishers":[
           {"userid":"u1","session":"s1","callid":"c1","displayName":"A",
            "streams":[{"mslabel":"m","label":"l","type":"video","state":"active",
                        "temporalLayers":2,"substreams":3,"videoprofile":"720p"}]},
           {"userid":"u2","session":"s2","callid":"c2"}]}})",
       "onNotifyPublish", {"PushTid"},
       [](const RecordingTransactionListener& l) {
         // The first publisher has every optional field under test except audioprofile, which must
         // read as empty; the second has no streams at all and is still accepted with an empty
         // list.
         ASSERT_EQ(2u, l.publishers->size());
         const PublisherInfo& first = (*l.publishers)[0];
         EXPECT_EQ("A", first.displayName);
         ASSERT_EQ(1u, first.streams.size());
         EXPECT_EQ(3, first.streams[0].substreams);
         EXPECT_EQ("720p", first.streams[0].videoprofile);
         EXPECT_EQ("", first.streams[0].audioprofile);
         EXPECT_TRUE((*l.publishers)[1].streams.empty());
       }},
      {kQuorixUasPublishers,
       R"({"code":0,"data":{"event":"publishers","tid":"PushTid","publishers":[]}})", "", {}, {}},
      {kQuorixUasUnpublish,
       R"({"code":0,"data":{"event":"unpublish","tid":"PushTid","callid":"c1","session":"s1","userid":"u1"}})",
       "onNotifyUnpublish", {"PushTid"},
       [](const RecordingTransactionListener& l) {
         // An unpublish push names one publisher directly in its data, and it is delivered as a
         // list of one. Its display name is not part of the push and stays empty.
         ASSERT_EQ(1u, l.publishers->size());
         EXPECT_EQ("c1", (*l.publishers)[0].callid);
         EXPECT_EQ("", (*l.publishers)[0].displayName);
       }},
      {kQuorixUasUnpublish,
       R"({"code":0,"data":{"event":"unpublish","tid":"PushTid","callid":"c1","userid":"u1"}})",
       "", {}, {}},
      {kQuorixUasOffer,
       R"({"code":0,"data":{"event":"offer","tid":"PushTid","callid":"sub-1","jsep":{"type":"offer","sdp":"v=0 x"}}})",
       "onNotifyOffer", {"PushTid", "sub-1", "v=0 x"}, {}},
      {kQuorixUasOffer,
       R"({"code":0,"data":{"event":"offer","tid":"PushTid","callid":"sub-1","jsep":{"type":"offer"}}})",
       "", {}, {}},
      {kQuorixUasBye,
       R"({"code":0,"data":{"event":"bye","tid":"PushTid","code":4,"description":"kicked"}})",
       "onNotifyBye", {"PushTid", "kicked"}, {}},
      {kQuorixUasBye,
       R"({"code":0,"data":{"event":"bye","tid":"PushTid","code":"4","description":"kicked"}})",
       "", {}, {}},
      {kQuorixUasMessage,
       R"({"code":0,"data":{"event":"message","tid":"PushTid","contentType":"text/plain","content":"hi"}})",
       "onNotifyMessage", {"PushTid", "text/plain", "hi"}, {}},
      {kQuorixUasJoin,
       R"({"code":0,"data":{"event":"join","tid":"PushTid","peers":[{"userid":"u9","displayname":"Z","session":"s9"}]}})",
       "onNotifyJoin", {"PushTid"},
       [](const RecordingTransactionListener& l) {
         ASSERT_EQ(1u, l.peers->size());
         EXPECT_EQ("Z", (*l.peers)[0].displayname);
         EXPECT_EQ(0, l.calls().back().code);  // no "sessions": 0
       }},
      {kQuorixUasLeave,
       R"({"code":0,"data":{"event":"leave","tid":"PushTid","session":"s9","userid":"u9"}})",
       "onNotifyLeave", {"PushTid"},
       [](const RecordingTransactionListener& l) {
         // A leave push carries no peers array; its session and userid become a single peer, in
         // the same list type as for a join.
         ASSERT_EQ(1u, l.peers->size());
         EXPECT_EQ("", (*l.peers)[0].displayname);
       }},
      {kQuorixUasSubscribe,
       R"({"code":0,"data":{"event":"subscribe","tid":"PushTid","userid":"u","session":"s","callid":"c","callee":"p",
           "streams":[{"mslabel":"m","temporalLayer":1,"substream":2}]}})",
       "onNotifySubscribe", {"PushTid"},
       [](const RecordingTransactionListener& l) {
         ASSERT_EQ(1u, l.subscribers->size());
         EXPECT_EQ("p", (*l.subscribers)[0].callee);
         ASSERT_EQ(1u, (*l.subscribers)[0].streams.size());
         EXPECT_EQ(2, (*l.subscribers)[0].streams[0].substream);
       }},
      {kQuorixUasUnsubscribe,
       R"({"code":0,"data":{"event":"unsubscribe","tid":"PushTid","userid":"u","session":"s","callid":"c","callee":"p"}})",
       "onNotifyUnsubscribe", {"PushTid"}, {}},
      {kQuorixUasUnsubscribe,
       R"({"code":0,"data":{"event":"unsubscribe","tid":"PushTid","userid":"u","session":"s","callid":"c"}})",
       "", {}, {}},
      {kQuorixUasStatusNotify,
       R"({"code":0,"data":{"event":"statusnotify","tid":"PushTid","status":[{"status":"away","userid":"u"}]}})",
       "onNotifyStatus", {"PushTid"},
       [](const RecordingTransactionListener& l) {
         ASSERT_EQ(1u, l.statuses->size());
         EXPECT_EQ("away", (*l.statuses)[0].status);
       }},
      {kQuorixUasMediaStatusReport,
       R"({"code":0,"data":{"event":"mediaStatusReport","tid":"PushTid","noresponse":false,"mediastatus":[
           {"callid":"c1","sfutid":"f1","bweStatus":1,"bitrate":500,"lossrate":2,"rtt":40,"ccStatus":"ok"},
           {"callid":"c2","sfutid":""}]}})",
       "onNotifyMSR", {"PushTid", "ack"},
       [](const RecordingTransactionListener& l) {
         // Two entries go in and one comes out: the second has an empty sfutid and is dropped
         // without losing the first. The text "ack" comes from noresponse being false; the next
         // row leaves the flag out and expects "noack".
         ASSERT_EQ(1u, l.media.size());
         EXPECT_EQ(500, l.media[0]->bitrate);
         EXPECT_EQ("ok", l.media[0]->ccStatus);
       }},
      {kQuorixUasMediaStatusReport,
       R"({"code":0,"data":{"event":"mediaStatusReport","tid":"PushTid","mediastatus":[{"callid":"c1","sfutid":"f1"}]}})",
       "onNotifyMSR", {"PushTid", "noack"}, {}},
      {kQuorixUasMediaStatusReport,
       R"({"code":0,"data":{"event":"mediaStatusReport","tid":"PushTid","mediastatus":[{"callid":"c1","sfutid":""}]}})",
       "", {}, {}},
      // Malformed for every type: code not 0, no code, no data.
      {kQuorixUasOffer, R"({"code":1,"data":{"callid":"c","jsep":{"sdp":"v"}}})", "", {}, {}},
      {kQuorixUasOffer, R"({"data":{"callid":"c","jsep":{"sdp":"v"}}})", "", {}, {}},
      {kQuorixUasLeave, R"({"code":0})", "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.push);
    listener_.Clear();
    // A new transaction for each row, since one that has already told its push would stay silent
    // on the next offer or join.
    auto t = Make(c.type);
    Deliver(t, c.push);
    auto calls = listener_.calls();
    // A refused push must make no listener call at all, not even an error report.
    if (*c.call == '\0') {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.call, calls[0].name);
    EXPECT_EQ(c.texts, calls[0].texts);
    if (c.check) c.check(listener_);
  }
}

// Four steps are traced: the first delivery is told, the second does nothing, the answer makes
// request one, and the third delivery makes request two from the kept texts. The listener count
// stays at 1 throughout.
TEST_F(QuorixUasTransactionTest, RepeatedPushIsToldOnceAndAnsweredAgainByteForByte) {
  const std::string push =
      R"({"code":0,"data":{"event":"offer","tid":"PushTid","callid":"c","jsep":{"sdp":"v"}}})";
  auto t = Make(kQuorixUasOffer);
  Deliver(t, push);
  Deliver(t, push);  // before the answer: parsed, not told again, nothing sent
  EXPECT_EQ(1u, listener_.calls().size());
  EXPECT_TRUE(transport_->Requests().empty());
  ASSERT_TRUE(Answer(t, R"({"code":0,"data":{"event":"offer"}})"));
  Deliver(t, push);
  EXPECT_EQ(1u, listener_.calls().size());
  auto sent = transport_->Requests();
  ASSERT_EQ(2u, sent.size());
  // Both requests must match in every part, which shows that the repeat uses the stored host,
  // address, query and body and adds the response path only once.
  for (const auto& s : sent) {
    EXPECT_EQ("http://server", s.base_url);
    EXPECT_EQ("127.0.0.1", s.pinned_address);
    EXPECT_EQ("/signaling/v1/response?appid=a&tid=PushTid", s.path_and_query);
    EXPECT_EQ(R"({"code":0,"data":{"event":"offer"}})", s.body);
  }
  // Answering again leaves the transaction responded; only the end of the lifetime terminates it
  // here.
  EXPECT_EQ(1, t->state());
}

// The exception to telling a push once: two deliveries give two calls, even after an answer.
TEST_F(QuorixUasTransactionTest, StatusNotifyIsToldOnEveryDelivery) {
  const std::string push =
      R"({"code":0,"data":{"event":"statusnotify","tid":"PushTid","status":[{"status":"a","userid":"u"}]}})";
  auto t = Make(kQuorixUasStatusNotify);
  // Answered before any delivery, which is allowed, so that both deliveries below meet a
  // transaction that has a kept answer and could send it again.
  ASSERT_TRUE(Answer(t, "{}"));
  Deliver(t, push);
  Deliver(t, push);
  EXPECT_EQ(2u, listener_.calls().size());
  EXPECT_EQ(1u, transport_->Requests().size());  // never re-answered by the parser
}

// Both transactions are built at the same fake time, so both end at exactly 120000 ms. The
// answered one also moves to state 2 but reports nothing, which is why only one call is expected.
TEST_F(QuorixUasTransactionTest, LifetimeEndsInTimeoutOnlyWithoutAnswer) {
  auto unanswered = Make(kQuorixUasJoin);
  auto answered = Make(kQuorixUasLeave);
  ASSERT_TRUE(Answer(answered, "{}"));
  Advance(119999);
  EXPECT_TRUE(listener_.calls().empty());
  Advance(1);
  auto calls = listener_.calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("onUasTransactionTimeout", calls[0].name);
  // The time-out report carries the push type as its code, which shows that the join and not the
  // answered leave was reported.
  EXPECT_EQ(kQuorixUasJoin, calls[0].code);
  EXPECT_EQ(2, unanswered->state());
  EXPECT_EQ(2, answered->state());
  EXPECT_FALSE(Answer(unanswered, "{}"));  // after the lifetime nothing is sent
  // The one request is the earlier answer to the leave; the late answer to the join never reached
  // the transport.
  EXPECT_EQ(1u, transport_->Requests().size());

  // A lifetime of 0 is replaced by 10000 ms and does not expire at once. The count is still 1 at
  // 9999 ms, from the join above, and becomes 2 one millisecond later.
  auto zero = Make(kQuorixUasBye, 0);  // no schedule: 10 s
  Advance(9999);
  EXPECT_EQ(1u, listener_.calls().size());
  Advance(1);
  EXPECT_EQ(2u, listener_.calls().size());
}

}  // namespace
