#include "codec/decoder/cabac_residual.h"

#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/dequant.h"
#include "codec/decoder/mb_layer_common.h"

namespace wels {

namespace {

constexpr int32_t kCtxCodedBlockFlag = 85;
constexpr int32_t kCtxSignificant = 105;
constexpr int32_t kCtxLast = 166;
constexpr int32_t kCtxLevel = 227;
constexpr int32_t kCtxSignificant8x8 = 402;
constexpr int32_t kCtxLast8x8 = 417;
constexpr int32_t kCtxLevel8x8 = 426;

// By base kind 1..10 (entry 0 unused).
constexpr int8_t kCbfOffset[11] = {0, 0, 4, 8, 12, 16, 0, 12, 12, 16, 16};
constexpr int8_t kSignificantOffset[11] = {0, 0, 15, 29, 44, 47, 0, 44, 44, 47, 47};
constexpr int8_t kLevelOffset[11] = {0, 0, 10, 20, 30, 39, 0, 30, 30, 39, 39};
constexpr int8_t kLastIndex[11] = {0, 15, 14, 15, 3, 14, 63, 3, 3, 14, 14};

bool IsDcKind(int32_t kind) { return kind == kResidualLumaDc || kind == kResidualCbDc || kind == kResidualCrDc; }
bool IsChromaDcKind(int32_t kind) {
  return kind == kResidualChromaDc || kind == kResidualCbDc || kind == kResidualCrDc;
}

// The scaling list of a caller kind: 4x4 lists 0..5, 8x8 lists 0..1.
int32_t ResidualListOfKind(int32_t kind) {
  static const int8_t kList[19] = {0,           kListIntraY, kListIntraY, kListIntraY, kListIntraY,
                                   kListIntraY, 0,           kListIntraCb, kListIntraCr, kListIntraCb,
                                   kListIntraCr, kListIntraY, kListInterY, kListInterCb, kListInterCr,
                                   kListInterCb, kListInterCr, 0,          1};
  return kList[kind];
}

// Transform-bypass blocks (screen content): the flag, the significance
// contexts from two earlier positions, the levels' contexts.
constexpr int32_t kCtxTsFlag = 460;
constexpr int32_t kCtxTsSign = 461;
constexpr int32_t kCtxTsSignificant = 462;
constexpr int32_t kCtxTsFirstSignificant = 463;
constexpr int32_t kCtxTsLevel = 465;
constexpr uint8_t kTsNeighbours[16][2] = {{0, 0},  {0, 0}, {0, 1}, {1, 2}, {2, 3},  {1, 3},   {3, 5},   {5, 6},
                                          {3, 4},  {4, 8}, {8, 9}, {6, 8}, {6, 7},  {11, 12}, {10, 11}, {13, 14}};
constexpr uint8_t kTsScan[16] = {0, 1, 4, 5, 8, 2, 6, 3, 9, 12, 13, 10, 7, 11, 14, 15};

// A transform-bypass block's 16 levels by position and their count.
int32_t ParseTsCoefficients(SDecoderContext* ctx, int32_t* levels, int32_t* count) {
  memset(levels, 0, sizeof(*levels) * 16);
  int32_t significant = 0;
  uint32_t bin = 0;
  for (int32_t i = 0; i < 16; ++i) {
    if (i == 15 && significant == 0) {
      levels[15] = 1;
      significant = 1;
      break;
    }
    const int32_t ctx_idx = i == 0 ? kCtxTsFirstSignificant
                                   : kCtxTsSignificant + (levels[kTsNeighbours[i][0]] != 0) +
                                         (levels[kTsNeighbours[i][1]] != 0);
    const int32_t ret = CabacDecodeDecisionAt(ctx, ctx_idx, &bin);
    if (ret != 0) return ret;
    if (bin) {
      levels[i] = 1;
      ++significant;
    }
  }
  for (int32_t i = 15; i >= 0; --i) {
    if (levels[i] == 0) continue;
    int32_t ret = CabacDecodeDecisionAt(ctx, kCtxTsLevel, &bin);
    if (ret != 0) return ret;
    int32_t level = 1 + static_cast<int32_t>(bin);
    if (level == 2) {
      uint32_t tail = 0;
      ret = CabacDecodeTsLevelTail(ctx->pCabacDecEngine, ctx, &tail);
      if (ret != 0) return ret;
      level += static_cast<int32_t>(tail);
    }
    ret = CabacDecodeDecisionAt(ctx, kCtxTsSign, &bin);
    if (ret != 0) return ret;
    levels[i] = bin ? -level : level;
  }
  *count = significant;
  return 0;
}

}  // namespace

int32_t ResidualCoefficientCount(int32_t base_kind) { return kLastIndex[base_kind] + 1; }

namespace {

// coded_block_flag's condition of one side by the neighbouring block's
// count, inside the macroblock or not (an I_PCM macroblock's counts are
// 16); where no neighbour is available (count -1), whether the current
// macroblock is intra.
int32_t CodedBlockFlagCondition(int8_t count, bool intra) { return count < 0 ? intra : count != 0; }

// The increment of a 4x4 or AC block's coded_block_flag: the left side's
// condition plus twice the top's.
inline int32_t CodedBlockFlagIncrement(const int8_t* nzc_cache, int32_t block, bool intra) {
  const int32_t pos = g_kuiCache48CountScan4Idx[block];
  return CodedBlockFlagCondition(nzc_cache[pos - 1], intra) + 2 * CodedBlockFlagCondition(nzc_cache[pos - 8], intra);
}

// The same for the DC kinds, from the neighbour's pCbfDc bit.
int32_t DcFlagCondition(bool available, int32_t neighbour_type, uint16_t neighbour_cbf_dc, int32_t base_kind,
                        bool intra) {
  if (!available) return intra;
  if (neighbour_type == MB_TYPE_INTRA_PCM) return 1;
  return (neighbour_cbf_dc >> base_kind) & 1;
}

// CabacParseCodedBlockFlag on a run's registers, inline in the residual
// block.
__attribute__((always_inline)) inline int32_t ParseCodedBlockFlag(CabacLocalRegisters& engine, SDecoderContext* ctx,
                                                                  const SMbNeighbours* n, const int8_t* nzc_cache,
                                                                  int32_t block, int32_t base_kind, uint32_t* flag) {
  const PDqLayer layer = ctx->pCurDqLayer;
  const int32_t mb = layer->iMbXyIndex;
  const bool intra = (layer->pMbType[mb] & MB_TYPE_INTRA) != 0;
  const int32_t ctx_idx = kCtxCodedBlockFlag + kCbfOffset[base_kind];
  if (IsDcKind(base_kind)) {
    const int32_t cond_a = DcFlagCondition(n->iLeftAvail, n->iLeftType, n->iLeftAvail ? layer->pCbfDc[mb - 1] : 0,
                                           base_kind, intra);
    const int32_t cond_b = DcFlagCondition(n->iTopAvail, n->iTopType,
                                           n->iTopAvail ? layer->pCbfDc[mb - layer->iMbWidth] : 0, base_kind, intra);
    const int32_t ret = engine.Decision(&ctx->sCabacCtx[ctx_idx + cond_a + 2 * cond_b], flag);
    if (ret == 0 && *flag) layer->pCbfDc[mb] |= static_cast<uint16_t>(1u << base_kind);
    return ret;
  }
  return engine.Decision(&ctx->sCabacCtx[ctx_idx + CodedBlockFlagIncrement(nzc_cache, block, intra)], flag);
}

}  // namespace

int32_t CabacParseCodedBlockFlag(SDecoderContext* ctx, const SMbNeighbours* n, const int8_t* nzc_cache,
                                 int32_t block, int32_t base_kind, uint32_t* flag) {
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  return ParseCodedBlockFlag(engine, ctx, n, nzc_cache, block, base_kind, flag);
}

namespace {

// The significance map, frame coding: a last flag ends it; reaching the last
// index makes that position significant without a bin. Then the levels in
// reverse scan order, in two stretches: the levels of 1 before the first
// above 1, and the rest. Each signed level goes to place(scan position,
// level) as it is read; count is the number placed.
template <bool k8x8, typename Place>
__attribute__((always_inline)) inline int32_t ParseRun(CabacLocalRegisters& engine, SCabacCtx* contexts,
                                                       int32_t base_kind, Place place, int32_t* count) {
  const int32_t last_index = kLastIndex[base_kind];
  SCabacCtx* const significant =
      contexts + (k8x8 ? kCtxSignificant8x8 : kCtxSignificant + kSignificantOffset[base_kind]);
  SCabacCtx* const last = contexts + (k8x8 ? kCtxLast8x8 : kCtxLast + kSignificantOffset[base_kind]);
  uint8_t positions[64];
  int32_t n = 0;
  int32_t pos = 0;
  uint32_t bin = 0;
  for (; pos < last_index; ++pos) {
    int32_t ret = engine.Decision(significant + (k8x8 ? g_kuiCabacSigLast8x8CtxInc[pos][0] : pos), &bin);
    if (ret != 0) return ret;
    if (!bin) continue;
    positions[n++] = static_cast<uint8_t>(pos);
    ret = engine.Decision(last + (k8x8 ? g_kuiCabacSigLast8x8CtxInc[pos][2] : pos), &bin);
    if (ret != 0) return ret;
    if (bin) break;
  }
  if (pos == last_index) positions[n++] = static_cast<uint8_t>(pos);
  SCabacCtx* const level_base = contexts + (k8x8 ? kCtxLevel8x8 : kCtxLevel + kLevelOffset[base_kind]);
  // Until the first level above 1, all levels of 1 with the first bin's
  // increment counting them.
  int32_t k = n - 1;
  for (int32_t ones = 1; k >= 0; --k) {
    int32_t ret = engine.Decision(level_base + ones, &bin);
    if (ret != 0) return ret;
    if (bin) break;
    uint32_t sign = 0;
    ret = engine.Bypass(&sign);
    if (ret != 0) return ret;
    place(positions[k], sign ? -1 : 1);
    if (ones < 4) ++ones;
  }
  // From it on, the first bin's increment is 0 and the tail's counts the
  // levels above 1; bin holds coefficient k's first bin.
  if (k >= 0) {
    const int32_t largest_gt1 = IsChromaDcKind(base_kind) ? 3 : 4;
    for (int32_t above_one = 0;;) {
      int32_t level = 1 + static_cast<int32_t>(bin);
      int32_t ret = 0;
      if (bin) {
        uint32_t tail = 0;
        ret = CabacLevelTailOn(engine, level_base + 5 + above_one, &tail);
        if (ret != 0) return ret;
        level += static_cast<int32_t>(tail);  // below 2^16 + 14
        if (above_one < largest_gt1) ++above_one;
      }
      uint32_t sign = 0;
      ret = engine.Bypass(&sign);
      if (ret != 0) return ret;
      place(positions[k], sign ? -level : level);
      if (--k < 0) break;
      ret = engine.Decision(level_base, &bin);
      if (ret != 0) return ret;
    }
  }
  *count = n;
  return 0;
}

// A 4x4 or AC block's map and levels, dequantised into coef at the raster
// positions scan gives as they are read.
__attribute__((always_inline)) inline int32_t ParseAcCoefficientsInto(CabacLocalRegisters& engine, SDecoderContext* ctx,
                                                                      const uint8_t* scan, int32_t kind,
                                                                      int32_t base_kind, int16_t* coef, int32_t qp,
                                                                      int32_t* count) {
  SCabacCtx* const contexts = ctx->sCabacCtx;
  if (ctx->bScalingMatrixInUse) {
    const uint32_t* multipliers = ctx->sScaledDequant4x4[ResidualListOfKind(kind)][qp];
    const auto place = [coef, scan, multipliers](int32_t pos, int32_t level) {
      const int32_t r = scan[pos];
      coef[r] = DequantLevel4x4(level, multipliers[r], true);
    };
    return ParseRun<false>(engine, contexts, base_kind, place, count);
  }
  const uint16_t* multipliers = g_kuiDequantCoeff[qp];
  const auto place = [coef, scan, multipliers](int32_t pos, int32_t level) {
    const int32_t r = scan[pos];
    coef[r] = DequantLevel4x4(level, multipliers[r & 7], false);
  };
  return ParseRun<false>(engine, contexts, base_kind, place, count);
}

// A DC block's map and levels: the levels as they are, through their
// transforms after.
__attribute__((always_inline)) inline int32_t ParseDcCoefficientsInto(CabacLocalRegisters& engine, SDecoderContext* ctx,
                                                                      const uint8_t* scan, int32_t kind,
                                                                      int32_t base_kind, int16_t* coef, int32_t qp,
                                                                      int32_t* count) {
  const auto place = [coef, scan](int32_t pos, int32_t level) { coef[scan[pos]] = static_cast<int16_t>(level); };
  const int32_t ret = ParseRun<false>(engine, ctx->sCabacCtx, base_kind, place, count);
  if (ret != 0) return ret;
  if (base_kind == kResidualLumaDc) {
    WelsLumaDcDequantHadamard(coef, qp, ctx);
    return 0;
  }
  WelsChromaDcDequantHadamard(coef, qp, ResidualListOfKind(kind), ctx);
  return 0;
}

// Either of the above by the kind.
__attribute__((always_inline)) inline int32_t ParseCoefficientsInto(CabacLocalRegisters& engine, SDecoderContext* ctx,
                                                                    const uint8_t* scan, int32_t kind, int32_t base_kind,
                                                                    int16_t* coef, int32_t qp, int32_t* count) {
  return base_kind == kResidualLumaDc || IsChromaDcKind(base_kind)
             ? ParseDcCoefficientsInto(engine, ctx, scan, kind, base_kind, coef, qp, count)
             : ParseAcCoefficientsInto(engine, ctx, scan, kind, base_kind, coef, qp, count);
}

}  // namespace

int32_t CabacParseCoefficients(SDecoderContext* ctx, int32_t base_kind, int32_t* levels, int32_t* count) {
  memset(levels, 0, sizeof(*levels) * (kLastIndex[base_kind] + 1));
  const auto place = [levels](int32_t pos, int32_t level) { levels[pos] = level; };
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  return base_kind == kResidualLuma8x8 ? ParseRun<true>(engine, ctx->sCabacCtx, base_kind, place, count)
                                       : ParseRun<false>(engine, ctx->sCabacCtx, base_kind, place, count);
}

int32_t CabacParseResidualBlock(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* nzc_cache, int32_t block,
                                const uint8_t* scan, int32_t kind, int16_t* coef, int32_t qp) {
  const int32_t base_kind = ResidualBaseKind(kind);
  const int32_t pos = g_kuiCache48CountScan4Idx[block];
  PDqLayer layer = ctx->pCurDqLayer;
  const int32_t mb = layer->iMbXyIndex;
  int32_t ret = 0;
  {
    // The flag, the screen-content bypass flag and, but for a bypass
    // block, the map and levels on the engine's registers in locals.
    CabacLocalRegisters engine(ctx->pCabacDecEngine);
    uint32_t coded = 0;
    ret = ParseCodedBlockFlag(engine, ctx, n, nzc_cache, block, base_kind, &coded);
    if (ret != 0) return ret;
    nzc_cache[pos] = 0;
    if (!coded) return 0;
    uint32_t bypass = 0;
    if (ctx->pParam->bScreenContentMode && base_kind == kResidualLuma4x4 &&
        (layer->pMbType[mb] == MB_TYPE_INTRA4x4 || (layer->pMbType[mb] & MB_TYPE_INTER) != 0)) {
      ret = engine.Decision(&ctx->sCabacCtx[kCtxTsFlag], &bypass);
      if (ret != 0) return ret;
      layer->pbTS[mb][block] = bypass != 0;
    }
    if (!bypass) {
      int32_t count = 0;
      ret = ParseCoefficientsInto(engine, ctx, scan, kind, base_kind, coef, qp, &count);
      if (ret != 0) return ret;
      nzc_cache[pos] = static_cast<int8_t>(count);
      return 0;
    }
  }
  int32_t count = 0;
  int32_t levels[16];
  ret = ParseTsCoefficients(ctx, levels, &count);
  if (ret != 0) return ret;
  nzc_cache[pos] = static_cast<int8_t>(count);
  const bool lists = ctx->bScalingMatrixInUse;
  const int32_t list = ResidualListOfKind(kind);
  for (int32_t i = 0; i < 16; ++i) {
    if (levels[i] == 0) continue;
    if (lists) {
      const int32_t r = scan[i];
      coef[r] = DequantLevel4x4(levels[i], ctx->sScaledDequant4x4[list][qp][r], true);
    } else {
      coef[kTsScan[i]] = DequantLevel4x4(levels[i], g_kuiDequantCoeff[qp][0], false);
    }
  }
  return 0;
}

int32_t CabacParseChromaDcBlocks(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* nzc_cache, bool intra,
                                 int16_t* coef, const int8_t* qps) {
  // The neighbours' conditions of both flags as DcFlagCondition gives them,
  // by kind bit, read once.
  const PDqLayer layer = ctx->pCurDqLayer;
  const int32_t mb = layer->iMbXyIndex;
  const uint32_t unavailable = intra ? ~0u : 0u;
  const uint32_t left = !n->iLeftAvail ? unavailable
                        : n->iLeftType == MB_TYPE_INTRA_PCM ? ~0u : layer->pCbfDc[mb - 1];
  const uint32_t top = !n->iTopAvail ? unavailable
                       : n->iTopType == MB_TYPE_INTRA_PCM ? ~0u : layer->pCbfDc[mb - layer->iMbWidth];
  uint16_t* const cbf_dc = layer->pCbfDc + mb;
  SCabacCtx* const flag_contexts = ctx->sCabacCtx + kCtxCodedBlockFlag + kCbfOffset[kResidualCbDc];
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t kind = c == 0 ? (intra ? kResidualCbDc : 13) : (intra ? kResidualCrDc : 14);
    const int32_t base_kind = ResidualBaseKind(kind);
    int8_t* const entry = nzc_cache + g_kuiCache48CountScan4Idx[16 + 4 * c];
    uint32_t coded = 0;
    const uint32_t inc = ((left >> base_kind) & 1) + 2 * ((top >> base_kind) & 1);
    int32_t ret = engine.Decision(flag_contexts + inc, &coded);
    if (ret != 0) return ret;
    if (coded) *cbf_dc = static_cast<uint16_t>(*cbf_dc | (1u << base_kind));
    *entry = 0;
    if (!coded) continue;
    int32_t count = 0;
    ret = ParseDcCoefficientsInto(engine, ctx, kChromaDcScan, kind, base_kind, coef + 64 * c, qps[c], &count);
    if (ret != 0) return ret;
    *entry = static_cast<int8_t>(count);
  }
  return 0;
}

int32_t CabacParseResidualBlocks(SDecoderContext* ctx, const SMbNeighbours* n, int8_t* nzc_cache, int32_t first,
                                 int32_t count, uint32_t coded, const uint8_t* scan, int32_t kind, int16_t* coef,
                                 int32_t qp) {
  if (ctx->pParam->bScreenContentMode) {
    // A screen-content block may bypass its transform, which is read on the
    // engine in memory: block by block.
    for (int32_t i = 0; i < count; ++i) {
      if (((coded >> i) & 1) == 0) {
        nzc_cache[g_kuiCache48CountScan4Idx[first + i]] = 0;
        continue;
      }
      const int32_t ret = CabacParseResidualBlock(ctx, n, nzc_cache, first + i, scan, kind, coef + 16 * i, qp);
      if (ret != 0) return ret;
    }
    return 0;
  }
  // The blocks on the engine's registers in locals, what the kind selects
  // looked up once.
  const int32_t base_kind = ResidualBaseKind(kind);
  const PDqLayer layer = ctx->pCurDqLayer;
  const bool intra = (layer->pMbType[layer->iMbXyIndex] & MB_TYPE_INTRA) != 0;
  SCabacCtx* const flag_contexts = ctx->sCabacCtx + kCtxCodedBlockFlag + kCbfOffset[base_kind];
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  // Every count 0 first, then the blocks with residual alone, in decoding
  // order. No block's flag reads a later block's count.
  ClearBlockCounts(nzc_cache, first, count);
  for (uint32_t left = coded & ((1u << count) - 1); left != 0; left &= left - 1) {
    const int32_t i = __builtin_ctz(left);
    const int32_t block = first + i;
    int8_t* const entry = nzc_cache + g_kuiCache48CountScan4Idx[block];
    uint32_t flag = 0;
    int32_t ret = engine.Decision(flag_contexts + CodedBlockFlagIncrement(nzc_cache, block, intra), &flag);
    if (ret != 0) return ret;
    if (!flag) continue;
    int32_t levels = 0;
    ret = ParseAcCoefficientsInto(engine, ctx, scan, kind, base_kind, coef + 16 * i, qp, &levels);
    if (ret != 0) return ret;
    *entry = static_cast<int8_t>(levels);
  }
  return 0;
}

int32_t CabacParseResidualBlock8x8(SDecoderContext* ctx, int8_t* nzc_cache, int32_t block, const uint8_t* scan,
                                   int32_t kind, int16_t* coef, int32_t qp) {
  const uint16_t* multipliers =
      ctx->bScalingMatrixInUse ? ctx->sScaledDequant8x8[ResidualListOfKind(kind)][qp] : g_kuiDequantCoeff8x8[qp % 6];
  const auto place = [coef, scan, multipliers, qp](int32_t pos, int32_t level) {
    const int32_t r = scan[pos];
    coef[r] = DequantLevel8x8(level, multipliers[r], qp);
  };
  int32_t count = 0;
  CabacLocalRegisters engine(ctx->pCabacDecEngine);
  const int32_t ret = ParseRun<true>(engine, ctx->sCabacCtx, kResidualLuma8x8, place, &count);
  if (ret != 0) return ret;
  for (int32_t k = 0; k < 4; ++k) nzc_cache[g_kuiCache48CountScan4Idx[block + k]] = static_cast<int8_t>(count);
  return 0;
}

}  // namespace wels
