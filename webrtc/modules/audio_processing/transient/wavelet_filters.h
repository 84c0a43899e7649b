// Made by tools/make-db8-taps.py: the decomposition filters of the
// Daubechies wavelet with 8 vanishing moments, by spectral factorisation.
#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_FILTERS_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_FILTERS_H_

#include <stddef.h>

namespace webrtc {

// Two taps for each of the 8 vanishing moments.
constexpr size_t kDaubechies8Taps = 16;

// The taps sum to the square root of 2 and their squares to 1. Their order matters: the reversed
// set has the same sums.
constexpr float kDaubechies8LowPass[kDaubechies8Taps] = {
    -0.000117476784f,
    0.000675449406f,
    -0.000391740373f,
    -0.00487035299f,
    0.00874609405f,
    0.0139810279f,
    -0.0440882539f,
    -0.017369301f,
    0.128747427f,
    0.000472484574f,
    -0.284015543f,
    -0.0158291053f,
    0.585354684f,
    0.675630736f,
    0.312871591f,
    0.0544158422f};

// The low-pass reversed with alternating signs, starting negative: tap 0 is minus low-pass tap 15,
// tap 1 is plus tap 14. Change both tables together.
constexpr float kDaubechies8HighPass[kDaubechies8Taps] = {
    -0.0544158422f,
    0.312871591f,
    -0.675630736f,
    0.585354684f,
    0.0158291053f,
    -0.284015543f,
    -0.000472484574f,
    0.128747427f,
    0.017369301f,
    -0.0440882539f,
    -0.0139810279f,
    0.00874609405f,
    0.00487035299f,
    -0.000391740373f,
    -0.000675449406f,
    -0.000117476784f};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_TRANSIENT_WAVELET_FILTERS_H_
