/*
 * Turns a block of samples into reverberation by running each one through parallel combs, a chain
 * of allpasses and two one-pole filters. Build sets only sizes and coefficients, while Process
 * advances the lines, positions and filter memories, so Build may be repeated between blocks
 * without clearing the tail. A zeroed set needs one Build before the first Process, as a size of 0
 * would step a position to -1.
 */
#include "sound_effect/reverb_filter_set.h"

#include <math.h>

namespace webrtc {

namespace {

constexpr int kCombTunings[ReverbFilterSet::kCombs] = {1116, 1188, 1277, 1356,
                                                       1422, 1491, 1557, 1617};
constexpr int kAllpassTunings[ReverbFilterSet::kAllpasses] = {225, 341, 441, 556};
constexpr double kPi = 3.14159265358979323846;

// Lines are allocated once; at rates above 48 kHz the largest rooms would
// need more than their length, so sizes stop there.
int32_t LineSize(double samples) {
  const int32_t size = static_cast<int32_t>(samples + 0.5);
  if (size < 1)
    return 1;
  return size > ReverbFilterSet::kLineLength ? ReverbFilterSet::kLineLength : size;
}

// One step backwards, wrapping to position + size past the start.
int32_t StepBack(int32_t position, int32_t size) {
  // Position 0 with size 1116 goes to 1115. After a rebuild to a smaller size the position can lie
  // beyond it; it then counts down inside the fixed array and wraps at the new size.
  --position;
  return position < 0 ? position + size : position;
}

float RunOnePole(ReverbOnePole* filter, float in) {
  const float out = filter->b0 * in + filter->b1 * filter->previous_in -
                    filter->a1 * filter->previous_out;
  filter->previous_in = in;
  filter->previous_out = out;
  return out;
}

}  // namespace

void ReverbFilterSet_Build(ReverbFilterSet* set, float sample_rate, float room_factor,
                           float offset, float high_pass_hz, float low_pass_hz) {
  const double r = sample_rate / 44100.0;
  for (int k = 0; k < ReverbFilterSet::kCombs; ++k) {
    const int sign = k % 2 == 0 ? 1 : -1;
    set->comb_size[k] = LineSize(room_factor * r * (kCombTunings[k] + 12.0 * sign * offset));
  }
  for (int k = 0; k < ReverbFilterSet::kAllpasses; ++k) {
    const int sign = k % 2 == 0 ? 1 : -1;
    set->allpass_size[k] = LineSize(r * (kAllpassTunings[k] + 12.0 * sign * offset));
  }
  const float high = static_cast<float>(exp(-2.0 * kPi * high_pass_hz / sample_rate));
  // b0 + b1 = 0, so a constant input is blocked; the low-pass below passes it with gain 1.
  set->high_pass.b0 = (1.0f + high) / 2.0f;
  set->high_pass.b1 = -(1.0f + high) / 2.0f;
  set->high_pass.a1 = -high;
  const float low = static_cast<float>(exp(-2.0 * kPi * low_pass_hz / sample_rate));
  set->low_pass.b0 = 1.0f - low;
  set->low_pass.b1 = 0.0f;
  set->low_pass.a1 = -low;
}

void ReverbFilterSet_Process(ReverbFilterSet* set, const float* input, int n, float feedback,
                             float damping, float wet_gain, float* wet) {
  for (int i = 0; i < n; ++i) {
    const float x = input[i];
    float sum = 0.0f;
    for (int k = 0; k < ReverbFilterSet::kCombs; ++k) {
      float* line = set->comb_line[k];
      int32_t& position = set->comb_position[k];
      const float y = line[position];
      // With y = 1, an empty store, damping 0.2 and feedback 0.9, the store becomes 0.8 and 0.72
      // is fed back.
      set->comb_store[k] = y + (set->comb_store[k] - y) * damping;
      line[position] = x + set->comb_store[k] * feedback;
      position = StepBack(position, set->comb_size[k]);
      sum += y;
    }
    float out = sum;
    for (int k = ReverbFilterSet::kAllpasses - 1; k >= 0; --k) {
      float* line = set->allpass_line[k];
      int32_t& position = set->allpass_position[k];
      const float y = line[position];
      // This write needs the incoming out, so it must come before out is replaced below.
      line[position] = out + y * 0.5f;
      position = StepBack(position, set->allpass_size[k]);
      out = y - out;
    }
    out = RunOnePole(&set->high_pass, out);
    out = RunOnePole(&set->low_pass, out);
    wet[i] = out * wet_gain;
  }
}

}  // namespace webrtc
