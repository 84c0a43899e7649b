#include "webrtc/media/engine/internalencoderfactory.h"

#include "webrtc/modules/rtp_rtcp/include/video_codec_settings.h"
#include "webrtc/modules/video_coding/codecs/h264/include/h264.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {

InternalEncoderFactory::InternalEncoderFactory()
    : InternalEncoderFactory(webrtc::IsH264CodecSupported()) {}

InternalEncoderFactory::InternalEncoderFactory(bool h264_supported) {
  if (h264_supported) {
    VideoCodec h264(0, "H264");
    h264.SetParam("profile-level-id", "42e01f");  // constrained baseline, level 3.1
    h264.SetParam("level-asymmetry-allowed", "1");
    supported_codecs_.push_back(h264);
  }
  supported_codecs_.emplace_back(0, "red");
  supported_codecs_.emplace_back(0, "ulpfec");
  supported_codecs_.emplace_back(0, "rsfec");
  if (webrtc::field_trial::IsEnabled("WebRTC-FlexFEC-03-Advertised")) {
    VideoCodec flexfec(0, "flexfec-03");
    flexfec.SetParam("repair-window", "10000000");
    flexfec.AddFeedbackParam(FeedbackParam("transport-cc", ""));
    flexfec.AddFeedbackParam(FeedbackParam("goog-remb", ""));
    supported_codecs_.push_back(flexfec);
  }
}

webrtc::VideoEncoder* InternalEncoderFactory::CreateVideoEncoder(const VideoCodec& codec) {
  if (webrtc::VideoCodecTypeFromName(codec.name) != webrtc::kVideoCodecH264) return nullptr;
  return webrtc::CreateH264Encoder(codec.name, codec.params).release();
}

void InternalEncoderFactory::DestroyVideoEncoder(webrtc::VideoEncoder* encoder) { delete encoder; }

}  // namespace cricket
