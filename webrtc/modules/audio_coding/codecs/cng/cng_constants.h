#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_CNG_CONSTANTS_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_CNG_CONSTANTS_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Largest block the comfort-noise coder takes or makes, in samples.
constexpr size_t kCngMaxOutsizeOrder = 640;
// Largest number of reflection coefficients in a SID frame.
constexpr int WEBRTC_CNG_MAX_LPC_ORDER = 12;
// Number of noise levels: index i is i dB below overload.
constexpr size_t kCngLevelCount = 94;

// Energy of each level: 1081109975 x 10^(-i/10), rounded, except entries 3
// and 10, which are one below.
extern const int32_t kDbov[kCngLevelCount];

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_CNG_CONSTANTS_H_
