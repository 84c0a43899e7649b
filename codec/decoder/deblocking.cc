#include "codec/decoder/deblocking.h"

#include <stdlib.h>
#include <string.h>

#include "codec/common/h264_tables.h"
#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

enum { kVertical = 0, kHorizontal = 1 };

// One slice's filter state.
struct SDeblockingFilter {
  uint8_t* pCsData[3];
  int32_t iCsStride[2];
  int32_t iSliceAlphaC0Offset;
  int32_t iSliceBetaOffset;
  bool bChroma;
  const SDeblockKernelTable* pLoopf;
};

int32_t ClipIndex(int32_t v) { return v < 0 ? 0 : v > 51 ? 51 : v; }

bool IsIntraMb(uint16_t type) { return (type & MB_TYPE_INTRA) != 0; }

// Bit b: raster block b has coefficients (its whole 8x8 block under the 8x8
// transform).
uint32_t CodedBlocks(PDqLayer layer, int32_t mb) {
  // Eight counts at a time (little-endian): the top bit of each byte set
  // where the byte is not zero, then the eight top bits gathered into one.
  auto non_zero = [](const int8_t* counts) {
    uint64_t v;
    memcpy(&v, counts, sizeof(v));
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full, kTop = 0x8080808080808080ull;
    const uint64_t top = (((v & kLow7) + kLow7) | v) & kTop;
    return static_cast<uint32_t>(((top >> 7) * 0x0102040810204080ull) >> 56);
  };
  const int8_t* n = layer->pNzc[mb];
  const uint32_t coded = non_zero(n) | non_zero(n + 8) << 8;
  if (!layer->pTransformSize8x8Flag[mb]) return coded;
  static constexpr uint32_t kQuadrants[4] = {0x0033, 0x00cc, 0x3300, 0xcc00};
  uint32_t spread = 0;
  for (uint32_t q : kQuadrants) spread |= (coded & q) != 0 ? q : 0;
  return spread;
}

// 1 where block bp of mb_p and block bq of mb_q predict from different
// pictures or their vectors differ by four quarter samples or more, else 0.
uint32_t MotionDiffers(PDqLayer layer, int32_t mb_p, int32_t bp, int32_t mb_q, int32_t bq) {
  const int16_t* mp = layer->pMv[0][mb_p][bp];
  const int16_t* mq = layer->pMv[0][mb_q][bq];
  // |d| >= 4 exactly where d + 3, taken unsigned, is above 6.
  const uint32_t dx = static_cast<uint32_t>(mp[0] - mq[0] + 3);
  const uint32_t dy = static_cast<uint32_t>(mp[1] - mq[1] + 3);
  return static_cast<uint32_t>(layer->pRefPic[mb_p][bp] != layer->pRefPic[mb_q][bq]) | (dx > 6) | (dy > 6);
}

// Bit q: raster block q's motion differs from that of the block before it
// across its edge of direction d (step 1: the vertical edge at its left,
// 4: the horizontal one above), for the blocks with such an edge inside
// the macroblock. A partition has one reference and one vector
// throughout, so only the edges between partitions can differ.
uint32_t InnerMotionEdges(PDqLayer layer, int32_t mb, int32_t step) {
  switch (layer->pMbType[mb]) {
    case MB_TYPE_16x16:
    case MB_TYPE_SKIP:
      return 0;
    case MB_TYPE_16x8:  // the middle horizontal edge
      return step == 4 && MotionDiffers(layer, mb, 0, mb, 8) ? 0x0f00u : 0;
    case MB_TYPE_8x16:  // the middle vertical edge
      return step == 1 && MotionDiffers(layer, mb, 0, mb, 2) ? 0x4444u : 0;
    default:
      break;
  }
  uint32_t edges = 0;
  for (int32_t q = step; q < 16; ++q) {
    if (step == 4 || (q & 3) != 0) edges |= MotionDiffers(layer, mb, q - step, mb, q) << q;
  }
  return edges;
}

// Bits e, e + 4, e + 8, e + 12 of a block mask in bits 0..3: the segments
// of vertical edge e (the four bits land on bits 12..15 of the product, no
// two partial products overlapping).
uint32_t ColumnSegments(uint32_t blocks, int32_t e) { return ((((blocks >> e) & 0x1111u) * 0x1248u) >> 12) & 0xfu; }
// Bits 4e .. 4e + 3: the segments of horizontal edge e.
uint32_t RowSegments(uint32_t blocks, int32_t e) { return (blocks >> (4 * e)) & 0xfu; }
// Segment bits 0..3 to bytes 0..3, each 0 or 1.
uint32_t SegmentBytes(uint32_t segments) { return (segments * 0x204081u) & 0x01010101u; }

// Raster block of segment s on edge e of direction d: the q side, and the p
// side inside the macroblock (e > 0).
int32_t QBlock(int32_t d, int32_t e, int32_t s) { return d == kVertical ? 4 * s + e : 4 * e + s; }

// The thresholds of one QP: alpha, beta and tc0 by strength 1..3.
struct SEdgeThresholds {
  int32_t qp;
  int32_t alpha;
  int32_t beta;
  const int8_t* tc0;
};

SEdgeThresholds ThresholdsOf(const SDeblockingFilter& f, int32_t qp) {
  const int32_t index_a = ClipIndex(qp + f.iSliceAlphaC0Offset);
  return {qp, g_kuiDeblockAlphaBeta[index_a][0], g_kuiDeblockAlphaBeta[ClipIndex(qp + f.iSliceBetaOffset)][1],
          g_kiDeblockTc0[index_a]};
}

void FilterLuma(const SDeblockingFilter& f, uint8_t* pix, int32_t d, const uint8_t* bs, const SEdgeThresholds& t) {
  if (t.alpha == 0 || t.beta == 0) return;
  const int32_t stride = f.iCsStride[0];
  if (bs[0] == 4) {
    (d == kVertical ? f.pLoopf->pfLumaEq4H : f.pLoopf->pfLumaEq4V)(pix, stride, t.alpha, t.beta);
    return;
  }
  int8_t tc[4];
  for (int32_t s = 0; s < 4; ++s) tc[s] = bs[s] == 0 ? -1 : t.tc0[bs[s] - 1];
  (d == kVertical ? f.pLoopf->pfLumaLt4H : f.pLoopf->pfLumaLt4V)(pix, stride, t.alpha, t.beta, tc);
}

// Cb and Cr at one edge, together when their QPs agree.
void FilterChroma(const SDeblockingFilter& f, uint8_t* cb, uint8_t* cr, int32_t d, const uint8_t* bs,
                  const SEdgeThresholds* t) {
  const int32_t stride = f.iCsStride[1];
  int8_t tc[2][4];
  for (int32_t c = 0; c < 2; ++c) {
    for (int32_t s = 0; s < 4; ++s) tc[c][s] = bs[s] == 0 || bs[s] == 4 ? 0 : t[c].tc0[bs[s] - 1] + 1;
  }
  const SDeblockKernelTable& k = *f.pLoopf;
  if (t[0].qp == t[1].qp) {
    if (t[0].alpha == 0 || t[0].beta == 0) return;
    if (bs[0] == 4) {
      (d == kVertical ? k.pfChromaEq4H : k.pfChromaEq4V)(cb, cr, stride, t[0].alpha, t[0].beta);
    } else {
      (d == kVertical ? k.pfChromaLt4H : k.pfChromaLt4V)(cb, cr, stride, t[0].alpha, t[0].beta, tc[0]);
    }
    return;
  }
  uint8_t* planes[2] = {cb, cr};
  for (int32_t c = 0; c < 2; ++c) {
    if (t[c].alpha == 0 || t[c].beta == 0) continue;
    if (bs[0] == 4) {
      (d == kVertical ? k.pfChromaPlaneEq4H : k.pfChromaPlaneEq4V)(planes[c], stride, t[c].alpha, t[c].beta);
    } else {
      (d == kVertical ? k.pfChromaPlaneLt4H : k.pfChromaPlaneLt4V)(planes[c], stride, t[c].alpha, t[c].beta,
                                                                   tc[c]);
    }
  }
}

// Filters the edges of the current macroblock with strengths bs[direction][edge][segment];
// the thresholds of the inner edges are the macroblock's own, those of its
// left and top edges from the QP averages with the neighbour's.
void FilterMbEdges(const SDeblockingFilter& f, PDqLayer layer, uint8_t (*bs)[4][4], int32_t mask) {
  const int32_t mb = layer->iMbXyIndex;
  const int32_t ls = f.iCsStride[0], cs = f.iCsStride[1];
  uint8_t* luma = f.pCsData[0] + 16 * (layer->iMbY * ls + layer->iMbX);
  uint8_t* cb = f.pCsData[1] + 8 * (layer->iMbY * cs + layer->iMbX);
  uint8_t* cr = f.pCsData[2] + 8 * (layer->iMbY * cs + layer->iMbX);
  const bool t8x8 = layer->pTransformSize8x8Flag[mb];
  const SEdgeThresholds inner_luma = ThresholdsOf(f, layer->pLumaQp[mb]);
  const SEdgeThresholds inner_chroma[2] = {ThresholdsOf(f, layer->pChromaQp[mb][0]),
                                           ThresholdsOf(f, layer->pChromaQp[mb][1])};
  for (int32_t d = 0; d < 2; ++d) {
    const int32_t neighbour = d == kVertical ? mb - 1 : mb - layer->iMbWidth;
    for (int32_t e = 0; e < 4; ++e) {
      if (e == 0 && !(mask & (d == kVertical ? 1 : 2))) continue;
      if (t8x8 && (e & 1)) continue;
      const uint8_t* s = bs[d][e];
      if ((s[0] | s[1] | s[2] | s[3]) == 0) continue;
      const int32_t luma_step = d == kVertical ? 4 * e : 4 * e * ls;
      if (e != 0) {
        FilterLuma(f, luma + luma_step, d, s, inner_luma);
      } else {
        FilterLuma(f, luma, d, s, ThresholdsOf(f, (layer->pLumaQp[mb] + layer->pLumaQp[neighbour] + 1) >> 1));
      }
      if (!f.bChroma || (e & 1)) continue;
      const int32_t chroma_step = d == kVertical ? 2 * e : 2 * e * cs;
      if (e != 0) {
        FilterChroma(f, cb + chroma_step, cr + chroma_step, d, s, inner_chroma);
        continue;
      }
      SEdgeThresholds outer[2];
      for (int32_t c = 0; c < 2; ++c) {
        outer[c] = ThresholdsOf(f, (layer->pChromaQp[mb][c] + layer->pChromaQp[neighbour][c] + 1) >> 1);
      }
      FilterChroma(f, cb, cr, d, s, outer);
    }
  }
}

// The four strengths of the edge between two macroblocks, segment s in
// byte s, their coded-block masks given: 2 where either block has
// coefficients, else 1 where their motion differs.
uint32_t PackedEdgeStrength(PDqLayer layer, int32_t direction, int32_t p_mb, uint32_t coded_p, int32_t q_mb,
                            uint32_t coded_q) {
  uint32_t motion = 0;
  for (int32_t s = 0; s < 4; ++s) {
    const int32_t q = QBlock(direction, 0, s);
    const int32_t p = direction == kVertical ? q + 3 : q + 12;
    motion |= MotionDiffers(layer, p_mb, p, q_mb, q) << s;
  }
  const uint32_t coded = direction == kVertical ? ColumnSegments(coded_p, 3) | ColumnSegments(coded_q, 0)
                                                : RowSegments(coded_p, 3) | RowSegments(coded_q, 0);
  return 2 * SegmentBytes(coded) | SegmentBytes(motion & ~coded);
}

void DeblockMb(const SDeblockingFilter& f, PDqLayer layer, int32_t mask) {
  const int32_t mb = layer->iMbXyIndex;
  uint8_t bs[2][4][4];
  if (IsIntraMb(layer->pMbType[mb])) {
    for (int32_t d = 0; d < 2; ++d) {
      memset(bs[d][0], 4, 4);
      for (int32_t e = 1; e < 4; ++e) memset(bs[d][e], 3, 4);
    }
    FilterMbEdges(f, layer, bs, mask);
    return;
  }
  const int32_t neighbours[2] = {mb - 1, mb - layer->iMbWidth};
  const uint32_t coded = CodedBlocks(layer, mb);
  for (int32_t d = 0; d < 2; ++d) {
    const int32_t p = neighbours[d];
    // Segment s in byte s (little-endian); 0 where the mask leaves the edge out.
    uint32_t packed = 0;
    if (mask & (1 << d)) {
      packed = IsIntraMb(layer->pMbType[p]) ? 0x04040404u
                                            : PackedEdgeStrength(layer, d, p, CodedBlocks(layer, p), mb, coded);
    }
    memcpy(bs[d][0], &packed, 4);
    // Inner edge segment q: 2 where q or the block before it has
    // coefficients, else 1 where their motion differs.
    const int32_t step = d == kVertical ? 1 : 4;
    const uint32_t coded_edges = coded | coded << step;
    const uint32_t motion_edges = InnerMotionEdges(layer, mb, step) & ~coded_edges;
    for (int32_t e = 1; e < 4; ++e) {
      const uint32_t two = d == kVertical ? ColumnSegments(coded_edges, e) : RowSegments(coded_edges, e);
      const uint32_t one = d == kVertical ? ColumnSegments(motion_edges, e) : RowSegments(motion_edges, e);
      packed = 2 * SegmentBytes(two) | SegmentBytes(one);
      memcpy(bs[d][e], &packed, 4);
    }
  }
  FilterMbEdges(f, layer, bs, mask);
}

}  // namespace

int32_t DeblockNeighbourMask(PDqLayer layer, int32_t idc) {
  const int32_t mb = layer->iMbXyIndex;
  int32_t mask = 0;
  if (layer->iMbX > 0 && (idc != 2 || layer->pSliceIdc[mb - 1] == layer->pSliceIdc[mb])) mask |= 1;
  if (layer->iMbY > 0 && (idc != 2 || layer->pSliceIdc[mb - layer->iMbWidth] == layer->pSliceIdc[mb])) mask |= 2;
  return mask;
}

uint32_t EdgeStrengthBetweenMbs(PDqLayer layer, int32_t direction, int32_t p_mb, int32_t q_mb) {
  return PackedEdgeStrength(layer, direction, p_mb, CodedBlocks(layer, p_mb), q_mb, CodedBlocks(layer, q_mb));
}

void WelsDeblockingFilterSlice(SDecoderContext* ctx) {
  PDqLayer layer = ctx->pCurDqLayer;
  const SSliceHeader& header = layer->sLayerSlice.sSliceHeaderExt.sSliceHeader;
  const int32_t idc = header.uiDisableDeblockingFilterIdc;
  if ((idc & ~2) != 0) return;
  PPicture pic = ctx->pDec;
  SDeblockingFilter f;
  for (int32_t c = 0; c < 3; ++c) f.pCsData[c] = pic->pPlane[c];
  f.iCsStride[0] = pic->iStride[0];
  f.iCsStride[1] = pic->iStride[1];
  f.iSliceAlphaC0Offset = header.iSliceAlphaC0Offset;
  f.iSliceBetaOffset = header.iSliceBetaOffset;
  f.bChroma = LayerHasChroma(layer);
  f.pLoopf = &ctx->sDeblockingFunc;
  const int32_t total = static_cast<int32_t>(layer->pSps->uiTotalMbCount);
  int32_t mb = header.iFirstMbInSlice;
  for (int32_t done = 0; done < layer->sLayerSlice.iMbCountInSlice && mb >= 0 && mb < total; ++done) {
    layer->iMbXyIndex = mb;
    layer->iMbX = mb % layer->iMbWidth;
    layer->iMbY = mb / layer->iMbWidth;
    DeblockMb(f, layer, DeblockNeighbourMask(layer, idc));
    mb = layer->pPps->uiNumSliceGroups > 1 ? NextMbInSliceGroup(ctx->pFmo, mb) : mb + 1;
  }
}

}  // namespace wels
