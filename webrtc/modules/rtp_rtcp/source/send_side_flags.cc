#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"

namespace webrtc {

std::atomic<int64_t> global_twcc_rtt{-1};

}  // namespace webrtc
