#include "codec/encoder/deblocking.h"

#include <stdlib.h>
#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/slice_segment.h"

namespace wels {
namespace {

constexpr uint8_t kBsIntraMbEdge = 4;
constexpr uint8_t kBsIntraInternal = 3;

bool IsIntra(uint32_t mb_type) { return (mb_type & MB_TYPE_INTRA_MASK) != 0; }

int32_t Clip3(int32_t lo, int32_t hi, int32_t v) { return v < lo ? lo : (v > hi ? hi : v); }

bool AnyStrength(const uint8_t* bs) { return (bs[0] | bs[1] | bs[2] | bs[3]) != 0; }

// alpha and beta of an edge at `qp`; false when both are 0 and the edge is
// left alone.
struct Thresholds {
  int32_t index_a;
  int32_t alpha;
  int32_t beta;
};
bool EdgeThresholds(const SDeblockingFilter& filter, int32_t qp, Thresholds* t) {
  t->index_a = Clip3(0, 51, qp + filter.iSliceAlphaC0Offset);
  const int32_t index_b = Clip3(0, 51, qp + filter.iSliceBetaOffset);
  t->alpha = g_kuiDeblockAlphaBeta[t->index_a][0];
  t->beta = g_kuiDeblockAlphaBeta[index_b][1];
  return t->alpha != 0 || t->beta != 0;
}

// tC0 per segment; a bS-0 segment is -1 for the luma kernels, which leave
// it alone, and 0 (tC0 + 1 would be 0) for the chroma kernels.
void SegmentTc(int32_t index_a, const uint8_t* bs, bool chroma, int8_t* tc) {
  for (int i = 0; i < 4; ++i) {
    const int8_t tc0 = bs[i] == 0 ? -1 : g_kiDeblockTc0[index_a][bs[i] - 1];
    tc[i] = static_cast<int8_t>(chroma ? tc0 + 1 : tc0);
  }
}

// Luma edge `edge` (0..3) in direction `dir`, at `qp`.
void FilterLumaEdge(const SDeblockKernelTable& k, const SDeblockingFilter& filter, int dir, int edge, const uint8_t* bs,
                    int32_t qp) {
  Thresholds t;
  if (!EdgeThresholds(filter, qp, &t)) return;
  const int32_t stride = filter.iCsStride[0];
  uint8_t* pix = filter.pCsData[0] + (dir == 0 ? 4 * edge : 4 * edge * stride);
  if (bs[0] == kBsIntraMbEdge) {
    (dir == 0 ? k.pfLumaEq4H : k.pfLumaEq4V)(pix, stride, t.alpha, t.beta);
    return;
  }
  int8_t tc[4];
  SegmentTc(t.index_a, bs, false, tc);
  (dir == 0 ? k.pfLumaLt4H : k.pfLumaLt4V)(pix, stride, t.alpha, t.beta, tc);
}

// Chroma edge `edge` (0 or 1: 4 samples in) of both planes, with the
// strengths of the luma edge over it.
void FilterChromaEdge(const SDeblockKernelTable& k, const SDeblockingFilter& filter, int dir, int edge,
                      const uint8_t* bs, int32_t qp) {
  Thresholds t;
  if (!EdgeThresholds(filter, qp, &t)) return;
  const int32_t stride = filter.iCsStride[1];
  const int32_t offset = dir == 0 ? 4 * edge : 4 * edge * stride;
  uint8_t* cb = filter.pCsData[1] + offset;
  uint8_t* cr = filter.pCsData[2] + offset;
  if (bs[0] == kBsIntraMbEdge) {
    (dir == 0 ? k.pfChromaEq4H : k.pfChromaEq4V)(cb, cr, stride, t.alpha, t.beta);
    return;
  }
  int8_t tc[4];
  SegmentTc(t.index_a, bs, true, tc);
  (dir == 0 ? k.pfChromaLt4H : k.pfChromaLt4V)(cb, cr, stride, t.alpha, t.beta, tc);
}

// The strengths of the edge between the macroblock, which is not intra, and
// its left (dir 0) or top (dir 1) neighbour.
void MbEdgeStrengths(const SMB* mb, const SMB* neighbour, int dir, uint8_t* bs) {
  if (IsIntra(neighbour->uiMbType)) {
    memset(bs, kBsIntraMbEdge, 4);
    return;
  }
  for (int s = 0; s < 4; ++s) {
    // The 4x4 blocks on either side (raster), and their 8x8 quadrants.
    const int q = dir == 0 ? 4 * s : s;
    const int p = dir == 0 ? 4 * s + 3 : 12 + s;
    const int q_quadrant = dir == 0 ? (s >> 1) * 2 : s >> 1;
    const int p_quadrant = dir == 0 ? (s >> 1) * 2 + 1 : 2 + (s >> 1);
    if (mb->pNonZeroCount[q] != 0 || neighbour->pNonZeroCount[p] != 0) {
      bs[s] = 2;
    } else {
      const SMVUnitXY& a = mb->sMv[q];
      const SMVUnitXY& b = neighbour->sMv[p];
      bs[s] = mb->pRefIndex[q_quadrant] != neighbour->pRefIndex[p_quadrant] || abs(a.iMvX - b.iMvX) >= 4 ||
              abs(a.iMvY - b.iMvY) >= 4;
    }
  }
}

// The strengths of internal edge `edge` of a macroblock whose counts are
// flags; with `same_vector` the whole macroblock moves alike.
void InternalStrengths(const SMB* mb, int dir, int edge, bool same_vector, uint8_t* bs) {
  for (int s = 0; s < 4; ++s) {
    const int q = dir == 0 ? 4 * s + edge : 4 * edge + s;
    const int p = dir == 0 ? q - 1 : q - 4;
    if ((mb->pNonZeroCount[q] | mb->pNonZeroCount[p]) != 0) {
      bs[s] = 2;
    } else if (same_vector) {
      bs[s] = 0;
    } else {
      const SMVUnitXY& a = mb->sMv[q];
      const SMVUnitXY& b = mb->sMv[p];
      bs[s] = abs(a.iMvX - b.iMvX) >= 4 || abs(a.iMvY - b.iMvY) >= 4;
    }
  }
}

// With the 8x8 transform each 4x4 block of a quadrant counts as coded when
// any of the quadrant's four is.
void MergeQuadrantCounts(int8_t* counts) {
  for (int quadrant = 0; quadrant < 4; ++quadrant) {
    const int first = (quadrant >> 1) * 8 + (quadrant & 1) * 2;
    const int8_t any = (counts[first] | counts[first + 1] | counts[first + 4] | counts[first + 5]) != 0;
    counts[first] = counts[first + 1] = counts[first + 4] = counts[first + 5] = any;
  }
}

void FilterMbEdges(const SDeblockKernelTable& k, SMB* mb, const SDeblockingFilter& filter, uint8_t bs[2][4][4],
                   bool left, bool top) {
  for (int dir = 0; dir < 2; ++dir) {
    const bool available = dir == 0 ? left : top;
    if (available && AnyStrength(bs[dir][0])) {
      const SMB* neighbour = dir == 0 ? mb - 1 : mb - filter.iMbStride;
      FilterLumaEdge(k, filter, dir, 0, bs[dir][0], (mb->uiLumaQp + neighbour->uiLumaQp + 1) >> 1);
      FilterChromaEdge(k, filter, dir, 0, bs[dir][0], (mb->uiChromaQp + neighbour->uiChromaQp + 1) >> 1);
    }
    for (int edge = 1; edge < 4; ++edge) {
      if (!AnyStrength(bs[dir][edge])) continue;
      FilterLumaEdge(k, filter, dir, edge, bs[dir][edge], mb->uiLumaQp);
      if (edge == 2) FilterChromaEdge(k, filter, dir, 1, bs[dir][edge], mb->uiChromaQp);
    }
  }
}

// The filter values of a slice; false when the slice is not filtered.
bool SliceFilterValues(const SSlice* slice, SDeblockingFilter* filter) {
  const SWelsSliceHeader& header = slice->sSliceHeaderExt.sSliceHeader;
  if (header.uiDisableDeblockingFilterIdc == 1) return false;
  filter->iSliceAlphaC0Offset = header.iSliceAlphaC0Offset;
  filter->iSliceBetaOffset = header.iSliceBetaOffset;
  filter->uiFilterIdc = header.uiDisableDeblockingFilterIdc == 2;
  return true;
}

void InitFilter(const SDqLayer* layer, const SEncoderFuncList* funcs, SDeblockingFilter* filter) {
  for (int p = 0; p < 3; ++p) filter->iCsStride[p] = layer->pDecPic->iLineSize[p];
  filter->iMbStride = layer->iMbWidth;
  filter->pfNonZeroCountToFlags = funcs->pfNonZeroCountToFlags;
}

void DeblockMbAt(const SDqLayer* layer, const SEncoderFuncList* funcs, SMB* mb, SDeblockingFilter* filter) {
  const SPicture* picture = layer->pDecPic;
  filter->pCsData[0] = picture->pData[0] + 16 * (mb->iMbRow * filter->iCsStride[0] + mb->iMbCol);
  filter->pCsData[1] = picture->pData[1] + 8 * (mb->iMbRow * filter->iCsStride[1] + mb->iMbCol);
  filter->pCsData[2] = picture->pData[2] + 8 * (mb->iMbRow * filter->iCsStride[2] + mb->iMbCol);
  DeblockMb(funcs, mb, filter);
}

}  // namespace

void ComputeInterBs(const SDeblockingFilter* filter, SMB* mb, uint8_t bs[2][4][4], uint32_t mb_type, bool left,
                    bool top) {
  memset(bs, 0, 2 * 4 * 4);
  if (left) MbEdgeStrengths(mb, mb - 1, 0, bs[0][0]);
  if (top) MbEdgeStrengths(mb, mb - filter->iMbStride, 1, bs[1][0]);
  if (mb_type & MB_TYPE_SKIP) return;
  filter->pfNonZeroCountToFlags(reinterpret_cast<uint8_t*>(mb->pNonZeroCount));
  // The mode decision codes every partition against the slice's one
  // reference, so reference indices inside a macroblock are never compared.
  const bool same_vector = (mb_type & MB_TYPE_16x16) != 0;
  for (int dir = 0; dir < 2; ++dir) {
    for (int edge = 1; edge < 4; ++edge) {
      if (mb->uiTransformSize8x8Flag && edge != 2) continue;
      InternalStrengths(mb, dir, edge, same_vector, bs[dir][edge]);
    }
  }
}

void DeblockMb(const SEncoderFuncList* funcs, SMB* mb, SDeblockingFilter* filter) {
  // Whether a neighbour shares the slice comes from the macroblock's own
  // flags, set with the slice map: a slice task filtering its slice never
  // reads a macroblock that another task is coding.
  const bool left = mb->iMbCol > 0 && (filter->uiFilterIdc == 0 || (mb->uiNeighbourFlags & LEFT_MB_POS) != 0);
  const bool top = mb->iMbRow > 0 && (filter->uiFilterIdc == 0 || (mb->uiNeighbourFlags & TOP_MB_POS) != 0);
  uint8_t bs[2][4][4];
  if (IsIntra(mb->uiMbType)) {
    memset(bs, kBsIntraInternal, sizeof bs);
    memset(bs[0][0], left ? kBsIntraMbEdge : 0, 4);
    memset(bs[1][0], top ? kBsIntraMbEdge : 0, 4);
  } else {
    if (mb->uiTransformSize8x8Flag) MergeQuadrantCounts(mb->pNonZeroCount);
    funcs->pfMbBoundaryStrength(filter, mb, bs, mb->uiMbType, left, top);
  }
  FilterMbEdges(funcs->sDeblockingFuncs, mb, *filter, bs, left, top);
}

void DeblockPictureRaster(SDqLayer* layer, const SEncoderFuncList* funcs) {
  SDeblockingFilter filter;
  memset(&filter, 0, sizeof filter);
  if (!SliceFilterValues(layer->ppSliceInLayer[0], &filter)) return;
  InitFilter(layer, funcs, &filter);
  const int32_t total = layer->iMbWidth * layer->iMbHeight;
  for (int32_t i = 0; i < total; ++i) {
    DeblockMbAt(layer, funcs, &layer->sMbDataP[i], &filter);
  }
}

void DeblockSlice(SDqLayer* layer, const SEncoderFuncList* funcs, SSlice* slice) {
  SDeblockingFilter filter;
  memset(&filter, 0, sizeof filter);
  if (!SliceFilterValues(slice, &filter)) return;
  InitFilter(layer, funcs, &filter);
  const int32_t total = layer->iMbWidth * layer->iMbHeight;
  int32_t mb_index = slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice;
  for (int32_t steps = 0; mb_index >= 0 && mb_index < total && steps < total; ++steps) {
    DeblockMbAt(layer, funcs, &layer->sMbDataP[mb_index], &filter);
    mb_index = NextMbInSlice(layer, mb_index);
  }
}

void DeblockPicture(sWelsEncCtx* context, SDqLayer* layer) {
  const SEncoderFuncList* funcs = context->pFuncList;
  switch (layer->iLoopFilterDisableIdc) {
    case 0:
      DeblockPictureRaster(layer, funcs);
      break;
    case 2: {
      const int32_t slices = SliceCountInFrame(layer);
      for (int32_t i = 0; i < slices; ++i) DeblockSlice(layer, funcs, layer->ppSliceInLayer[i]);
      break;
    }
    default:
      break;
  }
}

void WelsInitDeblockingFuncs(SEncoderFuncList* funcs, uint32_t cpu_features) {
  WelsInitDeblockFuncs(&funcs->sDeblockingFuncs, cpu_features);
  funcs->pfMbBoundaryStrength = (cpu_features & CPU_FEATURE_SSE2) ? ComputeInterBs_sse2 : ComputeInterBs;
  WelsInitNonZeroCountToFlagsFunc(&funcs->pfNonZeroCountToFlags, cpu_features);
}

}  // namespace wels
