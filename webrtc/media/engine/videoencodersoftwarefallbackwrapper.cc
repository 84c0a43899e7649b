#include "webrtc/media/engine/videoencodersoftwarefallbackwrapper.h"

#include "webrtc/api/video/video_frame.h"
#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

VideoEncoderSoftwareFallbackWrapper::VideoEncoderSoftwareFallbackWrapper(
    const VideoCodec& codec, webrtc::VideoEncoder* encoder)
    : VideoEncoderSoftwareFallbackWrapper(codec, encoder,
                                          std::make_unique<InternalEncoderFactory>()) {}

VideoEncoderSoftwareFallbackWrapper::VideoEncoderSoftwareFallbackWrapper(
    const VideoCodec& codec, webrtc::VideoEncoder* encoder,
    std::unique_ptr<WebRtcVideoEncoderFactory> internal_factory)
    : codec_(codec), encoder_(encoder), internal_factory_(std::move(internal_factory)) {}

VideoEncoderSoftwareFallbackWrapper::~VideoEncoderSoftwareFallbackWrapper() = default;

bool VideoEncoderSoftwareFallbackWrapper::InitFallbackEncoder() {
  if (!FindMatchingCodec(internal_factory_->supported_codecs(), codec_)) {
    RTC_LOG(LS_WARNING) << "Encoder requesting fallback to codec not supported in software.";
    return false;
  }
  fallback_encoder_.reset(internal_factory_->CreateVideoEncoder(codec_));
  if (!fallback_encoder_ ||
      fallback_encoder_->InitEncode(&codec_settings_, number_of_cores_, max_payload_size_) !=
          webrtc::kVideoCodecOk) {
    RTC_LOG(LS_ERROR) << "Failed to initialize software-encoder fallback.";
    if (fallback_encoder_) fallback_encoder_->Release();
    fallback_encoder_.reset();
    return false;
  }
  if (callback_) fallback_encoder_->RegisterEncodeCompleteCallback(callback_);
  if (rates_set_) fallback_encoder_->SetRateAllocation(bitrate_allocation_, framerate_);
  if (channel_parameters_set_) fallback_encoder_->SetChannelParameters(packet_loss_, rtt_ms_);
  // The external encoder may be initialised again later; it keeps getting
  // rate and channel updates meanwhile.
  encoder_->Release();
  return true;
}

void VideoEncoderSoftwareFallbackWrapper::DropFallbackEncoder() {
  if (!fallback_encoder_) return;
  fallback_encoder_->Release();
  fallback_encoder_.reset();
}

int32_t VideoEncoderSoftwareFallbackWrapper::InitEncode(const webrtc::VideoCodecSettings* settings,
                                                        int32_t number_of_cores,
                                                        size_t max_payload_size) {
  // Without settings there is nothing the stand-in could start from.
  if (!settings) return encoder_->InitEncode(settings, number_of_cores, max_payload_size);
  codec_settings_ = *settings;
  number_of_cores_ = number_of_cores;
  max_payload_size_ = max_payload_size;
  rates_set_ = false;
  channel_parameters_set_ = false;

  int32_t result = encoder_->InitEncode(settings, number_of_cores, max_payload_size);
  if (result != webrtc::kVideoCodecOk && !codec_.name.empty())
    return InitFallbackEncoder() ? webrtc::kVideoCodecOk : result;
  DropFallbackEncoder();
  if (callback_) encoder_->RegisterEncodeCompleteCallback(callback_);
  return result;
}

int32_t VideoEncoderSoftwareFallbackWrapper::RegisterEncodeCompleteCallback(
    webrtc::EncodeCompleteCallback* callback) {
  callback_ = callback;
  int32_t result = encoder_->RegisterEncodeCompleteCallback(callback);
  if (fallback_encoder_) return fallback_encoder_->RegisterEncodeCompleteCallback(callback);
  return result;
}

int32_t VideoEncoderSoftwareFallbackWrapper::Release() { return active_encoder()->Release(); }

int32_t VideoEncoderSoftwareFallbackWrapper::Encode(
    const webrtc::VideoFrame& frame, const webrtc::CodecSpecificFrameInfo* codec_specific_info,
    const std::vector<webrtc::VideoFrameType>* frame_types) {
  if (fallback_encoder_) return fallback_encoder_->Encode(frame, codec_specific_info, frame_types);
  int32_t result = encoder_->Encode(frame, codec_specific_info, frame_types);
  if (result != webrtc::kVideoCodecFallbackSoftware) return result;
  if (!InitFallbackEncoder()) return webrtc::kVideoCodecFallbackSoftware;
  const bool native = frame.video_frame_buffer() &&
                      frame.video_frame_buffer()->type() == webrtc::VideoFrameBuffer::Type::kNative;
  if (native && !fallback_encoder_->SupportsNativeHandle()) {
    RTC_LOG(LS_WARNING) << "Fallback encoder doesn't support native frames, "
                        << "dropping one frame.";
    return webrtc::kVideoCodecError;
  }
  return fallback_encoder_->Encode(frame, codec_specific_info, frame_types);
}

int32_t VideoEncoderSoftwareFallbackWrapper::SetChannelParameters(uint32_t packet_loss,
                                                                  int64_t rtt_ms) {
  channel_parameters_set_ = true;
  packet_loss_ = packet_loss;
  rtt_ms_ = rtt_ms;
  int32_t result = encoder_->SetChannelParameters(packet_loss, rtt_ms);
  if (fallback_encoder_) return fallback_encoder_->SetChannelParameters(packet_loss, rtt_ms);
  return result;
}

int32_t VideoEncoderSoftwareFallbackWrapper::SetRates(uint32_t /*bitrate_kbps*/,
                                                      uint32_t /*framerate*/) {
  return webrtc::kVideoCodecError;
}

int32_t VideoEncoderSoftwareFallbackWrapper::SetRateAllocation(
    const webrtc::VideoBitrateAllocation& allocation, uint32_t framerate) {
  rates_set_ = true;
  bitrate_allocation_ = allocation;
  framerate_ = framerate;
  int32_t result = encoder_->SetRateAllocation(allocation, framerate);
  if (fallback_encoder_) return fallback_encoder_->SetRateAllocation(allocation, framerate);
  return result;
}

webrtc::VideoEncoder::ScalingSettings VideoEncoderSoftwareFallbackWrapper::GetScalingSettings()
    const {
  return encoder_->GetScalingSettings();
}

bool VideoEncoderSoftwareFallbackWrapper::SupportsNativeHandle() const {
  return active_encoder()->SupportsNativeHandle();
}

int32_t VideoEncoderSoftwareFallbackWrapper::NativeHandleCount() const {
  return active_encoder()->NativeHandleCount();
}

const char* VideoEncoderSoftwareFallbackWrapper::ImplementationName() const {
  return active_encoder()->ImplementationName();
}

}  // namespace cricket
