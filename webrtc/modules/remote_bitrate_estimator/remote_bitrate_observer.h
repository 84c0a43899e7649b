#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_OBSERVER_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_OBSERVER_H_

#include <stdint.h>

#include <vector>

namespace webrtc {

// The packet router's role of sending a receive-side estimate as REMB.
class RemoteBitrateObserver {
 public:
  // A new estimate of the bandwidth available to the streams `ssrcs`.
  virtual void OnReceiveBitrateChanged(const std::vector<uint32_t>& ssrcs, uint32_t bitrate_bps) = 0;

 protected:
  virtual ~RemoteBitrateObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_REMOTE_BITRATE_OBSERVER_H_
