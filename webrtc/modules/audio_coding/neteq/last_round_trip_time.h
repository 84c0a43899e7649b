#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_LAST_ROUND_TRIP_TIME_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_LAST_ROUND_TRIP_TIME_H_

#include <stdint.h>

#include <atomic>

namespace webrtc {

// The call's last round-trip time in ms, -1 while unknown. The call's RTCP
// handling writes it; NetEq's NACK tracker only prints it. Until the call
// side lands it stays -1.
inline std::atomic<int64_t> LastRoundTripTimeMs{-1};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_LAST_ROUND_TRIP_TIME_H_
