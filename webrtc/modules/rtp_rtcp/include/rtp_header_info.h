#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_HEADER_INFO_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_HEADER_INFO_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/picture_id_info.h"
#include "webrtc/modules/rtp_rtcp/include/stream_id.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"

namespace webrtc {

constexpr size_t kRtpCsrcSize = 15;

// Playout delay limits in ms; -1 means "not given".
struct PlayoutDelay {
  int32_t min_ms = -1;
  int32_t max_ms = -1;

  bool operator==(const PlayoutDelay& other) const {
    return min_ms == other.min_ms && max_ms == other.max_ms;
  }
};

// The parsed RTP header that receive paths pass around: the fixed header,
// and every known header extension with its presence flag. A new record is
// all zero except the playout delay (-1, -1) and the picture id (none).
struct RtpHeaderInfo {
  static constexpr size_t kMediaExtensionDataSize = 8;

  bool marker = false;
  uint8_t payload_type = 0;
  uint16_t sequence_number = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  uint8_t num_csrcs = 0;
  uint32_t arr_of_csrcs[kRtpCsrcSize] = {};
  size_t padding_length = 0;
  size_t header_length = 0;  // Fixed header, CSRCs and extension block.
  int payload_type_frequency = 0;  // Hz; filled in by the receive path.
  uint32_t arrival_time_ms = 0;    // Receive time on this host's clock; 0 when not set.
  // Set by the video receive path for a packet taken as it came on its own
  // stream (or unwrapped from RED that did): not restored from a
  // retransmission stream nor recovered by FEC.
  bool arrived_on_media_stream = false;

  bool has_transmission_time_offset = false;
  int32_t transmission_time_offset = 0;
  bool has_absolute_send_time = false;
  uint32_t absolute_send_time = 0;
  bool has_transport_sequence_number = false;
  uint16_t transport_sequence_number = 0;
  bool has_audio_ranking_level = false;
  bool audio_ranking_flag = false;
  uint8_t audio_ranking_level = 0;
  // The sequence number of the packet that carried this one: a RED packet's
  // for its blocks, the packet's own otherwise. Written by the voice channel.
  uint16_t carrier_sequence_number = 0;
  bool has_audio_level = false;
  bool voice_activity = false;
  uint8_t audio_level = 0;
  bool has_video_rotation = false;
  int video_rotation = 0;  // Degrees: 0, 90, 180 or 270.
  bool has_video_content_type = false;
  uint8_t video_content_type = 0;
  bool has_video_timing = false;
  VideoSendTiming video_timing;
  PlayoutDelay playout_delay;
  bool has_picture_id = false;
  PictureIdInfo picture_id;
  bool has_media_extension_data = false;
  uint8_t media_extension_data[kMediaExtensionDataSize] = {};
  StreamId stream_id;
  StreamId repaired_stream_id;

  // Back to the values of a new record.
  void Reset() { *this = RtpHeaderInfo(); }
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_RTP_HEADER_INFO_H_
