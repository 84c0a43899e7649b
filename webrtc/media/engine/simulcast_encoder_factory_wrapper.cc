#include "webrtc/media/engine/simulcast_encoder_factory_wrapper.h"

#include <algorithm>

#include "webrtc/modules/video_coding/include/video_encoder.h"

namespace cricket {

webrtc::VideoEncoder* SimulcastEncoderFactoryWrapper::CreateVideoEncoder(const VideoCodec& codec) {
  webrtc::VideoEncoder* encoder = factory_->CreateVideoEncoder(codec);
  if (encoder) created_encoders_.push_back(encoder);
  return encoder;
}

void SimulcastEncoderFactoryWrapper::DestroyVideoEncoder(webrtc::VideoEncoder* encoder) {
  auto it = std::find(created_encoders_.begin(), created_encoders_.end(), encoder);
  if (it == created_encoders_.end()) {
    delete encoder;
    return;
  }
  created_encoders_.erase(it);
  factory_->DestroyVideoEncoder(encoder);
}

}  // namespace cricket
