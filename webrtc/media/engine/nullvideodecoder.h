#ifndef WEBRTC_MEDIA_ENGINE_NULLVIDEODECODER_H_
#define WEBRTC_MEDIA_ENGINE_NULLVIDEODECODER_H_

#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace cricket {

// The decoder of a codec the system cannot decode. Every call succeeds, so
// that the receive pipeline keeps running, and no picture ever comes out;
// each call says so in the log.
class NullVideoDecoder : public webrtc::VideoDecoder {
 public:
  int32_t InitDecode(const webrtc::VideoCodecSettings* settings, int32_t number_of_cores) override;
  int32_t Decode(const webrtc::EncodedVideoImage& input_image, bool missing_frames,
                 const webrtc::RTPFragmentationHeader* fragmentation,
                 const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                 int64_t render_time_ms) override;
  // The callback is not kept.
  int32_t RegisterDecodeCompleteCallback(webrtc::DecodeCompleteCallback* callback) override;
  int32_t Release() override { return webrtc::kVideoCodecOk; }
  bool PrefersLateDecoding() const override { return true; }
  const char* ImplementationName() const override { return "NullVideoDecoder"; }
  // Each 0.
  uint32_t GetIdrNr() override;
  int32_t GetFrameNum() override;
  uint64_t GetRpsiNatStr() override;
  bool NeedtoSendRpsi() override;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_NULLVIDEODECODER_H_
