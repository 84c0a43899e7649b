// Two real peer connections over the scripted media engine, one sending a
// scripted audio stream to the other across ICE, DTLS and SRTP on an
// interface of the test's own network namespace: what one channel sent
// reaches the other's packet path unchanged, with the SSRC of the offer.

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/scripted_media/gathering_namespace.h"
#include "test/scripted_media/scripted_media_engine.h"
#include "test/scripted_media/scripted_media_format.h"
#include "test/support/pump_until.h"
#include "test/support/scoped_temp_dir.h"
#include "webrtc/pc/peerconnectionfactory.h"
#include "webrtc/pc/scopedconnectmode.h"
#include "webrtc/pc/webrtcsdp.h"
#include "webrtc/pc/webrtcsessiontestfixture.h"
#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/thread.h"

namespace kiv_test {
namespace {

class StateObserver : public webrtc::PeerConnectionObserver {
 public:
  void OnSignalingChange(webrtc::PeerConnectionInterface::SignalingState) override {}
  void OnAddStream(rtc::scoped_refptr<webrtc::MediaStreamInterface>) override {}
  void OnRemoveStream(rtc::scoped_refptr<webrtc::MediaStreamInterface>) override {}
  void OnDataChannel(rtc::scoped_refptr<webrtc::DataChannelInterface>) override {}
  void OnRenegotiationNeeded() override {}
  void OnIceConnectionChange(webrtc::PeerConnectionInterface::IceConnectionState state) override {
    ice_state = state;
  }
  void OnIceGatheringChange(webrtc::PeerConnectionInterface::IceGatheringState state) override {
    gathering_state = state;
  }
  void OnIceCandidate(const webrtc::IceCandidateInterface*) override {}

  webrtc::PeerConnectionInterface::IceConnectionState ice_state =
      webrtc::PeerConnectionInterface::kIceConnectionNew;
  webrtc::PeerConnectionInterface::IceGatheringState gathering_state =
      webrtc::PeerConnectionInterface::kIceGatheringNew;
};

class CreateObserver : public webrtc::CreateSessionDescriptionObserver {
 public:
  void OnSuccess(webrtc::SessionDescriptionInterface* desc) override {
    description.reset(desc);
    done = true;
  }
  void OnFailure(const std::string& error) override {
    failure = error;
    done = true;
  }
  std::unique_ptr<webrtc::SessionDescriptionInterface> description;
  std::string failure;
  bool done = false;
};

class SetObserver : public webrtc::SetSessionDescriptionObserver {
 public:
  void OnSuccess() override { done = true; }
  void OnFailure(const std::string& error) override {
    failure = error;
    done = true;
  }
  std::string failure;
  bool done = false;
};

// One side: its threads, its scripted factory in |dir| (as the service
// build makes it) and one peer connection; the signalling thread is the
// test's.
class Side {
 public:
  explicit Side(const std::string& dir)
      : network_(rtc::Thread::CreateWithSocketServer()), worker_(rtc::Thread::Create()) {
    network_->Start();
    worker_->Start();
    factory_ = CreateScriptedMediaPeerConnectionFactory(network_.get(), worker_.get(),
                                                        rtc::Thread::Current(), dir);
    webrtc::RTCConfiguration configuration;
    configuration.certificates.push_back(webrtc::MakeTestCertificate());
    configuration.bundle_policy = webrtc::RTCConfiguration::kBundlePolicyMaxBundle;
    configuration.rtcp_mux_policy = webrtc::RTCConfiguration::kRtcpMuxPolicyRequire;
    pc_ = factory_->CreatePeerConnection(configuration, nullptr, nullptr, &observer_);
  }
  ~Side() {
    if (pc_)
      pc_->Close();
    pc_ = nullptr;
    factory_ = nullptr;
    RunPosted();
  }

  webrtc::PeerConnectionInterface* pc() const { return pc_.get(); }
  const StateObserver& observer() const { return observer_; }

  void AddAudioStream() {
    rtc::scoped_refptr<webrtc::MediaStreamInterface> stream =
        factory_->CreateLocalMediaStream("scripted-stream");
    stream->AddTrack(factory_
                         ->CreateAudioTrack("scripted-audio",
                                            factory_->CreateAudioSource(cricket::AudioOptions()).get())
                         .get());
    ASSERT_TRUE(pc_->AddStream(stream.get()));
  }
  // Creates an offer or answer and sets it locally; "" or the failure.
  std::string CreateAndSetLocal(bool offer) {
    rtc::scoped_refptr<CreateObserver> created(new rtc::RefCountedObject<CreateObserver>());
    webrtc::PeerConnectionInterface::RTCOfferAnswerOptions options;
    if (offer)
      pc_->CreateOffer(created.get(), options);
    else
      pc_->CreateAnswer(created.get(), options);
    if (!PumpUntil([&] { return created->done; }) || !created->description)
      return "create: " + created->failure;
    rtc::scoped_refptr<SetObserver> set(new rtc::RefCountedObject<SetObserver>());
    pc_->SetLocalDescription(set.get(), created->description.release());
    if (!PumpUntil([&] { return set->done; }))
      return "set local: time-out";
    return set->failure;
  }
  // The local description once gathering is complete, candidates in it.
  std::string GatheredDescription() {
    if (!PumpUntil([&] {
          return observer_.gathering_state == webrtc::PeerConnectionInterface::kIceGatheringComplete;
        }))
      return "";
    std::string sdp;
    pc_->local_description()->ToString(&sdp);
    return sdp;
  }
  std::string SetRemote(const std::string& type, const std::string& sdp) {
    std::unique_ptr<webrtc::JsepSessionDescription> desc =
        webrtc::CreateSessionDescription(type, sdp, nullptr);
    if (!desc)
      return "unreadable " + type;
    rtc::scoped_refptr<SetObserver> set(new rtc::RefCountedObject<SetObserver>());
    pc_->SetRemoteDescription(set.get(), desc.release());
    if (!PumpUntil([&] { return set->done; }))
      return "set remote: time-out";
    return set->failure;
  }

 private:
  std::unique_ptr<rtc::Thread> network_;
  std::unique_ptr<rtc::Thread> worker_;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
  StateObserver observer_;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc_;
};

// The process-wide default-route probe for the object's lifetime.
class ScopedRouteProbe {
 public:
  explicit ScopedRouteProbe(const char* ipv4) {
    rtc::IPAddress probe;
    rtc::IPFromString(ipv4, &probe);
    webrtc::SetDefaultRouteProbeAddresses(probe, rtc::IPAddress());
  }
  ~ScopedRouteProbe() { webrtc::ResetDefaultRouteProbeAddresses(); }
  ScopedRouteProbe(const ScopedRouteProbe&) = delete;
  ScopedRouteProbe& operator=(const ScopedRouteProbe&) = delete;
};

// The first SSRC of the audio section.
uint32_t AudioSsrc(const std::string& sdp) {
  const size_t line = sdp.find("a=ssrc:", sdp.find("m=audio"));
  return line == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(sdp.substr(line + 7)));
}

std::vector<ScriptedMediaRecord> RecordsOf(const std::string& dir, const std::string& event) {
  std::vector<ScriptedMediaRecord> found;
  for (const ScriptedMediaRecord& record : ReadScriptedMediaRecords(dir))
    if (record.event == event)
      found.push_back(record);
  return found;
}

TEST(ScriptedMediaCallTest, ScriptedAudioCrossesSrtpUnchangedWithTheOffersSsrc) {
  GatheringNamespace net;
  if (!net.ok())
    GTEST_SKIP() << net.error();
  webrtc::ScopedConnectMode mode(2);
  // The host address comes from the default route, as in the service build.
  ScopedRouteProbe probe(GatheringNamespace::kRouteProbe);
  ScopedTempDir sender_dir;
  ScopedTempDir receiver_dir;
  ASSERT_TRUE(WriteScriptedMediaScript(sender_dir.path(), {50, 20, 111}));
  {
    Side sender(sender_dir.path());
    Side receiver(receiver_dir.path());
    ASSERT_NE(nullptr, sender.pc());
    ASSERT_NE(nullptr, receiver.pc());
    sender.AddAudioStream();

    ASSERT_EQ("", sender.CreateAndSetLocal(true));
    const std::string offer = sender.GatheredDescription();
    ASSERT_NE(std::string::npos, offer.find(std::string(" ") + GatheringNamespace::kAddress + " "))
        << offer;
    ASSERT_EQ("", receiver.SetRemote("offer", offer));
    ASSERT_EQ("", receiver.CreateAndSetLocal(false));
    const std::string answer = receiver.GatheredDescription();
    ASSERT_FALSE(answer.empty());
    ASSERT_EQ("", sender.SetRemote("answer", answer));

    ASSERT_TRUE(PumpUntil([&] {
      return RecordsOf(receiver_dir.path(), "rtp_received").size() >= 20 &&
             !RecordsOf(sender_dir.path(), "send_done").empty();
    })) << "received " << RecordsOf(receiver_dir.path(), "rtp_received").size();
    const auto ice = sender.observer().ice_state;
    EXPECT_TRUE(ice == webrtc::PeerConnectionInterface::kIceConnectionConnected ||
                ice == webrtc::PeerConnectionInterface::kIceConnectionCompleted)
        << ice;

    const uint32_t ssrc = AudioSsrc(offer);
    ASSERT_NE(0u, ssrc);
    std::vector<ScriptedMediaRecord> sent = RecordsOf(sender_dir.path(), "rtp_sent");
    std::vector<ScriptedMediaRecord> received = RecordsOf(receiver_dir.path(), "rtp_received");
    ASSERT_EQ(20u, sent.size());
    ASSERT_EQ(20u, received.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ssrc, sent[i].ssrc);
      EXPECT_EQ(ssrc, received[i].ssrc);
      EXPECT_EQ(sent[i].seq, received[i].seq);
      EXPECT_EQ(111, received[i].payload_type);
      EXPECT_EQ(sent[i].size, received[i].size);  // SRTP's tag is gone again
    }
    EXPECT_EQ(20, RecordsOf(sender_dir.path(), "send_done")[0].packets_sent);
    // The receiver was told the stream by the offer's a=ssrc line.
    std::vector<ScriptedMediaRecord> streams = RecordsOf(receiver_dir.path(), "recv_stream");
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(ssrc, streams[0].ssrc);
  }
}

}  // namespace
}  // namespace kiv_test
