/*
 * Keeps far-end binary spectra and their bit counts in two parallel vectors that always shift
 * together, so one index refers to the same block in both.
 */
#include "webrtc/modules/audio_processing/aec/binary_far_history.h"

#include <stdlib.h>

#include <algorithm>

namespace webrtc {
namespace {

template <typename T>
void ShiftEntries(std::vector<T>* entries, int shift) {
  const int size = static_cast<int>(entries->size());
  // A shift beyond the size clears everything. For {5, 6, 7, 8}, a shift of 1 gives {0, 5, 6, 7}
  // and -1 gives {6, 7, 8, 0}.
  const int distance = std::min(abs(shift), size);
  if (shift > 0) {
    // Copying from the back keeps overlapping entries from being overwritten before they move.
    std::copy_backward(entries->begin(), entries->end() - distance, entries->end());
    std::fill(entries->begin(), entries->begin() + distance, T());
  } else if (shift < 0) {
    std::copy(entries->begin() + distance, entries->end(), entries->begin());
    std::fill(entries->end() - distance, entries->end(), T());
  }
}

}  // namespace

BinaryFarHistory::BinaryFarHistory(int history_size)
    : spectra_(history_size), bit_counts_(history_size) {}

void BinaryFarHistory::Init() {
  std::fill(spectra_.begin(), spectra_.end(), 0u);
  std::fill(bit_counts_.begin(), bit_counts_.end(), 0);
}

void BinaryFarHistory::SoftReset(int shift) {
  ShiftEntries(&spectra_, shift);
  ShiftEntries(&bit_counts_, shift);
}

void BinaryFarHistory::Add(uint32_t binary_spectrum) {
  ShiftEntries(&spectra_, 1);
  ShiftEntries(&bit_counts_, 1);
  spectra_[0] = binary_spectrum;
  bit_counts_[0] = __builtin_popcount(binary_spectrum);
}

}  // namespace webrtc
