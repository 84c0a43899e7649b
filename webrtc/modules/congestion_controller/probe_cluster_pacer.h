#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_CLUSTER_PACER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_CLUSTER_PACER_H_

#include <stdint.h>

#include <optional>

namespace webrtc {

// The pacer's probing role as the probe controller uses it.
class ProbeClusterPacer {
 public:
  // Queues a probe cluster sent at `bitrate_bps`.
  virtual void CreateProbeCluster(int bitrate_bps) = 0;
  // When the current application-limited region began (ms); none outside one.
  virtual std::optional<int64_t> GetApplicationLimitedRegionStartTime() = 0;

 protected:
  virtual ~ProbeClusterPacer() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_PROBE_CLUSTER_PACER_H_
