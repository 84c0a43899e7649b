/*
 * Picks one gain per frame from the peak, noise and saturation estimates and smooths it across
 * calls. Outside a hold of 100 frames, the target is 1.
 */
#include "webrtc/modules/audio_processing/level_controller/gain_selector.h"

#include <math.h>

#include <algorithm>

#include "webrtc/rtc_base/checked_div_exact.h"

namespace webrtc {
namespace {

constexpr float kTargetPeak = 16384.f;
constexpr float kMaxNoisePowerPerSample = 10000.f;
constexpr float kMaxGain = 10.f;

}  // namespace

void GainSelector::Initialize(int sample_rate_hz) {
  gain_ = 1.f;
  frame_length_ = static_cast<size_t>(rtc::CheckedDivExact(sample_rate_hz, 100));
  highly_nonstationary_signal_hold_counter_ = 0;
}

float GainSelector::GetNewGain(float peak_level, float noise_energy, float saturating_gain,
                               bool gain_jumpstart, SignalClassifier::SignalType type) {
  float desired_gain = 1.f;
  bool hold_ran_out = false;
  if (type == SignalClassifier::kHighlyNonStationary || gain_jumpstart) {
    // The triggering frame and the next 99 use the peak-based target; the 100th after it finds the
    // counter at 1 and ends the hold.
    highly_nonstationary_signal_hold_counter_ = 100;
  } else if (highly_nonstationary_signal_hold_counter_ <= 1) {
    highly_nonstationary_signal_hold_counter_ = 0;
    hold_ran_out = true;
  } else {
    --highly_nonstationary_signal_hold_counter_;
  }
  if (!hold_ran_out) {
    desired_gain = kTargetPeak / peak_level;
    const float noise_limit = kMaxNoisePowerPerSample * frame_length_;
    // At 48 kHz the limit is 4800000, so a noise energy of 100000 caps the target at sqrt(48),
    // about 6.9.
    if (desired_gain * desired_gain * noise_energy > noise_limit) {
      desired_gain = sqrtf(noise_limit / noise_energy);
    }
  }
  gain_ += 0.2f * (desired_gain - gain_);
  gain_ = std::min(gain_, saturating_gain);
  gain_ = std::min(gain_, kMaxGain);
  // The floor comes last so that it wins over a saturating gain below 1.
  gain_ = std::max(gain_, 1.f);
  return gain_;
}

}  // namespace webrtc
