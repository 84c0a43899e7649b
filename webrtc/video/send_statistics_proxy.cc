/*
 * Gathers the reports about one outgoing video stream into two places: the stats_ snapshot that
 * callers fetch, and a container of samples that is reported when the content type changes or the
 * proxy is destroyed. Callbacks that carry an SSRC find their substream through GetStatsEntry and
 * drop the report if the SSRC is not configured. The adaptation counts link several calls: the
 * adaptation methods store them, and later frames and resumes read them. They live in the proxy,
 * so they outlast a change of container.
 */
#include "webrtc/video/send_statistics_proxy.h"

#include <algorithm>
#include <cmath>

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/metrics.h"
#include "webrtc/video/stats_trace_events.h"

namespace webrtc {
namespace {

using rtc::tracing::TraceValue;

constexpr float kEncodeTimeAlpha = 0.5f;
constexpr int64_t kStatsTimeoutMs = 5000;
constexpr int64_t kMinRunTimeMs = 10000;
constexpr int64_t kMinPauseMs = 500;

bool Contains(const std::vector<uint32_t>& ssrcs, uint32_t ssrc) {
  return std::find(ssrcs.begin(), ssrcs.end(), ssrc) != ssrcs.end();
}

// The metric's codec number: 1 VP8, 2 VP9, 3 H.264, 0 anything else.
int CodecTypeMetric(const std::string& payload_name) {
  const std::optional<VideoCodecType> type = VideoCodecTypeFromName(payload_name);
  if (!type) return 0;
  switch (*type) {
    case kVideoCodecVP8:
      return 1;
    case kVideoCodecVP9:
      return 2;
    case kVideoCodecH264:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

std::string SendStatisticsProxy::Prefix(ContentType content_type) {
  return content_type == ContentType::kScreen ? "WebRTC.Video.Screenshare." : "WebRTC.Video.";
}

// stats_ is declared before uma_container_ in the class, so it is already constructed when the
// container receives it here. Keep that order when members are moved.
SendStatisticsProxy::SendStatisticsProxy(const Clock* clock, const Config& config,
                                         ContentType content_type)
    : clock_(clock),
      payload_name_(config.payload_name),
      rtp_config_(config.rtp),
      content_type_(content_type),
      start_ms_(clock->TimeInMilliseconds()),
      encode_time_(kEncodeTimeAlpha),
      uma_container_(
          std::make_unique<SendStatsSampleContainer>(Prefix(content_type), stats_, clock)) {}

SendStatisticsProxy::~SendStatisticsProxy() {
  rtc::MutexLock lock(&mutex_);
  // Earlier content-type periods were reported by OnEncoderReconfigured, so the current one is
  // what remains.
  uma_container_->Report(rtp_config_, stats_);
  // Counted from construction, across all content-type periods. A life of 9999 ms gives 9 seconds
  // and no codec entry; from 10000 ms on the codec is recorded as well.
  const int64_t elapsed_ms = clock_->TimeInMilliseconds() - start_ms_;
  RTC_HISTOGRAM_COUNTS_100000("WebRTC.Video.SendStreamLifetimeInSeconds", elapsed_ms / 1000);
  if (elapsed_ms >= kMinRunTimeMs) {
    RTC_HISTOGRAM_ENUMERATION("WebRTC.Video.Encoder.CodecType", CodecTypeMetric(payload_name_),
                              64);
  }
}

// Clears the size of substreams that had no encoded image for 5 s, while their entries and
// counters stay. With an image at 20000 ms, the size survives a call at 24999 ms and is zeroed at
// 25000 ms. A substream that never had an image counts as updated at time 0.
void SendStatisticsProxy::PurgeOldStats() {
  const int64_t old_stats_ms = clock_->TimeInMilliseconds() - kStatsTimeoutMs;
  for (auto& it : stats_.substreams) {
    auto time = update_times_ms_.find(it.first);
    const int64_t updated_ms = time == update_times_ms_.end() ? 0 : time->second;
    if (updated_ms <= old_stats_ms) {
      it.second.width = 0;
      it.second.height = 0;
    }
  }
}

VideoSendStreamStats SendStatisticsProxy::GetStats() {
  rtc::MutexLock lock(&mutex_);
  PurgeOldStats();
  // The input rate is worked out when it is asked for, over the last 1000 ms, so it falls when
  // frames stop arriving even though no report comes in.
  stats_.input_fps =
      static_cast<int32_t>(std::round(uma_container_->input_frame_rate_tracker.ComputeRateForInterval(1000)));
  return stats_;
}

VideoSendStreamStats SendStatisticsProxy::GetStatsAndReset() {
  rtc::MutexLock lock(&mutex_);
  PurgeOldStats();
  stats_.input_fps =
      static_cast<int32_t>(std::round(uma_container_->input_frame_rate_tracker.ComputeRateForInterval(1000)));
  // All three aggregates are read before any is reset, or their extremes would be lost. The
  // results are stored in stats_, so a later GetStats returns these same figures until the next
  // call of this method.
  const IntervalStats input = uma_container_->input_interval.counter.GetStats();
  const IntervalStats encode = uma_container_->encode_time.GetStats();
  const IntervalStats encoded = uma_container_->encoded_interval.counter.GetStats();
  // The reset applies to the inner counter alone; the rest of input_interval is left as it is.
  uma_container_->input_interval.counter.Reset();
  uma_container_->encode_time.Reset();
  uma_container_->encoded_interval.counter.Reset();
  stats_.input_interval_max_ms = input.max;
  stats_.input_interval_min_ms = input.min;
  stats_.encode_time_max_ms = encode.max;
  stats_.encode_time_min_ms = encode.min;
  stats_.encoded_interval_max_ms = encoded.max;
  stats_.encoded_interval_min_ms = encoded.min;
  return stats_;
}

// Reads nothing but the const rtp_config_, so it needs no lock. Its result labels trace events
// that concern the whole stream.
uint32_t SendStatisticsProxy::FirstMediaSsrc() const {
  return rtp_config_.ssrcs.empty() ? 0 : rtp_config_.ssrcs[0];
}

int SendStatisticsProxy::GetSendFrameRate() {
  rtc::MutexLock lock(&mutex_);
  return stats_.encode_fps;
}

// Returns the substream of a configured SSRC, creating it on first use, and null for any other, so
// a stray report cannot add a substream. The pointer leads into stats_, so use it only while the
// lock is held.
SubstreamStats* SendStatisticsProxy::GetStatsEntry(uint32_t ssrc) {
  auto it = stats_.substreams.find(ssrc);
  if (it != stats_.substreams.end()) return &it->second;
  const bool is_media = Contains(rtp_config_.ssrcs, ssrc);
  // A payload type of -1 means FlexFEC is off, and then the value in flexfec_ssrc must not be
  // matched.
  const bool is_flexfec = rtp_config_.flexfec_payload_type != -1 && ssrc == rtp_config_.flexfec_ssrc;
  const bool is_rtx = Contains(rtp_config_.rtx_ssrcs, ssrc);
  if (!is_media && !is_flexfec && !is_rtx) return nullptr;
  SubstreamStats* entry = &stats_.substreams[ssrc];
  entry->is_rtx = is_rtx;
  entry->is_flexfec = is_flexfec;
  return entry;
}

void SendStatisticsProxy::OnIncomingFrame(int width, int height) {
  rtc::MutexLock lock(&mutex_);
  SendStatsSampleContainer& c = *uma_container_;
  c.input_frame_rate_tracker.AddSamples(1);
  c.input_fps_counter.Add(1);
  c.input_width_counter.Add(width);
  c.input_height_counter.Add(height);
  // With a count of -1 CPU adaptation is off, and the frame stays out of this counter instead of
  // being added as not limited.
  if (cpu_downscales_ >= 0) c.cpu_limited_frame_counter.Add(stats_.cpu_adapted_resolution);
  c.input_interval.Event(clock_->TimeInMilliseconds());
}

void SendStatisticsProxy::OnSendEncodedImage(const EncodedImageInfo& image,
                                             const CodecInfo* codec_info) {
  rtc::MutexLock lock(&mutex_);
  // Counted before the simulcast check, so an image rejected below is included. Each simulcast
  // layer arrives as its own image and adds one.
  ++stats_.frames_encoded;
  size_t simulcast_idx = 0;
  if (codec_info) {
    // For other codecs simulcast_idx is not read, and their images go to the first media SSRC. A
    // negative index is taken as 0.
    if (codec_info->codec_type == kVideoCodecVP8 || codec_info->codec_type == kVideoCodecGeneric)
      simulcast_idx = static_cast<size_t>(std::max(codec_info->simulcast_idx, 0));
    if (!codec_info->codec_name.empty()) stats_.encoder_name = codec_info->codec_name;
  }
  // Also catches a configuration without media SSRCs, where even index 0 is out of range; the
  // access below relies on this check.
  if (simulcast_idx >= rtp_config_.ssrcs.size()) {
    RTC_LOG(LS_ERROR) << "Encoded image outside simulcast range (" << simulcast_idx
                      << " >= " << rtp_config_.ssrcs.size() << ").";
    return;
  }
  const uint32_t ssrc = rtp_config_.ssrcs[simulcast_idx];
  SubstreamStats* entry = GetStatsEntry(ssrc);
  if (!entry) return;
  SendStatsSampleContainer& c = *uma_container_;

  entry->width = image.encoded_width;
  entry->height = image.encoded_height;
  // This time keeps PurgeOldStats from zeroing the size just stored.
  update_times_ms_[ssrc] = clock_->TimeInMilliseconds();

  c.key_frame_counter.Add(image.key_frame);
  // Replaces the value SetAdaptation stored, since the encoder may also have dropped resolutions
  // by itself. With bw_resolutions_disabled at -1 and two quality downscales the result is true.
  stats_.bw_adapted = image.bw_resolutions_disabled > 0 || quality_downscales_ > 0;
  // -1 means quality scaling is off and adds no sample. 0 adds an unlimited frame, and 2 adds a
  // limited frame plus the value 2 to the downscale counter.
  if (quality_downscales_ != -1) {
    c.quality_limited_frame_counter.Add(quality_downscales_ > 0);
    if (quality_downscales_ > 0) c.quality_downscales_counter.Add(quality_downscales_);
  }
  if (image.bw_resolutions_disabled != -1) {
    c.bw_limited_frame_counter.Add(image.bw_resolutions_disabled > 0);
    if (image.bw_resolutions_disabled > 0)
      c.bw_resolutions_disabled_counter.Add(image.bw_resolutions_disabled);
  }
  if (image.qp != -1) {
    // qp_sum stays unset until the first image with a QP, so a reader can tell "no QP reported"
    // from a sum of 0.
    if (!stats_.qp_sum) stats_.qp_sum = 0;
    *stats_.qp_sum += static_cast<uint64_t>(image.qp);
    if (codec_info) {
      // The key of qp_counters is the layer, with -1 for a stream that has no layers to tell
      // apart. VP9 with one spatial layer uses -1, and with three layers the image of layer 2 uses
      // 2. VP8 decides by the number of configured media SSRCs, and H.264 uses -1 throughout.
      switch (codec_info->codec_type) {
        case kVideoCodecH264:
          c.qp_counters[-1].h264.Add(image.qp);
          break;
        case kVideoCodecVP9:
          c.qp_counters[codec_info->num_spatial_layers == 1 ? -1 : codec_info->spatial_idx].vp9.Add(
              image.qp);
          break;
        case kVideoCodecVP8:
          c.qp_counters[rtp_config_.ssrcs.size() == 1 ? -1 : static_cast<int>(simulcast_idx)]
              .vp8.Add(image.qp);
          break;
        default:
          break;
      }
    }
  }

  // Simulcast layers of one picture share its RTP timestamp: the picture
  // counts once, at its largest layer's size, when the next picture starts.
  if (last_sent_frame_timestamp_ != 0 && last_sent_frame_timestamp_ != image.timestamp) {
    // Say layers of 320x180 and 640x360 arrive with timestamp 3000. The first image with timestamp
    // 6000 then adds one frame, width 640 and height 360.
    c.sent_fps_counter.Add(1);
    c.sent_width_counter.Add(c.max_sent_width_per_timestamp);
    c.sent_height_counter.Add(c.max_sent_height_per_timestamp);
    // Without this reset a smaller picture that follows would be recorded at the size of the
    // larger one before it.
    c.max_sent_width_per_timestamp = 0;
    c.max_sent_height_per_timestamp = 0;
  }
  last_sent_frame_timestamp_ = image.timestamp;
  c.max_sent_width_per_timestamp = std::max(c.max_sent_width_per_timestamp, image.encoded_width);
  c.max_sent_height_per_timestamp =
      std::max(c.max_sent_height_per_timestamp, image.encoded_height);
  TraceStatsUpdate("WebRTC.Video.SentWidthInPixels",
                   TraceValue::Uint("frame_width", static_cast<uint32_t>(image.encoded_width)),
                   ssrc);
  TraceStatsUpdate("WebRTC.Video.SentHeightInPixels",
                   TraceValue::Uint("frame_height", static_cast<uint32_t>(image.encoded_height)),
                   ssrc);

  // Runs per accepted image, not per picture, so simulcast layers of one picture each mark an
  // event.
  c.encoded_interval.Event(clock_->TimeInMilliseconds());
}

void SendStatisticsProxy::OnEncoderStatsUpdate(uint32_t framerate, uint32_t bitrate_bps) {
  rtc::MutexLock lock(&mutex_);
  // The fields are signed, so larger values are capped: 4294967295 becomes 2147483647 rather than
  // a negative number. The trace below gets the uncapped rate.
  stats_.encode_fps = static_cast<int32_t>(std::min<uint32_t>(framerate, INT32_MAX));
  stats_.media_bps = static_cast<int32_t>(std::min<uint32_t>(bitrate_bps, INT32_MAX));
  TraceStatsUpdate("WebRTC.Video.FrameRateSent", TraceValue::Uint("frame_rate", framerate),
                   FirstMediaSsrc());
}

void SendStatisticsProxy::OnEncoderReconfigured(ContentType content_type,
                                                int preferred_bitrate_bps) {
  rtc::MutexLock lock(&mutex_);
  // Stored before the early return, because the preferred bitrate can change while the content
  // type stays the same.
  stats_.preferred_media_bitrate_bps = preferred_bitrate_bps;
  if (content_type == content_type_) return;
  // The old container must be reported before it is replaced, as its samples go with it. stats_ is
  // not reset, so the snapshot runs on across periods.
  uma_container_->Report(rtp_config_, stats_);
  uma_container_ = std::make_unique<SendStatsSampleContainer>(Prefix(content_type), stats_, clock_);
  content_type_ = content_type;
}

void SendStatisticsProxy::OnSuspendChange(bool is_suspended) {
  const int64_t now_ms = clock_->TimeInMilliseconds();
  rtc::MutexLock lock(&mutex_);
  stats_.suspended = is_suspended;
  SendStatsSampleContainer& c = *uma_container_;
  if (is_suspended) {
    // Paused so that the time without sending is not taken for intervals at a rate of zero.
    c.input_fps_counter.ProcessAndPauseFor(kMinPauseMs);
    c.sent_fps_counter.ProcessAndPauseFor(kMinPauseMs);
    c.total_byte_counter.ProcessAndPauseFor(kMinPauseMs);
    c.media_byte_counter.ProcessAndPauseFor(kMinPauseMs);
    c.rtx_byte_counter.ProcessAndPauseFor(kMinPauseMs);
    c.padding_byte_counter.ProcessAndPauseFor(kMinPauseMs);
    c.retransmit_byte_counter.ProcessAndPauseFor(kMinPauseMs);
    c.fec_byte_counter.ProcessAndPauseFor(kMinPauseMs);
    // Suspended time must not count as time spent with adaptation on.
    c.cpu_adapt_timer.Stop(now_ms);
    c.quality_adapt_timer.Stop(now_ms);
  } else {
    // A count of 0 restarts the timer too: adaptation is on, it just has not taken a step. A count
    // of -1 leaves the timer stopped.
    if (cpu_downscales_ >= 0) c.cpu_adapt_timer.Start(now_ms);
    if (quality_downscales_ >= 0) c.quality_adapt_timer.Start(now_ms);
    // These four counters are resumed explicitly; the frame-rate, total and media byte counters
    // get no resume call here.
    c.rtx_byte_counter.ProcessAndResume();
    c.padding_byte_counter.ProcessAndResume();
    c.retransmit_byte_counter.ProcessAndResume();
    c.fec_byte_counter.ProcessAndResume();
  }
}

// Stores the raw resolution counts next to the public flags, because the flags cannot tell "off"
// (-1) from "on without a step" (0): both give false. The counts are what the frame and suspend
// handlers test. For cpu {1, 0} the resolution flag is true and the frame-rate flag false.
void SendStatisticsProxy::SetAdaptation(const AdaptationSteps& cpu,
                                        const AdaptationSteps& quality) {
  cpu_downscales_ = cpu.resolution;
  quality_downscales_ = quality.resolution;
  stats_.cpu_adapted_resolution = cpu.resolution > 0;
  stats_.cpu_adapted_framerate = cpu.framerate > 0;
  stats_.bw_adapted = quality.resolution > 0;
  stats_.bw_adapted_framerate = quality.framerate > 0;
}

void SendStatisticsProxy::SetAdaptationStats(const AdaptationSteps& cpu,
                                             const AdaptationSteps& quality) {
  rtc::MutexLock lock(&mutex_);
  const int64_t now_ms = clock_->TimeInMilliseconds();
  const bool suspended = stats_.suspended;
  auto update_timer = [now_ms, suspended](const AdaptationSteps& steps,
                                          SendStatsSampleContainer::AdaptationTimer* timer) {
    // A kind is off when both of its counts are negative. Its timer is then stopped even during
    // suspension, while a start is held back. The counts stored below let OnSuspendChange start
    // the timer on resume when the resolution count is not negative.
    if (steps.resolution < 0 && steps.framerate < 0) {
      timer->Stop(now_ms);
    } else if (!suspended) {
      timer->Start(now_ms);
    }
  };
  update_timer(cpu, &uma_container_->cpu_adapt_timer);
  update_timer(quality, &uma_container_->quality_adapt_timer);
  SetAdaptation(cpu, quality);
}

void SendStatisticsProxy::OnCpuAdaptationChanged(const AdaptationSteps& cpu,
                                                 const AdaptationSteps& quality) {
  rtc::MutexLock lock(&mutex_);
  ++stats_.cpu_adapt_changes;
  // Updates counts and flags but not the timers, which are driven by SetAdaptationStats and
  // OnSuspendChange.
  SetAdaptation(cpu, quality);
  TraceStatsUpdate("WebRTC.Video.CpuAdaptationChanges");
}

void SendStatisticsProxy::OnQualityAdaptationChanged(const AdaptationSteps& cpu,
                                                     const AdaptationSteps& quality) {
  rtc::MutexLock lock(&mutex_);
  ++stats_.quality_adapt_changes;
  SetAdaptation(cpu, quality);
}

void SendStatisticsProxy::OnEncodeTimeMeasured(int encode_time_ms, int encode_usage_percent) {
  rtc::MutexLock lock(&mutex_);
  uma_container_->encode_time_counter.Add(encode_time_ms);
  // The exponent 1 gives each measurement the same weight, whatever time has passed since the
  // last. With the factor 0.5, 10 ms followed by 20 ms gives 15 ms. So encode_ms is a smoothed
  // value, while the minimum and maximum from GetStatsAndReset come from the raw times.
  encode_time_.Apply(1.0f, static_cast<float>(encode_time_ms));
  stats_.encode_ms = static_cast<int32_t>(std::round(encode_time_.filtered()));
  stats_.encode_usage_perc = encode_usage_percent;
  TraceStatsUpdate("WebRTC.Video.EncodeTimeInMs",
                   TraceValue::Int("encode_time_ms", stats_.encode_ms), FirstMediaSsrc());
  TraceStatsUpdate("WebRTC.Video.EncodeUsagePercent",
                   TraceValue::Int("encode_usage_percent", encode_usage_percent), FirstMediaSsrc());
  uma_container_->encode_time.Add(encode_time_ms);
}

void SendStatisticsProxy::OnSetEncoderTargetRate(uint32_t bitrate_bps) {
  rtc::MutexLock lock(&mutex_);
  SendStatsSampleContainer& c = *uma_container_;
  // -1 means no rate above zero was seen in this container yet. Zero rates until then are ignored,
  // so the wait before sending starts is not booked as a pause.
  if (c.time_when_paused_ms == -1 && bitrate_bps == 0) return;
  const int64_t now_ms = clock_->TimeInMilliseconds();
  if (c.time_when_paused_ms != -1) {
    // target_bps still holds the previous rate here, which tells the state of the time that just
    // ended. It must therefore be read before it is overwritten below.
    const bool was_paused = stats_.target_bps == 0;
    c.paused_time_counter.Add(was_paused, now_ms - c.time_when_paused_ms);
    // Adds a change of state, in either direction, on the call after it happened. With 500000 at 0
    // ms, 0 at 1000 ms and 300000 at 4000 and 5000 ms, the pause is added at 4000 ms together with
    // 3000 ms of paused time, and the resume at 5000 ms.
    if (c.last_paused_or_resumed) ++c.num_pause_events;
    c.last_paused_or_resumed = (bitrate_bps == 0) != was_paused;
  }
  // Set on each call that gets this far, not just at a pause, so it marks the start of the span
  // the next call adds.
  c.time_when_paused_ms = now_ms;
  stats_.target_bps = static_cast<int32_t>(std::min<uint32_t>(bitrate_bps, INT32_MAX));
}

void SendStatisticsProxy::OnInactiveSsrc(uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  SubstreamStats* entry = GetStatsEntry(ssrc);
  if (!entry) return;
  // Takes effect at once instead of after the 5 s timeout of PurgeOldStats. Packet and frame
  // counters keep their totals.
  entry->width = 0;
  entry->height = 0;
  entry->total_bitrate_bps = 0;
  entry->retransmit_bitrate_bps = 0;
}

void SendStatisticsProxy::SetEncoderTimedOut(bool timed_out) {
  rtc::MutexLock lock(&mutex_);
  stats_.encoder_timed_out = timed_out;
}

void SendStatisticsProxy::OnProtectionRates(int video_bps, int nack_bps, int fec_bps) {
  rtc::MutexLock lock(&mutex_);
  stats_.sent_video_bps = static_cast<uint32_t>(video_bps);
  stats_.sent_nack_bps = static_cast<uint32_t>(nack_bps);
  stats_.sent_fec_bps = static_cast<uint32_t>(fec_bps);
  stats_.sent_total_bps = stats_.sent_video_bps + stats_.sent_nack_bps + stats_.sent_fec_bps;
}

void SendStatisticsProxy::StatisticsUpdated(const RtcpStatistics& statistics, uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  SubstreamStats* entry = GetStatsEntry(ssrc);
  if (!entry) return;
  entry->rtcp_stats = statistics;
  // Comes after the null check, so report blocks for unconfigured SSRCs stay out of the container
  // as well.
  uma_container_->report_block_stats.Store(statistics, 0, ssrc);
  TraceStatsUpdate("WebRTC.Video.SentPacketsLost",
                   TraceValue::Uint("packets_lost", statistics.cumulative_lost), ssrc);
}

// The interface demands this method, but the CNAME is not part of these statistics.
void SendStatisticsProxy::CNameChanged(const char* /*cname*/, uint32_t /*ssrc*/) {}

void SendStatisticsProxy::RtcpPacketTypesCounterUpdated(
    uint32_t ssrc, const RtcpPacketTypeCounter& packet_counter) {
  rtc::MutexLock lock(&mutex_);
  SubstreamStats* entry = GetStatsEntry(ssrc);
  if (!entry) return;
  entry->rtcp_packet_type_counts = packet_counter;
  // Set once per container, so after a content-type change the first RTCP time is taken anew.
  if (uma_container_->first_rtcp_stats_time_ms == -1)
    uma_container_->first_rtcp_stats_time_ms = clock_->TimeInMilliseconds();
  TraceStatsUpdate("WebRTC.Video.FirPacketsReceived",
                   TraceValue::Uint("fir_packets_received", packet_counter.fir_packets), ssrc);
  TraceStatsUpdate("WebRTC.Video.NackPacketsReceived",
                   TraceValue::Uint("nack_packets_received", packet_counter.nack_packets), ssrc);
  TraceStatsUpdate("WebRTC.Video.PliPacketsReceived",
                   TraceValue::Uint("pli_packets_received", packet_counter.pli_packets), ssrc);
}

void SendStatisticsProxy::DataCountersUpdated(const StreamDataCounters& counters, uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  SubstreamStats* entry = GetStatsEntry(ssrc);
  // The media SSRC's counters carry the FlexFEC bytes.
  if (!entry || entry->is_flexfec) return;
  entry->rtp_stats = counters;
  SendStatsSampleContainer& c = *uma_container_;
  // The first RTP counters of a period restart the adaptation timers, so time before media flowed
  // is left out. A timer running since 1000 ms restarts at 4000 ms if the counters arrive then; a
  // stopped one stays stopped with a total of 0.
  if (c.first_rtp_stats_time_ms == -1) {
    const int64_t now_ms = clock_->TimeInMilliseconds();
    c.first_rtp_stats_time_ms = now_ms;
    for (SendStatsSampleContainer::AdaptationTimer* timer :
         {&c.cpu_adapt_timer, &c.quality_adapt_timer}) {
      timer->total_ms = 0;
      if (timer->start_ms != -1) timer->start_ms = now_ms;
    }
  }
  // Has to follow the assignment of rtp_stats, since the entry is passed with the new counters in
  // it.
  c.SetByteTotals(*entry, ssrc, false);
  TraceStatsUpdate("WebRTC.Video.SentPackets",
                   TraceValue::Uint("packets_sent", counters.transmitted.packets), ssrc);
}

void SendStatisticsProxy::Notify(uint32_t total_bitrate_bps, uint32_t retransmit_bitrate_bps,
                                 uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  SubstreamStats* entry = GetStatsEntry(ssrc);
  if (!entry) return;
  // Capped like the encoder rates, because the substream fields are signed.
  entry->total_bitrate_bps = static_cast<int32_t>(std::min<uint32_t>(total_bitrate_bps, INT32_MAX));
  entry->retransmit_bitrate_bps =
      static_cast<int32_t>(std::min<uint32_t>(retransmit_bitrate_bps, INT32_MAX));
}

void SendStatisticsProxy::FrameCountUpdated(const FrameCounts& frame_counts, uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  SubstreamStats* entry = GetStatsEntry(ssrc);
  if (!entry) return;
  entry->key_frames = frame_counts.key_frames;
  entry->delta_frames = frame_counts.delta_frames;
}

void SendStatisticsProxy::SendSideDelayUpdated(int avg_delay_ms, int max_delay_ms,
                                               uint32_t ssrc) {
  rtc::MutexLock lock(&mutex_);
  SubstreamStats* entry = GetStatsEntry(ssrc);
  if (!entry) return;
  // The entry keeps the latest pair of delays, while the container counters below collect each
  // pair for the period's report.
  entry->avg_delay_ms = avg_delay_ms;
  entry->max_delay_ms = max_delay_ms;
  uma_container_->delay_counter.Add(avg_delay_ms);
  uma_container_->max_delay_counter.Add(max_delay_ms);
}

}  // namespace webrtc
