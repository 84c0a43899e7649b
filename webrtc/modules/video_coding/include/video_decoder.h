#ifndef WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_DECODER_H_
#define WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_DECODER_H_

#include <stdint.h>

#include <optional>

#include "webrtc/modules/video_coding/encoded_frame_record.h"
#include "webrtc/modules/video_coding/include/video_codec_results.h"

namespace webrtc {

class RTPFragmentationHeader;
class VideoFrame;
struct CodecSpecificFrameInfo;
struct VideoCodecSettings;

// Where a decoder hands its decoded pictures, on the decoding thread.
class DecodeCompleteCallback {
 public:
  virtual ~DecodeCompleteCallback() = default;
  virtual int32_t Decoded(VideoFrame& decoded_image) = 0;
  virtual int32_t Decoded(VideoFrame& decoded_image, int64_t decode_time_ms) = 0;
  virtual void Decoded(VideoFrame& decoded_image, std::optional<int32_t> decode_time_ms,
                       std::optional<uint8_t> qp) = 0;
  virtual int32_t OnDecodedReferenceFrame(uint64_t picture_id) = 0;
  virtual int32_t OnDecodedPictureId(uint64_t picture_id) = 0;
};

// A decoder of one codec, driven by one thread at a time. The four queries
// after ImplementationName report the decoder's long-term-reference state,
// read after every Decode.
class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // `settings` may be null.
  virtual int32_t InitDecode(const VideoCodecSettings* settings, int32_t number_of_cores) = 0;
  virtual int32_t Decode(const EncodedVideoImage& input_image, bool missing_frames,
                         const RTPFragmentationHeader* fragmentation,
                         const CodecSpecificFrameInfo* codec_specific_info,
                         int64_t render_time_ms) = 0;
  // The callback is not owned and must outlive the decoder's use of it.
  virtual int32_t RegisterDecodeCompleteCallback(DecodeCompleteCallback* callback) = 0;
  virtual int32_t Release() = 0;
  virtual bool PrefersLateDecoding() const = 0;
  virtual const char* ImplementationName() const = 0;
  virtual uint32_t GetIdrNr() = 0;
  virtual int32_t GetFrameNum() = 0;
  virtual uint64_t GetRpsiNatStr() = 0;
  virtual bool NeedtoSendRpsi() = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_INCLUDE_VIDEO_DECODER_H_
