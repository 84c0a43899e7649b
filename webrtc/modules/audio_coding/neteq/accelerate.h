#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_ACCELERATE_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_ACCELERATE_H_

#include "webrtc/modules/audio_coding/neteq/time_stretch.h"

namespace webrtc {

// Shortens 30 ms of decoded audio by one pitch period (more in fast mode)
// when the jitter buffer holds more than its target.
class Accelerate : public TimeStretch {
 public:
  Accelerate(int sample_rate_hz, size_t num_channels, const BackgroundNoise& background_noise)
      : TimeStretch(sample_rate_hz, num_channels, background_noise) {}

  // Inputs under 239 samples per 8 kHz (just under 30 ms) pass unchanged
  // with kError and leave *length_change_samples alone.
  ReturnCodes Process(const int16_t* input, size_t input_length, bool fast_mode,
                      AudioMultiVector* output, size_t* length_change_samples);

 protected:
  void SetParametersForPassiveSpeech(size_t signal_length, int16_t* best_correlation,
                                     size_t* peak_index) const override;
  ReturnCodes CheckCriteriaAndStretch(const int16_t* input, size_t input_length,
                                      size_t* peak_index, int16_t best_correlation,
                                      bool active_speech, bool fast_mode,
                                      AudioMultiVector* output) const override;
};

class AccelerateFactory {
 public:
  AccelerateFactory() = default;
  virtual ~AccelerateFactory() = default;
  virtual Accelerate* Create(int sample_rate_hz, size_t num_channels,
                             const BackgroundNoise& background_noise) const;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_ACCELERATE_H_
