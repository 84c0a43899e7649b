/*
 * Shapes 16-bit audio with per-band gains, working on overlapping windowed blocks in the frequency
 * domain. Input gathers in one FIFO until a block is full, the block is filtered as two hops, and
 * the result leaves through a second FIFO in the caller's block size. Changing the rate or the
 * gains rebuilds the per-bin curve that the filter multiplies by. All state sits in one
 * EffectEqualizer and nothing here locks it, so calls on the same instance must not overlap.
 */
#include "sound_effect/effect_equalizer.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "sound_effect/effect_limits.h"
#include "webrtc/modules/audio_processing/include/effect_log.h"

namespace webrtc {

// Must stay in ascending order, as the curve search only moves upward. With fewer bands the first
// entries are used: 5 bands end at 500 Hz, and everything above takes the fifth gain.
const float kEqualizerBandCentres[EffectEqualizer::kMaxBands] = {
    30, 60, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

namespace {

constexpr double kPi = 3.14159265358979323846;

// Clamps to a symmetric range, so -32768 is never produced: an input of -40000 gives -32767.
int16_t RoundToSample(float value) {
  const long rounded = lrintf(value);
  if (rounded > 32767)
    return 32767;
  if (rounded < -32767)
    return -32767;
  return static_cast<int16_t>(rounded);
}

// Spreads the curve so that FilterHop can multiply the packed spectrum in one flat loop. Inner
// bins appear twice, for their real and imaginary parts; the first and last are purely real and
// appear once, which makes 2n values.
void RebuildCurve(EffectEqualizer* eq) {
  EffectEqualizer_BuildCurve(eq->band_gains, eq->bands, eq->bin_width, eq->bins, eq->curve);
  const int n = eq->bins;
  eq->interleaved[0] = eq->curve[0];
  for (int k = 1; k < n; ++k) {
    eq->interleaved[2 * k - 1] = eq->curve[k];
    eq->interleaved[2 * k] = eq->curve[k];
  }
  eq->interleaved[2 * n - 1] = eq->curve[n];
}

// One hop: the last 1024 samples through window, gain curve and window,
// overlap-added into kHop finished samples.
void FilterHop(EffectEqualizer* eq, const int16_t* hop, int16_t* out) {
  constexpr int kBlock = EffectEqualizer::kBlock;
  constexpr int kHop = EffectEqualizer::kHop;
  float* frame = eq->frame;
  for (int i = 0; i < kHop; ++i) {
    frame[i] = eq->previous_hop[i] * eq->window[i];
    // The old sample was used on the line above, so the slot can now take the new one for the next
    // hop.
    eq->previous_hop[i] = hop[i];
    frame[kHop + i] = hop[i] * eq->window[kHop + i];
  }
  SigProcRealDftFloat(kBlock, 1, frame, eq->dft_ip, eq->dft_w);
  // Packed layout: frame[0] is bin 0, frame[1] bin N, frame[2k], frame[2k+1]
  // bin k; the interleaved curve holds bin k at 2k-1 and 2k.
  frame[0] *= eq->interleaved[0];
  frame[1] *= eq->interleaved[kBlock - 1];
  for (int j = 2; j < kBlock; ++j)
    frame[j] *= eq->interleaved[j - 1];
  SigProcRealDftFloat(kBlock, -1, frame, eq->dft_ip, eq->dft_w);
  // The unnormalised forward and inverse transforms together multiply by kBlock / 2; this takes it
  // back.
  const float scale = 2.0f / kBlock;
  for (int i = 0; i < kHop; ++i) {
    // The stored tail is used here before the next line replaces it.
    out[i] = RoundToSample(eq->overlap[i] + frame[i] * scale * eq->window[i]);
    eq->overlap[i] = frame[kHop + i] * scale * eq->window[kHop + i];
  }
}

}  // namespace

// Returns null for a band count out of range or a failed allocation. The caller owns the result
// and gives it back through EffectEqualizer_Destroy.
EffectEqualizer* EffectEqualizer_Create(int sample_rate, int bands) {
  if (bands < 1 || bands > EffectEqualizer::kMaxBands)
    return nullptr;
  // The zeroed memory matters: the hop history and overlap start as silence, and started as false.
  auto* eq = static_cast<EffectEqualizer*>(calloc(1, sizeof(EffectEqualizer)));
  if (!eq)
    return nullptr;
  eq->input_fifo = SigProcRingBufferCreate(EffectEqualizer::kInputFifoSamples, sizeof(int16_t));
  eq->output_fifo = SigProcRingBufferCreate(EffectEqualizer::kOutputFifoSamples, sizeof(int16_t));
  if (!eq->input_fifo || !eq->output_fifo) {
    EffectEqualizer_Destroy(eq);
    return nullptr;
  }
  SigProcRingBufferInit(eq->input_fifo);
  SigProcRingBufferInit(eq->output_fifo);
  // Periodic square-root Hann: its squares at half overlap sum to 1.
  for (int i = 0; i < EffectEqualizer::kBlock; ++i)
    eq->window[i] = static_cast<float>(sqrt(0.5 - 0.5 * cos(2.0 * kPi * i / EffectEqualizer::kBlock)));
  eq->bins = EffectEqualizer::kBins;
  eq->bands = bands;
  for (float& gain : eq->band_gains)
    gain = 1.0f;
  // Has to follow the bins, bands and gains set above, because it builds the first curve from
  // them.
  EffectEqualizer_SetSampleRate(eq, sample_rate);
  return eq;
}

void EffectEqualizer_Destroy(EffectEqualizer* equalizer) {
  if (!equalizer)
    return;
  SigProcRingBufferFree(equalizer->input_fifo);
  SigProcRingBufferFree(equalizer->output_fifo);
  free(equalizer);
}

void EffectEqualizer_SetSampleRate(EffectEqualizer* equalizer, int sample_rate) {
  equalizer->bin_width = static_cast<float>(sample_rate) / EffectEqualizer::kBlock;
  RebuildCurve(equalizer);
}

// Reads exactly bands values, each a linear factor where 1 leaves the band unchanged.
void EffectEqualizer_SetBandGains(EffectEqualizer* equalizer, const float* gains) {
  memcpy(equalizer->band_gains, gains, sizeof(float) * equalizer->bands);
  RebuildCurve(equalizer);
}

// Writes bins + 1 values, both ends included.
void EffectEqualizer_BuildCurve(const float* gains, int bands, float bin_width, int bins,
                                float* curve) {
  const float* centres = kEqualizerBandCentres;
  const int last = bands - 1;
  int j = 0;
  for (int k = 0; k <= bins; ++k) {
    const float f = k * bin_width;
    if (f < centres[0]) {
      curve[k] = gains[0];
    } else if (f >= centres[last]) {
      curve[k] = gains[last];
    } else {
      // Cannot run past the last centre, since f is below it here. j is kept between bins because
      // f only rises.
      while (f >= centres[j + 1])
        ++j;
      // The two raised-cosine weights add up to 1. At 45 Hz, halfway from 30 to 60, each is 0.5,
      // so gains of 1 and 2 give 1.5.
      const double span = centres[j + 1] - centres[j];
      curve[k] = static_cast<float>(0.5 * (1 + cos(kPi * (f - centres[j]) / span)) * gains[j] +
                                    0.5 * (1 + cos(kPi * (centres[j + 1] - f) / span)) * gains[j + 1]);
    }
  }
}

int EffectEqualizer_Process(EffectEqualizer* equalizer, const int16_t* input, int n,
                            int16_t* output, int* output_count) {
  if (EffectBlockRefused("equalizer", n))
    return -2;
  const size_t count = static_cast<size_t>(n);
  // A block that does not fit is dropped whole, but the call carries on and still delivers output.
  if (SigProcRingBufferAvailableWrite(equalizer->input_fifo) < count)
    EffectLogPrintf("[audio]:[effect] push in buf is full !!,inlen %d\n", n);
  else
    SigProcRingBufferWrite(equalizer->input_fifo, input, count);

  if (SigProcRingBufferAvailableRead(equalizer->input_fifo) >= EffectEqualizer::kBlock) {
    void* block = nullptr;
    // The read may point block into the FIFO's own memory instead of filling scratch, so the
    // samples are taken through block.
    SigProcRingBufferRead(equalizer->input_fifo, &block, equalizer->scratch,
                          EffectEqualizer::kBlock);
    int16_t filtered[EffectEqualizer::kBlock];
    const int16_t* samples = static_cast<const int16_t*>(block);
    FilterHop(equalizer, samples, filtered);
    FilterHop(equalizer, samples + EffectEqualizer::kHop, filtered + EffectEqualizer::kHop);
    SigProcRingBufferWrite(equalizer->output_fifo, filtered, EffectEqualizer::kBlock);
  }

  // Reading starts once a block more than this call takes is waiting: with
  // less, the output FIFO runs dry one call before the next block is full and
  // a block of silence would cut into the voice.
  const size_t ready_samples = SigProcRingBufferAvailableRead(equalizer->output_fifo);
  // With n = 480 the sum must reach 1504. The third call has 1440 and stays silent; the fourth has
  // 1920, with 1024 of them filtered, and starts. Once set, started stays set.
  if (!equalizer->started &&
      ready_samples + SigProcRingBufferAvailableRead(equalizer->input_fifo) >=
          EffectEqualizer::kBlock + count)
    equalizer->started = ready_samples >= count;
  if (!equalizer->started ||
      !EffectFifoRead(equalizer->output_fifo, equalizer->scratch, output, count))
    memset(output, 0, sizeof(int16_t) * count);
  *output_count = n;
  return 0;
}

}  // namespace webrtc
