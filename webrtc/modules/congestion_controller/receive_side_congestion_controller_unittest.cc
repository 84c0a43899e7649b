#include "webrtc/modules/congestion_controller/receive_side_congestion_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "test/support/capturing_log_sink.h"
#include "webrtc/modules/congestion_controller/wrapping_bitrate_estimator.h"
#include "webrtc/modules/remote_bitrate_estimator/recording_remote_bitrate_observer.h"
#include "webrtc/modules/remote_bitrate_estimator/recording_transport_feedback_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_info.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

constexpr uint32_t kSsrc = 0x5500AA;
constexpr char kToAbsoluteSendTime[] = "WrappingBitrateEstimator: Switching to absolute send time RBE.";
constexpr char kToTransmissionOffset[] = "WrappingBitrateEstimator: Switching to transmission time offset RBE.";

RtpHeaderInfo Header(bool absolute_send_time, int64_t send_time_ms = 0) {
  RtpHeaderInfo header;
  header.ssrc = kSsrc;
  header.has_absolute_send_time = absolute_send_time;
  header.absolute_send_time = static_cast<uint32_t>(((send_time_ms << 18) / 1000) & 0xFFFFFF);
  return header;
}

TEST(WrappingBitrateEstimatorTest, AbsoluteSendTimeIsTakenAtOnceAndLeftAtThe30thPacketWithout) {
  SimulatedClock clock(100000);
  WrappingBitrateEstimator estimator(nullptr, &clock, nullptr);
  kiv_test::CapturingLogSink log;
  EXPECT_FALSE(estimator.using_absolute_send_time());
  // A single-stream estimator asks for Process at once; the other never needs it.
  EXPECT_EQ(0, estimator.TimeUntilNextProcess());

  estimator.IncomingPacket(1000, 100, Header(true));
  EXPECT_TRUE(estimator.using_absolute_send_time());
  EXPECT_EQ(1, log.CountExact(kToAbsoluteSendTime));
  EXPECT_EQ(1000, estimator.TimeUntilNextProcess());

  struct Step {
    int packets_without;
    bool then_with;
    bool expect_absolute;
  };
  const Step steps[] = {
      {29, true, true},    // 29 without, then one with: the count starts over.
      {29, false, true},   // 29 without keep it.
      {1, false, false},   // The 30th in a row switches back.
      {40, false, false},  // Stays.
  };
  for (const Step& step : steps) {
    for (int i = 0; i < step.packets_without; ++i) estimator.IncomingPacket(1000, 100, Header(false));
    if (step.then_with) estimator.IncomingPacket(1000, 100, Header(true));
    EXPECT_EQ(step.expect_absolute, estimator.using_absolute_send_time()) << step.packets_without;
  }
  EXPECT_EQ(1, log.CountExact(kToAbsoluteSendTime));
  EXPECT_EQ(1, log.CountExact(kToTransmissionOffset));
  EXPECT_EQ(0, estimator.TimeUntilNextProcess());
}

TEST(WrappingBitrateEstimatorTest, SwitchedEstimatorKeepsTheMinimumBitrate) {
  SimulatedClock clock(100000);
  RecordingRemoteBitrateObserver observer(&clock);
  WrappingBitrateEstimator estimator(&observer, &clock, nullptr);
  estimator.SetMinBitrate(300000);
  // A probe run of 400-byte packets every 20 ms (160 kbps) to the new estimator.
  for (int i = 0; i < 6; ++i) {
    estimator.IncomingPacket(clock.TimeInMilliseconds(), 400, Header(true, clock.TimeInMilliseconds()));
    clock.AdvanceTimeMilliseconds(20);
  }
  // The floor, plus the smallest increase of the update the probe makes due.
  constexpr uint32_t kExpectedBps = 300000 + 1000;
  ASSERT_FALSE(observer.reports_.empty());
  EXPECT_EQ(kExpectedBps, observer.reports_.back().bitrate_bps);
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate_bps = 0;
  ASSERT_TRUE(estimator.LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_EQ(std::vector<uint32_t>{kSsrc}, ssrcs);
  EXPECT_EQ(kExpectedBps, bitrate_bps);
}

class ReceiveSideCongestionControllerTest : public ::testing::Test {
 protected:
  SimulatedClock clock_{100000};
  RecordingRemoteBitrateObserver remb_{&clock_};
  RecordingTransportFeedbackSender feedback_;
  ReceiveSideCongestionController controller_{&clock_, &remb_, &feedback_, nullptr};
};

TEST_F(ReceiveSideCongestionControllerTest, TransportNumberedPacketsGoToTheProxyOthersToTheEstimator) {
  RemoteBitrateEstimator* proxy = controller_.GetRemoteBitrateEstimator(true);
  RemoteBitrateEstimator* estimator = controller_.GetRemoteBitrateEstimator(false);
  ASSERT_NE(proxy, estimator);
  // Transport-numbered packets with the absolute send time too: only the proxy sees them.
  for (uint16_t seq = 0; seq < 10; ++seq) {
    RtpHeaderInfo header = Header(true, clock_.TimeInMilliseconds());
    header.has_transport_sequence_number = true;
    header.transport_sequence_number = seq;
    controller_.OnReceivedPacket(clock_.TimeInMilliseconds(), 1000, header);
    clock_.AdvanceTimeMilliseconds(5);
  }
  proxy->Process();
  ASSERT_EQ(1u, feedback_.sent_.size());
  EXPECT_EQ(10u, feedback_.sent_[0].GetReceivedPackets().size());
  EXPECT_EQ(kSsrc, feedback_.sent_[0].media_ssrc());
  EXPECT_TRUE(remb_.reports_.empty());
  std::vector<uint32_t> ssrcs;
  uint32_t bitrate_bps = 0;
  EXPECT_FALSE(estimator->LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_FALSE(proxy->LatestEstimate(&ssrcs, &bitrate_bps));

  // The same run without transport numbers probes the estimator, whose estimate goes out as REMB.
  for (int i = 0; i < 10; ++i) {
    controller_.OnReceivedPacket(clock_.TimeInMilliseconds(), 1000, Header(true, clock_.TimeInMilliseconds()));
    clock_.AdvanceTimeMilliseconds(5);
  }
  proxy->Process();
  EXPECT_EQ(1u, feedback_.sent_.size());
  ASSERT_FALSE(remb_.reports_.empty());
  EXPECT_NEAR(1600000, remb_.reports_[0].bitrate_bps, 80000);
  EXPECT_TRUE(estimator->LatestEstimate(&ssrcs, &bitrate_bps));
  EXPECT_EQ(1000, controller_.TimeUntilNextProcess());  // The absolute-send-time estimator's.
}

TEST_F(ReceiveSideCongestionControllerTest, AllocatedBitrateSetsTheFeedbackInterval) {
  RemoteBitrateEstimator* proxy = controller_.GetRemoteBitrateEstimator(true);
  // A packet first: before one the proxy's passes wait for it.
  RtpHeaderInfo header = Header(false);
  header.has_transport_sequence_number = true;
  controller_.OnReceivedPacket(clock_.TimeInMilliseconds(), 100, header);
  proxy->Process();
  EXPECT_EQ(100, proxy->TimeUntilNextProcess());  // Before any bitrate.
  controller_.OnBitrateChanged(40000);
  EXPECT_EQ(250, proxy->TimeUntilNextProcess());
  controller_.OnBitrateChanged(300000);
  EXPECT_EQ(50, proxy->TimeUntilNextProcess());
}

TEST_F(ReceiveSideCongestionControllerTest, SingleStreamEstimateIsReportedFromProcess) {
  // 400 kbps without any extension for 7 s; Process as the controller asks.
  uint32_t rtp_timestamp = 0;
  for (int frame = 0; frame < 350; ++frame) {
    RtpHeaderInfo header = Header(false);
    header.timestamp = rtp_timestamp;
    rtp_timestamp += 1800;
    controller_.OnReceivedPacket(clock_.TimeInMilliseconds(), 1000, header);
    for (int ms = 0; ms < 20; ++ms) {
      if (controller_.TimeUntilNextProcess() <= 0) controller_.Process();
      clock_.AdvanceTimeMilliseconds(1);
    }
  }
  ASSERT_FALSE(remb_.reports_.empty());
  EXPECT_NEAR(400000, remb_.reports_.back().bitrate_bps, 100000);
  EXPECT_EQ(std::vector<uint32_t>{kSsrc}, remb_.reports_.back().ssrcs);
  EXPECT_TRUE(feedback_.sent_.empty());
}

// The last REMB estimate after `duration_ms` of a steady 400 kbps stream,
// with or without the absolute send time, under the given
// `enable_audio_bw_adpt`; Process as the controller asks.
uint32_t EstimateAfter(bool absolute_send_time, int audio_bw_adaptation, int64_t duration_ms) {
  SimulatedClock clock(100000);
  RecordingRemoteBitrateObserver remb(&clock);
  RecordingTransportFeedbackSender feedback;
  std::atomic<int> adaptation{audio_bw_adaptation};
  ReceiveSideCongestionController controller(&clock, &remb, &feedback, &adaptation);
  uint32_t rtp_timestamp = 0;
  for (int64_t elapsed = 0; elapsed < duration_ms; elapsed += 20) {
    RtpHeaderInfo header = Header(absolute_send_time, clock.TimeInMilliseconds());
    header.timestamp = rtp_timestamp;
    rtp_timestamp += 1800;
    controller.OnReceivedPacket(clock.TimeInMilliseconds(), 1000, header);
    for (int ms = 0; ms < 20; ++ms) {
      if (controller.TimeUntilNextProcess() <= 0) controller.Process();
      clock.AdvanceTimeMilliseconds(1);
    }
  }
  return remb.reports_.empty() ? 0 : remb.reports_.back().bitrate_bps;
}

// Both receive-side estimators read the call's audio bandwidth adaptation
// switch: on, the faster increase candidate lifts the estimate of a steady
// stream above what the plain increase alone gives.
TEST(ReceiveSideAudioBandwidthAdaptationTest, BothEstimatorsIncreaseFasterWithTheSwitchOn) {
  for (bool absolute_send_time : {false, true}) {
    SCOPED_TRACE(absolute_send_time ? "absolute send time" : "single stream");
    const int64_t duration_ms = absolute_send_time ? 2000 : 6500;
    const uint32_t plain = EstimateAfter(absolute_send_time, 0, duration_ms);
    const uint32_t adapted = EstimateAfter(absolute_send_time, 1, duration_ms);
    ASSERT_GT(plain, 0u);
    EXPECT_GT(adapted, plain);
  }
}

}  // namespace
}  // namespace webrtc
