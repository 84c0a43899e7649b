/*
 * Codes the intra residual of a macroblock and rebuilds its samples: transform against the
 * prediction, quantise in place, scan into levels, then dequantise and add back to the prediction.
 * Coefficients in pCoeffLevel and levels in pDct are kept per block in decoding order, while the
 * non-zero counts are in raster order. Each path also records coded block pattern and DC flags in
 * the macroblock. The reconstruction goes straight into the decoded picture, where later blocks
 * predict from it. Chroma residual coding also serves inter macroblocks, with other rounding and a
 * cost limit.
 */
#include "codec/encoder/intra_residual.h"

#include <string.h>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/mb_coding_steps.h"
#include "codec/encoder/nonzero_cache.h"
#include "codec/encoder/quant_tables.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/transform_skip.h"

namespace wels {
namespace {

// Chroma coefficients follow the 16 luma blocks of 16 coefficients each.
constexpr int32_t kChromaCoefOffset = 256;

// The macroblock's non-zero count entry of chroma block k (raster) of a component.
int32_t ChromaCountIndex(int32_t component, int32_t k) { return 16 + (k >> 1) * 4 + (component - 1) * 2 + (k & 1); }

// Chroma bits of the coded block pattern only grow: DC only, then AC.
void RaiseChromaCbp(SMB* mb, uint8_t bits) {
  // When Cb has already raised the pattern to AC, a Cr with DC only must not lower it again. The
  // four luma bits are kept.
  if ((mb->uiCbp & 0x30) < bits) mb->uiCbp = static_cast<uint8_t>((mb->uiCbp & 0x0F) | bits);
}

// Sums the four 4x4 quarters of an 8x8 block, since the distortion table is used here at 4x4 size.
uint32_t Ssd8x8(const SEncoderFuncList* funcs, const uint8_t* a, int32_t stride_a, const uint8_t* b,
                int32_t stride_b) {
  const PSampleSsd4x4Func ssd = funcs->sDistortionFuncs.pfBlockSsd4x4;
  return ssd(a, stride_a, b, stride_b) + ssd(a + 4, stride_a, b + 4, stride_b) +
         ssd(a + 4 * stride_a, stride_a, b + 4 * stride_b, stride_b) +
         ssd(a + 4 * stride_a + 4, stride_a, b + 4 * stride_b + 4, stride_b);
}

}  // namespace

// The DC coefficients of the 16 blocks are coded as a block of their own, and the reconstruction
// takes the cheapest path that the remaining levels allow. The pattern and DC flags are only added
// to, so what they hold on entry stays.
void EncodeIntra16x16Luma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache) {
  int16_t* coef = cache->pCoeffLevel;
  int16_t* levels = cache->pDct;
  const uint8_t* enc = cache->pEncMb[0];
  uint8_t* dec = cache->pDecMb[0];
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t dec_stride = layer->iCsStride[0];
  const uint8_t* pred = cache->pMemPredLuma;
  const int32_t qp = mb->uiLumaQp;
  const int16_t* mf = QuantMf(qp);
  const int16_t* ff = QuantFfIntra(qp);
  const int32_t enc_offset[4] = {0, 8, 8 * enc_stride, 8 * enc_stride + 8};
  const int32_t dec_offset[4] = {0, 8, 8 * dec_stride, 8 * dec_stride + 8};
  // The prediction has a pitch of 16, so the lower 8x8 quarters start at 8 * 16 = 128 and 136.
  constexpr int32_t kPredOffset[4] = {0, 8, 128, 136};

  for (int32_t q = 0; q < 4; ++q)
    funcs->sTransformFuncs.pfDctFourT4(coef + 64 * q, enc + enc_offset[q], enc_stride, pred + kPredOffset[q], 16);
  alignas(16) int16_t dc[16];
  // The DC terms must be gathered before the quantisation of the four quarters below overwrites
  // coef.
  funcs->sTransformFuncs.pfHadamardT4Dc(dc, coef);
  // H.264 quantises this DC block with one more bit of shift than the AC; half the multiplier and
  // twice the rounding offset have that effect.
  funcs->sQuantFuncs.pfQuant4x4Dc(dc, static_cast<int16_t>(ff[0] * 2), static_cast<int16_t>(mf[0] >> 1));
  funcs->sScanFuncs.pfScan4x4(levels + kLumaDcOffset, dc);
  const bool has_dc = funcs->sQuantFuncs.pfGetNoneZeroCount(levels + kLumaDcOffset) > 0;

  bool has_ac = false;
  for (int32_t q = 0; q < 4; ++q) funcs->sQuantFuncs.pfQuantFour4x4(coef + 64 * q, ff, mf);
  for (int32_t i = 0; i < 16; ++i) {
    funcs->sScanFuncs.pfScan4x4Ac(levels + 16 * i, coef + 16 * i);
    const int32_t count = funcs->sQuantFuncs.pfGetNoneZeroCount(levels + 16 * i);
    // The count covers the AC scan only. Whether the DC block has levels is told by CBF_LUMA_DC
    // instead.
    mb->pNonZeroCount[kBlock4x4Raster[i]] = static_cast<int8_t>(count);
    has_ac = has_ac || count > 0;
  }
  if (has_dc) mb->uiCbfDc |= CBF_LUMA_DC;

  // With no levels at all the prediction itself is the reconstruction.
  if (!has_dc && !has_ac) {
    funcs->sCopyFuncs.pfBlockCopy16x16(dec, dec_stride, pred, 16);
    return;
  }
  if (has_dc) {
    // Above QP 11 the DC factor divides by 4 exactly; below, the rounding
    // of the standard's scaling is needed.
    if (qp > 11) {
      funcs->sReconstructionFuncs.pfDequantIHadamard4x4(dc, static_cast<uint16_t>(g_kDequant4x4.uiRows[qp][0] >> 2));
    } else {
      Hadamard4x4(dc);
      DequantLumaDcLowQp(dc, qp);
    }
  }
  if (!has_ac) {
    funcs->sReconstructionFuncs.pfIDctRecI16x16Dc(dec, dec_stride, pred, 16, dc);
    return;
  }
  // An Intra 16x16 macroblock signals luma AC for all four 8x8 quarters or for none, so one block
  // with levels sets all four bits.
  mb->uiCbp = static_cast<uint8_t>(mb->uiCbp | 15);
  for (int32_t q = 0; q < 4; ++q) funcs->sReconstructionFuncs.pfDequantFour4x4(coef + 64 * q, g_kDequant4x4.uiRows[qp]);
  // The DC values are already scaled, so they go in after the AC dequantisation, which would scale
  // them twice. Without DC levels the entry is cleared of what the AC passes left there. The
  // indices differ in order: block 2 takes dc[4].
  for (int32_t i = 0; i < 16; ++i) coef[16 * i] = has_dc ? dc[kBlock4x4Raster[i]] : 0;
  for (int32_t q = 0; q < 4; ++q) {
    funcs->sReconstructionFuncs.pfIDctFourT4Rec(dec + dec_offset[q], dec_stride, pred + kPredOffset[q], 16,
                                                coef + 64 * q);
  }
}

// Codes one luma block and leaves its reconstruction in the picture, so blocks must be coded in
// decoding order with pred made from the blocks before. With a slice given, the block is coded a
// second time without transform and the cheaper result by distortion plus lambda-weighted bits is
// kept.
void EncodeIntra4x4Block(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache,
                         int32_t block, const uint8_t* pred, SSlice* transform_skip_slice) {
  const int32_t raster = kBlock4x4Raster[block];
  // Block 5 has raster index 3, so x = 12 and y = 0; its pattern bit is 1 << 1 = 2, that of the
  // top-right 8x8 quarter.
  const int32_t x = 4 * (raster & 3), y = 4 * (raster >> 2);
  const int32_t enc_stride = layer->iEncStride[0];
  const int32_t dec_stride = layer->iCsStride[0];
  const uint8_t* enc = cache->pEncMb[0] + y * enc_stride + x;
  uint8_t* dec = cache->pDecMb[0] + y * dec_stride + x;
  int16_t* coef = cache->pCoeffLevel + 16 * block;
  int16_t* levels = cache->pDct + 16 * block;
  const int32_t qp = mb->uiLumaQp;
  // Saved before the first coding can set the bit, because the final choice may have no levels
  // although the first coding had some.
  const uint8_t cbp_before = mb->uiCbp;
  const uint8_t cbp_bit = static_cast<uint8_t>(1 << (block >> 2));

  funcs->sTransformFuncs.pfDctT4(coef, enc, enc_stride, pred, 4);
  funcs->sQuantFuncs.pfQuant4x4(coef, QuantFfIntra(qp), QuantMf(qp));
  funcs->sScanFuncs.pfScan4x4(levels, coef);
  const int32_t count = funcs->sQuantFuncs.pfGetNoneZeroCount(levels);
  mb->pNonZeroCount[raster] = static_cast<int8_t>(count);
  if (count == 0) {
    funcs->sCopyFuncs.pfBlockCopy4x4(dec, dec_stride, pred, 4);
  } else {
    mb->uiCbp = static_cast<uint8_t>(mb->uiCbp | cbp_bit);
    funcs->sReconstructionFuncs.pfDequant4x4(coef, g_kDequant4x4.uiRows[qp]);
    funcs->sReconstructionFuncs.pfIDctT4Rec(dec, dec_stride, pred, 4, coef);
  }
  if (transform_skip_slice == nullptr) return;

  // The second coding, without transform; the first one stays on a tie.
  const PSampleSsd4x4Func ssd = funcs->sDistortionFuncs.pfBlockSsd4x4;
  const int32_t lambda = MdLambda(qp);
  // Taken once, so both codings are measured with the same increment.
  const int32_t cbf_increment = Luma4x4CbfIncrement(mb, cache, block, true);
  const int64_t with_cost = LumaBlockRdCost(ssd(dec, dec_stride, enc, enc_stride),
                                            MeasureLuma4x4Bits(transform_skip_slice, levels, false, cbf_increment),
                                            lambda);
  alignas(16) int16_t with_coef[16];
  alignas(16) int16_t with_levels[16];
  alignas(16) uint8_t with_recon[16];
  // The second coding writes to the same coefficients, levels and picture samples, so the first
  // result is set aside in full.
  memcpy(with_coef, coef, sizeof with_coef);
  memcpy(with_levels, levels, sizeof with_levels);
  funcs->sCopyFuncs.pfBlockCopy4x4(with_recon, 4, dec, dec_stride);

  QuantiseTransformSkip4x4(funcs, coef, levels, enc, enc_stride, pred, 4, QuantFfIntra(qp), QuantMf(qp));
  const int32_t skip_count = funcs->sQuantFuncs.pfGetNoneZeroCount(levels);
  if (skip_count == 0) {
    funcs->sCopyFuncs.pfBlockCopy4x4(dec, dec_stride, pred, 4);
  } else {
    funcs->sReconstructionFuncs.pfDequant4x4Flat(coef, g_kDequant4x4.uiRows[qp]);
    funcs->sReconstructionFuncs.pfTransformSkipRec4x4(dec, dec_stride, pred, 4, coef);
  }
  const int64_t skip_cost = LumaBlockRdCost(ssd(dec, dec_stride, enc, enc_stride),
                                            MeasureLuma4x4Bits(transform_skip_slice, levels, true, cbf_increment),
                                            lambda);
  const bool skip = skip_cost < with_cost;
  // If the first coding wins, all three have to be put back together; otherwise levels and
  // reconstruction would belong to different codings.
  if (!skip) {
    memcpy(coef, with_coef, sizeof with_coef);
    memcpy(levels, with_levels, sizeof with_levels);
    funcs->sCopyFuncs.pfBlockCopy4x4(dec, dec_stride, with_recon, 4);
  }
  const int32_t kept = skip ? skip_count : count;
  mb->pNonZeroCount[raster] = static_cast<int8_t>(kept);
  mb->pTransformSkipFlag[block] = skip ? 1 : 0;
  // Built from the saved pattern, so a bit set by the first coding does not outlive it, while bits
  // of earlier blocks in the quarter stay.
  mb->uiCbp = kept > 0 ? static_cast<uint8_t>(cbp_before | cbp_bit) : cbp_before;
  if (kept > 0) CountLumaBlock(transform_skip_slice, skip);
}

// Expects the component's transformed residual in coef. Returns true when a residual was added to
// the picture. On false the prediction is the result, but the early return has not written it to
// the picture, so the caller must do so.
bool EncodeChromaResidual(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache,
                          int32_t component, bool intra, const uint8_t* pred) {
  const SQuantisationKernels& quant = funcs->sQuantFuncs;
  int16_t* coef = cache->pCoeffLevel + kChromaCoefOffset + 64 * (component - 1);
  int16_t* ac_levels = cache->pDct + kChromaAcOffset + 64 * (component - 1);
  int16_t* dc_levels = cache->pDct + kChromaDcOffset + 4 * (component - 1);
  const int32_t qp = mb->uiChromaQp;
  const int16_t* mf = QuantMf(qp);
  const int16_t* ff = intra ? QuantFfIntra(qp) : QuantFfInter(qp);
  // Kept so that the last step can undo this component's changes without losing those of luma or
  // the other component.
  const uint8_t cbp_before = mb->uiCbp;
  const uint32_t cbf_before = mb->uiCbfDc;

  alignas(16) int16_t dc[4];
  // The DC terms are read before the AC quantisation below rewrites coef.
  const bool has_dc = quant.pfHadamardQuant2x2(coef, static_cast<int16_t>(ff[0] * 2), static_cast<int16_t>(mf[0] >> 1),
                                               dc_levels, dc) > 0;
  alignas(16) int16_t max[4];
  quant.pfQuantFour4x4Max(coef, ff, mf, max);
  int32_t cost = 0;
  bool any_ac = false;
  for (int32_t k = 0; k < 4; ++k) {
    int16_t* block_levels = ac_levels + 16 * k;
    funcs->sScanFuncs.pfScan4x4Ac(block_levels, coef + 16 * k);
    // A largest level of 0 adds no cost, but the scan above has still written the block's levels.
    if (max[k] == 0) continue;
    any_ac = true;
    // One level above 1 adds 9 and so passes the limit of 6 alone. Blocks whose levels are all 0
    // or 1 are weighed by their scan, and only until the limit is passed.
    if (max[k] > 1)
      cost += 9;
    else if (cost <= 6)
      cost += quant.pfCalculateSingleCtr4x4(block_levels);
  }
  // Inter blocks keep their AC only above the cost limit; intra blocks
  // keep every block with levels.
  const bool keep_ac = intra ? any_ac : cost > 6;
  if (keep_ac) {
    for (int32_t k = 0; k < 4; ++k)
      mb->pNonZeroCount[ChromaCountIndex(component, k)] = static_cast<int8_t>(quant.pfGetNoneZeroCount(ac_levels + 16 * k));
    funcs->sReconstructionFuncs.pfDequantFour4x4(coef, g_kDequant4x4.uiRows[qp]);
    RaiseChromaCbp(mb, CBP_CHROMA_AC);
  } else {
    // The levels were already scanned, so dropping the AC means clearing them as well as the
    // coefficients; the DC may still be coded alone.
    memset(ac_levels, 0, 64 * sizeof(int16_t));
    memset(coef, 0, 64 * sizeof(int16_t));
    for (int32_t k = 0; k < 4; ++k) mb->pNonZeroCount[ChromaCountIndex(component, k)] = 0;
  }
  if (has_dc) {
    InverseChromaDc2x2(dc, g_kDequant4x4.uiRows[qp][0]);
    // Placed after the dequantisation or the clearing above, either of which would spoil the
    // finished DC values.
    for (int32_t k = 0; k < 4; ++k) coef[16 * k] = dc[k];
    RaiseChromaCbp(mb, CBP_CHROMA_DC);
    mb->uiCbfDc |= component == 1 ? CBF_CB_DC : CBF_CR_DC;
  }
  if (!has_dc && !keep_ac) return false;

  const int32_t enc_stride = layer->iEncStride[component];
  const int32_t dec_stride = layer->iCsStride[component];
  const uint8_t* enc = cache->pEncMb[component];
  uint8_t* dec = cache->pDecMb[component];
  funcs->sReconstructionFuncs.pfIDctFourT4Rec(dec, dec_stride, pred, 8, coef);
  // Equal distortion also drops the residual, as it would cost bits for no gain.
  if (Ssd8x8(funcs, dec, dec_stride, enc, enc_stride) < Ssd8x8(funcs, pred, 8, enc, enc_stride)) return true;
  // The residual does not lower the distortion: the prediction stays.
  memset(ac_levels, 0, 64 * sizeof(int16_t));
  memset(dc_levels, 0, 4 * sizeof(int16_t));
  memset(coef, 0, 64 * sizeof(int16_t));
  for (int32_t k = 0; k < 4; ++k) mb->pNonZeroCount[ChromaCountIndex(component, k)] = 0;
  // If Cb has set its bits and Cr is dropped here, the saved values still hold those of Cb.
  mb->uiCbp = cbp_before;
  mb->uiCbfDc = cbf_before;
  funcs->sCopyFuncs.pfBlockCopy8x8(dec, dec_stride, pred, 8);
  return false;
}

void EncodeIntraChroma(const SEncoderFuncList* funcs, const SDqLayer* layer, SMB* mb, SMbCache* cache) {
  for (int32_t component = 1; component <= 2; ++component) {
    const uint8_t* pred = cache->pMemPredChroma + 64 * (component - 1);
    int16_t* coef = cache->pCoeffLevel + kChromaCoefOffset + 64 * (component - 1);
    // The shared routine starts from transformed coefficients, so the transform has to run first
    // for each component.
    funcs->sTransformFuncs.pfDctFourT4(coef, cache->pEncMb[component], layer->iEncStride[component], pred, 8);
    // Covers the early return, which leaves the picture unwritten; after the distortion test the
    // same samples are simply written again.
    if (!EncodeChromaResidual(funcs, layer, mb, cache, component, true, pred))
      funcs->sCopyFuncs.pfBlockCopy8x8(cache->pDecMb[component], layer->iCsStride[component], pred, 8);
  }
}

}  // namespace wels
