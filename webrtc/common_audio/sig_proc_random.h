#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_RANDOM_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_RANDOM_H_

#include <stdint.h>

namespace webrtc {

// The 256 normally distributed int16 values SigProcRandN draws from (zero
// mean, standard deviation near 7880, that is 1.0 in Q13). Shared by every
// user of Gaussian noise.
extern const int16_t kSigProcRandNTable[256];

// seed = (seed·69069 + 1) & 0x7FFFFFFF; returns seed >> 16 (0..32767).
int16_t SigProcRandU(uint32_t* seed);
// The same seed step; returns kSigProcRandNTable[seed >> 23].
int16_t SigProcRandN(uint32_t* seed);
// Fills vector[0..length-1] with successive SigProcRandU values; returns
// length (nothing written for length <= 0).
int16_t SigProcRandUArray(int16_t* vector, int16_t length, uint32_t* seed);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_RANDOM_H_
