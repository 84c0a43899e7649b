#ifndef WEBRTC_VIDEO_VIDEO_SEND_STREAM_STATS_H_
#define WEBRTC_VIDEO_VIDEO_SEND_STREAM_STATS_H_

#include <stdint.h>

#include <map>
#include <optional>
#include <string>

#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type_counter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"

namespace webrtc {

// The statistics of one SSRC of a video send stream.
struct SubstreamStats {
  // "width: ..., nack_in_meida_perc: ...", given the stream's media bitrate.
  std::string ToString(int32_t media_bps) const;

  int32_t key_frames = 0;
  int32_t delta_frames = 0;
  bool is_rtx = false;
  bool is_flexfec = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t total_bitrate_bps = 0;
  int32_t retransmit_bitrate_bps = 0;
  int32_t avg_delay_ms = 0;
  int32_t max_delay_ms = 0;
  StreamDataCounters rtp_stats;
  RtcpPacketTypeCounter rtcp_packet_type_counts;
  RtcpStatistics rtcp_stats;
};

// One snapshot of a video send stream's statistics, filled by its
// statistics proxy.
struct VideoSendStreamStats {
  // "VideoSendStream stats: <time_ms>, {input_fps: ...} {ssrc: ...}..."
  std::string ToString(int64_t time_ms) const;

  std::string encoder_name = "unknown";
  int32_t input_fps = 0;
  int32_t encode_fps = 0;
  int32_t encode_ms = 0;
  int32_t encode_usage_perc = 0;
  uint32_t frames_encoded = 0;
  std::optional<uint64_t> qp_sum;
  int32_t target_bps = 0;
  int32_t media_bps = 0;
  int32_t preferred_media_bitrate_bps = 0;
  bool suspended = false;
  bool encoder_timed_out = false;
  bool bw_adapted = false;
  bool cpu_adapted_resolution = false;
  bool bw_adapted_framerate = false;
  bool cpu_adapted_framerate = false;
  int32_t cpu_adapt_changes = 0;
  int32_t quality_adapt_changes = 0;
  std::map<uint32_t, SubstreamStats> substreams;
  uint32_t sent_video_bps = 0;
  uint32_t sent_nack_bps = 0;
  uint32_t sent_fec_bps = 0;
  uint32_t sent_total_bps = 0;
  // Filled by the extended snapshot, over the frames since the previous one.
  int32_t input_interval_max_ms = 0;
  int32_t input_interval_min_ms = 0;
  int32_t encode_time_max_ms = 0;
  int32_t encode_time_min_ms = 0;
  int32_t encoded_interval_max_ms = 0;
  int32_t encoded_interval_min_ms = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_VIDEO_SEND_STREAM_STATS_H_
