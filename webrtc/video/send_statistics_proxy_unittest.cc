/*
 * Drives a SendStatisticsProxy with a simulated clock and checks its output along two paths: the
 * snapshots of GetStats, and the histogram samples written when a reporting period ends. A period
 * ends when the proxy is destroyed or its content type changes, so a test feeds callbacks, ends
 * the period and then reads the metrics. Histograms outlive a proxy, so they are cleared before a
 * test and again where one test runs several proxies. A figure with too little data is expected to
 * read as -1, which is why many inputs sit right at a minimum sample count or duration.
 */
#include "webrtc/video/send_statistics_proxy.h"

#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/metric_samples.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// The values 17 and 18 also appear as plain text in the expected strings of StatsText and of the
// trace event test, so a change here must be made there too.
constexpr uint32_t kSsrc1 = 17;
constexpr uint32_t kSsrc2 = 18;
constexpr uint32_t kSsrc3 = 19;
constexpr uint32_t kRtxSsrc = 27;

// In place before any update looks its trace category up.
const bool kSendStatsTraceHooks = kiv_test::InstallTraceRecordingHooks();

using ContentType = SendStatisticsProxy::ContentType;
using EncodedImageInfo = SendStatisticsProxy::EncodedImageInfo;
using CodecInfo = SendStatisticsProxy::CodecInfo;

// Config changes must come before Create, which hands config_ to the proxy. After Report the
// pointer is null, so no callback may follow until Create has run again.
class SendStatisticsProxyTest : public ::testing::Test {
 protected:
  // Two media SSRCs give simulcast indices 0 and 1. Tests that need another layer count or RTX
  // overwrite the config before Create.
  SendStatisticsProxyTest() {
    metrics::Enable();
    metrics::Reset();
    config_.rtp.ssrcs = {kSsrc1, kSsrc2};
    config_.payload_name = "VP8";
  }

  void Create(ContentType content_type = ContentType::kRealtimeVideo) {
    proxy_ = std::make_unique<SendStatisticsProxy>(&clock_, config_, content_type);
  }
  // Destroying the proxy is what makes it write its histograms, so metrics are read after this
  // call.
  void Report() { proxy_.reset(); }

  // A qp of -1 means the image carries no QP, and it adds nothing to the QP sum. Calls with the
  // same timestamp and different indices are layers of one picture.
  void Encoded(int simulcast_idx, uint32_t timestamp, int width, int height, int qp = -1,
               VideoCodecType codec = kVideoCodecVP8) {
    EncodedImageInfo image;
    image.encoded_width = width;
    image.encoded_height = height;
    image.timestamp = timestamp;
    image.qp = qp;
    CodecInfo info;
    info.codec_type = codec;
    info.simulcast_idx = simulcast_idx;
    proxy_->OnSendEncodedImage(image, &info);
  }

  // payload_bytes is the running total of the SSRC and not an increment, so callers keep their own
  // sum and pass it in full each time.
  StreamDataCounters Sent(size_t payload_bytes) {
    StreamDataCounters counters;
    counters.first_packet_time_ms = clock_.TimeInMilliseconds();
    counters.transmitted.payload_bytes = payload_bytes;
    return counters;
  }

  // The start time is in microseconds and is not zero, which matters because interval tracking
  // takes a last time of 0 to mean that no event has happened yet. The clock is declared before
  // proxy_, so it is destroyed after it and is still there when the proxy reports from its
  // destructor.
  SimulatedClock clock_{1234567000};
  SendStatisticsProxy::Config config_;
  std::unique_ptr<SendStatisticsProxy> proxy_;
};

TEST_F(SendStatisticsProxyTest, SubstreamWithoutImageForFiveSecondsHasNoSize) {
  Create();
  Encoded(0, 90, 640, 360);
  Encoded(1, 90, 320, 180);
  proxy_->Notify(500000, 20000, kSsrc1);
  clock_.AdvanceTimeMilliseconds(4999);
  // Only the second layer gets a fresh image, so the two substreams age apart from here on.
  Encoded(1, 180, 320, 180);
  VideoSendStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(640, stats.substreams[kSsrc1].width);
  // The first layer's image is now exactly 5000 ms old and its size drops to 0, while the second
  // layer's is 1 ms old and keeps its size. The bitrates from Notify do not expire with the size.
  clock_.AdvanceTimeMilliseconds(1);
  stats = proxy_->GetStats();
  EXPECT_EQ(0, stats.substreams[kSsrc1].width);
  EXPECT_EQ(0, stats.substreams[kSsrc1].height);
  EXPECT_EQ(500000, stats.substreams[kSsrc1].total_bitrate_bps);
  EXPECT_EQ(20000, stats.substreams[kSsrc1].retransmit_bitrate_bps);
  EXPECT_EQ(320, stats.substreams[kSsrc2].width);
  // This counts images and not pictures: two layers at the start plus one later image make 3.
  EXPECT_EQ(3u, stats.frames_encoded);
}

TEST_F(SendStatisticsProxyTest, SimulcastLayersOfOnePictureCountOnceAtTheLargestSize) {
  Create();
  // 201 pictures of two layers: the first is counted when the second
  // starts, so 200 sent frames; each at the larger layer's size.
  for (uint32_t picture = 1; picture <= 201; ++picture) {
    // The shared timestamp ties both layers to one picture. The smaller layer comes first, so the
    // size recorded for the picture has to grow when the larger one arrives.
    Encoded(1, picture * 3000, 320, 180);
    Encoded(0, picture * 3000, 640, 360);
    clock_.AdvanceTimeMilliseconds(33);
  }
  Report();
  EXPECT_EQ(640, kiv_test::OnlyMetricSample("WebRTC.Video.SentWidthInPixels"));
  EXPECT_EQ(360, kiv_test::OnlyMetricSample("WebRTC.Video.SentHeightInPixels"));

  // With 200 pictures only 199 were counted: no size lines.
  metrics::Reset();
  Create();
  for (uint32_t picture = 1; picture <= 200; ++picture) Encoded(0, picture * 3000, 640, 360);
  Report();
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.SentWidthInPixels"));
}

TEST_F(SendStatisticsProxyTest, ImageOutsideTheSimulcastRange) {
  Create();
  kiv_test::CapturingLogSink log(rtc::LS_ERROR);
  CodecInfo info;
  // With two SSRCs the valid indices are 0 and 1, so 2 is the first one out of range.
  info.simulcast_idx = 2;
  info.codec_name = "kiv-vp8";
  proxy_->OnSendEncodedImage(EncodedImageInfo(), &info);
  EXPECT_EQ(1, log.CountExact("Encoded image outside simulcast range (2 >= 2)."));
  const VideoSendStreamStats stats = proxy_->GetStats();
  // The frame count and the encoder name are updated even though the image belongs to no
  // substream. Only the per-substream part is skipped.
  EXPECT_EQ(1u, stats.frames_encoded);
  EXPECT_EQ("kiv-vp8", stats.encoder_name);
  EXPECT_TRUE(stats.substreams.empty());
}

// A substream entry appears with the first accepted update for its SSRC. Of the three updates only
// the RTX one is accepted, so the map holds one entry and the media SSRCs, which got no update,
// are absent.
TEST_F(SendStatisticsProxyTest, CallbacksForUnknownSsrcsAreIgnored) {
  config_.rtp.rtx_ssrcs = {kRtxSsrc};
  config_.rtp.flexfec_ssrc = 99;
  Create();
  proxy_->Notify(1, 1, 12345);
  proxy_->Notify(1, 1, 99);  // FlexFEC off: not a substream
  proxy_->Notify(1, 1, kRtxSsrc);
  const VideoSendStreamStats stats = proxy_->GetStats();
  ASSERT_EQ(1u, stats.substreams.size());
  EXPECT_TRUE(stats.substreams.at(kRtxSsrc).is_rtx);
}

// With several VP8 layers each gets a key ending in its index, while a single layer uses the plain
// key. Layer n is fed QP 20 + n, so an average landing under the wrong key shows up as a wrong
// number.
TEST_F(SendStatisticsProxyTest, QpKeysByCodecAndLayers) {
  struct Case {
    std::vector<uint32_t> ssrcs;
    VideoCodecType codec;
    std::vector<std::string> names;
    std::vector<int> averages;
  } cases[] = {
      {{kSsrc1, kSsrc2, kSsrc3},
       kVideoCodecVP8,
       {"WebRTC.Video.Encoded.Qp.Vp8.S0", "WebRTC.Video.Encoded.Qp.Vp8.S1",
        "WebRTC.Video.Encoded.Qp.Vp8.S2"},
       {20, 21, 22}},
      {{kSsrc1}, kVideoCodecVP8, {"WebRTC.Video.Encoded.Qp.Vp8"}, {20}},
      // H.264 images all go to the first SSRC, under one key: QP 20 and 21
      // average (8200 + 200) / 400 = 21.
      {{kSsrc1, kSsrc2}, kVideoCodecH264, {"WebRTC.Video.Encoded.Qp.H264"}, {21}},
  };
  for (const Case& c : cases) {
    metrics::Reset();
    config_.rtp.ssrcs = c.ssrcs;
    Create();
    // 200 images per layer is exactly the minimum for an average. One fewer and the VP8 keys would
    // read -1.
    for (int i = 0; i < 200; ++i) {
      for (size_t layer = 0; layer < c.ssrcs.size(); ++layer)
        Encoded(static_cast<int>(layer), i + 1, 64, 48, static_cast<int>(20 + layer), c.codec);
    }
    Report();
    for (size_t n = 0; n < c.names.size(); ++n)
      EXPECT_EQ(c.averages[n], kiv_test::OnlyMetricSample(c.names[n])) << c.names[n];
    EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.Encoded.Qp.Vp8.S3"));
  }
}

// Index 3 is a valid substream with four SSRCs but has no histogram of its own. The warning comes
// from the report and not from the 200 images, so it appears once.
TEST_F(SendStatisticsProxyTest, UnknownVp8SpatialKeyLogsOncePerReport) {
  config_.rtp.ssrcs = {1, 2, 3, 4};
  Create();
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  // The average must be available for the report to get as far as the warning, hence the full 200
  // samples.
  for (int i = 0; i < 200; ++i) Encoded(3, i + 1, 64, 48, 30);
  Report();
  EXPECT_EQ(1, log.CountExact("QP stats not recorded for VP8 spatial idx 3"));
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.Encoded.Qp.Vp8"));
}

TEST_F(SendStatisticsProxyTest, QpSumAddsEveryQp) {
  Create();
  // The sum is unset, rather than 0, until the first image with a QP arrives.
  EXPECT_FALSE(proxy_->GetStats().qp_sum);
  Encoded(0, 1, 64, 48, 20);
  Encoded(0, 2, 64, 48, -1);
  Encoded(0, 3, 64, 48, 22);
  // 20 + 22 = 42; the image with QP -1 in between is left out.
  EXPECT_EQ(std::optional<uint64_t>(42), proxy_->GetStats().qp_sum);
}

TEST_F(SendStatisticsProxyTest, TargetRatePausesAreBookedAtTheNextChange) {
  Create();
  // The pause figures are reported only if RTP counters have arrived, and their run time is
  // counted from the first of them.
  proxy_->DataCountersUpdated(Sent(100), kSsrc1);
  proxy_->OnSetEncoderTargetRate(0);  // before any rate: nothing
  EXPECT_EQ(0, proxy_->GetStats().target_bps);
  proxy_->OnSetEncoderTargetRate(300000);
  clock_.AdvanceTimeMilliseconds(4000);
  proxy_->OnSetEncoderTargetRate(0);
  clock_.AdvanceTimeMilliseconds(2000);
  proxy_->OnSetEncoderTargetRate(300000);
  EXPECT_EQ(300000, proxy_->GetStats().target_bps);
  // These 4000 ms bring the run time to 4000 + 2000 + 4000 = 10000 ms, just enough for the pause
  // event count. No rate change follows, so they are not booked for the paused share.
  clock_.AdvanceTimeMilliseconds(4000);
  Report();
  // 2000 of 6000 ms booked: too short for the share; one event.
  EXPECT_EQ(1, kiv_test::OnlyMetricSample("WebRTC.Video.NumberOfPauseEvents"));
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.PausedTimeInPercent"));

  metrics::Reset();
  Create();
  proxy_->DataCountersUpdated(Sent(100), kSsrc1);
  proxy_->OnSetEncoderTargetRate(300000);
  clock_.AdvanceTimeMilliseconds(7500);
  proxy_->OnSetEncoderTargetRate(0);
  clock_.AdvanceTimeMilliseconds(2500);
  // This change books the 2500 ms pause. Together with the 7500 ms before it that makes the
  // required 10000 ms, and 2500 / 10000 is 25 percent.
  proxy_->OnSetEncoderTargetRate(300000);
  Report();
  EXPECT_EQ(25, kiv_test::OnlyMetricSample("WebRTC.Video.PausedTimeInPercent"));
}

TEST_F(SendStatisticsProxyTest, ContentTypeChangeEndsThePeriod) {
  Create();
  proxy_->DataCountersUpdated(Sent(100), kSsrc1);
  RtcpPacketTypeCounter packets;
  packets.nack_packets = 60;
  proxy_->RtcpPacketTypesCounterUpdated(kSsrc1, packets);
  proxy_->SetAdaptationStats({0, 0}, {0, 0});
  // 200 frames 300 ms apart meet the sample minimum and last 60 seconds, so a count and its rate
  // per minute are equal: 60 NACK packets give 60, and one quality change gives 1.
  for (int i = 0; i < 200; ++i) {
    proxy_->OnIncomingFrame(640, 360);
    clock_.AdvanceTimeMilliseconds(300);
  }
  proxy_->OnQualityAdaptationChanged({0, 0}, {1, 0});
  proxy_->OnEncoderReconfigured(ContentType::kScreen, 1000000);
  // The real-time period is reported in full when it ends.
  EXPECT_EQ(640, kiv_test::OnlyMetricSample("WebRTC.Video.InputWidthInPixels"));
  EXPECT_EQ(60, kiv_test::OnlyMetricSample("WebRTC.Video.NackPacketsReceivedPerMinute"));
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.NumberOfPauseEvents"));
  EXPECT_EQ(1, kiv_test::OnlyMetricSample("WebRTC.Video.AdaptChangesPerMinute.Quality"));
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.AdaptChangesPerMinute.Cpu"));
  EXPECT_EQ(1000000, proxy_->GetStats().preferred_media_bitrate_bps);

  // Nine seconds of screen share: sizes, but no adaptation, RTCP or pause
  // lines.
  packets.nack_packets = 75;
  proxy_->RtcpPacketTypesCounterUpdated(kSsrc1, packets);
  proxy_->DataCountersUpdated(Sent(200), kSsrc1);
  // 200 frames 45 ms apart are enough for the size averages but last only 9000 ms, under the 10
  // seconds that the adaptation, RTCP and pause figures need.
  for (int i = 0; i < 200; ++i) {
    proxy_->OnIncomingFrame(1280, 720);
    clock_.AdvanceTimeMilliseconds(45);
  }
  Report();
  EXPECT_EQ(1280, kiv_test::OnlyMetricSample("WebRTC.Video.Screenshare.InputWidthInPixels"));
  // Still the one sample from the first period: the second period writes under its own prefix.
  EXPECT_EQ(1, metrics::NumSamples("WebRTC.Video.InputWidthInPixels"));
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.Screenshare.NackPacketsReceivedPerMinute"));
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.Screenshare.NumberOfPauseEvents"));
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.Screenshare.AdaptChangesPerMinute.Quality"));
  // The lifetime spans both periods: 60 + 9 seconds.
  EXPECT_EQ(69, kiv_test::OnlyMetricSample("WebRTC.Video.SendStreamLifetimeInSeconds"));
  EXPECT_EQ(1, kiv_test::OnlyMetricSample("WebRTC.Video.Encoder.CodecType"));
}

TEST_F(SendStatisticsProxyTest, NewPeriodMeasuresBytesFromItsStart) {
  Create();
  size_t bytes = 0;
  // bytes is captured by reference, so the total keeps growing from one call to the next, as a
  // real stream's counters would. 10000 bytes per second is 10000 / 125 = 80 kbps.
  auto send_for = [&](int ms) {
    for (int t = 0; t < ms; t += 100) {
      bytes += 1000;  // 10000 bytes per second
      proxy_->DataCountersUpdated(Sent(bytes), kSsrc1);
      clock_.AdvanceTimeMilliseconds(100);
    }
  };
  send_for(20000);
  proxy_->OnEncoderReconfigured(ContentType::kScreen, 0);
  EXPECT_EQ(80, kiv_test::OnlyMetricSample("WebRTC.Video.BitrateSentInKbps"));
  // The screen-share period starts from the 200000 bytes already sent: no
  // spike of the whole stream's bytes in its first interval.
  send_for(20000);
  // Repeats the last total at the final clock time, so time moves on without adding bytes.
  proxy_->DataCountersUpdated(Sent(bytes), kSsrc1);
  Report();
  const std::map<int, int> screen = metrics::Samples("WebRTC.Video.Screenshare.BitrateSentInKbps");
  // Must be an ASSERT: the next line dereferences begin(), which is not allowed on an empty map.
  ASSERT_EQ(1u, screen.size());
  EXPECT_EQ(80, screen.begin()->first);
}

// The true mean is 640.75. Cutting it off would give 640, while adding half the count first gives
// (128150 + 100) / 200 = 641.
TEST_F(SendStatisticsProxyTest, InputSizeAveragesRound) {
  Create();
  // 200 widths summing to 128150: 150 of 641 and 50 of 640 = 128150.
  for (int i = 0; i < 200; ++i) proxy_->OnIncomingFrame(i < 150 ? 641 : 640, 360);
  Report();
  EXPECT_EQ(641, kiv_test::OnlyMetricSample("WebRTC.Video.InputWidthInPixels"));
}

// Three key frames in 200 images are 3 x 1000 / 200 = 15 permille. The images arrive without codec
// info, which the proxy accepts, and all 200 count at once, including the last, unlike the sent
// sizes that wait for the next picture.
TEST_F(SendStatisticsProxyTest, KeyFrameShareInPermille) {
  Create();
  for (int i = 0; i < 200; ++i) {
    EncodedImageInfo image;
    image.timestamp = i + 1;
    image.key_frame = i % 70 == 0;  // 0, 70, 140
    proxy_->OnSendEncodedImage(image, nullptr);
  }
  Report();
  EXPECT_EQ(15, kiv_test::OnlyMetricSample("WebRTC.Video.KeyFramesSentInPermille"));
}

TEST_F(SendStatisticsProxyTest, PeriodicFiguresNeedTheirIntervalCounts) {
  // Six 2 s intervals of input frames are enough for the frame rate; the
  // bitrate needs seven.
  for (int intervals : {6, 7}) {
    metrics::Reset();
    config_.rtp.rtx_ssrcs = {kRtxSsrc};
    Create();
    size_t bytes = 0;
    // 20 steps of 100 ms make one 2 s interval, with 10 frames and 10000 bytes per second.
    for (int i = 0; i < intervals * 20; ++i) {
      proxy_->OnIncomingFrame(64, 48);
      bytes += 1000;
      proxy_->DataCountersUpdated(Sent(bytes), kSsrc1);
      clock_.AdvanceTimeMilliseconds(100);
    }
    // The next sample closes the last interval.
    clock_.AdvanceTimeMilliseconds(1);
    proxy_->OnIncomingFrame(64, 48);
    proxy_->DataCountersUpdated(Sent(bytes), kSsrc1);
    Report();
    EXPECT_EQ(10, kiv_test::OnlyMetricSample("WebRTC.Video.InputFramesPerSecond")) << intervals;
    EXPECT_EQ(intervals == 7 ? 80 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.BitrateSentInKbps"));
    // RTX configured, never used.
    EXPECT_EQ(intervals == 7 ? 0 : -1, kiv_test::OnlyMetricSample("WebRTC.Video.RtxBitrateSentInKbps"));
  }
}

// Six seconds of RTX span about three intervals, fewer than the seven a bitrate needs. As the
// total has enough, RTX is reported as 0 and not left out.
TEST_F(SendStatisticsProxyTest, RtxWithFewIntervalsReportsZero) {
  // 40 s of media (20 intervals of 2 s), RTX only in the last 6 s.
  config_.rtp.rtx_ssrcs = {kRtxSsrc};
  Create();
  size_t media_bytes = 0;
  size_t rtx_bytes = 0;
  for (int t = 0; t <= 40000; t += 100) {
    media_bytes += 1000;
    proxy_->DataCountersUpdated(Sent(media_bytes), kSsrc1);
    // RTX keeps its own running total under its own SSRC, at 5000 bytes per second while it lasts.
    if (t >= 34000) {
      rtx_bytes += 500;
      proxy_->DataCountersUpdated(Sent(rtx_bytes), kRtxSsrc);
    }
    clock_.AdvanceTimeMilliseconds(100);
  }
  Report();
  // The total counts the RTX bytes too; the media share does not.
  EXPECT_LT(80, kiv_test::OnlyMetricSample("WebRTC.Video.BitrateSentInKbps"));
  EXPECT_EQ(80, kiv_test::OnlyMetricSample("WebRTC.Video.MediaBitrateSentInKbps"));
  EXPECT_EQ(0, kiv_test::OnlyMetricSample("WebRTC.Video.RtxBitrateSentInKbps"));
}

// The media share is the transmitted payload less the retransmitted and
// the FEC payload, as the counters give them, with no floor: counters that
// booked 30 kB of retransmissions before their transmissions still measure
// the media rate from the changes of the difference.
TEST_F(SendStatisticsProxyTest, MediaBitrateIsThePayloadLessRetransmissionsAndFec) {
  Create();
  StreamDataCounters counters;
  counters.first_packet_time_ms = clock_.TimeInMilliseconds();
  counters.retransmitted.payload_bytes = 30000;
  for (int t = 0; t <= 40000; t += 100) {
    // The first difference is 1100 - 30000 - 100 = -29000 bytes, and each later step raises it by
    // 1000. That is 10000 bytes per second, or 80 kbps, whatever the starting value.
    counters.transmitted.payload_bytes += 1100;
    counters.fec.payload_bytes += 100;
    proxy_->DataCountersUpdated(counters, kSsrc1);
    clock_.AdvanceTimeMilliseconds(100);
  }
  Report();
  EXPECT_EQ(80, kiv_test::OnlyMetricSample("WebRTC.Video.MediaBitrateSentInKbps"));
}

TEST_F(SendStatisticsProxyTest, ExtendedSnapshotRestartsItsIntervals) {
  Create();
  // The first frame only sets the starting time. Intervals begin with the second, so three frames
  // give two of them, 30 and 50 ms.
  proxy_->OnIncomingFrame(64, 48);
  clock_.AdvanceTimeMilliseconds(30);
  proxy_->OnIncomingFrame(64, 48);
  clock_.AdvanceTimeMilliseconds(50);
  proxy_->OnIncomingFrame(64, 48);
  proxy_->OnEncodeTimeMeasured(7, 40);
  proxy_->OnEncodeTimeMeasured(9, 45);
  VideoSendStreamStats stats = proxy_->GetStatsAndReset();
  EXPECT_EQ(30, stats.input_interval_min_ms);
  EXPECT_EQ(50, stats.input_interval_max_ms);
  EXPECT_EQ(7, stats.encode_time_min_ms);
  EXPECT_EQ(9, stats.encode_time_max_ms);
  EXPECT_EQ(8, stats.encode_ms);  // 0.5 x 7 + 0.5 x 9
  EXPECT_EQ(45, stats.encode_usage_perc);
  // GetStats repeats what the last GetStatsAndReset worked out. The second reset then covers a
  // span without frames, and its maximum reads -1.
  EXPECT_EQ(50, proxy_->GetStats().input_interval_max_ms);
  stats = proxy_->GetStatsAndReset();
  EXPECT_EQ(-1, stats.input_interval_max_ms);
}

TEST_F(SendStatisticsProxyTest, StatsText) {
  Create();
  Encoded(0, 1, 640, 360);
  proxy_->Notify(400000, 100000, kSsrc1);
  // The media rate of 200000 is the base for the ratios in the text: 200000 / 400000 is the 0.5
  // media share, 100000 / 400000 the 0.25 retransmit share.
  proxy_->OnEncoderStatsUpdate(30, 200000);
  // The whole string is compared, so a changed key, order or spacing in ToString has to be
  // repeated here. The 5 is the argument passed to ToString.
  EXPECT_EQ(
      "VideoSendStream stats: 5, {input_fps: 0, encode_fps: 30, encode_ms: 0, "
      "encode_usage_perc: 0, target_bps: 0, media_bps: 200000, preferred_media_bitrate_bps: 0, "
      "suspended: false, bw_adapted: false} {ssrc: 17, width: 640, height: 360, key: 0, "
      "delta: 0, total_bps: 400000, retransmit_bps: 100000, avg_delay_ms: 0, max_delay_ms: 0, "
      "cum_loss: 0, max_ext_seq: 0, nack: 0, fir: 0, pli: 0, media_in_total_perc: 0.5, "
      "retransmit_in_total_perc: 0.25, rs_in_media_perc: 0.5, nack_in_meida_perc: 0.5}",
      proxy_->GetStats().ToString(5));
}

// The updates with a trace point offer it as an instant event: the named
// value, then the SSRC it concerns (the first media SSRC for stream-wide
// figures); callbacks for unknown SSRCs add none.
TEST_F(SendStatisticsProxyTest, UpdatesAreOfferedAsStatsTraceEvents) {
  // Without the hooks no event would be recorded, so the test stops here instead of failing on an
  // empty list.
  ASSERT_TRUE(kSendStatsTraceHooks);
  Create();
  kiv_test::RecordedTraceEvents events;
  proxy_->OnEncoderStatsUpdate(30, 500000);
  proxy_->OnEncodeTimeMeasured(12, 45);
  Encoded(1, 9000, 320, 180);
  RtcpPacketTypeCounter packet_types;
  packet_types.fir_packets = 1;
  packet_types.nack_packets = 7;
  packet_types.pli_packets = 2;
  proxy_->RtcpPacketTypesCounterUpdated(kSsrc2, packet_types);
  // kSsrc3 is not in the config, so this call must leave no trace in the expected list.
  proxy_->RtcpPacketTypesCounterUpdated(kSsrc3, packet_types);
  RtcpStatistics rtcp;
  rtcp.cumulative_lost = 11;
  proxy_->StatisticsUpdated(rtcp, kSsrc1);
  StreamDataCounters counters = Sent(1000);
  counters.transmitted.packets = 4;
  proxy_->DataCountersUpdated(counters, kSsrc1);
  proxy_->OnCpuAdaptationChanged({1, 0}, {-1, -1});

  // The comparison covers order as well as content, so the entries follow the calls above one by
  // one.
  const std::vector<std::string> expected = {
      "I webrtc_stats WebRTC.Video.FrameRateSent frame_rate:u=30 ssrc:u=17",
      "I webrtc_stats WebRTC.Video.EncodeTimeInMs encode_time_ms:i=12 ssrc:u=17",
      "I webrtc_stats WebRTC.Video.EncodeUsagePercent encode_usage_percent:i=45 ssrc:u=17",
      "I webrtc_stats WebRTC.Video.SentWidthInPixels frame_width:u=320 ssrc:u=18",
      "I webrtc_stats WebRTC.Video.SentHeightInPixels frame_height:u=180 ssrc:u=18",
      "I webrtc_stats WebRTC.Video.FirPacketsReceived fir_packets_received:u=1 ssrc:u=18",
      "I webrtc_stats WebRTC.Video.NackPacketsReceived nack_packets_received:u=7 ssrc:u=18",
      "I webrtc_stats WebRTC.Video.PliPacketsReceived pli_packets_received:u=2 ssrc:u=18",
      "I webrtc_stats WebRTC.Video.SentPacketsLost packets_lost:u=11 ssrc:u=17",
      "I webrtc_stats WebRTC.Video.SentPackets packets_sent:u=4 ssrc:u=17",
      "I webrtc_stats WebRTC.Video.CpuAdaptationChanges"};
  EXPECT_EQ(expected, events.Texts());
}

}  // namespace
}  // namespace webrtc
