/*
 * Tests the prober with the test's own thread as prober thread, so posted tasks run when a test
 * processes messages and fake time decides which are due. The socket factory hands out a recording
 * socket and a resolver that the test finishes by hand, which puts the end of a lookup at a chosen
 * point between other steps. Results are read from the datagrams sent, the listener's records and
 * the log. HTTP DNS is the exception: it runs on a real thread, and those tests poll in real time.
 */
#include "ua/api/server_prober/turn_server_prober.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/poll_until.h"
#include "ua/api/server_prober/recording_packet_socket.h"
#include "ua/api/server_prober/turn_rtt_window.h"
#include "webrtc/p2p/base/stun.h"
#include "webrtc/rtc_base/bytebuffer.h"
#include "webrtc/rtc_base/fake_clock.h"

namespace {

// A resolver the test finishes by hand.
class ScriptedResolver : public rtc::AsyncResolverInterface {
 public:
  // The count lives outside the resolver, since the resolver no longer exists when a test reads
  // it.
  explicit ScriptedResolver(int* destroyed) : destroyed_(destroyed) {}
  void Start(const rtc::SocketAddress& addr) override { started = addr; }
  bool GetResolvedAddress(int, rtc::SocketAddress* addr) const override {
    // Fails until Finish has set an error of 0, because error_ starts at -1.
    if (error_ != 0) return false;
    *addr = result_;
    return true;
  }
  int GetError() const override { return error_; }
  void Destroy(bool) override {
    ++*destroyed_;
    delete this;
  }
  // Reports the lookup's end; the resolver may be destroyed from then on.
  void Finish(int error, const rtc::SocketAddress& result) {
    error_ = error;
    result_ = result;
    // Must stay the last statement: the prober calls Destroy from within this signal, which
    // deletes the object.
    SignalDone(this);
  }

  rtc::SocketAddress started;

 private:
  int* const destroyed_;
  int error_ = -1;
  rtc::SocketAddress result_;
};

// Hands out recording sockets and scripted resolvers, or refuses to.
class ScriptedSocketFactory : public rtc::PacketSocketFactory {
 public:
  rtc::AsyncPacketSocket* CreateUdpSocket(const rtc::SocketAddress&, uint16_t,
                                          uint16_t) override {
    // The prober has to cope with a null socket; the flag is what lets a test cause one.
    if (refuse_sockets) return nullptr;
    socket = new RecordingPacketSocket();
    return socket;
  }
  rtc::AsyncPacketSocket* CreateServerTcpSocket(const rtc::SocketAddress&, uint16_t, uint16_t,
                                                int) override {
    return nullptr;
  }
  rtc::AsyncPacketSocket* CreateClientTcpSocket(const rtc::SocketAddress&,
                                                const rtc::SocketAddress&, const rtc::ProxyInfo&,
                                                const std::string&, int) override {
    return nullptr;
  }
  rtc::AsyncResolverInterface* CreateAsyncResolver() override {
    resolver = new ScriptedResolver(&destroyed_resolvers);
    return resolver;
  }

  bool refuse_sockets = false;
  // Valid as long as the prober keeps its socket; a test must not use it after destroying the
  // prober.
  RecordingPacketSocket* socket = nullptr;  // owned by the prober
  ScriptedResolver* resolver = nullptr;     // deleted by its Destroy
  int destroyed_resolvers = 0;
};

class RecordingListener : public TurnProberListener {
 public:
  struct Quality {
    int64_t at_ms;
    int level;
  };
  // The time stamp comes from the fake clock, so tests can compare it to the millisecond.
  void OnLastmileQuality(int quality) override { qualities.push_back({rtc::TimeMillis(), quality}); }
  void OnProbeRtt(const TurnRttSample& sample) override { samples.push_back(sample); }

  std::vector<Quality> qualities;
  std::vector<TurnRttSample> samples;
};

// The answer coturn gives: the mapped address under the request's id.
std::string AnswerTo(const std::string& request) {
  // The request is parsed first, because an answer counts just under the transaction id of a
  // request that was sent.
  cricket::StunMessage in;
  rtc::ByteBufferReader reader(request.data(), request.size());
  EXPECT_TRUE(in.Read(&reader));
  cricket::StunMessage answer;
  answer.SetType(cricket::STUN_BINDING_RESPONSE);
  answer.SetTransactionID(in.transaction_id());
  answer.AddAttribute(std::make_unique<cricket::StunXorAddressAttribute>(
      cricket::STUN_ATTR_XOR_MAPPED_ADDRESS, rtc::SocketAddress("192.0.2.7", 4000)));
  rtc::ByteBufferWriter out;
  answer.Write(&out);
  return std::string(out.Data(), out.Length());
}

// Stands in for the statistics' window: 30 samples make one report.
class RecordingTurnRttWindow : public TurnRttWindow {
 public:
  void AddTurnRttSample(const TurnRttSample& sample) override {
    samples.push_back(sample);
    if (samples.size() % 30 == 0) ++reports;
  }
  std::vector<TurnRttSample> samples;
  int reports = 0;
};

class TurnServerProberTest : public ::testing::Test {
 protected:
  TurnServerProberTest()
      : clock_(100000000000LL), thread_(rtc::ThreadManager::Instance()->WrapCurrentThread()) {}
  // The prober goes while the clock, the thread and the listener it points to are still alive.
  ~TurnServerProberTest() override { prober_.reset(); }

  void Make() {
    TurnServerProber::Settings settings;
    settings.thread = thread_;
    settings.listener = listener_override_ ? listener_override_ : &listener_;
    settings.probe_host = "probe.example";
    settings.make_socket_factory = [this](rtc::Thread*) {
      auto factory = std::make_unique<ScriptedSocketFactory>();
      // Copied when the factory is made, in the first start's task, so a test has to set
      // refuse_sockets_ before that.
      factory->refuse_sockets = refuse_sockets_;
      // Stays null until a start task has run; tests use this to see whether one did any work.
      factory_ = factory.get();
      return factory;
    };
    // Called on the HTTP DNS thread. A test sets the answer before the lookup starts and reads the
    // host after the result has come back, so the two threads do not touch these members at the
    // same time.
    settings.http_dns = [this](const std::string& host, std::vector<std::string>* ips) {
      httpdns_host_ = host;
      *ips = httpdns_answer_;
      return !ips->empty();
    };
    prober_ = std::make_unique<TurnServerProber>(settings);
  }
  // Moves fake time on in |step| ms steps, running what became due.
  void Advance(int ms, int step = 10) {
    for (int done = 0; done < ms; done += step) {
      clock_.AdvanceTimeMillis(step);
      thread_->ProcessMessages(0);
    }
  }
  // Runs the prober thread until |done| holds: the HTTP DNS answer comes
  // from a real thread, in real time.
  bool RunUntil(const std::function<bool()>& done) {
    return kiv_test::PollUntil(
        [&] {
          thread_->ProcessMessages(0);
          return done();
        },
        10000, 1);
  }
  // Returns 0 as well when no factory or socket exists yet, so it can be asked at any point.
  int Sent() { return factory_ && factory_->socket ? int(factory_->socket->sent.size()) : 0; }

  rtc::ScopedFakeClock clock_;
  rtc::Thread* thread_;
  RecordingListener listener_;
  ScriptedSocketFactory* factory_ = nullptr;
  bool refuse_sockets_ = false;
  std::string httpdns_host_;
  std::vector<std::string> httpdns_answer_;
  TurnProberListener* listener_override_ = nullptr;
  std::unique_ptr<TurnServerProber> prober_;
};

TEST_F(TurnServerProberTest, StartsAreRefusedWhileRunningOrWithoutSession) {
  kiv_test::CapturingLogSink log;
  Make();
  // The refused start must leave the prober stopped, or the next one would fail as a second start.
  EXPECT_EQ(prober_->Start(false), -1);
  EXPECT_TRUE(log.Contains("TurnProber: need session info set!"));
  EXPECT_EQ(prober_->Start(true), 0);
  EXPECT_EQ(prober_->Start(true), -1);
  EXPECT_TRUE(log.Contains("TurnProber: can't reentry!"));
  EXPECT_TRUE(prober_->ReadState().is_before_join);
  EXPECT_EQ(prober_->Stop(), 0);
  EXPECT_TRUE(prober_->ReadState().stopped);
  EXPECT_FALSE(prober_->ReadState().is_before_join);
}

TEST_F(TurnServerProberTest, AHostNameAsCallServerIsRefused) {
  kiv_test::CapturingLogSink log;
  Make();
  prober_->SetSessionInfo("u", "a", "room", "s");
  prober_->SetServerAddress("turn.example", 3478);
  EXPECT_TRUE(log.Contains("TurnProber: parse ip error"));
  // The start is accepted although no address was stored; the error shows when the task finds
  // server_ still empty.
  EXPECT_EQ(prober_->Start(false), 0);
  Advance(100);
  EXPECT_TRUE(log.Contains("TurnProber: no valid address set!"));
  EXPECT_EQ(Sent(), 0);
}

TEST_F(TurnServerProberTest, BeforeJoinSixAtOnceThenALevelEvery2000MsFrom1000MsAfterResolving) {
  Make();
  ASSERT_EQ(prober_->Start(true), 0);
  ASSERT_EQ(listener_.qualities.size(), 1u);
  EXPECT_EQ(listener_.qualities[0].level, 6);
  Advance(10);
  ASSERT_NE(factory_, nullptr);
  ASSERT_NE(factory_->resolver, nullptr);
  EXPECT_EQ(factory_->resolver->started.ToString(), "probe.example:3478");
  Advance(500);
  factory_->resolver->Finish(0, rtc::SocketAddress("10.0.0.5", 3478));
  const int64_t resolved = rtc::TimeMillis();
  // The end of the lookup posts the first round instead of sending it.
  EXPECT_EQ(Sent(), 0);
  thread_->ProcessMessages(0);  // the first round goes at once
  // One round at once and 50 more in 1000 ms make 51 x 10 = 510 requests. Steps of 20 ms match the
  // interval, so no round is late.
  Advance(1000, 20);
  EXPECT_EQ(factory_->destroyed_resolvers, 1);
  // 10 requests every 20 ms to the resolved address, none answered.
  EXPECT_EQ(Sent(), 510);
  EXPECT_EQ(factory_->socket->sent[0].to.ToString(), "10.0.0.5:3478");
  // Calculations at 1000, 3000 and 5000 ms after resolving add three levels to the 6 from the
  // start.
  Advance(4000, 20);
  ASSERT_EQ(listener_.qualities.size(), 4u);
  const int64_t expected_at[] = {resolved + 1000, resolved + 3000, resolved + 5000};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(listener_.qualities[i + 1].at_ms, expected_at[i]);
  // At 1000 ms nothing matured yet (6); then every request is lost (5).
  EXPECT_EQ(listener_.qualities[1].level, 6);
  EXPECT_EQ(listener_.qualities[2].level, 5);
  EXPECT_EQ(listener_.qualities[3].level, 5);
}

// A prober thread that wakes late keeps the probe at 10 requests every 20 ms
// (the bandwidth figure is the answers' rate: a slowed probe would report the
// machine's load); a stall drops the rounds it missed instead of bursting.
TEST_F(TurnServerProberTest, LateWakeUpsKeepTheRequestRateAndAStallSendsNoBurst) {
  Make();
  ASSERT_EQ(prober_->Start(true), 0);
  Advance(10);
  ASSERT_NE(factory_, nullptr);
  factory_->resolver->Finish(0, rtc::SocketAddress("10.0.0.5", 3478));
  thread_->ProcessMessages(0);  // the first round goes at once
  const int first = Sent();
  EXPECT_EQ(first, 10);
  Advance(7000, 7);  // each round runs up to 6 ms after it was due
  // 7000 ms hold 350 rounds of 20 ms, or 3500 requests. Without making up for lateness a round
  // would follow every 21 ms, the next multiple of 7, which gives about 3330 and fails.
  EXPECT_NEAR(Sent() - first, 3500, 10);
  const int before_stall = Sent();
  // Fifteen rounds fall due in this jump of 300 ms, and one round of 10 is sent for all of them.
  clock_.AdvanceTimeMillis(300);
  thread_->ProcessMessages(0);
  EXPECT_EQ(Sent() - before_stall, 10);
  Advance(1000, 20);
  // The 10 from the stall plus 50 rounds at the normal interval: the chain goes on after it.
  EXPECT_EQ(Sent() - before_stall, 510);
}

TEST_F(TurnServerProberTest, DuringACallOneRequestEvery2000MsAndRestartsKeepOneChain) {
  Make();
  prober_->SetSessionInfo("u", "a", "room", "s");
  prober_->SetServerAddress("10.0.0.8", 3478);
  // Each restart leaves a delayed task of the former chain in the queue, as a stop does not cancel
  // it.
  for (int i = 0; i < 3; ++i) {  // restarts 100 ms apart
    ASSERT_EQ(prober_->Start(false), 0);
    Advance(100);
    prober_->Stop();
  }
  ASSERT_EQ(prober_->Start(false), 0);
  // Gives the leftover chains time to end before the counting starts.
  Advance(3000);
  const int before = Sent();
  const size_t samples_before = listener_.samples.size();
  // Each request is answered 30 ms after it left.
  int64_t answer_at = -1;
  for (int ms = 0; ms < 20000; ms += 10) {
    const int sent = Sent();
    Advance(10);
    // The clock moves in 10 ms steps, so the answer is delivered exactly 30 ms after the send, and
    // that is the rtt expected below.
    if (Sent() > sent) answer_at = rtc::TimeMillis() + 30;
    if (answer_at >= 0 && rtc::TimeMillis() >= answer_at) {
      factory_->socket->Deliver(AnswerTo(factory_->socket->sent.back().bytes),
                                rtc::SocketAddress("10.0.0.8", 3478));
      answer_at = -1;
    }
  }
  EXPECT_EQ(Sent() - before, 10);
  EXPECT_EQ(listener_.samples.size() - samples_before, 10u);
  EXPECT_EQ(listener_.samples.back().server, "10.0.0.8:3478");
  EXPECT_EQ(listener_.samples.back().rtt_ms, 30);
  // A start during a call does not report the initial 6 either.
  EXPECT_TRUE(listener_.qualities.empty());
  // The user name stands in the datagram as plain text, so the raw bytes can be searched without
  // parsing.
  std::string name = factory_->socket->sent.back().bytes;
  EXPECT_NE(name.find("u?appid=a&channel=room&session=s&seq="), std::string::npos);
}

TEST_F(TurnServerProberTest, AfterStopTheSchedulesEndAndPostNothing) {
  kiv_test::CapturingLogSink log;
  Make();
  prober_->SetSessionInfo("u", "a", "room", "s");
  prober_->SetServerAddress("10.0.0.8", 3478);
  ASSERT_EQ(prober_->Start(false), 0);
  // By now one round and one calculation have run, and the next of each is waiting in the queue
  // when the stop comes.
  Advance(1500);
  prober_->Stop();
  const int sent = Sent();
  const size_t samples = listener_.samples.size();
  Advance(6000);
  EXPECT_TRUE(log.Contains("TurnProber: stop prober schedule!"));
  EXPECT_TRUE(log.Contains("TurnProber: stop caculate schedule!"));
  EXPECT_EQ(Sent(), sent);
  EXPECT_EQ(listener_.samples.size(), samples);
  // The waiting task logs this once and does not post itself again; a chain still alive would log
  // it every 2000 ms.
  EXPECT_EQ(log.Count("TurnProber: stop prober schedule!"), 1);
}

// A start that a stop overtakes before its task runs (the destructor stops
// first too) makes no socket and starts no lookup: made after the
// destructor's clean-up, they would be destroyed off the prober thread.
TEST_F(TurnServerProberTest, AStartOvertakenByAStopDoesNothing) {
  for (const bool before_join : {true, false}) {
    kiv_test::CapturingLogSink log;
    // Cleared for the second pass, so that a pointer left from an earlier prober cannot pass for a
    // new factory.
    factory_ = nullptr;
    Make();
    prober_->SetSessionInfo("u", "a", "room", "s");
    prober_->SetServerAddress("10.0.0.8", 3478);
    ASSERT_EQ(prober_->Start(before_join), 0);
    // No messages were processed since the start, so its task is still queued when the stop sets
    // the flag.
    prober_->Stop();
    Advance(3000);
    EXPECT_EQ(nullptr, factory_) << "before join " << before_join;
    EXPECT_FALSE(log.Contains("TurnProber: StartResoleServerName")) << "before join " << before_join;
    EXPECT_TRUE(prober_->ReadState().stopped);
  }
}

TEST_F(TurnServerProberTest, AFailedLookupFallsBackToHttpDns) {
  kiv_test::CapturingLogSink log;
  httpdns_answer_ = {"10.0.0.9"};
  Make();
  ASSERT_EQ(prober_->Start(true), 0);
  Advance(10);
  factory_->resolver->Finish(-2, rtc::SocketAddress());
  // One 6 from the start and one as soon as the system lookup fails, before HTTP DNS has answered.
  ASSERT_EQ(listener_.qualities.size(), 2u);
  EXPECT_EQ(listener_.qualities[1].level, 6);
  // Fake time stands still here; the loop waits for the real thread to post its answer.
  ASSERT_TRUE(RunUntil([&] { return Sent() > 0; }));
  EXPECT_EQ(httpdns_host_, "http://probe.example");
  EXPECT_EQ(factory_->socket->sent[0].to.ToString(), "10.0.0.9:3478");
  EXPECT_TRUE(log.Contains("TurnProber: httpdns resolve srv=probe.example:3478 to ip=10.0.0.9:3478"));
  EXPECT_EQ(factory_->destroyed_resolvers, 1);
}

TEST_F(TurnServerProberTest, AnEmptyHttpDnsAnswerReportsSix) {
  kiv_test::CapturingLogSink log;
  Make();
  ASSERT_EQ(prober_->Start(true), 0);
  Advance(10);
  factory_->resolver->Finish(-2, rtc::SocketAddress());
  ASSERT_TRUE(RunUntil([&] { return log.Contains("TurnProber: httpdns resolve error"); }));
  // The third 6 is for the empty HTTP DNS answer, after those for the start and the failed lookup.
  ASSERT_EQ(listener_.qualities.size(), 3u);
  EXPECT_EQ(listener_.qualities[2].level, 6);
  EXPECT_EQ(Sent(), 0);
  // Not resolving any more: a new start may try again.
  prober_->Stop();
  EXPECT_EQ(prober_->Start(true), 0);
  Advance(10);
  EXPECT_FALSE(log.Contains("TurnProber: is waiting for dns resolve!"));
}

TEST_F(TurnServerProberTest, ASocketFailureStopsWithSix) {
  kiv_test::CapturingLogSink log;
  // Set before the start, because the factory copies the flag when it is made.
  refuse_sockets_ = true;
  Make();
  ASSERT_EQ(prober_->Start(true), 0);
  Advance(10);
  EXPECT_TRUE(log.Contains("TurnProber: CreateUdpSocket error"));
  // The prober stops itself here, without a call to Stop, so a new start would be accepted.
  EXPECT_TRUE(prober_->ReadState().stopped);
  ASSERT_EQ(listener_.qualities.size(), 2u);
  EXPECT_EQ(listener_.qualities[1].level, 6);
}

TEST_F(TurnServerProberTest, AStartDuringALookupReportsSix) {
  kiv_test::CapturingLogSink log;
  Make();
  ASSERT_EQ(prober_->Start(true), 0);
  Advance(10);
  // The stop leaves the lookup running, so the next start finds it still under way and makes no
  // second resolver.
  prober_->Stop();
  ASSERT_EQ(prober_->Start(true), 0);
  Advance(10);
  EXPECT_TRUE(log.Contains("TurnProber: is waiting for dns resolve!"));
  EXPECT_EQ(listener_.qualities.back().level, 6);
  // The first lookup's answer still comes and finds the prober started.
  factory_->resolver->Finish(0, rtc::SocketAddress("10.0.0.5", 3478));
  Advance(40);
  EXPECT_GT(Sent(), 0);
  // One resolver served both starts.
  EXPECT_EQ(factory_->destroyed_resolvers, 1);
}

// The lookup's end releases its resolver at once, so a prober destroyed
// before its thread runs again loses none.
TEST_F(TurnServerProberTest, AProberDestroyedRightAfterItsLookupLeavesNoResolver) {
  Make();
  ASSERT_EQ(prober_->Start(true), 0);
  Advance(10);
  factory_->resolver->Finish(0, rtc::SocketAddress("10.0.0.5", 3478));
  // Checked before the prober is destroyed, to show that the end of the lookup released the
  // resolver and not the destructor. The tasks that Finish posted are still queued at the reset.
  EXPECT_EQ(factory_->destroyed_resolvers, 1);
  prober_.reset();
}

TEST_F(TurnServerProberTest, ThirtyCallSamplesFillOneRttWindow) {
  RecordingTurnRttWindow window;
  std::vector<int> qualities;
  TurnProbeReportForwarder forwarder(
      [&](const TurnRttSample& sample) { window.AddTurnRttSample(sample); },
      [&](int q) { qualities.push_back(q); });
  // The forwarder is local and goes before the fixture's prober. That works because stopping and
  // destroying a prober makes no listener call.
  listener_override_ = &forwarder;
  Make();
  prober_->SetSessionInfo("u", "a", "room", "s");
  prober_->SetServerAddress("10.0.0.8", 3478);
  ASSERT_EQ(prober_->Start(false), 0);
  // In steps of 50 ms this ends at 59000 ms. The start task runs at 50 ms, so sample n comes at
  // 1050 + 2000 x (n - 1): the 29th at 57050 and the 30th at 59050, within the next 60 ms.
  Advance(1000 + 29 * 2000 - 10, 50);
  EXPECT_EQ(window.samples.size(), 29u);
  EXPECT_EQ(window.reports, 0);
  Advance(60, 10);
  ASSERT_EQ(window.samples.size(), 30u);
  EXPECT_EQ(window.reports, 1);
  EXPECT_EQ(window.samples.back().server, "10.0.0.8:3478");
  EXPECT_TRUE(qualities.empty());
}

}  // namespace
