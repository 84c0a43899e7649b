/*
 * Turns a spectrum into a bit mask by comparing each bin with its own slow running mean, in a
 * float and a fixed-point form that keep their means between calls.
 */
#include "webrtc/modules/audio_processing/aec/binary_spectrum.h"

#include <algorithm>

namespace webrtc {

void BinarySpectrumFloat::Reset() {
  std::fill(mean_, mean_ + kBinarySpectrumLastBin + 1, 0.f);
  initialized_ = false;
}

uint32_t BinarySpectrumFloat::Binarize(const float* spectrum) {
  // Start-up repeats until some bin is positive, so leading silence doesn't count.
  if (!initialized_) {
    for (int bin = kBinarySpectrumFirstBin; bin <= kBinarySpectrumLastBin; ++bin) {
      if (spectrum[bin] > 0.f) {
        mean_[bin] = spectrum[bin] / 2;
        initialized_ = true;
      }
    }
  }
  uint32_t binary = 0;
  for (int bin = kBinarySpectrumFirstBin; bin <= kBinarySpectrumLastBin; ++bin) {
    // The mean moves before the comparison: a first value of 128 starts it at 64, moves it to 65
    // and sets the bit.
    mean_[bin] += (spectrum[bin] - mean_[bin]) / 64;
    if (spectrum[bin] > mean_[bin]) binary |= 1u << (bin - kBinarySpectrumFirstBin);
  }
  return binary;
}

void BinarySpectrumFixed::Reset() {
  std::fill(mean_, mean_ + kBinarySpectrumLastBin + 1, 0);
  initialized_ = false;
}

uint32_t BinarySpectrumFixed::Binarize(const uint16_t* spectrum, int q) {
  // Values are brought to Q15. With q from 0 to 15, even 65535 << 15 still fits in int32_t.
  const int shift = 15 - q;
  if (!initialized_) {
    for (int bin = kBinarySpectrumFirstBin; bin <= kBinarySpectrumLastBin; ++bin) {
      if (spectrum[bin] > 0) {
        mean_[bin] = (static_cast<int32_t>(spectrum[bin]) << shift) >> 1;
        initialized_ = true;
      }
    }
  }
  uint32_t binary = 0;
  for (int bin = kBinarySpectrumFirstBin; bin <= kBinarySpectrumLastBin; ++bin) {
    const int32_t value = static_cast<int32_t>(spectrum[bin]) << shift;
    mean_[bin] += ShiftTowardZero(value - mean_[bin], 6);
    if (value > mean_[bin]) binary |= 1u << (bin - kBinarySpectrumFirstBin);
  }
  return binary;
}

}  // namespace webrtc
