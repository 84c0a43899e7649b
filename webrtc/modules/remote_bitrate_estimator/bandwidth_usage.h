#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_BANDWIDTH_USAGE_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_BANDWIDTH_USAGE_H_

namespace webrtc {

// A delay detector's verdict; logs print the number.
enum class BandwidthUsage { kBwNormal = 0, kBwUnderusing = 1, kBwOverusing = 2 };

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_BANDWIDTH_USAGE_H_
