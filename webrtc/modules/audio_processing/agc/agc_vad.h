#ifndef WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_VAD_H_
#define WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_VAD_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The gain control's energy voice activity detector: a log-energy tracker at
// 4 kHz whose deviation from its long-term mean gives a speech likelihood.
// Levels and means are in Q10 (dB-like units of 6 dB per 2048), variances in
// Q8.
struct AgcVadState {
  int32_t downsample_state[8];
  int16_t high_pass_state;
  int16_t counter;  // frames seen, up to 250
  int16_t log_ratio;
  int16_t long_term_mean;
  int32_t long_term_variance;
  int16_t long_term_deviation;
  int16_t short_term_mean;
  int32_t short_term_variance;
  int16_t short_term_deviation;
};

// Sets the starting statistics; always 0.
int AgcVadInit(AgcVadState* vad);
// Updates the detector with a 10 ms frame of 80 (8 kHz) or 160 (16 kHz)
// samples; returns the new log likelihood ratio in Q10, within -2048..2048.
int16_t AgcVadProcess(AgcVadState* vad, const int16_t* samples, size_t count);

// The frame level the detector works with: (15 - leading zeros of the 4 kHz
// high-passed energy) times 2048 (Q10), -32768 for a silent frame. Exposed for tests.
int16_t AgcVadLevel(uint32_t energy);

}  // namespace webrtc

#endif  // WEBRTC_MODULES_AUDIO_PROCESSING_AGC_AGC_VAD_H_
