#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_FAR_SPECTRUM_HISTORY_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_FAR_SPECTRUM_HISTORY_H_

#include <stdint.h>

#include <memory>

#include "webrtc/modules/audio_processing/aec/binary_far_history.h"
#include "webrtc/modules/audio_processing/aec/binary_spectrum.h"

namespace webrtc {

// The far-end side of the spectral delay estimator: turns each far-end
// magnitude spectrum into a binary spectrum and keeps their history.
class FarSpectrumHistory {
 public:
  // None unless the spectrum reaches bin 55 and history_size >= 2.
  static std::unique_ptr<FarSpectrumHistory> Create(int spectrum_size, int history_size);
  FarSpectrumHistory(const FarSpectrumHistory&) = delete;
  FarSpectrumHistory& operator=(const FarSpectrumHistory&) = delete;

  void Init();
  void SoftReset(int shift) { binary_.SoftReset(shift); }
  // 0, or -1 (nothing added) for a missing spectrum, another size or q > 15.
  int AddFarSpectrum(const float* spectrum, int size);
  int AddFarSpectrumFixed(const uint16_t* spectrum, int size, int q);

  int spectrum_size() const { return spectrum_size_; }
  const BinaryFarHistory* binary_history() const { return &binary_; }

 private:
  FarSpectrumHistory(int spectrum_size, int history_size);

  const int spectrum_size_;
  BinarySpectrumFloat float_means_;
  BinarySpectrumFixed fixed_means_;
  BinaryFarHistory binary_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_FAR_SPECTRUM_HISTORY_H_
