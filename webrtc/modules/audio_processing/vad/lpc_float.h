#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_VAD_LPC_FLOAT_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_VAD_LPC_FLOAT_H_

#include <stddef.h>

namespace webrtc {

// r[k] = sum over n of x[n]·x[n - k], for k = 0..order.
void AutoCorrelationFloat(const double* x, size_t length, size_t order, double* r);
// The prediction polynomial a[0..order] (a[0] = 1) of the autocorrelation
// r[0..order]; all zero beyond a[0] when r[0] < 1e-10. Returns the final
// prediction error.
double LevinsonDurbinFloat(const double* r, double* a, size_t order);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_VAD_LPC_FLOAT_H_
