/*
 * Turns each near-end spectrum into a binary one and hands it to a matcher that compares it with
 * the shared far-end history. Float and fixed-point input keep separate running means but feed the
 * same matcher.
 */
#include "webrtc/modules/audio_processing/aec/spectral_delay_estimator.h"

namespace webrtc {

std::unique_ptr<SpectralDelayEstimator> SpectralDelayEstimator::Create(
    const FarSpectrumHistory* far, int max_lookahead) {
  // The constructor dereferences far in its initialiser list, so null must be refused before it
  // runs.
  if (!far || max_lookahead < 0) return nullptr;
  return std::unique_ptr<SpectralDelayEstimator>(new SpectralDelayEstimator(far, max_lookahead));
}

SpectralDelayEstimator::SpectralDelayEstimator(const FarSpectrumHistory* far, int max_lookahead)
    : spectrum_size_(far->spectrum_size()), matcher_(far->binary_history(), max_lookahead) {}

// Leaves the far history alone, which has its own Init because other estimators may share it.
void SpectralDelayEstimator::Init() {
  float_means_.Reset();
  fixed_means_.Reset();
  matcher_.Init();
}

int SpectralDelayEstimator::set_allowed_offset(int offset) {
  if (offset < 0) return -1;
  matcher_.set_allowed_offset(offset);
  return 0;
}

int SpectralDelayEstimator::ProcessNearSpectrum(const float* spectrum, int size) {
  if (!spectrum || size != spectrum_size_) return -1;
  return matcher_.Process(float_means_.Binarize(spectrum));
}

int SpectralDelayEstimator::ProcessNearSpectrumFixed(const uint16_t* spectrum, int size, int q) {
  if (!spectrum || size != spectrum_size_ || q < 0 || q > 15) return -1;
  return matcher_.Process(fixed_means_.Binarize(spectrum, q));
}

}  // namespace webrtc
