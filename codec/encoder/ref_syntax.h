#ifndef CODEC_ENCODER_REF_SYNTAX_H_
#define CODEC_ENCODER_REF_SYNTAX_H_

// The reference list modification and marking flags of every slice header
// of the current layer, from the current picture's reference list.

#include <stdint.h>

namespace wels {

struct sWelsEncCtx;

void WelsUpdateRefSyntax(sWelsEncCtx* context, int32_t frame_type);

}  // namespace wels

#endif  // CODEC_ENCODER_REF_SYNTAX_H_
