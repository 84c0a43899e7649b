#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_GMM_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_GMM_H_

namespace webrtc {

// A Gaussian mixture over `dimension`-vectors: per mixture its log weight
// (the normalisation included), mean and inverse covariance (row by row).
struct GmmModel {
  const double* log_weights;
  const double* means;
  const double* inverse_covariances;
  int dimension;
  int num_mixtures;
};

// The mixture density at x; -1 for a dimension above 10.
double GmmDensity(const double* x, const GmmModel& model);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_GMM_H_
