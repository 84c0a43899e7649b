#ifndef WEBRTC_COMMON_AUDIO_REAL_DFT_FLOAT_INTERNAL_H_
#define WEBRTC_COMMON_AUDIO_REAL_DFT_FLOAT_INTERNAL_H_

#include <stddef.h>

namespace webrtc {
namespace real_dft {

// The pieces of the real DFT that the fixed 128-point transform shares.

// Builds the nw-float twiddle table (nw/2 complex values e^(iπp/nw) in
// bit-reversed order) and the nc-float cosine table of the real-data step.
void MakeTwiddles(size_t nw, float* w);
void MakeCosines(size_t nc, float* c);

// Complex transform of n floats (n/2 complex values) in natural order with
// the e^(+iθ) kernel (conjugate: e^(-iθ)); leaves the result in bit-reversed
// order. w is a twiddle table built for n or a longer length.
void ComplexTransform(size_t n, float* a, const float* w, bool conjugate);
// One stage of that transform: `groups` groups of butterflies.
void ComplexStage(size_t n, float* a, const float* w, bool conjugate, size_t groups);
// The twiddle of group g at a stage, as (re, im) with the kernel's sign.
void GroupTwiddle(const float* w, size_t g, bool conjugate, float* wr, float* wi);
// Permutes n floats, taken as n/2 complex values, into bit-reversed order.
void BitReverse(size_t n, float* a);

// The real-data steps after the forward and before the inverse complex
// transform; c is a cosine table of nc floats built for n or a longer length.
void RealForwardStep(size_t n, float* a, size_t nc, const float* c);
void RealInverseStep(size_t n, float* a, size_t nc, const float* c);

// One pair (j, n - j) of those steps, kk being its cosine table index; the
// inverse differs in the sign of the turned part.
void RealStepPair(size_t n, float* a, size_t nc, const float* c, size_t j, size_t kk,
                  bool inverse);

// The whole transforms over given tables (n > 4).
void Forward(size_t n, float* a, const float* w, size_t nc, const float* c);
void Inverse(size_t n, float* a, const float* w, size_t nc, const float* c);

}  // namespace real_dft
}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_REAL_DFT_FLOAT_INTERNAL_H_
