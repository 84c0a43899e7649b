#include "webrtc/media/engine/webrtcvideoengine.h"

#include <algorithm>

#include "webrtc/media/engine/internalencoderfactory.h"
#include "webrtc/media/engine/video_codec_list.h"
#include "webrtc/media/engine/webrtcvideochannel.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

bool OffersVp8(const std::vector<VideoCodec>& codecs) {
  return std::any_of(codecs.begin(), codecs.end(),
                     [](const VideoCodec& codec) { return CodecNamesEq(codec.name, "VP8"); });
}

}  // namespace

WebRtcVideoEngine::WebRtcVideoEngine() { RTC_LOG(LS_INFO) << "WebRtcVideoEngine::WebRtcVideoEngine()"; }

WebRtcVideoEngine::~WebRtcVideoEngine() { RTC_LOG(LS_INFO) << "WebRtcVideoEngine::~WebRtcVideoEngine"; }

void WebRtcVideoEngine::Init() {
  RTC_LOG(LS_INFO) << "WebRtcVideoEngine::Init";
  initialized_ = true;
}

std::unique_ptr<VideoMediaChannel> WebRtcVideoEngine::CreateChannel(
    webrtc::Call* call, const MediaConfig& config, const VideoOptions& options) {
  RTC_LOG(LS_INFO) << "CreateChannel. Options: " << options.ToString();
  return std::make_unique<WebRtcVideoChannel>(call, config, options, codecs(), encoder_factory_,
                                              decoder_factory_);
}

void WebRtcVideoEngine::SetExternalEncoderFactory(WebRtcVideoEncoderFactory* factory) {
  if (factory == set_encoder_factory_) return;
  set_encoder_factory_ = factory;
  simulcast_factory_.reset();
  if (factory && OffersVp8(factory->supported_codecs())) {
    simulcast_factory_ = std::make_unique<SimulcastEncoderFactoryWrapper>(factory);
    encoder_factory_ = simulcast_factory_.get();
  } else {
    encoder_factory_ = factory;
  }
}

std::vector<VideoCodec> WebRtcVideoEngine::codecs() const {
  return GetSupportedVideoCodecs(encoder_factory_);
}

RtpCapabilities WebRtcVideoEngine::GetCapabilities() const {
  using webrtc::RtpExtension;
  RtpCapabilities capabilities;
  std::vector<RtpExtension>& extensions = capabilities.header_extensions;
  extensions.emplace_back(RtpExtension::kTimestampOffsetUri, 2);
  extensions.emplace_back(RtpExtension::kAbsSendTimeUri, 3);
  extensions.emplace_back(RtpExtension::kVideoRotationUri, 4);
  extensions.emplace_back(RtpExtension::kTransportSequenceNumberUri, 5);
  extensions.emplace_back(RtpExtension::kPictureIdUri, 13);
  extensions.emplace_back(RtpExtension::kMediaExtensionDataUri,
                          RtpExtension::kMediaExtensionDataDefaultId);
  extensions.emplace_back(RtpExtension::kPlayoutDelayUri, 6);
  if (webrtc::field_trial::IsEnabled("WebRTC-VideoContentTypeExtension"))
    extensions.emplace_back(RtpExtension::kVideoContentTypeUri, 7);
  return capabilities;
}

std::vector<VideoCodec> GetSupportedVideoCodecs(WebRtcVideoEncoderFactory* external_factory) {
  const InternalEncoderFactory internal_factory;
  const std::vector<VideoCodec>& internal_codecs = internal_factory.supported_codecs();
  RTC_LOG(LS_INFO) << "Internally supported codecs: " << CodecVectorToString(internal_codecs);
  std::vector<VideoCodec> unified_codecs;
  AppendVideoCodecs(internal_codecs, &unified_codecs);
  if (external_factory) {
    const std::vector<VideoCodec>& external_codecs = external_factory->supported_codecs();
    AppendVideoCodecs(external_codecs, &unified_codecs);
    RTC_LOG(LS_INFO) << "Codecs supported by the external encoder factory: "
                     << CodecVectorToString(external_codecs);
  }
  return unified_codecs;
}

}  // namespace cricket
