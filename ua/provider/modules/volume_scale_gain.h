#ifndef UA_PROVIDER_MODULES_VOLUME_SCALE_GAIN_H_
#define UA_PROVIDER_MODULES_VOLUME_SCALE_GAIN_H_

#include <stdint.h>

// The gains (Q15) through which every volume scale 0..100 of the external
// PCM streams is applied: linear up to 50 (16345, about one half), then
// rising by 0.12 dB per step to 32613 at 100.
extern const int32_t kVolumeScaleGain[101];

// A sample at a scale, clamped to 0..100: (s * gain) >> 15.
inline int16_t ScaleByVolume(int16_t sample, int scale) {
  const int index = scale < 0 ? 0 : (scale > 100 ? 100 : scale);
  return static_cast<int16_t>((int32_t{sample} * kVolumeScaleGain[index]) >> 15);
}

#endif  // UA_PROVIDER_MODULES_VOLUME_SCALE_GAIN_H_
