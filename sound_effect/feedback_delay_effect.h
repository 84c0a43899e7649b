#ifndef SOUND_EFFECT_FEEDBACK_DELAY_EFFECT_H_
#define SOUND_EFFECT_FEEDBACK_DELAY_EFFECT_H_

#include <stdint.h>

#include "sound_effect/effect_equalizer.h"

namespace webrtc {

// An equalised, sinusoidally modulated delay line fed back from its own
// output; at depth 0 a comb with a loop of basic delay + 2 samples.
struct FeedbackDelayEffect {
  static constexpr int kLineLength = 44112;
  // Each block is written from here on; the history sits in front.
  static constexpr int kOrigin = 43075;

  int16_t line[kLineLength];
  EffectEqualizer* equalizer;  // owned
  int32_t basic_delay;         // samples
  int32_t depth;               // samples
  float normalised_frequency;  // cycles per sample
  float feedback;
  int16_t last_output;
  int32_t history_length;  // basic delay + 2 × depth + 2
  int32_t write_index;
};

// The equaliser's default band gains, from 30 Hz up to 16 kHz.
extern const float kFeedbackDelayBandGains[EffectEqualizer::kMaxBands];

// Zeroes the state: 573 samples, depth 0, 2 Hz at 44100 Hz, feedback 0.8;
// creates the equaliser (44100 Hz, 10 bands) once with the default gains.
// -1 when memory is exhausted.
int FeedbackDelayEffect_Reset(FeedbackDelayEffect* delay);
// Releases the equaliser.
void FeedbackDelayEffect_Free(FeedbackDelayEffect* delay);
// Delays for the rate (nearest sample); -1 with a log line when the depth
// exceeds the basic delay (feedback and band gains kept) or the history
// would not fit in front of the origin. The equaliser follows the rate.
int FeedbackDelayEffect_Configure(FeedbackDelayEffect* delay, int sample_rate,
                                  float basic_seconds, float depth_seconds,
                                  float modulation_hz, float feedback);
// Writes n delayed samples (output may be input); -2 for n over 1024.
int FeedbackDelayEffect_Process(FeedbackDelayEffect* delay, const int16_t* input, int n,
                                int16_t* output, int* output_count);

}  // namespace webrtc

#endif  // SOUND_EFFECT_FEEDBACK_DELAY_EFFECT_H_
