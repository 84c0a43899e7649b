/*
 * Searches the codebook greedily in three stages: each stage picks the vector that best matches
 * what the earlier ones left of the target, quantises its gain and subtracts the gained vector.
 * All candidate vectors are built once up front from the weighted memory and shared by the stages.
 * Gains go through the same dequantiser that CbConstruct uses, each relative to the stage before.
 * A last pass may raise the first gain index to bring the energy closer to the target's.
 */
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_codebook.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_dsp.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_encoder.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_residual.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

namespace {

// Enough for a memory of 147 and vectors of 40 samples: 2 * (108 + 20) = 256.
constexpr size_t kMaxVectors = 256;
// Floor for a vector's energy: it keeps the division for the gain away from zero and stops
// near-silent vectors from winning with a tiny denominator.
constexpr int64_t kMinEnergy = 16384;
constexpr int16_t kGainLevels[kIlbcCbStages] = {
    sizeof(kIlbcGainStage1) / sizeof(int16_t), sizeof(kIlbcGainStage2) / sizeof(int16_t),
    sizeof(kIlbcGainStage3) / sizeof(int16_t)};

// Indices the 7-bit stage 2 and 3 fields of the first 40-sample subframe can
// carry: the first 44 memory segments, the augmented vectors, the first 44
// filtered segments and the filtered augmented vectors.
bool FitsFirstBlock(size_t index) {
  // 44 + 64 + 20 = 128 indices, just what 7 bits can tell apart after folding.
  return index < 44 || (index >= 108 && index < 172) || index >= 236;
}

// The level of the stage's gain table nearest to `gain` (Q14) relative to `scale`.
int16_t QuantiseGain(int32_t gain, int16_t scale, int stage) {
  int16_t best = 0;
  int32_t best_error = INT32_MAX;
  for (int16_t i = 0; i < kGainLevels[stage]; ++i) {
    const int32_t d = WebRtcIlbcfix_GainDequant(i, scale, stage) - gain;
    const int32_t error = d < 0 ? -d : d;
    // The strict comparison keeps the lower index on a tie.
    if (error < best_error) {
      best_error = error;
      best = i;
    }
  }
  return best;
}

}  // namespace

void WebRtcIlbcfix_CbSearch(int16_t* index, int16_t* gain_index, const int16_t* target,
                            const int16_t* weighted_mem, size_t mem_length, size_t length,
                            bool first_block) {
  const size_t count = WebRtcIlbcfix_CbSize(mem_length, length);
  const size_t section = count / 2;
  int16_t filtered[kIlbcCbMemory];
  WebRtcIlbcfix_FilterCbMemory(weighted_mem, mem_length, filtered);
  int16_t vectors[kMaxVectors][kIlbcSubframeLength];
  for (size_t k = 0; k < count; ++k) {
    // The memory is filtered once, above. k - section stays within the plain sections, so GetCbVec
    // does not filter it a second time.
    const bool ok = k < section
                        ? WebRtcIlbcfix_GetCbVec(vectors[k], weighted_mem, k, mem_length, length)
                        : WebRtcIlbcfix_GetCbVec(vectors[k], filtered, k - section, mem_length, length);
    (void)ok;  // every k < count is in the codebook
  }
  // The search works on a copy, since the energy matching at the end needs the untouched target.
  int16_t remaining[kIlbcSubframeLength];
  for (size_t n = 0; n < length; ++n) remaining[n] = target[n];
  int16_t scale = 16384;
  int64_t first_gain = 0;
  for (int stage = 0; stage < static_cast<int>(kIlbcCbStages); ++stage) {
    size_t best = 0;
    int64_t best_c = 0, best_e = 1;
    bool found = false;
    for (size_t k = 0; k < count; ++k) {
      if (first_block && stage > 0 && !FitsFirstBlock(k)) continue;
      const int64_t c = WebRtcIlbcfix_Dot(remaining, vectors[k], length, 0);
      // The first stage accepts positive correlation only. If no vector has one, index 0 with gain
      // 0 goes on to the quantiser.
      if (stage == 0 && c <= 0) continue;
      int64_t e = WebRtcIlbcfix_Dot(vectors[k], vectors[k], length, 0);
      if (e < kMinEnergy) e = kMinEnergy;
      if (!found || WebRtcIlbcfix_BetterNormalised(c, e, best_c, best_e)) {
        found = true;
        best = k;
        best_c = c;
        best_e = e;
      }
    }
    // Q14: c = 30000 and e = 40000 give 12288, which is 0.75.
    int64_t gain = found ? (best_c * 16384) / best_e : 0;
    if (gain > kIlbcCbMaxGain) gain = kIlbcCbMaxGain;
    if (gain < -kIlbcCbMaxGain) gain = -kIlbcCbMaxGain;
    if (stage == 0) first_gain = gain;
    index[stage] = static_cast<int16_t>(best);
    gain_index[stage] = QuantiseGain(static_cast<int32_t>(gain), scale, stage);
    // Subtracting with the quantised gain lets the later stages make up for this stage's rounding
    // error.
    const int16_t quantised = WebRtcIlbcfix_GainDequant(gain_index[stage], scale, stage);
    for (size_t n = 0; n < length; ++n) {
      remaining[n] = webrtc::SigProcSat16(remaining[n] - ((quantised * vectors[best][n] + 8192) >> 14));
    }
    scale = quantised;
  }

  // Energy matching: a higher first-stage level while the gained first
  // vector's energy stays below the target's and the level below twice the
  // searched gain.
  const int64_t target_energy = WebRtcIlbcfix_Dot(target, target, length, 0);
  const int64_t vector_energy = WebRtcIlbcfix_Dot(vectors[index[0]], vectors[index[0]], length, 0);
  while (gain_index[0] + 1 < kGainLevels[0]) {
    const int64_t level = WebRtcIlbcfix_GainDequant(static_cast<int16_t>(gain_index[0] + 1), 16384, 0);
    // The gain squared is Q28, hence the shift: level 8192 (0.5) takes a vector energy of 4000000
    // to 1000000.
    if ((level * level * vector_energy) >> 28 >= target_energy || level >= 2 * first_gain) break;
    // The later gain indices stay as they are, so their dequantised gains can grow along with the
    // first.
    ++gain_index[0];
  }
}
