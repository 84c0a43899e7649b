// A peer connection on production code whose remote answer its voice
// channel refuses (RED alone, as GStreamer's webrtcbin answers our offer)
// is closed and destroyed right after, as a leave does, again and again:
// the voice channel, the call with its pacer and process threads and the
// session go without a crash (run under AddressSanitizer in CI's ASan pass).

#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "test/pc_call/gathering_namespace.h"
#include "test/pc_call/peer_connection_side.h"
#include "ua/provider/modules/peer_connection_factory.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/pc/scopedconnectmode.h"

namespace kiv_test {
namespace {

constexpr int kRounds = 8;

// A peer connection over the provider's factory (a virtual device of its
// own); the factory goes before the threads it runs on.
struct ProviderSide {
  ProviderSide()
      : side([this](rtc::Thread* network, rtc::Thread* worker,
                    rtc::Thread* signaling) -> rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> {
          rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> adm =
              worker->Invoke<rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl>>(RTC_FROM_HERE, [] {
                rtc::scoped_refptr<webrtc::AudioDeviceModuleImpl> made = webrtc::AudioDeviceModuleImpl::Create(
                    0, webrtc::AudioDeviceModuleImpl::kVirtualAudioLayer);
                return made && made->Init() == 0 ? made : nullptr;
              });
          if (!adm) return nullptr;
          provider = CreateProviderPeerConnectionFactory(network, worker, signaling, adm.get());
          return provider ? provider->media_factory() : nullptr;
        }) {}
  ~ProviderSide() { provider = nullptr; }

  rtc::scoped_refptr<ProviderPeerConnectionFactory> provider;
  PeerConnectionSide side;
};

// |sdp| with its audio section's codecs replaced by RED alone.
std::string RedAlone(const std::string& sdp) {
  std::ostringstream out;
  std::istringstream in(sdp);
  bool audio = false;
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, 2, "m=") == 0) audio = line.compare(0, 8, "m=audio ") == 0;
    if (audio && line.compare(0, 8, "m=audio ") == 0) {
      std::istringstream words(line);
      std::string m, port, proto;
      words >> m >> port >> proto;
      out << m << " " << port << " " << proto << " 127\r\na=rtpmap:127 red/48000/2\r\n";
      continue;
    }
    if (audio && (line.compare(0, 9, "a=rtpmap:") == 0 || line.compare(0, 7, "a=fmtp:") == 0 ||
                  line.compare(0, 10, "a=rtcp-fb:") == 0))
      continue;
    out << line << "\n";
  }
  return out.str();
}

TEST(RefusedAnswerTeardownTest, APeerConnectionWhoseAnswerWasRefusedClosesAndGoes) {
  GatheringNamespace net;
  if (!net.ok()) GTEST_SKIP() << net.error();
  webrtc::ScopedConnectMode mode(2);
  ScopedRouteProbe probe(GatheringNamespace::kRouteProbe);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    auto offerer = std::make_unique<ProviderSide>();
    ProviderSide answerer;
    ASSERT_TRUE(offerer->side.pc() && answerer.side.pc());
    ASSERT_TRUE(offerer->side.AddAudioStream());
    ASSERT_TRUE(answerer.side.AddAudioStream());
    ASSERT_EQ("", offerer->side.CreateAndSetLocal(true));
    ASSERT_EQ("", answerer.side.SetRemote("offer", offerer->side.GatheredDescription()));
    ASSERT_EQ("", answerer.side.CreateAndSetLocal(false));
    const std::string refusal =
        offerer->side.SetRemote("answer", RedAlone(answerer.side.GatheredDescription()));
    EXPECT_NE(std::string::npos, refusal.find("Failed to set remote audio description send parameters"))
        << refusal;
    // The transports took the answer: ICE may connect before the leave.
    if (round % 2) offerer->side.WaitForConnected(5000);
    // Closed and destroyed while the answerer's side still runs.
    offerer.reset();
  }
}

}  // namespace
}  // namespace kiv_test
