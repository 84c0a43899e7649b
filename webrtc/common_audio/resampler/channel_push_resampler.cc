/*
 * Resamples 10 ms blocks, splitting stereo into two mono streams and interleaving the results
 * again. InitializeIfNeeded must succeed first: it fixes the rates and channel count and sizes the
 * resamplers and side buffers that Resample then uses. The resamplers live on between calls and
 * are replaced only when the configuration changes, so each needs the consecutive frames of one
 * channel.
 */
#include "webrtc/common_audio/resampler/channel_push_resampler.h"

#include <string.h>

namespace webrtc {

ChannelPushResampler::ChannelPushResampler() = default;
ChannelPushResampler::~ChannelPushResampler() = default;

int ChannelPushResampler::InitializeIfNeeded(int src_sample_rate_hz,
                                             int dst_sample_rate_hz,
                                             size_t num_channels) {
  if (src_sample_rate_hz == src_sample_rate_hz_ &&
      dst_sample_rate_hz == dst_sample_rate_hz_ &&
      num_channels == num_channels_)
    return 0;
  // Arguments are checked before any member is assigned, which is what keeps the earlier
  // configuration usable after a -1.
  if (src_sample_rate_hz <= 0 || dst_sample_rate_hz <= 0 ||
      (num_channels != 1 && num_channels != 2))
    return -1;
  // The sinc resampler needs a source block longer than its kernel and a
  // destination block of at least one sample; slower rates are refused
  // rather than left to overrun its buffer or divide by zero.
  if (static_cast<size_t>(src_sample_rate_hz / 100) <= SincResampler::kKernelSize ||
      dst_sample_rate_hz / 100 == 0)
    return -1;
  src_sample_rate_hz_ = src_sample_rate_hz;
  dst_sample_rate_hz_ = dst_sample_rate_hz;
  num_channels_ = num_channels;
  // Frames per 10 ms, rounded down: 44100 Hz gives 441 and 11025 Hz gives 110.
  const size_t src_frames = src_sample_rate_hz / 100;
  const size_t dst_frames = dst_sample_rate_hz / 100;
  sinc_resampler_.reset(new PushSincResampler(src_frames, dst_frames));
  if (num_channels == 2) {
    src_left_.reset(new int16_t[src_frames]);
    src_right_.reset(new int16_t[src_frames]);
    dst_left_.reset(new int16_t[dst_frames]);
    dst_right_.reset(new int16_t[dst_frames]);
    sinc_resampler_right_.reset(new PushSincResampler(src_frames, dst_frames));
  }
  return 0;
}

int ChannelPushResampler::Resample(const int16_t* src, size_t src_length,
                                   int16_t* dst, size_t dst_capacity) {
  // A plain copy is limited by src_length alone, whatever the channel count; src and dst must not
  // overlap, as memcpy requires.
  if (src_sample_rate_hz_ == dst_sample_rate_hz_) {
    if (dst_capacity < src_length)
      return -1;
    memcpy(dst, src, src_length * sizeof(int16_t));
    return static_cast<int>(src_length);
  }
  const size_t dst_frames = dst_sample_rate_hz_ / 100;
  // The capacity counts all channels: stereo at 48000 Hz needs 480 * 2 = 960 samples.
  if (dst_capacity < dst_frames * num_channels_)
    return -1;
  if (num_channels_ == 1)
    return sinc_resampler_->Resample(src, src_length, dst, dst_capacity);

  // The side buffers hold exactly one 10 ms block per channel, so a stereo src_length must not
  // exceed twice that, for example 320 at 16000 Hz.
  const size_t src_frames = src_length / 2;
  for (size_t i = 0; i < src_frames; ++i) {
    src_left_[i] = src[2 * i];
    src_right_[i] = src[2 * i + 1];
  }
  sinc_resampler_->Resample(src_left_.get(), src_frames, dst_left_.get(),
                            dst_frames);
  // The right channel has its own resampler so that samples of the two channels never mix in one
  // stream.
  sinc_resampler_right_->Resample(src_right_.get(), src_frames,
                                  dst_right_.get(), dst_frames);
  for (size_t i = 0; i < dst_frames; ++i) {
    dst[2 * i] = dst_left_[i];
    dst[2 * i + 1] = dst_right_[i];
  }
  return static_cast<int>(dst_frames * 2);
}

}  // namespace webrtc
