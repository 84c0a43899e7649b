#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_TIME_UTIL_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_TIME_UTIL_H_

#include <stdint.h>

#include "webrtc/system_wrappers/include/ntp_time.h"

namespace webrtc {

// The middle 32 bits of an NTP time: 16.16 fixed-point seconds, the form of
// the last-SR and delay-since-last-SR fields.
inline uint32_t CompactNtp(NtpTime ntp) {
  return static_cast<uint32_t>(static_cast<uint64_t>(ntp) >> 16);
}

// Milliseconds of a compact NTP interval, at least 1; an interval above
// 0x80000000 is a negative difference and gives 1.
int64_t CompactNtpRttToMs(uint32_t compact_ntp_interval);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_TIME_UTIL_H_
