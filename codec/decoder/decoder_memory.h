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

// Every per-macroblock array with its tag, for allocation and release alike.
template <typename Op>
bool ForEachMbArray(SMbArrays* mb, Op op) {
  return op(&mb->pMbType, "pCtx->sMb.pMbType[]") && op(&mb->pMv[0], "pCtx->sMb.pMv[][]") &&
         op(&mb->pRefIndex[0], "pCtx->sMb.pRefIndex[][]") &&
         op(&mb->pRefPic, "pCtx->sMb.pRefPic[]") && op(&mb->pLumaQp, "pCtx->sMb.pLumaQp[]") &&
         op(&mb->pNoSubMbPartSizeLessThan8x8Flag, "pCtx->sMb.pNoSubMbPartSizeLessThan8x8Flag[]") &&
         op(&mb->pTransformSize8x8Flag, "pCtx->sMb.pTransformSize8x8Flag[]") &&
         op(&mb->pChromaQp, "pCtx->sMb.pChromaQp[]") && op(&mb->pMvd[0], "pCtx->sMb.pMvd[][]") &&
         op(&mb->pCbfDc, "pCtx->sMb.pCbfDc[]") && op(&mb->pbTS, "pCtx->sMb.pbTS[]") &&
         op(&mb->pNzc, "pCtx->sMb.pNzc[]") && op(&mb->pNzcRs, "pCtx->sMb.pNzcRs[]") &&
         op(&mb->pScaledTCoeff, "pCtx->sMb.pScaledTCoeff[]") &&
         op(&mb->pIntraPredMode, "pCtx->sMb.pIntraPredMode[]") &&
         op(&mb->pIntra4x4FinalMode, "pCtx->sMb.pIntra4x4FinalMode[]") &&
         op(&mb->pIntraNxNAvailFlag, "pCtx->sMb.pIntraNxNAvailFlag") &&
         op(&mb->pChromaPredMode, "pCtx->sMb.pChromaPredMode[]") && op(&mb->pCbp, "pCtx->sMb.pCbp[]") &&
         op(&mb->pSubMbType, "pCtx->sMb.pSubMbType[]") && op(&mb->pSliceIdc, "pCtx->sMb.pSliceIdc[]") &&
         op(&mb->pResidualPredFlag, "pCtx->sMb.pResidualPredFlag[]") &&
         op(&mb->pInterPredictionDoneFlag, "pCtx->sMb.pInterPredictionDoneFlag[]") &&
         op(&mb->pMbCorrectlyDecodedFlag, "pCtx->sMb.pMbCorrectlyDecodedFlag[]") &&
         op(&mb->pMbRefConcealedFlag, "pCtx->pMbRefConcealedFlag[]");
}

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
