#ifndef UA_API_SDK_IMPL_CHANNEL_PUSH_RESAMPLER_H_
#define UA_API_SDK_IMPL_CHANNEL_PUSH_RESAMPLER_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

// Converts interleaved 16-bit mono or stereo 10 ms blocks from one sample
// rate to another, one block per call, continuous across calls: a windowed
// sinc (Blackman, 32 taps, 64 sub-sample phases) low-passed below the lower
// Nyquist rate, with a delay of 16 input samples. Equal rates copy. One
// thread at a time; allocates only in InitializeIfNeeded.
class ChannelPushResampler {
 public:
  ChannelPushResampler() = default;
  ChannelPushResampler(const ChannelPushResampler&) = delete;
  ChannelPushResampler& operator=(const ChannelPushResampler&) = delete;

  // 0, rebuilding the state only when a value changed; -1 (configuration
  // kept) for a rate below 100 Hz or a channel count other than 1 or 2.
  int InitializeIfNeeded(int source_rate_hz, int destination_rate_hz, size_t channels);
  // The samples written: the block copied when the rates are equal, else
  // destination rate / 100 frames per channel, interleaved. -1 when not
  // initialised, when `source_length` is not one 10 ms block of all
  // channels, or when `capacity` cannot hold the output.
  int Resample(const int16_t* source, size_t source_length, int16_t* destination,
               size_t capacity);

 private:
  static constexpr int kTaps = 32;
  static constexpr int kPhases = 64;

  void ResampleChannel(const int16_t* source, size_t channel, int16_t* destination);

  int source_rate_hz_ = 0;
  int destination_rate_hz_ = 0;
  size_t channels_ = 0;
  size_t source_frames_ = 0;
  size_t destination_frames_ = 0;
  double ratio_ = 1.0;
  // (kPhases + 1) kernels of kTaps coefficients.
  std::vector<float> kernels_;
  // Per channel: the last kTaps input samples, then room for one block.
  std::vector<std::vector<float>> work_;
};

#endif  // UA_API_SDK_IMPL_CHANNEL_PUSH_RESAMPLER_H_
