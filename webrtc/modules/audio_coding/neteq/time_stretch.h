#ifndef WEBRTC_MODULES_AUDIO_CODING_NETEQ_TIME_STRETCH_H_
#define WEBRTC_MODULES_AUDIO_CODING_NETEQ_TIME_STRETCH_H_

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/audio_coding/neteq/audio_multi_vector.h"
#include "webrtc/modules/audio_coding/neteq/background_noise.h"

namespace webrtc {

// The pitch analysis shared by acceleration and pre-emptive expansion: the
// strongest pitch lag of channel 0 at 4 kHz, how well the signal repeats
// over it and whether it is speech at all. The subclass decides and
// stretches.
class TimeStretch {
 public:
  enum ReturnCodes { kSuccess = 0, kSuccessLowEnergy = 1, kNoStretch = 2, kError = -1 };

  TimeStretch(int sample_rate_hz, size_t num_channels, const BackgroundNoise& background_noise);
  TimeStretch(const TimeStretch&) = delete;
  TimeStretch& operator=(const TimeStretch&) = delete;
  virtual ~TimeStretch();

  // Stretches `input_length` interleaved samples into `output`; writes the
  // samples per channel removed or added (0 without a stretch).
  ReturnCodes Process(const int16_t* input, size_t input_length, bool fast_mode,
                      AudioMultiVector* output, size_t* length_change_samples);

 protected:
  // Settings for a signal that is not speech.
  virtual void SetParametersForPassiveSpeech(size_t signal_length, int16_t* best_correlation,
                                             size_t* peak_index) const = 0;
  // Decides and stretches; may enlarge *peak_index (fast mode).
  virtual ReturnCodes CheckCriteriaAndStretch(const int16_t* input, size_t input_length,
                                              size_t* peak_index, int16_t best_correlation,
                                              bool active_speech, bool fast_mode,
                                              AudioMultiVector* output) const = 0;

  static constexpr size_t kCorrelationLength = 50;
  static constexpr size_t kMinLag = 10;
  static constexpr size_t kMaxLag = 60;
  static constexpr size_t kDownsampledLength = kCorrelationLength + kMaxLag;

  const int sample_rate_hz_;
  const int fs_mult_;
  const size_t num_channels_;
  const size_t master_channel_ = 0;
  const BackgroundNoise& background_noise_;
  int16_t max_input_value_ = 0;
  int16_t downsampled_input_[kDownsampledLength] = {};
  // One zeroed guard entry past the correlation: the single-peak search
  // reads it.
  int16_t auto_correlation_[kCorrelationLength + 1] = {};
  // The pitch periods to cross-fade, kept between calls so that the 10 ms
  // path allocates nothing (room for 30 ms per channel).
  mutable AudioMultiVector crossfade_periods_;

 private:
  void AutoCorrelation();
  bool SpeechDetection(int32_t vec1_energy, int32_t vec2_energy, size_t peak_index,
                       int scaling) const;

  std::vector<int16_t> master_signal_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_CODING_NETEQ_TIME_STRETCH_H_
