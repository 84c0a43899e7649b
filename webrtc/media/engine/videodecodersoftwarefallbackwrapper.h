#ifndef WEBRTC_MEDIA_ENGINE_VIDEODECODERSOFTWAREFALLBACKWRAPPER_H_
#define WEBRTC_MEDIA_ENGINE_VIDEODECODERSOFTWAREFALLBACKWRAPPER_H_

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "webrtc/api/video_codec_type.h"
#include "webrtc/media/engine/webrtcvideodecoderfactory.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/video_decoder.h"

namespace cricket {

// An external decoder that the system's own decoder of the same type
// stands in for while the external one asks for it
// (kVideoCodecFallbackSoftware) or cannot be initialised before a frame,
// and after it hands on a picture without pixels. While it asks, every key
// frame is tried on the external decoder first and the stand-in goes as
// soon as the external decoder decodes again; its other answers, errors
// included, are passed back as they are. After a picture without pixels,
// which one line names, the stand-in decodes until the next InitDecode or
// Release, starting with the frame that gave it. Driven by the stream's
// decoding thread alone, so it takes no lock; the external decoder's
// pictures are checked and passed on from whatever thread they come, and
// dropped once the stand-in decodes.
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
  // The external decoder's pictures on their way to the registered
  // callback.
  class CheckedOutput : public webrtc::DecodeCompleteCallback {
   public:
    explicit CheckedOutput(VideoDecoderSoftwareFallbackWrapper* wrapper) : wrapper_(wrapper) {}
    int32_t Decoded(webrtc::VideoFrame& decoded_image) override;
    int32_t Decoded(webrtc::VideoFrame& decoded_image, int64_t decode_time_ms) override;
    void Decoded(webrtc::VideoFrame& decoded_image, std::optional<int32_t> decode_time_ms,
                 std::optional<uint8_t> qp) override;
    int32_t OnDecodedReferenceFrame(uint64_t picture_id) override;
    int32_t OnDecodedPictureId(uint64_t picture_id) override;

   private:
    // The callback the picture goes on to, or null when it is dropped.
    webrtc::DecodeCompleteCallback* Accept(const webrtc::VideoFrame& decoded_image);
    webrtc::DecodeCompleteCallback* Passing() const;

    VideoDecoderSoftwareFallbackWrapper* const wrapper_;
  };

  webrtc::VideoDecoder* active_decoder() const {
    return fallback_decoder_ ? fallback_decoder_.get() : decoder_;
  }
  // Makes and initialises the stand-in, with a line when the external
  // decoder `asked_for` it; false (and no stand-in) when it does not
  // initialise. Stops the process for a wrapper of no codec type.
  bool InitFallbackDecoder(bool asked_for);
  void DropFallbackDecoder();
  // After a picture without pixels the stand-in decodes from now until the
  // next InitDecode or Release; false when there is none (tried once until
  // then).
  bool TakeOver();
  int32_t DecodeOnFallback(const webrtc::EncodedVideoImage& input_image, bool missing_frames,
                           const webrtc::RTPFragmentationHeader* fragmentation,
                           const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                           int64_t render_time_ms) {
    return fallback_decoder_->Decode(input_image, missing_frames, fragmentation,
                                     codec_specific_info, render_time_ms);
  }
  // Clears what a failure left, for a new InitDecode or Release.
  void ForgetFailure();

  const webrtc::VideoCodecType codec_type_;
  webrtc::VideoDecoder* const decoder_;
  const std::unique_ptr<WebRtcVideoDecoderFactory> internal_factory_;
  bool decoder_initialized_ = false;
  bool have_settings_ = false;
  webrtc::VideoCodecSettings codec_settings_;
  int32_t number_of_cores_ = 0;
  std::string fallback_implementation_name_;
  std::unique_ptr<webrtc::VideoDecoder> fallback_decoder_;
  bool takeover_refused_ = false;
  // Read by CheckedOutput on the external decoder's output thread. A
  // failure (bad output, the checker's mark) lasts until the next
  // InitDecode or Release.
  std::atomic<webrtc::DecodeCompleteCallback*> callback_{nullptr};
  std::atomic<bool> failed_{false};
  std::atomic<bool> bad_output_{false};
  CheckedOutput checked_output_{this};
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_VIDEODECODERSOFTWAREFALLBACKWRAPPER_H_
