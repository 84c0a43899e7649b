#ifndef WEBRTC_COMMON_AUDIO_RESAMPLER_CHANNEL_PUSH_RESAMPLER_H_
#define WEBRTC_COMMON_AUDIO_RESAMPLER_CHANNEL_PUSH_RESAMPLER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "webrtc/common_audio/resampler/push_sinc_resampler.h"

namespace webrtc {

// Resamples interleaved 16-bit mono or stereo 10 ms frames, one
// PushSincResampler per channel; equal rates are a plain copy.
class ChannelPushResampler {
 public:
  ChannelPushResampler();
  ~ChannelPushResampler();
  ChannelPushResampler(const ChannelPushResampler&) = delete;
  ChannelPushResampler& operator=(const ChannelPushResampler&) = delete;

  // 0 when configured (nothing rebuilt if unchanged); -1 for a rate that is
  // not positive, a source rate below 3300 Hz, a destination rate below
  // 100 Hz or a channel count other than 1 or 2, configuration kept.
  int InitializeIfNeeded(int src_sample_rate_hz, int dst_sample_rate_hz,
                         size_t num_channels);

  // Resamples one 10 ms frame (all channels) and returns the samples written,
  // or -1 when the destination cannot hold 10 ms at the destination rate.
  int Resample(const int16_t* src, size_t src_length, int16_t* dst,
               size_t dst_capacity);

 private:
  std::unique_ptr<PushSincResampler> sinc_resampler_;
  std::unique_ptr<PushSincResampler> sinc_resampler_right_;
  int src_sample_rate_hz_ = 0;
  int dst_sample_rate_hz_ = 0;
  size_t num_channels_ = 0;
  std::unique_ptr<int16_t[]> src_left_;
  std::unique_ptr<int16_t[]> src_right_;
  std::unique_ptr<int16_t[]> dst_left_;
  std::unique_ptr<int16_t[]> dst_right_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_RESAMPLER_CHANNEL_PUSH_RESAMPLER_H_
