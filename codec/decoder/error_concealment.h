#ifndef CODEC_DECODER_ERROR_CONCEALMENT_H_
#define CODEC_DECODER_ERROR_CONCEALMENT_H_

// Concealment of a picture's macroblocks that were not decoded correctly,
// by the decoding parameters' method: the whole previous picture, its
// co-located macroblocks, or motion-compensated ones along the mean motion
// of the correctly decoded macroblocks; grey (128) where there is no source.
// It never fails: the previous picture being the picture itself only warns.

#include <stdint.h>

namespace wels {

struct SDecoderContext;
struct Picture;

// Runs the method on ctx->pDec, then marks it concealed (DecodeStatusDataConcealed)
// and incomplete; method 0 only flags DecodeStatusBitstreamError.
void ConcealPicture(SDecoderContext* ctx);

void DoErrorConFrameCopy(SDecoderContext* ctx);
void DoErrorConSliceCopy(SDecoderContext* ctx);
void DoErrorConSliceMVCopy(SDecoderContext* ctx);
// The mean list-0 vector and the reference of each index over the correctly
// decoded inter macroblocks, into iConcealMv and pConcealRef.
void AverageReferenceMotion(SDecoderContext* ctx);
// Macroblock (mb_x, mb_y) of cur, motion-compensated from prev.
void ConcealMbByMotion(SDecoderContext* ctx, Picture* cur, const Picture* prev, int32_t mb_x, int32_t mb_y);

}  // namespace wels

#endif  // CODEC_DECODER_ERROR_CONCEALMENT_H_
