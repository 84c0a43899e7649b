#ifndef TEST_SUPPORT_NOISY_SPEECH_H_
#define TEST_SUPPORT_NOISY_SPEECH_H_

#include <stdint.h>

#include <vector>

namespace kiv_test {

// espeak-ng speech after 2 s of noise alone, with sox white or pink noise
// scaled to 5 dB SNR over the span of the speech. Empty when a tool fails.
struct NoisySpeech {
  std::vector<double> speech;  // clean, with the noise-only lead
  std::vector<double> noise;
  std::vector<int16_t> mixed;
};
NoisySpeech MakeNoisySpeech(int sample_rate, bool pink);

// A suppressor's output measured against the clean speech, aligned by
// correlation, from the second second on.
struct SuppressionFigures {
  double noise_attenuation_db;   // on the frames without speech
  double segmental_snr_gain_db;  // on the speech frames, against the input
  double loud_level_db;          // output against clean on frames 15 dB above the noise
  double loud_correlation;       // NaN for both when there are none
};
SuppressionFigures MeasureSuppression(const NoisySpeech& material, const std::vector<double>& out,
                                      int sample_rate);

}  // namespace kiv_test

#endif  // TEST_SUPPORT_NOISY_SPEECH_H_
