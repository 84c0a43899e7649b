#ifndef WEBRTC_MODULES_RTP_RTCP_INCLUDE_LAST_ROUND_TRIP_TIME_H_
#define WEBRTC_MODULES_RTP_RTCP_INCLUDE_LAST_ROUND_TRIP_TIME_H_

#include <stdint.h>

#include <atomic>

namespace webrtc {

// The process's last round-trip time in ms, -1 while unknown. The RTCP
// handling keeps it: each RTCP receiver with a round trip from a report
// block, and the call with its controller's round trip after each RTCP
// packet its send streams took. NetEq's NACK tracker only prints it.
// Relaxed atomic loads and stores; it orders nothing else.
inline std::atomic<int64_t> LastRoundTripTimeMs{-1};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_INCLUDE_LAST_ROUND_TRIP_TIME_H_
