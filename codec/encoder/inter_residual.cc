#include "codec/encoder/inter_residual.h"

#include <string.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/intra_residual.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/quant_tables.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"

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

void EncodeInterLuma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  int16_t* coef = cache->pCoeffLevel;
  int16_t* levels = cache->pDct;
  const uint8_t* enc = cache->pEncMb[0];
  const int32_t enc_stride = layer->iEncStride[0];
  const uint8_t* pred = cache->pMemPredLuma;
  const int32_t qp = mb->uiLumaQp;
  const int32_t enc_offset[4] = {0, 8, 8 * enc_stride, 8 * enc_stride + 8};

  int32_t block_cost[4];
  int32_t total = 0;
  for (int32_t q = 0; q < 4; ++q) {
    mb->uiCbp = static_cast<uint8_t>(mb->uiCbp & ~(1 << q));
    funcs->sTransformFuncs.pfDctFourT4(coef + 64 * q, enc + enc_offset[q], enc_stride, pred + kQuadrantPredOffset[q], 16);
    alignas(16) int16_t max[4];
    quant.pfQuantFour4x4Max(coef + 64 * q, QuantFfInter(qp), QuantMf(qp), max);
    int32_t cost = 0;
    for (int32_t k = 0; k < 4; ++k) {
      int16_t* block_levels = levels + 16 * (4 * q + k);
      funcs->sScanFuncs.pfScan4x4(block_levels, coef + 16 * (4 * q + k));
      cost = AddBlockCost(quant, block_levels, max[k], cost, 5);
    }
    block_cost[q] = cost;
    total += cost;
  }
  for (int32_t i = 0; i < 16; ++i) mb->pNonZeroCount[i] = 0;
  for (int32_t q = 0; q < 4; ++q) {
    // Few cheap levels cost more bits than they gain.
    if (total < 6 || block_cost[q] < 4) {
      memset(levels + 64 * q, 0, 64 * sizeof(int16_t));
      memset(coef + 64 * q, 0, 64 * sizeof(int16_t));
      continue;
    }
    bool any = false;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t count = quant.pfGetNoneZeroCount(levels + 16 * (4 * q + k));
      mb->pNonZeroCount[kBlock4x4Raster[4 * q + k]] = static_cast<int8_t>(count);
      any = any || count > 0;
    }
    funcs->sReconstructionFuncs.pfDequantFour4x4(coef + 64 * q, g_kDequant4x4.uiRows[qp]);
    if (any) mb->uiCbp = static_cast<uint8_t>(mb->uiCbp | (1 << q));
  }
  if ((mb->uiCbp & 15) == 0) return;

  // A block whose reconstruction is not closer to the source than the
  // prediction alone is dropped.
  const PSampleSsd4x4Func ssd = funcs->sDistortionFuncs.pfBlockSsd4x4;
  alignas(16) uint8_t recon[256];
  for (int32_t q = 0; q < 4; ++q) {
    if ((mb->uiCbp & (1 << q)) == 0) continue;
    funcs->sReconstructionFuncs.pfIDctFourT4Rec(recon + kQuadrantPredOffset[q], 16, pred + kQuadrantPredOffset[q], 16, coef + 64 * q);
    bool any = false;
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t i = 4 * q + k;
      const int32_t raster = kBlock4x4Raster[i];
      const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
      if (mb->pNonZeroCount[raster] == 0) continue;
      const uint8_t* src = enc + y * enc_stride + x;
      if (ssd(recon + 16 * y + x, 16, src, enc_stride) < ssd(pred + 16 * y + x, 16, src, enc_stride)) {
        any = true;
        continue;
      }
      memset(levels + 16 * i, 0, 16 * sizeof(int16_t));
      memset(coef + 16 * i, 0, 16 * sizeof(int16_t));
      mb->pNonZeroCount[raster] = 0;
    }
    if (!any) mb->uiCbp = static_cast<uint8_t>(mb->uiCbp & ~(1 << q));
  }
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
                              const SMbCache* cache, const uint8_t* pred) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t qp = mb->uiLumaQp;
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
