#include "webrtc/modules/audio_processing/vad/gmm.h"

#include <math.h>

namespace webrtc {

double GmmDensity(const double* x, const GmmModel& model) {
  constexpr int kMaxDimension = 10;
  if (model.dimension > kMaxDimension) return -1;
  const int n = model.dimension;
  double sum = 0;
  for (int k = 0; k < model.num_mixtures; ++k) {
    const double* mean = model.means + k * n;
    const double* inverse = model.inverse_covariances + k * n * n;
    double d[kMaxDimension];
    for (int i = 0; i < n; ++i) d[i] = x[i] - mean[i];
    double e = 0;
    for (int i = 0; i < n; ++i) {
      double row = 0;
      for (int j = 0; j < n; ++j) row += inverse[i * n + j] * d[j];
      e += d[i] * row;
    }
    sum += exp(-0.5 * e + model.log_weights[k]);
  }
  return sum;
}

}  // namespace webrtc
