#include "sound_effect/tremolo_effect.h"

#include <math.h>

#include "sound_effect/effect_limits.h"

namespace webrtc {

void TremoloEffect_Reset(TremoloEffect* tremolo) {
  tremolo->normalised_frequency = 30.0f / 44100.0f;
  tremolo->depth = 0.5f;
  tremolo->sample_rate = 44100;
  tremolo->counter = 0;
}

void TremoloEffect_Configure(TremoloEffect* tremolo, int sample_rate, float frequency_hz,
                             float depth) {
  tremolo->normalised_frequency = frequency_hz / static_cast<float>(sample_rate);
  tremolo->depth = depth;
  tremolo->sample_rate = sample_rate;
}

int TremoloEffect_Process(TremoloEffect* tremolo, const int16_t* input, int n, int16_t* output,
                          int* output_count) {
  if (EffectBlockRefused("tremolo", n))
    return -2;
  const double step = 6.283185 * tremolo->normalised_frequency;
  for (int i = 0; i < n; ++i) {
    // The phase is taken in double: in float the counter stops being exact
    // after 2^24 samples (under six minutes at 48 kHz) and the gain jitters.
    const double gain = sin(tremolo->counter * step) * tremolo->depth + 0.7;
    output[i] = EffectClampToSample(static_cast<float>(input[i] * gain));
    // The counter restarts at 0 instead of overflowing (12 hours at 48 kHz).
    tremolo->counter = tremolo->counter == INT32_MAX ? 0 : tremolo->counter + 1;
  }
  *output_count = n;
  return 0;
}

}  // namespace webrtc
