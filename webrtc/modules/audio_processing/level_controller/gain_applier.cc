/*
 * For a gain other than 1, multiplies the channels by a gain that moves sample by sample from the
 * stored one towards the new one, then counts and clamps samples at the limit. The gain reached is
 * stored, not the target, so a ramp can span frames.
 */
#include "webrtc/modules/audio_processing/level_controller/gain_applier.h"

#include <algorithm>

namespace webrtc {
namespace {

constexpr float kLimit = 32767.f;

}  // namespace

void GainApplier::Initialize(int sample_rate_hz) {
  old_gain_ = 1.f;
  // At 16000 Hz scale is 3, so the gain rises by at most 0.0003 · 160 = 0.048 per 10 ms frame, the
  // same as at 48000 Hz.
  const float scale = 48000.f / sample_rate_hz;
  gain_increase_step_size_ = 0.0001f * scale;
  gain_normal_decrease_step_size_ = -0.01f * scale;
}

int GainApplier::Process(float new_gain, float* const* channels, size_t num_channels,
                         size_t num_frames) {
  if (new_gain == 1.f) return 0;
  float last_applied = new_gain;
  for (size_t c = 0; c < num_channels; ++c) {
    float* x = channels[c];
    // Channels share one ramp, so old_gain_ must not change inside this loop.
    float gain = old_gain_;
    if (old_gain_ < new_gain) {
      for (size_t i = 0; i < num_frames; ++i) {
        gain = std::min(gain + gain_increase_step_size_, new_gain);
        x[i] *= gain;
      }
    } else if (old_gain_ > new_gain) {
      for (size_t i = 0; i < num_frames; ++i) {
        gain = std::max(gain + gain_normal_decrease_step_size_, new_gain);
        x[i] *= gain;
      }
    } else {
      for (size_t i = 0; i < num_frames; ++i) x[i] *= new_gain;
      gain = new_gain;
    }
    last_applied = gain;
  }
  int saturations = 0;
  for (size_t c = 0; c < num_channels; ++c) {
    float* x = channels[c];
    for (size_t i = 0; i < num_frames; ++i) {
      if (x[i] <= -kLimit || x[i] >= kLimit) ++saturations;
      x[i] = std::min(kLimit, std::max(-kLimit, x[i]));
    }
  }
  old_gain_ = last_applied;
  return saturations;
}

}  // namespace webrtc
