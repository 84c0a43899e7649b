/*
 * Defines process-wide atomics; they hold -1, 255 and false until something stores to them.
 */
#include "webrtc/modules/rtp_rtcp/include/send_side_flags.h"

namespace webrtc {

std::atomic<int64_t> global_twcc_rtt{-1};
std::atomic<uint8_t> global_twcc_loss_rate_{255};
std::atomic<bool> g_remb_cabac{false};
std::atomic<bool> g_remb_tlweights{false};

}  // namespace webrtc
