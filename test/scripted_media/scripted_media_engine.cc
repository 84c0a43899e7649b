#include "test/scripted_media/scripted_media_engine.h"

#include <stdlib.h>

#include "test/scripted_media/recording_media_channel.h"
#include "test/scripted_media/scripted_media_format.h"
#include "test/scripted_media/scripted_media_recorder.h"
#include "test/scripted_media/scripted_voice_media_channel.h"
#include "ua/provider/modules/shared_data.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/refcountedobject.h"

namespace kiv_test {
namespace {

std::vector<cricket::AudioCodec> AudioCodecs() {
  cricket::AudioCodec opus(111, "opus", 48000, 0, 2);
  opus.SetParam("minptime", 10);
  opus.SetParam("useinbandfec", 1);
  return {opus, cricket::AudioCodec(0, "PCMU", 8000, 64000, 1),
          cricket::AudioCodec(8, "PCMA", 8000, 64000, 1),
          cricket::AudioCodec(126, "telephone-event", 8000, 0, 1)};
}

cricket::VideoCodec VideoCodecWithFeedback(int id, const std::string& name) {
  cricket::VideoCodec codec(id, name);
  codec.AddFeedbackParam(cricket::FeedbackParam("nack"));
  codec.AddFeedbackParam(cricket::FeedbackParam("nack", "pli"));
  codec.AddFeedbackParam(cricket::FeedbackParam("ccm", "fir"));
  return codec;
}

cricket::VideoCodec Rtx(int id, int associated) {
  cricket::VideoCodec rtx(id, "rtx");
  rtx.SetParam("apt", associated);
  return rtx;
}

std::vector<cricket::VideoCodec> VideoCodecs() {
  cricket::VideoCodec h264 = VideoCodecWithFeedback(100, "H264");
  h264.SetParam("level-asymmetry-allowed", "1");
  h264.SetParam("packetization-mode", "1");
  h264.SetParam("profile-level-id", "42e01f");
  return {VideoCodecWithFeedback(96, "VP8"), Rtx(97, 96), h264, Rtx(101, 100)};
}

}  // namespace

ScriptedMediaEngine::ScriptedMediaEngine(const std::string& dir)
    : dir_(dir), recorder_(std::make_shared<ScriptedMediaRecorder>(dir)) {
  audio_send_codecs_list = AudioCodecs();
  audio_recv_codecs_list = AudioCodecs();
  video_codecs_list = VideoCodecs();
}

ScriptedMediaEngine::~ScriptedMediaEngine() = default;

std::unique_ptr<cricket::VoiceMediaChannel> ScriptedMediaEngine::CreateChannel(
    webrtc::Call*, const cricket::MediaConfig&, const cricket::AudioOptions&) {
  auto channel = std::make_unique<ScriptedVoiceMediaChannel>(recorder_);
  voice_channels.push_back(channel.get());
  return channel;
}

std::unique_ptr<cricket::VideoMediaChannel> ScriptedMediaEngine::CreateVideoChannel(
    webrtc::Call*, const cricket::MediaConfig&, const cricket::VideoOptions&) {
  auto channel = std::make_unique<ScriptedVideoMediaChannel>(recorder_, "video");
  video_channels.push_back(channel.get());
  return channel;
}

rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
CreateScriptedMediaPeerConnectionFactory(rtc::Thread* network,
                                         rtc::Thread* worker,
                                         rtc::Thread* signaling,
                                         const std::string& dir) {
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory =
      webrtc::CreateModularPeerConnectionFactory(
          network, worker, signaling, nullptr, nullptr, nullptr, nullptr, nullptr,
          nullptr, std::make_unique<ScriptedMediaEngine>(dir), nullptr, nullptr);
  if (!factory) {
    RTC_LOG(LS_ERROR) << "scripted media: the peer connection factory did not start";
    return nullptr;
  }
  RTC_LOG(LS_INFO) << "scripted media: peer connections over the scripted media engine"
                   << (dir.empty() ? ", sending and recording nothing" : " in " + dir);
  return factory;
}

void InstallScriptedMediaProviderFactory() {
  SharedData::SetFactoryCreatorForTesting(
      [](rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling) {
        const char* dir = getenv(kScriptedMediaDirVariable);
        const char* probe_text = getenv(kScriptedMediaRouteProbeVariable);
        rtc::IPAddress probe;
        if (probe_text && (!rtc::IPFromString(probe_text, &probe) || probe.family() != AF_INET)) {
          RTC_LOG(LS_ERROR) << "scripted media: " << kScriptedMediaRouteProbeVariable
                            << " is not an IPv4 address, ignored";
        } else if (probe_text) {
          webrtc::SetDefaultRouteProbeAddresses(probe, rtc::IPAddress());
        }
        rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> media_factory =
            CreateScriptedMediaPeerConnectionFactory(network, worker, signaling,
                                                     dir ? dir : "");
        if (!media_factory)
          return rtc::scoped_refptr<ProviderPeerConnectionFactory>();
        return rtc::scoped_refptr<ProviderPeerConnectionFactory>(
            new rtc::RefCountedObject<ProviderPeerConnectionFactory>(network, worker, signaling,
                                                                     media_factory));
      });
}

}  // namespace kiv_test
