#ifndef SOUND_EFFECT_EFFECT_EQUALIZER_H_
#define SOUND_EFFECT_EFFECT_EQUALIZER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_audio/real_dft_float.h"
#include "webrtc/common_audio/ring_buffer.h"

namespace webrtc {

// A ten-band equaliser that filters 1024-sample blocks in the frequency
// domain: each block is cut into two 512-sample hops of a 1024-point
// square-root-Hann analysis/synthesis (windowed overlap-add), so blocks join
// without edge clicks. Its audio is late by at least one block.
struct EffectEqualizer {
  static constexpr int kBlock = 1024;
  static constexpr int kHop = kBlock / 2;
  static constexpr int kBins = kBlock / 2;  // N: bins of rate / 1024 Hz, 0 … N
  static constexpr int kMaxBands = 10;
  // Input: less than one block waits between calls, plus one call's block.
  static constexpr size_t kInputFifoSamples = 2 * kBlock;
  // Output: after a read at most one block plus a call's block waits in
  // both FIFOs, so one more block and a call's block always fit.
  static constexpr size_t kOutputFifoSamples = 4 * kBlock;

  float band_gains[kMaxBands];
  float curve[kBins + 1];        // gain of bin k, frequency k × bin width
  float interleaved[2 * kBins];  // bin 0, bins 1 … N-1 twice, bin N
  int32_t bins;
  int32_t bands;
  float bin_width;
  SigProcRingBuffer* input_fifo;
  SigProcRingBuffer* output_fifo;
  bool started;  // output has begun: a block and a call's samples were waiting

  // Work areas of one block.
  float window[kBlock];
  float frame[kBlock];
  float previous_hop[kHop];
  float overlap[kHop];
  int16_t scratch[kBlock];
  size_t dft_ip[SigProcRealDftIpSize(kBlock)];
  float dft_w[kBlock / 2];
};

// Centre frequencies in Hz of the ten bands.
extern const float kEqualizerBandCentres[EffectEqualizer::kMaxBands];

// A new equaliser for the rate and number of bands (1 … 10) with unit gains;
// null when memory is exhausted or the band count is out of range.
EffectEqualizer* EffectEqualizer_Create(int sample_rate, int bands);
void EffectEqualizer_Destroy(EffectEqualizer* equalizer);
// Bins then stand for rate / 1024 Hz each; the curve is rebuilt.
void EffectEqualizer_SetSampleRate(EffectEqualizer* equalizer, int sample_rate);
// Stores the band gains (one per band) and rebuilds both curve layouts.
void EffectEqualizer_SetBandGains(EffectEqualizer* equalizer, const float* gains);
// The raised-cosine curve of `bands` gains for bins 0 … bins of bin_width Hz.
void EffectEqualizer_BuildCurve(const float* gains, int bands, float bin_width, int bins,
                                float* curve);
// Writes n samples: filtered ones once a block is out, zeros before; -2 for
// n over 1024 (output count not written).
int EffectEqualizer_Process(EffectEqualizer* equalizer, const int16_t* input, int n,
                            int16_t* output, int* output_count);

}  // namespace webrtc

#endif  // SOUND_EFFECT_EFFECT_EQUALIZER_H_
