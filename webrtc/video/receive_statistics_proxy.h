#ifndef WEBRTC_VIDEO_RECEIVE_STATISTICS_PROXY_H_
#define WEBRTC_VIDEO_RECEIVE_STATISTICS_PROXY_H_

#include <stdint.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/video_codec_type.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type_counter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"
#include "webrtc/modules/video_coding/frame_buffer.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/per_second_rate_statistics.h"
#include "webrtc/rtc_base/rate_statistics.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/video/call_stats.h"
#include "webrtc/video/clock_rate_tracker.h"
#include "webrtc/video/quality_threshold.h"
#include "webrtc/video/report_block_stats.h"
#include "webrtc/video/stats_counter.h"
#include "webrtc/video/video_receive_stream_stats.h"

namespace webrtc {

class Clock;

// The statistics of one video receive stream. The receive pipeline reports
// to it from its threads (RTP and RTCP paths, the decoding thread, the
// render path, the call's RTT statistics); the stream reads snapshots. One
// lock guards all state but the VP8 QP counter, which only the decoding
// thread writes. The destructor writes the end-of-stream report.
class ReceiveStatisticsProxy : public VideoReceiveStatisticsCallback,
                               public RtcpStatisticsCallback,
                               public RtcpPacketTypeCounterObserver,
                               public StreamDataCountersCallback,
                               public CallStatsObserver {
 public:
  // What the proxy reads of the stream's configuration.
  struct Config {
    uint32_t remote_ssrc = 0;
    uint32_t rtx_ssrc = 0;  // 0: none
    int ulpfec_payload_type = -1;  // -1: none
  };

  enum class ContentType : uint8_t { kUnspecified = 0, kScreenshare = 1 };

  ReceiveStatisticsProxy(const Config& config, const Clock* clock);
  ~ReceiveStatisticsProxy() override;
  ReceiveStatisticsProxy(const ReceiveStatisticsProxy&) = delete;
  ReceiveStatisticsProxy& operator=(const ReceiveStatisticsProxy&) = delete;

  VideoReceiveStreamStats GetStats();
  // As GetStats, with the render rate of the last whole second and the
  // interval and delay figures of the frames since the previous call,
  // whose aggregates restart.
  VideoReceiveStreamStats GetStatsAndReset();

  // The frame buffer's reports.
  void OnFrameCompleted(bool is_key_frame, size_t size_bytes, int64_t packet_time_ms) override;
  void OnFrameBufferTimings(const TimingFigures& figures) override;
  void OnFrameCountsUpdated(int32_t key_frames, int32_t delta_frames);
  void OnDiscardedPacketsUpdated(int32_t discarded_packets);

  // The decoder path's reports.
  void OnDecodedFrame(std::optional<uint8_t> qp, ContentType content_type);
  // Now minus the decoded picture's packet time; outside 0..3600000 counts 0.
  void OnDecodedFrameDelay(int64_t delay_ms);
  void OnRenderedFrame(const VideoFrame& frame);
  // On the decoding thread only. `codec` is kVideoCodecUnknown when the
  // frame came without codec information; `qp` -1 when it has none.
  void OnPreDecode(VideoCodecType codec, int qp);
  void OnIncomingPayloadType(int32_t payload_type);
  void OnDecoderImplementationName(const std::string& name);
  void SetStreamInactive(bool inactive);

  // The A/V synchroniser's figures.
  void OnSyncOffsetUpdated(int64_t sync_offset_ms, int32_t min_a, int32_t cur_diff, int32_t buf_a,
                           int32_t trans_diff, double estimated_freq_khz);

  // Called about once a second while the stream runs; takes a quality
  // sample once RTP arrived.
  void OnIncomingRate(uint32_t frame_rate, uint32_t bit_rate);

  // RTP and RTCP.
  void StatisticsUpdated(const RtcpStatistics& statistics, uint32_t ssrc) override;
  void CNameChanged(const char* cname, uint32_t ssrc) override;
  void RtcpPacketTypesCounterUpdated(uint32_t ssrc,
                                     const RtcpPacketTypeCounter& packet_counter) override;
  void DataCountersUpdated(const StreamDataCounters& counters, uint32_t ssrc) override;
  void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) override;

 private:
  // A sum and count whose truncated average exists from a minimum count.
  struct SampleCounter {
    // Samples beyond 32 bits are clamped, so the sum cannot overflow.
    void Add(int64_t sample);
    // -1 with fewer than `min_required` samples (and always without any).
    int64_t Avg(int64_t min_required) const;
    int64_t sum = 0;
    int64_t count = 0;
  };

  void UpdateNetworkFrameRate(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void FillRates(int64_t now_ms) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void QualitySample() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void UpdateHistograms();

  const Clock* const clock_;
  const Config config_;
  const int64_t start_ms_;

  rtc::Mutex mutex_;
  int64_t last_sample_time_ms_ RTC_GUARDED_BY(mutex_);
  QualityThreshold fps_threshold_ RTC_GUARDED_BY(mutex_);
  QualityThreshold qp_threshold_ RTC_GUARDED_BY(mutex_);
  QualityThreshold variance_threshold_ RTC_GUARDED_BY(mutex_);
  SampleCounter qp_sample_ RTC_GUARDED_BY(mutex_);
  int32_t num_bad_states_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t num_certain_states_ RTC_GUARDED_BY(mutex_) = 0;
  VideoReceiveStreamStats stats_ RTC_GUARDED_BY(mutex_);
  RateStatistics decode_fps_estimator_ RTC_GUARDED_BY(mutex_);
  RateStatistics renders_fps_estimator_ RTC_GUARDED_BY(mutex_);
  PerSecondRateStatistics per_second_render_fps_ RTC_GUARDED_BY(mutex_);
  ClockRateTracker render_fps_tracker_ RTC_GUARDED_BY(mutex_);
  ClockRateTracker render_pixel_tracker_ RTC_GUARDED_BY(mutex_);
  ClockRateTracker total_byte_tracker_ RTC_GUARDED_BY(mutex_);
  SampleCounter render_width_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter render_height_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter sync_offset_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter decode_time_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter jitter_buffer_delay_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter target_delay_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter current_delay_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter delay_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter e2e_delay_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter e2e_delay_counter_screenshare_ RTC_GUARDED_BY(mutex_);
  SampleCounter interframe_delay_counter_ RTC_GUARDED_BY(mutex_);
  SampleCounter interframe_delay_counter_screenshare_ RTC_GUARDED_BY(mutex_);
  int64_t e2e_delay_max_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t e2e_delay_max_ms_screenshare_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t interframe_delay_max_ms_ RTC_GUARDED_BY(mutex_) = -1;
  int64_t interframe_delay_max_ms_screenshare_ RTC_GUARDED_BY(mutex_) = -1;
  MaxIntervalCounter freq_offset_counter_ RTC_GUARDED_BY(mutex_);
  int64_t first_report_block_time_ms_ RTC_GUARDED_BY(mutex_) = -1;
  ReportBlockStats report_block_stats_ RTC_GUARDED_BY(mutex_);
  // Decoding thread only.
  SampleCounter qp_counters_vp8_;
  std::map<uint32_t, StreamDataCounters> rtx_stats_ RTC_GUARDED_BY(mutex_);
  int64_t avg_rtt_ms_ RTC_GUARDED_BY(mutex_) = 0;
  // Completion times of the frames of the last second, one per millisecond
  // at most, oldest first: a fixed ring, so a frame allocates nothing.
  std::array<int64_t, 1001> frame_window_ RTC_GUARDED_BY(mutex_);
  size_t frame_window_first_ RTC_GUARDED_BY(mutex_) = 0;
  size_t frame_window_size_ RTC_GUARDED_BY(mutex_) = 0;
  ContentType last_content_type_ RTC_GUARDED_BY(mutex_) = ContentType::kUnspecified;
  std::optional<int64_t> last_decoded_frame_time_ms_ RTC_GUARDED_BY(mutex_);
  SampleStatsCounter decode_to_render_delay_ RTC_GUARDED_BY(mutex_);
  std::optional<int64_t> last_complete_frame_time_ms_ RTC_GUARDED_BY(mutex_);
  std::optional<int64_t> last_rendered_frame_time_ms_ RTC_GUARDED_BY(mutex_);
  SampleStatsCounter decoded_frame_interval_ RTC_GUARDED_BY(mutex_);
  SampleStatsCounter complete_frame_interval_ RTC_GUARDED_BY(mutex_);
  SampleStatsCounter rendered_frame_interval_ RTC_GUARDED_BY(mutex_);
  SampleStatsCounter frame_assembly_delay_ RTC_GUARDED_BY(mutex_);
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_RECEIVE_STATISTICS_PROXY_H_
