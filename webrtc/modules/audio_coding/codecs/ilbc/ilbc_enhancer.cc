#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_enhancer.h"

#include <string.h>

#include "webrtc/common_audio/sig_proc_filters.h"
#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_dsp.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

constexpr size_t kBlock = 80;
constexpr size_t kHistory = kIlbcEnhancerBufferLength;  // 640 samples, 8 blocks
constexpr size_t kHalfBlock = 40;
constexpr size_t kMinLagDown = 10;    // down-sampled lags 10..59
constexpr size_t kLagsDown = 50;
constexpr size_t kPitchLookBack = 120;  // full-rate samples before a block its lags reach
constexpr int kPeriods = 3;           // periods on each side of the block
constexpr int kSlop = 2;              // refinement search, samples each way
constexpr int kOverhang = 2;
constexpr int kFilterHalf = 3;        // the polyphase filters' half length
// The constrained mix's terms of the error limit b: b - b^2 / 4 (Q28) and 1 - b / 2 (Q14).
constexpr int64_t kAlphaTermQ28 =
    (int64_t{kIlbcEnhancerErrorLimit} << 14) - int64_t{kIlbcEnhancerErrorLimit} * kIlbcEnhancerErrorLimit / 4;
constexpr int64_t kBOffsetQ14 = 16384 - kIlbcEnhancerErrorLimit / 2;

int16_t Saturate(int64_t x) { return webrtc::SigProcSat16(webrtc::SigProcSat32(x)); }

int64_t SquareRoot(__int128 x) {
  if (x <= 0) return 0;
  __int128 r = 1;
  while (r * r < x) r <<= 1;
  __int128 low = r >> 1, high = r;
  while (low < high) {
    const __int128 mid = (low + high + 1) / 2;
    if (mid * mid <= x) low = mid; else high = mid - 1;
  }
  return static_cast<int64_t>(low);
}

// Down-sampled pitch lag (10..59) of the 40 down-sampled samples at `block`.
size_t BlockLag(const int16_t* down, size_t block) {
  int64_t corr[kLagsDown];
  for (size_t l = 0; l < kLagsDown; ++l) {
    corr[l] = WebRtcIlbcfix_Dot(down + block, down + block - kMinLagDown - l, kHalfBlock, 0);
  }
  // Three candidates: the best raw correlation, then the best outside +-2 of
  // each one taken; of these the best normalised one (a later one only when
  // strictly better).
  size_t best = 0;
  int64_t best_c = 0, best_e = 1;
  bool found = false;
  bool cleared[kLagsDown] = {};
  for (int candidate = 0; candidate < 3; ++candidate) {
    size_t pick = kLagsDown;
    for (size_t l = 0; l < kLagsDown; ++l) {
      if (!cleared[l] && (pick == kLagsDown || corr[l] > corr[pick])) pick = l;
    }
    if (pick == kLagsDown) break;
    for (size_t l = pick >= 2 ? pick - 2 : 0; l <= pick + 2 && l < kLagsDown; ++l) cleared[l] = true;
    const int16_t* past = down + block - kMinLagDown - pick;
    const int64_t e = WebRtcIlbcfix_Dot(past, past, kHalfBlock, 0);
    const int64_t c = corr[pick] > 0 ? corr[pick] : 0;
    if (e > 0 && (!found || WebRtcIlbcfix_BetterNormalised(c, e, best_c, best_e))) {
      found = true;
      best = pick;
      best_c = c;
      best_e = e;
    }
  }
  return kMinLagDown + best;
}

// The block index whose centre (40 + 80 k, moved by `shift` quarter
// samples per block) is nearest to `position_q2`.
size_t NearestBlock(int32_t position_q2, const int32_t* shift_q2) {
  size_t best = 0;
  int32_t best_distance = INT32_MAX;
  for (size_t k = 0; k < kIlbcEnhancerBlocks; ++k) {
    const int32_t centre = static_cast<int32_t>(4 * (kHalfBlock + kBlock * k)) - (shift_q2 ? shift_q2[k] : 0);
    const int32_t d = centre > position_q2 ? centre - position_q2 : position_q2 - centre;
    if (d < best_distance) {
      best_distance = d;
      best = k;
    }
  }
  return best;
}

// The 80 samples of `data` that best match the block at `centre`, searched
// within +-2 samples of `estimate_q2` at quarter-sample resolution; returns
// the refined position (Q2).
int32_t Refine(int16_t* segment, const int16_t* data, size_t centre, int32_t estimate_q2) {
  int32_t first = (estimate_q2 - 2) / 4 - kSlop;
  int32_t last = (estimate_q2 - 2) / 4 + kSlop;
  if (first < 0) first = 0;
  if (last + static_cast<int32_t>(kBlock) >= static_cast<int32_t>(kHistory)) {
    last = static_cast<int32_t>(kHistory - kBlock) - 1;
  }
  const int dim = last - first + 1;
  int64_t corr[2 * kSlop + 1] = {};
  int64_t largest = 1;
  for (int k = 0; k < dim; ++k) {
    corr[k] = WebRtcIlbcfix_Dot(data + first + k, data + centre, kBlock, 0);
    const int64_t magnitude = corr[k] < 0 ? -corr[k] : corr[k];
    if (magnitude > largest) largest = magnitude;
  }
  int shift = 0;
  while ((largest >> shift) > 32767) ++shift;
  int best = 0;
  int64_t best_value = INT64_MIN;
  for (int k = 0; k < dim; ++k) {
    for (int phase = 0; phase < 4; ++phase) {
      int64_t v = 0;
      for (int j = 0; j < 2 * kFilterHalf + 1; ++j) {
        const int at = k + kFilterHalf - j;
        if (at >= 0 && at < dim) v += kIlbcPolyphase[phase][j] * (corr[at] >> shift);
      }
      if (v > best_value) {
        best_value = v;
        best = 4 * k + phase;
      }
    }
  }
  const int whole = first + best / 4;
  const int phase = best % 4;
  for (size_t n = 0; n < kBlock; ++n) {
    int32_t v = 0;
    for (int j = 0; j < 2 * kFilterHalf + 1; ++j) {
      const int at = whole + static_cast<int>(n) + kFilterHalf - j;
      if (at >= 0 && at < static_cast<int>(kHistory)) v += kIlbcPolyphase[phase][j] * data[at];
    }
    segment[n] = webrtc::SigProcSat16((v + 2048) >> 12);
  }
  return 4 * first + best;
}

// Enhances the block at `centre`: the weighted mean of the surrounding
// pitch-synchronous segments, scaled to the block's energy, replaces it when
// it stays near it; else a constrained mix of the two.
void EnhanceBlock(int16_t* out, const int16_t* data, size_t centre, const size_t* period_q2) {
  int16_t segments[2 * kPeriods + 1][kBlock] = {};
  int32_t start_q2[2 * kPeriods + 1];
  int32_t period[kIlbcEnhancerBlocks];
  for (size_t k = 0; k < kIlbcEnhancerBlocks; ++k) period[k] = static_cast<int32_t>(period_q2[k]);
  size_t lag_block[2 * kPeriods + 1];
  lag_block[kPeriods] = NearestBlock(static_cast<int32_t>(4 * (centre + kHalfBlock)), nullptr);
  start_q2[kPeriods] = static_cast<int32_t>(4 * centre);
  for (int q = kPeriods - 1; q >= 0; --q) {
    start_q2[q] = start_q2[q + 1] - period[lag_block[q + 1]];
    lag_block[q] =
        NearestBlock(start_q2[q] + 4 * static_cast<int32_t>(kHalfBlock) - period[lag_block[q + 1]], nullptr);
    if (start_q2[q] - 4 * kOverhang >= 0) start_q2[q] = Refine(segments[q], data, centre, start_q2[q]);
  }
  for (int q = kPeriods + 1; q <= 2 * kPeriods; ++q) {
    lag_block[q] = NearestBlock(start_q2[q - 1] + 4 * static_cast<int32_t>(kHalfBlock), period);
    start_q2[q] = start_q2[q - 1] + period[lag_block[q]];
    if (start_q2[q] / 4 + static_cast<int32_t>(kBlock) + kOverhang < static_cast<int32_t>(kHistory)) {
      start_q2[q] = Refine(segments[q], data, centre, start_q2[q]);
    }
  }

  const int16_t* block = data + centre;
  int32_t surround[kBlock];
  for (size_t n = 0; n < kBlock; ++n) {
    int64_t sum = 0;  // the weights add up to 3
    for (int q = 0, w = 0; q <= 2 * kPeriods; ++q) {
      if (q == kPeriods) continue;
      sum += kIlbcEnhancerWeightQ15[w++] * segments[q][n];
    }
    surround[n] = static_cast<int32_t>(sum >> 15);
  }
  int64_t w00 = 0, w11 = 0, w10 = 0;
  for (size_t n = 0; n < kBlock; ++n) {
    w00 += block[n] * block[n];
    w11 += static_cast<int64_t>(surround[n]) * surround[n];
    w10 += static_cast<int64_t>(surround[n]) * block[n];
  }
  if (w11 < 1) w11 = 1;
  const int64_t c_q14 = SquareRoot((static_cast<__int128>(w00) << 28) / w11);
  int64_t error = 0;
  for (size_t n = 0; n < kBlock; ++n) {
    out[n] = Saturate((c_q14 * surround[n] + 8192) >> 14);
    const int64_t d = block[n] - out[n];
    error += d * d;
  }
  if (error * 16384 <= kIlbcEnhancerErrorLimit * w00) return;
  if (w00 < 1) w00 = 1;
  const __int128 num = static_cast<__int128>(w11) * w00 - static_cast<__int128>(w10) * w10;
  const __int128 den = static_cast<__int128>(w00) * w00;
  if (num * 10000 <= den) {  // the periods hardly differ: no smoothing needed
    memcpy(out, block, kBlock * sizeof(int16_t));
    return;
  }
  const int64_t a_q14 = SquareRoot(static_cast<__int128>(kAlphaTermQ28) * den / num);
  const int64_t b_q14 = kBOffsetQ14 - static_cast<int64_t>((static_cast<__int128>(a_q14) * w10) / w00);
  for (size_t n = 0; n < kBlock; ++n) {
    out[n] = Saturate((a_q14 * surround[n] + b_q14 * block[n] + 8192) >> 14);
  }
}

// After a concealed frame: the history's last `n` samples predicted backwards
// from the new residual with the lag near `reference` that fits it best;
// returns that lag.
size_t RebuildHistory(IlbcDecoder* decoder, size_t reference, size_t n) {
  int16_t* buf = decoder->enh_buf;
  const size_t blockl = decoder->frame.blockl;
  const int16_t* in = buf + kHistory - blockl;
  size_t lag = reference - 1;
  int64_t best_c = 0, best_e = 1;
  bool found = false;
  for (size_t candidate = reference - 1; candidate <= reference + 1; ++candidate) {
    if (candidate + n > blockl) continue;
    const int64_t c = WebRtcIlbcfix_Dot(in, in + candidate, n, 6);
    const int64_t e = WebRtcIlbcfix_Dot(in + candidate, in + candidate, n, 6);
    if (c <= 0 || e <= 0) continue;
    if (!found || WebRtcIlbcfix_BetterNormalised(c, e, best_c, best_e)) {
      found = true;
      lag = candidate;
      best_c = c;
      best_e = e;
    }
  }
  int16_t* stretch = buf + kHistory - blockl - n;
  int16_t prediction[kBlock];
  for (size_t j = n; j-- > 0;) {
    const size_t source = j + lag;  // position within stretch + new residual
    prediction[j] = source < n ? prediction[source] : stretch[source];
  }
  if (decoder->prev_enh_pl == 1) {
    const int64_t history_energy = WebRtcIlbcfix_Dot(stretch, stretch, n, 0);
    const int64_t prediction_energy = WebRtcIlbcfix_Dot(prediction, prediction, n, 0);
    if (prediction_energy > 4 * history_energy && prediction_energy > 0) {
      // 2 sqrt(history / prediction), Q14, ramping back to 1 over the last 16 samples.
      const int64_t factor = 2 * SquareRoot((static_cast<__int128>(history_energy) << 28) / prediction_energy);
      constexpr size_t kRamp = 16;
      for (size_t j = 0; j < n; ++j) {
        int64_t f = factor;
        if (j >= n - kRamp) f = factor + (16384 - factor) * static_cast<int64_t>(j - (n - kRamp) + 1) / kRamp;
        prediction[j] = static_cast<int16_t>((prediction[j] * f + 8192) >> 14);
      }
    }
    const int32_t step = decoder->frame.mode == 20 ? 400 : 202;
    for (size_t i = 0; i < n; ++i) {
      const int32_t w = static_cast<int32_t>(i + 1) * step;  // weight of the history, Q14
      int16_t& sample = stretch[n - 1 - i];
      sample = static_cast<int16_t>((sample * w + prediction[n - 1 - i] * (16384 - w) + 8192) >> 14);
    }
  } else {
    memcpy(stretch, prediction, n * sizeof(int16_t));
  }
  // The synthesis and output filters restart on the rebuilt signal.
  memset(decoder->syntMem, 0, sizeof(decoder->syntMem));
  memset(decoder->hpimemx, 0, sizeof(decoder->hpimemx));
  memset(decoder->hpimemy, 0, sizeof(decoder->hpimemy));
  const size_t warm = lag < n ? lag : n;
  const int16_t* last_filter = decoder->old_syntdenum + (decoder->frame.nsub - 1) * kIlbcLpcLength;
  for (int pass = 0; pass < 2; ++pass) {
    int16_t buffer[kIlbcLpcOrder + kBlock];
    memcpy(buffer, decoder->syntMem, sizeof(decoder->syntMem));
    webrtc::SigProcFilterArQ12(stretch, buffer + kIlbcLpcOrder, last_filter, kIlbcLpcLength, warm);
    memcpy(decoder->syntMem, buffer + warm, sizeof(decoder->syntMem));
    WebRtcIlbcfix_HpFilter(buffer + kIlbcLpcOrder, warm, kIlbcHpOutZero, kIlbcHpOutPole,
                           decoder->hpimemx, decoder->hpimemy, 11);
  }
  return lag;
}

}  // namespace

size_t WebRtcIlbcfix_Enhance(int16_t* out, const int16_t* residual, IlbcDecoder* decoder) {
  const IlbcFrameMode& mode = decoder->frame;
  int16_t* buf = decoder->enh_buf;
  const size_t new_blocks = mode.blockl / kBlock;
  memmove(buf, buf + mode.blockl, (kHistory - mode.blockl) * sizeof(int16_t));
  memcpy(buf + kHistory - mode.blockl, residual, mode.blockl * sizeof(int16_t));
  memmove(decoder->enh_period, decoder->enh_period + new_blocks,
          (kIlbcEnhancerBlocks - new_blocks) * sizeof(size_t));

  // Pitch of each new block on the history down-sampled by 2.
  const size_t first_new = kHistory - mode.blockl;
  const size_t from = first_new - kPitchLookBack;
  constexpr size_t kTaps = 7;
  int16_t down[(kPitchLookBack + kIlbcMaxBlockLength) / 2];
  const size_t down_length = (kHistory - from) / 2;
  webrtc::SigProcDownsampleFast(buf + from - (kTaps - 1), kHistory - from + kTaps - 1, down,
                                down_length, kIlbcLowPassDown2, kTaps, 2, kTaps - 1);
  for (size_t b = 0; b < new_blocks; ++b) {
    const size_t lag = BlockLag(down, kPitchLookBack / 2 + b * kHalfBlock);
    decoder->enh_period[kIlbcEnhancerBlocks - new_blocks + b] = 8 * lag;
  }
  size_t last_lag = decoder->enh_period[kIlbcEnhancerBlocks - 1] / 4;

  if (decoder->prev_enh_pl == 1 || decoder->prev_enh_pl == 2) {
    const size_t which = decoder->prev_enh_pl == 1 ? 0 : 1;
    const size_t reference = decoder->enh_period[kIlbcEnhancerBlocks - new_blocks + which] / 4;
    const size_t n = mode.mode == 20 ? 40 : 80;
    last_lag = RebuildHistory(decoder, reference, n);
  }

  // The output blocks: one (20 ms) or two (30 ms) subframes behind the frame.
  const size_t first_out = kHistory - mode.blockl - (mode.mode == 20 ? 40 : 80);
  for (size_t b = 0; b < new_blocks; ++b) {
    EnhanceBlock(out + b * kBlock, buf, first_out + b * kBlock, decoder->enh_period);
  }
  return last_lag;
}
