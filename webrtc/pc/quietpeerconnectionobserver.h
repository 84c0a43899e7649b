#ifndef WEBRTC_PC_QUIETPEERCONNECTIONOBSERVER_H_
#define WEBRTC_PC_QUIETPEERCONNECTIONOBSERVER_H_

#include "webrtc/api/peerconnectioninterface.h"

namespace webrtc {

// An observer for tests and benchmarks that ignores every notice; derived
// observers override the notices they look at.
class QuietPeerConnectionObserver : public PeerConnectionObserver {
 public:
  void OnSignalingChange(PeerConnectionInterface::SignalingState) override {}
  void OnAddStream(rtc::scoped_refptr<MediaStreamInterface>) override {}
  void OnRemoveStream(rtc::scoped_refptr<MediaStreamInterface>) override {}
  void OnDataChannel(rtc::scoped_refptr<DataChannelInterface>) override {}
  void OnRenegotiationNeeded() override {}
  void OnIceConnectionChange(PeerConnectionInterface::IceConnectionState) override {}
  void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState) override {}
  void OnIceCandidate(const IceCandidateInterface*) override {}
};

}  // namespace webrtc

#endif  // WEBRTC_PC_QUIETPEERCONNECTIONOBSERVER_H_
