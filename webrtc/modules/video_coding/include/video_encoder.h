#ifndef WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_ENCODER_H_
#define WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>
#include <vector>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/include/codec_specific_frame_info.h"
#include "webrtc/modules/video_coding/include/video_codec_results.h"

namespace webrtc {

class RTPFragmentationHeader;
class VideoBitrateAllocation;
class VideoFrame;
struct VideoCodecSettings;

// Where an encoder hands its encoded images, on the encoder thread.
class EncodeCompleteCallback {
 public:
  struct Result {
    enum Error { kOk = 0, kErrorSendFailed = 1 };
    Error error = kOk;
    uint32_t frame_id = 0;
    // The receiver of the image asks the encoder to skip the next frame.
    bool drop_next_frame = false;
  };

  virtual ~EncodeCompleteCallback() = default;
  // `codec_specific_info` and `fragmentation` may be null.
  virtual Result Encoded(const EncodedVideoImage& image,
                         const CodecSpecificFrameInfo* codec_specific_info,
                         const RTPFragmentationHeader* fragmentation) = 0;
  // The encoder dropped a frame of its own accord.
  virtual void OnFrameDropped() {}
};

// An encoder of one codec, driven by one thread at a time.
class VideoEncoder {
 public:
  // Whether the quality scaler may adapt the resolution, with the QP
  // thresholds when the encoder has its own.
  struct ScalingSettings {
    struct Thresholds {
      int low = 0;
      int high = 0;
    };
    bool enabled = false;
    std::optional<Thresholds> thresholds;
  };

  virtual ~VideoEncoder() = default;
  // `settings` may be null (refused).
  virtual int32_t InitEncode(const VideoCodecSettings* settings, int32_t number_of_cores,
                             size_t max_payload_size) = 0;
  // The callback is not owned and must outlive the encoder's use of it.
  virtual int32_t RegisterEncodeCompleteCallback(EncodeCompleteCallback* callback) = 0;
  virtual int32_t Release() = 0;
  // `codec_specific_info` carries the receiver's feedback and may be null;
  // `frame_types` (one per stream; may be null) asks for key frames.
  virtual int32_t Encode(const VideoFrame& frame, const CodecSpecificFrameInfo* codec_specific_info,
                         const std::vector<VideoFrameType>* frame_types) = 0;
  // `packet_loss` is a fraction of 255.
  virtual int32_t SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) = 0;
  // Not supported unless an encoder says otherwise: rates come through
  // SetRateAllocation.
  virtual int32_t SetRates(uint32_t /*bitrate_kbps*/, uint32_t /*framerate*/) {
    return kVideoCodecError;
  }
  virtual int32_t SetRateAllocation(const VideoBitrateAllocation& allocation,
                                    uint32_t framerate) = 0;
  virtual ScalingSettings GetScalingSettings() const = 0;
  // Key frames at the encoder's own period: not supported unless an
  // encoder says otherwise (none of the system's does).
  virtual int32_t SetPeriodicKeyFrames(bool /*enable*/) { return kVideoCodecError; }
  // Frames of native (non-memory) buffers: not taken unless an encoder says so.
  virtual bool SupportsNativeHandle() const { return false; }
  virtual const char* ImplementationName() const = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_ENCODER_H_
