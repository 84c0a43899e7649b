#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_DSP_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_DSP_H_

#include <stddef.h>
#include <stdint.h>

// Small signal routines the iLBC encoder and decoder share.

// Second-order high-pass filter in place: Q12 numerator `b` (3) and feedback
// `a` (-a1, -a2); output (accumulator + 2^(shift-1)) >> shift, saturated (13
// halves the encoder's input, 11 doubles the decoder's output). State: the
// last two inputs `mem_x` and outputs `mem_y` (each as high and low word).
void WebRtcIlbcfix_HpFilter(int16_t* signal, size_t length, const int16_t* b, const int16_t* a,
                            int16_t* mem_x, int16_t* mem_y, int shift);

// Right shift that keeps a sum of `length` products of samples up to `max_abs`
// within 31 bits.
int WebRtcIlbcfix_ProductShift(int16_t max_abs, size_t length);

// Sum over n < length of (a[n] * b[n]) >> shift, in 64 bits.
int64_t WebRtcIlbcfix_Dot(const int16_t* a, const int16_t* b, size_t length, int shift);

// True when c1^2 / e1 > c2^2 / e2 (energies positive), compared exactly.
bool WebRtcIlbcfix_BetterNormalised(int64_t c1, int64_t e1, int64_t c2, int64_t e2);

// c^2 / (e1 * e2) in Q15 (0 when an energy is 0), limited to 32767.
int16_t WebRtcIlbcfix_SquaredNormalisedQ15(int64_t c, int64_t e1, int64_t e2);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_DSP_H_
