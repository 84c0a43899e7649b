#ifndef WEBRTC_VIDEO_VIDEO_RECEIVE_STREAM_STATS_H_
#define WEBRTC_VIDEO_VIDEO_RECEIVE_STREAM_STATS_H_

#include <stdint.h>

#include <optional>
#include <string>

#include "webrtc/modules/rtp_rtcp/include/rtcp_packet_type_counter.h"
#include "webrtc/modules/rtp_rtcp/include/rtcp_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/stream_data_counters.h"

namespace webrtc {

// One snapshot of a video receive stream's statistics, filled by its
// statistics proxy.
struct VideoReceiveStreamStats {
  static constexpr int32_t kUnknownSyncOffset = 2147483647;

  // "VideoReceiveStream stats: <time_ms>, {ssrc: ..., pli: ...}".
  std::string ToString(int64_t time_ms) const;

  int32_t network_frame_rate = 0;
  int32_t decode_frame_rate = 0;
  int32_t render_frame_rate = 0;
  uint32_t frames_rendered = 0;
  std::string decoder_implementation_name = "unknown";
  int32_t key_frames = 0;
  int32_t delta_frames = 0;
  int32_t decode_ms = 0;
  int32_t max_decode_ms = 0;
  int32_t current_delay_ms = 0;
  int32_t target_delay_ms = 0;
  int32_t jitter_buffer_ms = 0;
  int32_t min_playout_delay_ms = 0;
  int32_t render_delay_ms = 10;
  uint32_t frames_decoded = 0;
  std::optional<uint64_t> qp_sum;
  int32_t current_payload_type = -1;
  int32_t total_bitrate_bps = 0;
  int32_t discarded_packets = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t sync_offset_ms = kUnknownSyncOffset;
  int32_t min_a = 0;
  int32_t cur_diff = 0;
  int32_t buf_a = 0;
  int32_t trans_diff = 0;
  bool stream_inactive = false;
  uint32_t ssrc = 0;
  std::string c_name;
  StreamDataCounters rtp_stats;
  RtcpPacketTypeCounter rtcp_packet_type_counts;
  RtcpStatistics rtcp_stats;
  // Filled by the extended snapshot, over the frames since the previous one.
  int32_t decode_to_render_delay_avg_ms = 0;
  int32_t complete_frame_interval_min_ms = -1;
  int32_t complete_frame_interval_max_ms = -1;
  int32_t decoded_frame_interval_min_ms = -1;
  int32_t decoded_frame_interval_max_ms = -1;
  int32_t rendered_frame_interval_min_ms = -1;
  int32_t rendered_frame_interval_max_ms = -1;
  int32_t frame_assembly_delay_avg_ms = 0;
  // Filled by the extended snapshot when the packet tracker has a window:
  // the shares of its sequence numbers that came as plain packets, plain
  // without transport-wide number, FEC and recovered ones; those without a
  // plain packet, without a plain or unnumbered one and without any.
  float plain_packet_share = 0;
  float unnumbered_packet_share = 0;
  float fec_packet_share = 0;
  float recovered_packet_share = 0;
  float without_plain_share = 0;
  float without_plain_or_unnumbered_share = 0;
  float without_any_share = 0;
  int32_t longest_packet_interval_ms = 0;
  int32_t shortest_packet_interval_ms = 0;
  int32_t packet_window_length = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_VIDEO_RECEIVE_STREAM_STATS_H_
