#ifndef SOUND_EFFECT_ECHO_EFFECT_H_
#define SOUND_EFFECT_ECHO_EFFECT_H_

#include <stdint.h>

namespace webrtc {

// A recursive echo: y[t] = decay·y[t - delay] + (1 - decay)·x[t].
struct EchoEffect {
  static constexpr int kLineLength = 88200;
  // Each block is written from here on; the delay's history sits in front.
  static constexpr int kOrigin = 87176;

  int16_t line[kLineLength];
  int32_t sample_rate;
  float decay;
  int32_t delay_samples;
  int32_t write_index;
};

// Zeroes the line; 44100 Hz, decay 0.5, delay 13231 samples.
void EchoEffect_Reset(EchoEffect* echo);
// Zeroes everything, then stores the rate, the decay and the delay
// (rate × seconds, truncated; at most the history the line holds).
void EchoEffect_Configure(EchoEffect* echo, int sample_rate, float delay_seconds, float decay);
// Writes n echoed samples (output may be input); -2 for n over 1024.
int EchoEffect_Process(EchoEffect* echo, const int16_t* input, int n, int16_t* output,
                       int* output_count);

}  // namespace webrtc

#endif  // SOUND_EFFECT_ECHO_EFFECT_H_
