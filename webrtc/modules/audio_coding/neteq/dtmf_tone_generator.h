#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_DTMF_TONE_GENERATOR_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_DTMF_TONE_GENERATOR_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"

namespace webrtc {

// Synthesises the dual tone of a telephone event with two fixed-point
// second-order oscillators (Q14), the low tone 3 dB under the high one.
// Consecutive calls continue the oscillators without a seam.
class DtmfToneGenerator {
 public:
  enum ReturnCodes {
    kNotInitialized = -1,
    kParameterError = -2,
  };

  DtmfToneGenerator() = default;
  DtmfToneGenerator(const DtmfToneGenerator&) = delete;
  DtmfToneGenerator& operator=(const DtmfToneGenerator&) = delete;
  virtual ~DtmfToneGenerator() = default;

  // Event 0..15, attenuation 0..63 dB; rates other than 8/16/32/48 kHz use
  // the 16 kHz coefficients.
  virtual int Init(int fs, int event, int attenuation);
  virtual void Reset();
  // Writes `num_samples` per channel (every channel alike); returns that count.
  virtual int Generate(size_t num_samples, AudioMultiVector* output);
  virtual bool initialized() const { return initialized_; }

  // The Q14 tables the oscillators start from: [rate row][event][low, high].
  static const int kCoeff[4][16][2];
  static const int kInitValue[4][16][2];
  // 16141 x 10^(-a / 20).
  static const int kAmplitude[64];

 private:
  bool initialized_ = false;
  int coeff1_ = 0;
  int coeff2_ = 0;
  int amplitude_ = 0;
  int16_t sample_history1_[2] = {0, 0};
  int16_t sample_history2_[2] = {0, 0};
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_DTMF_TONE_GENERATOR_H_
