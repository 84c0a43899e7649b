#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_ENHANCER_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_ENHANCER_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_decoder.h"

// Pitch-synchronous enhancement of a decoded residual: shifts the frame's
// residual into the decoder's history and writes `blockl` enhanced samples,
// one (20 ms) or two (30 ms) subframes behind the input. Returns the pitch
// lag of the frame's end (or, after a concealed frame, the lag of the
// rebuilt history).
size_t WebRtcIlbcfix_Enhance(int16_t* out, const int16_t* residual, IlbcDecoder* decoder);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_ENHANCER_H_
