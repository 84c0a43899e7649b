/*
 * Runs plain index loops over caller-owned int16 and int32 buffers, with no state kept between
 * calls. Arithmetic goes through the helpers of sig_proc_inline.h, so the choice between wrapping
 * and saturating is made per routine by the narrowing helper it uses. Apart from the one routine
 * that returns a status, lengths and pointers are the caller's responsibility, and a length of
 * zero does nothing.
 */
#include "webrtc/common_audio/sig_proc_vector.h"

#include "webrtc/common_audio/sig_proc_inline.h"

namespace webrtc {

void SigProcFill16(int16_t* vector, int16_t value, size_t length) {
  for (size_t i = 0; i < length; ++i)
    vector[i] = value;
}

void SigProcFill32(int32_t* vector, int32_t value, size_t length) {
  for (size_t i = 0; i < length; ++i)
    vector[i] = value;
}

// The buffers must not overlap: reversing in place would read elements that earlier steps have
// already overwritten.
void SigProcCopyReversed16(int16_t* dest_last, const int16_t* source, size_t length) {
  for (size_t i = 0; i < length; ++i)
    *(dest_last - i) = source[i];
}

// Needs n <= in_length; with in_length 10 and n 3 it copies elements 7, 8 and 9.
void SigProcCopyFromEnd16(const int16_t* in, size_t in_length, size_t n, int16_t* out) {
  for (size_t i = 0; i < n; ++i)
    out[i] = in[in_length - n + i];
}

// win points at the last window element used, and the length - 1 elements before it must be
// readable too.
void SigProcReverseOrderMult(int16_t* out, const int16_t* in, const int16_t* win, size_t length,
                             int16_t right_shift) {
  for (size_t i = 0; i < length; ++i)
    out[i] = SigProcLow16((in[i] * *(win - i)) >> right_shift);
}

void SigProcElementwiseMult(int16_t* out, const int16_t* in, const int16_t* win, size_t length,
                            int16_t right_shift) {
  for (size_t i = 0; i < length; ++i)
    out[i] = SigProcLow16((in[i] * win[i]) >> right_shift);
}

void SigProcAddVectorsShifted(int16_t* out, const int16_t* a, const int16_t* b, size_t length,
                              int16_t right_shift) {
  for (size_t i = 0; i < length; ++i)
    out[i] = SigProcLow16((a[i] + b[i]) >> right_shift);
}

// add enters before the shift, so a caller can pass 1 << (right_shift - 1) to round the term.
void SigProcAddAffineVector(int16_t* out, const int16_t* in, int16_t gain, int32_t add,
                            int16_t right_shift, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const int32_t term = SigProcWrapAdd32(in[i] * gain, add) >> right_shift;
    out[i] = SigProcLow16(SigProcWrapAdd32(out[i], term));
  }
}

void SigProcAffineTransform(int16_t* out, const int16_t* in, int16_t gain, int32_t add,
                            int16_t right_shift, size_t length) {
  for (size_t i = 0; i < length; ++i)
    out[i] = SigProcLow16(SigProcWrapAdd32(in[i] * gain, add) >> right_shift);
}

void SigProcScaleVector(const int16_t* in, int16_t* out, int16_t gain, size_t length,
                        int16_t right_shift) {
  for (size_t i = 0; i < length; ++i)
    out[i] = SigProcLow16((in[i] * gain) >> right_shift);
}

// Differs from SigProcScaleVector only when the result leaves the int16 range: 20000 * 4 >> 1 =
// 40000 gives 32767 here and -25536 there.
void SigProcScaleVectorSat(const int16_t* in, int16_t* out, int16_t gain, size_t length,
                           int16_t right_shift) {
  for (size_t i = 0; i < length; ++i)
    out[i] = SigProcSat16((in[i] * gain) >> right_shift);
}

// Both products are shifted before they are added, so each loses its own fraction: 3 >> 1 plus 3
// >> 1 is 2, although 6 >> 1 is 3.
void SigProcScaleAndAddVectors(const int16_t* a, int16_t gain_a, int shift_a, const int16_t* b,
                               int16_t gain_b, int shift_b, int16_t* out, size_t length) {
  for (size_t i = 0; i < length; ++i)
    out[i] = SigProcLow16(SigProcWrapAdd32((a[i] * gain_a) >> shift_a, (b[i] * gain_b) >> shift_b));
}

int SigProcScaleAndAddVectorsWithRoundC(const int16_t* a, int16_t gain_a, const int16_t* b,
                                        int16_t gain_b, int right_shift, int16_t* out,
                                        size_t length) {
  if (a == nullptr || b == nullptr || out == nullptr || length == 0 || right_shift < 0)
    return -1;
  // Half of the last step kept: 16 for a shift of 5. Building it as a left shift followed by a
  // right shift gives 0 for a shift of 0, without a negative shift count.
  const int32_t round = SigProcWrapShl32(1, right_shift) >> 1;
  for (size_t i = 0; i < length; ++i) {
    const int32_t sum = SigProcWrapAdd32(SigProcWrapAdd32(a[i] * gain_a, b[i] * gain_b), round);
    out[i] = SigProcLow16(sum >> right_shift);
  }
  return 0;
}

void SigProcShift16(int16_t* out, size_t length, const int16_t* in, int16_t right_shift) {
  for (size_t i = 0; i < length; ++i) {
    out[i] = right_shift > 0 ? static_cast<int16_t>(in[i] >> right_shift)
                             : SigProcLow16(SigProcWrapShl32(in[i], -right_shift));
  }
}

void SigProcShift32(int32_t* out, size_t length, const int32_t* in, int16_t right_shift) {
  for (size_t i = 0; i < length; ++i)
    out[i] = right_shift > 0 ? in[i] >> right_shift : SigProcWrapShl32(in[i], -right_shift);
}

// A left shift wraps before the saturation sees the value, so 1 << 30 with right_shift -2 becomes
// 0, not 32767.
void SigProcShift32To16(int16_t* out, size_t length, const int32_t* in, int right_shift) {
  for (size_t i = 0; i < length; ++i) {
    out[i] = right_shift >= 0 ? SigProcSat16(in[i] >> right_shift)
                              : SigProcSat16(SigProcWrapShl32(in[i], -right_shift));
  }
}

}  // namespace webrtc
