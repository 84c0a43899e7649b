/*
 * Sums products of 16-bit samples into 32-bit energies, correlations and decimated outputs.
 * SigProcEnergy takes its shift from SigProcScalingSquare and applies it to each square before
 * adding; the other sums use a shift given by the caller or the fixed 12 of the Q12 filter. Sums
 * wrap modulo 2^32 except in the dot product, which adds in 64 bits and clamps.
 */
#include "webrtc/common_audio/sig_proc_energy.h"

#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

int16_t SigProcScalingSquare(const int16_t* vector, size_t length, size_t times) {
  // Each absolute value is formed in 16 bits: -32768 stays negative and never
  // becomes the maximum.
  int16_t smax = -1;
  for (size_t i = 0; i < length; ++i) {
    const int16_t magnitude = vector[i] < 0 ? SigProcLow16(-vector[i]) : vector[i];
    if (magnitude > smax)
      smax = magnitude;
  }
  if (smax == 0)
    return 0;
  const int16_t nbits = SigProcSizeInBits(static_cast<uint32_t>(times));
  // For 160 squares with peak 30000, nbits is 8 and 900000000 has one spare bit, so the shift is 7
  // and the sum is at most 160·7031250 = 1125000000.
  const int16_t t = SigProcNormW32(smax * smax);
  return t <= nbits ? static_cast<int16_t>(nbits - t) : 0;
}

int32_t SigProcEnergy(const int16_t* vector, size_t length, int* scale) {
  const int shift = SigProcScalingSquare(vector, length, length);
  int32_t energy = 0;
  for (size_t i = 0; i < length; ++i)
    energy = SigProcWrapAdd32(energy, (vector[i] * vector[i]) >> shift);
  *scale = shift;
  return energy;
}

int32_t SigProcDotProductWithScale(const int16_t* a, const int16_t* b, size_t length,
                                   int scaling) {
  int64_t sum = 0;
  for (size_t i = 0; i < length; ++i)
    sum += (a[i] * b[i]) >> scaling;
  return sum > INT32_MAX ? INT32_MAX : (sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum));
}

void SigProcCrossCorrelationC(int32_t* out, const int16_t* seq1, const int16_t* seq2,
                              size_t dim_seq, size_t dim_corr, int right_shifts, int step) {
  for (size_t k = 0; k < dim_corr; ++k) {
    // The offset is signed, so a negative step moves the window backwards through seq2.
    const int16_t* shifted = seq2 + static_cast<ptrdiff_t>(k) * step;
    int32_t sum = 0;
    for (size_t j = 0; j < dim_seq; ++j)
      sum = SigProcWrapAdd32(sum, (seq1[j] * shifted[j]) >> right_shifts);
    out[k] = sum;
  }
}

int SigProcDownsampleFastC(const int16_t* in, size_t in_length, int16_t* out, size_t out_length,
                           const int16_t* coefficients, size_t coefficients_length, int factor,
                           size_t delay) {
  if (out_length == 0 || coefficients_length == 0)
    return -1;
  // One past the newest input index read: delay 3, factor 2 and 4 outputs give 10, so 9 inputs
  // return -1. With a delay below coefficients_length - 1 the filter also reads in front of in,
  // where the caller must hold the history.
  const size_t end = delay + static_cast<size_t>(factor) * (out_length - 1) + 1;
  if (in_length < end)
    return -1;
  for (size_t k = 0; k < out_length; ++k) {
    const ptrdiff_t i = static_cast<ptrdiff_t>(delay + k * static_cast<size_t>(factor));
    int32_t sum = 2048;  // rounds the Q12 result
    for (size_t j = 0; j < coefficients_length; ++j)
      sum = SigProcWrapAdd32(sum, coefficients[j] * in[i - static_cast<ptrdiff_t>(j)]);
    out[k] = SigProcSat16(sum >> 12);
  }
  return 0;
}

}  // namespace webrtc
