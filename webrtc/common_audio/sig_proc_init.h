#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_INIT_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_INIT_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// The nine dispatched routines. Their entries hold the portable forms until
// SigProcInit installs the forms for this processor; every user calls
// SigProcInit once before using them.
struct SigProcDispatchTable {
  int16_t (*max_abs_value16)(const int16_t* vector, size_t length);
  int32_t (*max_abs_value32)(const int32_t* vector, size_t length);
  int16_t (*max_value16)(const int16_t* vector, size_t length);
  int32_t (*max_value32)(const int32_t* vector, size_t length);
  int16_t (*min_value16)(const int16_t* vector, size_t length);
  int32_t (*min_value32)(const int32_t* vector, size_t length);
  void (*cross_correlation)(int32_t* out, const int16_t* seq1, const int16_t* seq2,
                            size_t dim_seq, size_t dim_corr, int right_shifts, int step);
  int (*downsample_fast)(const int16_t* in, size_t in_length, int16_t* out, size_t out_length,
                         const int16_t* coefficients, size_t coefficients_length, int factor,
                         size_t delay);
  int (*scale_and_add_vectors_with_round)(const int16_t* a, int16_t gain_a, const int16_t* b,
                                          int16_t gain_b, int right_shift, int16_t* out,
                                          size_t length);
};

// Written once by SigProcInit, only read afterwards.
extern SigProcDispatchTable sig_proc_dispatch;

// Installs the dispatched routines the first time it is called in the
// process; later calls return at once. Safe from any thread.
void SigProcInit();

// How many times the table was installed (1 once SigProcInit ran).
int SigProcInstallCount();

// The dispatched routines, called through the table.

// Largest |v| computed in 32 bits and limited to 32767; 0 when empty.
inline int16_t SigProcMaxAbsValue16(const int16_t* vector, size_t length) {
  return sig_proc_dispatch.max_abs_value16(vector, length);
}
// Largest |v| as unsigned, limited to 0x7FFFFFFF; 0 when empty.
inline int32_t SigProcMaxAbsValue32(const int32_t* vector, size_t length) {
  return sig_proc_dispatch.max_abs_value32(vector, length);
}
// Largest value; -32768 when empty.
inline int16_t SigProcMaxValue16(const int16_t* vector, size_t length) {
  return sig_proc_dispatch.max_value16(vector, length);
}
// Largest value; INT32_MIN when empty.
inline int32_t SigProcMaxValue32(const int32_t* vector, size_t length) {
  return sig_proc_dispatch.max_value32(vector, length);
}
// Smallest value; 32767 when empty.
inline int16_t SigProcMinValue16(const int16_t* vector, size_t length) {
  return sig_proc_dispatch.min_value16(vector, length);
}
// Smallest value; INT32_MAX when empty.
inline int32_t SigProcMinValue32(const int32_t* vector, size_t length) {
  return sig_proc_dispatch.min_value32(vector, length);
}
// out[k] = wrapping sum over j < dim_seq of (seq1[j]·seq2[k·step + j]) >> right_shifts.
inline void SigProcCrossCorrelation(int32_t* out, const int16_t* seq1, const int16_t* seq2,
                                    size_t dim_seq, size_t dim_corr, int right_shifts,
                                    int step) {
  sig_proc_dispatch.cross_correlation(out, seq1, seq2, dim_seq, dim_corr, right_shifts, step);
}
// Q12 FIR decimation; -1 without writing on an empty output or filter or an
// input shorter than delay + factor·(out_length - 1) + 1, else 0.
inline int SigProcDownsampleFast(const int16_t* in, size_t in_length, int16_t* out,
                                 size_t out_length, const int16_t* coefficients,
                                 size_t coefficients_length, int factor, size_t delay) {
  return sig_proc_dispatch.downsample_fast(in, in_length, out, out_length, coefficients,
                                           coefficients_length, factor, delay);
}
// out[i] = (a[i]·gain_a + b[i]·gain_b + ((1 << shift) >> 1)) >> shift; -1
// without writing for a missing vector, length 0 or a negative shift.
inline int SigProcScaleAndAddVectorsWithRound(const int16_t* a, int16_t gain_a, const int16_t* b,
                                              int16_t gain_b, int right_shift, int16_t* out,
                                              size_t length) {
  return sig_proc_dispatch.scale_and_add_vectors_with_round(a, gain_a, b, gain_b, right_shift,
                                                            out, length);
}

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_INIT_H_
