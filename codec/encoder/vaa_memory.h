#ifndef CODEC_ENCODER_VAA_MEMORY_H_
#define CODEC_ENCODER_VAA_MEMORY_H_

// The per-frame analysis record and its per-macroblock arrays, made at the
// encoder's set-up for `mbs` macroblocks and released at its teardown.

#include <stdint.h>

namespace wels {

struct sWelsEncCtx;

// 0, or 1 when memory runs out (what was made is released).
int32_t RequestVaa(sWelsEncCtx* context, int32_t mbs);
// Nothing without a record.
void FreeVaa(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_VAA_MEMORY_H_
