#ifndef WEBRTC_PC_ICEOBSERVER_H_
#define WEBRTC_PC_ICEOBSERVER_H_

#include <memory>
#include <vector>

#include "webrtc/api/peerconnectioninterface.h"
#include "webrtc/p2p/base/candidate.h"
#include "webrtc/p2p/base/connection.h"

namespace webrtc {

// How a session reports ICE events to its peer connection, on the
// signalling thread.
class IceObserver {
 public:
  virtual void OnIceConnectionStateChange(PeerConnectionInterface::IceConnectionState new_state) = 0;
  virtual void OnIceGatheringChange(PeerConnectionInterface::IceGatheringState new_state) = 0;
  // A new local candidate; ownership passes.
  virtual void OnIceCandidate(std::unique_ptr<IceCandidateInterface> candidate) = 0;
  virtual void OnIceCandidatesRemoved(const std::vector<cricket::Candidate>& candidates) = 0;
  virtual void OnIceConnectionReceivingChange(bool receiving) = 0;
  // The transport controller's RTC error, unchanged.
  virtual void OnZephrinRtcError(const cricket::ZephrinRtcError& error) = 0;

 protected:
  virtual ~IceObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_ICEOBSERVER_H_
