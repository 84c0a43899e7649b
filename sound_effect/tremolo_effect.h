#ifndef SOUND_EFFECT_TREMOLO_EFFECT_H_
#define SOUND_EFFECT_TREMOLO_EFFECT_H_

#include <stdint.h>

namespace webrtc {

// A sinusoidal amplitude modulation: gain = depth·sin(2π·f·t) + 0.7.
struct TremoloEffect {
  float normalised_frequency;  // cycles per sample
  float depth;
  int32_t sample_rate;
  int32_t counter;  // runs on across configurations
};

// 30 Hz at 44100 Hz, depth 0.5, counter 0.
void TremoloEffect_Reset(TremoloEffect* tremolo);
// Frequency and depth for the rate; the counter keeps running.
void TremoloEffect_Configure(TremoloEffect* tremolo, int sample_rate, float frequency_hz,
                             float depth);
// Writes n modulated samples (output may be input); -2 for n over 1024.
int TremoloEffect_Process(TremoloEffect* tremolo, const int16_t* input, int n, int16_t* output,
                          int* output_count);

}  // namespace webrtc

#endif  // SOUND_EFFECT_TREMOLO_EFFECT_H_
