#ifndef WEBRTC_MEDIA_ENGINE_VIDEOENCODERSOFTWAREFALLBACKWRAPPER_H_
#define WEBRTC_MEDIA_ENGINE_VIDEOENCODERSOFTWAREFALLBACKWRAPPER_H_

#include <atomic>
#include <memory>
#include <vector>

#include "webrtc/media/base/codec.h"
#include "webrtc/media/engine/webrtcvideoencoderfactory.h"
#include "webrtc/modules/rtp_rtcp/include/video_bitrate_allocation.h"
#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/include/video_encoder.h"

namespace cricket {

// An external encoder that the system's own encoder of the same codec
// stands in for when the external one cannot be initialised, asks for it
// (kVideoCodecFallbackSoftware) on a frame, or hands on an access unit
// without bytes, longer than its buffer or larger than any picture of the
// configured size codes to; its other answers to a frame, errors included,
// are passed back as they are. The stand-in gets the settings, rates,
// channel parameters and callback the external encoder had, and the frame
// that asked or failed; one line says why an initialisation or bad output
// handed over. The external encoder is used again from the next
// InitEncode it accepts. Driven by the stream's encoder thread alone, so
// it takes no lock; the external encoder's output is checked and passed on
// from whatever thread it comes, and dropped once the stand-in codes.
class VideoEncoderSoftwareFallbackWrapper : public webrtc::VideoEncoder {
 public:
  // `encoder` is borrowed (its factory owns it) and outlives the wrapper.
  VideoEncoderSoftwareFallbackWrapper(const VideoCodec& codec, webrtc::VideoEncoder* encoder);
  // The stand-ins come from `internal_factory` in place of the system's
  // own codecs.
  VideoEncoderSoftwareFallbackWrapper(const VideoCodec& codec, webrtc::VideoEncoder* encoder,
                                      std::unique_ptr<WebRtcVideoEncoderFactory> internal_factory);
  ~VideoEncoderSoftwareFallbackWrapper() override;
  VideoEncoderSoftwareFallbackWrapper(const VideoEncoderSoftwareFallbackWrapper&) = delete;
  VideoEncoderSoftwareFallbackWrapper& operator=(const VideoEncoderSoftwareFallbackWrapper&) =
      delete;

  // 0 when the stand-in took over from an external encoder that refused;
  // forgets the rates and channel parameters given before.
  int32_t InitEncode(const webrtc::VideoCodecSettings* settings, int32_t number_of_cores,
                     size_t max_payload_size) override;
  int32_t RegisterEncodeCompleteCallback(webrtc::EncodeCompleteCallback* callback) override;
  // The active encoder's answer.
  int32_t Release() override;
  // A frame the external encoder hands back with a fallback request, or
  // with bad output, is coded by the stand-in; -1 (the frame dropped) when
  // it is native and the stand-in cannot take native frames.
  int32_t Encode(const webrtc::VideoFrame& frame,
                 const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                 const std::vector<webrtc::VideoFrameType>* frame_types) override;
  // Both encoders get the values; the active one answers.
  int32_t SetChannelParameters(uint32_t packet_loss, int64_t rtt_ms) override;
  // Both encoders get the allocation; the active one answers. SetRates
  // keeps the interface's answer, -1.
  int32_t SetRateAllocation(const webrtc::VideoBitrateAllocation& allocation,
                            uint32_t framerate) override;
  // The external encoder's, also while the stand-in codes.
  ScalingSettings GetScalingSettings() const override;
  bool SupportsNativeHandle() const override;
  // The active encoder's own name.
  const char* ImplementationName() const override;

  bool falling_back() const { return fallback_encoder_ != nullptr; }

  // The most bytes an access unit of a width x height picture is taken
  // with: twice the raw picture (H.264 codes no picture to much more than
  // one raw picture, every macroblock as samples), at least 64 KiB.
  static size_t MaxAccessUnitBytes(int width, int height);

 private:
  // The external encoder's output on its way to the registered callback.
  class CheckedOutput : public webrtc::EncodeCompleteCallback {
   public:
    explicit CheckedOutput(VideoEncoderSoftwareFallbackWrapper* wrapper) : wrapper_(wrapper) {}
    Result Encoded(const webrtc::EncodedVideoImage& image,
                   const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                   const webrtc::RTPFragmentationHeader* fragmentation) override;
    void OnFrameDropped() override;

   private:
    VideoEncoderSoftwareFallbackWrapper* const wrapper_;
  };

  webrtc::VideoEncoder* active_encoder() const {
    return fallback_encoder_ ? fallback_encoder_.get() : encoder_;
  }
  // Makes and initialises the stand-in and hands it what the external
  // encoder had; false (and no stand-in) when the system has no such codec
  // or it does not initialise.
  bool InitFallbackEncoder();
  void DropFallbackEncoder();
  // The stand-in codes `frame` in place of an external encoder whose output
  // failed the checks; the external answer when there is no stand-in
  // (tried once until the next InitEncode).
  int32_t TakeOverFrom(const webrtc::VideoFrame& frame,
                       const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                       const std::vector<webrtc::VideoFrameType>* frame_types,
                       int32_t external_result);
  // Encode on the stand-in, dropping a native frame it cannot take.
  int32_t EncodeOnFallback(const webrtc::VideoFrame& frame,
                           const webrtc::CodecSpecificFrameInfo* codec_specific_info,
                           const std::vector<webrtc::VideoFrameType>* frame_types);
  // Marks bad external output; the first mark until the next InitEncode
  // logs `what`.
  void OnBadOutput(const char* what, size_t bytes);

  webrtc::VideoCodecSettings codec_settings_;
  int32_t number_of_cores_ = 0;
  size_t max_payload_size_ = 0;

  bool rates_set_ = false;
  webrtc::VideoBitrateAllocation bitrate_allocation_;
  uint32_t framerate_ = 0;

  bool channel_parameters_set_ = false;
  uint32_t packet_loss_ = 0;
  int64_t rtt_ms_ = 0;

  const VideoCodec codec_;
  webrtc::VideoEncoder* const encoder_;
  const std::unique_ptr<WebRtcVideoEncoderFactory> internal_factory_;
  std::unique_ptr<webrtc::VideoEncoder> fallback_encoder_;
  // Read by CheckedOutput on the external encoder's output thread.
  std::atomic<webrtc::EncodeCompleteCallback*> callback_{nullptr};
  std::atomic<bool> external_active_{true};
  std::atomic<bool> bad_output_{false};
  std::atomic<size_t> max_access_unit_bytes_{MaxAccessUnitBytes(0, 0)};
  // Bad output's takeover found no stand-in; until the next InitEncode.
  bool takeover_refused_ = false;
  CheckedOutput checked_output_{this};
};

}  // namespace cricket

#endif  // WEBRTC_MEDIA_ENGINE_VIDEOENCODERSOFTWAREFALLBACKWRAPPER_H_
