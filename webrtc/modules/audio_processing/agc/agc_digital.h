#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_DIGITAL_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_DIGITAL_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_processing/agc/agc_vad.h"

namespace webrtc {

// Modes of the fixed-point gain control.
enum AgcMode : int16_t {
  kAgcModeUnchanged = 0,
  kAgcModeAdaptiveAnalog = 1,
  kAgcModeAdaptiveDigital = 2,
  kAgcModeFixedDigital = 3,
};

constexpr int kAgcGainTableSize = 32;

// The digital compressor: a level-dependent gain from a table indexed by the
// envelope's leading zeros, driven by a fast and a slow envelope follower,
// with a noise gate and a limiter that keeps every sub-frame inside 16 bits.
struct AgcDigitalState {
  int32_t slow_capacitor;
  int32_t fast_capacitor;
  int32_t gain;  // Q16, the last sub-frame's gain
  int32_t gain_table[kAgcGainTableSize];  // Q16
  int16_t previous_gate;
  int16_t mode;
  AgcVadState near_vad;
  AgcVadState far_vad;
};

// Sets the initial state for `mode`; always 0.
int AgcDigitalInit(AgcDigitalState* state, int16_t mode);
// Fills `table` (Q16 gains) from the compression gain and target level in dB,
// the limiter flag and the analog target; -1 when the compression gain is
// outside what the curve can represent (above 191 or below 0).
int AgcGainTable(int32_t* table, int16_t compression_db, int16_t target_dbfs, uint8_t limiter,
                 int16_t analog_target);
// Feeds a render frame (80 or 160 samples) to the far-end detector; 0.
int AgcDigitalAddRender(AgcDigitalState* state, const int16_t* samples, size_t count);
// Compresses one 10 ms frame of `band_count` bands into `bands_out` (which may
// be `bands_in`); -1 for a rate other than 8000, 16000, 32000 or 48000 Hz.
int AgcDigitalProcess(AgcDigitalState* state, const int16_t* const* bands_in, size_t band_count,
                      int16_t* const* bands_out, uint32_t rate, int16_t low_level);

// The slow envelope's release per sub-frame (Q16, 0 to -65) for the speech
// likelihood `ratio`: none in the adaptive modes while the near end is steady
// (long-term deviation below 4000) or flagged low-level. Exposed for tests.
int32_t AgcSlowEnvelopeDecay(int32_t ratio, int16_t mode, int16_t long_term_deviation,
                             int16_t low_level);
// The noise gate's factor (of 256) on the gain above the table's lowest entry:
// 178 from a gate value of 2500, rising by 1 per 32 below it, 256 at 0 or less.
// Exposed for tests.
int32_t AgcGateFactor(int32_t gate);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_DIGITAL_H_
