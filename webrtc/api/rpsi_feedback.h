#ifndef WEBRTC_API_RPSI_FEEDBACK_H_
#define WEBRTC_API_RPSI_FEEDBACK_H_

#include <stdint.h>

namespace webrtc {

// The long-term-reference status word carried by RPSI (rpsi_nat_str):
// bits 15-0 a status or frame number, bits 31-16 the IDR number, bit 47
// set for a recovery request, clear for a marking feedback.
constexpr uint64_t kRpsiRecoveryRequestBit = uint64_t{1} << 47;

}  // namespace webrtc

#endif  // WEBRTC_API_RPSI_FEEDBACK_H_
