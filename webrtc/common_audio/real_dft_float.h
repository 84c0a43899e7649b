#ifndef WEBRTC_COMMON_AUDIO_REAL_DFT_FLOAT_H_
#define WEBRTC_COMMON_AUDIO_REAL_DFT_FLOAT_H_

#include <stddef.h>

namespace webrtc {

// Size of the index work area for transforms of up to n points.
constexpr size_t SigProcRealDftIpSize(size_t n) {
  size_t m = 1;
  while (m * m < n / 8)
    m *= 2;
  return m + 2;
}

// In-place real DFT of a power-of-two n >= 2 in single precision.
// Forward (sign >= 0): a[0] = R[0], a[1] = R[n/2], a[2k] = R[k],
// a[2k+1] = I[k] with R + iI = sum of a[j]·e^(+2πijk/n). Inverse (sign < 0):
// the unscaled inverse of that layout (forward then inverse gives n/2 times
// the input). ip (SigProcRealDftIpSize(n) entries, ip[0] = 0 before first use)
// and w (n/2 floats) are the caller's tables, built on first use and reused
// for that n and every shorter one. Any other n is a checked failure.
void SigProcRealDftFloat(size_t n, int sign, float* a, size_t* ip, float* w);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_REAL_DFT_FLOAT_H_
