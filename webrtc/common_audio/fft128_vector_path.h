#ifndef WEBRTC_COMMON_AUDIO_FFT128_VECTOR_PATH_H_
#define WEBRTC_COMMON_AUDIO_FFT128_VECTOR_PATH_H_

namespace webrtc {

// The SSE2 forms of Fft128's transforms: the portable results up to
// single-precision rounding.
void Fft128ForwardSse2(float* a);
void Fft128InverseSse2(float* a);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FFT128_VECTOR_PATH_H_
