/*
 * Turns a receive-stream snapshot into one line of text: the caller's time, then labelled values
 * in a fixed order inside braces. It only reads the struct, and the fields of the extended
 * snapshot, such as frame intervals and packet shares, are left out.
 */
#include "webrtc/video/video_receive_stream_stats.h"

#include <sstream>

namespace webrtc {

std::string VideoReceiveStreamStats::ToString(int64_t time_ms) const {
  std::ostringstream ss;
  ss << "VideoReceiveStream stats: " << time_ms << ", {ssrc: " << ssrc << ", ";
  ss << "total_bps: " << total_bitrate_bps << ", ";
  ss << "width: " << width << ", ";
  ss << "height: " << height << ", ";
  ss << "key: " << key_frames << ", ";
  ss << "delta: " << delta_frames << ", ";
  ss << "network_fps: " << network_frame_rate << ", ";
  ss << "decode_fps: " << decode_frame_rate << ", ";
  ss << "render_fps: " << render_frame_rate << ", ";
  ss << "decode_ms: " << decode_ms << ", ";
  ss << "max_decode_ms: " << max_decode_ms << ", ";
  ss << "cur_delay_ms: " << current_delay_ms << ", ";
  ss << "targ_delay_ms: " << target_delay_ms << ", ";
  ss << "jb_delay_ms: " << jitter_buffer_ms << ", ";
  ss << "min_playout_delay_ms: " << min_playout_delay_ms << ", ";
  ss << "min_A: " << min_a << ", ";
  ss << "cur_diff: " << cur_diff << ", ";
  ss << "buf_A: " << buf_a << ", ";
  ss << "trans_diff: " << trans_diff << ", ";
  ss << "discarded: " << discarded_packets << ", ";
  // Until an offset has been filled in, this prints the sentinel 2147483647 as it stands, so a
  // reader of the line must not take it for a real delay.
  ss << "sync_offset_ms: " << sync_offset_ms << ", ";
  ss << "cum_loss: " << rtcp_stats.cumulative_lost << ", ";
  ss << "max_ext_seq: " << rtcp_stats.extended_highest_sequence_number << ", ";
  ss << "nack: " << rtcp_packet_type_counts.nack_packets << ", ";
  ss << "fir: " << rtcp_packet_type_counts.fir_packets << ", ";
  ss << "pli: " << rtcp_packet_type_counts.pli_packets << "}";
  return ss.str();
}

}  // namespace webrtc
