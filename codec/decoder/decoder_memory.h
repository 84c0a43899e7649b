#ifndef CODEC_DECODER_DECODER_MEMORY_H_
#define CODEC_DECODER_DECODER_MEMORY_H_

// The decoder context's defaults, parameters and dynamic memory: the picture
// buffer sized to the active SPS and the per-macroblock layer arrays.

#include <stdint.h>

#include "codec/api/codec_app_def.h"
#include "codec/common/trace.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

void SetDecoderDefaults(PWelsDecoderContext ctx, WelsTrace* trace);
// Copies the parameters, correcting an out-of-range concealment method; 4
// for a missing argument.
int32_t ApplyDecodingParam(PWelsDecoderContext ctx, const SDecodingParam* param);

// Takes the parameters' concealment method: its block copiers, and output
// unfrozen for the methods that never freeze it.
void SelectConcealmentCopiers(PWelsDecoderContext ctx);

// Opens the context's kernels and static memory; 3 for a missing context.
int32_t InitDecoderContext(PWelsDecoderContext ctx, WelsTrace* trace);
int32_t WelsOpenDecoder(PWelsDecoderContext ctx, WelsTrace* trace);
void CloseDecoder(PWelsDecoderContext ctx);

// Sizes the picture buffer for mb_width x mb_height macroblocks and the
// active SPS's references (18 pictures without one). 0, 1 out of memory or
// 4 invalid size; *realloc tells whether anything was made.
int32_t WelsRequestMem(PWelsDecoderContext ctx, int32_t mb_width, int32_t mb_height, bool* realloc);
int32_t SyncPictureResolutionExt(PWelsDecoderContext ctx, int32_t mb_width, int32_t mb_height);

// The layer record and per-macroblock arrays; larger memory made before
// stays in use. 0, 1 or 4.
int32_t InitialDqLayersContext(PWelsDecoderContext ctx, int32_t width, int32_t height);
void ReleaseDqLayersContext(PWelsDecoderContext ctx);

// Resolution-change mode: the references take the new coded size
// iLayerMemWidth x iLayerMemHeight, their content scaled to the new visible
// size. The context's iErrorCode, 1 when a picture or the video-processing
// interface could not be had.
int32_t RescaleRefPictures(PWelsDecoderContext ctx);

}  // namespace wels

#endif  // CODEC_DECODER_DECODER_MEMORY_H_
