/*
 * Runs 16-bit blocks through the equaliser and then through a delay line fed from its own output.
 * Reset comes first, on a zeroed struct, since it keeps the equaliser pointer it finds there;
 * Configure then fits the delays to a rate. Between blocks the line's newest samples, write_index
 * and last_output carry the loop on.
 */
#include "sound_effect/feedback_delay_effect.h"

#include <math.h>
#include <string.h>

#include "sound_effect/effect_limits.h"
#include "webrtc/modules/audio_processing/include/effect_log.h"

namespace webrtc {

const float kFeedbackDelayBandGains[EffectEqualizer::kMaxBands] = {
    0.25f, 0.25f, 0.25f, 0.125f, 0.5f, 0.5f, 1.0f, 0.5f, 1.0f, 1.0f};

int FeedbackDelayEffect_Reset(FeedbackDelayEffect* delay) {
  EffectEqualizer* equalizer = delay->equalizer;
  memset(delay, 0, sizeof(*delay));
  delay->basic_delay = 573;
  delay->normalised_frequency = 2.0f / 44100.0f;
  delay->feedback = 0.8f;
  delay->history_length = 575;
  delay->write_index = FeedbackDelayEffect::kOrigin;
  if (!equalizer)
    equalizer = EffectEqualizer_Create(44100, EffectEqualizer::kMaxBands);
  else
    EffectEqualizer_SetSampleRate(equalizer, 44100);
  delay->equalizer = equalizer;
  if (!equalizer)
    return -1;
  EffectEqualizer_SetBandGains(equalizer, kFeedbackDelayBandGains);
  return 0;
}

void FeedbackDelayEffect_Free(FeedbackDelayEffect* delay) {
  EffectEqualizer_Destroy(delay->equalizer);
  delay->equalizer = nullptr;
}

int FeedbackDelayEffect_Configure(FeedbackDelayEffect* delay, int sample_rate,
                                  float basic_seconds, float depth_seconds,
                                  float modulation_hz, float feedback) {
  const float rate = static_cast<float>(sample_rate);
  const int basic = static_cast<int>(lroundf(rate * basic_seconds));
  const int depth = static_cast<int>(lroundf(rate * depth_seconds));
  // The oldest sample Process reads lies basic + depth + 2 back: the swing's peak, plus one, plus
  // the interpolation's older neighbour. 0.013 s at 16 kHz without depth gives 208 + 0 + 2 = 210.
  const int history = basic + 2 * depth + 2;
  // A history longer than the room in front of the origin would read before
  // the line; it is refused like a bad depth, before anything changes.
  if (basic < 0 || depth < 0 || history > FeedbackDelayEffect::kOrigin) {
    EffectLogPrintf("[audio]:delay of %d samples does not fit the delay line !!!\n", history);
    return -1;
  }
  delay->basic_delay = basic;
  delay->depth = depth;
  delay->normalised_frequency = modulation_hz / rate;
  delay->history_length = history;
  if (depth_seconds > basic_seconds) {
    EffectLogPrintf("[audio]:delay greater than basic delay !!!");
    return -1;
  }
  delay->feedback = feedback;
  EffectEqualizer_SetSampleRate(delay->equalizer, sample_rate);
  EffectEqualizer_SetBandGains(delay->equalizer, kFeedbackDelayBandGains);
  return 0;
}

int FeedbackDelayEffect_Process(FeedbackDelayEffect* delay, const int16_t* input, int n,
                                int16_t* output, int* output_count) {
  if (EffectBlockRefused("delay", n))
    return -2;
  // The equalised input u lands in the output and is read back before each
  // sample is overwritten.
  int ignored = 0;
  EffectEqualizer_Process(delay->equalizer, input, n, output, &ignored);

  int16_t* line = delay->line;
  const int history = delay->history_length;
  // Moves the newest history samples in front of the origin, so that this block can be written
  // from kOrigin again. After 160 samples with a history of 210, 43025 … 43234 go to 42865 …
  // 43074; the ranges overlap, hence memmove.
  memmove(line + FeedbackDelayEffect::kOrigin - history, line + delay->write_index - history,
          sizeof(int16_t) * history);
  int w = FeedbackDelayEffect::kOrigin;
  const float omega = 6.2831853f * delay->normalised_frequency;
  for (int i = 0; i < n; ++i, ++w) {
    const float d = delay->depth * sinf(omega * i) + delay->basic_delay + 1;
    const int k = static_cast<int>(floorf(d));
    const float f = d - k;
    // Interpolates between two neighbours: d = 209.25 takes 0.75 of the sample 209 back and 0.25
    // of the one 210 back.
    const int16_t y = static_cast<int16_t>(line[w - k - 1] * f + line[w - k] * (1.0f - f));
    // last_output is still the previous sample's y, which adds one sample to the loop: basic delay
    // 208 reads 209 back and repeats every 210.
    line[w] = EffectClampToSample(delay->last_output * delay->feedback + output[i]);
    delay->last_output = y;
    output[i] = y;
  }
  delay->write_index = w;
  *output_count = n;
  return 0;
}

}  // namespace webrtc
