#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_REMOTE_BITRATE_ESTIMATOR_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_REMOTE_BITRATE_ESTIMATOR_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/system_wrappers/include/module.h"

namespace webrtc {

struct RtpHeaderInfo;

// A receive-side bandwidth estimator fed with every received RTP packet and
// driven as a process-thread module; an RTP/RTCP module reads its estimate as
// the TMMBR target. Implementations are thread-safe.
class RemoteBitrateEstimator : public Module {
 public:
  // The call's round-trip time.
  virtual void OnRttUpdate(int64_t avg_rtt_ms, int64_t max_rtt_ms) = 0;
  virtual ~RemoteBitrateEstimator() = default;
  // One received packet: its arrival (ms), payload bytes and parsed header.
  virtual void IncomingPacket(int64_t arrival_time_ms, size_t payload_size, const RtpHeaderInfo& header) = 0;
  // Forgets the stream `ssrc`.
  virtual void RemoveStream(uint32_t ssrc) = 0;
  // The streams estimated and their estimate; false while there is none.
  virtual bool LatestEstimate(std::vector<uint32_t>* ssrcs, uint32_t* bitrate_bps) const = 0;
  // The floor of every estimate from now on.
  virtual void SetMinBitrate(int min_bitrate_bps) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_REMOTE_BITRATE_ESTIMATOR_H_
