// The server prober measuring coturn: before a join on loopback, through the
// impairment relay and when the server, the port or the name fails; during
// a call one request every 2000 ms.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/child_process.h"
#include "test/support/tshark_capture.h"
#include "test/turn_probe/probe_rig.h"
#include "ua/api/server_prober/turn_server_prober.h"
#include "ua/base/http_dns.h"

namespace {

// Keeps what the prober reports on its thread; the test awaits counts.
class AwaitedListener : public TurnProberListener {
 public:
  void OnLastmileQuality(int quality) override {
    std::lock_guard<std::mutex> hold(mutex_);
    qualities_.push_back(quality);
    changed_.notify_all();
  }
  void OnProbeRtt(const TurnRttSample& sample) override {
    std::lock_guard<std::mutex> hold(mutex_);
    samples_.push_back(sample);
    changed_.notify_all();
  }
  // The first |count| qualities, or fewer after 30 s.
  std::vector<int> AwaitQualities(size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_for(hold, std::chrono::seconds(30), [&] { return qualities_.size() >= count; });
    return qualities_;
  }
  std::vector<TurnRttSample> AwaitSamples(size_t count) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_for(hold, std::chrono::seconds(30), [&] { return samples_.size() >= count; });
    return samples_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> qualities_;
  std::vector<TurnRttSample> samples_;
};

std::unique_ptr<TurnServerProber> MakeProber(kiv_test::ProbeRig* rig, AwaitedListener* listener,
                                             const std::string& host) {
  TurnServerProber::Settings settings;
  settings.thread = rig->thread();
  settings.listener = listener;
  settings.probe_host = host;
  return std::make_unique<TurnServerProber>(settings);
}

#define RIG_OR_SKIP(rig)                                   \
  if ((rig).no_namespace()) GTEST_SKIP() << (rig).problem(); \
  ASSERT_EQ((rig).problem(), "")

TEST(TurnServerProberCoturnTest, BeforeAJoin500RequestsPerSecondAndQualityZero) {
  kiv_test::ProbeRig rig;
  RIG_OR_SKIP(rig);
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "no tshark";
  kiv_test::TsharkCapture capture("lo", rig.dir().File("probe.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "localhost");
  ASSERT_EQ(prober->Start(true), 0);
  // 6 at once, then the first calculation (nothing matured) and two levels.
  const std::vector<int> qualities = listener.AwaitQualities(4);
  prober->Stop();
  const int dropped = kiv_test::UdpReceiveDrops();
  ASSERT_TRUE(capture.Stop());
  ASSERT_EQ(qualities.size(), 4u);
  EXPECT_EQ(qualities[0], 6);
  EXPECT_EQ(qualities[1], 6);
  EXPECT_LE(qualities[3], 5);
  // The first level is logged with its figures: no loss but what full socket
  // buffers dropped, and the fastest answers at level 0. The slowest
  // answer's rtt and the bandwidth (the probe's own rate, short of the rounds
  // a stalled thread drops) are the machine's when it is loaded; the level is
  // the one the figures give.
  const std::vector<kiv_test::LoggedProbeFigures> logged = kiv_test::LoggedFigures(log.lines());
  ASSERT_GE(logged.size(), 1u);
  const kiv_test::LoggedProbeFigures& f = logged[0];
  EXPECT_EQ(qualities[2], f.quality);
  EXPECT_LT(f.min_rtt_ms, 80);
  EXPECT_LT(f.loss, 0.05f + static_cast<float>(dropped) / f.sends) << dropped << " dropped";
  EXPECT_EQ(f.quality, TurnProbeQuality(f.max_rtt_ms, f.bandwidth_kbps * 1000, f.loss, 0, 1));
  auto times = capture.Fields("stun.type == 0x0001", {"frame.time_relative"},
                              {"udp.port==3478,stun"});
  ASSERT_GT(times.size(), 1000u);
  // 10 requests every 20 ms: a round's first request 20 ms after the one
  // before, as a median (a loaded machine's stalls drop rounds now and then).
  std::vector<double> round_ms;
  for (size_t i = 10; i < times.size(); i += 10)
    round_ms.push_back(1000 * (std::stod(times[i]) - std::stod(times[i - 10])));
  std::nth_element(round_ms.begin(), round_ms.begin() + round_ms.size() / 2, round_ms.end());
  EXPECT_NEAR(round_ms[round_ms.size() / 2], 20, 2) << times.size() << " requests";
}

TEST(TurnServerProberCoturnTest, ThroughTheImpairmentRelayTheLevelShowsTheDelay) {
  kiv_test::ProbeRig rig(3479);
  RIG_OR_SKIP(rig);
  ASSERT_TRUE(rig.StartRelay(75, 0.10));
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "localhost");
  ASSERT_EQ(prober->Start(true), 0);
  const std::vector<int> qualities = listener.AwaitQualities(5);
  prober->Stop();
  ASSERT_EQ(qualities.size(), 5u);
  // rtt of 150 ms and more (class 1), loss near 0.19 at well over
  // 1.1 Mbit/s (trunc(2 x 0.8) = 1): level 1 at least. A loaded machine
  // queues the relay's packets into a higher rtt class now and then; each
  // level is the one its logged figures give (below).
  for (size_t i = 2; i < qualities.size(); ++i) EXPECT_GE(qualities[i], 1) << i;
  const std::vector<kiv_test::LoggedProbeFigures> logged = kiv_test::LoggedFigures(log.lines());
  EXPECT_GE(logged.size(), 1u);
  for (const kiv_test::LoggedProbeFigures& f : logged) {
    EXPECT_GE(f.max_rtt_ms, 150);
    EXPECT_NEAR(f.loss, 0.19, 0.05);
    EXPECT_EQ(f.quality, TurnProbeQuality(f.max_rtt_ms, f.bandwidth_kbps * 1000, f.loss, 0, 1));
  }
}

TEST(TurnServerProberCoturnTest, DuringACallOneRequestEvery2000MsAndItsRtt) {
  kiv_test::ProbeRig rig;
  RIG_OR_SKIP(rig);
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "no tshark";
  kiv_test::TsharkCapture capture("lo", rig.dir().File("call.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "unused.invalid");
  prober->SetSessionInfo("user7", "app7", "room7", "sess7");
  prober->SetServerAddress("127.0.0.1", 3478);
  ASSERT_EQ(prober->Start(false), 0);
  const std::vector<TurnRttSample> samples = listener.AwaitSamples(3);
  prober->Stop();
  ASSERT_TRUE(capture.Stop());
  ASSERT_EQ(samples.size(), 3u);
  for (const TurnRttSample& s : samples) {
    EXPECT_EQ(s.server, "127.0.0.1:3478");
    EXPECT_LT(s.rtt_ms, 80);
  }
  auto rows = capture.FieldTable("stun.type == 0x0001", {"frame.time_relative", "stun.att.username"},
                                 {"udp.port==3478,stun"});
  ASSERT_GE(rows.size(), 3u);
  EXPECT_LE(rows.size(), 4u);
  EXPECT_EQ(rows[0][1], "user7?appid=app7&channel=room7&session=sess7&seq=0");
  EXPECT_NEAR(std::stod(rows[1][0]) - std::stod(rows[0][0]), 2.0, 0.2);
}

TEST(TurnServerProberCoturnTest, SecureStunAnswersWithoutAddressSoEveryRequestIsLost) {
  kiv_test::ProbeRig rig(3478, {"--secure-stun"});
  RIG_OR_SKIP(rig);
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "no tshark";
  kiv_test::TsharkCapture capture("lo", rig.dir().File("secure.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "localhost");
  ASSERT_EQ(prober->Start(true), 0);
  const std::vector<int> qualities = listener.AwaitQualities(4);
  prober->Stop();
  ASSERT_TRUE(capture.Stop());
  ASSERT_EQ(qualities.size(), 4u);
  EXPECT_EQ(qualities[2], 5);
  EXPECT_EQ(qualities[3], 5);
  // coturn did answer: 401 errors, no mapped address.
  auto errors = capture.FieldTable(
      "stun.type == 0x0111",
      {"stun.att.error.class", "stun.att.error", "stun.att.ipv4", "stun.att.ipv4-xord"},
      {"udp.port==3478,stun"});
  ASSERT_GT(errors.size(), 100u);
  EXPECT_EQ(errors[0][0] + errors[0][1], "41");  // 401
  EXPECT_EQ(errors[0][2] + errors[0][3], "");
}

TEST(TurnServerProberCoturnTest, ABlockedPortIsQualityFive) {
  kiv_test::ProbeRig rig;
  RIG_OR_SKIP(rig);
  if (!rig.ns().Run({"iptables", "-A", "INPUT", "-p", "udp", "--dport", "3478", "-j", "DROP"}))
    GTEST_SKIP() << "no iptables";
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "localhost");
  ASSERT_EQ(prober->Start(true), 0);
  const std::vector<int> qualities = listener.AwaitQualities(4);
  prober->Stop();
  ASSERT_EQ(qualities.size(), 4u);
  EXPECT_EQ(qualities[2], 5);
  EXPECT_EQ(qualities[3], 5);
}

// Stop on the test's thread while coturn's answers stream in on the prober
// thread: the requester must not be freed under an answer (ASan, TSan).
TEST(TurnServerProberCoturnTest, StopDuringTheAnswerStream100Times) {
  kiv_test::ProbeRig rig;
  RIG_OR_SKIP(rig);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "localhost");
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(prober->Start(true), 0) << i;
    // Requests go out as the name resolves; their answers follow at once.
    ASSERT_TRUE(log.WaitForCount("TurnProber: resolve srv=", i + 1, 10000)) << i;
    EXPECT_EQ(prober->Stop(), 0);
  }
  EXPECT_TRUE(prober->ReadState().stopped);
  prober.reset();
}

// HTTP DNS pointed at |address| (all four service slots).
class ScopedHttpDns {
 public:
  explicit ScopedHttpDns(const std::string& address) : saved_(GetHttpDnsSettings()) {
    SetHttpDnsSettings({{address, address, address, address}, "acct"});
  }
  ~ScopedHttpDns() { SetHttpDnsSettings(saved_); }

 private:
  const HttpDnsSettings saved_;
};

TEST(TurnServerProberCoturnTest, AnUnknownNameIsResolvedByHttpDns) {
  kiv_test::ProbeRig rig;
  RIG_OR_SKIP(rig);
  kiv_test::ChildProcess fixture({"/usr/bin/python3", kiv_test::FixturePath("http_fixture.py"),
                                  "--dns-ips", "127.0.0.1"});
  const int port = kiv_test::StartFixtureAndReadPort(&fixture);
  ASSERT_GT(port, 0);
  ScopedHttpDns dns("127.0.0.1:" + std::to_string(port));
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "probe.invalid");
  ASSERT_EQ(prober->Start(true), 0);
  // 6 at the start, 6 for the failed lookup, then probing from the answer.
  const std::vector<int> qualities = listener.AwaitQualities(5);
  prober->Stop();
  ASSERT_EQ(qualities.size(), 5u);
  EXPECT_EQ(qualities[1], 6);
  // coturn at the address HTTP DNS gave answers the probe.
  const std::vector<kiv_test::LoggedProbeFigures> logged = kiv_test::LoggedFigures(log.lines());
  ASSERT_GE(logged.size(), 1u);
  EXPECT_LT(logged[0].loss, 0.05f);
  EXPECT_EQ(qualities[3], logged[0].quality);
  EXPECT_TRUE(log.Contains("TurnProber: httpdns resolve srv=probe.invalid:3478 to ip=127.0.0.1:3478"));
}

TEST(TurnServerProberCoturnTest, AnUnknownNameWithHttpDnsDownIsSix) {
  kiv_test::ProbeRig rig;
  RIG_OR_SKIP(rig);
  ScopedHttpDns dns("127.0.0.1:9");  // nothing listens
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  AwaitedListener listener;
  auto prober = MakeProber(&rig, &listener, "probe.invalid");
  ASSERT_EQ(prober->Start(true), 0);
  const std::vector<int> qualities = listener.AwaitQualities(3);
  prober->Stop();
  EXPECT_EQ(qualities, (std::vector<int>{6, 6, 6}));
  EXPECT_TRUE(log.Contains("TurnProber: httpdns resolve error"));
}

}  // namespace
