#ifndef WEBRTC_COMMON_AUDIO_FFT128_TABLES_H_
#define WEBRTC_COMMON_AUDIO_FFT128_TABLES_H_

namespace webrtc {

// Twiddle and cosine tables of the real DFT for n = 128.
extern const float kFft128Twiddles[32];
extern const float kFft128Cosines[32];

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FFT128_TABLES_H_
