#include "webrtc/modules/audio_processing/vad/lpc_float.h"

namespace webrtc {

void AutoCorrelationFloat(const double* x, size_t length, size_t order, double* r) {
  for (size_t lag = 0; lag <= order; ++lag) {
    double sum = 0;
    for (size_t n = lag; n < length; ++n) sum += x[n] * x[n - lag];
    r[lag] = sum;
  }
}

double LevinsonDurbinFloat(const double* r, double* a, size_t order) {
  a[0] = 1.0;
  if (r[0] < 1e-10) {
    for (size_t i = 1; i <= order; ++i) a[i] = 0;
    return 0;
  }
  double k = -r[1] / r[0];
  a[1] = k;
  double error = r[0] + r[1] * k;
  for (size_t m = 1; m < order; ++m) {
    double sum = r[m + 1];
    for (size_t i = 0; i < m; ++i) sum += a[i + 1] * r[m - i];
    k = -sum / error;
    error += k * sum;
    for (size_t i = 0; i < (m + 1) / 2; ++i) {
      const double low = a[i + 1], high = a[m - i];
      a[i + 1] = low + k * high;
      a[m - i] = high + k * low;
    }
    a[m + 1] = k;
  }
  return error;
}

}  // namespace webrtc
