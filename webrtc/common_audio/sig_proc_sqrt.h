#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_SQRT_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_SQRT_H_

#include <stdint.h>

namespace webrtc {

// Approximately sqrt(|value|), rounded (a Taylor series on the normalised
// argument).
int32_t SigProcSqrt(int32_t value);
// floor(sqrt(value)) for value >= 0; 0 for negative values.
int32_t SigProcSqrtFloor(int32_t value);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_SQRT_H_
