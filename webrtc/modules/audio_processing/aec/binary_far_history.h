#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_FAR_HISTORY_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_FAR_HISTORY_H_

#include <stdint.h>

#include <vector>

namespace webrtc {

// The newest far-end binary spectra (index 0 newest) with their bit counts,
// shared by the matchers that compare near-end spectra with them.
class BinaryFarHistory {
 public:
  // history_size >= 2.
  explicit BinaryFarHistory(int history_size);
  BinaryFarHistory(const BinaryFarHistory&) = delete;
  BinaryFarHistory& operator=(const BinaryFarHistory&) = delete;

  void Init();
  // Moves every entry |shift| places older (shift > 0, the newest become
  // zero) or newer (shift < 0, the oldest become zero).
  void SoftReset(int shift);
  void Add(uint32_t binary_spectrum);

  int history_size() const { return static_cast<int>(spectra_.size()); }
  uint32_t spectrum(int delay) const { return spectra_[delay]; }
  int bit_count(int delay) const { return bit_counts_[delay]; }

 private:
  std::vector<uint32_t> spectra_;
  std::vector<int> bit_counts_;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_BINARY_FAR_HISTORY_H_
