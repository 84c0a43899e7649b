#ifndef WEBRTC_COMMON_AUDIO_FORMAT_SAMPLE_FORMAT_H_
#define WEBRTC_COMMON_AUDIO_FORMAT_SAMPLE_FORMAT_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Three sample forms travel the audio paths: 16-bit integers, floats in
// [-1, 1] and "S16 floats" (floats on the 16-bit scale). Positive and negative
// samples scale by 32767 and 32768 respectively in every conversion, so both
// ends of the 16-bit range are reached.

// Float in [-1, 1] to 16 bits, rounded half away from zero and saturated.
void FloatToS16Samples(const float* src, size_t count, int16_t* dest);
// S16 float to 16 bits, rounded half away from zero and saturated.
void FloatS16ToS16Samples(const float* src, size_t count, int16_t* dest);
// Float in [-1, 1] to S16 float; src and dest may be the same array.
void FloatToFloatS16(const float* src, size_t count, float* dest);
// S16 float to float in [-1, 1]; src and dest may be the same array.
void FloatS16ToFloat(const float* src, size_t count, float* dest);

// One sample per frame: the channels' sum divided by the channel count,
// truncated toward zero.
void DownmixInterleavedToMono(const int16_t* interleaved, size_t num_frames,
                              size_t num_channels, int16_t* mono);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_FORMAT_SAMPLE_FORMAT_H_
