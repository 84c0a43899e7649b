#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"

#include <gtest/gtest.h>

#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/remote_bitrate_estimator/recording_remote_bitrate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrcA = 1;
constexpr uint32_t kSsrcB = 2;

// The 24-bit absolute send time (6.18 seconds) of a send time in ms.
uint32_t AbsSendTime(int64_t send_time_ms) { return static_cast<uint32_t>(((send_time_ms << 18) / 1000) & 0xFFFFFF); }

class RemoteBitrateEstimatorAbsSendTimeTest : public ::testing::Test {
 protected:
  // One packet of `ssrc` sent at `send_time_ms`, arriving now.
  void Packet(uint32_t ssrc, int64_t send_time_ms, size_t payload_size) {
    RtpHeaderInfo header;
    header.ssrc = ssrc;
    header.has_absolute_send_time = true;
    header.absolute_send_time = AbsSendTime(send_time_ms);
    estimator_.IncomingPacket(clock_.TimeInMilliseconds(), payload_size, header);
  }
  // `count` packets of `size` bytes sent and received every `spacing_ms`.
  void Burst(int count, int spacing_ms, size_t size, uint32_t ssrc = kSsrcA) {
    for (int i = 0; i < count; ++i) {
      Packet(ssrc, clock_.TimeInMilliseconds() - kSendOffsetMs, size);
      clock_.AdvanceTimeMilliseconds(spacing_ms);
    }
  }
  uint32_t Estimate() {
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate_bps = 0;
    EXPECT_TRUE(estimator_.LatestEstimate(&ssrcs, &bitrate_bps));
    return bitrate_bps;
  }

  static constexpr int64_t kSendOffsetMs = 40;
  SimulatedClock clock_{100000};
  RecordingRemoteBitrateObserver observer_{&clock_};
  RemoteBitrateEstimatorAbsSendTime estimator_{&observer_, &clock_, nullptr};
};

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, PacketWithoutAbsoluteSendTimeChangesNothing) {
  kiv_test::CapturingLogSink log;
  RtpHeaderInfo header;
  header.ssrc = kSsrcA;
  for (int i = 0; i < 10; ++i) {
    estimator_.IncomingPacket(clock_.TimeInMilliseconds(), 1000, header);
    clock_.AdvanceTimeMilliseconds(5);
  }
  EXPECT_EQ(10, log.CountExact("RemoteBitrateEstimatorAbsSendTimeImpl: Incoming packet is missing absolute send time "
                               "extension!"));
  EXPECT_TRUE(observer_.reports_.empty());
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate_bps = 0;
  EXPECT_FALSE(estimator_.LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_EQ(1000, estimator_.TimeUntilNextProcess());
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, ProbeClusterSetsTheFirstEstimateAtOnce) {
  kiv_test::CapturingLogSink log;
  Burst(5, 5, 1000);  // Four deltas of 5 ms: 1.6 Mbps.
  ASSERT_EQ(1u, observer_.reports_.size());
  EXPECT_NEAR(1600000, observer_.reports_[0].bitrate_bps, 80000);
  EXPECT_EQ(std::vector<uint32_t>{kSsrcA}, observer_.reports_[0].ssrcs);
  EXPECT_EQ(1, log.Count("Probe successful, sent at "));
  EXPECT_EQ(5, log.Count("Probe packet received: send time="));
  EXPECT_EQ(1, log.Count("send delta=-1 ms, recv delta=-1 ms."));  // The first has nothing before it.
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, OnlyPacketsAbove200BytesAreProbes) {
  struct Case {
    size_t size;
    int expected_probes;
  };
  for (const Case& c : {Case{200, 0}, Case{201, 8}}) {
    SimulatedClock clock(100000);
    RecordingRemoteBitrateObserver observer(&clock);
    RemoteBitrateEstimatorAbsSendTime estimator(&observer, &clock, nullptr);
    kiv_test::CapturingLogSink log;
    for (int i = 0; i < 8; ++i) {
      RtpHeaderInfo header;
      header.ssrc = kSsrcA;
      header.has_absolute_send_time = true;
      header.absolute_send_time = AbsSendTime(clock.TimeInMilliseconds());
      estimator.IncomingPacket(clock.TimeInMilliseconds(), c.size, header);
      clock.AdvanceTimeMilliseconds(5);
    }
    EXPECT_EQ(c.expected_probes, log.Count("Probe packet received")) << c.size;
  }
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, ProbeLinesStopAt15ButProbingGoesOn) {
  kiv_test::CapturingLogSink log;
  // Widening gaps: no two deltas form a cluster, so no estimate yet.
  for (int i = 0; i < 20; ++i) {
    Packet(kSsrcA, clock_.TimeInMilliseconds(), 1000);
    clock_.AdvanceTimeMilliseconds(3 * (i + 1));
  }
  EXPECT_EQ(15, log.Count("Probe packet received"));
  // Probes still count: an even run now forms a cluster and sets the estimate.
  Burst(6, 10, 1000);
  EXPECT_EQ(15, log.Count("Probe packet received"));
  EXPECT_EQ(1, log.Count("Probe successful"));
  EXPECT_NEAR(800000, Estimate(), 40000);
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, ClusterRateBeyond32BitsIsHeldAtTheLargest) {
  kiv_test::CapturingLogSink log;
  // 64 KB datagrams with mean deltas of 0.2 ms: 2.6 Gbps does not fit the signed 32-bit rate.
  Packet(kSsrcA, 1000, 65000);
  clock_.AdvanceTimeMilliseconds(1);
  for (int i = 0; i < 5; ++i) Packet(kSsrcA, 1002, 65000);  // 1 ms later once the 6.18 time is read back.
  EXPECT_EQ(1, log.Count("Probe failed, sent at 2147483647 bps, received at 2147483647 bps."));
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, DeltaThatClosesAClusterCountsInTheNextOne) {
  // Five probes 20 ms apart (400 kbps), then four 10 ms send deltas received as 10, 10, 10
  // and 0 ms: three of four are at least 1 ms on both sides, so the second cluster is good
  // (800 kbps), but only when its first delta, the one that closed the 20 ms cluster, counts in it.
  struct Probe {
    int send_step_ms;
    int arrival_step_ms;
  };
  const Probe probes[] = {{0, 0}, {20, 20}, {20, 20}, {20, 20}, {20, 20}, {10, 10}, {10, 10}, {10, 10}, {10, 0}};
  int64_t send_ms = 1000;
  for (const Probe& probe : probes) {
    send_ms += probe.send_step_ms;
    clock_.AdvanceTimeMilliseconds(probe.arrival_step_ms);
    Packet(kSsrcA, send_ms, 1000);
    if (&probe == &probes[4]) ASSERT_NEAR(400000, Estimate(), 20000);
  }
  EXPECT_NEAR(800000, Estimate(), 50000);
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, OnlyAFasterClusterRaisesTheEstimate) {
  Burst(6, 5, 1000);  // 1.6 Mbps.
  const uint32_t first = Estimate();
  ASSERT_NEAR(1600000, first, 80000);
  Burst(6, 10, 1000);  // 800 kbps: below, ignored.
  EXPECT_GE(Estimate(), first);
  for (const auto& report : observer_.reports_) EXPECT_GE(report.bitrate_bps, first);
  Burst(6, 2, 1000);  // 4 Mbps: taken.
  EXPECT_NEAR(4000000, Estimate(), 400000);
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, NoProbesAfterTwoSecondsWithAnEstimate) {
  Burst(6, 5, 1000);
  ASSERT_TRUE(!observer_.reports_.empty());
  clock_.AdvanceTimeMilliseconds(2000);
  kiv_test::CapturingLogSink log;
  Burst(6, 2, 1000);
  EXPECT_EQ(0, log.Count("Probe packet received"));
  EXPECT_NEAR(1600000, Estimate(), 200000);  // The faster run did not count.
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, ReportsAtMostEveryFeedbackIntervalWithoutOveruse) {
  Burst(6, 5, 1000);
  ASSERT_EQ(1u, observer_.reports_.size());
  clock_.AdvanceTimeMilliseconds(2000);
  Burst(150, 20, 1000, kSsrcA);  // 400 kbps, steady: 3 s.
  ASSERT_GT(observer_.reports_.size(), 5u);
  for (size_t i = 1; i < observer_.reports_.size(); ++i) {
    // 0.05 × the estimate pays for a report of 80 bytes: 200 ms at these rates.
    EXPECT_GT(observer_.reports_[i].time_ms - observer_.reports_[i - 1].time_ms, 200) << i;
  }
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, GrowingDelayBacksTheEstimateOff) {
  Burst(6, 5, 1000);
  clock_.AdvanceTimeMilliseconds(2000);
  Burst(100, 20, 1000);  // Settle at 400 kbps.
  const size_t before = observer_.reports_.size();
  const uint32_t settled = Estimate();
  // Sent every 20 ms, received every 26: a queue builds.
  int64_t send_ms = clock_.TimeInMilliseconds();
  for (int i = 0; i < 60; ++i) {
    Packet(kSsrcA, send_ms, 1000);
    send_ms += 20;
    clock_.AdvanceTimeMilliseconds(26);
  }
  ASSERT_GT(observer_.reports_.size(), before);
  EXPECT_LT(Estimate(), settled);
  EXPECT_LT(Estimate(), 400000u);  // Below the incoming rate: a decrease, not a hold.
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, SilentStreamLeavesTheSsrcListAfter2000Ms) {
  struct Case {
    int64_t silence_ms;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {{2000, {kSsrcA, kSsrcB}}, {2001, {kSsrcA}}};
  for (const Case& c : cases) {
    SimulatedClock clock(100000);
    RemoteBitrateEstimatorAbsSendTime estimator(nullptr, &clock, nullptr);
    auto packet = [&](uint32_t ssrc, size_t size) {
      RtpHeaderInfo header;
      header.ssrc = ssrc;
      header.has_absolute_send_time = true;
      header.absolute_send_time = AbsSendTime(clock.TimeInMilliseconds());
      estimator.IncomingPacket(clock.TimeInMilliseconds(), size, header);
    };
    for (int i = 0; i < 6; ++i) {
      packet(kSsrcB, 100);  // Too small to disturb A's probes.
      packet(kSsrcA, 1000);
      clock.AdvanceTimeMilliseconds(5);
    }
    clock.AdvanceTimeMilliseconds(c.silence_ms - 5);
    packet(kSsrcA, 100);
    std::vector<uint32_t> ssrcs;
    uint32_t bitrate_bps = 0;
    ASSERT_TRUE(estimator.LatestEstimate(&ssrcs, &bitrate_bps));
    EXPECT_EQ(c.expected, ssrcs) << c.silence_ms;
    EXPECT_GT(bitrate_bps, 0u);
  }
}

TEST_F(RemoteBitrateEstimatorAbsSendTimeTest, RemovedStreamsAndTheMinimumBitrate) {
  estimator_.SetMinBitrate(2000000);
  Burst(6, 5, 1000);
  // A 1.6 Mbps probe is held to the floor; the update it makes due adds the smallest increase.
  EXPECT_EQ(2000000u + 1000u, Estimate());
  estimator_.RemoveStream(kSsrcA);
  std::vector<uint32_t> ssrcs = {7};
  uint32_t bitrate_bps = 1;
  ASSERT_TRUE(estimator_.LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_TRUE(ssrcs.empty());
  EXPECT_EQ(0u, bitrate_bps);
}

TEST(RemoteBitrateEstimatorAbsSendTimeDeathTest, SendTimeBeyond24BitsIsFatal) {
  SimulatedClock clock(100000);
  RemoteBitrateEstimatorAbsSendTime estimator(nullptr, &clock, nullptr);
  RtpHeaderInfo header;
  header.has_absolute_send_time = true;
  header.absolute_send_time = 1u << 24;
  EXPECT_DEATH(estimator.IncomingPacket(1000, 100, header), "Check failed: send_time_24bits < \\(1ul << 24\\)");
}

}  // namespace
}  // namespace webrtc
