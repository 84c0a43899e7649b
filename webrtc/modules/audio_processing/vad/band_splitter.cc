/*
 * Runs each sample through a second-order high-pass, then sends even and odd samples through
 * separate all-pass chains and averages each pair into one output. All filter states persist, so
 * successive blocks must be contiguous.
 */
#include "webrtc/modules/audio_processing/vad/band_splitter.h"

#include "webrtc/modules/audio_processing/vad/all_pass_section.h"

namespace webrtc {

void BandSplitter::Split(const float* in, double* lower) {
  const float b0 = 0.051018260419368744f, b1 = 0.05015483871102333f;
  const float a0 = 1.9489595890045166f, a1 = 0.9498451352119446f;
  float odd = 0, even = 0;
  for (int n = 0; n < kInput; ++n) {
    const float x = in[n];
    // Both lines need the old states, so the shift comes after them.
    const float y = x - b0 * high_pass_[0] + b1 * high_pass_[1];
    const float state = x + a0 * high_pass_[0] - a1 * high_pass_[1];
    high_pass_[1] = high_pass_[0];
    high_pass_[0] = state;
    if (n % 2 == 0) {
      even = AllPassSection(y, static_cast<float>(kEvenChainFactors[0]), &even_chain_[0]);
      even = AllPassSection(even, static_cast<float>(kEvenChainFactors[1]), &even_chain_[1]);
    } else {
      odd = AllPassSection(y, static_cast<float>(kOddChainFactors[0]), &odd_chain_[0]);
      odd = AllPassSection(odd, static_cast<float>(kOddChainFactors[1]), &odd_chain_[1]);
      // Inputs 2k and 2k + 1 give output k, so 478 and 479 fill lower[239].
      lower[n / 2] = 0.5f * (odd + even);
    }
  }
}

}  // namespace webrtc
