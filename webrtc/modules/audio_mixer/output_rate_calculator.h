#ifndef WEBRTC_MODULES_AUDIO_MIXER_OUTPUT_RATE_CALCULATOR_H_
#define WEBRTC_MODULES_AUDIO_MIXER_OUTPUT_RATE_CALCULATOR_H_

#include <vector>

namespace webrtc {

// Chooses the audio mixer's output rate from the sources' preferred rates.
class OutputRateCalculator {
 public:
  virtual ~OutputRateCalculator() = default;
  virtual int CalculateOutputRate(const std::vector<int>& preferred_sample_rates) = 0;
};

// 48000 for no sources; otherwise the lowest of 8000, 16000, 32000 and 48000
// Hz that is not below the highest preferred rate (48000 above that).
class DefaultOutputRateCalculator : public OutputRateCalculator {
 public:
  int CalculateOutputRate(const std::vector<int>& preferred_sample_rates) override;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_MIXER_OUTPUT_RATE_CALCULATOR_H_
