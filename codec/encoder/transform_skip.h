#ifndef CODEC_ENCODER_TRANSFORM_SKIP_H_
#define CODEC_ENCODER_TRANSFORM_SKIP_H_

// Luma 4x4 blocks of screen content coded without transform, and what the
// residual coding needs to choose per block between the two codings: the
// transform-skip quantisation, the CABAC bits of a block measured on the
// slice's coder, and the rate-distortion cost SSD + bits * lambda^2 / 2.
// The choice runs while a slice copies blocks from the picture itself and
// searches by block features; each kept block with levels is counted in
// the slice, whose next picture's feature search reads the share.

#include <stdint.h>

namespace wels {

struct SEncoderFuncList;
struct SMB;
struct SMbCache;
struct SSlice;
struct SWelsSvcCodingParam;

// Whether the slice's luma 4x4 blocks may be coded without transform.
bool TransformSkipPassOn(const SWelsSvcCodingParam* param, const SSlice* slice);

// The residual of the source against the prediction, scaled by 4 in
// reversed sample order, quantised with ff[0] and mf[0] into `coef` and
// scanned into `levels` (16 each). -> the largest level magnitude.
int32_t QuantiseTransformSkip4x4(const SEncoderFuncList* funcs, int16_t* coef, int16_t* levels, const uint8_t* enc,
                                 int32_t enc_stride, const uint8_t* pred, int32_t pred_stride, const int16_t* ff,
                                 const int16_t* mf);

// The coded_block_flag increment of luma block `block` (decoding order):
// neighbours inside the macroblock by its non-zero counts as they stand,
// the others from the cache; `intra` for the current macroblock.
int32_t Luma4x4CbfIncrement(const SMB* mb, const SMbCache* cache, int32_t block, bool intra);

// The CABAC bits of one luma 4x4 block of a copy macroblock (levels in
// scan order), with or without transform, on the slice's coder as it
// stands at the macroblock; the coder is left exactly as it was.
int32_t MeasureLuma4x4Bits(SSlice* slice, const int16_t* levels, bool transform_skip, int32_t cbf_increment);

// The rate-distortion cost doubled: 2 * SSD + bits * lambda^2.
int64_t LumaBlockRdCost(uint32_t ssd, int32_t bits, int32_t lambda);

// A kept luma 4x4 block with levels into the slice's counts.
void CountLumaBlock(SSlice* slice, bool transform_skip);

}  // namespace wels

#endif  // CODEC_ENCODER_TRANSFORM_SKIP_H_
