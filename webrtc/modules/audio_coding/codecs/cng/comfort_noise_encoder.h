#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_COMFORT_NOISE_ENCODER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_COMFORT_NOISE_ENCODER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/cng/cng_constants.h"
#include "webrtc/rtc_base/buffer.h"

namespace webrtc {

// Turns 10 ms blocks of passive audio into RFC 3389 SID frames (a noise
// level and `quality` quantised reflection coefficients), one whenever the
// interval has passed or the caller forces it.
class ComfortNoiseEncoder {
 public:
  // `quality` is the SID order, 1..12.
  ComfortNoiseEncoder(int fs, int interval, int quality);
  ComfortNoiseEncoder(const ComfortNoiseEncoder&) = delete;
  ComfortNoiseEncoder& operator=(const ComfortNoiseEncoder&) = delete;

  // Updates the noise model with at most 640 samples; appends a SID frame and
  // returns its size (order + 1), or returns 0.
  size_t Encode(const int16_t* speech, size_t num_samples, bool force_sid,
                rtc::Buffer* output);

 private:
  const size_t enc_nrOfCoefs_;
  const int enc_sample_rate_hz_;
  const int enc_interval_;
  int enc_msSinceSid_ = 0;
  int32_t enc_Energy_ = 0;
  int16_t enc_reflCoefs_[WEBRTC_CNG_MAX_LPC_ORDER + 1] = {};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_CNG_COMFORT_NOISE_ENCODER_H_
