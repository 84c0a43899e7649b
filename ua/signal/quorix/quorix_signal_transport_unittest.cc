#include "ua/signal/quorix/quorix_signal_transport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/recorded_lines.h"
#include "test/support/room_server_process.h"
#include "test/support/scoped_net_namespace.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/fake_clock.h"
#include "webrtc/rtc_base/timeutils.h"

namespace {

using kiv_test::RoomServerProcess;

const QuorixClientTexts kClientTexts = {"1.2.3", "Linux", "6.1", "device-7"};

// Records every transport report; tests wait for them in real time.
class RecordingTransportListener : public QuorixTransportListener {
 public:
  struct Report {
    std::string kind;  // "msg", "sync" or "error"
    std::string text;
    bool long_poll = false;
    std::string transaction_id;
    QuorixConnectInfo info;
    int32_t code = 0;
  };

  void onMsgRevice(const std::string& text, bool long_poll) override {
    Add({"msg", text, long_poll, "", {}, 0});
  }
  void onSyncMsgRevice(const std::string& text, const std::string& transaction_id,
                       const QuorixConnectInfo& info) override {
    Add({"sync", text, false, transaction_id, info, 0});
  }
  void onTransportError(int32_t code) override { Add({"error", "", false, "", {}, code}); }

  // Waits until `count` reports have arrived; returns them all.
  std::vector<Report> WaitFor(size_t count, int timeout_ms = 10000) {
    reports_.WaitForSize(count, std::chrono::milliseconds(timeout_ms));
    return reports_.All();
  }
  std::vector<Report> reports() { return reports_.All(); }

 private:
  void Add(Report report) { reports_.Add(std::move(report)); }
  kiv_test::Recorded<Report> reports_;
};

// Calls back into the transport from its first report.
class CallingBackListener : public QuorixTransportListener {
 public:
  void Attach(QuorixSignalTransport* transport,
              std::function<void(QuorixSignalTransport*)> call) {
    transport_ = transport;
    call_ = std::move(call);
  }
  void onMsgRevice(const std::string&, bool) override { CallBack(); }
  void onSyncMsgRevice(const std::string&, const std::string&,
                       const QuorixConnectInfo&) override {
    CallBack();
  }
  void onTransportError(int32_t) override { CallBack(); }

  bool WaitForReturn() { return returned_.WaitFor("returned"); }

 private:
  void CallBack() {
    if (called_.exchange(true)) return;
    call_(transport_);
    returned_.Add("returned");
  }
  QuorixSignalTransport* transport_ = nullptr;
  std::function<void(QuorixSignalTransport*)> call_;
  std::atomic<bool> called_{false};
  kiv_test::RecordedLines returned_;
};

class QuorixSignalTransportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(room_.started()); }

  std::unique_ptr<QuorixSignalTransport> MakeTransport(std::vector<int64_t> connect_timeouts = {
                                                           5000, 10000, 15000}) {
    std::unique_ptr<QuorixSignalTransport> transport(
        new QuorixSignalTransport(3600000, connect_timeouts, kClientTexts));
    transport->setListener(&listener_);
    return transport;
  }
  // Joins session "s1" so that its long polls are answered.
  void JoinFixtureSession() {
    room_.Fetch("POST", "/signaling/v1/join?appid=a&userid=u&room=r&session=s1&tid=J", "{}");
    room_.Fetch("GET", "/signaling/v1/polling?session=s1");  // takes the join's final answer
  }

  RoomServerProcess room_{{"--hold", "60"}};
  RecordingTransportListener listener_;
};

TEST_F(QuorixSignalTransportTest, EmptyBodyIsGetAndBodyIsPostWithTheSameHeaders) {
  auto transport = MakeTransport();
  transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 8000);
  ASSERT_EQ(1u, listener_.WaitFor(1).size());
  transport->sendMessage(room_.base_url(), "", "/gslb/v1/adapt?tid=t1", "{\"p\":1}", 8000);
  auto reports = listener_.WaitFor(2);
  ASSERT_EQ(2u, reports.size());
  EXPECT_EQ("msg", reports[1].kind);
  EXPECT_FALSE(reports[1].long_poll);
  EXPECT_NE(std::string::npos, reports[1].text.find("\"tid\": \"t1\""));

  auto get = room_.Requests("allocate");
  auto post = room_.Requests("adapt");
  ASSERT_EQ(1u, get.size());
  ASSERT_EQ(1u, post.size());
  EXPECT_EQ("GET", get[0].method);
  EXPECT_EQ("POST", post[0].method);
  EXPECT_EQ("{\"p\":1}", post[0].body);
  for (auto* request : {&get[0], &post[0]}) {
    EXPECT_EQ("application/json;charset=UTF-8", request->headers["Content-Type"]);
    EXPECT_EQ("SDK/1.2.3 Linux/6.1 UDID/device-7", request->headers["User-Agent"]);
  }
}

TEST_F(QuorixSignalTransportTest, ClientTextsCannotAddHeaderLines) {
  QuorixSignalTransport transport(3600000, {5000}, {"1.0", "Linux", "6.1", "dev\r\nX-Injected: 1"});
  transport.setListener(&listener_);
  transport.sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 8000);
  ASSERT_EQ(1u, listener_.WaitFor(1).size());
  auto requests = room_.Requests("allocate");
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ(0u, requests[0].headers.count("X-Injected"));
  EXPECT_EQ("SDK/1.0 Linux/6.1 UDID/devX-Injected: 1", requests[0].headers["User-Agent"]);
}

TEST_F(QuorixSignalTransportTest, PinnedAddressKeepsTheUrlsOwnPort) {
  auto transport = MakeTransport();
  const std::string base = "http://room.test:" + std::to_string(room_.port());
  transport->sendSyncMessage(base, "127.0.0.1", "/gslb/v1/allocate?appid=a", "", "tid-1", 8000);
  auto reports = listener_.WaitFor(1);
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ("sync", reports[0].kind);
  EXPECT_EQ("tid-1", reports[0].transaction_id);
  EXPECT_EQ(1, reports[0].info.connectCount);
  EXPECT_EQ("", reports[0].info.tid);
  auto requests = room_.Requests("allocate");
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("room.test:" + std::to_string(room_.port()), requests[0].headers["Host"]);
}

TEST_F(QuorixSignalTransportTest, ErrorPageIsNoAnswer) {
  auto transport = MakeTransport();
  room_.AddFault(R"({"type": "allocate", "action": "http500"})");
  kiv_test::CapturingLogSink log;
  transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 8000);
  ASSERT_TRUE(log.WaitFor("Quorix Transport Error: HTTP status 500", 10000));
  transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=b", "", 8000);
  auto reports = listener_.WaitFor(1);
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ("msg", reports[0].kind);
  EXPECT_NE(std::string::npos, reports[0].text.find("slb_ips"));
}

TEST_F(QuorixSignalTransportTest, RefusedConnectionIsOnlyLoggedAndUnresolvedHostIsAnError) {
  // Refused: a port bound here without listening, so that no other test's
  // server can take it meanwhile.
  const int bound = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(bound, 0);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ASSERT_EQ(0, bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
  ASSERT_EQ(0, getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length));
  const int closed_port = ntohs(address.sin_port);
  kiv_test::CapturingLogSink log;
  {
    auto transport = MakeTransport();
    transport->sendMessage("http://127.0.0.1:" + std::to_string(closed_port), "", "/x", "",
                           8000);
    ASSERT_TRUE(log.WaitFor("Quorix Transport Error:7(", 10000));
  }
  close(bound);
  EXPECT_TRUE(listener_.reports().empty());

  // Unresolved: inside a namespace of our own no name server is reachable,
  // so the look-up fails at once without a packet leaving the machine.
  kiv_test::ScopedNetNamespace ns;
  if (!ns.ok()) GTEST_SKIP() << ns.error();
  auto transport = MakeTransport();
  transport->sendMessage("http://signal.invalid", "", "/x", "", 8000);
  auto reports = listener_.WaitFor(1);
  ASSERT_EQ(1u, reports.size());
  EXPECT_EQ("error", reports[0].kind);
  EXPECT_EQ(kQuorixTransportError, reports[0].code);
}

TEST_F(QuorixSignalTransportTest, TimedOutRequestIsRetriedOncePerConnectTimeoutThenDropped) {
  room_.AddFault(R"({"type": "allocate", "action": "silence", "count": -1})");
  kiv_test::CapturingLogSink log;
  auto transport = MakeTransport({100, 100, 100});
  transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 200, "owner");
  ASSERT_TRUE(log.WaitFor("Quorix Transport Error:28(", 10000));
  while (log.Count("Quorix Transport Error:28(") < 3) std::this_thread::yield();
  EXPECT_EQ(2, log.Count("re-connect for transport"));
  EXPECT_EQ(3u, room_.Requests("allocate").size());
  EXPECT_TRUE(listener_.reports().empty());
}

TEST_F(QuorixSignalTransportTest, OnlyTheLatestCopyOfARequestIsRetried) {
  room_.AddFault(R"({"type": "allocate", "action": "silence", "count": -1})");
  kiv_test::CapturingLogSink log;
  auto transport = MakeTransport({1000, 1000});
  // A request and its retransmission, both unanswered: when one times out
  // while the other still runs, only the other is retried.
  for (int copy = 0; copy < 2; ++copy) {
    transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 1000, "tx");
  }
  ASSERT_TRUE(log.WaitFor("Quorix Transport Error:28(", 10000));
  while (log.Count("Quorix Transport Error:28(") < 3) std::this_thread::yield();
  EXPECT_EQ(1, log.Count("re-connect for transport"));
  EXPECT_EQ(3u, room_.Requests("allocate").size());
}

TEST_F(QuorixSignalTransportTest, LongPollsCarryTheirSequenceAndRestartFromZero) {
  room_.Configure(R"({"hold": 0.05})");
  JoinFixtureSession();
  auto transport = MakeTransport();
  transport->startLongPolling(room_.base_url(), "", "/signaling/v1/polling?appid=a&session=s1",
                              10000);
  auto reports = listener_.WaitFor(3);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_TRUE(reports[0].long_poll);
  transport->stopLongPolling();
  size_t polls_before_restart = room_.Requests("polling").size();
  transport->startLongPolling(room_.base_url(), "", "/signaling/v1/polling?appid=a&session=s1",
                              10000);
  listener_.WaitFor(reports.size() + 2);
  transport->stopLongPolling();
  auto polls = room_.Requests("polling");
  ASSERT_GE(polls.size(), polls_before_restart + 2);
  // The first poll is the test's own; the transport's begin at 1.
  EXPECT_EQ("0", polls[1].params["seq"]);
  EXPECT_EQ("1", polls[2].params["seq"]);
  EXPECT_EQ("2", polls[3].params["seq"]);
  EXPECT_EQ("0", polls[polls_before_restart].params["seq"]);
  EXPECT_EQ("1", polls[polls_before_restart + 1].params["seq"]);
}

TEST_F(QuorixSignalTransportTest, SilentPollsAreJoinedBySecondAndThirdOnlyAfterTenSeconds) {
  rtc::ScopedFakeClock clock;
  JoinFixtureSession();
  kiv_test::CapturingLogSink log;
  auto transport = MakeTransport();
  auto polls_started = [&] { return log.Count("start transport, url:" + room_.base_url() +
                                              "/signaling/v1/polling"); };
  // A request queued after a clock step is started in the same pass as any
  // poll that step made due; its answer therefore orders the check.
  size_t answers = 0;
  auto step = [&](int64_t ms) {
    clock.AdvanceTimeMillis(ms);
    transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 8000);
    listener_.WaitFor(++answers);
    return polls_started();
  };
  transport->startLongPolling(room_.base_url(), "", "/signaling/v1/polling?appid=a&session=s1",
                              10000);
  EXPECT_EQ(1, step(0));
  EXPECT_EQ(1, step(9999));
  EXPECT_EQ(2, step(1));
  EXPECT_EQ(2, step(9999));
  EXPECT_EQ(3, step(1));
  EXPECT_EQ(3, step(10000));
  EXPECT_EQ(3, step(60000));
  transport->stopLongPolling();
}

TEST_F(QuorixSignalTransportTest, FailingPollsBackOffInsteadOfPollingAtOnce) {
  JoinFixtureSession();
  room_.AddFault(R"({"type": "polling", "action": "http500", "count": -1})");
  auto transport = MakeTransport();
  const int64_t start = rtc::TimeMillis();
  transport->startLongPolling(room_.base_url(), "", "/signaling/v1/polling?appid=a&session=s1",
                              10000);
  // The test's own poll, then three of the transport's: the second after at
  // least 0.5 s, the third 1 s after that.
  while (room_.Requests("polling").size() < 4) std::this_thread::yield();
  EXPECT_GE(rtc::TimeMillis() - start, 1500 - 50);
  transport->stopLongPolling();
  EXPECT_TRUE(listener_.reports().empty());
}

TEST_F(QuorixSignalTransportTest, StoppedPollsAndCancelledRequestsReportNothing) {
  JoinFixtureSession();
  room_.AddFault(R"({"type": "allocate", "action": "silence", "count": -1})");
  auto transport = MakeTransport();
  transport->startLongPolling(room_.base_url(), "", "/signaling/v1/polling?appid=a&session=s1",
                              10000);
  transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 8000, "tx");
  while (room_.Requests("polling").size() < 2 || room_.Requests("allocate").empty()) {
  }
  transport->stopLongPolling();
  transport->cancel("tx");
  // A push arriving now finds no poll: nothing is reported for the old one.
  room_.Push(R"({"session": "s1", "event": "statusnotify", "data": {"status": []}})");
  transport->sendMessage(room_.base_url(), "", "/gslb/v1/stsupdate?appid=a", "", 8000);
  auto reports = listener_.WaitFor(1);
  ASSERT_EQ(1u, reports.size());
  EXPECT_FALSE(reports[0].long_poll);
  EXPECT_EQ(std::string::npos, reports[0].text.find("statusnotify"));
}

TEST_F(QuorixSignalTransportTest, DestructionWithTransfersInFlightReportsNothing) {
  room_.AddFault(R"({"type": "allocate", "action": "silence", "count": -1})");
  {
    auto transport = MakeTransport();
    for (int i = 0; i < 5; ++i) {
      transport->sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 60000);
    }
    while (room_.Requests("allocate").size() < 5) {
    }
  }
  EXPECT_TRUE(listener_.reports().empty());
}

// Reports come with no lock held, so a listener may call back into its
// transport from a report; each of these calls waited for ever on the
// transport's listener lock while it reported.
TEST_F(QuorixSignalTransportTest, ListenerMayCallBackIntoTheTransportFromAReport) {
  struct Case {
    const char* name;
    std::function<void(QuorixSignalTransport*)> call;
  };
  const Case cases[] = {
      {"cancel", [](QuorixSignalTransport* t) { t->cancel("another-request"); }},
      {"stopLongPolling", [](QuorixSignalTransport* t) { t->stopLongPolling(); }},
      {"startLongPolling",
       [this](QuorixSignalTransport* t) {
         t->startLongPolling(room_.base_url(), "", "/signaling/v1/polling?session=none", 1000);
       }},
      {"removeListener", [](QuorixSignalTransport* t) { t->removeListener(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CallingBackListener calling_back;
    QuorixSignalTransport transport(3600000, {5000}, kClientTexts);
    calling_back.Attach(&transport, c.call);
    transport.setListener(&calling_back);
    transport.sendMessage(room_.base_url(), "", "/gslb/v1/allocate?appid=a", "", 8000);
    EXPECT_TRUE(calling_back.WaitForReturn());
    transport.removeListener();
  }
}

}  // namespace
