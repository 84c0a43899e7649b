/*
 * Stands in for a lost or damaged frame by extending the residual of the frame before it.
 * WebRtcIlbcfix_RememberGoodFrame stores the residual and last filter of a good frame;
 * WebRtcIlbcfix_ConcealFrame mixes a pitch repetition of that residual with samples picked from it
 * at random lags, weighted by WebRtcIlbcfix_PitchFactor. The concealed residual then replaces the
 * stored one, so a run of losses builds on its own output and its gains add up from frame to
 * frame.
 */
#include <string.h>

#include "webrtc/common_audio/sig_proc_init.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_dsp.h"

namespace {

constexpr size_t kLagSearchRadius = 3;
constexpr size_t kMaxCorrelationLength = 60;
constexpr size_t kLongLag = 80;  // shorter lags are repeated twice as long
constexpr int16_t kFullGain = 32767;
constexpr int16_t kLaterGain = 29491;            // 0.9, once two frames' worth are concealed
constexpr size_t kFullGainSamples = 320;
constexpr int16_t kSecondPartGain = 31130;       // 0.95
constexpr int16_t kThirdPartGain = 29491;        // 0.9
constexpr int32_t kQuietLevelPerSample = 900;    // 30^2

// Breakpoints of the pitch factor's piecewise line, its values there and its
// slopes (Q11 per step of `per`).
constexpr int16_t kPerBreak[6] = {839, 1343, 2048, 2998, 4247, 5849};
constexpr int16_t kPerValue[6] = {0, 5462, 10922, 16384, 21846, 27306};
constexpr int32_t kPerSlope[6] = {26667, 18729, 13653, 10258, 7901, 6214};
constexpr int16_t kPerFull = 7868;
constexpr int16_t kPerNone = 840;

}  // namespace

int16_t WebRtcIlbcfix_PitchFactor(int16_t per) {
  if (per > kPerFull) return 32767;
  if (per < kPerNone) return 0;
  // The early returns leave 840 to 7868, all above the first breakpoint 839, so the search ends at
  // k = 0 at the latest.
  int k = 5;
  while (kPerBreak[k] > per) --k;
  // The cap matters near the top of the range: per 7868 gives 27306 + ((6214 * 2019) >> 11) =
  // 33432, cut to 32767.
  const int32_t v = kPerValue[k] + ((kPerSlope[k] * (per - kPerBreak[k])) >> 11);
  return static_cast<int16_t>(v > 32767 ? 32767 : v);
}

void WebRtcIlbcfix_RememberGoodFrame(IlbcDecoder* decoder, const int16_t* residual,
                                     const int16_t* last_filter) {
  decoder->consPLICount = 0;
  // Clearing prevPLI makes the next loss search for a new lag instead of reusing the stored one.
  decoder->prevPLI = 0;
  memcpy(decoder->prevLpc, last_filter, sizeof(decoder->prevLpc));
  memcpy(decoder->prevResidual, residual, decoder->frame.blockl * sizeof(int16_t));
}

void WebRtcIlbcfix_ConcealFrame(IlbcDecoder* decoder, int16_t* residual, int16_t* filter) {
  const size_t blockl = decoder->frame.blockl;
  const int16_t* prev = decoder->prevResidual;
  decoder->consPLICount += 1;
  const int scale = [&] {
    const int bits = webrtc::SigProcSizeInBits(
        static_cast<uint32_t>(webrtc::SigProcMaxAbsValue16(prev, blockl)));
    return 2 * bits - 25 > 0 ? 2 * bits - 25 : 0;
  }();

  size_t lag = decoder->prevLag;
  int16_t per = decoder->per;
  // Later losses of a run keep the lag and per of the first, because prevResidual then holds
  // concealed samples, not decoded ones.
  if (decoder->prevPLI != 1) {
    // The lag near the last pitch whose past best predicts the residual's end.
    const size_t center = decoder->last_lag;
    // The longest lag tried and corr_len must fit in the block together: blockl 160 and center 99
    // give 58, and lag 102 then starts at prev[0].
    size_t corr_len = blockl - center - kLagSearchRadius;
    if (corr_len > kMaxCorrelationLength) corr_len = kMaxCorrelationLength;
    const int16_t* target = prev + blockl - corr_len;
    int64_t best_c = 0, best_e = 1;
    bool found = false;
    lag = center - kLagSearchRadius;
    for (size_t candidate = center - kLagSearchRadius; candidate <= center + kLagSearchRadius;
         ++candidate) {
      const int64_t c = WebRtcIlbcfix_Dot(target, target - candidate, corr_len, scale);
      const int64_t e = WebRtcIlbcfix_Dot(target - candidate, target - candidate, corr_len, scale);
      if (e <= 0) continue;
      if (!found || WebRtcIlbcfix_BetterNormalised(c, e, best_c, best_e)) {
        found = true;
        best_c = c;
        best_e = e;
        lag = candidate;
      }
    }
    const int64_t target_energy = WebRtcIlbcfix_Dot(target, target, corr_len, scale);
    per = found ? WebRtcIlbcfix_SquaredNormalisedQ15(best_c, best_e, target_energy) : 0;
  }

  const int32_t pitch_factor = WebRtcIlbcfix_PitchFactor(per);
  // Doubling a lag of 79 gives 158, still inside the shortest previous block of 160 samples.
  const size_t use_lag = lag < kLongLag ? 2 * lag : lag;
  // Blocks of 160 samples keep the full gain for two losses in a row, blocks of 240 for one.
  const int32_t gain =
      static_cast<size_t>(decoder->consPLICount) * blockl > kFullGainSamples ? kLaterGain : kFullGain;
  int16_t noise[kIlbcMaxBlockLength];
  for (size_t i = 0; i < blockl; ++i) {
    // Unsigned arithmetic lets the generator wrap modulo 65536. Seed 777 becomes 31694, whose low
    // six bits are 14, so the first random lag is 67; the range is 53 to 116.
    decoder->seed = static_cast<int16_t>(static_cast<uint16_t>(
        static_cast<uint32_t>(static_cast<uint16_t>(decoder->seed)) * 31821u + 13849u));
    const size_t random_lag = 53 + (static_cast<uint16_t>(decoder->seed) & 63);
    noise[i] = i < random_lag ? prev[blockl + i - random_lag] : prev[i - random_lag];
    const int32_t pitch = i < use_lag ? prev[blockl + i - use_lag] : residual[i - use_lag];
    const int32_t gain_factor =
        i < 80 ? gain : (i < 160 ? (gain * kSecondPartGain) >> 15 : (gain * kThirdPartGain) >> 15);
    // The two weights add up to 32767, so the sum fits in 32 bits and the mix in 16.
    const int32_t mix = (pitch_factor * pitch + (32767 - pitch_factor) * noise[i] + 16384) >> 15;
    residual[i] = static_cast<int16_t>((mix * gain_factor) >> 15);
  }
  const int64_t energy = WebRtcIlbcfix_Dot(residual, residual, blockl, scale);
  // For 240 samples the limit is 216000 before the shift. Below it the noise is taken alone and
  // without the gains.
  if (energy < static_cast<int64_t>((static_cast<int32_t>(blockl) * kQuietLevelPerSample) >> scale)) {
    memcpy(residual, noise, blockl * sizeof(int16_t));
  }

  memcpy(filter, decoder->prevLpc, sizeof(decoder->prevLpc));
  decoder->prevLag = lag;
  decoder->per = per;
  decoder->prevPLI = 1;
  memcpy(decoder->prevResidual, residual, blockl * sizeof(int16_t));
}
