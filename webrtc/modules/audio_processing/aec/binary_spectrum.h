#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_SPECTRUM_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_SPECTRUM_H_

#include <stdint.h>

namespace webrtc {

// The band of bins a binary spectrum covers: bit b stands for bin 24 + b.
constexpr int kBinarySpectrumFirstBin = 24;
constexpr int kBinarySpectrumLastBin = 55;

// Per-bin running means of one side's magnitude spectrum and the 32-bit
// binary spectrum they give: a bit is set where the bin is above its mean.
// The float form serves the float canceller, the fixed form (Q15 means) the
// mobile controller.
class BinarySpectrumFloat {
 public:
  void Reset();
  uint32_t Binarize(const float* spectrum);

 private:
  float mean_[kBinarySpectrumLastBin + 1] = {};
  bool initialized_ = false;
};

class BinarySpectrumFixed {
 public:
  void Reset();
  // q: the Q domain of the values (0..15).
  uint32_t Binarize(const uint16_t* spectrum, int q);

 private:
  int32_t mean_[kBinarySpectrumLastBin + 1] = {};
  bool initialized_ = false;
};

// 1/2^shift of the difference, rounded toward zero (a negative difference is
// shifted as its magnitude).
inline int32_t ShiftTowardZero(int32_t difference, int shift) {
  return difference < 0 ? -((-difference) >> shift) : difference >> shift;
}

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_SPECTRUM_H_
