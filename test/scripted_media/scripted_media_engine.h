#ifndef TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_ENGINE_H_
#define TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_ENGINE_H_

#include <memory>
#include <string>
#include <vector>

#include "ua/provider/modules/peer_connection_factory.h"
#include "webrtc/media/base/fakemediaengine.h"

namespace kiv_test {

class ScriptedMediaRecorder;

// The media engine of test builds where the real one does not exist yet: it
// negotiates codecs an independent peer accepts and makes scripted channels
// that send the RTP a script asks for through their real channel (so through
// SRTP and ICE) and record what they send and receive. Audio: opus
// 111/48000/2, PCMU 0, PCMA 8, telephone-event 126; video: VP8 96 and H264
// 100 (packetization-mode 1, constrained baseline), each with rtx. No header
// extensions. The script and records live in |dir| (see
// scripted_media_format.h); an empty |dir| sends and records nothing.
class ScriptedMediaEngine : public cricket::FakeMediaEngine {
 public:
  explicit ScriptedMediaEngine(const std::string& dir);
  ~ScriptedMediaEngine() override;

  // A ScriptedVoiceMediaChannel; worker thread.
  std::unique_ptr<cricket::VoiceMediaChannel> CreateChannel(
      webrtc::Call* call,
      const cricket::MediaConfig& config,
      const cricket::AudioOptions& options) override;
  // A ScriptedVideoMediaChannel; worker thread.
  std::unique_ptr<cricket::VideoMediaChannel> CreateVideoChannel(
      webrtc::Call* call,
      const cricket::MediaConfig& config,
      const cricket::VideoOptions& options) override;

 private:
  const std::string dir_;
  const std::shared_ptr<ScriptedMediaRecorder> recorder_;
};

// The real peer connection factory over a ScriptedMediaEngine on |dir|;
// null when it cannot start.
rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>
CreateScriptedMediaPeerConnectionFactory(rtc::Thread* network,
                                         rtc::Thread* worker,
                                         rtc::Thread* signaling,
                                         const std::string& dir);

// Where the service build finds the host address of its default route, for
// host candidates: an IPv4 address towards which the route is looked up
// (nothing is sent there), e.g. the far end of the test's veth pair.
constexpr char kScriptedMediaRouteProbeVariable[] = "KIV_SCRIPTED_MEDIA_ROUTE_PROBE";

// Makes the provider build its factory over
// CreateScriptedMediaPeerConnectionFactory on the directory named by
// KIV_SCRIPTED_MEDIA_DIR, with the default route probed towards the address
// in KIV_SCRIPTED_MEDIA_ROUTE_PROBE, both read when the provider starts
// (unset, or an address that does not parse, which is logged: the built-in
// probe addresses, as in production). The
// service build with the scripted engine calls it before main.
void InstallScriptedMediaProviderFactory();

}  // namespace kiv_test

#endif  // TEST_SCRIPTED_MEDIA_SCRIPTED_MEDIA_ENGINE_H_
