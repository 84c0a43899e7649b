#ifndef WEBRTC_MODULES_VIDEO_CODING_CODECS_I420_I420_DECODER_H_
#define WEBRTC_MODULES_VIDEO_CODING_CODECS_I420_I420_DECODER_H_

#include <stdint.h>

#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace webrtc {

// The decoder of the uncompressed I420 payload: a big-endian 16-bit width
// and height, then the tightly packed Y, U and V planes. Each payload
// becomes a new I420 buffer handed to the decode-complete callback.
class I420Decoder : public VideoDecoder {
 public:
  I420Decoder() = default;
  ~I420Decoder() override = default;
  I420Decoder(const I420Decoder&) = delete;
  I420Decoder& operator=(const I420Decoder&) = delete;

  // -4 without settings or with a zero width or height.
  int32_t InitDecode(const VideoCodecSettings* settings, int32_t number_of_cores) override;
  // 0 when a frame was delivered; -4 for a missing, empty or incomplete
  // image, -7 without callback or before InitDecode, -1 for a payload
  // shorter than its header says, -3 when the picture cannot be stored.
  int32_t Decode(const EncodedVideoImage& input_image, bool missing_frames,
                 const RTPFragmentationHeader* fragmentation,
                 const CodecSpecificFrameInfo* codec_specific_info,
                 int64_t render_time_ms) override;
  int32_t RegisterDecodeCompleteCallback(DecodeCompleteCallback* callback) override;
  // Decode answers -7 until the next InitDecode.
  int32_t Release() override;
  bool PrefersLateDecoding() const override { return true; }
  const char* ImplementationName() const override { return "unknown"; }
  // This codec keeps no reference state: each answers 0.
  uint32_t GetIdrNr() override;
  int32_t GetFrameNum() override;
  uint64_t GetRpsiNatStr() override;
  bool NeedtoSendRpsi() override;

 private:
  DecodeCompleteCallback* decode_complete_callback_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  bool inited_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_VIDEO_CODING_CODECS_I420_I420_DECODER_H_
