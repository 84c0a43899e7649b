#include "sound_effect/echo_effect.h"

#include <string.h>

#include "sound_effect/effect_limits.h"

namespace webrtc {

void EchoEffect_Reset(EchoEffect* echo) {
  memset(echo, 0, sizeof(*echo));
  echo->sample_rate = 44100;
  echo->decay = 0.5f;
  echo->delay_samples = 13231;
  echo->write_index = EchoEffect::kOrigin;
}

void EchoEffect_Configure(EchoEffect* echo, int sample_rate, float delay_seconds, float decay) {
  memset(echo, 0, sizeof(*echo));
  echo->sample_rate = sample_rate;
  echo->decay = decay;
  int delay = static_cast<int>(static_cast<float>(sample_rate) * delay_seconds);
  // Only kOrigin samples of history fit in front of the origin; a longer
  // delay (above 435 kHz at 0.2 s) would read before the line.
  if (delay > EchoEffect::kOrigin)
    delay = EchoEffect::kOrigin;
  echo->delay_samples = delay < 0 ? 0 : delay;
  echo->write_index = EchoEffect::kOrigin;
}

int EchoEffect_Process(EchoEffect* echo, const int16_t* input, int n, int16_t* output,
                       int* output_count) {
  if (EffectBlockRefused("echo", n))
    return -2;
  const int delay = echo->delay_samples;
  int16_t* line = echo->line;
  // The last `delay` outputs move in front of the origin.
  memmove(line + EchoEffect::kOrigin - delay, line + echo->write_index - delay,
          sizeof(int16_t) * delay);
  const float decay = echo->decay;
  int position = EchoEffect::kOrigin;
  for (int i = 0; i < n; ++i, ++position) {
    const int16_t y = EffectClampToSample(line[position - delay] * decay + input[i] * (1.0f - decay));
    output[i] = y;
    line[position] = y;
  }
  echo->write_index = position;
  *output_count = n;
  return 0;
}

}  // namespace webrtc
