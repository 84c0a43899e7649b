#ifndef WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_RESIDUAL_H_
#define WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_RESIDUAL_H_

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_bit_stream.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_frame_mode.h"
#include "webrtc/modules/audio_coding/codecs/ilbc/ilbc_tables.h"

// The residual of a frame from its start state and codebook parameters,
// shared by the decoder and by the encoder's own reconstruction.

// Codebook memory of the 40-sample subframes and of the start block's remainder.
constexpr size_t kIlbcCbMemory = kIlbcCbMemoryLength[0];
constexpr size_t kIlbcStartCbMemory = kIlbcStartCbMemoryLength[0];

// The `length` start-state samples from their scale and 3-bit levels: scaled,
// then filtered by the inverse of the encoder's all-pass phase dispersion
// (a circular convolution with the all-pass filter of `synt_filter`, Q12).
void WebRtcIlbcfix_StateConstruct(int16_t* out, int16_t idx_for_max, const int16_t* idx_vec,
                                  const int16_t* synt_filter, size_t length);

// Slides a codebook memory of kIlbcCbMemory samples by one subframe and
// appends the subframe `vector`.
void WebRtcIlbcfix_PushCbMemory(int16_t* mem, const int16_t* vector);

// The codebook memory of the first subframe after the start block (the
// decoded start block at its end), and of the first one before it (the
// decoded signal from the start block on, time-reversed).
void WebRtcIlbcfix_ForwardCbMemory(int16_t* mem, const int16_t* decoded, size_t start);
void WebRtcIlbcfix_BackwardCbMemory(int16_t* mem, const int16_t* decoded, size_t start,
                                    const IlbcFrameMode& mode);

// The first sample of the start state within the frame.
size_t WebRtcIlbcfix_StartPosition(const IlbcBits& bits, const IlbcFrameMode& mode);

// The whole residual (`mode.blockl` samples) of a frame with valid start
// block; false when a codebook index cannot be built.
bool WebRtcIlbcfix_DecodeResidual(int16_t* residual, const IlbcBits& bits,
                                  const int16_t* synt_filters, const IlbcFrameMode& mode);

#endif  // WEBRTC_MODULES_AUDIO_CODING_CODECS_ILBC_ILBC_RESIDUAL_H_
