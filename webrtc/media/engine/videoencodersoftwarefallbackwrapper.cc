#include "webrtc/media/engine/videoencodersoftwarefallbackwrapper.h"

#include <algorithm>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {
namespace {

// Floor for the size limit, so that small pictures are not held to a tiny one.
constexpr size_t kMinAccessUnitBound = 64 * 1024;

}  // namespace

// Allows twice the size of a raw picture at 12 bits per pixel. For 640x480 that is 460800 raw
// bytes and a limit of 921600; for 160x120 the doubled 57600 is raised to 65536. Negative
// dimensions count as 0 and so give the floor. The cast comes first so that the product is
// computed in size_t rather than int.
size_t VideoEncoderSoftwareFallbackWrapper::MaxAccessUnitBytes(int width, int height) {
  const size_t raw_picture = static_cast<size_t>(std::max(width, 0)) * std::max(height, 0) * 3 / 2;
  return std::max(2 * raw_picture, kMinAccessUnitBound);
}

webrtc::EncodeCompleteCallback::Result VideoEncoderSoftwareFallbackWrapper::CheckedOutput::Encoded(
    const webrtc::EncodedVideoImage& image, const webrtc::CodecSpecificFrameInfo* codec_specific_info,
    const webrtc::RTPFragmentationHeader* fragmentation) {
  Result refused;
  refused.error = Result::kErrorSendFailed;
  if (!wrapper_->external_active_ || wrapper_->bad_output_) return refused;
  if (!image.buffer || image.length == 0) {
    wrapper_->OnBadOutput("an access unit without bytes", image.length);
    return refused;
  }
  // A length beyond the capacity would make the receiver read past the buffer. Equal values pass.
  if (image.length > image.capacity) {
    wrapper_->OnBadOutput("an access unit longer than its buffer", image.length);
    return refused;
  }
  if (image.length > wrapper_->max_access_unit_bytes_) {
    wrapper_->OnBadOutput("an oversize access unit", image.length);
    return refused;
  }
  webrtc::EncodeCompleteCallback* callback = wrapper_->callback_;
  if (!callback) return refused;
  return callback->Encoded(image, codec_specific_info, fragmentation);
}

void VideoEncoderSoftwareFallbackWrapper::CheckedOutput::OnFrameDropped() {
  webrtc::EncodeCompleteCallback* callback = wrapper_->callback_;
  if (callback && wrapper_->external_active_ && !wrapper_->bad_output_) callback->OnFrameDropped();
}

void VideoEncoderSoftwareFallbackWrapper::OnBadOutput(const char* what, size_t bytes) {
  // The exchange lets just the first bad unit through to the log. The flag alone does not switch
  // encoders; Encode reads it and does that.
  if (bad_output_.exchange(true)) return;
  RTC_LOG(LS_WARNING) << "External encoder handed on " << what << " (" << bytes
                      << " bytes); the system's encoder takes over.";
}

VideoEncoderSoftwareFallbackWrapper::VideoEncoderSoftwareFallbackWrapper(
    const VideoCodec& codec, webrtc::VideoEncoder* encoder)
    : VideoEncoderSoftwareFallbackWrapper(codec, encoder,
                                          std::make_unique<InternalEncoderFactory>()) {}

VideoEncoderSoftwareFallbackWrapper::VideoEncoderSoftwareFallbackWrapper(
    const VideoCodec& codec, webrtc::VideoEncoder* encoder,
    std::unique_ptr<WebRtcVideoEncoderFactory> internal_factory)
    : codec_(codec), encoder_(encoder), internal_factory_(std::move(internal_factory)) {}

VideoEncoderSoftwareFallbackWrapper::~VideoEncoderSoftwareFallbackWrapper() {
  // The external encoder outlives the wrapper: it must not hand on to the
  // checker after it.
  if (callback_) encoder_->RegisterEncodeCompleteCallback(nullptr);
}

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
  external_active_ = false;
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
  external_active_ = true;
}

int32_t VideoEncoderSoftwareFallbackWrapper::InitEncode(const webrtc::VideoCodecSettings* settings,
                                                        int32_t number_of_cores,
                                                        size_t max_payload_size) {
  // Without settings there is nothing the stand-in could start from.
  if (!settings) return encoder_->InitEncode(settings, number_of_cores, max_payload_size);
  codec_settings_ = *settings;
  number_of_cores_ = number_of_cores;
  max_payload_size_ = max_payload_size;
  max_access_unit_bytes_ = MaxAccessUnitBytes(settings->width, settings->height);
  rates_set_ = false;
  channel_parameters_set_ = false;

  int32_t result = encoder_->InitEncode(settings, number_of_cores, max_payload_size);
  if (result != webrtc::kVideoCodecOk && !codec_.name.empty()) {
    if (!InitFallbackEncoder()) return result;
    RTC_LOG(LS_WARNING) << "External encoder failed to initialise (" << result
                        << "); the system's encoder takes over.";
    return webrtc::kVideoCodecOk;
  }
  DropFallbackEncoder();
  // A fresh start for the external encoder: its output is accepted again, and a takeover that was
  // refused earlier may be tried anew.
  bad_output_ = false;
  takeover_refused_ = false;
  if (callback_) encoder_->RegisterEncodeCompleteCallback(&checked_output_);
  return result;
}

int32_t VideoEncoderSoftwareFallbackWrapper::RegisterEncodeCompleteCallback(
    webrtc::EncodeCompleteCallback* callback) {
  callback_ = callback;
  int32_t result = encoder_->RegisterEncodeCompleteCallback(callback ? &checked_output_ : nullptr);
  if (fallback_encoder_) return fallback_encoder_->RegisterEncodeCompleteCallback(callback);
  return result;
}

int32_t VideoEncoderSoftwareFallbackWrapper::Release() { return active_encoder()->Release(); }

int32_t VideoEncoderSoftwareFallbackWrapper::Encode(
    const webrtc::VideoFrame& frame, const webrtc::CodecSpecificFrameInfo* codec_specific_info,
    const std::vector<webrtc::VideoFrameType>* frame_types) {
  if (fallback_encoder_) return fallback_encoder_->Encode(frame, codec_specific_info, frame_types);
  // Output that failed its checks since the last frame.
  if (bad_output_) return TakeOverFrom(frame, codec_specific_info, frame_types, webrtc::kVideoCodecError);
  const int32_t result = encoder_->Encode(frame, codec_specific_info, frame_types);
  if (result == webrtc::kVideoCodecFallbackSoftware) {
    if (!InitFallbackEncoder()) return webrtc::kVideoCodecFallbackSoftware;
    return EncodeOnFallback(frame, codec_specific_info, frame_types);
  }
  // This frame's output failed them: the stand-in codes the frame again.
  if (bad_output_) return TakeOverFrom(frame, codec_specific_info, frame_types, result);
  // Any other answer, an error included, is the external encoder's own.
  return result;
}

int32_t VideoEncoderSoftwareFallbackWrapper::TakeOverFrom(
    const webrtc::VideoFrame& frame, const webrtc::CodecSpecificFrameInfo* codec_specific_info,
    const std::vector<webrtc::VideoFrameType>* frame_types, int32_t external_result) {
  if (takeover_refused_) return external_result;
  if (!InitFallbackEncoder()) {
    takeover_refused_ = true;
    return external_result;
  }
  return EncodeOnFallback(frame, codec_specific_info, frame_types);
}

int32_t VideoEncoderSoftwareFallbackWrapper::EncodeOnFallback(
    const webrtc::VideoFrame& frame, const webrtc::CodecSpecificFrameInfo* codec_specific_info,
    const std::vector<webrtc::VideoFrameType>* frame_types) {
  // A native frame has no pixels in plain memory for an encoder that lacks native support, so this
  // frame is given up with an error. The buffer is tested for null before its type is read.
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

const char* VideoEncoderSoftwareFallbackWrapper::ImplementationName() const {
  return active_encoder()->ImplementationName();
}

}  // namespace cricket
