#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_UPLINK_LOW_BANDWIDTH_FLAG_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_UPLINK_LOW_BANDWIDTH_FLAG_H_

#include <atomic>

namespace webrtc {

// Raised and cleared by the delay-based bandwidth estimator while it judges
// the uplink to be of low bandwidth; read by the send path to hold back
// repeated resends. Atomic so that the readers on other threads see it
// without a lock and without a data race; relaxed is enough, it orders
// nothing else.
extern std::atomic<bool> g_uplink_net_is_low_bw;

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_UPLINK_LOW_BANDWIDTH_FLAG_H_
