#ifndef CODEC_DECODER_MB_RECON_H_
#define CODEC_DECODER_MB_RECON_H_

// Prediction and reconstruction of the current macroblock straight into the
// picture being decoded: intra blocks predicted and their residual added one
// after another, P macroblocks motion-compensated (with explicit weighted
// prediction) before their residual is added.

#include <stdint.h>

#include "codec/common/mc.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/dq_layer.h"

namespace wels {

struct SDecoderContext;

// One block's motion compensation: destinations, the reference planes, the
// picture size the vectors are clipped to.
struct SMcRefMember {
  uint8_t* pDstY;
  uint8_t* pDstU;
  uint8_t* pDstV;
  const uint8_t* pSrcY;
  const uint8_t* pSrcU;
  const uint8_t* pSrcV;
  int32_t iSrcLineLuma;
  int32_t iSrcLineChroma;
  int32_t iDstLineLuma;
  int32_t iDstLineChroma;
  int32_t iPicWidth;
  int32_t iPicHeight;
};

// The layer's line sizes and, when asked, the prediction pointers at the
// current macroblock. Inline: every macroblock sets them.
inline void SetMbPredPointers(SDecoderContext* ctx, bool with_pointers, PDqLayer layer) {
  PPicture pic = ctx->pDec;
  layer->iLumaStride = pic->iStride[0];
  layer->iChromaStride = pic->iStride[1];
  if (!with_pointers) return;
  layer->pPred[0] = pic->pPlane[0] + 16 * (layer->iMbX + layer->iMbY * layer->iLumaStride);
  layer->pPred[1] = pic->pPlane[1] + 8 * (layer->iMbX + layer->iMbY * layer->iChromaStride);
  layer->pPred[2] = pic->pPlane[2] + 8 * (layer->iMbX + layer->iMbY * layer->iChromaStride);
}
int32_t ReconstructIntra4x4Mb(int32_t mb, SDecoderContext* ctx, int16_t* coef, PDqLayer layer);
int32_t ReconstructIntra8x8Mb(int32_t mb, SDecoderContext* ctx, int16_t* coef, PDqLayer layer);
int32_t ReconstructIntra16x16Mb(int32_t mb, SDecoderContext* ctx, int16_t* coef, PDqLayer layer);
// Marks the list-0 references of the current slice whose weights change a
// plane's prediction (weighted prediction of P slices) in the layer's
// uiOwnWeightRefs, before its macroblocks are predicted.
void NoteOwnWeights(SDecoderContext* ctx, PDqLayer layer);
// The inter prediction of the current P macroblock at the three destinations,
// from the pictures the parse stored for its blocks (pRefPic).
void PredictInterMb(uint8_t* const dst[3], SDecoderContext* ctx);
// A w x h block at picture position (x, y) moved by the quarter-sample
// vector, its reads kept inside the reference's border.
void MotionCompensateBlock(const SMcRefMember* ref, int32_t x, int32_t y, const SWelsMcFuncTable* mc, int32_t w,
                           int32_t h, const int16_t* mv);
// The picture a partition with reference `ref` predicts from: list 0,
// except that reference 1 and the inter partitions of I slices copy from the
// picture being decoded in screen-content mode only (elsewhere reference 1
// is an ordinary reference, so streams with two or more references decode as
// coded). Inline: the parse asks for it for every quadrant of every inter
// macroblock.
inline PPicture ReferencePicture(SDecoderContext* ctx, int32_t ref) {
  if (ctx->pParam->bScreenContentMode && (ref == 1 || ctx->eSliceType == kSliceI)) return ctx->pDec;
  return ref >= 0 && ref < kMaxRefListEntries ? ctx->pRefList[0][ref] : nullptr;
}
// Fetches the reference samples inter macroblock mb, at column x and row y,
// predicts from (by its first block's picture and vector) towards the cache
// ahead of its motion compensation: the rows of a reference lie a picture's
// stride apart and would each be a cache miss there. Inline in the slice
// loop, and always, as is its row helper: GCC takes a function of prefetches
// alone for one without effects and drops a call of it not inlined early.
__attribute__((always_inline)) inline void PrefetchInterReference(PDqLayer layer, int32_t mb, int32_t x, int32_t y) {
  if (!(layer->pMbType[mb] & MB_TYPE_INTER)) return;
  const PPicture pic = layer->pRefPic[mb][0];
  if (pic == nullptr || pic->pPlane[0] == nullptr) return;
  const int16_t* mv = layer->pMv[0][mb][0];
  const int32_t width = 16 * layer->iMbWidth, height = 16 * layer->iMbHeight;
  const auto clip = [](int32_t lo, int32_t hi, int32_t v) { return v < lo ? lo : v > hi ? hi : v; };
  // As MotionCompensateBlock clips, with the six-tap filter's two rows and
  // columns before the block and three after; a vector whose vertical part
  // is whole reads the block's 16 rows alone.
  const int32_t fx = clip(-120, 4 * (width + 13), 64 * x + mv[0]);
  const int32_t fy = clip(-120, 4 * (height + 13), 64 * y + mv[1]);
  const int32_t luma_stride = pic->iStride[0];
  const uint8_t* luma = pic->pPlane[0] + (fx >> 2) - 2 + (fy >> 2) * luma_stride;
  const auto prefetch_row = [](const uint8_t* row) __attribute__((always_inline)) {
    __builtin_prefetch(row);
    __builtin_prefetch(row + 20);
  };
  // Unrolled: a loop's count and branch would cost as much as the
  // prefetches.
#pragma GCC unroll 16
  for (int32_t r = 0; r < 16; ++r) prefetch_row(luma + r * luma_stride);
  if (fy & 3) {
    for (int32_t r : {-2, -1, 16, 17, 18}) prefetch_row(luma + r * luma_stride);
  }
  if (pic->pPlane[1] == nullptr) return;
  const int32_t chroma_stride = pic->iStride[1];
  const int32_t chroma_offset = (fx >> 3) + (fy >> 3) * chroma_stride;
  // Cr's rows addressed from Cb's by the distance between the planes.
  const uint8_t* cb = pic->pPlane[1] + chroma_offset;
  const intptr_t to_cr = pic->pPlane[2] - pic->pPlane[1];
  const int32_t chroma_rows = (fy & 7) ? 9 : 8;
  for (int32_t r = 0; r < chroma_rows; ++r, cb += chroma_stride) {
    __builtin_prefetch(cb);
    __builtin_prefetch(cb + to_cr);
  }
}
// Fetches the lines of a picture that a macroblock (its luma at `luma`, Cb
// at `cb`, Cr to_cr after Cb) will write towards the cache ahead of its
// reconstruction (each row's stores would miss there), once per line: only
// where the macroblock starts a line in its first or second row (the strides
// are multiples of 32, so the rows' lines start in one of two phases).
// Inline: the slice loop steps the pointers along its macroblocks. Always:
// a function of prefetches alone reads to GCC as one without effects, and a
// call of it that is not inlined early is dropped.
__attribute__((always_inline)) inline void PrefetchMbDestination(const uint8_t* luma, int32_t luma_stride,
                                                                 const uint8_t* cb, int32_t chroma_stride,
                                                                 intptr_t to_cr) {
  // A line start lies in the macroblock's width of a row.
  const auto starts_line = [](const uint8_t* row, int32_t width) {
    return (reinterpret_cast<uintptr_t>(row) & 63) < static_cast<uintptr_t>(width);
  };
  if (starts_line(luma, 16) || starts_line(luma + luma_stride, 16)) {
#pragma GCC unroll 16
    for (int32_t r = 0; r < 16; ++r) __builtin_prefetch(luma + r * luma_stride, 1);
  }
  if (starts_line(cb, 8) || starts_line(cb + chroma_stride, 8)) {
#pragma GCC unroll 8
    for (int32_t r = 0; r < 8; ++r) {
      __builtin_prefetch(cb + r * chroma_stride, 1);
      __builtin_prefetch(cb + r * chroma_stride + to_cr, 1);
    }
  }
}
// The residual of an inter macroblock added over its prediction.
void AddInterResidual(SDecoderContext* ctx, PDqLayer layer, int32_t mb);

}  // namespace wels

#endif  // CODEC_DECODER_MB_RECON_H_
