#ifndef WEBRTC_VIDEO_SEND_STATS_SAMPLE_CONTAINER_H_
#define WEBRTC_VIDEO_SEND_STATS_SAMPLE_CONTAINER_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/video/clock_rate_tracker.h"
#include "webrtc/video/report_block_stats.h"
#include "webrtc/video/stats_counter.h"
#include "webrtc/video/video_send_stream_stats.h"

namespace webrtc {

class Clock;

// What the send statistics report reads of the stream's RTP configuration.
struct SendStatsRtpConfig {
  std::vector<uint32_t> ssrcs;
  std::vector<uint32_t> rtx_ssrcs;
  uint32_t flexfec_ssrc = 0;
  int flexfec_payload_type = -1;  // -1: no FlexFEC
  int ulpfec_red_payload_type = -1;  // -1: no ULPFEC
};

// The samples of one content-type period of a video send stream, and the
// end-of-stream report made from them under the period's metric prefix.
// The send statistics proxy writes the members directly under its lock.
struct SendStatsSampleContainer {
  // A sum and count whose average rounds; -1 below the minimum count.
  struct SampleCounter {
    void Add(int32_t sample) {
      sum += sample;
      ++count;
    }
    int Avg(int64_t min_required) const;
    int64_t sum = 0;
    int64_t count = 0;
  };
  // The share of true samples (each with a weight); -1 below the minimum.
  struct BoolSampleCounter {
    void Add(bool sample, int64_t weight = 1) {
      if (sample) sum += weight;
      count += weight;
    }
    int Permille(int64_t min_required) const { return Fraction(min_required, 1000.0f); }
    int Percent(int64_t min_required) const { return Fraction(min_required, 100.0f); }
    int Fraction(int64_t min_required, float multiplier) const;
    int64_t sum = 0;
    int64_t count = 0;
  };
  // Time spent adapting, while the kind of adaptation is on.
  struct AdaptationTimer {
    void Start(int64_t now_ms) {
      if (start_ms == -1) start_ms = now_ms;
    }
    void Stop(int64_t now_ms);
    int64_t start_ms = -1;
    int64_t total_ms = 0;
  };
  // A sample aggregate over the time between events.
  struct IntervalAggregate {
    // Adds the time since the previous event (none before the first).
    void Event(int64_t now_ms);
    SampleStatsCounter counter;
    int64_t last_ms = 0;  // 0: none
  };
  struct QpCounters {
    SampleCounter vp8;
    SampleCounter vp9;
    SampleCounter h264;
  };

  // `prefix` "WebRTC.Video." or "WebRTC.Video.Screenshare."; the byte
  // counters start from the totals of `start_stats`.
  SendStatsSampleContainer(const std::string& prefix, const VideoSendStreamStats& start_stats,
                           const Clock* clock);
  SendStatsSampleContainer(const SendStatsSampleContainer&) = delete;
  SendStatsSampleContainer& operator=(const SendStatsSampleContainer&) = delete;

  // Sets the byte counters of one SSRC from its RTP counters.
  void SetByteTotals(const SubstreamStats& substream, uint32_t ssrc, bool previous);
  // The end-of-stream report of the period.
  void Report(const SendStatsRtpConfig& rtp_config, const VideoSendStreamStats& current_stats);

  const std::string prefix;
  const Clock* const clock;
  int32_t max_sent_width_per_timestamp = 0;
  int32_t max_sent_height_per_timestamp = 0;
  SampleCounter input_width_counter;
  SampleCounter input_height_counter;
  SampleCounter sent_width_counter;
  SampleCounter sent_height_counter;
  SampleCounter encode_time_counter;
  BoolSampleCounter key_frame_counter;
  BoolSampleCounter quality_limited_frame_counter;
  SampleCounter quality_downscales_counter;
  BoolSampleCounter cpu_limited_frame_counter;
  BoolSampleCounter bw_limited_frame_counter;
  SampleCounter bw_resolutions_disabled_counter;
  SampleCounter delay_counter;
  SampleCounter max_delay_counter;
  ClockRateTracker input_frame_rate_tracker;
  RateIntervalCounter input_fps_counter;
  RateIntervalCounter sent_fps_counter;
  AccumulatedRateIntervalCounter total_byte_counter;
  AccumulatedRateIntervalCounter media_byte_counter;
  AccumulatedRateIntervalCounter rtx_byte_counter;
  AccumulatedRateIntervalCounter padding_byte_counter;
  AccumulatedRateIntervalCounter retransmit_byte_counter;
  AccumulatedRateIntervalCounter fec_byte_counter;
  int64_t first_rtcp_stats_time_ms = -1;
  int64_t first_rtp_stats_time_ms = -1;
  AdaptationTimer cpu_adapt_timer;
  AdaptationTimer quality_adapt_timer;
  BoolSampleCounter paused_time_counter;
  int32_t num_pause_events = 0;
  bool last_paused_or_resumed = false;
  int64_t time_when_paused_ms = -1;  // the last target-rate change, -1 before any
  ReportBlockStats report_block_stats;
  const VideoSendStreamStats start_stats;
  std::map<int, QpCounters> qp_counters;  // by spatial key, -1 for one layer
  IntervalAggregate input_interval;
  SampleStatsCounter encode_time;
  IntervalAggregate encoded_interval;

 private:
  int index() const;
  // The counter's average in kbps with its log line; -1 below 7 values.
  int BitrateKbps(const char* log_text, const AccumulatedRateIntervalCounter& counter) const;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_SEND_STATS_SAMPLE_CONTAINER_H_
