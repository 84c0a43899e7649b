#include <functional>
#include <map>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "ua/signal/quorix/quorix_listener.h"
#include "ua/signal/quorix/quorix_publisher.h"
#include "ua/signal/quorix/quorix_session_listener_recorder.h"
#include "ua/signal/quorix/quorix_signal_types.h"
#include "ua/signal/quorix/quorix_stack_test_support.h"

namespace {

// A call with the stack it sends through; steps run on the looper.
template <typename Call>
struct CallBench {
  CallBench() {
    looper.Run([&] {
      stack.reset(new QuorixSignalStack({8000}, 10000, &transaction_listener,
                                        CreateQuorixHttpBodyCodec(), transport, transport,
                                        looper.looper));
    });
  }
  ~CallBench() {
    looper.Run([&] {
      call.reset();
      stack->Reset();
      stack.reset();
    });
  }
  void Do(const std::function<void(Call&)>& step) {
    looper.Run([&] { step(*call); });
  }

  RunningLooper looper;
  RecordingTransactionListener transaction_listener;
  std::shared_ptr<RecordingTransport> transport = std::make_shared<RecordingTransport>();
  std::unique_ptr<QuorixSignalStack> stack;
  QuorixSessionListenerRecorder recorder;
  std::unique_ptr<Call> call;
};

struct Row {
  std::vector<std::string> path;  // events that lead from "init" to the state tested
  std::string event;
  bool taken;  // whether the stack takes a request the event sends
  int32_t state;
  std::string report;  // "" for none
  int32_t code;
};

template <typename Call>
void RunTable(const std::vector<Row>& rows,
              const std::map<std::string, std::function<void(Call&)>>& events,
              const std::function<Call*(CallBench<Call>&)>& make,
              const char* (*state_name)(int32_t)) {
  for (const Row& row : rows) {
    std::string trace;
    for (const std::string& e : row.path) trace += e + " ";
    SCOPED_TRACE(trace + "| " + row.event);
    CallBench<Call> bench;
    bench.call.reset(make(bench));
    for (const std::string& e : row.path) bench.Do(events.at(e));
    bench.recorder.Clear();
    bench.transport->accept = row.taken;
    bench.Do(events.at(row.event));
    EXPECT_EQ(state_name(row.state), state_name(bench.call->state()));
    auto reports = bench.recorder.events();
    if (row.report.empty()) {
      EXPECT_TRUE(reports.empty()) << reports[0].name;
    } else {
      ASSERT_EQ(1u, reports.size());
      EXPECT_EQ(row.report, reports[0].name);
      EXPECT_EQ(row.code, reports[0].code);
    }
  }
}

TEST(QuorixPublisherTest, TransitionTable) {
  const std::vector<PublishStreamInfo> streams = {{"m", "l", "video", "active", 1, 1, "", ""}};
  std::map<std::string, std::function<void(QuorixPublisher&)>> events = {
      {"offer", [&](QuorixPublisher& p) { p.sendOffer("v=0", streams, "i"); }},
      {"republish", [&](QuorixPublisher& p) { p.sendRepublish(streams, "i"); }},
      {"unpublish", [](QuorixPublisher& p) { p.sendUnpublish("i"); }},
      {"trickle", [](QuorixPublisher& p) { p.sendTrickle(false, "{}", "i"); }},
      {"ack", [](QuorixPublisher& p) { p.onAnswerSdp(0, true, "", "i", "t"); }},
      {"answer", [](QuorixPublisher& p) { p.onAnswerSdp(0, false, "v=answer", "i", "t"); }},
      {"answer-fail", [](QuorixPublisher& p) { p.onAnswerSdp(9, false, "", "i", "t"); }},
      {"republish-ok", [](QuorixPublisher& p) { p.onRepublishResponse(0, "i", "t"); }},
      {"unpublish-ok", [](QuorixPublisher& p) { p.onUnpublishResponse(0, "i", "t"); }},
      {"unpublish-fail", [](QuorixPublisher& p) { p.onUnpublishResponse(5, "i", "t"); }},
      {"trickle-ok", [](QuorixPublisher& p) { p.onTrickleResponse(0, "i", "t"); }},
      {"timeout-publish", [](QuorixPublisher& p) { p.onTimeout(kQuorixUacPublish, "i", "t"); }},
      {"timeout-republish",
       [](QuorixPublisher& p) { p.onTimeout(kQuorixUacRepublish, "i", "t"); }},
      {"timeout-unpublish",
       [](QuorixPublisher& p) { p.onTimeout(kQuorixUacUnpublish, "i", "t"); }},
      {"timeout-trickle", [](QuorixPublisher& p) { p.onTimeout(kQuorixUacTrickle, "i", "t"); }},
      {"timeout-listen", [](QuorixPublisher& p) { p.onTimeout(kQuorixUacListen, "i", "t"); }},
  };
  const std::vector<std::string> sending = {"offer"};
  const std::vector<std::string> sent = {"offer", "ack"};
  const std::vector<std::string> standing = {"offer", "answer"};
  const std::vector<std::string> unpublishing = {"offer", "answer", "unpublish"};
  const std::vector<std::string> reoffering = {"offer", "answer", "offer", "ack"};
  const std::vector<Row> rows = {
      {{}, "offer", true, kPublisherOfferSenting, "", 0},
      {{}, "offer", false, kPublisherInit, "onPublishResult", kQuorixPublishNotSent},
      {sending, "offer", true, kPublisherOfferSenting, "onPublishResult", kQuorixPublishRefused},
      {sent, "offer", true, kPublisherOfferSent, "onPublishResult", kQuorixPublishRefused},
      {standing, "offer", true, kPublisherOfferSenting, "", 0},
      {{}, "republish", true, kPublisherInit, "onRepublishResult", kQuorixRepublishRefused},
      {standing, "republish", true, kPublisherAnswerRecv, "", 0},
      {standing, "republish", false, kPublisherAnswerRecv, "onRepublishResult",
       kQuorixRepublishNotSent},
      {{}, "unpublish", true, kPublisherInit, "onUnpublishResult", kQuorixUnpublishRefused},
      {sending, "unpublish", true, kPublisherUnpublishSent, "", 0},
      {unpublishing, "unpublish", true, kPublisherUnpublishSent, "onUnpublishResult",
       kQuorixUnpublishRefused},
      {standing, "unpublish", false, kPublisherAnswerRecv, "onUnpublishResult",
       kQuorixUnpublishNotSent},
      {{}, "trickle", true, kPublisherInit, "", 0},
      {unpublishing, "trickle", false, kPublisherUnpublishSent, "onTrickleResult",
       kQuorixTrickleNotSent},
      {sending, "ack", true, kPublisherOfferSent, "", 0},
      {sending, "answer", true, kPublisherAnswerRecv, "onPublishResult", 0},
      {sent, "answer-fail", true, kPublisherInit, "onPublishResult", 9},
      {reoffering, "answer-fail", true, kPublisherAnswerRecv, "onPublishResult", 9},
      {standing, "answer", true, kPublisherAnswerRecv, "", 0},
      {standing, "republish-ok", true, kPublisherAnswerRecv, "onRepublishResult", 0},
      {{}, "republish-ok", true, kPublisherInit, "", 0},
      {unpublishing, "unpublish-ok", true, kPublisherInit, "onUnpublishResult", 0},
      {unpublishing, "unpublish-fail", true, kPublisherAnswerRecv, "onUnpublishResult", 5},
      {standing, "unpublish-ok", true, kPublisherAnswerRecv, "", 0},
      {{}, "trickle-ok", true, kPublisherInit, "onTrickleResult", 0},
      {sent, "timeout-publish", true, kPublisherInit, "onPublishResult", kQuorixPublishTimeout},
      {reoffering, "timeout-publish", true, kPublisherAnswerRecv, "onPublishResult",
       kQuorixPublishTimeout},
      {standing, "timeout-republish", true, kPublisherAnswerRecv, "onRepublishResult",
       kQuorixRepublishTimeout},
      {unpublishing, "timeout-unpublish", true, kPublisherAnswerRecv, "onUnpublishResult",
       kQuorixUnpublishTimeout},
      {sending, "timeout-trickle", true, kPublisherOfferSenting, "onTrickleResult",
       kQuorixTrickleTimeout},
      {unpublishing, "timeout-trickle", true, kPublisherUnpublishSent, "", 0},
      {standing, "timeout-listen", true, kPublisherAnswerRecv, "", 0},
      {standing, "timeout-publish", true, kPublisherAnswerRecv, "", 0},
  };
  RunTable<QuorixPublisher>(
      rows, events,
      [](CallBench<QuorixPublisher>& b) {
        return new QuorixPublisher("app", "sess", "pub-1", "tok", "http://s", "",
                                   nullptr, &b.recorder, b.stack.get(),
                                   CreateQuorixHttpBodyCodec());
      },
      &QuorixPublisherStateName);
}

TEST(QuorixListenerTest, TransitionTable) {
  const std::vector<SubscribeStreamInfo> streams = {{"m", "l", "video", 0, 0, "", ""}};
  std::map<std::string, std::function<void(QuorixListener&)>> events = {
      {"listen", [&](QuorixListener& l) { l.listen(streams, "i"); }},
      {"relisten", [&](QuorixListener& l) { l.relisten(streams, "i"); }},
      {"unlisten", [](QuorixListener& l) { l.unlisten("i"); }},
      {"answer", [](QuorixListener& l) { l.sendAnswer("v=a", "pub-x", "i"); }},
      {"answer-other", [](QuorixListener& l) { l.sendAnswer("v=a", "pub-y", "i"); }},
      {"trickle", [](QuorixListener& l) { l.sendTrickle(false, "{}", "pub-x", "i"); }},
      {"trickle-other", [](QuorixListener& l) { l.sendTrickle(false, "{}", "pub-y", "i"); }},
      {"offer", [](QuorixListener& l) { l.onRecvOffer("push", "v=offer"); }},
      {"listen-ok", [](QuorixListener& l) { l.onListenResponse(0, "i", "t"); }},
      {"listen-fail", [](QuorixListener& l) { l.onListenResponse(7, "i", "t"); }},
      {"relisten-ok", [](QuorixListener& l) { l.onRelistenResponse(0, "i", "t"); }},
      {"answer-ok", [](QuorixListener& l) { l.onAnswerResponse(0, "i", "t"); }},
      {"answer-fail", [](QuorixListener& l) { l.onAnswerResponse(8, "i", "t"); }},
      {"trickle-ok", [](QuorixListener& l) { l.onTrickleResponse(0, "i", "t"); }},
      {"unlisten-ok", [](QuorixListener& l) { l.onUnlistenResponse(0, "i", "t"); }},
      {"unlisten-fail", [](QuorixListener& l) { l.onUnlistenResponse(6, "i", "t"); }},
      {"timeout-listen", [](QuorixListener& l) { l.onTimeout(kQuorixUacListen, "i", "t"); }},
      {"timeout-answer", [](QuorixListener& l) { l.onTimeout(kQuorixUacAnswer, "i", "t"); }},
      {"timeout-trickle", [](QuorixListener& l) { l.onTimeout(kQuorixUacTrickle, "i", "t"); }},
      {"timeout-unlisten",
       [](QuorixListener& l) { l.onTimeout(kQuorixUacUnlisten, "i", "t"); }},
      {"timeout-relisten",
       [](QuorixListener& l) { l.onTimeout(kQuorixUacRelisten, "i", "t"); }},
  };
  const std::vector<std::string> sent = {"listen"};
  const std::vector<std::string> offered = {"listen", "offer"};
  const std::vector<std::string> answering = {"listen", "offer", "answer"};
  const std::vector<std::string> standing = {"listen", "offer", "answer", "answer-ok"};
  const std::vector<std::string> ending = {"listen", "offer", "answer", "answer-ok", "unlisten"};
  const std::vector<std::string> ended = {"listen", "unlisten", "unlisten-ok"};
  const std::vector<Row> rows = {
      {{}, "listen", true, kListenerListenSent, "", 0},
      {{}, "listen", false, kListenerListenSent, "onSubscribeResult", kQuorixSubscribeNotSent},
      {sent, "listen", true, kListenerListenSent, "onSubscribeResult", kQuorixSubscribeRefused},
      {standing, "listen", true, kListenerListenSent, "", 0},
      {standing, "relisten", true, kListenerAnswerOk, "", 0},
      {offered, "relisten", true, kListenerOfferRecv, "onResubscribeResult",
       kQuorixResubscribeRefused},
      {standing, "relisten", false, kListenerAnswerOk, "onResubscribeResult",
       kQuorixResubscribeNotSent},
      {{}, "unlisten", true, kListenerInit, "onUnsubscribeResult", kQuorixUnsubscribeRefused},
      {sent, "unlisten", true, kListenerUnlistenSent, "", 0},
      {standing, "unlisten", true, kListenerUnlistenSent, "", 0},
      {ending, "unlisten", true, kListenerUnlistenSent, "onUnsubscribeResult",
       kQuorixUnsubscribeRefused},
      {offered, "answer", true, kListenerAnswerSent, "", 0},
      {offered, "answer", false, kListenerAnswerSent, "onAnswerResult", kQuorixAnswerNotSent},
      {offered, "answer-other", true, kListenerOfferRecv, "onAnswerResult",
       kQuorixAnswerRefused},
      {sent, "answer", true, kListenerListenSent, "onAnswerResult", kQuorixAnswerRefused},
      {offered, "trickle", true, kListenerOfferRecv, "", 0},
      {standing, "trickle", false, kListenerAnswerOk, "onTrickleResult", kQuorixTrickleNotSent},
      {answering, "trickle-other", true, kListenerAnswerSent, "onTrickleResult",
       kQuorixTrickleRefused},
      {sent, "trickle", true, kListenerListenSent, "onTrickleResult", kQuorixTrickleRefused},
      // The offer may come before the subscribe reply.
      {sent, "offer", true, kListenerOfferRecv, "onOffer", 0},
      {offered, "listen-ok", true, kListenerOfferRecv, "onSubscribeResult", 0},
      {sent, "listen-ok", true, kListenerListenSent, "onSubscribeResult", 0},
      {sent, "listen-fail", true, kListenerInit, "onSubscribeResult", 7},
      {standing, "listen-ok", true, kListenerAnswerOk, "", 0},
      {standing, "relisten-ok", true, kListenerAnswerOk, "onResubscribeResult", 0},
      {standing, "offer", true, kListenerOfferRecv, "onOffer", 0},
      {offered, "offer", true, kListenerOfferRecv, "", 0},
      {answering, "offer", true, kListenerAnswerSent, "", 0},
      {answering, "answer-ok", true, kListenerAnswerOk, "onAnswerResult", 0},
      {answering, "answer-fail", true, kListenerAnswerSent, "onAnswerResult", 8},
      {offered, "answer-ok", true, kListenerOfferRecv, "", 0},
      {answering, "trickle-ok", true, kListenerAnswerSent, "onTrickleResult", 0},
      {sent, "trickle-ok", true, kListenerListenSent, "", 0},
      {ending, "unlisten-ok", true, kListenerUnlistened, "onUnsubscribeResult", 0},
      {ending, "unlisten-fail", true, kListenerAnswerOk, "onUnsubscribeResult", 6},
      {standing, "unlisten-ok", true, kListenerAnswerOk, "", 0},
      {sent, "timeout-listen", true, kListenerInit, "onSubscribeResult", kQuorixSubscribeTimeout},
      {offered, "timeout-listen", true, kListenerOfferRecv, "", 0},
      {answering, "timeout-answer", true, kListenerAnswerSent, "onAnswerResult",
       kQuorixAnswerTimeout},
      {standing, "timeout-trickle", true, kListenerAnswerOk, "onTrickleResult",
       kQuorixTrickleTimeout},
      {sent, "timeout-trickle", true, kListenerListenSent, "", 0},
      {ending, "timeout-unlisten", true, kListenerAnswerOk, "onUnsubscribeResult",
       kQuorixUnsubscribeTimeout},
      {standing, "timeout-relisten", true, kListenerAnswerOk, "onResubscribeResult",
       kQuorixResubscribeTimeout},
      // "unlistened" is final: everything refused or ignored.
      {ended, "listen", true, kListenerUnlistened, "onSubscribeResult", kQuorixSubscribeRefused},
      {ended, "relisten", true, kListenerUnlistened, "onResubscribeResult",
       kQuorixResubscribeRefused},
      {ended, "unlisten", true, kListenerUnlistened, "onUnsubscribeResult",
       kQuorixUnsubscribeRefused},
      {ended, "answer", true, kListenerUnlistened, "onAnswerResult", kQuorixAnswerRefused},
      {ended, "trickle", true, kListenerUnlistened, "onTrickleResult", kQuorixTrickleRefused},
      {ended, "offer", true, kListenerUnlistened, "", 0},
      {ended, "listen-ok", true, kListenerUnlistened, "", 0},
      {ended, "timeout-trickle", true, kListenerUnlistened, "", 0},
  };
  RunTable<QuorixListener>(
      rows, events,
      [](CallBench<QuorixListener>& b) {
        return new QuorixListener("app", "sess", "sub-1", "pub-x", "tok", "http://s", "",
                                  nullptr, &b.recorder, b.stack.get(),
                                  CreateQuorixHttpBodyCodec());
      },
      &QuorixListenerStateName);
}

TEST(QuorixCallsTest, QueriesCarryCalleeExceptOnUnsubscribeAndOnlyTheFirstServer) {
  CallBench<QuorixListener> bench;
  auto servers = std::make_shared<std::vector<std::string>>(
      std::vector<std::string>{"sfu 1", "sfu-2"});
  bench.call.reset(new QuorixListener("app", "sess", "sub&1", "pub-x", "tok", "http://s", "",
                                      servers, &bench.recorder, bench.stack.get(),
                                      CreateQuorixHttpBodyCodec()));
  bench.Do([](QuorixListener& l) { l.listen({}, "i"); });
  bench.Do([](QuorixListener& l) { l.unlisten("i"); });
  auto sent = bench.transport->Requests();
  ASSERT_EQ(2u, sent.size());
  // Ids are escaped: an id with "&" cannot add a query key.
  const std::string common = "appid=app&session=sess&token=tok&callid=sub%261";
  EXPECT_EQ("/signaling/v1/subscribe?" + common + "&callee=pub-x&server=sfu%201&tid=",
            sent[0].path_and_query.substr(0, sent[0].path_and_query.size() - 12));
  EXPECT_EQ("/signaling/v1/unsubscribe?" + common + "&server=sfu%201&tid=",
            sent[1].path_and_query.substr(0, sent[1].path_and_query.size() - 12));
}

TEST(QuorixCallsTest, LoggedOfferBodyHasNoIcePassword) {
  kiv_test::CapturingLogSink log;
  CallBench<QuorixPublisher> bench;
  bench.call.reset(new QuorixPublisher("app", "sess", "pub-1", "tok", "http://s", "", nullptr,
                                       &bench.recorder, bench.stack.get(),
                                       CreateQuorixHttpBodyCodec()));
  bench.Do([](QuorixPublisher& p) { p.sendOffer("v=0\r\na=ice-pwd:Sup3rSecretPwd\r\n", {}, "i"); });
  EXPECT_TRUE(log.Contains("innerSendOffer::body="));
  EXPECT_FALSE(log.Contains("Sup3rSecretPwd"));
  ASSERT_EQ(1u, bench.transport->Requests().size());
  EXPECT_NE(std::string::npos, bench.transport->Requests()[0].body.find("Sup3rSecretPwd"));
}

}  // namespace
