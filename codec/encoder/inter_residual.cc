#include "codec/encoder/inter_residual.h"

#include <string.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/intra_residual.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_coding_steps.h"
#include "codec/encoder/quant_tables.h"
#include "codec/encoder/rdoq.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/transform_skip.h"

namespace wels {
namespace {

constexpr int32_t kInterChromaCoefOffset = 256;
constexpr int32_t kQuadrantPredOffset[4] = {0, 8, 128, 136};  // quadrants at pitch 16

// The cost of one 4x4 block's levels added to a running cost: 9 for a level
// above 1, else the single-coefficient cost while the total is at most
// `limit`.
int32_t AddBlockCost(const SQuantisationKernels& quant, const int16_t* levels, int16_t max, int32_t cost,
                     int32_t limit) {
  if (max > 1) return cost + 9;
  if (max == 1 && cost <= limit) return cost + quant.pfCalculateSingleCtr4x4(levels);
  return cost;
}

}  // namespace

namespace {

int32_t NonZeroCount64(const SQuantisationKernels& quant, const int16_t* levels) {
  int32_t n = 0;
  for (int32_t k = 0; k < 4; ++k) n += quant.pfGetNoneZeroCount(levels + 16 * k);
  return n;
}

// The rate-distortion quantiser's dequantisation scale: level v stands for
// (k v + 128) >> 8 coefficient units, the quantiser's step of the position.
void RdoqScale(const int16_t* mf, int32_t count, int32_t period, int32_t* k) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t m = mf[i % period];
    k[i] = ((1 << 24) + m / 2) / m;
  }
}

// The four 8x8 transforms of the luma residual (TransformLumaResidual8x8):
// the source at pitch 16 and the prediction at pitch 32, as the transform
// reads them.
void TransformLumaResidual8x8(const SEncoderFuncList* funcs, int16_t* coef, const uint8_t* enc, int32_t enc_stride,
                              const uint8_t* pred) {
  alignas(16) uint8_t source[256];
  alignas(16) uint8_t prediction[512];
  funcs->sCopyFuncs.pfBlockCopy16x16AnySrc(source, 16, enc, enc_stride);
  funcs->sCopyFuncs.pfBlockCopy16x16AnySrc(prediction, 32, pred, 16);
  funcs->sTransformFuncs.pfDctFourT8(coef, source, prediction);
}

// The 8x8 kernels work on 32-byte aligned blocks, which the slice caches
// do not promise.
struct alignas(32) SAlignedBlock8x8 {
  int16_t iValues[64];
};

// 8x8 transform blocks: quantised (by the rate-distortion quantiser under
// trellis), scanned, a block's cost its count of levels.
void QuantiseLuma8x8(const SEncoderFuncList* funcs, const SInterLumaCoding& coding, int32_t qp, int16_t* coef,
                     int16_t* levels, int32_t* block_cost) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  const int16_t* mf = Quant8x8Mf(qp);
  const int16_t* ff = Quant8x8FfInter(qp);
  int32_t scale[64];
  if (coding.pCabacStates != nullptr) RdoqScale(mf, 64, 64, scale);
  for (int32_t b = 0; b < 4; ++b) {
    SAlignedBlock8x8 block;
    memcpy(block.iValues, coef + 64 * b, sizeof block.iValues);
    int16_t* c = block.iValues;
    const bool any = coding.pCabacStates != nullptr
                         ? WelsRdoqBlock(funcs, coding.pCabacStates, c, ff, mf, scale, kRdoqCategoryLuma8x8,
                                         coding.uiRdoqLambda8x8, 0, false, nullptr, 64) != 0
                         : quant.pfQuant8x8(c, mf, ff) != 0;
    block_cost[b] = 0;
    if (!any) memset(c, 0, 64 * sizeof(int16_t));
    memcpy(coef + 64 * b, c, 64 * sizeof(int16_t));
    if (!any) {
      memset(levels + 64 * b, 0, 64 * sizeof(int16_t));
      continue;
    }
    alignas(16) int16_t scanned[64];
    funcs->sScanFuncs.pfScan8x8(scanned, c);
    block_cost[b] = NonZeroCount64(quant, scanned);
    if (!coding.bCavlc) {
      memcpy(levels + 64 * b, scanned, sizeof scanned);
      continue;
    }
    SplitTransform8x8ForCavlc(levels + 64 * b, scanned);
  }
}

// 4x4 transform blocks: the coefficient cost of each 8x8 block's four; under
// trellis every block with levels counts as one of a level above one.
void QuantiseLuma4x4(const SEncoderFuncList* funcs, const SInterLumaCoding& coding, int32_t qp, int16_t* coef,
                     int16_t* levels, int32_t* block_cost) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  int32_t scale[16];
  if (coding.pCabacStates != nullptr) RdoqScale(QuantMf(qp), 16, 8, scale);
  for (int32_t q = 0; q < 4; ++q) {
    alignas(16) int16_t max[4];
    if (coding.pCabacStates != nullptr) {
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t n = WelsRdoqBlock(funcs, coding.pCabacStates, coef + 64 * q + 16 * k, QuantFfInter(qp),
                                        QuantMf(qp), scale, 2, coding.uiRdoqLambda4x4, 0, false, nullptr, 16);
        max[k] = static_cast<int16_t>(n != 0 ? 2 : 0);
      }
    } else {
      quant.pfQuantFour4x4Max(coef + 64 * q, QuantFfInter(qp), QuantMf(qp), max);
    }
    int32_t cost = 0;
    for (int32_t k = 0; k < 4; ++k) {
      int16_t* block_levels = levels + 16 * (4 * q + k);
      funcs->sScanFuncs.pfScan4x4(block_levels, coef + 16 * (4 * q + k));
      cost = AddBlockCost(quant, block_levels, max[k], cost, 5);
    }
    block_cost[q] = cost;
  }
}

// Per 8x8 block: the SSD of the reconstruction against the source (over
// its 4x4 blocks with levels, or all four of an 8x8 transform block) must
// be below that of the prediction alone, else its residual goes.
void DropResidualThatDoesNotHelp(const SEncoderFuncList* funcs, SMB* mb, SMbCache* cache, const uint8_t* enc,
                                 int32_t enc_stride, const uint8_t* pred) {
  int16_t* coef = cache->pCoeffLevel;
  int16_t* levels = cache->pDct;
  const bool t8 = mb->uiTransformSize8x8Flag != 0;
  const PSampleSsd4x4Func ssd = funcs->sDistortionFuncs.pfBlockSsd4x4;
  alignas(16) uint8_t recon[256];
  for (int32_t q = 0; q < 4; ++q) {
    if ((mb->uiCbp & (1 << q)) == 0) continue;
    if (t8) {
      // The in-place inverse transform consumes its coefficients.
      alignas(16) int16_t scratch[64];
      memcpy(scratch, coef + 64 * q, sizeof scratch);
      ReconstructViaScratch(recon + kQuadrantPredOffset[q], 16, pred + kQuadrantPredOffset[q], 16, scratch,
                            funcs->sReconstructionFuncs.pfIDctT8Rec, funcs->sCopyFuncs.pfBlockCopy8x8);
    } else {
      funcs->sReconstructionFuncs.pfIDctFourT4Rec(recon + kQuadrantPredOffset[q], 16, pred + kQuadrantPredOffset[q],
                                                  16, coef + 64 * q);
    }
    bool any = false;
    int32_t recon_sum = 0, pred_sum = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t i = 4 * q + k;
      const int32_t raster = kBlock4x4Raster[i];
      const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
      const uint8_t* src = enc + y * enc_stride + x;
      const int32_t r = ssd(recon + 16 * y + x, 16, src, enc_stride), p = ssd(pred + 16 * y + x, 16, src, enc_stride);
      if (t8) {
        recon_sum += r;
        pred_sum += p;
        continue;
      }
      if (mb->pNonZeroCount[raster] == 0) continue;
      if (r < p) {
        any = true;
        continue;
      }
      memset(levels + 16 * i, 0, 16 * sizeof(int16_t));
      memset(coef + 16 * i, 0, 16 * sizeof(int16_t));
      mb->pNonZeroCount[raster] = 0;
    }
    if (t8) {
      any = recon_sum < pred_sum;
      if (!any) {
        memset(levels + 64 * q, 0, 64 * sizeof(int16_t));
        memset(coef + 64 * q, 0, 64 * sizeof(int16_t));
        for (int32_t k = 0; k < 4; ++k) mb->pNonZeroCount[kBlock4x4Raster[4 * q + k]] = 0;
      }
    }
    if (!any) mb->uiCbp = static_cast<uint8_t>(mb->uiCbp & ~(1 << q));
  }
}

// One coding of the 16 luma 4x4 blocks, reconstructed at pitch 16 and
// scored per block (decoding order).
struct SLumaCoding {
  alignas(16) int16_t iCoef[256];
  alignas(16) int16_t iLevels[256];
  alignas(16) uint8_t uiRecon[256];
  int8_t iCount[16];   // non-zero counts, decoding order
  int64_t iCost[16];   // doubled rate-distortion cost, of blocks with levels in the first coding
};

// Per 4x4 block: a reconstruction not better than the prediction alone
// loses its levels; then the block is scored with its bits.
void ScoreLumaBlocks(const SEncoderFuncList* funcs, SSlice* slice, const uint8_t* enc, int32_t enc_stride,
                     const uint8_t* pred, const uint32_t* pred_ssd, const bool* scored, const int32_t* cbf_increment,
                     int32_t lambda, bool transform_skip, SLumaCoding* c) {
  const PSampleSsd4x4Func ssd = funcs->sDistortionFuncs.pfBlockSsd4x4;
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t raster = kBlock4x4Raster[i];
    const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
    uint8_t* recon = c->uiRecon + 16 * y + x;
    uint32_t distortion = pred_ssd[i];
    if (c->iCount[i] > 0) {
      distortion = ssd(recon, 16, enc + y * enc_stride + x, enc_stride);
      if (distortion >= pred_ssd[i]) {
        memset(c->iLevels + 16 * i, 0, 16 * sizeof(int16_t));
        memset(c->iCoef + 16 * i, 0, 16 * sizeof(int16_t));
        c->iCount[i] = 0;
        funcs->sCopyFuncs.pfBlockCopy4x4(recon, 16, pred + 16 * y + x, 16);
        distortion = pred_ssd[i];
      }
    }
    if (!scored[i]) continue;
    const int32_t bits = MeasureLuma4x4Bits(slice, c->iLevels + 16 * i, transform_skip, cbf_increment[i]);
    c->iCost[i] = LumaBlockRdCost(distortion, bits, lambda);
  }
}

// The blocks of the 8x8 blocks that had levels in the first coding coded
// without transform: scaled residual, flat quantisation at QP with the
// intra rounding under SCCOpt, the coefficient-cost rules (unless every
// block with levels is kept), dequantisation and reconstruction.
void CodeLumaWithoutTransform(const SEncoderFuncList* funcs, const SMB* mb, const uint8_t* enc, int32_t enc_stride,
                              const uint8_t* pred, uint8_t first_cbp, bool keep_all, SLumaCoding* c) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  const int32_t qp = mb->uiLumaQp;
  const int16_t* ff = mb->bSccOpt ? QuantFfIntra(qp) : QuantFfInter(qp);
  memset(c->iCoef, 0, sizeof c->iCoef);
  memset(c->iLevels, 0, sizeof c->iLevels);
  int32_t block_cost[4] = {0, 0, 0, 0};
  for (int32_t q = 0; q < 4; ++q) {
    if ((first_cbp & (1 << q)) == 0) continue;
    int32_t cost = 0;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t i = 4 * q + k;
      const int32_t raster = kBlock4x4Raster[i];
      const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
      const int32_t largest = QuantiseTransformSkip4x4(funcs, c->iCoef + 16 * i, c->iLevels + 16 * i,
                                                       enc + y * enc_stride + x, enc_stride, pred + 16 * y + x, 16, ff,
                                                       QuantMf(qp));
      cost = AddBlockCost(quant, c->iLevels + 16 * i, static_cast<int16_t>(largest), cost, 5);
    }
    block_cost[q] = cost;
  }
  const int32_t total = block_cost[0] + block_cost[1] + block_cost[2] + block_cost[3];
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t raster = kBlock4x4Raster[i];
    const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
    const int32_t q = i >> 2;
    if (!keep_all && (total < 6 || block_cost[q] < 4)) {
      memset(c->iLevels + 16 * i, 0, 16 * sizeof(int16_t));
      memset(c->iCoef + 16 * i, 0, 16 * sizeof(int16_t));
    }
    c->iCount[i] = static_cast<int8_t>(quant.pfGetNoneZeroCount(c->iLevels + 16 * i));
    if (c->iCount[i] == 0) {
      funcs->sCopyFuncs.pfBlockCopy4x4(c->uiRecon + 16 * y + x, 16, pred + 16 * y + x, 16);
      continue;
    }
    funcs->sReconstructionFuncs.pfDequant4x4Flat(c->iCoef + 16 * i, g_kDequant4x4.uiRows[qp]);
    funcs->sReconstructionFuncs.pfTransformSkipRec4x4(c->uiRecon + 16 * y + x, 16, pred + 16 * y + x, 16,
                                                      c->iCoef + 16 * i);
  }
}

// A copy macroblock's luma after the first coding (levels, coefficients,
// counts and pattern in the cache and the record): each block with levels
// is coded again without transform, and per block the coding of the lower
// rate-distortion cost (the first on ties) is kept and reconstructed into
// the picture.
void ChooseLumaTransform(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache,
                         const SInterLumaCoding& coding, const uint8_t* enc, int32_t enc_stride, const uint8_t* pred) {
  SSlice* slice = coding.pTransformSkipSlice;
  uint8_t* dec = cache->pDecMb[0];
  const int32_t dec_stride = layer->iCsStride[0];
  const uint8_t first_cbp = mb->uiCbp & 15;
  if (first_cbp == 0) {
    funcs->sCopyFuncs.pfBlockCopy16x16(dec, dec_stride, pred, 16);
    return;
  }
  const PSampleSsd4x4Func ssd = funcs->sDistortionFuncs.pfBlockSsd4x4;
  const int32_t lambda = MdLambda(mb->uiLumaQp);
  uint32_t pred_ssd[16];
  bool scored[16];
  int32_t cbf_increment[16];
  SLumaCoding with, without;
  memcpy(with.iCoef, cache->pCoeffLevel, sizeof with.iCoef);
  memcpy(with.iLevels, cache->pDct, sizeof with.iLevels);
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t raster = kBlock4x4Raster[i];
    const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
    pred_ssd[i] = ssd(pred + 16 * y + x, 16, enc + y * enc_stride + x, enc_stride);
    with.iCount[i] = mb->pNonZeroCount[raster];
    scored[i] = with.iCount[i] > 0;
    cbf_increment[i] = Luma4x4CbfIncrement(mb, cache, i, false);
  }
  for (int32_t q = 0; q < 4; ++q)
    funcs->sReconstructionFuncs.pfIDctFourT4Rec(with.uiRecon + kQuadrantPredOffset[q], 16,
                                                pred + kQuadrantPredOffset[q], 16, with.iCoef + 64 * q);
  ScoreLumaBlocks(funcs, slice, enc, enc_stride, pred, pred_ssd, scored, cbf_increment, lambda, false, &with);
  CodeLumaWithoutTransform(funcs, mb, enc, enc_stride, pred, first_cbp, coding.bKeepAll, &without);
  ScoreLumaBlocks(funcs, slice, enc, enc_stride, pred, pred_ssd, scored, cbf_increment, lambda, true, &without);

  mb->uiCbp = static_cast<uint8_t>(mb->uiCbp & ~15);
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t raster = kBlock4x4Raster[i];
    const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
    const bool skip = scored[i] && without.iCost[i] < with.iCost[i];
    const SLumaCoding& kept = skip ? without : with;
    memcpy(cache->pCoeffLevel + 16 * i, kept.iCoef + 16 * i, 16 * sizeof(int16_t));
    memcpy(cache->pDct + 16 * i, kept.iLevels + 16 * i, 16 * sizeof(int16_t));
    mb->pNonZeroCount[raster] = kept.iCount[i];
    mb->pTransformSkipFlag[i] = skip ? 1 : 0;
    funcs->sCopyFuncs.pfBlockCopy4x4(dec + y * dec_stride + x, dec_stride, kept.uiRecon + 16 * y + x, 16);
    if (kept.iCount[i] == 0) continue;
    mb->uiCbp = static_cast<uint8_t>(mb->uiCbp | (1 << (i >> 2)));
    CountLumaBlock(slice, skip);
  }
}

}  // namespace

void EncodeInterLuma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache,
                     const SInterLumaCoding& coding) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  int16_t* coef = cache->pCoeffLevel;
  int16_t* levels = cache->pDct;
  const uint8_t* enc = cache->pEncMb[0];
  const int32_t enc_stride = layer->iEncStride[0];
  const uint8_t* pred = cache->pMemPredLuma;
  const int32_t qp = mb->uiLumaQp;
  const bool t8 = mb->uiTransformSize8x8Flag != 0;
  mb->uiCbp = static_cast<uint8_t>(mb->uiCbp & ~15);

  int32_t block_cost[4];
  if (t8) {
    SAlignedBlock8x8 transformed[4];
    TransformLumaResidual8x8(funcs, transformed[0].iValues, enc, enc_stride, pred);
    memcpy(coef, transformed, sizeof transformed);
    QuantiseLuma8x8(funcs, coding, qp, coef, levels, block_cost);
  } else {
    const int32_t enc_offset[4] = {0, 8, 8 * enc_stride, 8 * enc_stride + 8};
    for (int32_t q = 0; q < 4; ++q)
      funcs->sTransformFuncs.pfDctFourT4(coef + 64 * q, enc + enc_offset[q], enc_stride, pred + kQuadrantPredOffset[q],
                                         16);
    QuantiseLuma4x4(funcs, coding, qp, coef, levels, block_cost);
  }
  const int32_t total = block_cost[0] + block_cost[1] + block_cost[2] + block_cost[3];
  for (int32_t i = 0; i < 16; ++i) mb->pNonZeroCount[i] = 0;
  for (int32_t q = 0; q < 4; ++q) {
    // Few cheap levels cost more bits than they gain, unless every level
    // was already priced by the trellis.
    if (!coding.bKeepAll && (total < 6 || block_cost[q] < 4)) {
      memset(levels + 64 * q, 0, 64 * sizeof(int16_t));
      memset(coef + 64 * q, 0, 64 * sizeof(int16_t));
      continue;
    }
    bool any = false;
    for (int32_t k = 0; k < 4; ++k) {
      // An 8x8 transform block under CABAC counts as a whole in each of
      // its four positions; CAVLC counts each interleaved quarter.
      const int32_t count = t8 && !coding.bCavlc ? block_cost[q] : quant.pfGetNoneZeroCount(levels + 16 * (4 * q + k));
      mb->pNonZeroCount[kBlock4x4Raster[4 * q + k]] = static_cast<int8_t>(count);
      any = any || count > 0;
    }
    if (t8) {
      SAlignedBlock8x8 block;
      memcpy(block.iValues, coef + 64 * q, sizeof block.iValues);
      funcs->sReconstructionFuncs.pfDequant8x8(block.iValues, g_kDequant8x8.iRows, qp);
      memcpy(coef + 64 * q, block.iValues, sizeof block.iValues);
    } else {
      funcs->sReconstructionFuncs.pfDequantFour4x4(coef + 64 * q, g_kDequant4x4.uiRows[qp]);
    }
    if (any) mb->uiCbp = static_cast<uint8_t>(mb->uiCbp | (1 << q));
  }
  if (coding.pTransformSkipSlice != nullptr) {
    ChooseLumaTransform(funcs, layer, mb, cache, coding, enc, enc_stride, pred);
    return;
  }
  if ((mb->uiCbp & 15) == 0) return;
  DropResidualThatDoesNotHelp(funcs, mb, cache, enc, enc_stride, pred);
}

void EncodeInterChroma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache) {
  for (int32_t component = 1; component <= 2; ++component) {
    const uint8_t* pred = cache->pMemPredChroma + 64 * (component - 1);
    int16_t* coef = cache->pCoeffLevel + kInterChromaCoefOffset + 64 * (component - 1);
    funcs->sTransformFuncs.pfDctFourT4(coef, cache->pEncMb[component], layer->iEncStride[component], pred, 8);
    // What is not kept must not reach the reconstruction.
    if (!EncodeChromaResidual(funcs, layer, mb, cache, component, false, pred)) memset(coef, 0, 64 * sizeof(int16_t));
  }
}

bool LumaResidualIsNegligible(const SEncoderFuncList* funcs, const SDqLayer* layer, const SMB* mb,
                              const SMbCache* cache, const uint8_t* pred, bool transform_8x8) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t qp = mb->uiLumaQp;
  if (transform_8x8) {
    SAlignedBlock8x8 coef[4];
    TransformLumaResidual8x8(funcs, coef[0].iValues, cache->pEncMb[0], enc_stride, pred);
    int32_t count = 0;
    for (int32_t b = 0; b < 4; ++b) {
      if (quant.pfQuant8x8(coef[b].iValues, Quant8x8Mf(qp), Quant8x8FfInter(qp)) == 0) continue;
      alignas(16) int16_t scanned[64];
      funcs->sScanFuncs.pfScan8x8(scanned, coef[b].iValues);
      count += NonZeroCount64(quant, scanned);
      if (count > 5) return false;
    }
    return true;
  }
  const int32_t enc_offset[4] = {0, 8, 8 * enc_stride, 8 * enc_stride + 8};
  int32_t cost = 0;
  for (int32_t q = 0; q < 4; ++q) {
    alignas(16) int16_t coef[64];
    alignas(16) int16_t levels[16];
    alignas(16) int16_t max[4];
    funcs->sTransformFuncs.pfDctFourT4(coef, cache->pEncMb[0] + enc_offset[q], enc_stride, pred + kQuadrantPredOffset[q], 16);
    quant.pfQuantFour4x4Max(coef, QuantFfInter(qp), QuantMf(qp), max);
    for (int32_t k = 0; k < 4; ++k) {
      if (max[k] > 1) return false;
      if (max[k] == 0) continue;
      funcs->sScanFuncs.pfScan4x4(levels, coef + 16 * k);
      cost += quant.pfCalculateSingleCtr4x4(levels);
      if (cost > 5) return false;
    }
  }
  return true;
}

bool ChromaResidualIsNegligible(const SEncoderFuncList* funcs, const SDqLayer* layer, const SMB* mb,
                                const SMbCache* cache, int32_t component, const uint8_t* pred) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  const int32_t qp = mb->uiChromaQp;
  alignas(16) int16_t coef[64];
  funcs->sTransformFuncs.pfDctFourT4(coef, cache->pEncMb[component], layer->iEncStride[component], pred, 8);
  const int16_t* mf = QuantMf(qp);
  const int16_t* ff = QuantFfInter(qp);
  if (quant.pfHadamardQuant2x2Skip(coef, static_cast<int16_t>(ff[0] * 2), static_cast<int16_t>(mf[0] >> 1)) != 0)
    return false;
  // The AC levels, with the DCs out of the way as the coding takes them.
  coef[0] = coef[16] = coef[32] = coef[48] = 0;
  alignas(16) int16_t max[4];
  quant.pfQuantFour4x4Max(coef, ff, mf, max);
  int32_t cost = 0;
  for (int32_t k = 0; k < 4; ++k) {
    if (max[k] > 1) return false;
    if (max[k] == 0) continue;
    alignas(16) int16_t levels[16];
    funcs->sScanFuncs.pfScan4x4Ac(levels, coef + 16 * k);
    cost += quant.pfCalculateSingleCtr4x4(levels);
    if (cost > 6) return false;
  }
  return true;
}

}  // namespace wels
