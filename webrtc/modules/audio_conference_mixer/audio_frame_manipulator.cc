/*
 * Measures a frame's energy and fades frames in or out with one shared table of factors, which the
 * fade-out reads backwards. The functions keep no state between calls and change samples in place.
 */
#include "webrtc/modules/audio_conference_mixer/audio_frame_manipulator.h"

#include <math.h>

#include <algorithm>
#include <array>

namespace webrtc {

namespace {

constexpr int kRampSize = 80;

// Factor i = i / 79, rounded to four decimals.
const std::array<float, kRampSize>& RampTable() {
  // Built on the first use; C++ guarantees that concurrent first calls initialize it once.
  static const std::array<float, kRampSize> table = [] {
    std::array<float, kRampSize> factors;
    for (int i = 0; i < kRampSize; ++i) {
      factors[i] = static_cast<float>(round(i * 10000.0 / (kRampSize - 1)) / 10000.0);
    }
    return factors;
  }();
  return table;
}

}  // namespace

float RampFactor(int i) { return RampTable()[i]; }

uint32_t AudioFrameEnergy(const AudioFrame& frame) {
  if (frame.muted()) return 0;
  const int16_t* samples = frame.data();
  uint32_t energy = 0;
  for (size_t i = 0; i < frame.samples_per_channel_; ++i) {
    const int32_t sample = samples[i];
    // Even -32768 squared, 1073741824, fits into 32 signed bits; only the unsigned sum can wrap.
    energy += static_cast<uint32_t>(sample * sample);
  }
  return energy;
}

void AudioFrameRampIn(AudioFrame* frame) {
  if (frame->muted()) return;
  int16_t* samples = frame->mutable_data();
  // Keeps the loop inside frames shorter than the ramp.
  const size_t count = std::min<size_t>(kRampSize, frame->samples_per_channel_);
  for (size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<int16_t>(RampFactor(static_cast<int>(i)) * samples[i]);
  }
}

void AudioFrameRampOut(AudioFrame* frame) {
  if (frame->muted()) return;
  int16_t* samples = frame->mutable_data();
  const size_t count = std::min<size_t>(kRampSize, frame->samples_per_channel_);
  for (size_t i = 0; i < count; ++i) {
    // Sample 0 gets step 79, factor 1.0, and sample 79 gets step 0, factor 0.
    samples[i] = static_cast<int16_t>(RampFactor(kRampSize - 1 - static_cast<int>(i)) * samples[i]);
  }
  for (size_t i = count; i < frame->samples_per_channel_; ++i) samples[i] = 0;
}

}  // namespace webrtc
