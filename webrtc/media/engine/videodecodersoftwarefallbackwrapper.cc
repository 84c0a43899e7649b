#include "webrtc/media/engine/videodecodersoftwarefallbackwrapper.h"

#include "webrtc/media/engine/internaldecoderfactory.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

VideoDecoderSoftwareFallbackWrapper::VideoDecoderSoftwareFallbackWrapper(
    webrtc::VideoCodecType codec_type, webrtc::VideoDecoder* decoder)
    : VideoDecoderSoftwareFallbackWrapper(codec_type, decoder,
                                          std::make_unique<InternalDecoderFactory>()) {}

VideoDecoderSoftwareFallbackWrapper::VideoDecoderSoftwareFallbackWrapper(
    webrtc::VideoCodecType codec_type, webrtc::VideoDecoder* decoder,
    std::unique_ptr<WebRtcVideoDecoderFactory> internal_factory)
    : codec_type_(codec_type), decoder_(decoder), internal_factory_(std::move(internal_factory)) {}

VideoDecoderSoftwareFallbackWrapper::~VideoDecoderSoftwareFallbackWrapper() = default;

bool VideoDecoderSoftwareFallbackWrapper::InitFallbackDecoder() {
  // The type follows the negotiated payload name, so a stream of no known
  // codec is the remote's doing: refused, not a reason to stop the process.
  if (codec_type_ == webrtc::kVideoCodecUnknown) {
    RTC_LOG(LS_ERROR) << "Decoder requesting fallback to codec not supported in software.";
    return false;
  }
  RTC_LOG(LS_WARNING) << "Decoder falling back to software decoding.";
  std::unique_ptr<webrtc::VideoDecoder> fallback(internal_factory_->CreateVideoDecoder(codec_type_));
  if (!fallback || fallback->InitDecode(have_settings_ ? &codec_settings_ : nullptr, number_of_cores_) !=
      webrtc::kVideoCodecOk) {
    RTC_LOG(LS_ERROR) << "Failed to initialize software-decoder fallback.";
    fallback_decoder_.reset();
    return false;
  }
  if (callback_) fallback->RegisterDecodeCompleteCallback(callback_);
  fallback_implementation_name_ = std::string(fallback->ImplementationName()) +
                                  " (fallback from: " + decoder_->ImplementationName() + ")";
  fallback_decoder_ = std::move(fallback);
  return true;
}

void VideoDecoderSoftwareFallbackWrapper::DropFallbackDecoder() {
  if (!fallback_decoder_) return;
  fallback_decoder_->Release();
  fallback_decoder_.reset();
}

int32_t VideoDecoderSoftwareFallbackWrapper::InitDecode(const webrtc::VideoCodecSettings* settings,
                                                        int32_t number_of_cores) {
  have_settings_ = settings != nullptr;
  if (settings) codec_settings_ = *settings;
  number_of_cores_ = number_of_cores;
  int32_t result = decoder_->InitDecode(settings, number_of_cores);
  if (result == webrtc::kVideoCodecFallbackSoftware) {
    decoder_initialized_ = false;
    return InitFallbackDecoder() ? webrtc::kVideoCodecOk : webrtc::kVideoCodecFallbackSoftware;
  }
  decoder_initialized_ = result == webrtc::kVideoCodecOk;
  return result;
}

int32_t VideoDecoderSoftwareFallbackWrapper::Decode(
    const webrtc::EncodedVideoImage& input_image, bool missing_frames,
    const webrtc::RTPFragmentationHeader* fragmentation,
    const webrtc::CodecSpecificFrameInfo* codec_specific_info, int64_t render_time_ms) {
  if (fallback_decoder_ && input_image.frame_type != webrtc::VideoFrameType::kKey) {
    return fallback_decoder_->Decode(input_image, missing_frames, fragmentation,
                                     codec_specific_info, render_time_ms);
  }
  int32_t result = webrtc::kVideoCodecFallbackSoftware;
  if (!decoder_initialized_) {
    decoder_initialized_ =
        decoder_->InitDecode(have_settings_ ? &codec_settings_ : nullptr, number_of_cores_) ==
        webrtc::kVideoCodecOk;
  }
  if (decoder_initialized_) {
    result = decoder_->Decode(input_image, missing_frames, fragmentation, codec_specific_info,
                              render_time_ms);
  }
  if (result == webrtc::kVideoCodecOk) {
    if (fallback_decoder_) {
      RTC_LOG(LS_INFO) << "Decode OK, no longer using the software fallback decoder.";
      DropFallbackDecoder();
    }
    return webrtc::kVideoCodecOk;
  }
  if (result != webrtc::kVideoCodecFallbackSoftware) return result;
  if (!fallback_decoder_ && !InitFallbackDecoder()) return webrtc::kVideoCodecFallbackSoftware;
  return fallback_decoder_->Decode(input_image, missing_frames, fragmentation, codec_specific_info,
                                   render_time_ms);
}

int32_t VideoDecoderSoftwareFallbackWrapper::RegisterDecodeCompleteCallback(
    webrtc::DecodeCompleteCallback* callback) {
  callback_ = callback;
  int32_t result = decoder_->RegisterDecodeCompleteCallback(callback);
  if (fallback_decoder_) return fallback_decoder_->RegisterDecodeCompleteCallback(callback);
  return result;
}

int32_t VideoDecoderSoftwareFallbackWrapper::Release() {
  if (fallback_decoder_) {
    RTC_LOG(LS_INFO) << "Releasing software fallback decoder.";
    DropFallbackDecoder();
  }
  decoder_initialized_ = false;
  return decoder_->Release();
}

bool VideoDecoderSoftwareFallbackWrapper::PrefersLateDecoding() const {
  return active_decoder()->PrefersLateDecoding();
}

const char* VideoDecoderSoftwareFallbackWrapper::ImplementationName() const {
  return fallback_decoder_ ? fallback_implementation_name_.c_str() : decoder_->ImplementationName();
}

uint32_t VideoDecoderSoftwareFallbackWrapper::GetIdrNr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

int32_t VideoDecoderSoftwareFallbackWrapper::GetFrameNum() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

uint64_t VideoDecoderSoftwareFallbackWrapper::GetRpsiNatStr() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return 0;
}

bool VideoDecoderSoftwareFallbackWrapper::NeedtoSendRpsi() {
  RTC_LOG(LS_VERBOSE) << "cannot get value!";
  return false;
}

}  // namespace cricket
