#ifndef WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_RECEIVE_CALLBACKS_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_RECEIVE_CALLBACKS_H_

#include <stdint.h>

#include <optional>

namespace webrtc {

class VideoFrame;

// Where the video receiver hands decoded frames and decoder facts: the
// video stream decoder.
class VCMReceiveCallback {
 public:
  virtual ~VCMReceiveCallback() = default;
  virtual int32_t FrameToRender(VideoFrame& frame, std::optional<uint8_t> qp,
                                uint8_t content_type) = 0;
  virtual int32_t ReceivedDecodedReferenceFrame(uint64_t picture_id) = 0;
  // The payload type a new decoder was made for.
  virtual void OnIncomingPayloadType(int payload_type) = 0;
  virtual void OnDecoderImplementationName(const char* name) = 0;
};

// The receive rates, once a second.
class VCMReceiveStatisticsCallback {
 public:
  virtual ~VCMReceiveStatisticsCallback() = default;
  virtual void OnReceiveRatesUpdated(uint32_t bitrate_bps, uint32_t framerate) = 0;
};

// Sends a key-frame request to the peer; negative on failure.
class VCMFrameTypeCallback {
 public:
  virtual ~VCMFrameTypeCallback() = default;
  virtual int32_t RequestKeyFrame() = 0;
};

// Sends a NACK list to the peer.
class VCMPacketRequestCallback {
 public:
  virtual ~VCMPacketRequestCallback() = default;
  virtual int32_t ResendPackets(const uint16_t* sequence_numbers, uint16_t length) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODEC_DATABASE_RECEIVE_CALLBACKS_H_
