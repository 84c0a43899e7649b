#include "ua/api/sdk_impl/channel_push_resampler.h"

#include <math.h>
#include <string.h>

#include <algorithm>

int ChannelPushResampler::InitializeIfNeeded(int source_rate_hz, int destination_rate_hz,
                                             size_t channels) {
  if (source_rate_hz < 100 || destination_rate_hz < 100 || (channels != 1 && channels != 2)) {
    return -1;
  }
  if (source_rate_hz == source_rate_hz_ && destination_rate_hz == destination_rate_hz_ &&
      channels == channels_) {
    return 0;
  }
  source_rate_hz_ = source_rate_hz;
  destination_rate_hz_ = destination_rate_hz;
  channels_ = channels;
  source_frames_ = static_cast<size_t>(source_rate_hz / 100);
  destination_frames_ = static_cast<size_t>(destination_rate_hz / 100);
  ratio_ = static_cast<double>(source_frames_) / static_cast<double>(destination_frames_);

  // Cut-off at 90 % of the lower Nyquist rate, in input samples.
  const double cutoff = 0.9 * std::min(1.0, 1.0 / ratio_);
  kernels_.assign(static_cast<size_t>((kPhases + 1) * kTaps), 0.0f);
  for (int phase = 0; phase <= kPhases; ++phase) {
    const double offset = static_cast<double>(phase) / kPhases;
    for (int tap = 0; tap < kTaps; ++tap) {
      // Distance of this input sample from the output instant.
      const double t = (tap - kTaps / 2 + 1) - offset;
      const double x = (t + kTaps / 2) / kTaps;
      const double window = 0.42 - 0.5 * cos(2 * M_PI * x) + 0.08 * cos(4 * M_PI * x);
      const double arg = M_PI * cutoff * t;
      const double sinc = arg == 0.0 ? cutoff : cutoff * sin(arg) / arg;
      kernels_[static_cast<size_t>(phase * kTaps + tap)] = static_cast<float>(window * sinc);
    }
  }
  work_.assign(channels, std::vector<float>(kTaps + source_frames_, 0.0f));
  return 0;
}

int ChannelPushResampler::Resample(const int16_t* source, size_t source_length,
                                   int16_t* destination, size_t capacity) {
  if (channels_ == 0 || !source || !destination) return -1;
  if (source_rate_hz_ == destination_rate_hz_) {
    if (capacity < source_length) return -1;
    memcpy(destination, source, source_length * sizeof(int16_t));
    return static_cast<int>(source_length);
  }
  if (source_length != source_frames_ * channels_ || capacity < destination_frames_ * channels_) {
    return -1;
  }
  for (size_t channel = 0; channel < channels_; ++channel) {
    ResampleChannel(source, channel, destination);
  }
  return static_cast<int>(destination_frames_ * channels_);
}

void ChannelPushResampler::ResampleChannel(const int16_t* source, size_t channel,
                                           int16_t* destination) {
  std::vector<float>& work = work_[channel];
  for (size_t i = 0; i < source_frames_; ++i) {
    work[kTaps + i] = source[i * channels_ + channel];
  }
  for (size_t j = 0; j < destination_frames_; ++j) {
    // Output j sits at input position j * ratio, 16 samples back: its taps
    // are work[base + 1 .. base + kTaps], all inside history plus block.
    const double position = j * ratio_;
    const size_t base = static_cast<size_t>(position);
    const double fraction = (position - base) * kPhases;
    const int phase = static_cast<int>(fraction);
    const float weight = static_cast<float>(fraction - phase);
    const float* k1 = &kernels_[static_cast<size_t>(phase * kTaps)];
    const float* k2 = k1 + kTaps;
    const float* in = &work[base + 1];
    float sum1 = 0.0f, sum2 = 0.0f;
    for (int tap = 0; tap < kTaps; ++tap) {
      sum1 += in[tap] * k1[tap];
      sum2 += in[tap] * k2[tap];
    }
    const float value = (1.0f - weight) * sum1 + weight * sum2;
    const float rounded = std::max(-32768.0f, std::min(32767.0f, roundf(value)));
    destination[j * channels_ + channel] = static_cast<int16_t>(rounded);
  }
  // The block's last kTaps samples are the next block's history.
  memmove(work.data(), work.data() + source_frames_, kTaps * sizeof(float));
}
