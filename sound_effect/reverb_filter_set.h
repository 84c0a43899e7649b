#ifndef SOUND_EFFECT_REVERB_FILTER_SET_H_
#define SOUND_EFFECT_REVERB_FILTER_SET_H_

#include <stdint.h>

namespace webrtc {

// b0·in + b1·previous in − a1·previous out.
struct ReverbOnePole {
  float b0, b1, a1;
  float previous_in, previous_out;
};

// Eight damped feedback combs in parallel, four allpasses in series, then a
// high-pass and a low-pass one-pole filter.
struct ReverbFilterSet {
  static constexpr int kCombs = 8;
  static constexpr int kAllpasses = 4;
  // Every delay line's fixed length; sizes are clamped to it.
  static constexpr int kLineLength = 2048;

  float comb_line[kCombs][kLineLength];
  int32_t comb_size[kCombs];
  int32_t comb_position[kCombs];
  float comb_store[kCombs];
  float allpass_line[kAllpasses][kLineLength];
  int32_t allpass_size[kAllpasses];
  int32_t allpass_position[kAllpasses];
  ReverbOnePole high_pass;
  ReverbOnePole low_pass;
};

// Sizes for the rate, room factor and stereo offset, filter coefficients for
// the two corners; lines, positions and filter states are kept.
void ReverbFilterSet_Build(ReverbFilterSet* set, float sample_rate, float room_factor,
                           float offset, float high_pass_hz, float low_pass_hz);
// Runs n samples through the set: wet[i] = filtered × wet_gain.
void ReverbFilterSet_Process(ReverbFilterSet* set, const float* input, int n, float feedback,
                             float damping, float wet_gain, float* wet);

}  // namespace webrtc

#endif  // SOUND_EFFECT_REVERB_FILTER_SET_H_
