/*
 * Turns each 10 ms frame into one log-energy level and scores how far it lies from its long-term
 * mean, in units of the long-term deviation. AgcVadInit must run first, since AgcVadProcess
 * carries filter memory, statistics and the last score in AgcVadState from frame to frame. Frames
 * must therefore arrive in order, with a separate state for each stream.
 */
#include "webrtc/modules/audio_processing/agc/agc_vad.h"

#include <string.h>

#include "webrtc/common_audio/resampler/resample_by_2.h"
#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/common_audio/sig_proc_sqrt.h"

namespace webrtc {
namespace {

constexpr int16_t kCounterLimit = 250;

// sqrt(variance·4096 - mean²), wrapping, kept to 16 bits.
int16_t Deviation(int32_t variance, int16_t mean) {
  // Q8 variance times 4096 is Q20, as is the squared Q10 mean, so the root is Q10 again.
  return SigProcLow16(SigProcSqrt(SigProcWrapSub32(SigProcWrapMul32(variance, 4096), mean * mean)));
}

}  // namespace

int AgcVadInit(AgcVadState* vad) {
  memset(vad->downsample_state, 0, sizeof(vad->downsample_state));
  vad->high_pass_state = 0;
  vad->counter = 3;
  vad->log_ratio = 0;
  vad->long_term_mean = 15 * 1024;
  vad->long_term_variance = 500 * 256;
  vad->long_term_deviation = 0;
  vad->short_term_mean = 15 * 1024;
  vad->short_term_variance = 500 * 256;
  vad->short_term_deviation = 0;
  return 0;
}

int16_t AgcVadLevel(uint32_t energy) {
  // __builtin_clz is undefined for 0, so 0 shares the result of energy 1: (15 - 31) * 2048 =
  // -32768, the int16_t minimum.
  const int zeros = energy == 0 ? 31 : __builtin_clz(energy);
  return SigProcLow16((15 - zeros) * 2048);
}

int16_t AgcVadProcess(AgcVadState* vad, const int16_t* samples, size_t count) {
  // Ten sub-frames, each brought to 4 samples at 4 kHz, high-passed and summed.
  uint32_t energy = 0;
  for (int sub = 0; sub < 10; ++sub) {
    int16_t at_8k[8];
    // Any count other than 160 is read as 80 samples.
    if (count == 160) {
      for (int k = 0; k < 8; ++k) {
        at_8k[k] = static_cast<int16_t>((samples[2 * k] + samples[2 * k + 1]) >> 1);
      }
      samples += 16;
    } else {
      memcpy(at_8k, samples, sizeof(at_8k));
      samples += 8;
    }
    int16_t at_4k[4];
    SigProcDownsampleBy2(at_8k, 8, at_4k, vad->downsample_state);
    for (int k = 0; k < 4; ++k) {
      const int32_t out = at_4k[k] + vad->high_pass_state;
      vad->high_pass_state = SigProcLow16(((600 * out) >> 10) - at_4k[k]);
      const uint32_t u = static_cast<uint32_t>(out);
      // The shift is applied per sample, so an output of 7 adds nothing (49 >> 6 = 0).
      energy += (u * u) >> 6;
    }
  }
  const int16_t db = AgcVadLevel(energy);
  const int32_t db_squared_q8 = (db * db) >> 12;

  if (vad->counter < kCounterLimit)
    ++vad->counter;

  vad->short_term_mean = SigProcLow16((15 * vad->short_term_mean + db) >> 4);
  vad->short_term_variance =
      SigProcWrapAdd32(db_squared_q8, SigProcWrapMul32(15, vad->short_term_variance)) / 16;
  vad->short_term_deviation = Deviation(vad->short_term_variance, vad->short_term_mean);

  // The first frame after init has counter 4 and weighs 1/5; once the counter stays at 250, a
  // frame weighs 1/251, so the mean keeps adapting.
  const int16_t frames = static_cast<int16_t>(vad->counter + 1);
  vad->long_term_mean =
      SigProcDiv32By16Res16(vad->long_term_mean * vad->counter + db, frames);
  vad->long_term_variance = SigProcDiv32By16(
      SigProcWrapAdd32(db_squared_q8, SigProcWrapMul32(vad->long_term_variance, vad->counter)),
      frames);
  vad->long_term_deviation = Deviation(vad->long_term_variance, vad->long_term_mean);

  const int32_t t = SigProcDiv32By16(12288 * SigProcLow16(db - vad->long_term_mean),
                                     vad->long_term_deviation);
  // Keeps 52/64 of the old ratio and adds 192 (12288 / 64) per deviation above the mean, so a
  // steady excess of one deviation settles near 1024.
  int16_t ratio = SigProcLow16(SigProcWrapAdd32(52 * vad->log_ratio, t) >> 6);
  if (ratio > 2048)
    ratio = 2048;
  if (ratio < -2048)
    ratio = -2048;
  vad->log_ratio = ratio;
  return ratio;
}

}  // namespace webrtc
