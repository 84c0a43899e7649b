#include "ua/signal/quorix_ws/quorix_signal_websocket_transport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/recorded_lines.h"
#include "ua/signal/quorix/quorix_result_codes.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

constexpr int kWaitMs = 10000;
constexpr int64_t kStartNanos = 1000LL * 1000 * 1000 * 1000;  // 1000 s

class RecordingListener : public QuorixWsTransportListener {
 public:
  void onTransportEvent(int32_t code) override { Add("event " + std::to_string(code)); }
  void onMessageRevice(const std::string& text) override { Add("text " + text); }
  void onConnectInfo(const QuorixConnectInfo& info) override {
    Add("info " + std::to_string(info.totalMs >= info.connectMs && info.connectMs >= 0));
  }

  bool WaitFor(const std::string& item, int count = 1, int timeout_ms = kWaitMs) {
    return items_.WaitFor(item, count, std::chrono::milliseconds(timeout_ms));
  }
  int Count(const std::string& item) { return static_cast<int>(items_.Count(item)); }
  std::vector<std::string> items() { return items_.Lines(); }
  void Add(const std::string& item) { items_.Add(item); }

 private:
  kiv_test::RecordedLines items_;
};

// Runs `call` from within its connected event.
class CallingBackListener : public QuorixWsTransportListener {
 public:
  explicit CallingBackListener(std::function<void()> call) : call_(std::move(call)) {}
  void onTransportEvent(int32_t code) override {
    if (code != kQuorixWsConnected) return;
    call_();
    returned_.Add("returned");
  }
  void onMessageRevice(const std::string&) override {}
  void onConnectInfo(const QuorixConnectInfo&) override {}

  bool WaitForReturn() { return returned_.WaitFor("returned"); }

 private:
  const std::function<void()> call_;
  kiv_test::RecordedLines returned_;
};

struct Peer {
  explicit Peer(const std::string& mode, const std::string& upgrade_delay_s = "0")
      : process({"/usr/bin/python3", kiv_test::FixturePath("ws_peer_fixture.py"), "--mode", mode,
                 "--upgrade-delay", upgrade_delay_s}) {
    port = kiv_test::StartFixtureAndReadPort(&process);
  }
  std::string Url() const {
    return "ws://peer.test:" + std::to_string(port) + "/agent/v1/?appid=a&userid=u&sessionid=s";
  }
  kiv_test::ChildProcess process;
  int port = 0;
};

class TransportTest : public ::testing::Test {
 protected:
  TransportTest() : clock_(kStartNanos) { transport_.setListener(&listener_); }
  ~TransportTest() override { transport_.uninit(); }

  bool Connect(const Peer& peer) {
    return peer.port != 0 && transport_.create(peer.Url(), "127.0.0.1") &&
           listener_.WaitFor("event 1000");
  }

  rtc::ScopedFakeClock clock_;
  RecordingListener listener_;
  QuorixSignalWebsocketTransport transport_;
};

TEST_F(TransportTest, SendsTextsQueuedBeforeConnectingInOrder) {
  Peer peer("echo");
  ASSERT_TRUE(transport_.sendMsg("one"));
  ASSERT_TRUE(transport_.sendMsg("two"));
  ASSERT_TRUE(transport_.sendMsg("three"));
  ASSERT_TRUE(Connect(peer));
  ASSERT_TRUE(listener_.WaitFor("text three"));
  EXPECT_EQ((std::vector<std::string>{"info 1", "event 1000", "text one", "text two",
                                      "text three"}),
            listener_.items());
  std::string line;
  ASSERT_TRUE(peer.process.WaitForLine("TEXT", &line));
  EXPECT_EQ(" one", line);
  EXPECT_FALSE(transport_.create(peer.Url(), "")) << "a second create needs uninit first";
}

// A rebuilt connection keeps the ping times of the one before: with the last
// ping just sent (the clock does not move here), no duty of the loop is due
// for 3 s, and the texts queued for the new connection go as soon as it
// stands all the same, as a join's do: the loop's first wait once the
// connection stands is none, and that pass sends them. The peer answers the
// upgrade late, so that the texts wait through the passes before it.
TEST_F(TransportTest, TextsQueuedForARebuiltConnectionGoOnceItStands) {
  Peer peer("echo", "0.5");
  kiv_test::CapturingLogSink log;
  transport_.SetWaitObserverForTesting(
      [this](int64_t wait_ms) { listener_.Add("wait " + std::to_string(wait_ms)); });
  ASSERT_TRUE(Connect(peer));
  ASSERT_TRUE(log.WaitFor("OnPong reason: seq:0", kWaitMs));
  transport_.uninit();
  ASSERT_TRUE(transport_.sendMsg("queued"));
  ASSERT_TRUE(transport_.create(peer.Url(), "127.0.0.1"));
  ASSERT_TRUE(listener_.WaitFor("event 1000", 2));
  ASSERT_TRUE(listener_.WaitFor("text queued"));
  // What the loop did from the rebuilt connection's stand, however late
  // each of its real-time sleeps ended.
  const std::vector<std::string> items = listener_.items();
  const auto second_stand =
      std::find(std::find(items.begin(), items.end(), "event 1000") + 1, items.end(), "event 1000");
  ASSERT_NE(items.end(), second_stand);
  ASSERT_NE(items.end(), second_stand + 1);
  EXPECT_EQ("wait 0", *(second_stand + 1)) << "not on the wake-up for the next ping";
}

TEST_F(TransportTest, UninitSaysByeAndDropsTheQueue) {
  Peer peer("echo");
  ASSERT_TRUE(Connect(peer));
  std::string line;
  ASSERT_TRUE(peer.process.WaitForLine("OPEN", &line));
  kiv_test::CapturingLogSink log;
  transport_.uninit();
  ASSERT_TRUE(peer.process.WaitForLine("CLOSE", &line));
  EXPECT_EQ(" 1000 Bye", line);

  for (int i = 0; i < 3; ++i) ASSERT_TRUE(transport_.sendMsg("waiting"));
  transport_.uninit();
  EXPECT_TRUE(log.Contains("[sendMsg][websocket][uninit] clear msg que size:3"));
  // A rebuilt connection starts with an empty queue.
  ASSERT_TRUE(transport_.create(peer.Url(), "127.0.0.1"));
  ASSERT_TRUE(listener_.WaitFor("event 1000", 2));
  ASSERT_TRUE(transport_.sendMsg("fresh"));
  ASSERT_TRUE(listener_.WaitFor("text fresh"));
  EXPECT_EQ(0, listener_.Count("text waiting"));
}

TEST_F(TransportTest, QueueLimits) {
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(transport_.sendMsg(std::string(1048577, 'x')));
  EXPECT_TRUE(log.Contains("msg is too big msglen:1048577 max len:1048576"));
  EXPECT_TRUE(transport_.sendMsg(std::string(1048576, 'x')));
  for (int i = 1; i <= 1000; ++i) ASSERT_TRUE(transport_.sendMsg("t")) << i;
  EXPECT_FALSE(transport_.sendMsg("one too many"));
  EXPECT_TRUE(log.Contains("msg que is too big que size:1001 max size:1000"));
  transport_.uninit();
  EXPECT_TRUE(log.Contains("clear msg que size:1001"));
  EXPECT_TRUE(transport_.sendMsg("after uninit the queue is empty again"));
}

TEST_F(TransportTest, PingsEveryThreeSecondsAndMeasuresTheRoundTrip) {
  Peer peer("echo");
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Connect(peer));
  const int64_t t0 = rtc::TimeMillis();
  // The first ping leaves on the first connected pass, with payload "0".
  ASSERT_TRUE(log.WaitFor("OnPong reason: seq:0 ping rtt:0ms sendtime:" + std::to_string(t0),
                          kWaitMs));
  clock_.AdvanceTimeMillis(3000);
  clock_.AdvanceTimeMillis(1);
  ASSERT_TRUE(log.WaitFor("OnPong reason: seq:1 ping rtt:0ms sendtime:" + std::to_string(t0 + 3001),
                          kWaitMs));
  EXPECT_EQ(2, log.Count("[websocket][thread] send a ping"));
  EXPECT_EQ(0, listener_.Count("event 1001"));
}

TEST_F(TransportTest, NoPongForTwentySecondsLosesTheConnectionOnce) {
  Peer peer("silent");
  kiv_test::CapturingLogSink log;
  ASSERT_TRUE(Connect(peer));
  ASSERT_TRUE(log.WaitFor("send a ping", kWaitMs));
  clock_.AdvanceTimeMillis(20000);
  // Pings go on every 3 s; at exactly 20 s nothing is lost yet.
  ASSERT_TRUE(log.WaitFor("send a ping lastsendpingtime:" +
                              std::to_string(rtc::TimeMillis() - 20000), kWaitMs));
  EXPECT_EQ(0, listener_.Count("event 1001"));
  clock_.AdvanceTimeMillis(1);
  ASSERT_TRUE(listener_.WaitFor("event 1001"));
  // Pinging restarts at once; the loss is reported once.
  ASSERT_TRUE(log.WaitFor("send a ping lastsendpingtime:0", kWaitMs));
  EXPECT_EQ(1, listener_.Count("event 1001"));
  EXPECT_TRUE(log.Contains("PING TIME OUT"));
}

TEST_F(TransportTest, RefusedHandshakeThenDeadTransferEverySecond) {
  Peer peer("refuse");
  ASSERT_NE(0, peer.port);
  ASSERT_TRUE(transport_.create(peer.Url(), "127.0.0.1"));
  ASSERT_TRUE(listener_.WaitFor("event 1002"));
  EXPECT_EQ(0, listener_.Count("event 1001")) << "the fake clock has not moved";
  clock_.AdvanceTimeMillis(1001);
  ASSERT_TRUE(listener_.WaitFor("event 1001"));
  clock_.AdvanceTimeMillis(1001);
  ASSERT_TRUE(listener_.WaitFor("event 1001", 2));
  EXPECT_EQ(0, listener_.Count("event 1000"));
}

TEST_F(TransportTest, ServerCloseWith1011SwitchesToHttps) {
  Peer peer("close1011");
  ASSERT_TRUE(Connect(peer));
  ASSERT_TRUE(listener_.WaitFor("event 1002"));
}

// Listener calls run with no lock held. A listener whose call waits for
// another thread that sets the transport's listener, and one that removes
// itself from within its call, both return; the first waited for ever on
// the transport's listener lock before.
TEST(TransportListenerTest, ListenerCallsHoldNoLock) {
  struct Case {
    const char* name;
    std::function<void(QuorixSignalWebsocketTransport*, QuorixWsTransportListener*)> call;
  };
  const Case cases[] = {
      {"setListener from another thread",
       [](QuorixSignalWebsocketTransport* transport, QuorixWsTransportListener* other) {
         kiv_test::RecordedLines set;
         std::thread setter([&] {
           transport->setListener(other);
           set.Add("set");
         });
         const bool returned = set.WaitFor("set");
         EXPECT_TRUE(returned) << "setListener waited for the running call";
         if (returned) {
           setter.join();
         } else {
           setter.detach();
         }
       }},
      {"removeListener from within the call",
       [](QuorixSignalWebsocketTransport* transport, QuorixWsTransportListener*) {
         transport->removeListener();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Peer peer("echo");
    ASSERT_NE(0, peer.port);
    QuorixSignalWebsocketTransport transport;
    RecordingListener other;
    CallingBackListener calling_back(
        [&] { c.call(&transport, &other); });
    transport.setListener(&calling_back);
    ASSERT_TRUE(transport.create(peer.Url(), "127.0.0.1"));
    EXPECT_TRUE(calling_back.WaitForReturn());
    transport.uninit();
  }
}

}  // namespace
