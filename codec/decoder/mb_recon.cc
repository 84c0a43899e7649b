/*
 * Turns a parsed macroblock into samples: a prediction first, then the residual added to it in
 * place. The intra functions do both at pPred. Inter macroblocks take two calls: PredictInterMb
 * writes motion-compensated, weighted samples to the given planes, and AddInterResidual adds the
 * levels to what stands at pPred. NoteOwnWeights must run before a slice's inter prediction,
 * because its mask decides which references are weighted. Levels lie in decoding order, 16 per 4x4
 * block, while counts and 4x4 modes lie in raster order.
 */
#include "codec/decoder/mb_recon.h"

#include <string.h>

#include "codec/decoder/decoder_context.h"
#include "codec/decoder/mb_neighbours.h"

namespace wels {

namespace {

uint8_t ClipSample(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

int32_t Clip3(int32_t lo, int32_t hi, int32_t v) { return v < lo ? lo : v > hi ? hi : v; }

// Raster 4x4 block of each 8x8 quadrant's top-left corner.
constexpr uint8_t kQuadrantFirstBlock[4] = {0, 2, 8, 10};

void PredictIntraChroma(SDecoderContext* ctx, PDqLayer layer, int32_t mb, int16_t* coef) {
  if (!LayerHasChroma(layer)) return;
  const int32_t stride = layer->iChromaStride;
  // One mode serves both planes and indexes the function table directly, so it must be a valid
  // final mode before this call.
  const int8_t mode = layer->pChromaPredMode[mb];
  ctx->pGetIChromaPredFunc[mode](layer->pPred[1], stride);
  ctx->pGetIChromaPredFunc[mode](layer->pPred[2], stride);
  if ((layer->pCbp[mb] >> 4) == 0) return;
  const uint8_t* counts = reinterpret_cast<const uint8_t*>(layer->pNzc[mb]);
  // Luma takes 16 * 16 = 256 levels and Cb another 64, hence 256 and 320. In rows of four, counts
  // 16, 17, 20, 21 belong to Cb and 18, 19, 22, 23 to Cr, each a 2x2 square like a luma quadrant.
  ctx->sIdctAdd.pfIdctFour4x4(layer->pPred[1], stride, coef + 256, counts + 16);
  ctx->sIdctAdd.pfIdctFour4x4(layer->pPred[2], stride, coef + 320, counts + 18);
}

// A reference without weights of its own for a plane carries 1 << denom and
// 0 there: the plane's prediction is unchanged.
bool IsPlainWeight(int32_t denom, int32_t weight, int32_t offset) { return weight == (1 << denom) && offset == 0; }

// Whether reference ref_index changes any plane's prediction (most
// references of a weighted stream carry no weights), for the slice's mask.
bool HasOwnWeights(const SPredWeightTabSyn& table, int32_t ref_index, bool chroma) {
  const auto& list = table.sPredList[0];
  if (!IsPlainWeight(table.uiLumaLog2WeightDenom, list.iLumaWeight[ref_index], list.iLumaOffset[ref_index]))
    return true;
  // Without chroma planes the chroma entries must not count, or a reference with plain luma
  // weights could be marked for nothing.
  if (!chroma) return false;
  return !IsPlainWeight(table.uiChromaLog2WeightDenom, list.iChromaWeight[ref_index][0],
                        list.iChromaOffset[ref_index][0]) ||
         !IsPlainWeight(table.uiChromaLog2WeightDenom, list.iChromaWeight[ref_index][1],
                        list.iChromaOffset[ref_index][1]);
}

// Rewrites the prediction in place, so it must run once per block, after motion compensation and
// before the residual is added.
void ApplyWeightedPrediction(const SPredWeightTabSyn& table, const SMcRefMember* ref, int32_t ref_index, int32_t w,
                             int32_t h, bool chroma) {
  auto weigh = [](uint8_t* p, int32_t stride, int32_t bw, int32_t bh, int32_t denom, int32_t weight,
                  int32_t offset) {
    if (IsPlainWeight(denom, weight, offset)) return;
    // The test avoids a shift by -1 when denom is 0.
    const int32_t round = denom >= 1 ? 1 << (denom - 1) : 0;
    for (int32_t y = 0; y < bh; ++y) {
      for (int32_t x = 0; x < bw; ++x) {
        // With denom 5, weight 40 and offset 2, a sample of 100 gives (4000 + 16) >> 5 = 125, then
        // 127. The clip comes last, so the steps before it may leave 0 to 255.
        p[y * stride + x] = ClipSample(((p[y * stride + x] * weight + round) >> denom) + offset);
      }
    }
  };
  const auto& list = table.sPredList[0];
  weigh(ref->pDstY, ref->iDstLineLuma, w, h, table.uiLumaLog2WeightDenom, list.iLumaWeight[ref_index],
        list.iLumaOffset[ref_index]);
  if (!chroma) return;
  weigh(ref->pDstU, ref->iDstLineChroma, w / 2, h / 2, table.uiChromaLog2WeightDenom,
        list.iChromaWeight[ref_index][0], list.iChromaOffset[ref_index][0]);
  weigh(ref->pDstV, ref->iDstLineChroma, w / 2, h / 2, table.uiChromaLog2WeightDenom,
        list.iChromaWeight[ref_index][1], list.iChromaOffset[ref_index][1]);
}

// A macroblock of one partition (P_Skip, 16x16): its 16x16 luma and 8x8
// chroma blocks from one picture by one vector, the kernels called straight
// from the picture's planes (no block description set up and read back).
void PredictOnePartition(uint8_t* const dst[3], SDecoderContext* ctx, PDqLayer layer, int32_t mb) {
  const PPicture pic = layer->pRefPic[mb][0];
  // Without a usable picture the destination keeps what it held.
  if (pic == nullptr || pic->pPlane[0] == nullptr) return;
  const int16_t* mv = layer->pMv[0][mb][0];
  // Positions are in quarter samples, 64 per macroblock. The limits let a block start from 30
  // samples before the picture to 13 past its far edge. For a width of three macroblocks the upper
  // limit is 4 * (48 + 13) = 244, so column 2 with a vector of 200 gives 128 + 200 = 328, cut to
  // 244. MotionCompensateBlock applies the same limits, and the two must change together.
  const int32_t fx = Clip3(-120, 4 * (16 * layer->iMbWidth + 13), 64 * layer->iMbX + mv[0]);
  const int32_t fy = Clip3(-120, 4 * (16 * layer->iMbHeight + 13), 64 * layer->iMbY + mv[1]);
  const int32_t luma_stride = pic->iStride[0];
  const SWelsMcFuncTable& mc = ctx->sMcFunc;
  // The shift rounds down, so a negative position keeps a positive fraction: -5 is sample -2 plus
  // three quarters.
  mc.pfMcLuma(pic->pPlane[0] + (fx >> 2) + (fy >> 2) * luma_stride, luma_stride, dst[0], layer->iLumaStride, fx, fy,
              16, 16);
  const bool chroma = LayerHasChroma(layer);
  if (chroma) {
    const int32_t chroma_stride = pic->iStride[1];
    // At half the resolution the same number counts eighths of a chroma sample: -5 is sample -1
    // plus three eighths.
    const int32_t chroma_offset = (fx >> 3) + (fy >> 3) * chroma_stride;
    mc.pfMcChromaPair(pic->pPlane[1] + chroma_offset, pic->pPlane[2] + chroma_offset, chroma_stride, dst[1], dst[2],
                      layer->iChromaStride, fx, fy, 8, 8);
  }
  const uint32_t own_weights = layer->uiOwnWeightRefs;
  if (own_weights == 0) return;
  const int32_t ref_index = layer->pRefIndex[0][mb][0];
  // The range test comes first because the index then shifts the mask and selects a table entry.
  if (ref_index >= kMaxRefPicCount || !(own_weights >> ref_index & 1)) return;
  // Only destination members are set, since ApplyWeightedPrediction reads no others.
  SMcRefMember ref;
  ref.pDstY = dst[0];
  ref.pDstU = dst[1];
  ref.pDstV = dst[2];
  ref.iDstLineLuma = layer->iLumaStride;
  ref.iDstLineChroma = layer->iChromaStride;
  ApplyWeightedPrediction(layer->sLayerSlice.sSliceHeaderExt.sSliceHeader.sPredWeightTable, &ref, ref_index, 16, 16,
                          chroma);
}


}  // namespace

int32_t ReconstructIntra4x4Mb(int32_t mb, SDecoderContext* ctx, int16_t* coef, PDqLayer layer) {
  const int32_t stride = layer->iLumaStride;
  const int8_t* modes = layer->pIntra4x4FinalMode[mb];
  // Each block is finished, residual included, before the next one, which may predict from its
  // samples. Offsets, levels and pbTS use the decoding index i, modes and counts the raster index:
  // i = 2 is raster 4, with levels from 32.
  for (int32_t i = 0; i < 16; ++i) {
    const int32_t raster = g_kuiScan4[i];
    uint8_t* dst = layer->pPred[0] + ctx->iDecBlockOffsetArray[i];
    // The function receives no availability, so the stored mode must already be the variant that
    // fits the sides present.
    ctx->pGetI4x4LumaPredFunc[modes[raster]](dst, stride);
    if (layer->pNzc[mb][raster] == 0) continue;
    if (layer->pbTS[mb][i]) {
      ctx->pBypassAddFunc4x4(dst, stride, coef + 16 * i);
    } else {
      ctx->sIdctAdd.pfIdct4x4Add(dst, stride, coef + 16 * i);
    }
  }
  PredictIntraChroma(ctx, layer, mb, coef);
  return 0;
}

int32_t ReconstructIntra8x8Mb(int32_t mb, SDecoderContext* ctx, int16_t* coef, PDqLayer layer) {
  const int32_t stride = layer->iLumaStride;
  const uint8_t avail = layer->pIntraNxNAvailFlag[mb];
  // The flag bits are 1 for top, 2 for top-left, 4 for left and 8 for top-right. The top-left
  // sample of quadrant 1 lies in the top macroblock, that of quadrant 2 in the left one, and that
  // of quadrant 3 in quadrant 0.
  const bool top_left[4] = {(avail & 2) != 0, (avail & 1) != 0, (avail & 4) != 0, true};
  // Quadrant 2 has quadrant 1 at its top right, already rebuilt; for quadrant 3 those samples lie
  // in the next macroblock, which is not decoded yet.
  const bool top_right[4] = {(avail & 1) != 0, (avail & 8) != 0, true, false};
  for (int32_t b = 0; b < 4; ++b) {
    const int32_t first = kQuadrantFirstBlock[b];
    uint8_t* dst = layer->pPred[0] + 8 * (b & 1) + 8 * (b >> 1) * stride;
    ctx->pGetI8x8LumaPredFunc[layer->pIntra4x4FinalMode[mb][first]](dst, stride, top_left[b], top_right[b]);
    const int8_t* n = layer->pNzc[mb];
    // One 8x8 transform spans four count entries, so a non-zero value in any of them calls for it.
    // Quadrant 3 tests raster 10, 11, 14 and 15.
    if (n[first] || n[first + 1] || n[first + 4] || n[first + 5]) {
      ctx->pIdctResAddPredFunc8x8(dst, stride, coef + 64 * b);
    }
  }
  PredictIntraChroma(ctx, layer, mb, coef);
  return 0;
}

int32_t ReconstructIntra16x16Mb(int32_t mb, SDecoderContext* ctx, int16_t* coef, PDqLayer layer) {
  const int32_t stride = layer->iLumaStride;
  uint8_t* luma = layer->pPred[0];
  // Entry 7 holds the 16x16 mode. FillIntraModeNeighbours reads entries 0 to 6 only, so it does
  // not mix with the 4x4 modes.
  ctx->pGetI16x16LumaPredFunc[layer->pIntraPredMode[mb][7]](luma, stride);
  const uint8_t* counts = reinterpret_cast<const uint8_t*>(layer->pNzc[mb]);
  for (int32_t b = 0; b < 4; ++b) {
    uint8_t* dst = luma + 8 * (b & 1) + 8 * (b >> 1) * stride;
    ctx->sIdctAdd.pfIdctFour4x4(dst, stride, coef + 64 * b, counts + kQuadrantFirstBlock[b]);
  }
  PredictIntraChroma(ctx, layer, mb, coef);
  return 0;
}

// x and y are luma positions in the picture, not in the macroblock, and w and h are luma sizes: a
// 4x4 block moves 2x2 chroma samples.
void MotionCompensateBlock(const SMcRefMember* ref, int32_t x, int32_t y, const SWelsMcFuncTable* mc, int32_t w,
                           int32_t h, const int16_t* mv) {
  const int32_t fx = Clip3(-120, 4 * (ref->iPicWidth + 13), 4 * x + mv[0]);
  const int32_t fy = Clip3(-120, 4 * (ref->iPicHeight + 13), 4 * y + mv[1]);
  const uint8_t* src = ref->pSrcY + (fx >> 2) + (fy >> 2) * ref->iSrcLineLuma;
  mc->pfMcLuma(src, ref->iSrcLineLuma, ref->pDstY, ref->iDstLineLuma, fx, fy, w, h);
  // PredictInterMb passes a null Cb source for a layer without chroma.
  if (ref->pSrcU == nullptr) return;
  const int32_t chroma_offset = (fx >> 3) + (fy >> 3) * ref->iSrcLineChroma;
  mc->pfMcChromaPair(ref->pSrcU + chroma_offset, ref->pSrcV + chroma_offset, ref->iSrcLineChroma, ref->pDstU,
                     ref->pDstV, ref->iDstLineChroma, fx, fy, w >> 1, h >> 1);
}

void NoteOwnWeights(SDecoderContext* ctx, PDqLayer layer) {
  // Cleared before the early return, so a slice without weighting does not inherit an earlier
  // mask.
  layer->uiOwnWeightRefs = 0;
  if (!layer->pPps->bWeightedPredFlag || ctx->eSliceType != kSliceP) return;
  const SPredWeightTabSyn& weights = layer->sLayerSlice.sSliceHeaderExt.sSliceHeader.sPredWeightTable;
  for (int32_t r = 0; r < kMaxRefPicCount; ++r) {
    // Bit r stands for reference r: own weights for references 0 and 2 give a mask of 5.
    if (HasOwnWeights(weights, r, LayerHasChroma(layer))) layer->uiOwnWeightRefs |= 1u << r;
  }
}


void PredictInterMb(uint8_t* const dst[3], SDecoderContext* ctx) {
  PDqLayer layer = ctx->pCurDqLayer;
  const int32_t mb = layer->iMbXyIndex;
  const uint16_t type = layer->pMbType[mb];
  if (type == MB_TYPE_SKIP || type == MB_TYPE_16x16) {
    PredictOnePartition(dst, ctx, layer, mb);
    return;
  }
  const bool chroma = LayerHasChroma(layer);
  const uint32_t own_weights = layer->uiOwnWeightRefs;
  const SPredWeightTabSyn& weights = layer->sLayerSlice.sSliceHeaderExt.sSliceHeader.sPredWeightTable;
  // What every partition shares is set once; a partition sets its
  // destination and, when its picture differs from the one before, its
  // source.
  SMcRefMember ref;
  ref.iDstLineLuma = layer->iLumaStride;
  ref.iDstLineChroma = layer->iChromaStride;
  ref.iPicWidth = layer->iMbWidth * 16;
  ref.iPicHeight = layer->iMbHeight * 16;
  // The pictures the parse looked up for each block.
  const PPicture* const pictures = layer->pRefPic[mb];
  // The lambda returns on a null picture before comparing, so the first usable one differs from
  // this and sets the source.
  PPicture last = nullptr;
  auto predict = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
    // The partition's top-left 4x4 block supplies picture, vector and reference for all of it: (8,
    // 8) gives 4 * 2 + 2 = 10.
    const int32_t block = 4 * (y >> 2) + (x >> 2);
    const PPicture pic = pictures[block];
    if (pic == nullptr || pic->pPlane[0] == nullptr) return;
    if (pic != last) {
      last = pic;
      ref.pSrcY = pic->pPlane[0];
      ref.pSrcU = chroma ? pic->pPlane[1] : nullptr;
      ref.pSrcV = chroma ? pic->pPlane[2] : nullptr;
      ref.iSrcLineLuma = pic->iStride[0];
      ref.iSrcLineChroma = pic->iStride[1];
    }
    ref.pDstY = dst[0] + x + y * ref.iDstLineLuma;
    ref.pDstU = dst[1] + x / 2 + y / 2 * ref.iDstLineChroma;
    ref.pDstV = dst[2] + x / 2 + y / 2 * ref.iDstLineChroma;
    MotionCompensateBlock(&ref, 16 * layer->iMbX + x, 16 * layer->iMbY + y, &ctx->sMcFunc, w, h,
                          layer->pMv[0][mb][block]);
    if (own_weights == 0) return;
    // Partitions may use different references, so each is weighted on its own, while ref still
    // holds its destination.
    const int32_t ref_index = layer->pRefIndex[0][mb][block];
    if (ref_index < kMaxRefPicCount && (own_weights >> ref_index & 1))
      ApplyWeightedPrediction(weights, &ref, ref_index, w, h, chroma);
  };
  switch (type) {
    case MB_TYPE_16x8:
      predict(0, 0, 16, 8);
      predict(0, 8, 16, 8);
      break;
    case MB_TYPE_8x16:
      predict(0, 0, 8, 16);
      predict(8, 0, 8, 16);
      break;
    case MB_TYPE_8x8:
    // Needs no path of its own, because references are looked up per block.
    case MB_TYPE_8x8_REF0:
      for (int32_t q = 0; q < 4; ++q) {
        const int32_t qx = 8 * (q & 1), qy = 8 * (q >> 1);
        // Values 1, 2, 4 and 8 select 8x8, 8x4, 4x8 and 4x4 parts; another value leaves the
        // quadrant unpredicted.
        switch (layer->pSubMbType[mb][q]) {
          case 1:
            predict(qx, qy, 8, 8);
            break;
          case 2:
            predict(qx, qy, 8, 4);
            predict(qx, qy + 4, 8, 4);
            break;
          case 4:
            predict(qx, qy, 4, 8);
            predict(qx + 4, qy, 4, 8);
            break;
          case 8:
            for (int32_t k = 0; k < 4; ++k) predict(qx + 4 * (k & 1), qy + 4 * (k >> 1), 4, 4);
            break;
          default:
            break;
        }
      }
      break;
    default:
      break;
  }
}

void AddInterResidual(SDecoderContext* ctx, PDqLayer layer, int32_t mb) {
  const int32_t stride = layer->iLumaStride;
  int16_t* coef = layer->pScaledTCoeff[mb];
  const int8_t* n = layer->pNzc[mb];
  // A quadrant without its coded-block-pattern bit carries no residual:
  // its levels were never read and stay cleared.
  const uint8_t coded = layer->pCbp[mb];
  const uint8_t* counts = reinterpret_cast<const uint8_t*>(n);
  // Only screen content codes blocks without the transform (pbTS).
  const bool bypass = ctx->pParam->bScreenContentMode;
  for (int32_t q = 0; q < 4; ++q) {
    // Bits 0 to 3 are the luma quadrants and the bits above them chroma: 0x12 means quadrant 1 and
    // chroma.
    if ((coded >> q & 1) == 0) continue;
    const int32_t b = kQuadrantFirstBlock[q];
    uint8_t* dst = layer->pPred[0] + 4 * (b / 4) * stride + 4 * (b % 4);
    if (layer->pTransformSize8x8Flag[mb]) {
      if (n[b] || n[b + 1] || n[b + 4] || n[b + 5]) ctx->pIdctResAddPredFunc8x8(dst, stride, coef + 64 * q);
      continue;
    }
    // Two or more coded blocks: the quadrant's four in one call (a form may
    // transform the uncoded ones too: their levels are cleared, they add 0).
    if (!bypass && (n[b] != 0) + (n[b + 1] != 0) + (n[b + 4] != 0) + (n[b + 5] != 0) >= 2) {
      ctx->sIdctAdd.pfIdctFour4x4(dst, stride, coef + 64 * q, counts + b);
      continue;
    }
    // Reached with fewer than two counted blocks, or in screen content mode, where each block must
    // choose between bypass and transform by its own flag.
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t i = 4 * q + k;
      const int32_t raster = g_kuiScan4[i];
      // A zero count alone does not skip the block: a non-zero first level is still added.
      if (n[raster] == 0 && coef[16 * i] == 0) continue;
      uint8_t* block = layer->pPred[0] + ctx->iDecBlockOffsetArray[i];
      if (layer->pbTS[mb][i]) {
        ctx->pBypassAddFunc4x4(block, stride, coef + 16 * i);
      } else {
        ctx->sIdctAdd.pfIdct4x4Add(block, stride, coef + 16 * i);
      }
    }
  }
  // Without chroma bits in the pattern no chroma level was read.
  if (!LayerHasChroma(layer) || (coded >> 4) == 0) return;
  ctx->sIdctAdd.pfIdctFour4x4(layer->pPred[1], layer->iChromaStride, coef + 256, counts + 16);
  ctx->sIdctAdd.pfIdctFour4x4(layer->pPred[2], layer->iChromaStride, coef + 320, counts + 18);
}

}  // namespace wels
