#ifndef WEBRTC_MODULES_VIDEO_CODING_RECEIVED_VIDEO_PACKET_H_
#define WEBRTC_MODULES_VIDEO_CODING_RECEIVED_VIDEO_PACKET_H_

#include <stdint.h>

#include <vector>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/modules/video_coding/rtp_video_header.h"

namespace webrtc {

enum class NaluCompleteness : int {
  kUnset = 0,
  kComplete = 1,
  kStart = 2,
  kIncomplete = 3,
  kEnd = 4,
};

// One received video RTP packet as the RTP video receiver builds it and the
// packet buffer keeps it. Moving a record moves its payload bytes.
struct ReceivedVideoPacket {
  uint8_t payload_type = 0;
  uint32_t timestamp = 0;  // RTP, 90 kHz.
  int64_t ntp_time_ms = 0;
  uint16_t seq_num = 0;
  std::vector<uint8_t> data;  // The payload.
  bool marker = false;
  // How often the NACK module asked for this packet; -1 unknown.
  int times_nacked = -1;
  VideoFrameType frame_type = VideoFrameType::kEmpty;
  VideoCodecType codec = kVideoCodecUnknown;
  bool is_first_packet_in_frame = false;
  NaluCompleteness nalu_completeness = NaluCompleteness::kUnset;
  bool insert_start_code = false;
  int width = 0;
  int height = 0;
  RTPVideoHeader video_header;
  int64_t receive_time_ms = 0;
  int64_t arrival_time_ms = 0;

  size_t size() const { return data.size(); }
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_RECEIVED_VIDEO_PACKET_H_
