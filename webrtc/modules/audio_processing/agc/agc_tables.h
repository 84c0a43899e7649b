#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_TABLES_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_TABLES_H_

#include <stdint.h>

namespace webrtc {

// The compressor's generator table has 128 entries; three more, from the same
// rule, cover the interpolation of the highest compression gains, which would
// otherwise read past the end.
constexpr int kAgcGeneratorEntries = 128;
constexpr int kAgcGeneratorEntriesExtended = kAgcGeneratorEntries + 3;

// The fixed-point gain control's tables, built from their rules at first use.
struct AgcTables {
  // Q8: round(256·log2(1 + e^k)).
  uint16_t generator[kAgcGeneratorEntriesExtended];
  // Q12 analog supplementary gain: round(4096·10^(i·10/31/20)), 0 to 10 dB.
  uint16_t supplementary_gain[32];
  // Q10 virtual microphone gain: round(1024·(1 + 2i/127)), 1 to 3.
  uint16_t virtual_gain[128];
  // Q10 virtual microphone suppression: round(1024·10^(-i/127)).
  uint16_t virtual_suppression[128];
};
const AgcTables& GetAgcTables();

// The envelope energy threshold of a level `db_below_full_scale` dB under full
// scale: 10·round((32767·10^(-d/20))²·16/128).
int32_t AgcEnergyThreshold(int db_below_full_scale);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_TABLES_H_
