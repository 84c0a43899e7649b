#ifndef WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_RESAMPLER_H_
#define WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_RESAMPLER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/resampler/channel_push_resampler.h"

namespace webrtc {

// Resamples one 10 ms block of interleaved audio; keeps its filters while
// the rates and channel count stay the same.
class AcmResampler {
 public:
  AcmResampler() = default;
  AcmResampler(const AcmResampler&) = delete;
  AcmResampler& operator=(const AcmResampler&) = delete;

  // Samples per channel written, or -1 (logged) when the block does not fit
  // or the rates cannot be served.
  int Resample10Ms(const int16_t* in_audio, int in_freq_hz, int out_freq_hz, size_t num_audio_channels,
                   size_t out_capacity_samples, int16_t* out_audio);

 private:
  ChannelPushResampler resampler_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_ACM2_MODULE_ACM_RESAMPLER_H_
