#ifndef WEBRTC_MEDIA_ENGINE_VIDEODECODERSOFTWAREFALLBACKWRAPPER_H_
#define WEBRTC_MEDIA_ENGINE_VIDEODECODERSOFTWAREFALLBACKWRAPPER_H_

#include <memory>
#include <string>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace cricket {

// An external decoder that the system's own decoder of the same type
// stands in for while the external one asks for it
// (kVideoCodecFallbackSoftware) or cannot be initialised. Every key frame
// is tried on the external decoder first; the stand-in goes as soon as the
// external decoder decodes again. Driven by the stream's decoding thread
// alone, so it takes no lock.
class VideoDecoderSoftwareFallbackWrapper : public webrtc::VideoDecoder {
 public:
  // `decoder` is borrowed (its factory owns it) and outlives the wrapper.
  VideoDecoderSoftwareFallbackWrapper(webrtc::VideoCodecType codec_type,
                                      webrtc::VideoDecoder* decoder);
  // The stand-ins come from `internal_factory` in place of the system's
  // own codecs.
  VideoDecoderSoftwareFallbackWrapper(webrtc::VideoCodecType codec_type,
                                      webrtc::VideoDecoder* decoder,
                                      std::unique_ptr<WebRtcVideoDecoderFactory> internal_factory);
  ~VideoDecoderSoftwareFallbackWrapper() override;
  VideoDecoderSoftwareFallbackWrapper(const VideoDecoderSoftwareFallbackWrapper&) = delete;
  VideoDecoderSoftwareFallbackWrapper& operator=(const VideoDecoderSoftwareFallbackWrapper&) =
      delete;

  int32_t InitDecode(const webrtc::VideoCodecSettings* settings, int32_t number_of_cores) override;
  int32_t Decode(const webrtc::EncodedVideoImage& input_image, bool missing_frames,
                 const webrtc::RTPFragmentationHeader* fragmentation,
                 const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                 int64_t render_time_ms) override;
  int32_t RegisterDecodeCompleteCallback(webrtc::DecodeCompleteCallback* callback) override;
  // Drops the stand-in; the external decoder's answer.
  int32_t Release() override;
  bool PrefersLateDecoding() const override;
  // "<stand-in> (fallback from: <external>)" while the stand-in decodes.
  const char* ImplementationName() const override;
  // Each 0: the wrapper does not pass them on.
  uint32_t GetIdrNr() override;
  int32_t GetFrameNum() override;
  uint64_t GetRpsiNatStr() override;
  bool NeedtoSendRpsi() override;

  bool falling_back() const { return fallback_decoder_ != nullptr; }

 private:
  webrtc::VideoDecoder* active_decoder() const {
    return fallback_decoder_ ? fallback_decoder_.get() : decoder_;
  }
  // Makes and initialises the stand-in; false (and no stand-in) when it
  // does not initialise or the type has no codec.
  bool InitFallbackDecoder();
  void DropFallbackDecoder();

  const webrtc::VideoCodecType codec_type_;
  webrtc::VideoDecoder* const decoder_;
  const std::unique_ptr<WebRtcVideoDecoderFactory> internal_factory_;
  bool decoder_initialized_ = false;
  bool have_settings_ = false;
  webrtc::VideoCodecSettings codec_settings_;
  int32_t number_of_cores_ = 0;
  std::string fallback_implementation_name_;
  std::unique_ptr<webrtc::VideoDecoder> fallback_decoder_;
  webrtc::DecodeCompleteCallback* callback_ = nullptr;
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_VIDEODECODERSOFTWAREFALLBACKWRAPPER_H_
