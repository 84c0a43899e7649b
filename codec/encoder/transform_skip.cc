/*
 * Supplies the steps for choosing, per luma 4x4 block, between coding with and without transform.
 * Quantisation yields the levels, the flag increment and those levels go into a trial coding that
 * yields a bit count, and the cost function weighs the bits against the distortion. The trial runs
 * on the slice's real coder, so its state is saved before and restored after.
 */
#include "codec/encoder/transform_skip.h"

#include "codec/encoder/cabac_engine.h"
#include "codec/encoder/cabac_mb_syntax.h"
#include "codec/encoder/entropy_hooks.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/intra_residual.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/nonzero_cache.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/slice.h"

namespace wels {

bool TransformSkipPassOn(const SWelsSvcCodingParam* param, const SSlice* slice) {
  return param->bEnableIBC && slice->bFeatureSearchActive;
}

int32_t QuantiseTransformSkip4x4(const SEncoderFuncList* funcs, int16_t* coef, int16_t* levels, const uint8_t* enc,
                                 int32_t enc_stride, const uint8_t* pred, int32_t pred_stride, const int16_t* ff,
                                 const int16_t* mf) {
  funcs->sTransformFuncs.pfTransformSkip4x4(coef, enc, enc_stride, pred, pred_stride);
  funcs->sQuantFuncs.pfQuant4x4Flat(coef, ff, mf);
  funcs->sScanFuncs.pfScan4x4TransformSkip(levels, coef);
  // The maximum is taken over the quantised coefficients; 0 means the block has no levels.
  int32_t largest = 0;
  for (int32_t k = 0; k < 16; ++k) {
    const int32_t magnitude = coef[k] < 0 ? -coef[k] : coef[k];
    if (magnitude > largest) largest = magnitude;
  }
  return largest;
}

// The counts of earlier blocks in this macroblock must already be up to date. Raster 4, for
// example, takes its left flag from the cache and its top flag from counts[0]; the cache has rows
// of 8, hence pos - 8 for the one above.
int32_t Luma4x4CbfIncrement(const SMB* mb, const SMbCache* cache, int32_t block, bool intra) {
  const int32_t raster = kBlock4x4Raster[block];
  const int32_t pos = kLumaCachePos[block];
  const int8_t* counts = mb->pNonZeroCount;
  const int32_t left = raster % 4 != 0 ? counts[raster - 1] != 0 : cabac_syntax::CachedFlag(cache->iNonZeroCoeffCount, pos - 1);
  const int32_t top = raster >= 4 ? counts[raster - 4] != 0 : cabac_syntax::CachedFlag(cache->iNonZeroCoeffCount, pos - 8);
  return cabac_syntax::CbfIncrement(left, top, intra);
}

int32_t MeasureLuma4x4Bits(SSlice* slice, const int16_t* levels, bool transform_skip, int32_t cbf_increment) {
  SCabacEncEngine* engine = &slice->sCabacCtx;
  const bool estimating = engine->bEstimation;
  const bool overflow = engine->bOverflow;
  CabacSaveEngine(engine);
  // Only measuring: a carry must leave the bytes already written alone.
  engine->bEstimation = true;
  const int32_t before = CabacGetBsPosition(slice);
  CabacEngineCoder coder(engine);
  if (transform_skip)
    cabac_syntax::TransformSkipBlock(&coder, levels, cbf_increment);
  else
    cabac_syntax::ResidualBlock(&coder, levels, cabac_syntax::kLuma4x4, cbf_increment, true);
  // Read before the restore, which puts the position back.
  const int32_t bits = CabacGetBsPosition(slice) - before;
  CabacRestoreEngine(engine);
  engine->bEstimation = estimating;
  engine->bOverflow = overflow;
  return bits;
}

// Doubling avoids halving an odd product. SSD 100, 20 bits and lambda 6 give 200 + 720 = 920; the
// casts come first so the products are 64-bit.
int64_t LumaBlockRdCost(uint32_t ssd, int32_t bits, int32_t lambda) {
  return 2 * static_cast<int64_t>(ssd) + static_cast<int64_t>(bits) * lambda * lambda;
}

void CountLumaBlock(SSlice* slice, bool transform_skip) {
  if (transform_skip)
    ++slice->iSkipTransformCount;
  else
    ++slice->iPlainTransformCount;
}

}  // namespace wels
