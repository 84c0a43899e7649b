#ifndef WEBRTC_MODULES_VIDEO_CODING_ENCODED_FRAME_RECORD_H_
#define WEBRTC_MODULES_VIDEO_CODING_ENCODED_FRAME_RECORD_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/api/video_codec_type.h"

namespace webrtc {

// One encoded picture with its RTP-side description.
struct EncodedVideoImage {
  uint32_t encoded_width = 0;
  uint32_t encoded_height = 0;
  uint32_t timestamp = 0;  // RTP, 90 kHz.
  int64_t ntp_time_ms = 0;
  int64_t capture_time_ms = 0;
  VideoFrameType frame_type = VideoFrameType::kDelta;
  // `capacity` bytes, of which the first `length` are the bitstream; the
  // rest is zero.
  std::unique_ptr<uint8_t[]> buffer;
  size_t length = 0;
  size_t capacity = 0;
  int rotation = 0;  // Degrees.
  uint8_t content_type = 0;
  bool complete = false;
  int32_t playout_delay_min_ms = -1;
  int32_t playout_delay_max_ms = -1;
  // The receive time of the frame's last packet (ms), set when the frame
  // was assembled; decoders hand it on to their output frames.
  int64_t receive_finish_time_ms = 0;
  // The last slice QP of the bitstream, -1 when unknown.
  int qp = -1;
  // Encode times of a frame the sender marks for the video-timing
  // extension (ms of the monotonic clock); the sender's encoded-frame
  // callback sets them on the image passing through it.
  mutable bool is_timing_frame = false;
  mutable int64_t encode_start_ms = 0;
  mutable int64_t encode_finish_ms = 0;
};

// The encoded frame as the decoding side sees it: the image plus the times
// and codec facts of its arrival.
class EncodedFrameRecord {
 public:
  EncodedFrameRecord() = default;
  EncodedFrameRecord(const EncodedFrameRecord&) = delete;
  EncodedFrameRecord& operator=(const EncodedFrameRecord&) = delete;

  // Render time -1, delta frame, no bytes, unknown codec, flags false.
  void Reset();

  EncodedVideoImage image;
  // The newest packet arrival the packet buffer held when it built the frame.
  int64_t newest_arrival_time_ms = 0;
  int64_t render_time_ms = -1;
  uint8_t payload_type = 0;
  bool missing_frame = false;
  VideoCodecType codec_type = kVideoCodecUnknown;
  bool rotation_set = false;
};

inline void EncodedFrameRecord::Reset() {
  render_time_ms = -1;
  image.frame_type = VideoFrameType::kDelta;
  image.length = 0;
  codec_type = kVideoCodecUnknown;
  missing_frame = false;
  rotation_set = false;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_ENCODED_FRAME_RECORD_H_
