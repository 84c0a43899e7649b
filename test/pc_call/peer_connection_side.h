#ifndef TEST_PC_CALL_PEER_CONNECTION_SIDE_H_
#define TEST_PC_CALL_PEER_CONNECTION_SIDE_H_

#include <stdint.h>

#include <functional>
#include <memory>
#include <string>

#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/rtc_base/thread.h"

namespace kiv_test {

// What one side's peer connection went through.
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

// One side of a call between two of our peer connections in one process:
// its own network and worker threads, a factory made over them and one peer
// connection (bundled, RTCP muxed, a test certificate); the signalling
// thread is the caller's, which the description steps pump:
//
//   PeerConnectionSide offerer(make_factory), answerer(make_factory);
//   offerer.AddAudioStream(); answerer.AddAudioStream();
//   ASSERT_EQ("", offerer.CreateAndSetLocal(true));
//   ASSERT_EQ("", answerer.SetRemote("offer", offerer.GatheredDescription()));
//   ASSERT_EQ("", answerer.CreateAndSetLocal(false));
//   ASSERT_EQ("", offerer.SetRemote("answer", answerer.GatheredDescription()));
class PeerConnectionSide {
 public:
  using FactoryMaker = std::function<rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface>(
      rtc::Thread* network, rtc::Thread* worker, rtc::Thread* signaling)>;

  explicit PeerConnectionSide(const FactoryMaker& make_factory);
  ~PeerConnectionSide();
  PeerConnectionSide(const PeerConnectionSide&) = delete;
  PeerConnectionSide& operator=(const PeerConnectionSide&) = delete;

  // Null when the factory or the peer connection could not be made.
  webrtc::PeerConnectionInterface* pc() const { return pc_.get(); }
  const StateObserver& observer() const { return observer_; }
  rtc::Thread* worker() const { return worker_.get(); }

  // Adds a local stream with one audio track; whether the peer connection
  // took it.
  bool AddAudioStream();
  // Creates an offer or answer and sets it locally; "" or the failure.
  std::string CreateAndSetLocal(bool offer);
  // The local description once gathering is complete, candidates in it;
  // "" after a time-out.
  std::string GatheredDescription();
  // Sets the remote description of |type| ("offer", "answer"); "" or the
  // failure.
  std::string SetRemote(const std::string& type, const std::string& sdp);
  // Whether ICE connected (or completed) within |timeout_ms|.
  bool WaitForConnected(int timeout_ms = 30000);
  // The packets the receive side of the call counted, from the statistics
  // reports of its SSRCs; -1 when no report came.
  int64_t PacketsReceived();
  // The receive side's jitter buffer, from the same reports; -1 when none
  // came.
  int64_t JitterBufferMs();

 private:
  int64_t SumOfStat(webrtc::StatsReport::StatsValueName name);
  std::unique_ptr<rtc::Thread> network_;
  std::unique_ptr<rtc::Thread> worker_;
  rtc::scoped_refptr<webrtc::PeerConnectionFactoryInterface> factory_;
  StateObserver observer_;
  rtc::scoped_refptr<webrtc::PeerConnectionInterface> pc_;
};

// The process-wide default-route probe for the object's lifetime.
class ScopedRouteProbe {
 public:
  explicit ScopedRouteProbe(const char* ipv4);
  ~ScopedRouteProbe();
  ScopedRouteProbe(const ScopedRouteProbe&) = delete;
  ScopedRouteProbe& operator=(const ScopedRouteProbe&) = delete;
};

// The first SSRC of the audio section of |sdp|; 0 without one.
uint32_t AudioSsrc(const std::string& sdp);

}  // namespace kiv_test

#endif  // TEST_PC_CALL_PEER_CONNECTION_SIDE_H_
