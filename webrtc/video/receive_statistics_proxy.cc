/*
 * Collects one video receive stream's figures from the callbacks of its pipeline and hands them
 * out as snapshots. Callbacks mostly take the lock, store the latest value in stats_ and feed rate
 * trackers, interval aggregates or sum-and-count averages; GetStats and GetStatsAndReset derive
 * the rates at read time and return a copy of stats_. Packet counters arriving through
 * DataCountersUpdated enable quality sampling, which OnIncomingRate then drives. Each sample puts
 * the render rate, the average VP8 QP and the variance of the render rate through hysteresis
 * thresholds to tell good periods of the call from bad ones.
 */
#include "webrtc/video/receive_statistics_proxy.h"

#include <cmath>
#include <cstdlib>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/video/stats_trace_events.h"

namespace webrtc {
namespace {

using rtc::tracing::TraceValue;

// Also ties into the size of frame_window_: a window of 1000 ms with both ends included holds 1001
// distinct milliseconds, so a longer window needs a larger ring.
constexpr int64_t kRateWindowMs = 1000;
// Slightly below a second, so that a tick arriving a little early, say after 992 ms, still takes
// its sample.
constexpr int64_t kMinQualitySampleIntervalMs = 990;
constexpr int64_t kFreqOffsetIntervalMs = 40000;
// One hour; a longer delay is recorded as 0.
constexpr int64_t kMaxDecodedFrameDelayMs = 3600000;
// Both the upper limit for a usable frequency estimate and the offset recorded when the estimate
// is unusable.
constexpr double kMaxFreqOffsetKhz = 10000.0;
constexpr double kRtpClockKhz = 90.0;

// Differences of clock readings fit 32 bits in any real call; clamping keeps
// a clock jump or a hostile time stamp from wrapping.
int32_t ClampToInt32(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

void ReceiveStatisticsProxy::SampleCounter::Add(int64_t sample) {
  sum += ClampToInt32(sample);
  ++count;
}

// The average truncates: a sum of 29 over 3 samples gives 9. The separate test for zero keeps a
// `min_required` of 0 from dividing by zero.
int64_t ReceiveStatisticsProxy::SampleCounter::Avg(int64_t min_required) const {
  if (count < min_required || count == 0) return -1;
  return sum / count;
}

// The sampling clock starts at construction, so the first quality sample covers the time since
// then; start_ms_ is declared before last_sample_time_ms_ and therefore already set when it is
// copied. The frame rate and QP are judged over 10 samples, the variance over 15. A low frame rate
// is bad, while a high QP or a high variance is bad.
ReceiveStatisticsProxy::ReceiveStatisticsProxy(const Config& config, const Clock* clock)
    : clock_(clock),
      config_(config),
      start_ms_(clock->TimeInMilliseconds()),
      last_sample_time_ms_(start_ms_),
      fps_threshold_(12, 14, 0.8f, 10),
      qp_threshold_(60, 70, 0.8f, 10),
      variance_threshold_(1, 2, 0.8f, 15),
      decode_fps_estimator_(kRateWindowMs, 1000),
      renders_fps_estimator_(kRateWindowMs, 1000),
      per_second_render_fps_(kRateWindowMs, 1000),
      render_fps_tracker_(clock),
      render_pixel_tracker_(clock),
      total_byte_tracker_(clock),
      freq_offset_counter_(clock, nullptr, kFreqOffsetIntervalMs) {
  stats_.ssrc = config_.remote_ssrc;
  // The entry made here is what lets DataCountersUpdated accept the RTX stream; counters of an
  // SSRC without an entry are dropped.
  if (config_.rtx_ssrc != 0) rtx_stats_[config_.rtx_ssrc] = StreamDataCounters();
}

ReceiveStatisticsProxy::~ReceiveStatisticsProxy() { UpdateHistograms(); }

// Drops expired completion times from the front of the ring, which works because entries are
// stored oldest first. It runs on reads as well as on new frames, so the rate falls to 0 when
// frames stop coming.
void ReceiveStatisticsProxy::UpdateNetworkFrameRate(int64_t now_ms) {
  const int64_t old_frames_ms = now_ms - kRateWindowMs;
  // A frame exactly 1000 ms old stays: at 5000 the entry 4000 is kept and 3999 goes.
  while (frame_window_size_ > 0 && frame_window_[frame_window_first_] < old_frames_ms) {
    frame_window_first_ = (frame_window_first_ + 1) % frame_window_.size();
    --frame_window_size_;
  }
  const size_t frames = frame_window_size_;
  // With a window of one second the rounding changes nothing: 30 frames give 30500 / 1000 = 30.
  stats_.network_frame_rate = static_cast<int32_t>((frames * 1000 + 500) / 1000);
}

// Refreshes the rates that both snapshot methods share. An estimator without a rate reports 0.
void ReceiveStatisticsProxy::FillRates(int64_t now_ms) {
  UpdateNetworkFrameRate(now_ms);
  stats_.decode_frame_rate = static_cast<int32_t>(decode_fps_estimator_.Rate(now_ms).value_or(0));
  // The rate over the last 1000 ms, in bytes; it covers media and RTX, since DataCountersUpdated
  // feeds both into one tracker.
  const double bytes_per_second = total_byte_tracker_.ComputeRateForInterval(100 * 10);
  stats_.total_bitrate_bps = ClampToInt32(static_cast<int64_t>(bytes_per_second * 8));
}

// Leaves the interval and delay aggregates running. Those fields of the snapshot therefore keep
// what the last GetStatsAndReset wrote.
VideoReceiveStreamStats ReceiveStatisticsProxy::GetStats() {
  rtc::MutexLock lock(&mutex_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  FillRates(now_ms);
  stats_.render_frame_rate = static_cast<int32_t>(renders_fps_estimator_.Rate(now_ms).value_or(0));
  return stats_;
}

VideoReceiveStreamStats ReceiveStatisticsProxy::GetStatsAndReset() {
  rtc::MutexLock lock(&mutex_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  FillRates(now_ms);
  stats_.render_frame_rate = per_second_render_fps_.LastSecondRate().value_or(0);

  // The figures are copied into stats_ before the resets below, which would otherwise wipe them.
  // The last frame times are not reset, so the first interval after this call still reaches back
  // to the frame before it.
  stats_.decode_to_render_delay_avg_ms = decode_to_render_delay_.GetStats().average;
  const IntervalStats complete = complete_frame_interval_.GetStats();
  stats_.complete_frame_interval_min_ms = complete.min;
  stats_.complete_frame_interval_max_ms = complete.max;
  const IntervalStats decoded = decoded_frame_interval_.GetStats();
  stats_.decoded_frame_interval_min_ms = decoded.min;
  stats_.decoded_frame_interval_max_ms = decoded.max;
  const IntervalStats rendered = rendered_frame_interval_.GetStats();
  stats_.rendered_frame_interval_min_ms = rendered.min;
  stats_.rendered_frame_interval_max_ms = rendered.max;
  stats_.frame_assembly_delay_avg_ms = frame_assembly_delay_.GetStats().average;
  decode_to_render_delay_.Reset();
  complete_frame_interval_.Reset();
  decoded_frame_interval_.Reset();
  rendered_frame_interval_.Reset();
  frame_assembly_delay_.Reset();
  return stats_;
}

// Takes one sample, at the earliest 990 ms after the previous one. An earlier call changes
// nothing: after a sample at 1000, a call at 1985 returns, and the next one measures from 1000
// with the QP values gathered meanwhile.
void ReceiveStatisticsProxy::QualitySample() {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (now_ms < last_sample_time_ms_ + kMinQualitySampleIntervalMs) return;

  const int64_t sample_length_ms = now_ms - last_sample_time_ms_;
  const double fps = render_fps_tracker_.ComputeRateForInterval(sample_length_ms);
  // -1 when no VP8 frame with a QP was reported since the last sample.
  const int64_t qp = qp_sample_.Avg(1);

  // Read before the new measurements go in, so that the comparisons below can find the
  // transitions. An undecided threshold equals neither true nor false and so never counts as bad.
  const bool prev_fps_bad = fps_threshold_.IsHigh() == false;
  const bool prev_qp_bad = qp_threshold_.IsHigh() == true;
  const bool prev_variance_bad = variance_threshold_.IsHigh() == true;
  const bool prev_any_bad = prev_fps_bad || prev_qp_bad || prev_variance_bad;

  // Truncation decides the edge cases: 12.9 fps becomes 12 and counts as low, 13.9 becomes 13 and
  // lies between the thresholds.
  fps_threshold_.AddMeasurement(static_cast<int32_t>(fps));
  // Without a QP the window is not touched and the previous QP verdict holds.
  if (qp != -1) qp_threshold_.AddMeasurement(ClampToInt32(qp));
  // Taken after the new frame rate was added, and absent until ten samples fill that window. The
  // variance threshold thus starts to fill only with the tenth sample; the 0 below merely serves
  // the log line.
  const std::optional<double> fps_variance_opt = fps_threshold_.Variance();
  const double fps_variance = fps_variance_opt.value_or(0);
  if (fps_variance_opt) variance_threshold_.AddMeasurement(static_cast<int32_t>(fps_variance));

  const bool fps_bad = fps_threshold_.IsHigh() == false;
  const bool qp_bad = qp_threshold_.IsHigh() == true;
  const bool variance_bad = variance_threshold_.IsHigh() == true;
  const bool any_bad = fps_bad || qp_bad || variance_bad;

  // Logged on changes only. The combined state ends when the last of the three causes ends, so a
  // switch from bad fps to bad QP within one sample logs no combined end or start.
  if (!prev_any_bad && any_bad) {
    RTC_LOG(LS_INFO) << "Bad call (any) start: " << now_ms;
  } else if (prev_any_bad && !any_bad) {
    RTC_LOG(LS_INFO) << "Bad call (any) end: " << now_ms;
  }
  if (!prev_fps_bad && fps_bad) {
    RTC_LOG(LS_INFO) << "Bad call (fps) start: " << now_ms;
  } else if (prev_fps_bad && !fps_bad) {
    RTC_LOG(LS_INFO) << "Bad call (fps) end: " << now_ms;
  }
  if (!prev_qp_bad && qp_bad) {
    RTC_LOG(LS_INFO) << "Bad call (qp) start: " << now_ms;
  } else if (prev_qp_bad && !qp_bad) {
    RTC_LOG(LS_INFO) << "Bad call (qp) end: " << now_ms;
  }
  if (!prev_variance_bad && variance_bad) {
    RTC_LOG(LS_INFO) << "Bad call (variance) start: " << now_ms;
  } else if (prev_variance_bad && !variance_bad) {
    RTC_LOG(LS_INFO) << "Bad call (variance) end: " << now_ms;
  }

  RTC_LOG(LS_VERBOSE) << "SAMPLE: sample_length: " << sample_length_ms << " fps: " << fps
                      << " fps_bad: " << fps_bad << " qp: " << qp << " qp_bad: " << qp_bad
                      << " variance_bad: " << variance_bad << " fps_variance: " << fps_variance;

  last_sample_time_ms_ = now_ms;
  // Restarts the QP average, so each sample judges only the frames since the one before.
  qp_sample_ = SampleCounter();

  // These conditions ask whether a verdict exists, not whether it is high: a threshold that
  // decided low also passes. Samples taken before any threshold has decided count neither as bad
  // nor as certain, which keeps num_bad_states_ at or below num_certain_states_.
  if (fps_threshold_.IsHigh() || qp_threshold_.IsHigh() || variance_threshold_.IsHigh()) {
    if (any_bad) ++num_bad_states_;
    ++num_certain_states_;
  }
}

void ReceiveStatisticsProxy::OnFrameCompleted(bool is_key_frame, size_t /*size_bytes*/,
                                              int64_t packet_time_ms) {
  rtc::MutexLock lock(&mutex_);
  if (is_key_frame) {
    ++stats_.key_frames;
  } else {
    ++stats_.delta_frames;
  }
  // Read under the lock, so that concurrent reports enter the ring in time order.
  const int64_t now_ms = clock_->TimeInMilliseconds();
  // A second frame in the same millisecond counts once in the window.
  const size_t newest = (frame_window_first_ + frame_window_size_ + frame_window_.size() - 1) %
                        frame_window_.size();
  if (frame_window_size_ == 0 || now_ms > frame_window_[newest]) {
    UpdateNetworkFrameRate(now_ms);  // makes room: the window spans 1001 ms
    frame_window_[(frame_window_first_ + frame_window_size_) % frame_window_.size()] = now_ms;
    ++frame_window_size_;
  }
  // Run again because the call above came before the new frame was in the ring; this one counts
  // it.
  UpdateNetworkFrameRate(now_ms);
  // The first frame has no predecessor and adds no interval. A second frame in the same
  // millisecond adds an interval of 0, although the ring skips it.
  if (last_complete_frame_time_ms_)
    complete_frame_interval_.Add(ClampToInt32(now_ms - *last_complete_frame_time_ms_));
  last_complete_frame_time_ms_ = now_ms;
  // The packet time stamp is not trusted to be near now: the difference is
  // taken without overflow.
  int64_t assembly_ms = 0;
  // A packet time at or after now leaves the delay at 0. On overflow the builtin stores the
  // wrapped difference, which is why it is replaced.
  if (packet_time_ms < now_ms && __builtin_sub_overflow(now_ms, packet_time_ms, &assembly_ms))
    assembly_ms = INT64_MAX;
  frame_assembly_delay_.Add(ClampToInt32(assembly_ms));
}

// The snapshot keeps only the latest timings, while the counters average them over the life of the
// stream.
void ReceiveStatisticsProxy::OnFrameBufferTimings(const TimingFigures& figures) {
  rtc::MutexLock lock(&mutex_);
  stats_.decode_ms = figures.decode_ms;
  stats_.max_decode_ms = figures.max_decode_ms;
  stats_.current_delay_ms = figures.current_delay_ms;
  stats_.target_delay_ms = figures.target_delay_ms;
  stats_.jitter_buffer_ms = figures.jitter_buffer_ms;
  stats_.min_playout_delay_ms = figures.min_playout_delay_ms;
  stats_.render_delay_ms = figures.render_delay_ms;
  decode_time_counter_.Add(figures.decode_ms);
  jitter_buffer_delay_counter_.Add(figures.jitter_buffer_ms);
  target_delay_counter_.Add(figures.target_delay_ms);
  current_delay_counter_.Add(figures.current_delay_ms);
  // Adds half the round trip as an estimate of the one-way network delay: a target of 100 ms with
  // an RTT of 50 ms counts as 125. Until the first OnRttUpdate the RTT is 0.
  delay_counter_.Add(figures.target_delay_ms + avg_rtt_ms_ / 2);
  const uint32_t ssrc = stats_.ssrc;
  TraceStatsUpdate("WebRTC.Video.DecodeTimeInMs", TraceValue::Int("decode_ms", figures.decode_ms),
                   ssrc);
  TraceStatsUpdate("WebRTC.Video.MaxDecodeTimeInMs",
                   TraceValue::Int("max_decode_ms", figures.max_decode_ms), ssrc);
  TraceStatsUpdate("WebRTC.Video.CurrentDelayInMs",
                   TraceValue::Int("current_delay_ms", figures.current_delay_ms), ssrc);
  TraceStatsUpdate("WebRTC.Video.TargetDelayInMs",
                   TraceValue::Int("target_delay_ms", figures.target_delay_ms), ssrc);
  TraceStatsUpdate("WebRTC.Video.JitterBufferDelayInMs",
                   TraceValue::Int("jitter_buffer_ms", figures.jitter_buffer_ms), ssrc);
  TraceStatsUpdate("WebRTC.Video.RenderDelayInMs",
                   TraceValue::Int("render_delay_ms", figures.render_delay_ms), ssrc);
}

// Overwrites the totals that OnFrameCompleted increments, so later frames count on from these
// values.
void ReceiveStatisticsProxy::OnFrameCountsUpdated(int32_t key_frames, int32_t delta_frames) {
  rtc::MutexLock lock(&mutex_);
  stats_.key_frames = key_frames;
  stats_.delta_frames = delta_frames;
}

void ReceiveStatisticsProxy::OnDiscardedPacketsUpdated(int32_t discarded_packets) {
  rtc::MutexLock lock(&mutex_);
  stats_.discarded_packets = discarded_packets;
}

// Keeps frames_decoded and qp_sum in step, so that dividing the sum by the count gives the average
// QP.
void ReceiveStatisticsProxy::OnDecodedFrame(std::optional<uint8_t> qp, ContentType content_type) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::MutexLock lock(&mutex_);
  ++stats_.frames_decoded;
  if (qp) {
    if (!stats_.qp_sum) {
      // Frames decoded before the first QP are not in the sum, so the count restarts: if the
      // fourth frame brings the first QP, frames_decoded goes from 4 back to 1.
      if (stats_.frames_decoded != 1) {
        RTC_LOG(LS_WARNING) << "Frames decoded was not 1 when first qp value was received.";
        stats_.frames_decoded = 1;
      }
      stats_.qp_sum = 0;
    }
    *stats_.qp_sum += *qp;
  } else if (stats_.qp_sum) {
    RTC_LOG(LS_WARNING) << "QP sum was already set and no QP was given for a frame.";
    // A sum that misses a frame would no longer match the count. The next frame with a QP starts
    // both afresh.
    stats_.qp_sum.reset();
  }
  // Also used by OnRenderedFrame, which learns the content type only from here.
  last_content_type_ = content_type;
  decode_fps_estimator_.Update(1, now_ms);
  if (last_decoded_frame_time_ms_) {
    // The interval is booked under the content type of the frame that ends it, even if the frame
    // before was of the other type.
    const int64_t interframe_delay_ms = now_ms - *last_decoded_frame_time_ms_;
    if (last_content_type_ == ContentType::kScreenshare) {
      interframe_delay_counter_screenshare_.Add(interframe_delay_ms);
      interframe_delay_max_ms_screenshare_ =
          std::max(interframe_delay_max_ms_screenshare_, interframe_delay_ms);
    } else {
      interframe_delay_counter_.Add(interframe_delay_ms);
      interframe_delay_max_ms_ = std::max(interframe_delay_max_ms_, interframe_delay_ms);
    }
    decoded_frame_interval_.Add(ClampToInt32(interframe_delay_ms));
  }
  last_decoded_frame_time_ms_ = now_ms;
}

// An implausible delay still adds a sample of 0, so it lowers the average instead of being
// skipped.
void ReceiveStatisticsProxy::OnDecodedFrameDelay(int64_t delay_ms) {
  rtc::MutexLock lock(&mutex_);
  const bool plausible = delay_ms >= 0 && delay_ms <= kMaxDecodedFrameDelayMs;
  decode_to_render_delay_.Add(plausible ? static_cast<int32_t>(delay_ms) : 0);
}

void ReceiveStatisticsProxy::OnRenderedFrame(const VideoFrame& frame) {
  const int width = frame.width();
  const int height = frame.height();
  const int64_t now_ms = clock_->TimeInMilliseconds();
  const int64_t now_ntp_ms = clock_->CurrentNtpInMilliseconds();
  rtc::MutexLock lock(&mutex_);
  // Two estimators take the same frame because GetStats and GetStatsAndReset report the render
  // rate differently.
  renders_fps_estimator_.Update(1, now_ms);
  per_second_render_fps_.Update(1, now_ms);
  ++stats_.frames_rendered;
  stats_.width = width;
  stats_.height = height;
  render_width_counter_.Add(width);
  render_height_counter_.Add(height);
  render_fps_tracker_.AddSamples(1);
  // A frame without a picture size counts no pixels (and no square root of
  // a negative product).
  const double pixels = width > 0 && height > 0 ? static_cast<double>(width) * height : 0.0;
  // Counts the side of a square of equal area rather than the area, which keeps the samples small:
  // 1280 x 720 gives 960. The product is formed in double, so large dimensions do not overflow an
  // int.
  render_pixel_tracker_.AddSamples(static_cast<size_t>(std::sqrt(pixels)));

  // Only a positive NTP time yields an end-to-end delay. A negative delay, from a capture clock
  // ahead of the local one, is dropped and touches neither average nor maximum.
  if (frame.ntp_time_ms() > 0) {
    const int64_t delay_ms = now_ntp_ms - frame.ntp_time_ms();
    if (delay_ms >= 0) {
      if (last_content_type_ == ContentType::kScreenshare) {
        e2e_delay_max_ms_screenshare_ = std::max(e2e_delay_max_ms_screenshare_, delay_ms);
        e2e_delay_counter_screenshare_.Add(delay_ms);
      } else {
        e2e_delay_max_ms_ = std::max(e2e_delay_max_ms_, delay_ms);
        e2e_delay_counter_.Add(delay_ms);
      }
    }
  }
  if (last_rendered_frame_time_ms_)
    rendered_frame_interval_.Add(ClampToInt32(now_ms - *last_rendered_frame_time_ms_));
  last_rendered_frame_time_ms_ = now_ms;
  TraceStatsUpdate("WebRTC.Video.ReceivedWidthInPixels", TraceValue::Int("width", width),
                   stats_.ssrc);
  TraceStatsUpdate("WebRTC.Video.ReceivedHeightInPixels", TraceValue::Int("height", height),
                   stats_.ssrc);
  TraceStatsUpdate("WebRTC.Video.OnRenderedFrame", stats_.ssrc);
}

// Frames of other codecs or without a QP are ignored, so the QP verdict of QualitySample rests on
// VP8 alone.
void ReceiveStatisticsProxy::OnPreDecode(VideoCodecType codec, int qp) {
  if (codec != kVideoCodecVP8 || qp == -1) return;
  // Outside the lock, since this counter belongs to the decoding thread; qp_sample_ is shared with
  // QualitySample and needs it.
  qp_counters_vp8_.Add(qp);
  rtc::MutexLock lock(&mutex_);
  qp_sample_.Add(qp);
}

void ReceiveStatisticsProxy::OnIncomingPayloadType(int32_t payload_type) {
  rtc::MutexLock lock(&mutex_);
  stats_.current_payload_type = payload_type;
}

void ReceiveStatisticsProxy::OnDecoderImplementationName(const std::string& name) {
  rtc::MutexLock lock(&mutex_);
  stats_.decoder_implementation_name = name;
}

void ReceiveStatisticsProxy::SetStreamInactive(bool inactive) {
  rtc::MutexLock lock(&mutex_);
  stats_.stream_inactive = inactive;
}

void ReceiveStatisticsProxy::OnSyncOffsetUpdated(int64_t sync_offset_ms, int32_t min_a,
                                                 int32_t cur_diff, int32_t buf_a,
                                                 int32_t trans_diff, double estimated_freq_khz) {
  rtc::MutexLock lock(&mutex_);
  // The absolute value of the low 32 bits, taken in 64 bits so that the
  // most negative offset does not overflow.
  const int32_t offset32 = static_cast<int32_t>(static_cast<uint32_t>(sync_offset_ms));
  sync_offset_counter_.Add(std::llabs(static_cast<int64_t>(offset32)));
  // The snapshot keeps the sign while the counter takes the magnitude: an offset of -30 is stored
  // as -30 and averaged as 30.
  stats_.sync_offset_ms = offset32;
  stats_.min_a = min_a;
  stats_.cur_diff = cur_diff;
  stats_.buf_a = buf_a;
  stats_.trans_diff = trans_diff;

  // Starts at the maximum, which stays for an estimate that is zero, negative or too large.
  // Otherwise it becomes the distance from 90 kHz, rounded: 91.6 gives 1.6 + 0.5, cut to 2.
  int32_t offset_khz = static_cast<int32_t>(kMaxFreqOffsetKhz);
  // NaN fails both comparisons and counts as the maximum.
  if (estimated_freq_khz > 0.0 && estimated_freq_khz < kMaxFreqOffsetKhz)
    offset_khz = static_cast<int32_t>(std::fabs(estimated_freq_khz - kRtpClockKhz) + 0.5);
  freq_offset_counter_.Add(offset_khz);
}

// Serves only as a periodic tick; the two rates passed in are not used. Until DataCountersUpdated
// has brought a first packet time for the media stream no sample is taken, so the wait for media
// does not count as a low frame rate.
void ReceiveStatisticsProxy::OnIncomingRate(uint32_t /*frame_rate*/, uint32_t /*bit_rate*/) {
  rtc::MutexLock lock(&mutex_);
  if (stats_.rtp_stats.first_packet_time_ms != -1) QualitySample();
}

void ReceiveStatisticsProxy::StatisticsUpdated(const RtcpStatistics& statistics, uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  if (ssrc != stats_.ssrc) return;
  stats_.rtcp_stats = statistics;
  report_block_stats_.Store(statistics, ssrc, 0);
  // -1 marks that no report has come yet, so only the first one sets the time.
  if (first_report_block_time_ms_ == -1) first_report_block_time_ms_ = clock_->TimeInMilliseconds();
  TraceStatsUpdate("WebRTC.Video.PacketsLost",
                   TraceValue::Uint("packets_lost", statistics.cumulative_lost), ssrc);
}

void ReceiveStatisticsProxy::CNameChanged(const char* cname, uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  // A null name leaves the last known one in place.
  if (ssrc != stats_.ssrc || cname == nullptr) return;
  stats_.c_name = cname;
}

void ReceiveStatisticsProxy::RtcpPacketTypesCounterUpdated(
    uint32_t ssrc, const RtcpPacketTypeCounter& packet_counter) {
  rtc::MutexLock lock(&mutex_);
  if (ssrc != stats_.ssrc) return;
  stats_.rtcp_packet_type_counts = packet_counter;
}

// The counters are running totals, so the byte tracker gets the difference from the previous
// report, which must be read before it is overwritten.
void ReceiveStatisticsProxy::DataCountersUpdated(const StreamDataCounters& counters,
                                                 uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  size_t previous_bytes = 0;
  if (ssrc == stats_.ssrc) {
    previous_bytes = stats_.rtp_stats.transmitted.TotalBytes();
    stats_.rtp_stats = counters;
  } else {
    auto it = rtx_stats_.find(ssrc);
    if (it == rtx_stats_.end()) return;
    previous_bytes = it->second.transmitted.TotalBytes();
    it->second = counters;
  }
  const size_t total_bytes = counters.transmitted.TotalBytes();
  // The sizes are unsigned, so a total that went down would wrap to a huge difference. It adds
  // nothing, and later growth is measured from the lower total: 1000, 400, 600 adds 1000, then 0,
  // then 200.
  if (total_bytes > previous_bytes) total_byte_tracker_.AddSamples(total_bytes - previous_bytes);
}

// Keeps only the latest average, which applies to timings reported from now on.
void ReceiveStatisticsProxy::OnRttUpdate(int64_t avg_rtt_ms, int64_t /*max_rtt_ms*/) {
  rtc::MutexLock lock(&mutex_);
  avg_rtt_ms_ = avg_rtt_ms;
}

}  // namespace webrtc
