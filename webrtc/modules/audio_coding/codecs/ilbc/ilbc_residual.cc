/*
 * Rebuilds the residual of an iLBC frame in the order in which its parts depend on each other.
 * WebRtcIlbcfix_DecodeResidual decodes the start state, completes the two-subframe start block
 * around it, then works forward to the end of the frame and last backward to its beginning. Each
 * step reads a codebook memory filled from samples decoded before it, so the steps cannot be
 * reordered. Parts predicted from later samples are built time-reversed in a scratch buffer and
 * mirrored into place.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_residual.h"

#include <string.h>

#include "webrtc/common_audio/sig_proc_filters.h"
#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_codebook.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_lsf.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

void WebRtcIlbcfix_StateConstruct(int16_t* out, int16_t idx_for_max, const int16_t* idx_vec,
                                  const int16_t* synt_filter, size_t length) {
  // The samples in reverse order, then as many zeros, through the all-pass
  // filter A~(z)/A(z) (numerator: the filter's coefficients reversed).
  int16_t numerator[kIlbcLpcLength];
  // Reversed coefficients over the same denominator give unit gain at every frequency, so the
  // filter changes only the phase.
  for (size_t k = 0; k < kIlbcLpcLength; ++k) numerator[k] = synt_filter[kIlbcLpcOrder - k];
  // The kIlbcLpcOrder zeros in front of each signal are the filter history, so both filters start
  // from a zero state.
  int16_t scaled[kIlbcLpcOrder + 2 * kIlbcMaxStateSamples] = {};
  int16_t* x = scaled + kIlbcLpcOrder;
  // The masks here and on the levels keep a corrupt index inside its table.
  const int64_t scale = kIlbcStateScaleQ16[idx_for_max & 63];
  for (size_t k = 0; k < length; ++k) {
    const int64_t v = scale * kIlbcStateLevels[idx_vec[length - 1 - k] & 7];
    // Adding half a unit before the shift rounds to nearest: a product of 3 * 2^28, which is 1.5
    // units, becomes 2. The product stays in 64 bits until it has been shifted.
    x[k] = webrtc::SigProcSat16(static_cast<int32_t>((v + (int64_t{1} << 28)) >> 29));
  }
  int16_t zeros_filtered[kIlbcLpcOrder + 2 * kIlbcMaxStateSamples] = {};
  int16_t* fir = zeros_filtered + kIlbcLpcOrder;
  webrtc::SigProcFilterMaQ12(x, fir, numerator, kIlbcLpcLength, 2 * length);
  int16_t iir_buffer[kIlbcLpcOrder + 2 * kIlbcMaxStateSamples] = {};
  int16_t* y = iir_buffer + kIlbcLpcOrder;
  webrtc::SigProcFilterArQ12(fir, y, synt_filter, kIlbcLpcLength, 2 * length);
  for (size_t k = 0; k < length; ++k) {
    // The second half of y is the filter's tail over the zeros. Adding it to the first half wraps
    // it around, and the falling index undoes the reversal: with length 57, out[0] is y[56] +
    // y[113].
    out[k] = webrtc::SigProcSat16(y[length - 1 - k] + y[2 * length - 1 - k]);
  }
}

size_t WebRtcIlbcfix_StartPosition(const IlbcBits& bits, const IlbcFrameMode& mode) {
  // startIdx counts from 1, so it must not be 0 here; 3 gives a block that begins at sample 80.
  const size_t block = (static_cast<size_t>(bits.startIdx) - 1) * kIlbcSubframeLength;
  // A state that comes second ends with its block: with 57 state samples in a block of 80 it
  // starts 23 samples in.
  return bits.state_first ? block : block + kIlbcStateLength - mode.state_short_len;
}

void WebRtcIlbcfix_PushCbMemory(int16_t* mem, const int16_t* vector) {
  // The ranges overlap, hence memmove; the oldest subframe falls off the front.
  memmove(mem, mem + kIlbcSubframeLength, (kIlbcCbMemory - kIlbcSubframeLength) * sizeof(int16_t));
  memcpy(mem + kIlbcCbMemory - kIlbcSubframeLength, vector, kIlbcSubframeLength * sizeof(int16_t));
}

// Copies the whole start block, so both the state and its remainder must be decoded before this is
// called.
void WebRtcIlbcfix_ForwardCbMemory(int16_t* mem, const int16_t* decoded, size_t start) {
  memset(mem, 0, (kIlbcCbMemory - kIlbcStateLength) * sizeof(int16_t));
  memcpy(mem + kIlbcCbMemory - kIlbcStateLength, decoded + (start - 1) * kIlbcSubframeLength,
         kIlbcStateLength * sizeof(int16_t));
}

void WebRtcIlbcfix_BackwardCbMemory(int16_t* mem, const int16_t* decoded, size_t start,
                                    const IlbcFrameMode& mode) {
  memset(mem, 0, kIlbcCbMemory * sizeof(int16_t));
  // Counts the samples decoded from the start block to the frame's end: nsub 4 and start 2 give
  // three subframes, 120 samples.
  size_t gotten = kIlbcSubframeLength * (mode.nsub + 1 - start);
  if (gotten > kIlbcCbMemory) gotten = kIlbcCbMemory;
  for (size_t k = 0; k < gotten; ++k) {
    // The start block's first sample lands in the last entry, the place of the most recent sample
    // when time runs backwards.
    mem[kIlbcCbMemory - 1 - k] = decoded[(start - 1) * kIlbcSubframeLength + k];
  }
}

bool WebRtcIlbcfix_DecodeResidual(int16_t* residual, const IlbcBits& bits,
                                  const int16_t* synt_filters, const IlbcFrameMode& mode) {
  // start must lie between 1 and nsub - 1, or the unsigned subtractions below wrap. When false is
  // returned, residual may already be partly written.
  const size_t start = static_cast<size_t>(bits.startIdx);
  const size_t start_pos = WebRtcIlbcfix_StartPosition(bits, mode);
  const size_t short_len = mode.state_short_len;
  const size_t diff = kIlbcStateLength - short_len;
  WebRtcIlbcfix_StateConstruct(residual + start_pos, bits.idxForMax, bits.idxVec,
                               synt_filters + (start - 1) * kIlbcLpcLength, short_len);

  int16_t mem[kIlbcCbMemory];
  int16_t reversed[kIlbcMaxBlockLength];
  // The rest of the start block: after the state from the state, or before
  // it on the time-reversed signal.
  memset(mem, 0, sizeof(mem));
  if (bits.state_first) {
    memcpy(mem + kIlbcCbMemory - short_len, residual + start_pos, short_len * sizeof(int16_t));
    if (!WebRtcIlbcfix_CbConstruct(residual + start_pos + short_len, bits.cb_index,
                                   bits.gain_index, mem + kIlbcCbMemory - kIlbcStartCbMemory,
                                   kIlbcStartCbMemory, diff)) {
      return false;
    }
  } else {
    // Mirrored, so that the state's first sample is the newest one for a prediction going back in
    // time.
    for (size_t k = 0; k < short_len; ++k) mem[kIlbcCbMemory - 1 - k] = residual[start_pos + k];
    if (!WebRtcIlbcfix_CbConstruct(reversed, bits.cb_index, bits.gain_index,
                                   mem + kIlbcCbMemory - kIlbcStartCbMemory, kIlbcStartCbMemory,
                                   diff)) {
      return false;
    }
    // reversed[0] is the sample just before the state, and later entries lie further back.
    for (size_t k = 0; k < diff; ++k) residual[start_pos - 1 - k] = reversed[k];
  }

  // Subframes after the start block, each predicted from the decoded past.
  size_t subcount = 1;
  const size_t forward = mode.nsub - start - 1;
  WebRtcIlbcfix_ForwardCbMemory(mem, residual, start);
  for (size_t sub = 0; sub < forward; ++sub, ++subcount) {
    int16_t* target = residual + (start + 1 + sub) * kIlbcSubframeLength;
    // Triple 0 of the indices and gains served the start block. subcount runs on through both
    // loops: with nsub 4 and start 2, the forward subframe uses triple 1 and the backward one
    // triple 2.
    if (!WebRtcIlbcfix_CbConstruct(target, bits.cb_index + 3 * subcount,
                                   bits.gain_index + 3 * subcount, mem, kIlbcCbMemory,
                                   kIlbcSubframeLength)) {
      return false;
    }
    WebRtcIlbcfix_PushCbMemory(mem, target);
  }

  // Subframes before the start block, predicted backwards in time from the
  // decoded signal after them.
  const size_t backward = start - 1;
  if (backward > 0) {
    // Has to follow the forward loop, because the memory may reach into the subframes decoded
    // there.
    WebRtcIlbcfix_BackwardCbMemory(mem, residual, start, mode);
    for (size_t sub = 0; sub < backward; ++sub, ++subcount) {
      int16_t* target = reversed + sub * kIlbcSubframeLength;
      if (!WebRtcIlbcfix_CbConstruct(target, bits.cb_index + 3 * subcount,
                                     bits.gain_index + 3 * subcount, mem, kIlbcCbMemory,
                                     kIlbcSubframeLength)) {
        return false;
      }
      WebRtcIlbcfix_PushCbMemory(mem, target);
    }
    // Mirrors the whole stretch at once: reversed[0] goes right before the start block, the last
    // entry to sample 0.
    for (size_t i = 0; i < kIlbcSubframeLength * backward; ++i) {
      residual[kIlbcSubframeLength * backward - 1 - i] = reversed[i];
    }
  }
  return true;
}
