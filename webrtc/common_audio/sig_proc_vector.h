#ifndef WEBRTC_COMMON_AUDIO_SIG_PROC_VECTOR_H_
#define WEBRTC_COMMON_AUDIO_SIG_PROC_VECTOR_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Filling, copying and element-wise arithmetic over int16 and int32 vectors.
// Products and sums are formed in 32 bits; int16 results keep their low 16
// bits unless the routine saturates.

void SigProcFill16(int16_t* vector, int16_t value, size_t length);
void SigProcFill32(int32_t* vector, int32_t value, size_t length);
// dest_last[-i] = source[i]: the destination is written backwards.
void SigProcCopyReversed16(int16_t* dest_last, const int16_t* source, size_t length);
// out[0..n-1] = in[in_length - n .. in_length - 1].
void SigProcCopyFromEnd16(const int16_t* in, size_t in_length, size_t n, int16_t* out);

// out[i] = (in[i]·win[-i]) >> shift: the window is read backwards.
void SigProcReverseOrderMult(int16_t* out, const int16_t* in, const int16_t* win, size_t length,
                             int16_t right_shift);
// out[i] = (in[i]·win[i]) >> shift.
void SigProcElementwiseMult(int16_t* out, const int16_t* in, const int16_t* win, size_t length,
                            int16_t right_shift);
// out[i] = (a[i] + b[i]) >> shift.
void SigProcAddVectorsShifted(int16_t* out, const int16_t* a, const int16_t* b, size_t length,
                              int16_t right_shift);
// out[i] += (in[i]·gain + add) >> shift.
void SigProcAddAffineVector(int16_t* out, const int16_t* in, int16_t gain, int32_t add,
                            int16_t right_shift, size_t length);
// out[i] = (in[i]·gain + add) >> shift.
void SigProcAffineTransform(int16_t* out, const int16_t* in, int16_t gain, int32_t add,
                            int16_t right_shift, size_t length);
// out[i] = (in[i]·gain) >> shift.
void SigProcScaleVector(const int16_t* in, int16_t* out, int16_t gain, size_t length,
                        int16_t right_shift);
// out[i] = saturated (in[i]·gain) >> shift.
void SigProcScaleVectorSat(const int16_t* in, int16_t* out, int16_t gain, size_t length,
                           int16_t right_shift);
// out[i] = ((a[i]·gain_a) >> shift_a) + ((b[i]·gain_b) >> shift_b).
void SigProcScaleAndAddVectors(const int16_t* a, int16_t gain_a, int shift_a, const int16_t* b,
                               int16_t gain_b, int shift_b, int16_t* out, size_t length);
// Portable form of the dispatched SigProcScaleAndAddVectorsWithRound.
int SigProcScaleAndAddVectorsWithRoundC(const int16_t* a, int16_t gain_a, const int16_t* b,
                                        int16_t gain_b, int right_shift, int16_t* out,
                                        size_t length);

// right_shift > 0: in[i] >> right_shift; otherwise in[i]·2^(-right_shift)
// keeping 16 (or 32) bits.
void SigProcShift16(int16_t* out, size_t length, const int16_t* in, int16_t right_shift);
void SigProcShift32(int32_t* out, size_t length, const int32_t* in, int16_t right_shift);
// right_shift >= 0: saturated in[i] >> right_shift; otherwise saturated
// (in[i]·2^(-right_shift) wrapped to 32 bits).
void SigProcShift32To16(int16_t* out, size_t length, const int32_t* in, int right_shift);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_AUDIO_SIG_PROC_VECTOR_H_
