/*
 * Turns one block of speech into a packed iLBC frame, decoding its own choices as it goes.
 * WebRtcIlbcfix_EncodeImpl high-passes the block, derives LSFs and two filter sets, and filters
 * the block into a residual. QuantiseState codes the strongest stretch first; CodeVector then
 * codes the rest outwards from it, forward in time and then backward on reversed signals. Codebook
 * memory comes from samples already decoded, so the order of these steps matters. Filter memories
 * and the last LSF sets carry over in IlbcEncoder, so blocks go in stream order after
 * WebRtcIlbcfix_EncoderInitMode.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_encoder.h"

#include <string.h>

#include "webrtc/common_audio/sig_proc_extremes.h"
#include "webrtc/common_audio/sig_proc_filters.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_codebook.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_dsp.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_residual.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"
#include "webrtc/rtc_base/checks.h"

namespace {

// The fatal texts of the four construction sites: the encoder's own search
// produced an index it cannot rebuild, a fault of the encoder, never of its
// input.
constexpr char kStartForwardCheck[] =
    "CHECK failed: WebRtcIlbcfix_CbConstruct( &decresidual[start_pos + "
    "iLBCenc_inst->state_short_len], iLBCbits_inst->cb_index, iLBCbits_inst->gain_index, mem + "
    "CB_MEML - ST_MEM_L_TBL, ST_MEM_L_TBL, diff)";
constexpr char kStartBackwardCheck[] =
    "CHECK failed: WebRtcIlbcfix_CbConstruct( reversed_decoded, iLBCbits_inst->cb_index, "
    "iLBCbits_inst->gain_index, mem + CB_MEML - ST_MEM_L_TBL, ST_MEM_L_TBL, diff)";
constexpr char kLaterSubframeCheck[] =
    "CHECK failed: WebRtcIlbcfix_CbConstruct( &decresidual[sub * 40], iLBCbits_inst->cb_index + "
    "3 * subcount, iLBCbits_inst->gain_index + 3 * subcount, mem, CB_MEML, 40)";
constexpr char kEarlierSubframeCheck[] =
    "CHECK failed: WebRtcIlbcfix_CbConstruct( &reversed_decoded[sub * 40], "
    "iLBCbits_inst->cb_index + 3 * subcount, iLBCbits_inst->gain_index + 3 * subcount, mem, "
    "CB_MEML, 40)";

// Residual `in` (mem_length memory then length target samples) through the
// weighting filter 1/A_w(z) from rest: the codebook memory and target of the
// search in the weighted domain.
void Weight(const int16_t* in, size_t total, const int16_t* weight_filter, int16_t* out) {
  // The zeros in front of the output serve as the filter's past outputs, which is what makes it
  // start from rest. The array also limits `total` to kIlbcCbMemory + kIlbcSubframeLength.
  int16_t buffer[kIlbcLpcOrder + kIlbcCbMemory + kIlbcSubframeLength] = {};
  webrtc::SigProcFilterArQ12(in, buffer + kIlbcLpcOrder, weight_filter, kIlbcLpcLength, total);
  memcpy(out, buffer + kIlbcLpcOrder, total * sizeof(int16_t));
}

// Searches and builds one codebook vector of `length` samples: `target` the
// residual to code, `mem` the decoded residual before it (residual domain);
// `site_check` is the call site's fatal text.
void CodeVector(int16_t* decoded, int16_t* index, int16_t* gain_index, const int16_t* target,
                const int16_t* mem, size_t mem_length, size_t length, const int16_t* weight_filter,
                bool first_block, const char* site_check) {
  int16_t joined[kIlbcCbMemory + kIlbcSubframeLength];
  // Memory and target are weighted as one run, so the ringing out of the memory carries into the
  // weighted target; filtered apart, the target would start from rest.
  memcpy(joined, mem, mem_length * sizeof(int16_t));
  memcpy(joined + mem_length, target, length * sizeof(int16_t));
  int16_t weighted[kIlbcCbMemory + kIlbcSubframeLength];
  Weight(joined, mem_length + length, weight_filter, weighted);
  WebRtcIlbcfix_CbSearch(index, gain_index, weighted + mem_length, weighted, mem_length, length,
                         first_block);
  // The build takes the unweighted `mem`, because `decoded` is a residual-domain signal that
  // serves as memory for later vectors.
  if (!WebRtcIlbcfix_CbConstruct(decoded, index, gain_index, mem, mem_length, length))
    rtc_FatalMessage(__FILE__, __LINE__, site_check);
}

// Quantises the start state (RFC 3951's phase-dispersed scalar coder): the
// all-pass filtered samples, their scale index and 3-bit levels chosen with
// noise feedback: each level is the one nearest to the weighted target less
// the weighting filter's ringing from the levels already chosen, so that the
// error is small in the weighted domain. `weight` holds the weighting filters
// of the block's two subframes; the second applies from sample `switch_at`.
void QuantiseState(IlbcBits* bits, const int16_t* x, const int16_t* synt_filter,
                   const int16_t* weight, size_t switch_at, size_t length) {
  int16_t numerator[kIlbcLpcLength];
  // Reversed coefficients over the original ones form an all-pass filter, which changes the phases
  // and leaves the magnitudes alone.
  for (size_t k = 0; k < kIlbcLpcLength; ++k) numerator[k] = synt_filter[kIlbcLpcOrder - k];
  int16_t padded[kIlbcLpcOrder + 2 * kIlbcMaxStateSamples] = {};
  memcpy(padded + kIlbcLpcOrder, x, length * sizeof(int16_t));
  int16_t fir[kIlbcLpcOrder + 2 * kIlbcMaxStateSamples] = {};
  webrtc::SigProcFilterMaQ12(padded + kIlbcLpcOrder, fir + kIlbcLpcOrder, numerator, kIlbcLpcLength,
                             2 * length);
  int16_t iir[kIlbcLpcOrder + 2 * kIlbcMaxStateSamples] = {};
  webrtc::SigProcFilterArQ12(fir + kIlbcLpcOrder, iir + kIlbcLpcOrder, synt_filter, kIlbcLpcLength,
                             2 * length);
  const int16_t* y = iir + kIlbcLpcOrder;
  int16_t dispersed[kIlbcMaxStateSamples];
  // The input was padded with `length` zeros to catch the filter's tail, which is folded back here
  // as in a circular convolution: with length 57, y[57] is added to y[0].
  for (size_t k = 0; k < length; ++k) dispersed[k] = webrtc::SigProcSat16(y[k] + y[k + length]);

  const int32_t max_abs_q2 = 4 * static_cast<int32_t>(webrtc::SigProcMaxAbsValue16C(dispersed, length));
  // Stops at the first threshold not below the peak, both in Q2, so a peak of 100 is compared as
  // 400. A peak above all the thresholds tried ends at index 63.
  int16_t idx = 0;
  while (idx < 63 && max_abs_q2 > kIlbcStateMaxThresholdQ2[idx]) ++idx;
  bits->idxForMax = idx;
  const int64_t scale = kIlbcStateScaleQ16[idx];
  int32_t values[8];
  for (int level = 0; level < 8; ++level) {
    // Adding 2^28 before the shift by 29 rounds to nearest and brings the eight candidates to the
    // scale of the samples they are compared with.
    values[level] = static_cast<int32_t>((scale * kIlbcStateLevels[level] + (int64_t{1} << 28)) >> 29);
  }
  int16_t target[kIlbcLpcOrder + kIlbcMaxStateSamples] = {};
  int16_t chosen[kIlbcLpcOrder + kIlbcMaxStateSamples] = {};
  webrtc::SigProcFilterArQ12(dispersed, target + kIlbcLpcOrder, weight, kIlbcLpcLength, switch_at);
  // This call continues right behind the first one's outputs and so uses them as its past: the
  // ringing crosses the subframe change without a reset.
  webrtc::SigProcFilterArQ12(dispersed + switch_at, target + kIlbcLpcOrder + switch_at,
                             weight + kIlbcLpcLength, kIlbcLpcLength, length - switch_at);
  for (size_t k = 0; k < length; ++k) {
    const int16_t* a = weight + (k < switch_at ? 0 : kIlbcLpcLength);
    int32_t ringing = 0;
    for (size_t j = 1; j < kIlbcLpcLength; ++j) ringing += a[j] * chosen[kIlbcLpcOrder + k - j];
    // Negates the ringing and rounds it from Q12: a sum of 8192 gives (2048 - 8192) >> 12 = -2.
    const int32_t prediction = (2048 - ringing) >> 12;
    const int32_t wanted = target[kIlbcLpcOrder + k] - prediction;
    int16_t best = 0;
    int32_t best_error = INT32_MAX;
    for (int16_t level = 0; level < 8; ++level) {
      const int32_t d = values[level] - wanted;
      const int32_t error = d < 0 ? -d : d;
      // The strict comparison leaves a tie with the lower level index.
      if (error < best_error) {
        best_error = error;
        best = level;
      }
    }
    bits->idxVec[k] = best;
    // Stores the weighted output this level leads to, prediction included, because the ringing of
    // the following samples is computed from it.
    chosen[kIlbcLpcOrder + k] = webrtc::SigProcSat16(values[best] + prediction);
  }
}


}  // namespace

// The two windows overlap, so the samples they share cancel out: with short_len 57 the last window
// begins at sample 23, and in effect samples 0 to 22 are weighed against 57 to 79.
int16_t WebRtcIlbcfix_StateFirst(const int16_t* start_block, size_t short_len) {
  const int16_t* last = start_block + kIlbcStateLength - short_len;
  return WebRtcIlbcfix_Dot(start_block, start_block, short_len, 0) >
                 WebRtcIlbcfix_Dot(last, last, short_len, 0)
             ? 1
             : 0;
}

// Clears first and fills in afterwards, so `mode` must not refer to encoder->frame, which the
// memset would wipe before the copy. Both previous LSF sets start at the mean because the first
// block's filters are interpolated from them.
void WebRtcIlbcfix_EncoderInitMode(IlbcEncoder* encoder, const IlbcFrameMode& mode) {
  memset(encoder, 0, sizeof(*encoder));
  encoder->frame = mode;
  memcpy(encoder->lsfold, kIlbcLsfMean, sizeof(encoder->lsfold));
  memcpy(encoder->lsfdeqold, kIlbcLsfMean, sizeof(encoder->lsfdeqold));
}

void WebRtcIlbcfix_EncodeImpl(uint16_t* words, const int16_t* block, IlbcEncoder* encoder) {
  const IlbcFrameMode mode = encoder->frame;
  IlbcBits bits{};
  int16_t data[kIlbcMaxBlockLength];
  // The high-pass filter works in place, so it gets a copy and the caller's samples stay
  // unchanged.
  memcpy(data, block, mode.blockl * sizeof(int16_t));
  WebRtcIlbcfix_HpFilter(data, mode.blockl, kIlbcHpInZero, kIlbcHpInPole, encoder->hpimemx,
                         encoder->hpimemy, 13);

  // LSFs, their quantisation and the subframe filters: the quantised ones
  // (the decoder's synthesis filters) for the residual, the unquantised ones
  // expanded for perceptual weighting.
  int16_t lsf[kIlbcMaxLsfSets * kIlbcLpcOrder], lsf_q[kIlbcMaxLsfSets * kIlbcLpcOrder];
  WebRtcIlbcfix_LpcAnalysis(lsf, data, encoder);
  WebRtcIlbcfix_LsfQuantise(lsf_q, bits.lsf, lsf, mode.lpc_n);
  int16_t synt[kIlbcMaxSubframes * kIlbcLpcLength], weight[kIlbcMaxSubframes * kIlbcLpcLength];
  // Interpolation starts from the previous block's last sets, so lsfdeqold and lsfold may be
  // overwritten only after both calls.
  WebRtcIlbcfix_InterpolateFilters(synt, encoder->lsfdeqold, lsf_q, mode);
  WebRtcIlbcfix_InterpolateFilters(weight, encoder->lsfold, lsf, mode);
  for (size_t sub = 0; sub < mode.nsub; ++sub) {
    int16_t plain[kIlbcLpcLength];
    memcpy(plain, weight + sub * kIlbcLpcLength, sizeof(plain));
    WebRtcIlbcfix_BwExpand(weight + sub * kIlbcLpcLength, plain, kIlbcChirpWeighting);
  }
  const size_t last_set = (mode.lpc_n - 1) * kIlbcLpcOrder;
  memcpy(encoder->lsfold, lsf + last_set, kIlbcLpcOrder * sizeof(int16_t));
  memcpy(encoder->lsfdeqold, lsf_q + last_set, kIlbcLpcOrder * sizeof(int16_t));

  // The residual through each subframe's analysis filter.
  int16_t input[kIlbcLpcOrder + kIlbcMaxBlockLength];
  // The analysis filter looks back kIlbcLpcOrder samples, so the end of the previous block goes in
  // front of the data for the first subframe to read.
  memcpy(input, encoder->anaMem, sizeof(encoder->anaMem));
  memcpy(input + kIlbcLpcOrder, data, mode.blockl * sizeof(int16_t));
  int16_t residual[kIlbcMaxBlockLength];
  for (size_t sub = 0; sub < mode.nsub; ++sub) {
    webrtc::SigProcFilterMaQ12(input + kIlbcLpcOrder + sub * kIlbcSubframeLength,
                               residual + sub * kIlbcSubframeLength, synt + sub * kIlbcLpcLength,
                               kIlbcLpcLength, kIlbcSubframeLength);
  }
  // `input` holds kIlbcLpcOrder + blockl samples, so the last kIlbcLpcOrder of them begin at index
  // blockl.
  memcpy(encoder->anaMem, input + mode.blockl, sizeof(encoder->anaMem));

  // The start state: the strongest block pair and its stronger end.
  bits.startIdx = WebRtcIlbcfix_StartBlock(residual, mode);
  const size_t start = static_cast<size_t>(bits.startIdx);
  const size_t short_len = mode.state_short_len;
  const size_t diff = kIlbcStateLength - short_len;
  // `start` is 1-based: a value of 3 means subframes 2 and 3 counted from 0, samples 80 to 159.
  const int16_t* block_start = residual + (start - 1) * kIlbcSubframeLength;
  bits.state_first = WebRtcIlbcfix_StateFirst(block_start, short_len);
  const size_t start_pos = WebRtcIlbcfix_StartPosition(bits, mode);
  const int16_t* state_filter = synt + (start - 1) * kIlbcLpcLength;
  // Counts the state samples that lie in the pair's first subframe. A state at the front has all
  // 40; one at the back skips `diff` samples, so with short_len 57 it has 57 - 40 = 17.
  const size_t switch_at = bits.state_first ? kIlbcSubframeLength : short_len - kIlbcSubframeLength;
  QuantiseState(&bits, residual + start_pos, state_filter, weight + (start - 1) * kIlbcLpcLength,
                switch_at, short_len);
  int16_t decoded[kIlbcMaxBlockLength] = {};
  // The remaining vectors build on this decoded state and not on the residual, so the codebook
  // memory holds what the chosen indices produce.
  WebRtcIlbcfix_StateConstruct(decoded + start_pos, bits.idxForMax, bits.idxVec, state_filter,
                               short_len);

  // The rest of the start block from the decoded state, forward or reversed.
  int16_t mem[kIlbcCbMemory] = {};
  int16_t reversed_target[kIlbcMaxBlockLength], reversed_decoded[kIlbcMaxBlockLength];
  if (bits.state_first) {
    // The state ends flush with the end of `mem`, next to the samples that follow it; the
    // positions before it stay zero.
    memcpy(mem + kIlbcCbMemory - short_len, decoded + start_pos, short_len * sizeof(int16_t));
    CodeVector(decoded + start_pos + short_len, bits.cb_index, bits.gain_index,
               residual + start_pos + short_len, mem + kIlbcCbMemory - kIlbcStartCbMemory,
               kIlbcStartCbMemory, diff, weight + start * kIlbcLpcLength, false,
               kStartForwardCheck);
  } else {
    // Time runs backwards here: decoded[start_pos] lands in the last slot of `mem`, and the
    // residual sample just before the state becomes the first target sample, so the same search
    // can code towards the past.
    for (size_t k = 0; k < short_len; ++k) mem[kIlbcCbMemory - 1 - k] = decoded[start_pos + k];
    for (size_t k = 0; k < diff; ++k) reversed_target[k] = residual[start_pos - 1 - k];
    CodeVector(reversed_decoded, bits.cb_index, bits.gain_index, reversed_target,
               mem + kIlbcCbMemory - kIlbcStartCbMemory, kIlbcStartCbMemory, diff,
               weight + (start - 1) * kIlbcLpcLength, false, kStartBackwardCheck);
    for (size_t k = 0; k < diff; ++k) decoded[start_pos - 1 - k] = reversed_decoded[k];
  }

  // Subframes after the start block.
  size_t subcount = 1;
  WebRtcIlbcfix_ForwardCbMemory(mem, decoded, start);
  // Vector 0 was the rest of the start block, so these begin at 1, with three stage indices each.
  // With start 3 of six subframes this loop codes 4 and 5. With start 5 it does not run, and the
  // first backward subframe becomes vector 1.
  for (size_t sub = start + 1; sub < mode.nsub; ++sub, ++subcount) {
    int16_t* out = decoded + sub * kIlbcSubframeLength;
    CodeVector(out, bits.cb_index + 3 * subcount, bits.gain_index + 3 * subcount,
               residual + sub * kIlbcSubframeLength, mem, kIlbcCbMemory, kIlbcSubframeLength,
               weight + sub * kIlbcLpcLength, subcount == 1, kLaterSubframeCheck);
    // The next subframe searches a memory that includes this one, so the push has to follow each
    // build.
    WebRtcIlbcfix_PushCbMemory(mem, out);
  }

  // Subframes before the start block, on time-reversed signals.
  const size_t backward = start - 1;
  if (backward > 0) {
    // Rebuilds the memory from `decoded`, which by now holds the start block and the subframes
    // after it.
    WebRtcIlbcfix_BackwardCbMemory(mem, decoded, start, mode);
    const size_t span = kIlbcSubframeLength * backward;
    for (size_t i = 0; i < span; ++i) reversed_target[i] = residual[span - 1 - i];
    for (size_t sub = 0; sub < backward; ++sub, ++subcount) {
      int16_t* out = reversed_decoded + sub * kIlbcSubframeLength;
      // Reversed subframe 0 is the one just before the start block, so the filters are taken in
      // descending order: with two backward subframes, filter 1 and then filter 0.
      CodeVector(out, bits.cb_index + 3 * subcount, bits.gain_index + 3 * subcount,
                 reversed_target + sub * kIlbcSubframeLength, mem, kIlbcCbMemory,
                 kIlbcSubframeLength, weight + (backward - 1 - sub) * kIlbcLpcLength,
                 subcount == 1, kEarlierSubframeCheck);
      WebRtcIlbcfix_PushCbMemory(mem, out);
    }
  }

  // Comes after the last CodeVector call, which needs the indices as the search wrote them, and
  // before packing.
  WebRtcIlbcfix_IndexConvEnc(bits.cb_index);
  uint16_t host[kIlbcMaxFrameWords];
  WebRtcIlbcfix_PackBits(host, &bits, mode);
  WebRtcIlbcfix_SwapBytes(host, mode.no_of_words, words);
}
