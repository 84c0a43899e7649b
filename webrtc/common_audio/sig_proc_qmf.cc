/*
 * Splits a 16-bit signal into two half-rate bands and merges such bands again, with a pair of
 * all-pass chains. Both directions widen samples to Q10, run one chain per branch, then round back
 * to 16 bits with saturation. The caller's state arrays carry each chain's memory from frame to
 * frame, so a stream must keep its own arrays and pass its frames in order.
 */
#include "webrtc/common_audio/sig_proc_qmf.h"

#include "webrtc/common_audio/sig_proc_inline.h"
#include "webrtc/rtc_base/checks.h"

namespace webrtc {

namespace {

// All-pass coefficients of the two chains, unsigned Q16.
const uint16_t kChainA[3] = {6418, 36982, 57261};
const uint16_t kChainB[3] = {21333, 49062, 63010};

// One first-order section y[n] = x[n-1] + c·(x[n] - y[n-1]) from in to out;
// state holds (x[-1], y[-1]).
void AllPassSection(const int32_t* in, size_t length, int32_t* out, uint16_t c,
                    int32_t* state) {
  // The first sample takes its predecessors from the state; the loop finds them in the buffers. As
  // in[n - 1] is read after out[n - 1] was written, the two buffers must not overlap.
  out[0] = SigProcScaleDiff32(c, SigProcSubSat32(in[0], state[1]), state[0]);
  for (size_t n = 1; n < length; ++n)
    out[n] = SigProcScaleDiff32(c, SigProcSubSat32(in[n], out[n - 1]), in[n - 1]);
  state[0] = in[length - 1];
  state[1] = out[length - 1];
}

}  // namespace

void SigProcAllPassQmf(int32_t* data, size_t length, int32_t* out, const uint16_t* coefficients,
                       int32_t* state) {
  // An empty frame leaves the state alone; the section would otherwise index length - 1.
  if (length == 0)
    return;
  // The sections alternate between the two buffers, so the third one ends in out and data is left
  // holding the second one's result.
  AllPassSection(data, length, out, coefficients[0], &state[0]);
  AllPassSection(out, length, data, coefficients[1], &state[2]);
  AllPassSection(data, length, out, coefficients[2], &state[4]);
}

void SigProcAnalysisQmf(const int16_t* in, size_t in_length, int16_t* low, int16_t* high,
                        int32_t* state_a, int32_t* state_b) {
  // The stack buffers hold one band of the longest frame.
  RTC_CHECK_LE(in_length, 2 * kSigProcMaxQmfBandLength);
  const size_t n = in_length / 2;
  int32_t even[kSigProcMaxQmfBandLength];
  int32_t odd[kSigProcMaxQmfBandLength];
  int32_t filter1[kSigProcMaxQmfBandLength];
  int32_t filter2[kSigProcMaxQmfBandLength];
  for (size_t i = 0; i < n; ++i) {
    even[i] = in[2 * i] * 1024;
    odd[i] = in[2 * i + 1] * 1024;
  }
  SigProcAllPassQmf(odd, n, filter1, kChainA, state_a);
  SigProcAllPassQmf(even, n, filter2, kChainB, state_b);
  for (size_t i = 0; i < n; ++i) {
    // The shift of 11 removes the Q10 scale and halves the sum; 1024 rounds. With both branches at
    // 1000·1024, low is 2049024 >> 11 = 1000 and high is 1024 >> 11 = 0.
    const int32_t sum = SigProcWrapAdd32(SigProcWrapAdd32(filter1[i], filter2[i]), 1024);
    const int32_t diff = SigProcWrapAdd32(SigProcWrapSub32(filter1[i], filter2[i]), 1024);
    low[i] = SigProcSat16(sum >> 11);
    high[i] = SigProcSat16(diff >> 11);
  }
}

void SigProcSynthesisQmf(const int16_t* low, const int16_t* high, size_t band_length,
                         int16_t* out, int32_t* state_a, int32_t* state_b) {
  RTC_CHECK_LE(band_length, kSigProcMaxQmfBandLength);
  int32_t sum[kSigProcMaxQmfBandLength];
  int32_t diff[kSigProcMaxQmfBandLength];
  int32_t filter1[kSigProcMaxQmfBandLength];
  int32_t filter2[kSigProcMaxQmfBandLength];
  for (size_t i = 0; i < band_length; ++i) {
    sum[i] = (low[i] + high[i]) * 1024;
    diff[i] = (low[i] - high[i]) * 1024;
  }
  // The chains are swapped against the analysis: low + high restores the branch that went through
  // chain A and now passes B, low - high the reverse. Both branches thus see the same total
  // filter.
  SigProcAllPassQmf(sum, band_length, filter1, kChainB, state_a);
  SigProcAllPassQmf(diff, band_length, filter2, kChainA, state_b);
  for (size_t i = 0; i < band_length; ++i) {
    out[2 * i] = SigProcSat16(SigProcWrapAdd32(filter2[i], 512) >> 10);
    out[2 * i + 1] = SigProcSat16(SigProcWrapAdd32(filter1[i], 512) >> 10);
  }
}

}  // namespace webrtc
