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

// The strength of the edge between block bp of mb_p and bq of mb_q, their
// coded-block masks given.
uint8_t StrengthOf(PDqLayer layer, int32_t mb_p, int32_t bp, uint32_t coded_p, int32_t mb_q, int32_t bq,
                   uint32_t coded_q) {
  if (((coded_p >> bp) | (coded_q >> bq)) & 1) return 2;
  if (layer->pRefPic[mb_p][bp] != layer->pRefPic[mb_q][bq]) return 1;
  const int16_t* mp = layer->pMv[0][mb_p][bp];
  const int16_t* mq = layer->pMv[0][mb_q][bq];
  return abs(mp[0] - mq[0]) >= 4 || abs(mp[1] - mq[1]) >= 4 ? 1 : 0;
}

// A 16x16 partition without coefficients has one reference and one vector
// throughout: its inner edges have strength 0.
bool InnerEdgesUnfiltered(PDqLayer layer, int32_t mb, uint32_t coded) {
  const uint16_t type = layer->pMbType[mb];
  return (type == MB_TYPE_16x16 || type == MB_TYPE_SKIP) && coded == 0;
}

// Raster block of segment s on edge e of direction d: the q side, and the p
// side inside the macroblock (e > 0).
int32_t QBlock(int32_t d, int32_t e, int32_t s) { return d == kVertical ? 4 * s + e : 4 * e + s; }

void FilterLuma(const SDeblockingFilter& f, uint8_t* pix, int32_t d, const uint8_t* bs, int32_t qp) {
  const int32_t index_a = ClipIndex(qp + f.iSliceAlphaC0Offset);
  const int32_t alpha = g_kuiDeblockAlphaBeta[index_a][0];
  const int32_t beta = g_kuiDeblockAlphaBeta[ClipIndex(qp + f.iSliceBetaOffset)][1];
  if (alpha == 0 || beta == 0) return;
  const int32_t stride = f.iCsStride[0];
  if (bs[0] == 4) {
    (d == kVertical ? f.pLoopf->pfLumaEq4H : f.pLoopf->pfLumaEq4V)(pix, stride, alpha, beta);
    return;
  }
  int8_t tc[4];
  for (int32_t s = 0; s < 4; ++s) tc[s] = bs[s] == 0 ? -1 : g_kiDeblockTc0[index_a][bs[s] - 1];
  (d == kVertical ? f.pLoopf->pfLumaLt4H : f.pLoopf->pfLumaLt4V)(pix, stride, alpha, beta, tc);
}

// Cb and Cr at one edge, together when their QPs agree.
void FilterChroma(const SDeblockingFilter& f, uint8_t* cb, uint8_t* cr, int32_t d, const uint8_t* bs,
                  const int32_t* qp) {
  const int32_t stride = f.iCsStride[1];
  int32_t alpha[2], beta[2];
  int8_t tc[2][4];
  for (int32_t c = 0; c < 2; ++c) {
    const int32_t index_a = ClipIndex(qp[c] + f.iSliceAlphaC0Offset);
    alpha[c] = g_kuiDeblockAlphaBeta[index_a][0];
    beta[c] = g_kuiDeblockAlphaBeta[ClipIndex(qp[c] + f.iSliceBetaOffset)][1];
    for (int32_t s = 0; s < 4; ++s) tc[c][s] = bs[s] == 0 || bs[s] == 4 ? 0 : g_kiDeblockTc0[index_a][bs[s] - 1] + 1;
  }
  const SDeblockKernelTable& k = *f.pLoopf;
  if (qp[0] == qp[1]) {
    if (alpha[0] == 0 || beta[0] == 0) return;
    if (bs[0] == 4) {
      (d == kVertical ? k.pfChromaEq4H : k.pfChromaEq4V)(cb, cr, stride, alpha[0], beta[0]);
    } else {
      (d == kVertical ? k.pfChromaLt4H : k.pfChromaLt4V)(cb, cr, stride, alpha[0], beta[0], tc[0]);
    }
    return;
  }
  uint8_t* planes[2] = {cb, cr};
  for (int32_t c = 0; c < 2; ++c) {
    if (alpha[c] == 0 || beta[c] == 0) continue;
    if (bs[0] == 4) {
      (d == kVertical ? k.pfChromaPlaneEq4H : k.pfChromaPlaneEq4V)(planes[c], stride, alpha[c], beta[c]);
    } else {
      (d == kVertical ? k.pfChromaPlaneLt4H : k.pfChromaPlaneLt4V)(planes[c], stride, alpha[c], beta[c], tc[c]);
    }
  }
}

// Filters the edges of the current macroblock with strengths bs[direction][edge][segment].
void FilterMbEdges(const SDeblockingFilter& f, PDqLayer layer, uint8_t (*bs)[4][4], int32_t mask) {
  const int32_t mb = layer->iMbXyIndex;
  const int32_t ls = f.iCsStride[0], cs = f.iCsStride[1];
  uint8_t* luma = f.pCsData[0] + 16 * (layer->iMbY * ls + layer->iMbX);
  uint8_t* cb = f.pCsData[1] + 8 * (layer->iMbY * cs + layer->iMbX);
  uint8_t* cr = f.pCsData[2] + 8 * (layer->iMbY * cs + layer->iMbX);
  const bool t8x8 = layer->pTransformSize8x8Flag[mb];
  for (int32_t d = 0; d < 2; ++d) {
    const int32_t neighbour = d == kVertical ? mb - 1 : mb - layer->iMbWidth;
    for (int32_t e = 0; e < 4; ++e) {
      if (e == 0 && !(mask & (d == kVertical ? 1 : 2))) continue;
      if (t8x8 && (e & 1)) continue;
      const uint8_t* s = bs[d][e];
      if ((s[0] | s[1] | s[2] | s[3]) == 0) continue;
      const int32_t luma_qp =
          e == 0 ? (layer->pLumaQp[mb] + layer->pLumaQp[neighbour] + 1) >> 1 : layer->pLumaQp[mb];
      const int32_t luma_step = d == kVertical ? 4 * e : 4 * e * ls;
      FilterLuma(f, luma + luma_step, d, s, luma_qp);
      if (!f.bChroma || (e & 1)) continue;
      int32_t chroma_qp[2];
      for (int32_t c = 0; c < 2; ++c) {
        chroma_qp[c] = e == 0 ? (layer->pChromaQp[mb][c] + layer->pChromaQp[neighbour][c] + 1) >> 1
                              : layer->pChromaQp[mb][c];
      }
      const int32_t chroma_step = d == kVertical ? 2 * e : 2 * e * cs;
      FilterChroma(f, cb + chroma_step, cr + chroma_step, d, s, chroma_qp);
    }
  }
}

// The four strengths of the edge between two macroblocks, segment s in
// byte s, their coded-block masks given.
uint32_t PackedEdgeStrength(PDqLayer layer, int32_t direction, int32_t p_mb, uint32_t coded_p, int32_t q_mb,
                            uint32_t coded_q) {
  uint32_t packed = 0;
  for (int32_t s = 0; s < 4; ++s) {
    const int32_t q = QBlock(direction, 0, s);
    const int32_t p = direction == kVertical ? q + 3 : q + 12;
    packed |= static_cast<uint32_t>(StrengthOf(layer, p_mb, p, coded_p, q_mb, q, coded_q)) << (8 * s);
  }
  return packed;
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
  const bool inner_unfiltered = InnerEdgesUnfiltered(layer, mb, coded);
  // Under the 8x8 transform the odd edges are not filtered.
  const int32_t edge_step = layer->pTransformSize8x8Flag[mb] ? 2 : 1;
  for (int32_t d = 0; d < 2; ++d) {
    const int32_t p = neighbours[d];
    if (!(mask & (1 << d))) {
      memset(bs[d][0], 0, 4);
    } else if (IsIntraMb(layer->pMbType[p])) {
      memset(bs[d][0], 4, 4);
    } else {
      const uint32_t packed = PackedEdgeStrength(layer, d, p, CodedBlocks(layer, p), mb, coded);
      for (int32_t s = 0; s < 4; ++s) bs[d][0][s] = static_cast<uint8_t>(packed >> (8 * s));
    }
    if (inner_unfiltered) {
      for (int32_t e = 1; e < 4; ++e) memset(bs[d][e], 0, 4);
      continue;
    }
    for (int32_t e = edge_step; e < 4; e += edge_step) {
      for (int32_t s = 0; s < 4; ++s) {
        const int32_t q = QBlock(d, e, s);
        bs[d][e][s] = StrengthOf(layer, mb, d == kVertical ? q - 1 : q - 4, coded, mb, q, coded);
      }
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
