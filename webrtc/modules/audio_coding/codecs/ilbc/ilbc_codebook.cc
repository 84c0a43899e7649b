/*
 * Rebuilds codebook vectors from an index and the sample memory, and combines three of them with
 * chained gains into one output vector. An index selects a plain memory segment, an augmented
 * vector or the filtered form of either, and the filtering is done on demand. CbConstruct
 * dequantises all the gains first, then fetches the vectors, then sums them. The encoder's search
 * calls the same vector and gain functions, so both sides must change together.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_codebook.h"

#include <stdlib.h>

#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

constexpr size_t kFilterTaps = 8;
constexpr int kFilterLead = 3;  // the filter reads 3 samples back and 4 ahead
// Size of the local buffer for filtered memory; GetCbVec refuses anything longer.
constexpr size_t kMaxMemory = 147;
constexpr size_t kRampLength = sizeof(kIlbcAugmentWeightQ15) / sizeof(int16_t);

}  // namespace

// out[k] = sum_j taps[j] * mem[k + j - 3], zero outside the memory, rounded Q12.
void WebRtcIlbcfix_FilterCbMemory(const int16_t* mem, size_t length, int16_t* out) {
  // out must not overlap mem: each sum still reads the three samples before k unfiltered.
  for (size_t k = 0; k < length; ++k) {
    int32_t sum = 0;
    for (size_t j = 0; j < kFilterTaps; ++j) {
      const int pos = static_cast<int>(k + j) - kFilterLead;
      if (pos >= 0 && pos < static_cast<int>(length)) sum += kIlbcCbFilter[j] * mem[pos];
    }
    out[k] = webrtc::SigProcSat16((sum + 2048) >> 12);
  }
}

namespace {

// The 40-sample vector of `lag` (20..39): the last `lag` samples of the memory
// repeated, the five samples before the repetition point ramping from the
// memory's own samples into those one lag back.
void AugmentedVector(const int16_t* mem_end, size_t lag, int16_t* out) {
  // For lag 25, out[0..19] is a plain copy, out[20..24] the ramp and out[25..39] the first 15
  // samples of the period again.
  const int16_t* period = mem_end - lag;
  for (size_t n = 0; n < lag; ++n) out[n] = period[n];
  const int16_t* own_ramp = mem_end - kRampLength;
  // These samples precede the period, so the ramp leads smoothly into its repeated start. At lag
  // 39 the reads begin 44 samples before the memory's end.
  const int16_t* back_ramp = period - kRampLength;
  for (size_t m = 0; m < kRampLength; ++m) {
    const int32_t own = own_ramp[m];
    const int32_t back = back_ramp[m];
    out[lag - kRampLength + m] = static_cast<int16_t>(
        (own * (32768 - kIlbcAugmentWeightQ15[m]) + back * kIlbcAugmentWeightQ15[m] + 16384) >> 15);
  }
  // One repetition is enough: even at lag 20, n - lag reaches only 19.
  for (size_t n = lag; n < kIlbcSubframeLength; ++n) out[n] = period[n - lag];
}

}  // namespace

size_t WebRtcIlbcfix_CbSize(size_t mem_length, size_t length) {
  // 147 and 40 give 108 segments, 128 with the augmented vectors and 256 in all; 85 and 22 give 64
  // and 128. length must not exceed mem_length, or the unsigned difference wraps.
  const size_t base = mem_length - length + 1;
  return 2 * (base + (length == kIlbcSubframeLength ? kIlbcAugmentedVectors : 0));
}

bool WebRtcIlbcfix_GetCbVec(int16_t* out, const int16_t* mem, size_t index, size_t mem_length,
                            size_t length) {
  // The length test comes before CbSize because of that wrap.
  if (mem_length > kMaxMemory || length > mem_length ||
      index >= WebRtcIlbcfix_CbSize(mem_length, length)) {
    return false;
  }
  const size_t base = mem_length - length + 1;
  const size_t augmented = length == kIlbcSubframeLength ? kIlbcAugmentedVectors : 0;
  const size_t section = base + augmented;
  int16_t filtered[kMaxMemory];
  // From here a filtered index is handled as a plain one on the filtered memory: 138 with
  // 40-sample vectors becomes segment 10.
  if (index >= section) {
    WebRtcIlbcfix_FilterCbMemory(mem, mem_length, filtered);
    mem = filtered;
    index -= section;
  }
  if (index < base) {
    const int16_t* start = mem + mem_length - length - index;
    for (size_t n = 0; n < length; ++n) out[n] = start[n];
  } else {
    // The first augmented index gives lag 20, the last 39.
    AugmentedVector(mem + mem_length, index - base + kIlbcSubframeLength - kIlbcAugmentedVectors,
                    out);
  }
  return true;
}

int16_t WebRtcIlbcfix_GainDequant(int16_t index, int16_t scale, int stage) {
  const int16_t* table = stage == 0 ? kIlbcGainStage1 : stage == 1 ? kIlbcGainStage2 : kIlbcGainStage3;
  const int32_t magnitude = abs(static_cast<int32_t>(scale));
  // The floor keeps a tiny or zero gain from forcing the following stages to zero: a scale of 100
  // counts as 1638.
  const int32_t floor_scale = magnitude < kIlbcGainScaleFloor ? kIlbcGainScaleFloor : magnitude;
  return static_cast<int16_t>((floor_scale * table[index] + 8192) >> 14);
}

bool WebRtcIlbcfix_CbConstruct(int16_t* out, const int16_t* index, const int16_t* gain_index,
                               const int16_t* mem, size_t mem_length, size_t length) {
  constexpr int16_t kGainLevels[kIlbcCbStages] = {
    sizeof(kIlbcGainStage1) / sizeof(int16_t), sizeof(kIlbcGainStage2) / sizeof(int16_t),
    sizeof(kIlbcGainStage3) / sizeof(int16_t)};
  int16_t gain[kIlbcCbStages];
  // 1.0 in Q14, so the first stage's gain is absolute; each later one is relative to the gain
  // before it.
  int16_t scale = 16384;
  for (size_t s = 0; s < kIlbcCbStages; ++s) {
    // Checked before the table is read. out is written only in the last loop, so a false return
    // leaves it unchanged.
    if (gain_index[s] < 0 || gain_index[s] >= kGainLevels[s] || index[s] < 0) return false;
    gain[s] = WebRtcIlbcfix_GainDequant(gain_index[s], scale, static_cast<int>(s));
    scale = gain[s];
  }
  int16_t vector[kIlbcCbStages][kIlbcSubframeLength];
  for (size_t s = 0; s < kIlbcCbStages; ++s) {
    if (!WebRtcIlbcfix_GetCbVec(vector[s], mem, static_cast<size_t>(index[s]), mem_length, length)) {
      return false;
    }
  }
  for (size_t n = 0; n < length; ++n) {
    // Half of 1 << 14, so the shift rounds the whole sum once instead of each stage separately.
    int32_t sum = 8192;
    for (size_t s = 0; s < kIlbcCbStages; ++s) {
      sum = webrtc::SigProcWrapAdd32(sum, gain[s] * vector[s][n]);
    }
    out[n] = webrtc::SigProcLow16(sum >> 14);
  }
  return true;
}
