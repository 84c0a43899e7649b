#include "webrtc/modules/audio_mixer/output_rate_calculator.h"

#include <algorithm>

namespace webrtc {

int DefaultOutputRateCalculator::CalculateOutputRate(
    const std::vector<int>& preferred_sample_rates) {
  constexpr int kNativeRates[] = {8000, 16000, 32000, 48000};
  if (preferred_sample_rates.empty()) return 48000;
  const int highest =
      *std::max_element(preferred_sample_rates.begin(), preferred_sample_rates.end());
  for (int rate : kNativeRates) {
    if (rate >= highest) return rate;
  }
  // A source above 48 kHz is resampled down like any other: the mixer never
  // runs above the highest native rate.
  return 48000;
}

}  // namespace webrtc
