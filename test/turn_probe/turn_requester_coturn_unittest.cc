// The probe requester against coturn: its requests as tshark reads them,
// and its figures on loopback and through the impairment relay.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/tshark_capture.h"
#include "test/support/tshark_reader.h"
#include "test/turn_probe/probe_rig.h"
#include "ua/api/server_prober/turn_requester.h"
#include "webrtc/rtc_base/stringencode.h"

namespace {


const rtc::SocketAddress kProbeServer("127.0.0.1", 3478);

// A requester on the rig's socket that lives on the rig's thread, as the
// prober's does: made and destroyed there, so no packet is delivered to it
// while another thread disconnects it.
class RigRequester {
 public:
  explicit RigRequester(kiv_test::ProbeRig* rig) : rig_(rig) {
    rig_->thread()->Invoke<void>(RTC_FROM_HERE, [this] {
      requester_ = std::make_unique<TurnRequester>(rig_->socket(), kProbeServer, true);
    });
  }
  ~RigRequester() {
    rig_->thread()->Invoke<void>(RTC_FROM_HERE, [this] { requester_.reset(); });
  }
  TurnRequester* get() { return requester_.get(); }

 private:
  kiv_test::ProbeRig* rig_;
  std::unique_ptr<TurnRequester> requester_;
};

// Sends |rounds| rounds of |per_round| requests every |interval_ms| on the
// rig's thread and calculates every 2000 ms from 1000 ms on, as the prober
// does; returns the figures of every calculation.
std::vector<TurnProbeFigures> Probe(kiv_test::ProbeRig* rig, TurnRequester* requester, int rounds,
                                    int per_round, int interval_ms) {
  std::vector<TurnProbeFigures> all;
  const int64_t start = rtc::TimeMillis();
  int64_t next_calc = start + 1000;
  for (int round = 0; round < rounds; ++round) {
    rig->thread()->Invoke<void>(RTC_FROM_HERE, [&] {
      for (int i = 0; i < per_round; ++i) requester->SendProbeRound();
    });
    const int64_t next_round = start + (round + 1) * interval_ms;
    while (rtc::TimeMillis() < next_round) {
      if (rtc::TimeMillis() >= next_calc) {
        TurnProbeFigures figures;
        rig->thread()->Invoke<void>(RTC_FROM_HERE, [&] { requester->Calculate(&figures); });
        all.push_back(figures);
        next_calc += 2000;
      }
      rtc::Thread::SleepMs(1);  // paces the probe: real time is what it measures
    }
  }
  return all;
}

// Counts the datagrams reaching the rig's socket, on the rig's thread; its
// slot is connected after the requester's, so a datagram counted has been
// read by the requester.
class DatagramCounter : public sigslot::has_slots<> {
 public:
  explicit DatagramCounter(kiv_test::ProbeRig* rig) : rig_(rig) {
    rig_->thread()->Invoke<void>(RTC_FROM_HERE, [this] {
      rig_->socket()->SignalReadPacket.connect(this, &DatagramCounter::OnReadPacket);
    });
  }
  ~DatagramCounter() override {
    rig_->thread()->Invoke<void>(RTC_FROM_HERE,
                                 [this] { rig_->socket()->SignalReadPacket.disconnect(this); });
  }
  // Waits up to |timeout_ms| of real time until |count| datagrams came.
  bool WaitFor(int count, int timeout_ms) {
    const int64_t end = rtc::TimeMillis() + timeout_ms;
    while (count_.load() < count) {
      if (rtc::TimeMillis() >= end)
        return false;
      rtc::Thread::SleepMs(1);
    }
    return true;
  }

 private:
  void OnReadPacket(rtc::AsyncPacketSocket*, const char*, size_t, const rtc::SocketAddress&,
                    const rtc::PacketTime&) {
    ++count_;
  }
  kiv_test::ProbeRig* const rig_;
  std::atomic<int> count_{0};
};

TEST(TurnRequesterCoturnTest, RequestsReadByTsharkAndAnsweredByCoturn) {
  kiv_test::ProbeRig rig;
  if (rig.no_namespace()) GTEST_SKIP() << rig.problem();
  ASSERT_EQ(rig.problem(), "");
  if (!kiv_test::TsharkCapture::Available()) GTEST_SKIP() << "no tshark";
  kiv_test::TsharkCapture capture("lo", rig.dir().File("probe.pcapng"), "127.0.0.1");
  ASSERT_TRUE(capture.started()) << capture.error();
  RigRequester requester(&rig);
  DatagramCounter answers_read(&rig);
  // Each request 100 ms after the answer to the one before: what the idle
  // figure carries whatever time a loaded machine takes to answer.
  for (int i = 0; i < 3; ++i) {
    rig.thread()->Invoke<void>(RTC_FROM_HERE, [&] { requester.get()->SendProbeRound(); });
    ASSERT_TRUE(answers_read.WaitFor(i + 1, 10000)) << "no answer to request " << i;
    rtc::Thread::SleepMs(100);  // the idle time the next request reports
  }
  ASSERT_TRUE(capture.Stop());
  const std::vector<std::string> decode = {"udp.port==3478,stun"};
  auto requests = capture.FieldTable(
      "stun.type == 0x0001",
      {"stun.length", "stun.cookie", "stun.id", "stun.att.length", "stun.att.username",
       "stun.value", "frame.time_epoch"},
      decode);
  ASSERT_EQ(requests.size(), 3u);
  // coturn answers each with the mapped addresses, under the same id.
  auto answers = capture.FieldTable("stun.type == 0x0101",
                                    {"stun.id", "stun.att.type", "frame.time_epoch"}, decode);
  ASSERT_EQ(answers.size(), 3u);
  EXPECT_NE(answers[0][1].find("0x0020"), std::string::npos);
  for (size_t i = 0; i < answers.size(); ++i)
    EXPECT_EQ(answers[i][0], requests[i][2]);
  for (size_t i = 0; i < requests.size(); ++i) {
    const auto& r = requests[i];
    EXPECT_EQ(r[0], "292");  // 312 bytes with the header
    EXPECT_EQ(r[1], "2112a442");
    const std::vector<uint8_t> id = kiv_test::HexBytes(r[2]);
    ASSERT_EQ(id.size(), 12u) << r[2];
    for (uint8_t c : id) EXPECT_TRUE(isalnum(c) || c == '+' || c == '/') << int(c);
    EXPECT_EQ(r[3], "8,8,8,96,150");
    // 0x8040, 0x8041, 0x8042 and the padding: zeros before any answer;
    // later the idle time since the last answer (read 100 ms before), no
    // echo (coturn sends no 0x8041) and the last answer's rtt. On the wire
    // that rtt is at most the requester's, and the idle time and rtt make
    // up the time between two requests.
    std::vector<std::string> values;
    rtc::split(r[5], ',', &values);
    ASSERT_EQ(values.size(), 4u) << r[5];
    const unsigned long long idle = std::stoull(values[0], nullptr, 16);
    const unsigned long long rtt = std::stoull(values[2], nullptr, 16);
    if (i == 0) {
      EXPECT_EQ(idle, 0u);
      EXPECT_EQ(rtt, 0u);
    } else {
      const double request_before = std::stod(requests[i - 1][6]);
      const double wire_rtt_ms = 1000 * (std::stod(answers[i - 1][2]) - request_before);
      const double wire_gap_ms = 1000 * (std::stod(r[6]) - request_before);
      EXPECT_GE(idle, 100u);
      EXPECT_LE(idle, 150u);
      EXPECT_GE(rtt + 1.0, wire_rtt_ms);
      EXPECT_NEAR(static_cast<double>(rtt + idle), wire_gap_ms, 20.0);
    }
    EXPECT_EQ(values[1], "0000000000000000");
    std::string padding;
    for (int k = 0; k < 150; ++k) padding += "70";
    EXPECT_EQ(values[3], padding);
    EXPECT_EQ(r[4], "TurnDetect_User?appid=TurnDetect_App&channel=TurnDetect_Channel"
                    "&session=TurnDetect_Session&seq=" + std::to_string(i));
  }
  // The attributes' order, and nothing after the padding.
  const std::string text =
      kiv_test::TsharkRead(capture.file(), {"-V", "-d", decode[0], "-Y", "stun.type == 0x0001"});
  size_t at = 0;
  for (const char* attribute : {"Unknown attribute 0x8040", "Unknown attribute 0x8041",
                                "Unknown attribute 0x8042", "USERNAME: ",
                                "Unknown attribute 0x8043"}) {
    at = text.find(attribute, at);
    ASSERT_NE(at, std::string::npos) << attribute;
  }
  EXPECT_EQ(text.find("MESSAGE-INTEGRITY"), std::string::npos);
  EXPECT_EQ(text.find("FINGERPRINT"), std::string::npos);
}

TEST(TurnRequesterCoturnTest, LoopbackProbeIsQualityZero) {
  kiv_test::ProbeRig rig;
  if (rig.no_namespace()) GTEST_SKIP() << rig.problem();
  ASSERT_EQ(rig.problem(), "");
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  RigRequester requester(&rig);
  auto figures = Probe(&rig, requester.get(), 300, 10, 20);  // 6 s at 500 requests/s
  const int dropped = kiv_test::UdpReceiveDrops();
  ASSERT_GE(figures.size(), 3u);
  // Loopback loses nothing and carries the whole probe: loss and bandwidth
  // are level 0. A loaded machine shows in two figures: the rtt is the
  // slowest answer of the window, which a coturn held back for 200 ms raises
  // (the wire shows the same delay), so each level is checked against its
  // figures and the fastest answers against level 0; and a held thread's full
  // socket buffer drops answers, which the kernel counts (a window holds 500
  // requests or more).
  for (size_t i = 1; i < figures.size(); ++i) {
    const TurnProbeFigures& f = figures[i];
    SCOPED_TRACE(testing::Message() << i << ": rtt " << f.rtt_ms << " loss " << f.loss << " bw "
                                    << f.bandwidth_bps << ", " << dropped << " dropped");
    EXPECT_LT(f.loss, 0.05f + dropped / 500.0f);
    EXPECT_GT(f.bandwidth_bps, 1000999);
    EXPECT_EQ(f.quality, TurnProbeQuality(f.rtt_ms, f.bandwidth_bps, f.loss, 0, 1));
  }
  const std::vector<kiv_test::LoggedProbeFigures> logged = kiv_test::LoggedFigures(log.lines());
  ASSERT_GE(logged.size(), 1u);
  for (const kiv_test::LoggedProbeFigures& f : logged) EXPECT_LT(f.min_rtt_ms, 80);
}

TEST(TurnRequesterCoturnTest, ThroughTheImpairmentRelayTheFiguresShowDelayAndLoss) {
  kiv_test::ProbeRig rig(3479);
  if (rig.no_namespace()) GTEST_SKIP() << rig.problem();
  ASSERT_EQ(rig.problem(), "");
  ASSERT_TRUE(rig.StartRelay(75, 0.10));
  RigRequester requester(&rig);
  auto figures = Probe(&rig, requester.get(), 400, 10, 20);  // 8 s
  ASSERT_GE(figures.size(), 3u);
  int max_rtt = 0;
  float loss_sum = 0;
  int counted = 0;
  for (size_t i = 1; i < figures.size(); ++i) {
    const TurnProbeFigures& f = figures[i];
    max_rtt = std::max(max_rtt, f.rtt_ms);
    loss_sum += f.loss;
    ++counted;
    EXPECT_EQ(f.quality, TurnProbeQuality(f.rtt_ms, f.bandwidth_bps, f.loss, 0, 1))
        << "rtt " << f.rtt_ms << " loss " << f.loss << " bw " << f.bandwidth_bps;
  }
  EXPECT_GE(max_rtt, 150);
  EXPECT_NEAR(loss_sum / counted, 0.19, 0.05);
}

}  // namespace
