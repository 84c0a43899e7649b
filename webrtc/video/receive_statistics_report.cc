// The end-of-stream report of a video receive stream's statistics.

#include <cmath>
#include <sstream>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/video/receive_statistics_proxy.h"

namespace webrtc {
namespace {

// Fewer samples than this make an average come out as -1, and the report then leaves the histogram
// alone.
constexpr int64_t kMinRequiredSamples = 200;
// This also keeps the rate helpers below from dividing by zero: whatever passes the check has run
// for at least 10 whole seconds.
constexpr int64_t kMinRunTimeMs = 10000;
// Counts states in which a threshold had enough measurements to decide, not seconds of the call.
// The shares of bad time rest on at least this many.
constexpr int32_t kMinCertainStates = 10;

// One record of the media and RTX counters together: the sums, and the
// earlier first-packet time.
StreamDataCounters Combined(const StreamDataCounters& a, const StreamDataCounters& b) {
  // Starts from a copy of the first record and adds the second to it, so neither argument changes.
  // The result is itself a full record and can be combined again, which is how several RTX streams
  // are folded into one.
  StreamDataCounters sum = a;
  auto add = [](RtpPacketCounter* to, const RtpPacketCounter& from) {
    to->header_bytes += from.header_bytes;
    to->payload_bytes += from.payload_bytes;
    to->padding_bytes += from.padding_bytes;
    to->packets += from.packets;
  };
  add(&sum.transmitted, b.transmitted);
  add(&sum.retransmitted, b.retransmitted);
  add(&sum.fec, b.fec);
  // Any negative time reads as none.
  if (sum.first_packet_time_ms < 0) sum.first_packet_time_ms = -1;
  // A record without a time leaves the other's in place: -1 and 500 give 500, 700 and 500 give
  // 500, and two without one give -1.
  if (b.first_packet_time_ms >= 0 &&
      (sum.first_packet_time_ms == -1 || b.first_packet_time_ms < sum.first_packet_time_ms)) {
    sum.first_packet_time_ms = b.first_packet_time_ms;
  }
  return sum;
}

// Needs at least one second. Both divisions truncate: 100000 bytes over 20 s are 800000 bits,
// 40000 per second, 40 kbps.
int Kbps(uint64_t bytes, int64_t elapsed_sec) {
  return static_cast<int>(bytes * 8 / static_cast<uint64_t>(elapsed_sec) / 1000);
}

// Multiplies before dividing so that slow rates are not lost: 10 packets over 20 s give 600 / 20 =
// 30, where 10 / 20 first would give 0. Needs at least one second.
int PerMinute(uint64_t count, int64_t elapsed_sec) {
  return static_cast<int>(count * 60 / static_cast<uint64_t>(elapsed_sec));
}

}  // namespace

// Runs in the destructor: no other thread reaches the proxy any more, but the
// lock is taken all the same so that the analysis sees every guarded read.
void ReceiveStatisticsProxy::UpdateHistograms() {
  // Each figure below has its own condition. One whose condition fails writes no sample at all, so
  // that short or idle streams don't pull a histogram towards 0.
  rtc::MutexLock lock(&mutex_);
  // The lifetime has no minimum and is written for every stream, in whole seconds: 12999 ms count
  // as 12.
  RTC_HISTOGRAM_COUNTS_100000("WebRTC.Video.ReceiveStreamLifetimeInSeconds",
                              (clock_->TimeInMilliseconds() - start_ms_) / 1000);

  // The ten seconds run from the first report block, not from the start of the stream. The test
  // for -1 comes first because that mark must not enter the subtraction.
  if (first_report_block_time_ms_ != -1 &&
      clock_->TimeInMilliseconds() - first_report_block_time_ms_ >= kMinRunTimeMs) {
    const int fraction_lost = report_block_stats_.FractionLostInPercent();
    // Even after ten seconds there may be no share to report; -1 says so and is kept out of the
    // percentage.
    if (fraction_lost != -1) {
      RTC_HISTOGRAM_PERCENTAGE("WebRTC.Video.ReceivedPacketsLostInPercent", fraction_lost);
      RTC_LOG(LS_INFO) << "WebRTC.Video.ReceivedPacketsLostInPercent " << fraction_lost;
    }
  }

  // The cast matches the tracker's unsigned count. The pixel rate below hangs on the frame
  // tracker's count too, so the two figures appear together or not at all.
  if (render_fps_tracker_.TotalSampleCount() >= static_cast<uint64_t>(kMinRequiredSamples)) {
    RTC_HISTOGRAM_COUNTS_100("WebRTC.Video.RenderFramesPerSecond",
                             static_cast<int>(std::round(render_fps_tracker_.ComputeTotalRate())));
    RTC_HISTOGRAM_COUNTS_100000(
        "WebRTC.Video.RenderSqrtPixelsPerSecond",
        static_cast<int>(std::round(render_pixel_tracker_.ComputeTotalRate())));
  }
  const int64_t width = render_width_counter_.Avg(kMinRequiredSamples);
  const int64_t height = render_height_counter_.Avg(kMinRequiredSamples);
  // The width's count decides for the height as well, which holds as long as both counters get a
  // sample for the same frames. The averages truncate: widths 640 and 641 in turn give 640.
  if (width != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.ReceivedWidthInPixels", width);
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.ReceivedHeightInPixels", height);
    RTC_LOG(LS_INFO) << "WebRTC.Video.ReceivedWidthInPixels " << width;
    RTC_LOG(LS_INFO) << "WebRTC.Video.ReceivedHeightInPixels " << height;
  }
  // -1 can mean too few samples because the counter is fed magnitudes: offsets of -40 average to
  // 40.
  const int64_t sync_offset_ms = sync_offset_counter_.Avg(kMinRequiredSamples);
  if (sync_offset_ms != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.AVSyncOffsetInMs", sync_offset_ms);
    RTC_LOG(LS_INFO) << "WebRTC.Video.AVSyncOffsetInMs " << sync_offset_ms;
  }
  const IntervalStats freq_offset_stats = freq_offset_counter_.GetStats();
  // One finished interval is enough here, unlike the 200 samples asked for elsewhere.
  if (freq_offset_stats.num_samples > 0) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.RtpToNtpFreqOffsetInKhz", freq_offset_stats.average);
    RTC_LOG(LS_INFO) << "WebRTC.Video.RtpToNtpFreqOffsetInKhz, " << freq_offset_stats.ToString();
  }

  // Widened before the addition, so that two large counts can't overflow an int.
  const int64_t num_total_frames =
      static_cast<int64_t>(stats_.key_frames) + stats_.delta_frames;
  if (num_total_frames >= kMinRequiredSamples) {
    // Adding half the divisor rounds to the nearest: 2 key frames in 300 give (2000 + 150) / 300 =
    // 7, where plain division would give 6. The minimum of 200 frames keeps the divisor above
    // zero.
    const int64_t key_frames_permille =
        (static_cast<int64_t>(stats_.key_frames) * 1000 + num_total_frames / 2) / num_total_frames;
    RTC_HISTOGRAM_COUNTS_1000("WebRTC.Video.KeyFramesReceivedInPermille", key_frames_permille);
    RTC_LOG(LS_INFO) << "WebRTC.Video.KeyFramesReceivedInPermille " << key_frames_permille;
  }

  // From here on the same pattern repeats: an average of -1 stands for fewer than 200 samples, and
  // any other value is written, 0 included.
  const int64_t qp = qp_counters_vp8_.Avg(kMinRequiredSamples);
  if (qp != -1) {
    RTC_HISTOGRAM_COUNTS_200("WebRTC.Video.Decoded.Vp8.Qp", qp);
    RTC_LOG(LS_INFO) << "WebRTC.Video.Decoded.Vp8.Qp " << qp;
  }
  const int64_t decode_ms = decode_time_counter_.Avg(kMinRequiredSamples);
  if (decode_ms != -1) {
    RTC_HISTOGRAM_COUNTS_1000("WebRTC.Video.DecodeTimeInMs", decode_ms);
    RTC_LOG(LS_INFO) << "WebRTC.Video.DecodeTimeInMs " << decode_ms;
  }
  const int64_t jb_delay_ms = jitter_buffer_delay_counter_.Avg(kMinRequiredSamples);
  if (jb_delay_ms != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.JitterBufferDelayInMs", jb_delay_ms);
    RTC_LOG(LS_INFO) << "WebRTC.Video.JitterBufferDelayInMs " << jb_delay_ms;
  }
  const int64_t target_delay_ms = target_delay_counter_.Avg(kMinRequiredSamples);
  if (target_delay_ms != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.TargetDelayInMs", target_delay_ms);
    RTC_LOG(LS_INFO) << "WebRTC.Video.TargetDelayInMs " << target_delay_ms;
  }
  const int64_t current_delay_ms = current_delay_counter_.Avg(kMinRequiredSamples);
  if (current_delay_ms != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.CurrentDelayInMs", current_delay_ms);
    RTC_LOG(LS_INFO) << "WebRTC.Video.CurrentDelayInMs " << current_delay_ms;
  }
  const int64_t delay_ms = delay_counter_.Avg(kMinRequiredSamples);
  if (delay_ms != -1) RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.OnewayDelayInMs", delay_ms);

  const int64_t e2e_delay_ms = e2e_delay_counter_.Avg(kMinRequiredSamples);
  if (e2e_delay_ms != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.EndToEndDelayInMs", e2e_delay_ms);
    RTC_LOG(LS_INFO) << "WebRTC.Video.EndToEndDelayInMs " << e2e_delay_ms;
  }
  // Screen share has counters of its own, and each must reach the minimum by itself: 150 samples
  // of either kind give no average for either.
  const int64_t e2e_delay_ms_screenshare = e2e_delay_counter_screenshare_.Avg(kMinRequiredSamples);
  if (e2e_delay_ms_screenshare != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.Screenshare.EndToEndDelayInMs",
                               e2e_delay_ms_screenshare);
  }
  // A maximum is meaningful from a single sample, so the only condition is that one was taken; -1
  // marks none.
  if (e2e_delay_max_ms_ != -1)
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Video.EndToEndDelayMaxInMs", e2e_delay_max_ms_);
  if (e2e_delay_max_ms_screenshare_ != -1) {
    RTC_HISTOGRAM_COUNTS_100000("WebRTC.Video.Screenshare.EndToEndDelayMaxInMs",
                                e2e_delay_max_ms_screenshare_);
  }
  const int64_t interframe_ms_screenshare =
      interframe_delay_counter_screenshare_.Avg(kMinRequiredSamples);
  if (interframe_ms_screenshare != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.Screenshare.InterframeDelayInMs",
                               interframe_ms_screenshare);
  }
  const int64_t interframe_ms = interframe_delay_counter_.Avg(kMinRequiredSamples);
  if (interframe_ms != -1)
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.InterframeDelayInMs", interframe_ms);
  if (interframe_delay_max_ms_screenshare_ != -1) {
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.Screenshare.InterframeDelayMaxInMs",
                               interframe_delay_max_ms_screenshare_);
  }
  if (interframe_delay_max_ms_ != -1)
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.InterframeDelayMaxInMs", interframe_delay_max_ms_);

  StreamDataCounters rtx;
  // The RTX sum is kept apart from the combined record because the RTX bitrate is reported by
  // itself further down.
  for (const auto& it : rtx_stats_) rtx = Combined(rtx, it.second);
  const StreamDataCounters& rtp = stats_.rtp_stats;
  const StreamDataCounters rtp_rtx = Combined(rtp, rtx);
  // A first-packet time of 0 or later: the difference cannot overflow.
  const int64_t elapsed_ms = rtp_rtx.first_packet_time_ms == -1
                                 ? -1
                                 : clock_->TimeInMilliseconds() - rtp_rtx.first_packet_time_ms;
  // A stream without any packet has -1 here and fails this test too. All rates below share one
  // duration, counted from the earlier of the first media and first RTX packet, even those that
  // cover media or RTX alone.
  if (elapsed_ms >= kMinRunTimeMs) {
    // Truncates: 20500 ms count as 20 s, which makes the rates slightly higher rather than lower.
    const int64_t elapsed_sec = elapsed_ms / 1000;
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.BitrateReceivedInKbps",
                               Kbps(rtp_rtx.transmitted.TotalBytes(), elapsed_sec));
    // A peer's counters may claim more retransmitted or FEC payload than it
    // sent in all; the media share then reads 0, not a wrapped figure.
    const uint64_t overhead = static_cast<uint64_t>(rtp.retransmitted.payload_bytes) +
                              rtp.fec.payload_bytes;
    // Media stream only, without RTX. With 100000 bytes in all, of which 10000 retransmitted and
    // 15000 FEC, 75000 remain, or 60 kbps over 10 s.
    const uint64_t payload = rtp.transmitted.payload_bytes;
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.MediaBitrateReceivedInKbps",
                               Kbps(payload > overhead ? payload - overhead : 0, elapsed_sec));
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.PaddingBitrateReceivedInKbps",
                               Kbps(rtp_rtx.transmitted.padding_bytes, elapsed_sec));
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.RetransmittedBitrateReceivedInKbps",
                               Kbps(rtp_rtx.retransmitted.TotalBytes(), elapsed_sec));
    // Asks whether an RTX stream is set up, not whether it received anything: one that stayed
    // silent reports 0, while a stream without RTX reports nothing.
    if (!rtx_stats_.empty()) {
      RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.RtxBitrateReceivedInKbps",
                                 Kbps(rtx.transmitted.TotalBytes(), elapsed_sec));
    }
    // -1 means that no FEC payload type is configured; with one configured, a rate of 0 is
    // reported as such.
    if (config_.ulpfec_payload_type != -1) {
      RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.FecBitrateReceivedInKbps",
                                 Kbps(rtp_rtx.fec.TotalBytes(), elapsed_sec));
    }
    const RtcpPacketTypeCounter& counters = stats_.rtcp_packet_type_counts;
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.NackPacketsSentPerMinute",
                               PerMinute(counters.nack_packets, elapsed_sec));
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.FirPacketsSentPerMinute",
                               PerMinute(counters.fir_packets, elapsed_sec));
    RTC_HISTOGRAM_COUNTS_10000("WebRTC.Video.PliPacketsSentPerMinute",
                               PerMinute(counters.pli_packets, elapsed_sec));
    // Without requests the share has no denominator. Otherwise it is rounded: 2 unique ones out of
    // 3 give 67.
    if (counters.nack_requests > 0) {
      RTC_HISTOGRAM_PERCENTAGE(
          "WebRTC.Video.UniqueNackRequestsSentInPercent",
          RoundedPercent(counters.unique_nack_requests, counters.nack_requests));
    }
  }

  // Widened and multiplied before the division: 3 bad states out of 10 give 30, truncated. The
  // minimum also keeps the divisor above zero.
  if (num_certain_states_ >= kMinCertainStates) {
    RTC_HISTOGRAM_PERCENTAGE("WebRTC.Video.BadCall.Any",
                             static_cast<int64_t>(num_bad_states_) * 100 / num_certain_states_);
  }
  // Empty when fewer than 10 states are known. For the frame rate, high is the good state, so the
  // bad share is what remains; 0.8 high gives 19, because (1.0 - 0.8) * 100.0 lies just below 20
  // and is truncated.
  const std::optional<double> fps_high = fps_threshold_.HighShare(kMinCertainStates);
  if (fps_high)
    RTC_HISTOGRAM_PERCENTAGE("WebRTC.Video.BadCall.FrameRate", static_cast<int>((1.0 - *fps_high) * 100.0));
  // For variance and QP, high is the bad state, so the share is written directly and not
  // subtracted from 1.
  const std::optional<double> variance_high = variance_threshold_.HighShare(kMinCertainStates);
  if (variance_high) {
    RTC_HISTOGRAM_PERCENTAGE("WebRTC.Video.BadCall.FrameRateVariance",
                             static_cast<int>(100 * *variance_high));
  }
  // Decided on the QP threshold's own count, so this figure can be absent even though the overall
  // share above was written.
  const std::optional<double> qp_high = qp_threshold_.HighShare(kMinCertainStates);
  if (qp_high)
    RTC_HISTOGRAM_PERCENTAGE("WebRTC.Video.BadCall.Qp", static_cast<int>(100 * *qp_high));
}

}  // namespace webrtc
