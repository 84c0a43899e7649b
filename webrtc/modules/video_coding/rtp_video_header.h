#ifndef WEBRTC_MODULES_VIDEO_CODING_RTP_VIDEO_HEADER_H_
#define WEBRTC_MODULES_VIDEO_CODING_RTP_VIDEO_HEADER_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

enum H264PacketizationTypes : int {
  kH264SingleNalu = 0,
  kH264StapA = 1,
  kH264FuA = 2,
};

// One NAL unit of an H.264 RTP packet; ids are -1 when not known.
struct NaluInfo {
  uint8_t type = 0;
  int32_t sps_id = -1;
  int32_t pps_id = -1;
};

constexpr size_t kMaxNalusPerPacket = 10;

// What the H.264 depacketizer and the picture id header extension tell of
// one packet. The extension's fields are -1 (flags false) when the packet
// carried none.
struct RTPVideoHeaderH264 {
  uint8_t nalu_type = 0;  // Of the first NAL unit (of the fragmented one for FU-A).
  H264PacketizationTypes packetization_type = kH264SingleNalu;
  NaluInfo nalus[kMaxNalusPerPacket];
  size_t nalus_length = 0;
  // The packet begins a new picture.
  bool frame_begin_flag = false;
  int16_t picture_id = -1;  // 15 bits.
  int16_t temporal_id = -1;
  int16_t ref_picture_delta = -1;
  bool has_simulcast_stream = false;  // Flag D.
  uint8_t simulcast_stream = 0;       // Field W, 2 bits.
};

// The per-packet video description that travels with a received RTP
// payload. `h264` is the codec header; on packets of other codecs its
// picture id extension fields are what the extension said (-1 without one),
// the rest stays at its defaults.
struct RTPVideoHeader {
  uint16_t width = 0;
  uint16_t height = 0;
  int rotation = 0;  // Degrees: 0, 90, 180 or 270.
  uint8_t content_type = 0;
  // Playout delay limits in ms, -1 when not given.
  int32_t playout_delay_min_ms = -1;
  int32_t playout_delay_max_ms = -1;
  bool is_first_packet_in_frame = false;
  RTPVideoHeaderH264 h264;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_RTP_VIDEO_HEADER_H_
