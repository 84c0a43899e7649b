/*
 * Builds a compression curve as a 32-entry gain table and applies it to audio in 10 ms frames.
 * AgcDigitalInit has to come first because it clears the table that AgcGainTable then fills.
 * AgcDigitalAddRender only updates the far-end detector, whose result AgcDigitalProcess uses to
 * weaken the near-end speech likelihood. For each of ten sub-frames, processing follows the
 * envelope, looks up a gain, applies gate and limiter, and then ramps between the gains. The
 * envelopes, last gain, gate value and detectors carry over to the next frame.
 */
#include "webrtc/modules/audio_processing/agc/agc_digital.h"

#include <string.h>

#include <algorithm>

#include "webrtc/common_audio/sig_proc_division.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_processing/agc/agc_tables.h"

namespace webrtc {
namespace {

constexpr int16_t kCompressionRatio = 3;
constexpr int32_t kLog10Of2TimesTenQ14 = 49321;  // 10·log10(2)
constexpr int32_t kLog2Of10Q14 = 54426;
constexpr int32_t kLog2OfEQ14 = 23637;
constexpr int kSubFrames = 10;

// Leading zeros of a non-negative level, 31 for 0.
int LevelZeros(int32_t level) {
  // __builtin_clz is undefined for 0, so 0 shares index 31 with level 1. Other non-negative levels
  // give 1 to 31, which keeps both `zeros` and `zeros - 1` inside the 32-entry table.
  return level == 0 ? 31 : __builtin_clz(static_cast<uint32_t>(level));
}

// Q16 gain for a Q14 log2 gain t > 0: 2^(t/16384) with the fraction by a
// two-piece linear approximation.
int32_t Exp2Q14(int32_t t) {
  const int n = t >> 14;
  int32_t f = t & 16383;
  // The two lines meet at one half, where both give 6433. For t = 270336 (16.5 in Q14), n is 16
  // and the fraction becomes 6433 << 2 = 25732, so the result is 91268, about 1.39 in Q16.
  if (f & 8192) {
    f = 16384 - (((16384 - f) * 9951) >> 13);
  } else {
    f = (f * 6433) >> 13;
  }
  // Gains of 2^15 and above exceed the Q16 range (only reached by extreme
  // compression settings): saturated instead of shifting past 32 bits.
  if (n >= 31)
    return INT32_MAX;
  const int32_t fraction = n >= 14 ? SigProcWrapShl32(f, n - 14) : f >> (14 - n);
  return SigProcWrapAdd32(static_cast<int32_t>(1u << n), fraction);
}

// log2(1 + e^x) in Q14 for the Q14 input level, from the generator table.
uint32_t LogApproximation(int32_t in_level) {
  const uint16_t* g = GetAgcTables().generator;
  const uint32_t a = static_cast<uint32_t>(in_level < 0 ? -in_level : in_level);
  const uint32_t n = a >> 14;
  const uint32_t f = a & 16383;
  // Interpolates between neighbouring Q8 entries. The 14 fraction bits make this Q22, and the
  // shift by 8 brings it to Q14: an input of 16384 gives 485 * 64 = 31040, about 1.89.
  uint32_t approx = (static_cast<uint32_t>(g[n]) << 14) +
                    static_cast<uint32_t>(g[n + 1] - g[n]) * f;
  uint32_t log_approx = approx >> 8;
  if (in_level < 0) {
    // log2(1 + e^-x) = log2(1 + e^x) - x·log2(e).
    const int z = __builtin_clz(a);
    int s = 0;
    uint32_t t;
    // `t` must reach the Q22 of `approx` without passing 32 bits, so a large `a` is cut to 17 bits
    // before the multiplication. Where that leaves `t` coarser than Q22, `approx` is shifted down
    // to match and `s` is taken off the final shift.
    if (z < 15) {
      t = (a >> (15 - z)) * kLog2OfEQ14;
      if (z < 9) {
        s = 9 - z;
        approx >>= s;
      } else {
        t >>= z - 9;
      }
    } else {
      t = (a * kLog2OfEQ14) >> 6;
    }
    // Rounding can make `t` reach `approx`, and the unsigned difference would then wrap, so the
    // result is 0. For -16384 the difference is 7946240 - 6051072, which gives 7403, about 0.45.
    log_approx = approx > t ? (approx - t) >> (8 - s) : 0;
  }
  return log_approx;
}

// Ratio num/den·2^9 rounded half away from zero, with both normalised so the
// quotient keeps its precision.
int32_t RoundedRatio(int32_t num, int32_t den) {
  int z;
  // A numerator that is small against `den` is shifted by the headroom of `den` plus 8, which
  // still fits because it is at most den / 256. This path also takes a numerator of 0.
  if (num > (den >> 8) || SigProcWrapNeg32(num) > (den >> 8)) {
    z = SigProcNormW32(num);
  } else {
    z = SigProcNormW32(den) + 8;
  }
  num = SigProcWrapShl32(num, z);
  const int32_t d = z >= 9 ? SigProcWrapShl32(den, z - 9) : den >> (9 - z);
  const int32_t y = num / d;
  // `y` carries a factor of 2^9 and the halving leaves 2^8, which turns the caller's Q14 over Q8
  // into Q14. Both signs round alike: 3 gives 2 and -3 gives -2.
  return y >= 0 ? (y + 1) >> 1 : -((1 - y) >> 1);
}

}  // namespace

int AgcDigitalInit(AgcDigitalState* state, int16_t mode) {
  // The envelopes hold squared samples. The adaptive modes start at 2^27, the energy of an
  // amplitude of about 11585, and fixed digital mode starts from silence.
  state->slow_capacitor = mode == kAgcModeFixedDigital ? 0 : 134217728;
  state->fast_capacitor = 0;
  state->gain = 65536;
  memset(state->gain_table, 0, sizeof(state->gain_table));
  state->previous_gate = 0;
  state->mode = mode;
  AgcVadInit(&state->near_vad);
  AgcVadInit(&state->far_vad);
  return 0;
}

int AgcGainTable(int32_t* table, int16_t compression_db, int16_t target_dbfs, uint8_t limiter,
                 int16_t analog_target) {
  // For compression 9, target 3 and analog target 8 this is max(5, 5 + 3 / 3) = 6 dB, the gain
  // that quiet input receives.
  const int16_t max_gain = std::max<int16_t>(
      analog_target - target_dbfs,
      analog_target - target_dbfs +
          SigProcDiv32By16Res16((compression_db - analog_target) * 2 + 1, kCompressionRatio));
  const int16_t diff_gain = SigProcDiv32By16Res16(compression_db * 2 + 1, kCompressionRatio);
  // The division truncates toward zero, so 191 gives 127 and passes, 192 gives 128 and is refused,
  // -1 gives 0 and passes, -2 gives -1 and is refused. A refusal leaves the table untouched.
  if (diff_gain < 0 || diff_gain >= kAgcGeneratorEntries)
    return -1;
  // Converts dB to table steps of 3.01 dB (24660 is that step in Q13): an analog target of 8 gives
  // 2 + 2 = 4, so entries 0 to 3 follow the limiter line.
  const int16_t limiter_index = 2 + SigProcDiv32By16Res16(analog_target * 8192, 24660);
  const int16_t limiter_level = target_dbfs;
  const int32_t const_max_gain = GetAgcTables().generator[diff_gain];
  const int32_t den = 20 * const_max_gain;  // Q8

  for (int i = 0; i < kAgcGainTableSize; ++i) {
    // The input level of entry i in Q14 dB-like units relative to the knee.
    const int32_t in_level =
        diff_gain * 16384 - SigProcDiv32By16(2 * (i - 1) * kLog10Of2TimesTenQ14 + 1, kCompressionRatio);
    const uint32_t log_approx = LogApproximation(in_level);
    // Dividing by 20 times the same generator entry leaves log10 of the gain in Q14. For quiet
    // input `log_approx` is near 0, so 6 dB becomes 6 / 20 = 0.3, about 4915.
    const int32_t num = SigProcWrapSub32(
        SigProcWrapMul32(max_gain * const_max_gain, 64),
        static_cast<int32_t>(log_approx * static_cast<uint32_t>(diff_gain)));
    int32_t y = RoundedRatio(num, den);
    // Entry 1 stands for full-scale energy and gets minus the target in dB. Each further entry is
    // 3.01 dB quieter and may have that much more gain, which holds the output at the target.
    if (limiter && i < limiter_index) {
      y = SigProcDiv32By16((i - 1) * kLog10Of2TimesTenQ14 - limiter_level * 16384 + 10, 20);
    }
    int32_t t;
    // 39000 * 54426 still fits in 31 bits; larger values are halved before the multiplication and
    // shifted one bit less after it.
    if (y > 39000) {
      t = SigProcWrapAdd32(SigProcWrapMul32(y >> 1, kLog2Of10Q14), 4096) >> 13;
    } else {
      t = SigProcWrapAdd32(SigProcWrapMul32(y, kLog2Of10Q14), 8192) >> 14;
    }
    // Adding 16 to the log2 gain makes the result Q16. A sum of 0 or less means a gain of at most
    // one Q16 unit, stored as 0.
    t = SigProcWrapAdd32(t, 16 << 14);
    table[i] = t > 0 ? Exp2Q14(t) : 0;
  }
  return 0;
}

int32_t AgcSlowEnvelopeDecay(int32_t ratio, int16_t mode, int16_t long_term_deviation,
                             int16_t low_level) {
  // Faster release during speech.
  int32_t decay;
  if (ratio > 1024) {
    decay = -65;
  } else if (ratio < 0) {
    decay = 0;
  } else {
    decay = (ratio * -65) >> 10;
  }
  if (mode != kAgcModeFixedDigital) {
    // Scales the release from none at 4000 to full at 8096, without a jump at either end: 6048
    // gives half of -65, which the arithmetic shift rounds to -33.
    if (long_term_deviation < 4000) {
      decay = 0;
    } else if (long_term_deviation < 8096) {
      decay = ((long_term_deviation - 4000) * decay) >> 12;
    }
    if (low_level != 0)
      decay = 0;
  }
  return decay;
}

int32_t AgcGateFactor(int32_t gate) {
  if (gate <= 0)
    return 256;
  return gate < 2500 ? 178 + ((2500 - gate) >> 5) : 178;
}

int AgcDigitalAddRender(AgcDigitalState* state, const int16_t* samples, size_t count) {
  AgcVadProcess(&state->far_vad, samples, count);
  return 0;
}

int AgcDigitalProcess(AgcDigitalState* state, const int16_t* const* bands_in, size_t band_count,
                      int16_t* const* bands_out, uint32_t rate, int16_t low_level) {
  int length;
  int k;
  if (rate == 8000) {
    length = 8;
    k = 1;
  } else if (rate == 16000 || rate == 32000 || rate == 48000) {
    length = 16;
    k = 0;
  } else {
    return -1;
  }
  const size_t frame = static_cast<size_t>(kSubFrames * length);
  // Copied up front because everything below reads and writes `bands_out` only. An unknown rate
  // has already returned, so it leaves the output as it was.
  for (size_t b = 0; b < band_count; ++b) {
    if (bands_in[b] != bands_out[b])
      memmove(bands_out[b], bands_in[b], frame * sizeof(int16_t));
  }

  // Near-end speech likelihood, lowered by far-end speech once that is known.
  int32_t ratio = AgcVadProcess(&state->near_vad, bands_out[0], frame);
  // Near 1024 and far 2048 give (3072 - 2048) >> 2 = 256, which cuts the release from -65 to -17,
  // so speech from the far end hardly moves the slow envelope.
  if (state->far_vad.counter > 10) {
    ratio = (3 * ratio - state->far_vad.log_ratio) >> 2;
  }

  const int32_t decay = AgcSlowEnvelopeDecay(ratio, state->mode,
                                             state->near_vad.long_term_deviation, low_level);

  int32_t env[kSubFrames];
  for (int j = 0; j < kSubFrames; ++j) {
    int32_t peak = 0;
    for (int n = 0; n < length; ++n) {
      const int32_t x = bands_out[0][j * length + n];
      peak = std::max(peak, x * x);
    }
    env[j] = peak;
  }

  const int32_t* table = state->gain_table;
  // Sub-frame j ramps from gains[j] to gains[j + 1], so slot 0 holds the gain on which the
  // previous frame ended.
  int32_t gains[kSubFrames + 1];
  gains[0] = state->gain;
  int zeros = 0;
  int32_t fraction = 0;
  for (int j = 0; j < kSubFrames; ++j) {
    int32_t& fast = state->fast_capacitor;
    // Loses 1000/65536 per sub-frame, about 1.5 %, multiplied in two 16-bit halves to stay within
    // 32 bits. The rise below is immediate, while the slow envelope closes only 500/65536 of the
    // distance.
    fast = SigProcWrapAdd32(SigProcWrapAdd32(fast, (fast >> 16) * -1000),
                            ((fast & 65535) * -1000) >> 16);
    fast = std::max(fast, env[j]);
    int32_t& slow = state->slow_capacitor;
    if (env[j] > slow) {
      const int32_t rise = SigProcWrapSub32(env[j], slow);
      slow = SigProcWrapAdd32(SigProcWrapAdd32(slow, SigProcWrapMul32(rise >> 16, 500)),
                              ((rise & 65535) * 500) >> 16);
    } else {
      slow = SigProcWrapAdd32(SigProcWrapAdd32(slow, SigProcWrapMul32(slow >> 16, decay)),
                              ((slow & 65535) * decay) >> 16);
    }
    const int32_t level = std::max(fast, slow);
    // The leading zeros pick the entry and the next 12 bits interpolate toward the louder one.
    // Level 3 * 2^20 has 10 zeros and fraction 2048, halfway between entries 10 and 9.
    zeros = LevelZeros(level);
    fraction = static_cast<int32_t>((static_cast<uint32_t>(level) << zeros) & 0x7FFFFFFFu) >> 19;
    gains[j + 1] = SigProcWrapAdd32(
        table[zeros],
        SigProcWrapMul32(SigProcWrapSub32(table[zeros - 1], table[zeros]), fraction) >> 12);
  }

  // Noise gate: how far the fast envelope sits below the overall level, less
  // the near-end's short-term deviation.
  const int32_t fast = state->fast_capacitor;
  const int fast_zeros = LevelZeros(fast);
  int32_t gate = 1000 +
                 (fast_zeros * 512 -
                  static_cast<int32_t>(((static_cast<uint32_t>(fast) << fast_zeros) & 0x7FFFFFFFu) >> 22)) -
                 (zeros * 512 - (fraction >> 3)) - state->near_vad.short_term_deviation;
  // A negative value clears the memory at once, while others are smoothed 1 to 7 with the last
  // one: a jump from 0 to 2400 counts as 300 in its first frame.
  if (gate < 0) {
    state->previous_gate = 0;
  } else {
    gate = (gate + 7 * state->previous_gate) >> 3;
    state->previous_gate = SigProcLow16(gate);
  }
  if (gate > 0) {
    const int32_t factor = AgcGateFactor(gate);
    for (int j = 1; j <= kSubFrames; ++j) {
      const int32_t d = SigProcWrapSub32(gains[j], table[0]);
      // A difference above 2^23 is shifted before the multiplication, since its product with a
      // factor of up to 256 would pass 32 bits.
      const int32_t scaled = d > 8388608 ? (d >> 8) * factor : (d * factor) >> 8;
      gains[j] = SigProcWrapAdd32(table[0], scaled);
    }
  }

  // Limiter: lower each sub-frame's gain by about 0.1 dB until its envelope
  // peak fits in 16 bits.
  for (int j = 0; j < kSubFrames; ++j) {
    int32_t g = gains[j + 1];
    const int s = g > 47453132 ? 16 - SigProcNormW32(g) : 10;
    const int limit_shift = 22 - 2 * s;
    const int32_t limit = limit_shift >= 0 ? 32767 << limit_shift : 32767 >> -limit_shift;
    const int32_t e = (env[j] >> 12) + 1;
    // Compares gain squared times energy with a scaled limit. At unity gain and a peak of 32767
    // the product is above 131068, so one step lowers the gain from 65536 to 64768, where 131064
    // passes.
    for (;;) {
      const int32_t root = (g >> s) + 1;
      const int32_t p = SigProcWrapMul32(root, root);
      const int32_t peak =
          SigProcWrapAdd32(SigProcWrapMul32(p >> 13, e), ((p & 8191) * e) >> 13);
      if (peak <= limit)
        break;
      g = g > 8388607 ? (g / 256) * 253 : (g * 253) / 256;
    }
    gains[j + 1] = g;
  }
  // A ramp must not start above the gain at which its sub-frame was found to fit. Slot 0 is left
  // out because the previous frame already ended on it, hence the explicit saturation below.
  for (int j = 1; j < kSubFrames; ++j) {
    gains[j] = std::min(gains[j], gains[j + 1]);
  }
  state->gain = gains[kSubFrames];

  // The first sub-frame saturates explicitly: after a quiet frame its gain may
  // still be too high for a loud onset. The check is made on the exact product
  // so a large gain cannot wrap it.
  int32_t g = SigProcWrapMul32(gains[0], 16);
  // `g` is the gain times 16, so 16 steps of the plain difference land on the next gain; at 8 kHz
  // there are 8 samples and `k` doubles the step.
  int32_t step = SigProcWrapShl32(SigProcWrapSub32(gains[1], gains[0]), k);
  for (int n = 0; n < length; ++n) {
    for (size_t b = 0; b < band_count; ++b) {
      const int32_t x = bands_out[b][n];
      // The check keeps 13 fraction bits, so its bounds of 2^28 correspond to an output of 32768.
      const int64_t check = static_cast<int64_t>((g + 127) >> 7) * x;
      if (check > 268435455) {
        bands_out[b][n] = 32767;
      } else if (check < -268435456) {
        bands_out[b][n] = -32768;
      } else {
        bands_out[b][n] = SigProcLow16(SigProcWrapMul32(g >> 4, x) >> 16);
      }
    }
    g = SigProcWrapAdd32(g, step);
  }
  for (int j = 1; j < kSubFrames; ++j) {
    // Restarts from the sub-frame's own gain, so no ramp error builds up across the frame.
    g = SigProcWrapMul32(gains[j], 16);
    step = SigProcWrapShl32(SigProcWrapSub32(gains[j + 1], gains[j]), k);
    for (int n = 0; n < length; ++n) {
      const int index = j * length + n;
      for (size_t b = 0; b < band_count; ++b) {
        bands_out[b][index] = SigProcLow16(SigProcWrapMul32(g >> 4, bands_out[b][index]) >> 16);
      }
      g = SigProcWrapAdd32(g, step);
    }
  }
  return 0;
}

}  // namespace webrtc
