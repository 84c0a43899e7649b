/*
 * Holds one process-wide atomic flag, false until some code sets it.
 */
#include "webrtc/modules/rtp_rtcp/include/uplink_low_bandwidth_flag.h"

namespace webrtc {

std::atomic<bool> g_uplink_net_is_low_bw{false};

}  // namespace webrtc
