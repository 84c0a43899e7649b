#ifndef WEBRTC_VIDEO_SEND_STATISTICS_PROXY_H_
#define WEBRTC_VIDEO_SEND_STATISTICS_PROXY_H_

#include <stdint.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/common_audio/filters/exp_smoothing_filter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type_counter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/send_side_observers.h"
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"
#include "webrtc/video/send_stats_sample_container.h"
#include "webrtc/video/video_send_stream_stats.h"

namespace webrtc {

class Clock;

// The statistics of one video send stream. The encoder controller, the
// stream, the CPU overuse detector and the RTP/RTCP modules report to it
// from their threads; one lock guards all state. Each content-type period
// (real-time video, screen share) keeps its samples in its own container,
// reported when the period ends and when the proxy is destroyed.
class SendStatisticsProxy : public RtcpStatisticsCallback,
                            public RtcpPacketTypeCounterObserver,
                            public StreamDataCountersCallback,
                            public BitrateStatisticsObserver,
                            public FrameCountObserver,
                            public SendSideDelayObserver {
 public:
  enum class ContentType { kRealtimeVideo = 0, kScreen = 1 };

  struct Config {
    SendStatsRtpConfig rtp;
    std::string payload_name;  // "VP8", "H264", ...
  };

  // What the proxy reads of an encoded image.
  struct EncodedImageInfo {
    int32_t encoded_width = 0;
    int32_t encoded_height = 0;
    uint32_t timestamp = 0;  // RTP
    bool key_frame = false;
    int qp = -1;  // -1: none
    int bw_resolutions_disabled = -1;  // -1: unknown
  };
  // What it reads of the codec-specific information that came with it.
  struct CodecInfo {
    VideoCodecType codec_type = kVideoCodecGeneric;
    int simulcast_idx = 0;  // VP8 and generic
    int num_spatial_layers = 1;  // VP9
    int spatial_idx = 0;  // VP9
    std::string codec_name;  // empty: unchanged
  };
  // Resolution and frame-rate steps of one kind of adaptation; -1 in both:
  // that kind is off.
  struct AdaptationSteps {
    int resolution = -1;
    int framerate = -1;
  };

  SendStatisticsProxy(const Clock* clock, const Config& config, ContentType content_type);
  ~SendStatisticsProxy() override;
  SendStatisticsProxy(const SendStatisticsProxy&) = delete;
  SendStatisticsProxy& operator=(const SendStatisticsProxy&) = delete;

  VideoSendStreamStats GetStats();
  // As GetStats, with the interval figures since the previous call, whose
  // aggregates restart.
  VideoSendStreamStats GetStatsAndReset();
  int GetSendFrameRate();

  // The encoder controller's reports.
  void OnIncomingFrame(int width, int height);
  void OnSendEncodedImage(const EncodedImageInfo& image, const CodecInfo* codec_info);
  void OnEncoderStatsUpdate(uint32_t framerate, uint32_t bitrate_bps);
  // A new content type ends the period: its report, then a new one.
  void OnEncoderReconfigured(ContentType content_type, int preferred_bitrate_bps);
  void OnSuspendChange(bool is_suspended);
  void SetAdaptationStats(const AdaptationSteps& cpu, const AdaptationSteps& quality);
  void OnCpuAdaptationChanged(const AdaptationSteps& cpu, const AdaptationSteps& quality);
  void OnQualityAdaptationChanged(const AdaptationSteps& cpu, const AdaptationSteps& quality);
  // From the CPU overuse detector.
  void OnEncodeTimeMeasured(int encode_time_ms, int encode_usage_percent);

  // The stream's reports.
  void OnSetEncoderTargetRate(uint32_t bitrate_bps);
  void OnInactiveSsrc(uint32_t ssrc);
  void SetEncoderTimedOut(bool timed_out);
  void OnProtectionRates(int video_bps, int nack_bps, int fec_bps);

  // RTP and RTCP, per SSRC.
  void StatisticsUpdated(const RtcpStatistics& statistics, uint32_t ssrc) override;
  void CNameChanged(const char* cname, uint32_t ssrc) override;
  void RtcpPacketTypesCounterUpdated(uint32_t ssrc,
                                     const RtcpPacketTypeCounter& packet_counter) override;
  void DataCountersUpdated(const StreamDataCounters& counters, uint32_t ssrc) override;
  void Notify(uint32_t total_bitrate_bps, uint32_t retransmit_bitrate_bps, uint32_t ssrc) override;
  void FrameCountUpdated(const FrameCounts& frame_counts, uint32_t ssrc) override;
  void SendSideDelayUpdated(int avg_delay_ms, int max_delay_ms, uint32_t ssrc) override;

 private:
  static std::string Prefix(ContentType content_type);
  SubstreamStats* GetStatsEntry(uint32_t ssrc) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // The SSRC of the first media stream, 0 without one.
  uint32_t FirstMediaSsrc() const;
  void PurgeOldStats() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void SetAdaptation(const AdaptationSteps& cpu, const AdaptationSteps& quality)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const Clock* const clock_;
  const std::string payload_name_;
  const SendStatsRtpConfig rtp_config_;

  rtc::Mutex mutex_;
  ContentType content_type_ RTC_GUARDED_BY(mutex_);
  const int64_t start_ms_;
  VideoSendStreamStats stats_ RTC_GUARDED_BY(mutex_);
  uint32_t last_sent_frame_timestamp_ RTC_GUARDED_BY(mutex_) = 0;
  std::map<uint32_t, int64_t> update_times_ms_ RTC_GUARDED_BY(mutex_);
  ExpSmoothingFilter encode_time_ RTC_GUARDED_BY(mutex_);
  int quality_downscales_ RTC_GUARDED_BY(mutex_) = -1;
  int cpu_downscales_ RTC_GUARDED_BY(mutex_) = -1;
  std::unique_ptr<SendStatsSampleContainer> uma_container_ RTC_GUARDED_BY(mutex_);
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_SEND_STATISTICS_PROXY_H_
