#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_SPECTRAL_DELAY_ESTIMATOR_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_SPECTRAL_DELAY_ESTIMATOR_H_

#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_processing/aec/binary_delay_matcher.h"
#include "webrtc/modules/audio_processing/aec/binary_spectrum.h"
#include "webrtc/modules/audio_processing/aec/far_spectrum_history.h"

namespace webrtc {

// Estimates, in blocks, how late the near end (capture) carries the far end
// (render): the near-end side of the estimator, matched against a far-end
// history that several estimators may share.
class SpectralDelayEstimator {
 public:
  // The far history outlives the estimator; none for a negative look-ahead.
  static std::unique_ptr<SpectralDelayEstimator> Create(const FarSpectrumHistory* far,
                                                        int max_lookahead);
  SpectralDelayEstimator(const SpectralDelayEstimator&) = delete;
  SpectralDelayEstimator& operator=(const SpectralDelayEstimator&) = delete;

  void Init();
  // After the caller moved its far end by shift blocks: the look-ahead falls
  // by shift (clamped); returns how much it fell.
  int SoftReset(int shift) { return matcher_.SoftReset(shift); }
  // L, or -1 outside 0 .. max look-ahead.
  int set_lookahead(int lookahead) { return matcher_.set_lookahead(lookahead); }
  int lookahead() const { return matcher_.lookahead(); }
  // -1 for a negative offset.
  int set_allowed_offset(int offset);
  void enable_robust_validation(bool enable) { matcher_.set_robust_validation(enable); }

  // The last delay (-2 while none), or -1 (nothing done) for a missing
  // spectrum, another size or q > 15.
  int ProcessNearSpectrum(const float* spectrum, int size);
  int ProcessNearSpectrumFixed(const uint16_t* spectrum, int size, int q);
  int last_delay() const { return matcher_.last_delay(); }
  float last_delay_quality() const { return matcher_.LastDelayQuality(); }

 private:
  SpectralDelayEstimator(const FarSpectrumHistory* far, int max_lookahead);

  const int spectrum_size_;
  BinarySpectrumFloat float_means_;
  BinarySpectrumFixed fixed_means_;
  BinaryDelayMatcher matcher_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_SPECTRAL_DELAY_ESTIMATOR_H_
