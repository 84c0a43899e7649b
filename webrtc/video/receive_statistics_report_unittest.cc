/*
 * Checks the histogram samples that a video receive stream's statistics write at the end of the
 * stream, above all the minimum run times and sample counts that decide whether a figure is
 * written. A test sets the configuration, creates the collector, feeds it packets, frames and
 * reports while stepping a simulated clock, and then destroys it to trigger the report. The later
 * tests look at quality samples, taken about once a second, and at the log lines that mark the
 * start and end of bad periods. A lookup result of -1 means that no sample was written.
 */
#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/metric_samples.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"
#include "webrtc/video/receive_statistics_proxy.h"

namespace webrtc {
namespace {

constexpr uint32_t kRemoteSsrc = 456;
// Takes effect just in the tests that put it into the configuration; the others run without an RTX
// stream.
constexpr uint32_t kRtxSsrc = 789;

using ContentType = ReceiveStatisticsProxy::ContentType;

// The constructor leaves proxy_ null, since the configuration is handed over when the proxy is
// built. A test therefore changes config_ first, then calls Create, and feeds updates after that;
// any update before Create would go through a null pointer.
class ReceiveStatisticsReportTest : public ::testing::Test {
 protected:
  ReceiveStatisticsReportTest() {
    metrics::Enable();
    metrics::Reset();
    config_.remote_ssrc = kRemoteSsrc;
  }

  void Create() { proxy_ = std::make_unique<ReceiveStatisticsProxy>(config_, &clock_); }
  // The report is written by the proxy's destructor, so histograms are looked up after this call,
  // and a further run needs Create again.
  void Report() { proxy_.reset(); }

  // Sets the running total, so a second call replaces the first instead of adding to it. Besides
  // starting the clock for the bitrates, it marks RTP as received, without which no quality sample
  // is taken.
  void MediaPacketNow(size_t payload_bytes) {
    StreamDataCounters counters;
    counters.first_packet_time_ms = clock_.TimeInMilliseconds();
    counters.transmitted.payload_bytes = payload_bytes;
    proxy_->DataCountersUpdated(counters, kRemoteSsrc);
  }

  // One second of rendering `fps` evenly spaced frames, then the once-a-
  // second rate report that takes the quality sample.
  void Second(int fps, std::optional<int> vp8_qp = std::nullopt) {
    // The rate must be from 1 to 1000, as it divides 1000 and the step should not be 0. At 30 fps
    // the steps are 33 ms and cover 990 ms.
    for (int i = 0; i < fps; ++i) {
      clock_.AdvanceTimeMilliseconds(1000 / fps);
      if (vp8_qp) proxy_->OnPreDecode(kVideoCodecVP8, *vp8_qp);
      proxy_->OnRenderedFrame(VideoFrame(nullptr, 0, 0, kVideoRotation_0, 64, 48));
    }
    // Makes up what the integer step lost, 10 ms at 30 fps and 0 at 5 fps, so that the second is
    // exact and the samples don't drift.
    clock_.AdvanceTimeMilliseconds(1000 - (1000 / fps) * fps);
    // The rates themselves don't matter here; the call is what makes the proxy consider a quality
    // sample.
    proxy_->OnIncomingRate(0, 0);
  }

  // Runs on across the passes of a loop, which is why expected times are worked out from
  // differences. Declared before proxy_, so it is still there when the proxy reports on
  // destruction.
  SimulatedClock clock_{1234567000};
  ReceiveStatisticsProxy::Config config_;
  std::unique_ptr<ReceiveStatisticsProxy> proxy_;
};

TEST_F(ReceiveStatisticsReportTest, BitratesNeedTenSecondsAfterTheFirstPacket) {
  // One millisecond short of ten seconds gives nothing. 20500 ms count as 20 whole seconds, so
  // 100000 bytes give 40 kbps, and 10000 ms give 80.
  struct Case {
    int64_t run_ms;
    int expected_kbps;
  } cases[] = {{9999, -1}, {10000, 100000 * 8 / 10 / 1000}, {20500, 100000 * 8 / 20 / 1000}};
  for (const Case& c : cases) {
    metrics::Reset();
    Create();
    clock_.AdvanceTimeMilliseconds(3000);  // the lifetime counts from here
    MediaPacketNow(100000);
    clock_.AdvanceTimeMilliseconds(c.run_ms);
    Report();
    // The lifetime includes the 3 s before the first packet and has no minimum: the three runs
    // give 12, 13 and 23 s.
    EXPECT_EQ((3000 + c.run_ms) / 1000, kiv_test::OnlyMetricSample("WebRTC.Video.ReceiveStreamLifetimeInSeconds"));
    EXPECT_EQ(c.expected_kbps, kiv_test::OnlyMetricSample("WebRTC.Video.BitrateReceivedInKbps")) << c.run_ms;
    EXPECT_EQ(c.expected_kbps, kiv_test::OnlyMetricSample("WebRTC.Video.MediaBitrateReceivedInKbps"));
    // Once the run is long enough, no NACK sent is a rate of 0, which differs from the -1 of a run
    // that is too short.
    EXPECT_EQ(c.run_ms < 10000 ? -1 : 0, kiv_test::OnlyMetricSample("WebRTC.Video.NackPacketsSentPerMinute"));
    EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.RtxBitrateReceivedInKbps"));
    EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.FecBitrateReceivedInKbps"));
  }
}

TEST_F(ReceiveStatisticsReportTest, RtxConfiguredButNeverReceivedReportsZero) {
  // The mere presence of the RTX SSRC and the FEC payload type in the configuration turns their
  // figures on; the packet below belongs to the media stream.
  config_.rtx_ssrc = kRtxSsrc;
  config_.ulpfec_payload_type = 97;
  Create();
  MediaPacketNow(1000);
  clock_.AdvanceTimeMilliseconds(10000);
  Report();
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.RtxBitrateReceivedInKbps"));
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.FecBitrateReceivedInKbps"));
}

TEST_F(ReceiveStatisticsReportTest, RtxCountsWithMediaAndItsFirstPacketStartsTheClock) {
  config_.rtx_ssrc = kRtxSsrc;
  Create();
  StreamDataCounters rtx;
  // Comes 5 s before the first media packet. Counted from the media alone, the run would last 5 s
  // and no bitrate would be reported.
  rtx.first_packet_time_ms = clock_.TimeInMilliseconds();
  rtx.transmitted.payload_bytes = 50000;
  rtx.retransmitted.payload_bytes = 50000;
  proxy_->DataCountersUpdated(rtx, kRtxSsrc);
  clock_.AdvanceTimeMilliseconds(5000);
  StreamDataCounters media;
  media.first_packet_time_ms = clock_.TimeInMilliseconds();
  media.transmitted.payload_bytes = 100000;
  // Padding is part of the transmitted total but not of its payload, so it raises the overall
  // bitrate and leaves the media share alone.
  media.transmitted.padding_bytes = 25000;
  media.retransmitted.payload_bytes = 10000;
  media.fec.payload_bytes = 15000;
  proxy_->DataCountersUpdated(media, kRemoteSsrc);
  clock_.AdvanceTimeMilliseconds(5000);
  Report();
  // Ten seconds since the RTX packet.
  EXPECT_EQ(175000 * 8 / 10 / 1000, kiv_test::OnlyMetricSample("WebRTC.Video.BitrateReceivedInKbps"));
  // 100000 - 10000 - 15000 = 75000 bytes of media payload. The RTX stream's 50000 are not in it,
  // though they count in the total of 175000 above.
  EXPECT_EQ(75000 * 8 / 10 / 1000, kiv_test::OnlyMetricSample("WebRTC.Video.MediaBitrateReceivedInKbps"));
  EXPECT_EQ(25000 * 8 / 10 / 1000, kiv_test::OnlyMetricSample("WebRTC.Video.PaddingBitrateReceivedInKbps"));
  // 10000 bytes from the media stream and 50000 from RTX, 48 kbps together.
  EXPECT_EQ(60000 * 8 / 10 / 1000,
            kiv_test::OnlyMetricSample("WebRTC.Video.RetransmittedBitrateReceivedInKbps"));
  EXPECT_EQ(50000 * 8 / 10 / 1000, kiv_test::OnlyMetricSample("WebRTC.Video.RtxBitrateReceivedInKbps"));
}

TEST_F(ReceiveStatisticsReportTest, MediaShareOfAHostileCounterIsZero) {
  Create();
  StreamDataCounters media;
  media.first_packet_time_ms = clock_.TimeInMilliseconds();
  media.transmitted.payload_bytes = 100;
  // More retransmitted than transmitted in all: 100 - 100000 in unsigned arithmetic would wrap to
  // an enormous rate.
  media.retransmitted.payload_bytes = 100000;
  proxy_->DataCountersUpdated(media, kRemoteSsrc);
  clock_.AdvanceTimeMilliseconds(10000);
  Report();
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.MediaBitrateReceivedInKbps"));
}

TEST_F(ReceiveStatisticsReportTest, NegativeFirstPacketTimeReadsAsNone) {
  Create();
  StreamDataCounters media;
  // Subtracting this from the current time would overflow. As any negative time reads as none,
  // there is no duration, and the bitrates stay away despite the 20 s and the payload.
  media.first_packet_time_ms = INT64_MIN + 5;
  media.transmitted.payload_bytes = 100000;
  proxy_->DataCountersUpdated(media, kRemoteSsrc);
  clock_.AdvanceTimeMilliseconds(20000);
  Report();
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.BitrateReceivedInKbps"));
}

TEST_F(ReceiveStatisticsReportTest, FeedbackRatesAndUniqueNackShare) {
  Create();
  // Carries no bytes; it provides the first-packet time without which the feedback rates are not
  // reported.
  MediaPacketNow(0);
  RtcpPacketTypeCounter packets;
  packets.nack_packets = 10;
  packets.fir_packets = 1;
  packets.pli_packets = 3;
  packets.nack_requests = 3;
  packets.unique_nack_requests = 2;
  proxy_->RtcpPacketTypesCounterUpdated(kRemoteSsrc, packets);
  clock_.AdvanceTimeMilliseconds(20000);
  Report();
  EXPECT_EQ(10 * 60 / 20, kiv_test::OnlyMetricSample("WebRTC.Video.NackPacketsSentPerMinute"));
  EXPECT_EQ(1 * 60 / 20, kiv_test::OnlyMetricSample("WebRTC.Video.FirPacketsSentPerMinute"));
  EXPECT_EQ(3 * 60 / 20, kiv_test::OnlyMetricSample("WebRTC.Video.PliPacketsSentPerMinute"));
  // 2 of 3 is 66.7 %, rounded up to 67 and not truncated.
  EXPECT_EQ(67, kiv_test::OnlyMetricSample("WebRTC.Video.UniqueNackRequestsSentInPercent"));
}

TEST_F(ReceiveStatisticsReportTest, RenderFiguresNeedTwoHundredFrames) {
  // One frame below the minimum and exactly at it.
  for (int frames : {199, 200}) {
    metrics::Reset();
    Create();
    // Has to exist before Report, since the log line checked below is written during the proxy's
    // destruction.
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    for (int i = 0; i < frames; ++i) {
      // Widths 640 and 641 alternating: the average truncates.
      const int width = 640 + (i % 2);
      proxy_->OnRenderedFrame(VideoFrame(nullptr, 0, 0, kVideoRotation_0, width, 360));
      clock_.AdvanceTimeMilliseconds(40);
    }
    Report();
    const bool due = frames == 200;
    // 200 frames at 40 ms take 8 s, hence 25 per second.
    EXPECT_EQ(due ? 25 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.RenderFramesPerSecond")) << frames;
    EXPECT_EQ(due ? 640 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.ReceivedWidthInPixels"));
    EXPECT_EQ(due ? 360 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.ReceivedHeightInPixels"));
    // 640 x 360 has 230400 pixels, whose root is 480. For a width of 641 the root is about 480.4;
    // the exact 12000 shows that the fraction is dropped before the frames are added up.
    EXPECT_EQ(due ? 480 * 25 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.RenderSqrtPixelsPerSecond"));
    EXPECT_EQ(due ? 1 : 0, log.CountExact("WebRTC.Video.ReceivedWidthInPixels 640"));
  }
}

TEST_F(ReceiveStatisticsReportTest, FrameWithoutPictureSizeCountsNoPixels) {
  Create();
  for (int i = 0; i < 200; ++i) {
    // The negative width makes the product negative, and it has no real root. The frame still
    // counts as rendered, so the minimum of 200 is met and the figure is written as 0 instead of
    // being absent.
    proxy_->OnRenderedFrame(VideoFrame(nullptr, 0, 0, kVideoRotation_0, -640, 360));
    clock_.AdvanceTimeMilliseconds(40);
  }
  Report();
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.RenderSqrtPixelsPerSecond"));
}

TEST_F(ReceiveStatisticsReportTest, KeyFrameShareAndLossNeedTheirMinimums) {
  Create();
  RtcpStatistics rtcp;
  rtcp.extended_highest_sequence_number = 1000;
  proxy_->StatisticsUpdated(rtcp, kRemoteSsrc);
  // The loss comes from the change between the two reports: 100 sequence numbers further on and 5
  // more lost, thus 5 %.
  rtcp.extended_highest_sequence_number = 1100;
  rtcp.cumulative_lost = 5;
  proxy_->StatisticsUpdated(rtcp, kRemoteSsrc);
  // 3 key frames out of exactly 200 make 15 permille.
  proxy_->OnFrameCountsUpdated(3, 197);
  clock_.AdvanceTimeMilliseconds(10000);
  Report();
  EXPECT_EQ(15, kiv_test::OnlyMetricSample("WebRTC.Video.KeyFramesReceivedInPermille"));
  EXPECT_EQ(5, kiv_test::OnlyMetricSample("WebRTC.Video.ReceivedPacketsLostInPercent"));

  metrics::Reset();
  Create();
  proxy_->StatisticsUpdated(rtcp, kRemoteSsrc);
  // 199 frames, one too few, and below the clock stops 1 ms before the ten seconds are over.
  // Either shortfall suppresses its own figure.
  proxy_->OnFrameCountsUpdated(3, 196);
  clock_.AdvanceTimeMilliseconds(9999);
  Report();
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.KeyFramesReceivedInPermille"));
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.ReceivedPacketsLostInPercent"));
}

TEST_F(ReceiveStatisticsReportTest, BadCallAnyNeedsTenCertainStates) {
  // The frame rate is always high: its threshold is known from the eighth
  // sample on. VP8 QP of 80 from that sample on is judged high from the
  // QP threshold's own eighth measurement, the fifteenth sample: with 17
  // samples, 10 certain states of which 3 bad; with 16, only 9 certain.
  for (int samples : {16, 17}) {
    metrics::Reset();
    Create();
    MediaPacketNow(100);
    kiv_test::CapturingLogSink log(rtc::LS_INFO);
    for (int i = 1; i <= samples; ++i) Second(30, i >= 8 ? std::optional<int>(80) : std::nullopt);
    // The QP makes the call bad, so the overall state starts together with it, while the frame
    // rate remains good.
    EXPECT_EQ(1, log.Count("Bad call (any) start: "));
    EXPECT_EQ(1, log.Count("Bad call (qp) start: "));
    EXPECT_EQ(0, log.Count("Bad call (fps) start: "));
    Report();
    // 3 bad out of 10 certain states are 30 %. With 16 samples there are 9 certain ones, and the
    // share is not written.
    EXPECT_EQ(samples == 17 ? 30 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.BadCall.Any")) << samples;
    EXPECT_EQ(samples == 17 ? 0 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.BadCall.FrameRate"));
    EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.BadCall.Qp"));  // only 3 known QP states
  }
}

TEST_F(ReceiveStatisticsReportTest, FrameRateBadPeriodLogsStartAndEnd) {
  // Eight high seconds (known high), then low ones: the eighth low turns
  // the state low, eight high ones later it is high again.
  Create();
  MediaPacketNow(100);
  kiv_test::CapturingLogSink log(rtc::LS_INFO);
  for (int i = 0; i < 8; ++i) Second(30);
  // One second more than the eight needed to turn the state, so the ninth passes with the state
  // already low.
  for (int i = 0; i < 9; ++i) Second(5);
  EXPECT_EQ(1, log.Count("Bad call (fps) start: "));
  const int64_t now_ms = clock_.TimeInMilliseconds();
  // The period began at the report of the eighth low second, and the ninth has moved the clock on
  // by 1000 ms since.
  EXPECT_EQ(1, log.CountExact("Bad call (fps) start: " + std::to_string(now_ms - 1000)));
  for (int i = 0; i < 10; ++i) Second(30);
  EXPECT_EQ(1, log.Count("Bad call (fps) end: "));
  // The swing from 30 to 5 fps and back made the frame rate unsteady: the
  // call stays bad for its variance.
  EXPECT_EQ(1, log.Count("Bad call (variance) start: "));
  EXPECT_EQ(0, log.Count("Bad call (any) end: "));
}

TEST_F(ReceiveStatisticsReportTest, FrameRateShareOfEightHighInTen) {
  Create();
  MediaPacketNow(100);
  // Of these 17 samples the last ten have a known frame rate state. The eighth high second and the
  // first seven low ones are judged high, the last two low, which makes 8 in 10.
  for (int i = 0; i < 8; ++i) Second(30);
  for (int i = 0; i < 9; ++i) Second(5);
  Report();
  // (1 - 0.8) * 100 in double precision is 19.999..., truncated.
  EXPECT_EQ(19, kiv_test::OnlyMetricSample("WebRTC.Video.BadCall.FrameRate"));
  // The variance threshold has had 8 measurements: not known.
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.BadCall.FrameRateVariance"));
}

TEST_F(ReceiveStatisticsReportTest, QualitySamplesCloserThan990MsAreSkipped) {
  Create();
  MediaPacketNow(100);
  kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
  // The wait runs from the creation of the proxy for the first sample. 989 ms are too few, and the
  // single millisecond added below completes the 990.
  clock_.AdvanceTimeMilliseconds(989);
  proxy_->OnIncomingRate(0, 0);
  EXPECT_EQ(0, log.Count("SAMPLE: sample_length: "));
  clock_.AdvanceTimeMilliseconds(1);
  proxy_->OnIncomingRate(0, 0);
  // No frame was rendered and no QP seen, so they read 0 and -1. Neither counts as bad, since a
  // single measurement does not settle a threshold.
  EXPECT_EQ(1, log.Count("SAMPLE: sample_length: 990 fps: 0 fps_bad: 0 qp: -1 qp_bad: 0"));
  // The sample just taken restarts the wait, so a call in the same millisecond adds none.
  proxy_->OnIncomingRate(0, 0);
  EXPECT_EQ(1, log.Count("SAMPLE: sample_length: "));
}

TEST_F(ReceiveStatisticsReportTest, NoQualitySampleBeforeRtp) {
  Create();
  kiv_test::CapturingLogSink log(rtc::LS_VERBOSE);
  // Far longer than the 990 ms between samples, so the lack of RTP is what holds the sample back.
  clock_.AdvanceTimeMilliseconds(5000);
  proxy_->OnIncomingRate(0, 0);
  EXPECT_EQ(0, log.Count("SAMPLE: "));
}

TEST_F(ReceiveStatisticsReportTest, H264NeverSamplesQp) {
  Create();
  MediaPacketNow(100);
  for (int i = 0; i < 20; ++i) {
    // Both codecs come with a high QP of 90. It must reach neither the VP8 average nor the QP
    // threshold.
    proxy_->OnPreDecode(kVideoCodecH264, 90);
    proxy_->OnPreDecode(kVideoCodecUnknown, 90);
    Second(30);
  }
  Report();
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.BadCall.Qp"));
  // The frame rate is known from the eighth of the 20 samples on, which gives 13 certain states,
  // none of them bad: a share of 0, not an absent one.
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.BadCall.Any"));
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.Decoded.Vp8.Qp"));
}

}  // namespace
}  // namespace webrtc
