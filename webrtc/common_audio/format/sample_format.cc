/*
 * Converts samples one by one between the forms, choosing the scale by sign, and averages
 * interleaved frames to mono. The conversions to int16_t clamp before they cast, because casting a
 * float outside the target's range is undefined. The float-to-float ones do not clamp, so 1.5
 * becomes 49150.5.
 */
#include "webrtc/common_audio/format/sample_format.h"

namespace webrtc {
namespace {

// The cast truncates toward zero, so adding half with the sample's own sign rounds it: 0.5 gives
// 16383.5 + 0.5 = 16384.
int16_t FloatToS16(float x) {
  if (x > 0)
    return x >= 1 ? 32767 : static_cast<int16_t>(x * 32767 + 0.5f);
  return x <= -1 ? -32768 : static_cast<int16_t>(x * 32768 - 0.5f);
}

int16_t FloatS16ToS16(float v) {
  if (v > 0)
    return v >= 32766.5f ? 32767 : static_cast<int16_t>(v + 0.5f);
  return v <= -32767.5f ? -32768 : static_cast<int16_t>(v - 0.5f);
}

}  // namespace

void FloatToS16Samples(const float* src, size_t count, int16_t* dest) {
  for (size_t i = 0; i < count; ++i)
    dest[i] = FloatToS16(src[i]);
}

void FloatS16ToS16Samples(const float* src, size_t count, int16_t* dest) {
  for (size_t i = 0; i < count; ++i)
    dest[i] = FloatS16ToS16(src[i]);
}

void FloatToFloatS16(const float* src, size_t count, float* dest) {
  for (size_t i = 0; i < count; ++i)
    dest[i] = src[i] > 0 ? src[i] * 32767.f : src[i] * 32768.f;
}

void FloatS16ToFloat(const float* src, size_t count, float* dest) {
  static constexpr float kPositiveScale = 1.f / 32767.f;
  static constexpr float kNegativeScale = 1.f / 32768.f;
  for (size_t i = 0; i < count; ++i)
    dest[i] = src[i] > 0 ? src[i] * kPositiveScale : src[i] * kNegativeScale;
}

void DownmixInterleavedToMono(const int16_t* interleaved, size_t num_frames,
                              size_t num_channels, int16_t* mono) {
  for (size_t frame = 0; frame < num_frames; ++frame) {
    int32_t sum = 0;
    for (size_t channel = 0; channel < num_channels; ++channel)
      sum += interleaved[frame * num_channels + channel];
    // The divisor is made signed because dividing by a size_t would turn a negative sum into a
    // large unsigned value. num_channels must not be 0.
    mono[frame] = static_cast<int16_t>(sum / static_cast<int32_t>(num_channels));
  }
}

}  // namespace webrtc
