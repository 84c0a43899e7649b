#include "webrtc/media/engine/webrtcmediaengine.h"

#include <algorithm>
#include <bitset>

#include "webrtc/api/call_server_switches.h"
#include "webrtc/rtc_base/logging.h"

namespace cricket {

WebRtcMediaEngine::WebRtcMediaEngine(
    const rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>& adm,
    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& audio_encoder_factory,
    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& audio_decoder_factory,
    const rtc::scoped_refptr<webrtc::AudioMixer>& audio_mixer,
    const rtc::scoped_refptr<webrtc::AudioProcessing>& audio_processing)
    : voice_(adm, audio_encoder_factory, audio_decoder_factory, audio_mixer, audio_processing) {}

// Always true, as the channel manager expects: a voice engine that did not
// initialise refuses its channels instead.
bool WebRtcMediaEngine::Init() {
  voice_.Init();
  video_.Init();
  return true;
}

bool WebRtcMediaEngine::InitCodecsAndOptions() {
  voice_.InitCodecsAndOptions();
  return true;
}

std::unique_ptr<VoiceMediaChannel> WebRtcMediaEngine::CreateChannel(webrtc::Call* call,
                                                                    const MediaConfig& config,
                                                                    const AudioOptions& options) {
  return voice_.CreateChannel(call, config, options);
}

std::unique_ptr<VideoMediaChannel> WebRtcMediaEngine::CreateVideoChannel(
    webrtc::Call* call, const MediaConfig& config, const VideoOptions& options) {
  return video_.CreateChannel(call, config, options);
}

std::unique_ptr<WebRtcMediaEngine> CreateWebRtcMediaEngine(
    const rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>& adm,
    const rtc::scoped_refptr<webrtc::AudioEncoderFactory>& audio_encoder_factory,
    const rtc::scoped_refptr<webrtc::AudioDecoderFactory>& audio_decoder_factory,
    WebRtcVideoEncoderFactory* video_encoder_factory,
    WebRtcVideoDecoderFactory* video_decoder_factory,
    rtc::scoped_refptr<webrtc::AudioMixer> audio_mixer,
    rtc::scoped_refptr<webrtc::AudioProcessing> audio_processing) {
  std::unique_ptr<WebRtcMediaEngine> engine(new WebRtcMediaEngine(
      adm, audio_encoder_factory, audio_decoder_factory, audio_mixer, audio_processing));
  // The voice engine follows the server switches the SDK core applies from
  // its remote configuration (audio bandwidth adaptation among them).
  engine->voice().SetSwitches(webrtc::GetCallServerSwitches().ForCall());
  engine->video().SetExternalDecoderFactory(video_decoder_factory);
  engine->video().SetExternalEncoderFactory(video_encoder_factory);
  return engine;
}

bool ValidateRtpExtensions(const std::vector<webrtc::RtpExtension>& extensions) {
  constexpr int kMinId = 1;
  constexpr int kMaxId = 14;
  std::bitset<kMaxId + 1> seen;
  for (const webrtc::RtpExtension& extension : extensions) {
    if (extension.id < kMinId || extension.id > kMaxId) {
      RTC_LOG(LS_ERROR) << "Bad RTP extension ID: " << extension.ToString();
      return false;
    }
    if (seen[extension.id]) {
      RTC_LOG(LS_ERROR) << "Duplicate RTP extension ID: " << extension.ToString();
      return false;
    }
    seen[extension.id] = true;
  }
  return true;
}

std::vector<webrtc::RtpExtension> FilterRtpExtensions(
    const std::vector<webrtc::RtpExtension>& extensions,
    const std::function<bool(const std::string&)>& supported, bool filter) {
  std::vector<webrtc::RtpExtension> result;
  for (const webrtc::RtpExtension& extension : extensions) {
    if (supported(extension.uri))
      result.push_back(extension);
    else
      RTC_LOG(LS_WARNING) << "Unsupported RTP extension: " << extension.ToString();
  }
  std::sort(result.begin(), result.end(),
            [](const webrtc::RtpExtension& a, const webrtc::RtpExtension& b) {
              return a.encrypt != b.encrypt ? a.encrypt : a.uri < b.uri;
            });
  if (!filter) return result;

  result.erase(std::unique(result.begin(), result.end(),
                           [](const webrtc::RtpExtension& a, const webrtc::RtpExtension& b) {
                             return a.uri == b.uri && a.encrypt == b.encrypt;
                           }),
               result.end());
  // One bandwidth-estimation extension: the first of these the list holds.
  static const char* const kBweExtensionPriorities[] = {
      webrtc::RtpExtension::kTransportSequenceNumberUri, webrtc::RtpExtension::kAbsSendTimeUri,
      webrtc::RtpExtension::kTimestampOffsetUri};
  bool found = false;
  for (const char* uri : kBweExtensionPriorities) {
    auto it = std::find_if(result.begin(), result.end(),
                           [uri](const webrtc::RtpExtension& e) { return e.uri == uri; });
    if (it == result.end()) continue;
    if (found)
      result.erase(it);
    else
      found = true;
  }
  return result;
}

webrtc::Call::Config::BitrateConfig GetBitrateConfigForCodec(const Codec& codec) {
  webrtc::Call::Config::BitrateConfig config;
  int bitrate_kbps = 0;
  config.min_bitrate_bps =
      codec.GetParam("x-google-min-bitrate", &bitrate_kbps) && bitrate_kbps > 0
          ? bitrate_kbps * 1000
          : 0;
  config.start_bitrate_bps =
      codec.GetParam("x-google-start-bitrate", &bitrate_kbps) && bitrate_kbps > 0
          ? bitrate_kbps * 1000
          : -1;
  config.max_bitrate_bps =
      codec.GetParam("x-google-max-bitrate", &bitrate_kbps) && bitrate_kbps > 0
          ? bitrate_kbps * 1000
          : -1;
  return config;
}

}  // namespace cricket
