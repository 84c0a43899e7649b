/*
 * Drives a receive-side statistics collector on a simulated clock and checks its two outputs: the
 * snapshot it returns while running and the histogram samples it writes when destroyed. A test
 * feeds updates, moves the clock by hand, and then either reads a snapshot or destroys the
 * collector and looks a histogram up. The samples land in process-wide metrics, so the fixture
 * clears them before a test and again between runs inside one test. A lookup that gives -1 means
 * that the histogram got no sample. Time stands still unless a test advances it, which is why
 * intervals and rates can be compared exactly.
 */
#include "webrtc/video/receive_statistics_proxy.h"

#include <memory>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "test/support/metric_samples.h"
#include "test/support/recorded_trace_events.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/system_wrappers/include/simulated_clock.h"

namespace webrtc {
namespace {

// The expected texts in StatsText and in the trace event test spell this value out as 456, so a
// change here has to be made there too.
constexpr uint32_t kRemoteSsrc = 456;

// In place before any update looks its trace category up.
const bool kReceiveStatsTraceHooks = kiv_test::InstallTraceRecordingHooks();

using ContentType = ReceiveStatisticsProxy::ContentType;

// Carries no pixel buffer, only a size and a time. The default NTP time of 0 yields no end-to-end
// delay, so tests that leave it out measure rendering alone.
VideoFrame Frame(int width, int height, int64_t ntp_time_ms = 0) {
  VideoFrame frame(nullptr, 0, 0, kVideoRotation_0, width, height);
  frame.set_ntp_time_ms(ntp_time_ms);
  return frame;
}

// The payload is a running total since the start of the stream, not an increment: two updates of
// 4000 and 5000 mean 1000 new bytes.
StreamDataCounters Counters(int64_t first_packet_time_ms, size_t payload_bytes) {
  StreamDataCounters counters;
  counters.first_packet_time_ms = first_packet_time_ms;
  counters.transmitted.payload_bytes = payload_bytes;
  return counters;
}

class ReceiveStatisticsProxyTest : public ::testing::Test {
 protected:
  ReceiveStatisticsProxyTest() {
    metrics::Enable();
    // Drops the samples that proxies of earlier tests wrote on their destruction; a lookup here
    // would otherwise find them.
    metrics::Reset();
    config_.remote_ssrc = kRemoteSsrc;
    proxy_ = std::make_unique<ReceiveStatisticsProxy>(config_, &clock_);
  }

  // Destroys the proxy, which writes its report.
  void Report() { proxy_.reset(); }

  // Starts a fresh run inside one test. The order matters: the old proxy writes its report while
  // it is destroyed, so the metrics are cleared after that and before the new proxy exists. The
  // clock is not set back, so times taken before the call stay in the past or present.
  void Recreate() {
    proxy_.reset();
    metrics::Reset();
    proxy_ = std::make_unique<ReceiveStatisticsProxy>(config_, &clock_);
  }

  // Declared before proxy_ and therefore destroyed after it. The proxy holds a pointer to this
  // clock and still reads it in its destructor to work out the stream's lifetime.
  SimulatedClock clock_{1234567000};
  ReceiveStatisticsProxy::Config config_;
  std::unique_ptr<ReceiveStatisticsProxy> proxy_;
};

TEST_F(ReceiveStatisticsProxyTest, InitialRecord) {
  const VideoReceiveStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(kRemoteSsrc, stats.ssrc);
  EXPECT_EQ("unknown", stats.decoder_implementation_name);
  // The render delay starts at 10, while the payload type and the first-packet time use -1 as
  // their mark for nothing received yet.
  EXPECT_EQ(10, stats.render_delay_ms);
  EXPECT_EQ(-1, stats.current_payload_type);
  EXPECT_EQ(VideoReceiveStreamStats::kUnknownSyncOffset, stats.sync_offset_ms);
  EXPECT_EQ(-1, stats.rtcp_packet_type_counts.first_packet_time_ms);
  EXPECT_FALSE(stats.qp_sum);
  EXPECT_EQ(0u, stats.frames_decoded);
}

TEST_F(ReceiveStatisticsProxyTest, CompleteFramesCountedOncePerMillisecondInTheWindow) {
  // Both frames complete in the same millisecond. The key and delta totals count them separately,
  // but the network rate counts distinct milliseconds and therefore reads 1.
  proxy_->OnFrameCompleted(true, 1000, clock_.TimeInMilliseconds());
  proxy_->OnFrameCompleted(false, 500, clock_.TimeInMilliseconds());
  VideoReceiveStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(1, stats.key_frames);
  EXPECT_EQ(1, stats.delta_frames);
  EXPECT_EQ(1, stats.network_frame_rate);

  Recreate();
  for (int i = 0; i < 30; ++i) {
    clock_.AdvanceTimeMilliseconds(33);
    proxy_->OnFrameCompleted(false, 500, clock_.TimeInMilliseconds());
  }
  // The first of the 30 frames is now 29 * 33 = 957 ms old, so all of them lie inside the window.
  // The next step of 43 ms brings it to exactly 1000.
  EXPECT_EQ(30, proxy_->GetStats().network_frame_rate);
  // A frame exactly 1000 ms old still counts; one more millisecond drops it.
  clock_.AdvanceTimeMilliseconds(1000 - 29 * 33);
  EXPECT_EQ(30, proxy_->GetStats().network_frame_rate);
  clock_.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(29, proxy_->GetStats().network_frame_rate);
  // The newest frame was 44 ms old before this step and is 2044 ms old after it, so the window is
  // empty and the rate falls to 0.
  clock_.AdvanceTimeMilliseconds(2000);
  EXPECT_EQ(0, proxy_->GetStats().network_frame_rate);

  // A frame every millisecond fills the window: 1001 frames from now - 1000
  // to now, whatever came before.
  for (int i = 0; i < 3000; ++i) {
    clock_.AdvanceTimeMilliseconds(1);
    proxy_->OnFrameCompleted(false, 500, clock_.TimeInMilliseconds());
    // The second frame of the same millisecond raises the delta total but not the rate: 3000
    // passes give 6000 frames and at most 1001 distinct times in the window.
    proxy_->OnFrameCompleted(false, 500, clock_.TimeInMilliseconds());
  }
  EXPECT_EQ(1001, proxy_->GetStats().network_frame_rate);
  // The totals know no window: the 30 frames from before the pause are still in them.
  EXPECT_EQ(30 + 6000, proxy_->GetStats().delta_frames);
}

TEST_F(ReceiveStatisticsProxyTest, QpSumRepairs) {
  kiv_test::CapturingLogSink log(rtc::LS_WARNING);
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  // The first QP arrives with the third frame. The frame count restarts at 1 with it, so that the
  // sum of 20 and the count cover the same frames and their quotient is a true average.
  proxy_->OnDecodedFrame(uint8_t{20}, ContentType::kUnspecified);
  VideoReceiveStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(1, log.CountExact("Frames decoded was not 1 when first qp value was received."));
  EXPECT_EQ(1u, stats.frames_decoded);
  EXPECT_EQ(std::optional<uint64_t>(20), stats.qp_sum);

  proxy_->OnDecodedFrame(uint8_t{30}, ContentType::kUnspecified);
  // 20 + 30 over two frames, an average of 25.
  EXPECT_EQ(std::optional<uint64_t>(50), proxy_->GetStats().qp_sum);
  EXPECT_EQ(2u, proxy_->GetStats().frames_decoded);

  // A frame without QP leaves the sum covering fewer frames than the count, so the sum is dropped
  // altogether, while the count goes on from 2 to 3.
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  EXPECT_EQ(1, log.CountExact("QP sum was already set and no QP was given for a frame."));
  EXPECT_FALSE(proxy_->GetStats().qp_sum);
  EXPECT_EQ(3u, proxy_->GetStats().frames_decoded);
}

TEST_F(ReceiveStatisticsProxyTest, DecodedFrameDelayOutsideItsRangeCountsZero) {
  struct Case {
    int64_t delay_ms;
    int32_t average;
  } cases[] = {{-5, 0}, {3600001, 0}, {3600000, 3600000}, {17, 17}};
  // The accepted range ends at 3600000 ms, one hour, inclusive. One millisecond more, or a
  // negative delay, is recorded as 0 rather than clamped to the nearest limit.
  for (const Case& c : cases) {
    proxy_->OnDecodedFrameDelay(c.delay_ms);
    // The resetting snapshot empties the average on each pass, so every case is judged on its
    // single value.
    EXPECT_EQ(c.average, proxy_->GetStatsAndReset().decode_to_render_delay_avg_ms) << c.delay_ms;
  }
}

TEST_F(ReceiveStatisticsProxyTest, ExtendedSnapshotRestartsItsAggregates) {
  // The three frames fall at 0, 20 and 60 ms, which gives the intervals 20 and 40; the last
  // advance follows the last frame and is not measured. The packet times lie 0, 5 and 10 ms before
  // completion, so the assembly delays average 5.
  for (int i = 0; i < 3; ++i) {
    proxy_->OnFrameCompleted(false, 100, clock_.TimeInMilliseconds() - 5 * i);
    proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
    proxy_->OnRenderedFrame(Frame(64, 48));
    clock_.AdvanceTimeMilliseconds(i == 0 ? 20 : 40);
  }
  const VideoReceiveStreamStats first = proxy_->GetStatsAndReset();
  EXPECT_EQ(20, first.complete_frame_interval_min_ms);
  EXPECT_EQ(40, first.complete_frame_interval_max_ms);
  EXPECT_EQ(20, first.decoded_frame_interval_min_ms);
  EXPECT_EQ(40, first.decoded_frame_interval_max_ms);
  EXPECT_EQ(20, first.rendered_frame_interval_min_ms);
  EXPECT_EQ(40, first.rendered_frame_interval_max_ms);
  EXPECT_EQ((0 + 5 + 10) / 3, first.frame_assembly_delay_avg_ms);

  // GetStats leaves what the last extended snapshot wrote.
  EXPECT_EQ(40, proxy_->GetStats().complete_frame_interval_max_ms);
  const VideoReceiveStreamStats second = proxy_->GetStatsAndReset();
  // With no frames since the last reset, minimum and maximum read -1 but the average delay reads
  // 0, so a reader can't tell an empty average from a delay of 0.
  EXPECT_EQ(-1, second.complete_frame_interval_min_ms);
  EXPECT_EQ(-1, second.rendered_frame_interval_max_ms);
  EXPECT_EQ(0, second.frame_assembly_delay_avg_ms);

  // Packet times far in the past or the future: the longest and no delay.
  proxy_->OnFrameCompleted(false, 100, INT64_MIN);
  EXPECT_EQ(INT32_MAX, proxy_->GetStatsAndReset().frame_assembly_delay_avg_ms);
  proxy_->OnFrameCompleted(false, 100, INT64_MAX);
  EXPECT_EQ(0, proxy_->GetStatsAndReset().frame_assembly_delay_avg_ms);
}

TEST_F(ReceiveStatisticsProxyTest, SyncOffsetAndFrequencyOffset) {
  // The report needs 200 samples before it writes an average sync offset. The values 1 to 4 differ
  // so that a mix-up of neighbouring arguments shows in the fields below.
  for (int i = 0; i < 200; ++i) proxy_->OnSyncOffsetUpdated(-40, 1, 2, 3, 4, 90.0);
  const VideoReceiveStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(-40, stats.sync_offset_ms);
  EXPECT_EQ(1, stats.min_a);
  EXPECT_EQ(2, stats.cur_diff);
  EXPECT_EQ(3, stats.buf_a);
  EXPECT_EQ(4, stats.trans_diff);
  Report();
  // The snapshot keeps the sign, -40, while the report averages magnitudes. Offsets of either sign
  // therefore can't cancel out, and -1 stays free to mean too few samples.
  EXPECT_EQ(40, kiv_test::OnlyMetricSample("WebRTC.Video.AVSyncOffsetInMs"));

  // The figure is the rounded distance from 90 kHz: 95.6 and 84.4 are both 5.6 away and give 6,
  // and 90.4 gives 0. Frequencies that are zero, negative, NaN, or 10000 and above give the fixed
  // figure 10000; for 10000.0 the plain distance would have been 9910.
  struct Case {
    double khz;
    int expected;
  } cases[] = {{0.0, 10000},  {-3.0, 10000}, {10000.0, 10000}, {1e300, 10000},
               {90.4, 0},     {95.6, 6},     {84.4, 6},        {std::nan(""), 10000}};
  for (const Case& c : cases) {
    Recreate();
    proxy_->OnSyncOffsetUpdated(0, 0, 0, 0, 0, c.khz);
    // The next value after the 40 s interval closes it.
    clock_.AdvanceTimeMilliseconds(40000);
    // This value's own distance is 0, so a figure above 0 in the histogram comes from the case's
    // value.
    proxy_->OnSyncOffsetUpdated(0, 0, 0, 0, 0, 90.0);
    Report();
    EXPECT_EQ(c.expected, kiv_test::OnlyMetricSample("WebRTC.Video.RtpToNtpFreqOffsetInKhz")) << c.khz;
  }
}

TEST_F(ReceiveStatisticsProxyTest, MostNegativeSyncOffsetDoesNotOverflow) {
  // The magnitude of INT32_MIN is 2147483648, one more than an int32_t holds, and 200 of them add
  // up to about 4.3e11. Both the negation and the sum thus need 64 bits.
  for (int i = 0; i < 200; ++i) proxy_->OnSyncOffsetUpdated(INT32_MIN, 0, 0, 0, 0, 90.0);
  EXPECT_EQ(INT32_MIN, proxy_->GetStats().sync_offset_ms);
  Report();
  EXPECT_EQ(10000, kiv_test::OnlyMetricSample("WebRTC.Video.AVSyncOffsetInMs"));  // clamped by the histogram
}

TEST_F(ReceiveStatisticsProxyTest, EndToEndDelayOnlyForPastNtpTimes) {
  // Taken once for all cases, which works because nothing in this test advances the clock.
  const int64_t now_ntp_ms = clock_.CurrentNtpInMilliseconds();
  struct Case {
    int64_t ntp_time_ms;
    int expected_max;
  } cases[] = {{0, -1}, {-100, -1}, {now_ntp_ms + 50, -1}, {now_ntp_ms - 70, 70}};
  for (const Case& c : cases) {
    Recreate();
    proxy_->OnRenderedFrame(Frame(64, 48, c.ntp_time_ms));
    Report();
    // The maximum is reported from the first sample on, without the 200 samples that the average
    // needs, so one frame is enough here.
    EXPECT_EQ(c.expected_max, kiv_test::OnlyMetricSample("WebRTC.Video.EndToEndDelayMaxInMs")) << c.ntp_time_ms;
    EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.Screenshare.EndToEndDelayMaxInMs"));
  }
  // After a screen-share frame was decoded the delays count as screen share.
  Recreate();
  // Rendering carries no content type of its own; the delay is filed under the type of the last
  // decoded frame, so the decode call has to come first.
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kScreenshare);
  proxy_->OnRenderedFrame(Frame(64, 48, clock_.CurrentNtpInMilliseconds() - 70));
  Report();
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.EndToEndDelayMaxInMs"));
  EXPECT_EQ(70, kiv_test::OnlyMetricSample("WebRTC.Video.Screenshare.EndToEndDelayMaxInMs"));
}

TEST_F(ReceiveStatisticsProxyTest, InterFrameDelaysByContentType) {
  // One frame has no predecessor and so gives no interval.
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  Report();
  EXPECT_EQ(-1, kiv_test::OnlyMetricSample("WebRTC.Video.InterframeDelayMaxInMs"));

  Recreate();
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  clock_.AdvanceTimeMilliseconds(30);
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  clock_.AdvanceTimeMilliseconds(50);
  // The 50 ms before this frame span the change of content type. They are not filed as an interval
  // of the earlier type, whose maximum stays 30.
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kScreenshare);
  clock_.AdvanceTimeMilliseconds(60);
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kScreenshare);
  Report();
  EXPECT_EQ(30, kiv_test::OnlyMetricSample("WebRTC.Video.InterframeDelayMaxInMs"));
  EXPECT_EQ(60, kiv_test::OnlyMetricSample("WebRTC.Video.Screenshare.InterframeDelayMaxInMs"));

  // 900 once and 36 otherwise over 200 intervals: maximum 900, average 40.
  Recreate();
  // 200 intervals need 201 frames; this one only sets the starting time. The average is (199 * 36
  // + 900) / 200 = 40.32, truncated to 40.
  proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  for (int i = 0; i < 200; ++i) {
    clock_.AdvanceTimeMilliseconds(i == 100 ? 900 : 36);
    proxy_->OnDecodedFrame(std::nullopt, ContentType::kUnspecified);
  }
  Report();
  EXPECT_EQ(900, kiv_test::OnlyMetricSample("WebRTC.Video.InterframeDelayMaxInMs"));
  EXPECT_EQ(40, kiv_test::OnlyMetricSample("WebRTC.Video.InterframeDelayInMs"));
}

TEST_F(ReceiveStatisticsProxyTest, DataCountersGoingDownStoredButNotCounted) {
  proxy_->DataCountersUpdated(Counters(clock_.TimeInMilliseconds(), 10000), kRemoteSsrc);
  clock_.AdvanceTimeMilliseconds(1000);
  // 10000 bytes over the tracker's 1000 ms span.
  EXPECT_EQ(80000, proxy_->GetStats().total_bitrate_bps);
  // The total falls from 10000 to 4000. The snapshot shows the new total as it came, but the drop
  // adds nothing to the rate, neither a negative amount nor a wrapped one.
  proxy_->DataCountersUpdated(Counters(clock_.TimeInMilliseconds(), 4000), kRemoteSsrc);
  VideoReceiveStreamStats stats = proxy_->GetStats();
  EXPECT_EQ(4000u, stats.rtp_stats.transmitted.payload_bytes);
  clock_.AdvanceTimeMilliseconds(1000);
  EXPECT_EQ(0, proxy_->GetStats().total_bitrate_bps);
  // Growing again counts from the stored total; another SSRC is ignored.
  proxy_->DataCountersUpdated(Counters(clock_.TimeInMilliseconds(), 5000), kRemoteSsrc);
  proxy_->DataCountersUpdated(Counters(clock_.TimeInMilliseconds(), 99999), 1);
  clock_.AdvanceTimeMilliseconds(1000);
  // 5000 - 4000 = 1000 bytes in one second make 8000 bps. Growth measured from the earlier peak of
  // 10000 would give 0, and the foreign total of 99999 far more.
  EXPECT_EQ(8000, proxy_->GetStats().total_bitrate_bps);
}

TEST_F(ReceiveStatisticsProxyTest, ReportsOnlyForTheStreamsSsrc) {
  RtcpStatistics rtcp;
  rtcp.cumulative_lost = 7;
  RtcpPacketTypeCounter packets;
  packets.nack_packets = 3;
  // The foreign reports come first, while the fields still hold their initial values, so that one
  // wrongly let through would show.
  proxy_->StatisticsUpdated(rtcp, kRemoteSsrc + 1);
  proxy_->CNameChanged("other", kRemoteSsrc + 1);
  proxy_->RtcpPacketTypesCounterUpdated(kRemoteSsrc + 1, packets);
  EXPECT_EQ(0u, proxy_->GetStats().rtcp_stats.cumulative_lost);
  EXPECT_EQ("", proxy_->GetStats().c_name);
  EXPECT_EQ(0u, proxy_->GetStats().rtcp_packet_type_counts.nack_packets);
  proxy_->StatisticsUpdated(rtcp, kRemoteSsrc);
  proxy_->CNameChanged("peer", kRemoteSsrc);
  proxy_->RtcpPacketTypesCounterUpdated(kRemoteSsrc, packets);
  EXPECT_EQ(7u, proxy_->GetStats().rtcp_stats.cumulative_lost);
  EXPECT_EQ("peer", proxy_->GetStats().c_name);
  EXPECT_EQ(3u, proxy_->GetStats().rtcp_packet_type_counts.nack_packets);
}

// One rendered frame is too little for a render rate.
TEST_F(ReceiveStatisticsProxyTest, StatsText) {
  proxy_->OnRenderedFrame(Frame(640, 360));
  proxy_->OnSyncOffsetUpdated(-12, 0, 0, 0, 0, 90.0);
  // The text is compared whole: adding, renaming or reordering a field changes this expectation.
  // The 99 is just the time handed to ToString and is independent of the clock.
  EXPECT_EQ(
      "VideoReceiveStream stats: 99, {ssrc: 456, total_bps: 0, width: 640, height: 360, key: 0, "
      "delta: 0, network_fps: 0, decode_fps: 0, render_fps: 0, decode_ms: 0, max_decode_ms: 0, "
      "cur_delay_ms: 0, targ_delay_ms: 0, jb_delay_ms: 0, min_playout_delay_ms: 0, min_A: 0, "
      "cur_diff: 0, buf_A: 0, trans_diff: 0, discarded: 0, sync_offset_ms: -12, cum_loss: 0, "
      "max_ext_seq: 0, nack: 0, fir: 0, pli: 0}",
      proxy_->GetStats().ToString(99));
}

// The updates with a trace point offer it as an instant event with the
// named value and the stream's SSRC; other SSRCs' reports add none.
TEST_F(ReceiveStatisticsProxyTest, UpdatesAreOfferedAsStatsTraceEvents) {
  // Stops the test at once if the hooks were not installed, since the list of events below would
  // then say nothing about the proxy.
  ASSERT_TRUE(kReceiveStatsTraceHooks);
  kiv_test::RecordedTraceEvents events;
  TimingFigures figures;
  // Each figure differs from the others, so a value traced under the wrong name is noticed. The -1
  // further down shows that the sign survives.
  figures.decode_ms = 5;
  figures.max_decode_ms = 9;
  figures.current_delay_ms = 40;
  figures.target_delay_ms = 35;
  figures.jitter_buffer_ms = 20;
  figures.min_playout_delay_ms = 3;
  figures.render_delay_ms = -1;
  proxy_->OnFrameBufferTimings(figures);
  RtcpStatistics rtcp;
  // Above INT32_MAX, which is 2147483647, so the event has to carry it as unsigned to show the
  // right number.
  rtcp.cumulative_lost = 3000000000u;
  proxy_->StatisticsUpdated(rtcp, kRemoteSsrc);
  proxy_->StatisticsUpdated(rtcp, kRemoteSsrc + 1);
  proxy_->OnRenderedFrame(Frame(640, 360));

  // The events stand in the order of the calls. The minimum playout delay of 3 is set above but
  // has no event, and the report for the other SSRC leaves no second PacketsLost entry.
  const std::vector<std::string> expected = {
      "I webrtc_stats WebRTC.Video.DecodeTimeInMs decode_ms:i=5 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.MaxDecodeTimeInMs max_decode_ms:i=9 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.CurrentDelayInMs current_delay_ms:i=40 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.TargetDelayInMs target_delay_ms:i=35 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.JitterBufferDelayInMs jitter_buffer_ms:i=20 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.RenderDelayInMs render_delay_ms:i=-1 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.PacketsLost packets_lost:u=3000000000 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.ReceivedWidthInPixels width:i=640 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.ReceivedHeightInPixels height:i=360 ssrc:u=456",
      "I webrtc_stats WebRTC.Video.OnRenderedFrame ssrc:u=456"};
  EXPECT_EQ(expected, events.Texts());
}

}  // namespace
}  // namespace webrtc
