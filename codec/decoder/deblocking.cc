#include "codec/decoder/deblocking.h"

#include <stdlib.h>
#include <string.h>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/decoder/bitstream_buffer.h"
#include "codec/decoder/decoder_context.h"

namespace wels {

namespace {

enum { kVertical = 0, kHorizontal = 1 };

// The thresholds of one QP: alpha, beta, and the tc values the edge
// kernels take, by strength: luma, strength 0: -1 (the four lines left
// alone), 1..3: tC0; chroma, strength 0: 0 (the two lines left alone),
// 1..3: tC0 + 1. Entry b0 + 4 b1 of a pair table holds the tc bytes of
// strengths b0 and b1.
struct SEdgeThresholds {
  int32_t qp;
  int32_t alpha;
  int32_t beta;
  bool filtered;  // alpha and beta not 0
  uint16_t luma_tc_pairs[16];
  uint16_t chroma_tc_pairs[16];
};

// One slice's filter state.
struct SDeblockingFilter {
  uint8_t* pCsData[3];
  int32_t iCsStride[2];
  bool bChroma;
  SDeblockKernelTable sLoopf;  // the context's kernels, copied: a call loads its kernel directly
  PBlockMotionDiffersFunc pfMotionDiffers;
  SEdgeThresholds sByQp[52];  // the slice's offsets applied
  // The lowest QP whose edges are filtered (alpha and beta not 0), 52 for
  // none: an edge's QP is an average of two macroblocks' QPs, so no edge of
  // a macroblock whose QPs and its filtered neighbours' are all below it is
  // filtered.
  int32_t iFirstFilteredQp;
  // PrefetchRowsAhead's distances from a macroblock's first luma or Cb
  // sample to the first row it asks for, by the sample's place in its cache
  // line (in steps of 16 and of 8 samples); Cr's rows from Cb's.
  int32_t iLumaAhead[4];
  int32_t iChromaAhead[8];
  intptr_t iCrFromCb;
};

int32_t ClipIndex(int32_t v) { return v < 0 ? 0 : v > 51 ? 51 : v; }

SEdgeThresholds ThresholdsOf(int32_t qp, int32_t alpha_c0_offset, int32_t beta_offset) {
  const int32_t index_a = ClipIndex(qp + alpha_c0_offset);
  const int8_t* tc0 = g_kiDeblockTc0[index_a];
  SEdgeThresholds t;
  t.qp = qp;
  t.alpha = g_kuiDeblockAlphaBeta[index_a][0];
  t.beta = g_kuiDeblockAlphaBeta[ClipIndex(qp + beta_offset)][1];
  t.filtered = t.alpha != 0 && t.beta != 0;
  const uint8_t luma[4] = {0xff, static_cast<uint8_t>(tc0[0]), static_cast<uint8_t>(tc0[1]),
                           static_cast<uint8_t>(tc0[2])};
  const uint8_t chroma[4] = {0, static_cast<uint8_t>(tc0[0] + 1), static_cast<uint8_t>(tc0[1] + 1),
                             static_cast<uint8_t>(tc0[2] + 1)};
  for (int32_t i = 0; i < 16; ++i) {
    t.luma_tc_pairs[i] = static_cast<uint16_t>(luma[i & 3] | luma[i >> 2] << 8);
    t.chroma_tc_pairs[i] = static_cast<uint16_t>(chroma[i & 3] | chroma[i >> 2] << 8);
  }
  return t;
}

// The four tc bytes of strengths `bs` (segment s in byte s, each 0..3)
// from a pair table into tc[0..3].
inline void TcOfStrengths(const uint16_t* pairs, uint32_t bs, int8_t* tc) {
  // The four strengths as 2-bit fields in bits 24..31 (each byte's product
  // lands on its own bits, so nothing carries into them).
  const uint32_t fields = (bs * 0x01041040u) >> 24;
  const uint32_t word = pairs[fields & 15] | static_cast<uint32_t>(pairs[fields >> 4]) << 16;
  memcpy(tc, &word, sizeof(word));
}

bool IsIntraMb(uint16_t type) { return (type & MB_TYPE_INTRA) != 0; }
// One vector and one reference picture for all 16 blocks.
bool HasOneMotion(uint16_t type) { return (type & (MB_TYPE_16x16 | MB_TYPE_SKIP)) != 0; }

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

// Byte s (0 or 1): block s of the macroblock's bottom row has coefficients
// (its whole 8x8 block under the 8x8 transform): what the edge below it
// needs of its coded blocks, read from those rows' counts alone.
uint32_t BottomRowCodedBytes(PDqLayer layer, int32_t mb) {
  // 0x01 in each byte of v that is not zero.
  auto non_zero = [](uint32_t v) { return ((((v & 0x7f7f7f7fu) + 0x7f7f7f7fu) | v) & 0x80808080u) >> 7; };
  const int8_t* n = layer->pNzc[mb];
  uint32_t row3;
  memcpy(&row3, n + 12, sizeof(row3));
  if (!layer->pTransformSize8x8Flag[mb]) return non_zero(row3);
  uint32_t row2;
  memcpy(&row2, n + 8, sizeof(row2));
  // Blocks 8|12, 9|13, 10|14, 11|15, then each pair of them (the two 8x8
  // quadrants) over both its bytes.
  const uint32_t columns = non_zero(row2 | row3);
  return ((columns | columns >> 8) & 0x00010001u) * 0x0101u;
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
uint32_t InnerMotionEdges(PDqLayer layer, int32_t mb, uint16_t type, int32_t step,
                          PBlockMotionDiffersFunc motion_differs) {
  switch (type) {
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
  // Bit s to bit 4s: a vertical edge's segments at their raster blocks.
  static constexpr uint16_t kColumnBits[16] = {0x0000, 0x0001, 0x0010, 0x0011, 0x0100, 0x0101, 0x0110, 0x0111,
                                               0x1000, 0x1001, 0x1010, 0x1011, 0x1100, 0x1101, 0x1110, 0x1111};
  const int16_t(*mv)[2] = layer->pMv[0][mb];
  const PPicture* ref = layer->pRefPic[mb];
  uint32_t edges = 0;
  for (int32_t e = 1; e < 4; ++e) {
    if (step == 1) {
      edges |= kColumnBits[motion_differs(mv + e - 1, ref + e - 1, mv + e, ref + e, 4)] << e;
    } else {
      edges |= motion_differs(mv + 4 * e - 4, ref + 4 * e - 4, mv + 4 * e, ref + 4 * e, 1) << (4 * e);
    }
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

// `bs`: the four strengths of the edge, segment s in byte s, not all 0.
// FilterLuma and FilterChroma are inline: in FilterMbEdges their calls cost
// about as much as their bodies.
inline void FilterLuma(const SDeblockingFilter& f, uint8_t* pix, int32_t d, uint32_t bs, const SEdgeThresholds& t) {
  if (!t.filtered) return;
  const int32_t stride = f.iCsStride[0];
  if ((bs & 0xff) == 4) {
    (d == kVertical ? f.sLoopf.pfLumaEq4H : f.sLoopf.pfLumaEq4V)(pix, stride, t.alpha, t.beta);
    return;
  }
  int8_t tc[4];
  TcOfStrengths(t.luma_tc_pairs, bs, tc);
  (d == kVertical ? f.sLoopf.pfLumaLt4H : f.sLoopf.pfLumaLt4V)(pix, stride, t.alpha, t.beta, tc);
}

// Cb and Cr at one edge (thresholds tb and tr), together when their QPs agree.
inline void FilterChroma(const SDeblockingFilter& f, uint8_t* cb, uint8_t* cr, int32_t d, uint32_t bs,
                         const SEdgeThresholds& tb, const SEdgeThresholds& tr) {
  const int32_t stride = f.iCsStride[1];
  const SDeblockKernelTable& k = f.sLoopf;
  const bool strong = (bs & 0xff) == 4;
  if (tb.qp == tr.qp) {
    if (!tb.filtered) return;
    if (strong) {
      (d == kVertical ? k.pfChromaEq4H : k.pfChromaEq4V)(cb, cr, stride, tb.alpha, tb.beta);
      return;
    }
    int8_t tc[4];
    TcOfStrengths(tb.chroma_tc_pairs, bs, tc);
    (d == kVertical ? k.pfChromaLt4H : k.pfChromaLt4V)(cb, cr, stride, tb.alpha, tb.beta, tc);
    return;
  }
  uint8_t* planes[2] = {cb, cr};
  const SEdgeThresholds* t[2] = {&tb, &tr};
  for (int32_t c = 0; c < 2; ++c) {
    if (!t[c]->filtered) continue;
    if (strong) {
      (d == kVertical ? k.pfChromaPlaneEq4H : k.pfChromaPlaneEq4V)(planes[c], stride, t[c]->alpha, t[c]->beta);
      continue;
    }
    int8_t tc[4];
    TcOfStrengths(t[c]->chroma_tc_pairs, bs, tc);
    (d == kVertical ? k.pfChromaPlaneLt4H : k.pfChromaPlaneLt4V)(planes[c], stride, t[c]->alpha, t[c]->beta, tc);
  }
}

// A macroblock's index and position in macroblocks.
struct SMbPlace {
  int32_t mb;
  int32_t x;
  int32_t y;
};

// Filters the edges of the current macroblock with strengths
// bs[direction][edge] (segment s in byte s; 0 for the edges left alone),
// the inner edges (1..3) only where `inner`; the thresholds of the inner
// edges are the macroblock's own, those of its left and top edges from the
// QP averages with the neighbour's.
void FilterMbEdges(const SDeblockingFilter& f, PDqLayer layer, const SMbPlace& at, const uint32_t (*bs)[4],
                   bool inner) {
  const int32_t mb = at.mb;
  const int32_t ls = f.iCsStride[0], cs = f.iCsStride[1];
  uint8_t* luma = f.pCsData[0] + 16 * (at.y * ls + at.x);
  uint8_t* cb = f.pCsData[1] + 8 * (at.y * cs + at.x);
  uint8_t* cr = f.pCsData[2] + 8 * (at.y * cs + at.x);
  const int32_t luma_qp = layer->pLumaQp[mb];
  const int8_t* chroma_qp = layer->pChromaQp[mb];
  for (int32_t d = 0; d < 2; ++d) {
    if (const uint32_t s = bs[d][0]; s != 0) {
      const int32_t neighbour = d == kVertical ? mb - 1 : mb - layer->iMbWidth;
      FilterLuma(f, luma, d, s, f.sByQp[(luma_qp + layer->pLumaQp[neighbour] + 1) >> 1]);
      if (f.bChroma) {
        const int8_t* neighbour_qp = layer->pChromaQp[neighbour];
        FilterChroma(f, cb, cr, d, s, f.sByQp[(chroma_qp[0] + neighbour_qp[0] + 1) >> 1],
                     f.sByQp[(chroma_qp[1] + neighbour_qp[1] + 1) >> 1]);
      }
    }
    if (!inner) continue;
    for (int32_t e = 1; e < 4; ++e) {
      const uint32_t s = bs[d][e];
      if (s == 0) continue;
      FilterLuma(f, luma + (d == kVertical ? 4 * e : 4 * e * ls), d, s, f.sByQp[luma_qp]);
      if (!f.bChroma || (e & 1)) continue;
      const int32_t chroma_step = d == kVertical ? 2 * e : 2 * e * cs;
      FilterChroma(f, cb + chroma_step, cr + chroma_step, d, s, f.sByQp[chroma_qp[0]], f.sByQp[chroma_qp[1]]);
    }
  }
}

// Bit s: the motion of segment s's blocks differs across the edge between
// macroblocks p and q (direction 0 vertical, 1 horizontal), for a pair of
// which one has partitions.
uint32_t PartitionEdgeMotion(PDqLayer layer, int32_t direction, int32_t p_mb, int32_t q_mb,
                             PBlockMotionDiffersFunc motion_differs) {
  // The p side's column 3 or row 3 against the q side's column or row 0.
  const int32_t p_first = direction == kVertical ? 3 : 12;
  return motion_differs(layer->pMv[0][p_mb] + p_first, layer->pRefPic[p_mb] + p_first, layer->pMv[0][q_mb],
                        layer->pRefPic[q_mb], direction == kVertical ? 4 : 1);
}

// The four strengths of the edge between two macroblocks, segment s in
// byte s: 2 where either block has coefficients (`coded`: byte s 1 there),
// else 1 where their motion differs.
uint32_t PackedEdgeStrength(PDqLayer layer, int32_t direction, int32_t p_mb, int32_t q_mb, uint32_t coded,
                            PBlockMotionDiffersFunc motion_differs) {
  // Byte s 1 where the motion of segment s's blocks differs.
  const uint32_t motion = HasOneMotion(layer->pMbType[p_mb]) && HasOneMotion(layer->pMbType[q_mb])
                              ? MotionDiffers(layer, p_mb, 0, q_mb, 0) * 0x01010101u
                              : SegmentBytes(PartitionEdgeMotion(layer, direction, p_mb, q_mb, motion_differs));
  return 2 * coded | (motion & ~coded);
}

// The coded bytes for PackedEdgeStrength from the coded-block masks of the
// macroblocks on either side.
uint32_t EdgeCodedBytes(int32_t direction, uint32_t coded_p, uint32_t coded_q) {
  return SegmentBytes(direction == kVertical ? ColumnSegments(coded_p >> 3 | coded_q, 0)
                                             : RowSegments(coded_p >> 12 | coded_q, 0));
}

// CodedBlocks of a macroblock not computed yet (its masks use bits 0..15).
constexpr uint32_t kCodedNotKnown = ~0u;

// The macroblock's luma and chroma QPs are all below `qp`.
bool QpsBelow(PDqLayer layer, int32_t mb, int32_t qp) {
  return layer->pLumaQp[mb] < qp && layer->pChromaQp[mb][0] < qp && layer->pChromaQp[mb][1] < qp;
}

// What the macroblock before hands on to the one after it, its right
// neighbour (kCodedNotKnown and false where there is none).
struct SLeftState {
  uint32_t coded;   // its coded-block mask, where computed
  bool qps_below;   // QpsBelow with the slice's lowest filtering QP
};

// Bit 1: filter the left macroblock edge, bit 2: the top one.
int32_t NeighbourMask(PDqLayer layer, const SMbPlace& at, int32_t idc) {
  const int32_t mb = at.mb;
  int32_t mask = 0;
  if (at.x > 0 && (idc != 2 || layer->pSliceIdc[mb - 1] == layer->pSliceIdc[mb])) mask |= 1;
  if (at.y > 0 && (idc != 2 || layer->pSliceIdc[mb - layer->iMbWidth] == layer->pSliceIdc[mb])) mask |= 2;
  return mask;
}

// Filters the macroblock's edges; `left` is what its left neighbour handed
// on, if it was the macroblock before (`left_known`). Returns what it hands
// on itself (its coded mask kCodedNotKnown for an intra macroblock or one
// whose QPs leave every edge alone).
SLeftState DeblockMb(const SDeblockingFilter& f, PDqLayer layer, const SMbPlace& at, int32_t mask, bool left_known,
                     SLeftState left) {
  const int32_t mb = at.mb;
  const int32_t q0 = f.iFirstFilteredQp;
  const bool below = QpsBelow(layer, mb, q0);
  if (below && (!(mask & 1) || (left_known ? left.qps_below : QpsBelow(layer, mb - 1, q0))) &&
      (!(mask & 2) || QpsBelow(layer, mb - layer->iMbWidth, q0))) {
    return {kCodedNotKnown, below};
  }
  const uint32_t left_coded = left_known ? left.coded : kCodedNotKnown;
  const uint16_t type = layer->pMbType[mb];
  // bs[direction][edge]: segment s in byte s (little-endian), 0 where the
  // mask leaves the edge out.
  uint32_t bs[2][4];
  uint32_t coded = kCodedNotKnown;
  // Inner edges (1..3) to filter: bs[d][1..3] set.
  bool inner = true;
  if (IsIntraMb(type)) {
    for (int32_t d = 0; d < 2; ++d) {
      bs[d][0] = mask & (1 << d) ? 0x04040404u : 0;
      for (int32_t e = 1; e < 4; ++e) bs[d][e] = 0x03030303u;
    }
  } else {
    const int32_t neighbours[2] = {mb - 1, mb - layer->iMbWidth};
    coded = CodedBlocks(layer, mb);
    // Without coefficients or partitions no inner edge is filtered.
    inner = coded != 0 || !HasOneMotion(type);
    for (int32_t d = 0; d < 2; ++d) {
      const int32_t p = neighbours[d];
      bs[d][0] = 0;
      if (mask & (1 << d)) {
        if (IsIntraMb(layer->pMbType[p])) {
          bs[d][0] = 0x04040404u;
        } else {
          const uint32_t edge_coded =
              d == kHorizontal ? BottomRowCodedBytes(layer, p) | SegmentBytes(RowSegments(coded, 0))
                               : EdgeCodedBytes(d, left_coded != kCodedNotKnown ? left_coded : CodedBlocks(layer, p), coded);
          bs[d][0] = PackedEdgeStrength(layer, d, p, mb, edge_coded, f.pfMotionDiffers);
        }
      }
      if (!inner) continue;
      // Inner edge segment q: 2 where q or the block before it has
      // coefficients, else 1 where their motion differs.
      const int32_t step = d == kVertical ? 1 : 4;
      const uint32_t coded_edges = coded | coded << step;
      const uint32_t motion_edges = InnerMotionEdges(layer, mb, type, step, f.pfMotionDiffers) & ~coded_edges;
      for (int32_t e = 1; e < 4; ++e) {
        const uint32_t two = d == kVertical ? ColumnSegments(coded_edges, e) : RowSegments(coded_edges, e);
        const uint32_t one = d == kVertical ? ColumnSegments(motion_edges, e) : RowSegments(motion_edges, e);
        bs[d][e] = 2 * SegmentBytes(two) | SegmentBytes(one);
      }
    }
    const uint32_t inner_bs = inner ? bs[0][1] | bs[0][2] | bs[0][3] | bs[1][1] | bs[1][2] | bs[1][3] : 0;
    if ((bs[0][0] | bs[1][0] | inner_bs) == 0) return {coded, below};
  }
  if (inner && layer->pTransformSize8x8Flag[mb]) bs[0][1] = bs[0][3] = bs[1][1] = bs[1][3] = 0;
  FilterMbEdges(f, layer, at, bs, inner);
  return {coded, below};
}

}  // namespace

uint32_t BlockMotionDiffers_c(const int16_t (*mv_p)[2], const PPicture* ref_p, const int16_t (*mv_q)[2],
                              const PPicture* ref_q, int32_t step) {
  uint32_t bits = 0;
  for (int32_t s = 0; s < 4; ++s) {
    const int32_t b = s * step;
    // |d| >= 4 exactly where d + 3, taken unsigned, is above 6.
    const uint32_t dx = static_cast<uint32_t>(mv_p[b][0] - mv_q[b][0] + 3);
    const uint32_t dy = static_cast<uint32_t>(mv_p[b][1] - mv_q[b][1] + 3);
    bits |= (static_cast<uint32_t>(ref_p[b] != ref_q[b]) | (dx > 6) | (dy > 6)) << s;
  }
  return bits;
}

void InitBlockMotionDiffersFunc(PBlockMotionDiffersFunc* slot, uint32_t cpu_features) {
  *slot = (cpu_features & CPU_FEATURE_SSE2) ? BlockMotionDiffers_sse2 : BlockMotionDiffers_c;
}

int32_t DeblockNeighbourMask(PDqLayer layer, int32_t idc) {
  return NeighbourMask(layer, {layer->iMbXyIndex, layer->iMbX, layer->iMbY}, idc);
}

uint32_t EdgeStrengthBetweenMbs(PDqLayer layer, int32_t direction, int32_t p_mb, int32_t q_mb) {
  return PackedEdgeStrength(layer, direction, p_mb, q_mb,
                            EdgeCodedBytes(direction, CodedBlocks(layer, p_mb), CodedBlocks(layer, q_mb)),
                            BlockMotionDiffers_c);
}

// A picture larger than the cache has its rows, a stride apart, come back
// from memory when the deblocking first touches them. Each macroblock asks
// for a share of the rows of the cache lines after its own: luma's line
// holds four macroblocks' rows, so each asks for 4 of the 16, 1 to 4
// macroblocks ahead; chroma's holds eight, so each asks for one of Cb's 8
// and of Cr's, 1 to 8 ahead. (The top neighbour's bottom rows, touched a
// macroblock row before, are still in the second-level cache.) Inline
// always: else the compiler may drop a function of prefetches alone.
// `luma_offset` and `chroma_offset`: the macroblock's first luma and chroma
// samples in their planes.
__attribute__((always_inline)) inline void PrefetchRowsAhead(const SDeblockingFilter& f, int32_t luma_offset,
                                                             int32_t chroma_offset) {
  const int32_t ls = f.iCsStride[0];
  const uint8_t* luma = f.pCsData[0] + luma_offset;
  const uint8_t* luma_row = luma + f.iLumaAhead[(reinterpret_cast<uintptr_t>(luma) >> 4) & 3];
#pragma GCC unroll 4
  for (int32_t r = 0; r < 4; ++r) __builtin_prefetch(luma_row + r * ls, 1);
  if (!f.bChroma) return;
  const uint8_t* cb = f.pCsData[1] + chroma_offset;
  const uint8_t* chroma_row = cb + f.iChromaAhead[(reinterpret_cast<uintptr_t>(cb) >> 3) & 7];
  __builtin_prefetch(chroma_row, 1);
  __builtin_prefetch(chroma_row + f.iCrFromCb, 1);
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
  f.bChroma = LayerHasChroma(layer);
  f.sLoopf = ctx->sDeblockingFunc;
  f.pfMotionDiffers = ctx->pBlockMotionDiffers;
  f.iFirstFilteredQp = 52;
  for (int32_t p = 0; p < 4; ++p) f.iLumaAhead[p] = 64 - 16 * p + 4 * p * f.iCsStride[0];
  for (int32_t p = 0; p < 8; ++p) f.iChromaAhead[p] = 64 - 8 * p + p * f.iCsStride[1];
  f.iCrFromCb = f.pCsData[2] - f.pCsData[1];
  for (int32_t qp = 51; qp >= 0; --qp) {
    f.sByQp[qp] = ThresholdsOf(qp, header.iSliceAlphaC0Offset, header.iSliceBetaOffset);
    if (f.sByQp[qp].filtered) f.iFirstFilteredQp = qp;
  }
  const int32_t total = static_cast<int32_t>(layer->pSps->uiTotalMbCount);
  const int32_t width = layer->iMbWidth;
  const bool slice_groups = layer->pPps->uiNumSliceGroups > 1;
  int32_t mb = header.iFirstMbInSlice;
  int32_t x = mb % width, y = mb / width;
  // The last macroblock filtered; the layer's position is left there.
  SMbPlace last = {layer->iMbXyIndex, layer->iMbX, layer->iMbY};
  bool left_known = false;
  SLeftState left = {kCodedNotKnown, false};
  const int32_t ls = f.iCsStride[0], cs = f.iCsStride[1];
  int32_t luma_offset = 16 * (y * ls + x), chroma_offset = 8 * (y * cs + x);
  for (int32_t done = 0; done < layer->sLayerSlice.iMbCountInSlice && mb >= 0 && mb < total; ++done) {
    last = {mb, x, y};
    PrefetchRowsAhead(f, luma_offset, chroma_offset);
    left = DeblockMb(f, layer, last, NeighbourMask(layer, last, idc), left_known, left);
    left_known = true;
    if (slice_groups) {
      mb = NextMbInSliceGroup(ctx->pFmo, mb);
      x = mb % width;
      y = mb / width;
      left_known = false;
      luma_offset = 16 * (y * ls + x);
      chroma_offset = 8 * (y * cs + x);
    } else {
      ++mb;
      luma_offset += 16;
      chroma_offset += 8;
      if (++x == width) {
        x = 0;
        ++y;
        left_known = false;
        luma_offset = 16 * y * ls;
        chroma_offset = 8 * y * cs;
      }
    }
  }
  layer->iMbXyIndex = last.mb;
  layer->iMbX = last.x;
  layer->iMbY = last.y;
}

}  // namespace wels
