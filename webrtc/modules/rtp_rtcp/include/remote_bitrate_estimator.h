#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_REMOTE_BITRATE_ESTIMATOR_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_REMOTE_BITRATE_ESTIMATOR_H_

#include <stdint.h>

#include <vector>

namespace webrtc {

// A receive-side bandwidth estimator, as an RTP/RTCP module reads it for its
// TMMBR target.
class RemoteBitrateEstimator {
 public:
  // False while there is no estimate; else the SSRCs it covers and the
  // bitrate (bps) over all of them.
  virtual bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const = 0;
  virtual void RemoveStream(uint32_t ssrc) = 0;

 protected:
  virtual ~RemoteBitrateEstimator() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_REMOTE_BITRATE_ESTIMATOR_H_
