#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_LSF_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_LSF_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"

// Line spectral frequencies (Q13 radians) of a frame and the filters made of
// them. An LPC filter is kIlbcLpcOrder + 1 Q12 coefficients, the first 4096.
constexpr size_t kIlbcLpcLength = kIlbcLpcOrder + 1;

// cos(x) in Q15 of an angle 0..pi in Q13 radians.
int16_t WebRtcIlbcfix_CosQ13(int16_t angle);

// The quantised LSFs of `lpc_n` sets from their three split indices each:
// the codebook vectors themselves (the codebooks hold absolute LSFs).
void WebRtcIlbcfix_SimpleLsfDeQ(int16_t* lsf, const int16_t* index, int16_t lpc_n);

// Moves too-close or out-of-order neighbours of each set apart and keeps
// every LSF but the last of a set within the lowest and highest allowed values.
void WebRtcIlbcfix_LsfCheck(int16_t* lsf, int16_t lpc_n);

// The Q12 LPC filter of one LSF set.
void WebRtcIlbcfix_Lsf2Lpc(int16_t* lpc, const int16_t* lsf);

// lpc[k] scaled by chirp[k] (Q15), rounded.
void WebRtcIlbcfix_BwExpand(int16_t* out, const int16_t* lpc, const int16_t* chirp);

// The synthesis filter of each subframe, interpolated from the previous
// frame's last LSFs `lsf_old` and this frame's sets. The LSFs carry the
// analysis' bandwidth expansion already: a second one here would make the
// filters differ from those of every other decoder of the same frames.
void WebRtcIlbcfix_InterpolateFilters(int16_t* filters, const int16_t* lsf_old,
                                      const int16_t* lsf, const IlbcFrameMode& mode);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_LSF_H_
