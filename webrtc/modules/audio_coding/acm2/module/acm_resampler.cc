/*
 * Converts one 10 ms block of interleaved 16-bit audio between sample rates, counting whole-block
 * samples inside and answering in samples per channel. Equal rates are a plain copy; others go
 * through the member resampler, which must be set up for the rates and channel count first.
 */
#include "webrtc/modules/audio_coding/acm2/module/acm_resampler.h"

#include <string.h>

#include "webrtc/rtc_base/logging.h"

namespace webrtc {

int AcmResampler::Resample10Ms(const int16_t* in_audio, int in_freq_hz, int out_freq_hz,
                               size_t num_audio_channels, size_t out_capacity_samples, int16_t* out_audio) {
  if (num_audio_channels == 0 || in_freq_hz <= 0)
    return -1;
  // 44100 Hz stereo gives 2 * 441 = 882 samples.
  const size_t in_length = num_audio_channels * static_cast<size_t>(in_freq_hz / 100);
  if (in_freq_hz == out_freq_hz) {
    if (out_capacity_samples < in_length)
      return -1;
    memcpy(out_audio, in_audio, in_length * sizeof(int16_t));
    return static_cast<int>(in_length / num_audio_channels);
  }
  if (resampler_.InitializeIfNeeded(in_freq_hz, out_freq_hz, num_audio_channels) != 0) {
    RTC_LOG(LS_ERROR) << "InitializeIfNeeded(" << in_freq_hz << ", " << out_freq_hz << ", "
                      << num_audio_channels << ") failed.";
    return -1;
  }
  const int out_length = resampler_.Resample(in_audio, in_length, out_audio, out_capacity_samples);
  if (out_length == -1) {
    RTC_LOG(LS_ERROR) << "Resample(" << static_cast<const void*>(in_audio) << ", " << in_length << ", "
                      << static_cast<const void*>(out_audio) << ", " << out_capacity_samples << ") failed.";
    return -1;
  }
  // 320 interleaved stereo samples are reported as 160.
  return static_cast<int>(static_cast<size_t>(out_length) / num_audio_channels);
}

}  // namespace webrtc
