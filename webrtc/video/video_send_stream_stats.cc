/*
 * Formats send statistics as one line: a block for the whole stream, then one block for each media
 * SSRC. The stream's ToString passes its own media bitrate down to each substream, which needs it
 * to work out its shares.
 */
#include "webrtc/video/video_send_stream_stats.h"

#include <sstream>

namespace webrtc {

std::string SubstreamStats::ToString(int32_t media_bps) const {
  std::ostringstream ss;
  ss << "width: " << width << ", ";
  ss << "height: " << height << ", ";
  ss << "key: " << key_frames << ", ";
  ss << "delta: " << delta_frames << ", ";
  ss << "total_bps: " << total_bitrate_bps << ", ";
  ss << "retransmit_bps: " << retransmit_bitrate_bps << ", ";
  ss << "avg_delay_ms: " << avg_delay_ms << ", ";
  ss << "max_delay_ms: " << max_delay_ms << ", ";
  ss << "cum_loss: " << rtcp_stats.cumulative_lost << ", ";
  ss << "max_ext_seq: " << rtcp_stats.extended_highest_sequence_number << ", ";
  ss << "nack: " << rtcp_packet_type_counts.nack_packets << ", ";
  ss << "fir: " << rtcp_packet_type_counts.fir_packets << ", ";
  ss << "pli: " << rtcp_packet_type_counts.pli_packets << ", ";
  // Shares as fractions; a zero total or media rate gives 0, not a division
  // by zero.
  const float total = static_cast<float>(total_bitrate_bps);
  // The media rate comes from the caller and the other two from this substream; floats keep the
  // divisions below from truncating to 0.
  const float media = static_cast<float>(media_bps);
  const float retransmit = static_cast<float>(retransmit_bitrate_bps);
  const bool has_total = total_bitrate_bps != 0;
  const bool has_media = has_total && media_bps != 0;
  ss << "media_in_total_perc: " << (has_total ? media / total : 0.0f) << ", ";
  ss << "retransmit_in_total_perc: " << (has_total ? retransmit / total : 0.0f) << ", ";
  // What is neither media nor retransmission is taken as protection. With a total of 1000, media
  // 800 and retransmission 100, the rest is 100 and this prints 0.125, as does the share after it.
  ss << "rs_in_media_perc: " << (has_media ? (total - media - retransmit) / media : 0.0f) << ", ";
  ss << "nack_in_meida_perc: " << (has_media ? retransmit / media : 0.0f);
  return ss.str();
}

std::string VideoSendStreamStats::ToString(int64_t time_ms) const {
  std::ostringstream ss;
  ss << "VideoSendStream stats: " << time_ms << ", {";
  ss << "input_fps: " << input_fps << ", ";
  ss << "encode_fps: " << encode_fps << ", ";
  ss << "encode_ms: " << encode_ms << ", ";
  ss << "encode_usage_perc: " << encode_usage_perc << ", ";
  ss << "target_bps: " << target_bps << ", ";
  ss << "media_bps: " << media_bps << ", ";
  ss << "preferred_media_bitrate_bps: " << preferred_media_bitrate_bps << ", ";
  ss << "suspended: " << (suspended ? "true" : "false") << ", ";
  ss << "bw_adapted: " << (bw_adapted ? "true" : "false") << "}";
  // The map is ordered, so blocks come by ascending SSRC; without substreams only the first block
  // is written.
  for (const auto& it : substreams) {
    // RTX and FlexFEC streams get no block of their own.
    if (it.second.is_rtx || it.second.is_flexfec) continue;
    ss << " {ssrc: " << it.first << ", " << it.second.ToString(media_bps) << "}";
  }
  return ss.str();
}

}  // namespace webrtc
