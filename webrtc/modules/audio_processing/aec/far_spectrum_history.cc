/*
 * Reduces far-end magnitude spectra to 32-bit words and appends them to one binary history. The
 * float and fixed entry points keep separate running means but share that history, and input is
 * checked before either is touched.
 */
#include "webrtc/modules/audio_processing/aec/far_spectrum_history.h"

namespace webrtc {

std::unique_ptr<FarSpectrumHistory> FarSpectrumHistory::Create(int spectrum_size,
                                                               int history_size) {
  // The means are indexed up to bin 55, so a spectrum needs at least 56 values.
  if (spectrum_size <= kBinarySpectrumLastBin || history_size < 2) return nullptr;
  return std::unique_ptr<FarSpectrumHistory>(new FarSpectrumHistory(spectrum_size, history_size));
}

FarSpectrumHistory::FarSpectrumHistory(int spectrum_size, int history_size)
    : spectrum_size_(spectrum_size), binary_(history_size) {}

void FarSpectrumHistory::Init() {
  binary_.Init();
  float_means_.Reset();
  fixed_means_.Reset();
}

int FarSpectrumHistory::AddFarSpectrum(const float* spectrum, int size) {
  if (!spectrum || size != spectrum_size_) return -1;
  binary_.Add(float_means_.Binarize(spectrum));
  return 0;
}

int FarSpectrumHistory::AddFarSpectrumFixed(const uint16_t* spectrum, int size, int q) {
  if (!spectrum || size != spectrum_size_ || q < 0 || q > 15) return -1;
  binary_.Add(fixed_means_.Binarize(spectrum, q));
  return 0;
}

}  // namespace webrtc
