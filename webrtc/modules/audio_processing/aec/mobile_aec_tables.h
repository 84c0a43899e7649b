#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_TABLES_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_TABLES_H_

#include <stdint.h>

namespace webrtc {

constexpr int kMobileAecBins = 65;

// The mobile controller's tables, built from their rules at first use.
struct MobileAecTables {
  // Q14 window: round(16384·sin(πi/129)) for i < 64, then 16384.
  int16_t window[kMobileAecBins];
  // cos and sin of k degrees in Q13, truncated toward zero, with the six
  // exceptions of the table the controller was tuned with.
  int16_t cos_q13[360];
  int16_t sin_q13[360];
  // The noise estimate a controller starts from: (65 - min(i, 31))² · 256.
  int32_t initial_noise[kMobileAecBins];
};
const MobileAecTables& GetMobileAecTables();

// The echo paths a controller starts from (stored and adapted channels, Q12).
extern const int16_t kMobileAecEchoPath8k[kMobileAecBins];
extern const int16_t kMobileAecEchoPath16k[kMobileAecBins];

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AEC_MOBILE_AEC_TABLES_H_
