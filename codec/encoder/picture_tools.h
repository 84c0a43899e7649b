#ifndef CODEC_ENCODER_PICTURE_TOOLS_H_
#define CODEC_ENCODER_PICTURE_TOOLS_H_

// The routines a coded layer picture chooses before its slices: the Intra
// 4x4 decision with its cost family, and whether each slice task deblocks
// its own slice.

namespace wels {

struct sWelsEncCtx;

void WelsSelectPictureTools(sWelsEncCtx* context);

}  // namespace wels

#endif  // CODEC_ENCODER_PICTURE_TOOLS_H_
