#ifndef CODEC_ENCODER_CABAC_MB_SYNTAX_H_
#define CODEC_ENCODER_CABAC_MB_SYNTAX_H_

// The CABAC macroblock syntax of P and I slices (macroblock_layer and
// residual_block_cabac with their binarisations and context selection),
// written onto an arithmetic coder given as a template parameter:
//
//   engine->Decision(ctx_idx, bin)   a bin in context ctx_idx
//   engine->Bypass(bin)              an equiprobable bin
//   engine->Terminate(bin)           end_of_slice_flag, the I_PCM escape
//   engine->UegkSuffix(k, value)     the bypass exp-Golomb suffix of order k
//   engine->Estimating()             macroblocks are only being measured
//
// The slice's arithmetic coder provides these; tests drive the writer with
// a coder that records the bins. Neighbour contexts come from the left and
// top macroblock records (uiNeighbourFlags) and the macroblock cache's
// non-zero counts; for an 8x8-transformed block the residual coding stores
// the 8x8 block's count in each of its four entries.
//
// With intra block copy (the macroblock's bEnableIbc) the picture being
// coded is the last reference index, its block vectors are coded in whole
// samples, I slices take the P-slice syntax and luma 4x4 blocks may be
// coded without transform on contexts 460..478.

#include <stdint.h>

#include "codec/common/h264_tables.h"
#include "codec/encoder/chroma_qp.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/nonzero_cache.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace cabac_syntax {

// Residual block categories and their context offsets from coded_block_flag
// (85), significant_coeff_flag (105), last_significant_coeff_flag (166) and
// coeff_abs_level_minus1 (227); 8x8 blocks use 402, 417 and 426.
enum BlockCategory { kLumaDc = 0, kLumaAc = 1, kLuma4x4 = 2, kChromaDc = 3, kChromaAc = 4, kLuma8x8 = 5 };
constexpr int32_t kCbfOffset[5] = {0, 4, 8, 12, 16};
constexpr int32_t kSigOffset[5] = {0, 15, 29, 44, 47};
constexpr int32_t kLevelOffset[5] = {0, 10, 20, 30, 39};
constexpr int32_t kCoefficientCount[6] = {16, 15, 16, 4, 15, 64};
// The transform-skip flag of a luma 4x4 block; contexts up to 478 follow.
constexpr int32_t kTransformSkipFlagCtx = 460;
constexpr int32_t kContextCount = 481;

// What the writer knows of the macroblock being written and its neighbours.
struct Neighbours {
  const SMB* left;  // null when not available
  const SMB* top;
  bool intra;       // the current macroblock is intra
};

inline bool IsIntra(const SMB* mb) { return (mb->uiMbType & (MB_TYPE_INTRA4x4 | MB_TYPE_INTRA16x16)) != 0; }
inline bool IsSkip(const SMB* mb) { return mb->uiMbType == MB_TYPE_SKIP; }

// The unary bins of value with the first bin in `first`, the second in
// `second` and the rest in `rest`, without the terminating zero when the
// value reaches `max` (truncated unary, max < 0: no limit).
template <typename Engine>
void Unary(Engine* engine, uint32_t value, int32_t first, int32_t second, int32_t rest, int32_t max = -1) {
  for (uint32_t i = 0; i < value; ++i) engine->Decision(i == 0 ? first : i == 1 ? second : rest, 1);
  if (max < 0 || static_cast<int32_t>(value) < max) engine->Decision(value == 0 ? first : value == 1 ? second : rest, 0);
}

// mvd_l0 of one component: UEG3, signed, prefix cut at 9, contexts from base
// by the neighbours' summed magnitude.
template <typename Engine>
void Mvd(Engine* engine, int32_t base, int32_t neighbour_sum, int32_t d) {
  const int32_t magnitude = d < 0 ? -d : d;
  const int32_t first = base + (neighbour_sum < 3 ? 0 : neighbour_sum <= 32 ? 1 : 2);
  const int32_t prefix = magnitude < 9 ? magnitude : 9;
  for (int32_t i = 0; i < prefix; ++i) engine->Decision(i == 0 ? first : base + (i < 4 ? i + 2 : 6), 1);
  if (prefix < 9) engine->Decision(prefix == 0 ? first : base + (prefix < 4 ? prefix + 2 : 6), 0);
  if (magnitude >= 9) engine->UegkSuffix(3, static_cast<uint32_t>(magnitude - 9));
  if (magnitude != 0) engine->Bypass(d < 0 ? 1 : 0);
}

// The stored vector difference of the 4x4 block left of / above raster block k.
inline const SMVUnitXY* LeftMvd(const SMB* mb, const Neighbours& n, int32_t k) {
  if (k % 4 != 0) return &mb->sMvd[k - 1];
  return n.left != nullptr ? &n.left->sMvd[k + 3] : nullptr;
}
inline const SMVUnitXY* TopMvd(const SMB* mb, const Neighbours& n, int32_t k) {
  if (k >= 4) return &mb->sMvd[k - 4];
  return n.top != nullptr ? &n.top->sMvd[k + 12] : nullptr;
}

// The partition whose first 4x4 block (raster) is `first`, `w` x `h` blocks
// of 4x4, predicted from the cache's predictor there.
template <typename Engine>
void PartitionMvd(Engine* engine, SMB* mb, const SMbCache* cache, const Neighbours& n, int32_t first, int32_t w,
                  int32_t h, int32_t copy_ref) {
  const SMVUnitXY* left = LeftMvd(mb, n, first);
  const SMVUnitXY* top = TopMvd(mb, n, first);
  auto magnitude = [](const SMVUnitXY* v, bool x) {
    if (v == nullptr) return 0;
    const int32_t c = x ? v->iMvX : v->iMvY;
    return c < 0 ? -c : c;
  };
  int32_t dx = mb->sMv[first].iMvX - cache->sMbMvp[first].iMvX;
  int32_t dy = mb->sMv[first].iMvY - cache->sMbMvp[first].iMvY;
  // A block vector into the picture itself is coded in whole samples.
  const bool block_copy = mb->bEnableIbc && mb->pRefIndex[(first >> 3) * 2 + ((first & 3) >> 1)] == copy_ref;
  const int32_t scale = block_copy ? 4 : 1;
  if (block_copy) {
    dx >>= 2;
    dy >>= 2;
  }
  Mvd(engine, 40, magnitude(left, true) + magnitude(top, true), dx);
  Mvd(engine, 47, magnitude(left, false) + magnitude(top, false), dy);
  const SMVUnitXY stored = {static_cast<int16_t>(dx * scale), static_cast<int16_t>(dy * scale)};
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) mb->sMvd[first + 4 * y + x] = stored;
  }
}

// ref_idx_l0 of 8x8 block b: unary, contexts by the neighbours' indexes above 0.
template <typename Engine>
void RefIdx(Engine* engine, const SMB* mb, const Neighbours& n, int32_t b) {
  auto above_zero = [](const SMB* m, int32_t block) {
    return m != nullptr && !IsSkip(m) && !IsIntra(m) && m->pRefIndex[block] > 0;
  };
  const bool left = (b & 1) ? mb->pRefIndex[b - 1] > 0 : above_zero(n.left, b + 1);
  const bool top = b >= 2 ? mb->pRefIndex[b - 2] > 0 : above_zero(n.top, b + 2);
  Unary(engine, static_cast<uint32_t>(mb->pRefIndex[b]), 54 + left + 2 * top, 58, 59);
}

// coded_block_pattern: four luma bins, then one or two chroma bins.
template <typename Engine>
void CodedBlockPattern(Engine* engine, const SMB* mb, const Neighbours& n) {
  const uint8_t cbp = mb->uiCbp;
  // A luma bin's neighbour counts when it is an uncoded 8x8 block of an
  // available macroblock; unavailable ones count as coded.
  auto uncoded = [](const SMB* m, int32_t block) { return m != nullptr && ((m->uiCbp >> block) & 1) == 0; };
  for (int32_t b = 0; b < 4; ++b) {
    const bool left = (b & 1) ? ((cbp >> (b - 1)) & 1) == 0 : uncoded(n.left, b + 1);
    const bool top = b >= 2 ? ((cbp >> (b - 2)) & 1) == 0 : uncoded(n.top, b + 2);
    engine->Decision(73 + left + 2 * top, (cbp >> b) & 1);
  }
  auto chroma = [](const SMB* m, int32_t at_least) { return m != nullptr && !IsSkip(m) && (m->uiCbp >> 4) >= at_least; };
  const int32_t c = cbp >> 4;
  engine->Decision(77 + chroma(n.left, 1) + 2 * chroma(n.top, 1), c != 0);
  if (c != 0) engine->Decision(81 + chroma(n.left, 2) + 2 * chroma(n.top, 2), c == 2);
}

// mb_type of an intra macroblock after its prefix: I_NxN, or I_16x16 with
// its luma, chroma and prediction bins; contexts from `base` (3 in I
// slices, 17 as the suffix in P slices, where the first bin has no
// neighbour increment).
template <typename Engine>
void IntraMbType(Engine* engine, const SMB* mb, const SMbCache* cache, int32_t first_ctx, bool p_suffix) {
  if (mb->uiMbType == MB_TYPE_INTRA4x4) {
    engine->Decision(first_ctx, 0);
    return;
  }
  const int32_t base = p_suffix ? 17 : 3;
  const uint8_t cbp = mb->uiCbp;
  const uint32_t mode = cache->uiLumaI16x16Mode > 3 ? 2 : cache->uiLumaI16x16Mode;
  const int32_t chroma = cbp >> 4;
  engine->Decision(first_ctx, 1);
  engine->Terminate(0);  // not I_PCM
  engine->Decision(base + (p_suffix ? 1 : 3), (cbp & 15) != 0);
  engine->Decision(base + (p_suffix ? 2 : 4), chroma != 0);
  if (chroma != 0) engine->Decision(base + (p_suffix ? 2 : 5), chroma == 2);
  engine->Decision(base + (p_suffix ? 3 : 6), mode >> 1);
  engine->Decision(base + (p_suffix ? 3 : 7), mode & 1);
}

// coded_block_flag of a block from its neighbours' flags: an unavailable
// neighbour counts for intra macroblocks only.
inline int32_t CbfIncrement(int32_t left, int32_t top, bool intra) {
  auto term = [intra](int32_t flag) { return flag < 0 ? (intra ? 1 : 0) : flag; };
  return term(left) + 2 * term(top);
}
// The flag of a cached block: -1 when not available, else whether it has levels.
inline int32_t CachedFlag(const uint8_t* counts, int32_t pos) {
  return counts[pos] == kNeighbourUnavailable ? -1 : counts[pos] != 0;
}
// The flag of a DC block of a neighbour macroblock (bit of uiCbfDc), -1 when
// the macroblock is not available.
inline int32_t DcFlag(const SMB* m, uint32_t bit) { return m == nullptr ? -1 : (m->uiCbfDc & bit) != 0; }

// One residual block in scan order; coded_block_flag first unless 8x8.
// -> whether the block has levels.
template <typename Engine>
bool ResidualBlock(Engine* engine, const int16_t* levels, int32_t category, int32_t cbf_increment,
                   bool skip_flag = false) {
  const int32_t count = kCoefficientCount[category];
  int32_t last = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (levels[i] != 0) last = i;
  }
  if (category != kLuma8x8) {
    engine->Decision(85 + kCbfOffset[category] + cbf_increment, last >= 0);
    if (last < 0) return false;
    if (skip_flag) engine->Decision(kTransformSkipFlagCtx, 0);
  }
  const int32_t sig_base = category == kLuma8x8 ? 402 : 105 + kSigOffset[category];
  const int32_t last_base = category == kLuma8x8 ? 417 : 166 + kSigOffset[category];
  for (int32_t i = 0; i + 1 < count; ++i) {
    const int32_t sig_inc = category == kLuma8x8 ? g_kuiCabacSigLast8x8CtxInc[i][0] : category == kChromaDc ? (i < 2 ? i : 2) : i;
    const int32_t last_inc = category == kLuma8x8 ? g_kuiCabacSigLast8x8CtxInc[i][2] : category == kChromaDc ? (i < 2 ? i : 2) : i;
    engine->Decision(sig_base + sig_inc, levels[i] != 0);
    if (levels[i] != 0) {
      engine->Decision(last_base + last_inc, i == last);
      if (i == last) break;
    }
  }
  const int32_t level_base = category == kLuma8x8 ? 426 : 227 + kLevelOffset[category];
  const int32_t max_gt1_inc = category == kChromaDc ? 3 : 4;
  int32_t greater_than_one = 0, equal_to_one = 0;
  for (int32_t i = last; i >= 0; --i) {
    if (levels[i] == 0) continue;
    const int32_t magnitude = levels[i] < 0 ? -levels[i] : levels[i];
    const uint32_t value = static_cast<uint32_t>(magnitude - 1);
    const int32_t first = level_base + (greater_than_one != 0 ? 0 : (1 + equal_to_one < 4 ? 1 + equal_to_one : 4));
    const int32_t rest = level_base + 5 + (greater_than_one < max_gt1_inc ? greater_than_one : max_gt1_inc);
    const uint32_t prefix = value < 14 ? value : 14;
    for (uint32_t b = 0; b < prefix; ++b) engine->Decision(b == 0 ? first : rest, 1);
    if (prefix < 14) engine->Decision(prefix == 0 ? first : rest, 0);
    if (value >= 14) engine->UegkSuffix(0, value - 14);
    engine->Bypass(levels[i] < 0 ? 1 : 0);
    if (magnitude == 1)
      ++equal_to_one;
    else
      ++greater_than_one;
  }
  return true;
}

// A luma 4x4 block coded without transform: significance by the earlier
// positions' levels, no last flags, unary magnitudes with an order-2 suffix
// from 15 on, signs on their own context. -> whether the block has levels.
template <typename Engine>
bool TransformSkipBlock(Engine* engine, const int16_t* levels, int32_t cbf_increment) {
  // The two earlier positions whose levels select the significance context of position k + 1.
  static constexpr uint8_t kPairs[15][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 3},  {1, 3},   {3, 5},   {5, 6},  {3, 4},
                                            {4, 8}, {8, 9}, {6, 8}, {6, 7}, {11, 12}, {10, 11}, {13, 14}};
  bool any = false;
  for (int32_t i = 0; i < 16; ++i) any = any || levels[i] != 0;
  engine->Decision(85 + kCbfOffset[kLuma4x4] + cbf_increment, any);
  if (!any) return false;
  engine->Decision(kTransformSkipFlagCtx, 1);
  bool earlier = false;
  for (int32_t k = 0; k < 16; ++k) {
    if (k == 15 && !earlier) break;  // the last position is then the block's only level
    const int32_t inc = k == 0 ? 1 : (levels[kPairs[k - 1][0]] != 0) + (levels[kPairs[k - 1][1]] != 0);
    engine->Decision(462 + inc, levels[k] != 0);
    earlier = earlier || levels[k] != 0;
  }
  for (int32_t i = 15; i >= 0; --i) {
    if (levels[i] == 0) continue;
    const int32_t magnitude = levels[i] < 0 ? -levels[i] : levels[i];
    if (magnitude == 1) {
      engine->Decision(465, 0);
    } else {
      engine->Decision(465, 1);
      const int32_t ones = (magnitude < 15 ? magnitude : 15) - 2;
      for (int32_t b = 0; b < ones; ++b) engine->Decision(466 + b, 1);
      if (magnitude <= 14)
        engine->Decision(465 + magnitude - 1, 0);
      else
        engine->UegkSuffix(2, static_cast<uint32_t>(magnitude - 15));
    }
    engine->Decision(461, levels[i] < 0);
  }
  return true;
}

template <typename Engine>
void Residual(Engine* engine, SMB* mb, const SMbCache* cache, const Neighbours& n) {
  const int16_t* levels = cache->pDct;
  const uint8_t* counts = cache->iNonZeroCoeffCount;
  const uint8_t cbp = mb->uiCbp;
  mb->uiCbfDc = 0;
  auto cached_increment = [&](int32_t pos) {
    return CbfIncrement(CachedFlag(counts, pos - 1), CachedFlag(counts, pos - 8), n.intra);
  };
  if (mb->uiMbType == MB_TYPE_INTRA16x16) {
    const int32_t inc = CbfIncrement(DcFlag(n.left, CBF_LUMA_DC), DcFlag(n.top, CBF_LUMA_DC), true);
    if (ResidualBlock(engine, levels + kLumaDcOffset, kLumaDc, inc)) mb->uiCbfDc |= CBF_LUMA_DC;
    if (cbp & 15) {
      for (int32_t i = 0; i < 16; ++i)
        ResidualBlock(engine, levels + 16 * i, kLumaAc, cached_increment(kLumaCachePos[i]));
    }
  } else if (mb->uiTransformSize8x8Flag) {
    for (int32_t b = 0; b < 4; ++b) {
      if (cbp & (1 << b)) ResidualBlock(engine, levels + 64 * b, kLuma8x8, 0);
    }
  } else {
    // Blocks of copy macroblocks say whether they are transformed; others
    // always are, and lose a stale mark unless only being measured.
    const bool copy = mb->bEnableIbc != 0;
    for (int32_t i = 0; i < 16; ++i) {
      if ((cbp & (1 << (i >> 2))) == 0) continue;
      const int32_t inc = cached_increment(kLumaCachePos[i]);
      if (copy && mb->pTransformSkipFlag[i]) {
        TransformSkipBlock(engine, levels + 16 * i, inc);
        continue;
      }
      ResidualBlock(engine, levels + 16 * i, kLuma4x4, inc, copy);
      if (!copy && !engine->Estimating()) mb->pTransformSkipFlag[i] = 0;
    }
  }
  if ((cbp >> 4) >= 1) {
    // A neighbour without chroma residual has no DC block to look at.
    auto dc = [](const SMB* m, uint32_t bit) {
      return m == nullptr ? -1 : (!IsSkip(m) && (m->uiCbp >> 4) != 0 && (m->uiCbfDc & bit) != 0);
    };
    for (int32_t c = 0; c < 2; ++c) {
      const uint32_t bit = c == 0 ? CBF_CB_DC : CBF_CR_DC;
      const int32_t inc = CbfIncrement(dc(n.left, bit), dc(n.top, bit), n.intra);
      if (ResidualBlock(engine, levels + kChromaDcOffset + 4 * c, kChromaDc, inc)) mb->uiCbfDc |= bit;
    }
  }
  if ((cbp >> 4) == 2) {
    for (int32_t i = 0; i < 8; ++i)
      ResidualBlock(engine, levels + kChromaAcOffset + 16 * i, kChromaAc, cached_increment(kChromaCachePos[i]));
  }
}

// One macroblock of a P or I slice. `first_in_slice` holds for the slice's
// first macroblock; `previous` is the macroblock coded before it in the
// slice (null for the first); chroma_qp_offset is the PPS's.
template <typename Engine>
void WriteMb(Engine* engine, SSlice* slice, SMB* mb, const Neighbours& n, const SMB* previous,
             bool transform_8x8_mode, int32_t chroma_qp_offset) {
  const SMbCache* cache = &slice->sMbCacheInfo;
  const SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
  const bool intra_slice = header.eSliceType == kSliceTypeI;
  const bool copy = mb->bEnableIbc != 0;
  // The largest reference index; with block copy the picture itself is the
  // index after the others (the only one in I slices).
  const int32_t max_ref = copy ? (intra_slice ? 0 : header.uiNumRefIdxL0Active) : header.uiNumRefIdxL0Active - 1;
  const int32_t copy_ref = copy ? max_ref : -1;
  if (previous != nullptr) engine->Terminate(0);  // end_of_slice_flag

  if (!intra_slice || copy) {
    const bool left = n.left != nullptr && !IsSkip(n.left);
    const bool top = n.top != nullptr && !IsSkip(n.top);
    engine->Decision(11 + left + top, IsSkip(mb));
  }
  if (IsSkip(mb)) {
    mb->uiLumaQp = slice->uiLastMbQp;
    mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, chroma_qp_offset);
    mb->uiCbp = 0;
    mb->uiCbfDc = 0;
    mb->iLumaDQp = 0;
    for (SMVUnitXY& d : mb->sMvd) d = {0, 0};
    return;
  }

  const bool intra = IsIntra(mb);
  if (intra_slice && !copy) {
    auto not_nxn = [](const SMB* m) { return m != nullptr && m->uiMbType != MB_TYPE_INTRA4x4; };
    IntraMbType(engine, mb, cache, 3 + not_nxn(n.left) + not_nxn(n.top), false);
  } else if (intra) {
    engine->Decision(14, 1);
    IntraMbType(engine, mb, cache, 17, true);
  } else {
    engine->Decision(14, 0);
    switch (mb->uiMbType) {
      case MB_TYPE_16x16:
        engine->Decision(15, 0);
        engine->Decision(16, 0);
        break;
      case MB_TYPE_8x8:
        engine->Decision(15, 0);
        engine->Decision(16, 1);
        break;
      case MB_TYPE_16x8:
        engine->Decision(15, 1);
        engine->Decision(17, 1);
        break;
      default:  // 8x16
        engine->Decision(15, 1);
        engine->Decision(17, 0);
        break;
    }
  }

  if (intra) {
    if (mb->uiMbType == MB_TYPE_INTRA4x4) {
      if (transform_8x8_mode) {
        const int32_t inc = (n.left != nullptr && n.left->uiTransformSize8x8Flag) +
                            (n.top != nullptr && n.top->uiTransformSize8x8Flag);
        engine->Decision(399 + inc, mb->uiTransformSize8x8Flag);
      }
      for (int32_t i = 0; i < 16; ++i) {
        const bool predicted = cache->pPrevIntra4x4PredModeFlag[i] != 0;
        engine->Decision(68, predicted);
        if (!predicted) {
          const int32_t rem = cache->pRemIntra4x4PredModeFlag[i];
          for (int32_t b = 0; b < 3; ++b) engine->Decision(69, (rem >> b) & 1);
        }
      }
    }
    // The DC variants (modes above 3) are written as DC, mode 0.
    auto chroma_mode = [](const SMB* m) { return m != nullptr && IsIntra(m) && m->uiChmaI8x8Mode != 0 && m->uiChmaI8x8Mode <= 3; };
    const uint32_t mode = mb->uiChmaI8x8Mode > 3 ? 0 : static_cast<uint32_t>(mb->uiChmaI8x8Mode);
    Unary(engine, mode, 64 + chroma_mode(n.left) + chroma_mode(n.top), 67, 67, 3);
    for (SMVUnitXY& d : mb->sMvd) d = {0, 0};
  } else {
    if (mb->uiMbType == MB_TYPE_8x8) {
      for (int32_t b = 0; b < 4; ++b) {
        switch (mb->uiSubMbType[b]) {
          case SUB_MB_TYPE_8x8:
            engine->Decision(21, 1);
            break;
          case SUB_MB_TYPE_8x4:
            engine->Decision(21, 0);
            engine->Decision(22, 0);
            break;
          case SUB_MB_TYPE_4x8:
            engine->Decision(21, 0);
            engine->Decision(22, 1);
            engine->Decision(23, 1);
            break;
          default:
            engine->Decision(21, 0);
            engine->Decision(22, 1);
            engine->Decision(23, 0);
            break;
        }
      }
      if (max_ref > 0) {
        for (int32_t b = 0; b < 4; ++b) RefIdx(engine, mb, n, b);
      }
      for (int32_t b = 0; b < 4; ++b) {
        const int32_t first = (b >> 1) * 8 + (b & 1) * 2;
        switch (mb->uiSubMbType[b]) {
          case SUB_MB_TYPE_8x8:
            PartitionMvd(engine, mb, cache, n, first, 2, 2, copy_ref);
            break;
          case SUB_MB_TYPE_8x4:
            PartitionMvd(engine, mb, cache, n, first, 2, 1, copy_ref);
            PartitionMvd(engine, mb, cache, n, first + 4, 2, 1, copy_ref);
            break;
          case SUB_MB_TYPE_4x8:
            PartitionMvd(engine, mb, cache, n, first, 1, 2, copy_ref);
            PartitionMvd(engine, mb, cache, n, first + 1, 1, 2, copy_ref);
            break;
          default:
            for (int32_t k : {0, 1, 4, 5}) PartitionMvd(engine, mb, cache, n, first + k, 1, 1, copy_ref);
            break;
        }
      }
    } else if (mb->uiMbType == MB_TYPE_16x16) {
      if (max_ref > 0) RefIdx(engine, mb, n, 0);
      PartitionMvd(engine, mb, cache, n, 0, 4, 4, copy_ref);
    } else if (mb->uiMbType == MB_TYPE_16x8) {
      if (max_ref > 0) {
        RefIdx(engine, mb, n, 0);
        RefIdx(engine, mb, n, 2);
      }
      PartitionMvd(engine, mb, cache, n, 0, 4, 2, copy_ref);
      PartitionMvd(engine, mb, cache, n, 8, 4, 2, copy_ref);
    } else {
      if (max_ref > 0) {
        RefIdx(engine, mb, n, 0);
        RefIdx(engine, mb, n, 1);
      }
      PartitionMvd(engine, mb, cache, n, 0, 2, 4, copy_ref);
      PartitionMvd(engine, mb, cache, n, 2, 2, 4, copy_ref);
    }
    mb->uiChmaI8x8Mode = 0;
  }

  if (mb->uiMbType != MB_TYPE_INTRA16x16) CodedBlockPattern(engine, mb, n);
  if (!intra && transform_8x8_mode && mb->bLargePartitions) {
    if (mb->uiCbp & 15) {
      const int32_t inc = (n.left != nullptr && n.left->uiTransformSize8x8Flag) +
                          (n.top != nullptr && n.top->uiTransformSize8x8Flag);
      engine->Decision(399 + inc, mb->uiTransformSize8x8Flag);
    } else {
      mb->uiTransformSize8x8Flag = 0;
    }
  }

  if (mb->uiCbp == 0 && mb->uiMbType != MB_TYPE_INTRA16x16) {
    mb->uiLumaQp = slice->uiLastMbQp;
    mb->uiChromaQp = WelsChromaQp(mb->uiLumaQp, chroma_qp_offset);
    mb->iLumaDQp = 0;
    mb->uiCbfDc = 0;
    return;
  }
  // mb_qp_delta; a step outside -26..25 is written as its modulo-52 equal.
  int32_t delta = mb->uiLumaQp - slice->uiLastMbQp;
  if (delta < -26) delta += 52;
  if (delta > 25) delta -= 52;
  const bool previous_delta = previous != nullptr && !IsSkip(previous) &&
                              !(previous->uiMbType != MB_TYPE_INTRA16x16 && previous->uiCbp == 0) &&
                              previous->iLumaDQp != 0;
  const uint32_t mapped = static_cast<uint32_t>(delta > 0 ? 2 * delta - 1 : -2 * delta);
  Unary(engine, mapped, 60 + previous_delta, 62, 63);
  mb->iLumaDQp = delta;
  slice->uiLastMbQp = mb->uiLumaQp;
  Residual(engine, mb, cache, n);
}

}  // namespace cabac_syntax
}  // namespace wels

#endif  // CODEC_ENCODER_CABAC_MB_SYNTAX_H_
