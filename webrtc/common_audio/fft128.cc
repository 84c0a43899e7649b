/*
 * Sends each transform to the SSE2 routines or to the portable real DFT, by a flag set once in the
 * constructor. Both work in place and read the same constant tables, so their packed spectra are
 * interchangeable.
 */
#include "webrtc/common_audio/fft128.h"

#include "webrtc/common_audio/fft128_tables.h"
#include "webrtc/common_audio/fft128_vector_path.h"
#include "webrtc/common_audio/real_dft_float_internal.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {

Fft128::Fft128() : use_vector_path_(CpuHasFeature(kSSE2) != 0) {}

void Fft128::Forward(float* a) const {
  if (use_vector_path_) {
    Fft128ForwardSse2(a);
    return;
  }
  real_dft::Forward(128, a, kFft128Twiddles, 32, kFft128Cosines);
}

void Fft128::Inverse(float* a) const {
  if (use_vector_path_) {
    Fft128InverseSse2(a);
    return;
  }
  real_dft::Inverse(128, a, kFft128Twiddles, 32, kFft128Cosines);
}

}  // namespace webrtc
