/*
 * Drives the single-stream estimator with a simulated clock and checks when it reports, which
 * streams it names and how it classifies delay. The fixture's Run sends evenly spaced frames and
 * calls Process whenever the estimator says it is due, while tests that need other timing call
 * IncomingPacket themselves. A last test covers the histogram sample and includes the absolute
 * send time estimator as well.
 */
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_single_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/recording_remote_bitrate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrcA = 10;
constexpr uint32_t kSsrcB = 20;
constexpr uint32_t kTicksPerFrame = 1800;  // 20 ms at 90 kHz.

class RemoteBitrateEstimatorSingleStreamTest : public ::testing::Test {
 protected:
  void Packet(uint32_t ssrc, uint32_t rtp_timestamp, int32_t transmission_offset = 0, size_t size = 1000) {
    RtpHeaderInfo header;
    header.ssrc = ssrc;
    header.timestamp = rtp_timestamp;
    header.has_transmission_time_offset = true;
    header.transmission_time_offset = transmission_offset;
    estimator_.IncomingPacket(clock_.TimeInMilliseconds(), size, header);
  }
  // Frames every 20 ms of the streams `ssrcs` for `duration_ms`, Process as the estimator asks.
  void Run(const std::vector<uint32_t>& ssrcs, int64_t duration_ms) {
    for (int64_t elapsed = 0; elapsed < duration_ms; elapsed += 20) {
      for (uint32_t ssrc : ssrcs) Packet(ssrc, rtp_timestamp_);
      rtp_timestamp_ += kTicksPerFrame;
      for (int ms = 0; ms < 20; ++ms) {
        // Polling every millisecond lets Process run on the exact millisecond it falls due, which
        // the check for equal report spacing relies on.
        if (estimator_.TimeUntilNextProcess() <= 0) estimator_.Process();
        clock_.AdvanceTimeMilliseconds(1);
      }
    }
  }

  SimulatedClock clock_{100000};
  RecordingRemoteBitrateObserver observer_{&clock_};
  RemoteBitrateEstimatorSingleStream estimator_{&observer_, &clock_, nullptr};
  // The start is 65536 ticks below the wrap, so at 1800 ticks a frame the 37th step crosses it,
  // about 740 ms into a run.
  uint32_t rtp_timestamp_ = 0xFFFF0000;  // Wraps during the runs.
};

TEST_F(RemoteBitrateEstimatorSingleStreamTest, ReportsOnlyOnceValidThenAtTheFeedbackInterval) {
  EXPECT_EQ(0, estimator_.TimeUntilNextProcess());
  estimator_.Process();
  // A pass without streams reports nothing but still starts the timer, with the initial interval
  // of 500 ms.
  EXPECT_EQ(500, estimator_.TimeUntilNextProcess());
  const int64_t start_ms = clock_.TimeInMilliseconds();
  Run({kSsrcA}, 8000);
  ASSERT_GE(observer_.reports_.size(), 5u);
  // Incoming rates for more than 5 s make the estimate valid.
  EXPECT_GT(observer_.reports_[0].time_ms - start_ms, 5000);
  // 1000 bytes every 20 ms is 50 packets of 8000 bits a second, or 400000 bps; the tolerance is
  // 10%.
  EXPECT_NEAR(400000, observer_.reports_[0].bitrate_bps, 40000);
  for (size_t i = 1; i < observer_.reports_.size(); ++i) {
    EXPECT_EQ(200, observer_.reports_[i].time_ms - observer_.reports_[i - 1].time_ms);
    EXPECT_EQ(std::vector<uint32_t>{kSsrcA}, observer_.reports_[i].ssrcs);
  }
}

TEST_F(RemoteBitrateEstimatorSingleStreamTest, TransmissionOffsetCorrectsTheSendTimes) {
  struct Case {
    int32_t offset_step_ticks;  // How much longer each frame waited at the sender.
    bool expect_overuse;
  };
  // Frames every 20 ms arriving every 26: a queue, unless the sender held each 6 ms more.
  for (const Case& c : {Case{0, true}, Case{540, false}}) {
    // Each case gets its own clock and estimator, so no detector state carries over from the case
    // before.
    SimulatedClock clock(100000);
    RecordingRemoteBitrateObserver observer(&clock);
    RemoteBitrateEstimatorSingleStream estimator(&observer, &clock, nullptr);
    for (int i = 0; i < 60; ++i) {
      RtpHeaderInfo header;
      header.ssrc = kSsrcA;
      header.timestamp = static_cast<uint32_t>(i) * kTicksPerFrame;
      header.has_transmission_time_offset = true;
      // With a step of 540 the corrected timestamps are 1800 + 540 = 2340 ticks apart. That is 26
      // ms, the same as the arrival spacing, so no delay builds up. With a step of 0 each frame
      // falls another 6 ms behind.
      header.transmission_time_offset = i * c.offset_step_ticks;
      estimator.IncomingPacket(clock.TimeInMilliseconds(), 1000, header);
      clock.AdvanceTimeMilliseconds(26);
    }
    // Without Process, only an overuse reports; it also makes the estimate valid.
    EXPECT_EQ(c.expect_overuse, !observer.reports_.empty()) << c.offset_step_ticks;
    if (c.expect_overuse) {
      // 1000 bytes every 26 ms arrive at about 307700 bps, so the bound rules out an estimate
      // clearly above the received rate.
      EXPECT_LT(observer.reports_[0].bitrate_bps, 310000u);
    }
  }
}

TEST_F(RemoteBitrateEstimatorSingleStreamTest, SilentStreamLeavesTheSsrcListAfter2000Ms) {
  // Long enough to pass the 5 s of incoming rates that a valid estimate needs.
  Run({kSsrcA, kSsrcB}, 6500);
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate_bps = 0;
  ASSERT_TRUE(estimator_.LatestEstimate(&ssrcs, &bitrate_bps));
  ASSERT_EQ((std::vector<uint32_t>{kSsrcA, kSsrcB}), ssrcs);
  // B's last packet was 20 ms ago; A goes on without Process until B has been silent 2000 ms.
  const int64_t b_last_ms = clock_.TimeInMilliseconds() - 20;
  // The remaining 1980 ms are 99 steps of 20, so the loop ends with B silent for exactly 2000 ms.
  // The timeout comparison is strict: B survives this Process and goes in the one a millisecond
  // later.
  while (clock_.TimeInMilliseconds() < b_last_ms + 2000) {
    Packet(kSsrcA, rtp_timestamp_);
    rtp_timestamp_ += kTicksPerFrame;
    clock_.AdvanceTimeMilliseconds(20);
  }
  estimator_.Process();
  ASSERT_TRUE(estimator_.LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_EQ((std::vector<uint32_t>{kSsrcA, kSsrcB}), ssrcs);
  clock_.AdvanceTimeMilliseconds(1);
  estimator_.Process();
  ASSERT_TRUE(estimator_.LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_EQ(std::vector<uint32_t>{kSsrcA}, ssrcs);
  EXPECT_EQ(std::vector<uint32_t>{kSsrcA}, observer_.reports_.back().ssrcs);

  // Removing the last stream does not invalidate the rate controller's estimate, so LatestEstimate
  // still succeeds, with no streams and a rate of 0.
  estimator_.RemoveStream(kSsrcA);
  ASSERT_TRUE(estimator_.LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_TRUE(ssrcs.empty());
  EXPECT_EQ(0u, bitrate_bps);
}

TEST(RemoteBitrateEstimatorTypesTest, FirstPacketRecordsTheEstimatorType) {
  metrics::Enable();
  struct Case {
    bool absolute_send_time;
    bool transmission_offset;
    int expected_type;
  };
  for (const Case& c : {Case{true, false, 2}, Case{false, true, 1}, Case{false, false, 0}}) {
    // Clears the samples of the previous case, so that the counts below belong to this one alone.
    metrics::Reset();
    SimulatedClock clock(100000);
    RtpHeaderInfo header;
    header.has_absolute_send_time = c.absolute_send_time;
    header.has_transmission_time_offset = c.transmission_offset;
    if (c.absolute_send_time) {
      RemoteBitrateEstimatorAbsSendTime estimator(nullptr, &clock, nullptr);
      estimator.IncomingPacket(1000, 100, header);
      // The second packet must not add a sample, which the count of 1 below verifies.
      estimator.IncomingPacket(1001, 100, header);
    } else {
      RemoteBitrateEstimatorSingleStream estimator(nullptr, &clock, nullptr);
      estimator.IncomingPacket(1000, 100, header);
      estimator.IncomingPacket(1001, 100, header);
    }
    EXPECT_EQ(1, metrics::NumSamples("WebRTC.BWE.Types")) << c.expected_type;
    EXPECT_EQ(1, metrics::NumEvents("WebRTC.BWE.Types", c.expected_type)) << c.expected_type;
  }
}

}  // namespace
}  // namespace webrtc
