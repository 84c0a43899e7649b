/*
 * Runs the deblocking drivers on small random or hand-set layers and compares the outcome with a
 * plain sample-by-sample model of H.264 clause 8.7, or with expected strengths, thresholds and
 * macroblock orders. The model works on a copy of the records taken before the filter runs,
 * because filtering rewrites the counts of inter macroblocks in place. Single rules are observed
 * by replacing slots of the layer's function table with recorders, which append to the globals
 * g_strengths and g_calls. Those globals outlive a run, so the helpers empty them before
 * filtering, and a recorder must be installed before the driver is called.
 */
#include "codec/encoder/deblocking.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/layer_test_support.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Layer;

// ---- H.264 clause 8.7 for P pictures of frame macroblocks in 4:2:0.

struct ModelFilter {
  int idc;  // disable_deblocking_filter_idc
  // Added to the quantiser as they stand, so they hold the already doubled values: even numbers
  // from -12 to 12 in the random runs.
  int offset_a, offset_b;
};

bool IsIntra(const SMB& mb) { return (mb.uiMbType & (MB_TYPE_INTRA4x4 | MB_TYPE_INTRA16x16)) != 0; }

// Merges the counts of an 8x8 transform on the fly and leaves the record untouched, where the
// filter overwrites them beforehand. Block (3, 2) rounds down to (2, 2), so the counts at 10, 11,
// 14 and 15 decide.
bool BlockCoded(const SMB& mb, int x4, int y4) {
  if (!mb.uiTransformSize8x8Flag) return mb.pNonZeroCount[4 * y4 + x4] != 0;
  const int x8 = x4 & ~1, y8 = y4 & ~1;
  return (mb.pNonZeroCount[4 * y8 + x8] | mb.pNonZeroCount[4 * y8 + x8 + 1] | mb.pNonZeroCount[4 * y8 + x8 + 4] |
          mb.pNonZeroCount[4 * y8 + x8 + 5]) != 0;
}

// 8.7.2.1: the strength between 4x4 block (xp, yp) of p and (xq, yq) of q.
int ModelBs(const SMB& p, int xp, int yp, const SMB& q, int xq, int yq, bool mb_edge) {
  // Intra comes first because it outranks coefficients, references and vectors. Either side being
  // intra is enough: 4 on the macroblock's edge, 3 inside it.
  if (IsIntra(p) || IsIntra(q)) return mb_edge ? 4 : 3;
  if (BlockCoded(p, xp, yp) || BlockCoded(q, xq, yq)) return 2;
  // Also applied inside a macroblock, where ComputeInterBs compares no references. The two agree
  // as long as the four quadrants of a record share one index, which RandomRecords ensures.
  if (p.pRefIndex[(yp / 2) * 2 + xp / 2] != q.pRefIndex[(yq / 2) * 2 + xq / 2]) return 1;
  const SMVUnitXY& a = p.sMv[4 * yp + xp];
  const SMVUnitXY& b = q.sMv[4 * yq + xq];
  // Either component alone suffices: a difference of (4, 0) gives 1 and (3, 3) gives 0. There is
  // no shortcut for 16x16 macroblocks; their equal vectors lead to 0 anyway.
  return (abs(a.iMvX - b.iMvX) >= 4 || abs(a.iMvY - b.iMvY) >= 4) ? 1 : 0;
}

int Clip3(int lo, int hi, int v) { return std::min(hi, std::max(lo, v)); }

// 8.7.2.3 and 8.7.2.4 on one line of samples p[0..3], q[0..3] (p[0] = p0).
void ModelFilterLine(uint8_t* p[4], uint8_t* q[4], int bs, int index_a, int alpha, int beta, bool chroma) {
  // Copies, so that the formulas below keep seeing the unfiltered values after *p[0] and *q[0]
  // have been overwritten.
  const int p0 = *p[0], p1 = *p[1], q0 = *q[0], q1 = *q[1];
  // The comparisons are strict, so an alpha or beta of 0 can never be met and the line stays as it
  // is. This is why the model needs no early return for low quantisers.
  if (bs == 0 || !(abs(p0 - q0) < alpha && abs(p1 - p0) < beta && abs(q1 - q0) < beta)) return;
  // Chroma has no use for the third sample. The 0 only gives ap and aq a value, and the places
  // where they would change a chroma result test `chroma` first.
  const int p2 = chroma ? 0 : *p[2], q2 = chroma ? 0 : *q[2];
  const int ap = abs(p2 - p0), aq = abs(q2 - q0);
  if (bs < 4) {
    const int tc0 = g_kiDeblockTc0[index_a][bs - 1];
    // In luma each side that is flat up to its third sample widens the limit by one, so tC0 = 1
    // with both sides flat gives 3. Chroma gets a fixed tC0 + 1.
    const int tc = chroma ? tc0 + 1 : tc0 + (ap < beta) + (aq < beta);
    // With p1 = p0 = 100, q0 = q1 = 108 and tc = 3, the sum is 32 - 8 + 4 = 28, which shifts to 3:
    // p0 becomes 103 and q0 becomes 105.
    const int delta = Clip3(-tc, tc, (((q0 - p0) * 4) + (p1 - q1) + 4) >> 3);
    *p[0] = static_cast<uint8_t>(Clip3(0, 255, p0 + delta));
    *q[0] = static_cast<uint8_t>(Clip3(0, 255, q0 - delta));
    // The limit here is tC0, not the widened tc. No clamp to 0..255 is needed: unlimited, the
    // result is the halved sum of p2 and the mean of p0 and q0, and the limit only keeps it closer
    // to p1.
    if (!chroma && ap < beta)
      *p[1] = static_cast<uint8_t>(p1 + Clip3(-tc0, tc0, (p2 + ((p0 + q0 + 1) >> 1) - 2 * p1) >> 1));
    if (!chroma && aq < beta)
      *q[1] = static_cast<uint8_t>(q1 + Clip3(-tc0, tc0, (q2 + ((p0 + q0 + 1) >> 1) - 2 * q1) >> 1));
    return;
  }
  // The long filter needs a small step across the edge: with alpha = 40 the bound is 12, so a step
  // of 11 passes and 12 does not. Each side then decides by its own flatness, so one side may take
  // the long filter and the other the short one.
  const bool strong = abs(p0 - q0) < ((alpha >> 2) + 2);
  if (!chroma && ap < beta && strong) {
    const int p3 = *p[3];
    *p[0] = static_cast<uint8_t>((p2 + 2 * p1 + 2 * p0 + 2 * q0 + q1 + 4) >> 3);
    *p[1] = static_cast<uint8_t>((p2 + p1 + p0 + q0 + 2) >> 2);
    *p[2] = static_cast<uint8_t>((2 * p3 + 3 * p2 + p1 + p0 + q0 + 4) >> 3);
  } else {
    *p[0] = static_cast<uint8_t>((2 * p1 + p0 + q1 + 2) >> 2);
  }
  // Mirrors the p side and reads the copied p0 and p1, so the order of the two sides does not
  // matter.
  if (!chroma && aq < beta && strong) {
    const int q3 = *q[3];
    *q[0] = static_cast<uint8_t>((p1 + 2 * p0 + 2 * q0 + 2 * q1 + q2 + 4) >> 3);
    *q[1] = static_cast<uint8_t>((p0 + q0 + q1 + q2 + 2) >> 2);
    *q[2] = static_cast<uint8_t>((2 * q3 + 3 * q2 + q1 + q0 + p0 + 4) >> 3);
  } else {
    *q[0] = static_cast<uint8_t>((2 * q1 + q0 + p1 + 2) >> 2);
  }
}

// One edge of one macroblock: `vertical` at sample column `at` (else row),
// strengths per 4 luma lines, the quantisers of p and q.
void ModelEdge(uint8_t* plane, int stride, int x0, int y0, bool vertical, int at, bool chroma, const int bs[4],
               int qp_p, int qp_q, const ModelFilter& f) {
  // For an internal edge p and q are the same macroblock and the rounded mean is its own
  // quantiser: (2 * 33 + 1) >> 1 = 33. One formula therefore serves both kinds of edge.
  const int qp = (qp_p + qp_q + 1) >> 1;
  // Keeps the table index in range at both ends: 50 + 12 is read at 51 and 3 - 12 at 0.
  const int index_a = Clip3(0, 51, qp + f.offset_a), index_b = Clip3(0, 51, qp + f.offset_b);
  const int alpha = g_kuiDeblockAlphaBeta[index_a][0], beta = g_kuiDeblockAlphaBeta[index_b][1];
  const int lines = chroma ? 8 : 16;
  for (int k = 0; k < lines; ++k) {
    uint8_t* p[4];
    uint8_t* q[4];
    for (int i = 0; i < 4; ++i) {
      // Counts away from the edge on both sides. At 4, p covers positions 3 down to 0 and q covers
      // 4 to 7. At 0, p is -1 down to -4, inside the neighbouring macroblock, so the caller must
      // have made sure that there is one.
      const int pi = at - 1 - i, qi = at + i;
      p[i] = vertical ? &plane[(y0 + k) * stride + x0 + pi] : &plane[(y0 + pi) * stride + x0 + k];
      q[i] = vertical ? &plane[(y0 + k) * stride + x0 + qi] : &plane[(y0 + qi) * stride + x0 + k];
    }
    ModelFilterLine(p, q, bs[chroma ? k / 2 : k / 4], index_a, alpha, beta, chroma);
  }
}

// The order is part of the result, since an edge reads samples that earlier edges have changed:
// macroblocks in raster order, in each the vertical edges before the horizontal ones, and edges
// outwards from 0. Slices are raster runs here, so one raster pass also serves mode 2.
void ModelDeblockPicture(Layer& layer, const ModelFilter& f) {
  if (f.idc == 1) return;
  const int cols = layer.cols();
  for (int i = 0; i < cols * layer.rows(); ++i) {
    const SMB& q = layer.mb(i);
    const int col = i % cols, row = i / cols;
    for (int dir = 0; dir < 2; ++dir) {
      const bool vertical = dir == 0;
      // Can be -1 or otherwise out of the picture in the first column or row. It is used as an
      // index only after the position test below has passed.
      const int neighbour = vertical ? i - 1 : i - cols;
      const bool mb_edge_on =
          (vertical ? col > 0 : row > 0) && (f.idc != 2 || layer.mb(neighbour).uiSliceId == q.uiSliceId);
      for (int edge = 0; edge < 4; ++edge) {
        if (edge == 0 && !mb_edge_on) continue;
        // An 8x8 transform has no block boundary at 4 or 12, so only edges 0 and 2 remain.
        if (edge % 2 == 1 && q.uiTransformSize8x8Flag) continue;
        const SMB& p = edge == 0 ? layer.mb(neighbour) : q;
        int bs[4];
        for (int s = 0; s < 4; ++s) {
          const int xq = vertical ? edge : s, yq = vertical ? s : edge;
          // The p block is the last column or row of the neighbour for edge 0, otherwise the block
          // just before the edge. Vertical edge 2 compares column 1 with column 2 of the same
          // macroblock.
          const int xp = vertical ? (edge == 0 ? 3 : edge - 1) : s, yp = vertical ? s : (edge == 0 ? 3 : edge - 1);
          bs[s] = ModelBs(p, xp, yp, q, xq, yq, edge == 0);
        }
        ModelEdge(layer.plane(0), 16 * cols, 16 * col, 16 * row, vertical, 4 * edge, false, bs, p.uiLumaQp, q.uiLumaQp,
                  f);
        // Chroma is half as wide and high, so luma edges 0 and 2, at samples 0 and 8, fall on
        // chroma samples 0 and 4. The strengths are those of the luma edge, while the quantisers
        // are the chroma ones.
        if (edge % 2 == 0) {
          for (int c = 1; c < 3; ++c) {
            ModelEdge(layer.plane(c), 8 * cols, 8 * col, 8 * row, vertical, 2 * edge, true, bs, p.uiChromaQp,
                      q.uiChromaQp, f);
          }
        }
      }
    }
  }
}

// Blocky content with small noise, so that many edges are filtered.
void FillBlocky(Layer& layer, wels_test::KernelRandom& random) {
  // The level changes every 4 samples in all three planes, so steps line up with the transform
  // edges. Neighbouring cells differ by at most 50 before noise, which puts steps on both sides of
  // the thresholds, and occasional outliers of any value break up flat cells.
  for (int p = 0; p < 3; ++p) {
    const int width = (p == 0 ? 16 : 8) * layer.cols(), height = (p == 0 ? 16 : 8) * layer.rows();
    std::vector<int> offsets((width / 4 + 1) * (height / 4 + 1));
    for (int& o : offsets) o = random.Uniform(-25, 25);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int base =
            random.Uniform(0, 9) == 0 ? random.Uniform(0, 255) : 128 + offsets[(y / 4) * (width / 4 + 1) + x / 4];
        layer.plane(p)[y * width + x] = static_cast<uint8_t>(Clip3(0, 255, base + random.Uniform(-3, 3)));
      }
  }
}

void RandomRecords(Layer& layer, wels_test::KernelRandom& random) {
  // 16x16 is listed twice and so drawn more often than the other types.
  static const uint32_t kTypes[] = {MB_TYPE_INTRA4x4, MB_TYPE_INTRA16x16, MB_TYPE_16x16, MB_TYPE_16x8,
                                    MB_TYPE_8x16,     MB_TYPE_8x8,        MB_TYPE_SKIP,  MB_TYPE_16x16};
  for (int i = 0; i < layer.cols() * layer.rows(); ++i) {
    SMB& mb = layer.mb(i);
    mb.uiMbType = kTypes[random.Uniform(0, 7)];
    mb.uiLumaQp = static_cast<uint8_t>(random.Uniform(0, 51));
    // Chroma may differ from luma by up to 6, so that using the quantiser of the wrong plane can
    // show in the samples.
    mb.uiChromaQp = static_cast<uint8_t>(Clip3(0, 51, mb.uiLumaQp - random.Uniform(0, 6)));
    const bool intra = IsIntra(mb), skip = mb.uiMbType == MB_TYPE_SKIP;
    // One index for the whole macroblock. Differing quadrants would make ModelBs return 1 at
    // internal edges, where the filter looks at vectors and counts alone.
    const int8_t ref = intra ? -1 : static_cast<int8_t>(random.Uniform(0, 2));
    for (int q = 0; q < 4; ++q) mb.pRefIndex[q] = ref;
    // One vector per partition of the type; intra blocks have none.
    SMVUnitXY parts[16];
    for (auto& v : parts) {
      // The products lie in -6..6 and are often 0, so differences land below, at and above the
      // limit of 4.
      v = {static_cast<int16_t>(random.Uniform(-2, 2) * random.Uniform(0, 3)),
           static_cast<int16_t>(random.Uniform(-2, 2) * random.Uniform(0, 3))};
    }
    for (int b = 0; b < 16; ++b) {
      const int x = b % 4, y = b / 4;
      // The default of one vector per 4x4 block stays in force for 8x8 macroblocks. For 16x8, rows
      // 0 and 1 take part 0 and rows 2 and 3 take part 1.
      int part = b;
      if (intra)
        part = -1;
      else if (mb.uiMbType == MB_TYPE_16x16 || skip)
        part = 0;
      else if (mb.uiMbType == MB_TYPE_16x8)
        part = y / 2;
      else if (mb.uiMbType == MB_TYPE_8x16)
        part = x / 2;
      mb.sMv[b] = part < 0 ? SMVUnitXY{0, 0} : parts[part];
    }
    for (int b = 0; b < 24; ++b) {
      // The condition groups as (skip || draw != 0), so a skipped macroblock gets no counts at
      // all. It must not have any: ComputeInterBs leaves the internal edges of a skip at 0, where
      // the model would answer 2 for a coded block. Only the first 16 counts enter a strength.
      mb.pNonZeroCount[b] = static_cast<int8_t>(skip || random.Uniform(0, 2) != 0 ? 0 : random.Uniform(1, 16));
    }
    mb.uiTransformSize8x8Flag = !intra && !skip && random.Uniform(0, 3) == 0;
  }
}

TEST(DeblockingTest, PictureEqualsTheStandardOnRandomLayers) {
  wels_test::KernelRandom random;
  for (uint32_t word : wels_test::PortableAndHostWords()) {
    // Guards against a comparison that holds merely because nothing was filtered: `filtering`
    // counts pictures whose mode filters, `filtered` those whose samples changed.
    int filtered = 0, filtering = 0;
    for (int round = 0; round < 60; ++round) {
      const int cols = random.Uniform(1, 5), rows = random.Uniform(1, 4);
      Layer layer(cols, rows, word);
      FillBlocky(layer, random);
      RandomRecords(layer, random);
      // Raster runs of slices.
      std::vector<int> counts;
      // Each run is at least 1 and at most what is left, so the loop ends with lengths that add up
      // to exactly the picture.
      for (int left = cols * rows; left > 0;) {
        const int n = std::min(left, random.Uniform(1, cols * rows));
        counts.push_back(n);
        left -= n;
      }
      const int mode = random.Uniform(0, 2);
      const ModelFilter f = {mode, 2 * random.Uniform(-6, 6), 2 * random.Uniform(-6, 6)};
      layer.SetSlices(counts, static_cast<uint8_t>(mode), static_cast<int8_t>(f.offset_a),
                      static_cast<int8_t>(f.offset_b));
      // The mode is needed in two places: DeblockPicture chooses its driver by the layer's value,
      // and each slice header then decides whether, and across which edges, its pass filters.
      layer.layer()->iLoopFilterDisableIdc = mode;
      SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << word << std::dec << " round " << round << " mode "
                                      << mode << " " << cols << "x" << rows << " slices " << counts.size());
      // The model reads the records as they were: the filter may rewrite
      // the counts of inter macroblocks as flags.
      Layer model(cols, rows, word);
      for (int p = 0; p < 3; ++p) {
        memcpy(model.plane(p), layer.plane(p), (p == 0 ? 256 : 64) * cols * rows);
      }
      // Gives the model's macroblocks the slice ids that mode 2 compares. The offsets are not
      // passed because the model takes them from `f`.
      model.SetSlices(counts, static_cast<uint8_t>(mode));
      for (int i = 0; i < cols * rows; ++i) {
        SMB& m = model.mb(i);
        const SMB& l = layer.mb(i);
        m.uiMbType = l.uiMbType;
        m.uiLumaQp = l.uiLumaQp;
        m.uiChromaQp = l.uiChromaQp;
        m.uiTransformSize8x8Flag = l.uiTransformSize8x8Flag;
        memcpy(m.sMv, l.sMv, 16 * sizeof(SMVUnitXY));
        memcpy(m.pRefIndex, l.pRefIndex, 4);
        memcpy(m.pNonZeroCount, l.pNonZeroCount, 24);
      }
      ModelDeblockPicture(model, f);
      const std::vector<uint8_t> before = layer.Samples();
      DeblockPicture(layer.context(), layer.layer());
      const std::vector<uint8_t> expected = model.Samples(), actual = layer.Samples();
      ASSERT_EQ(expected.size(), actual.size());
      // Compared one by one so that a failure names the first differing sample.
      for (size_t s = 0; s < expected.size(); ++s) ASSERT_EQ(expected[s], actual[s]) << "sample " << s;
      filtering += mode != 1;
      filtered += before != actual;
    }
    EXPECT_GT(filtered, filtering / 2) << "pictures whose edges the filter changed";
  }
}

// ---- The rules one by one, seen through the table's slots.

// What the boundary-strength slot computed for each macroblock.
std::vector<std::vector<uint8_t>> g_strengths;
// Computes the real strengths and then keeps a flat copy of the 32 bytes. DeblockMb does not call
// this slot for intra macroblocks, so those leave no record.
void RecordStrengths(const SDeblockingFilter* filter, SMB* mb, uint8_t bs[2][4][4], uint32_t type, bool left,
                     bool top) {
  ComputeInterBs(filter, mb, bs, type, left, top);
  g_strengths.emplace_back(&bs[0][0][0], &bs[0][0][0] + 32);
}

uint8_t Strength(const std::vector<uint8_t>& bs, int dir, int edge, int segment) {
  // Direction 1, edge 2, segment 3 is at 16 + 8 + 3 = 27.
  return bs[16 * dir + 4 * edge + segment];
}

// Two inter macroblocks side by side; the strengths of the right one.
std::vector<uint8_t> StrengthsBesideLeft(void (*set)(SMB& left, SMB& right)) {
  Layer layer(2, 1, 0);
  layer.funcs()->pfMbBoundaryStrength = RecordStrengths;
  set(layer.mb(0), layer.mb(1));
  g_strengths.clear();
  DeblockPicture(layer.context(), layer.layer());
  // An intra left macroblock bypasses the slot, leaving one record instead of two. The right
  // macroblock comes last in raster order, so back() is its record, provided that `set` keeps it
  // inter.
  EXPECT_EQ(g_strengths.size(), IsIntra(layer.mb(0)) ? 1u : 2u);
  return g_strengths.back();
}

TEST(DeblockingTest, StrengthsOfTheMacroblockEdge) {
  struct Case {
    const char* what;
    void (*set)(SMB& left, SMB& right);
    uint8_t expected;
  };
  const Case cases[] = {
      {"same vector, reference and no coefficients", [](SMB&, SMB&) {}, 0},
      {"vectors 4 apart",
       [](SMB& l, SMB&) {
         // Four quarter samples, the smallest difference that counts.
         for (int b = 0; b < 16; ++b) l.sMv[b] = {4, 0};
       },
       1},
      {"vectors 3 apart",
       [](SMB& l, SMB&) {
         // Negative, so that the magnitude and not the signed difference has to decide.
         for (int b = 0; b < 16; ++b) l.sMv[b] = {0, -3};
       },
       0},
      {"another reference",
       [](SMB& l, SMB&) {
         for (int q = 0; q < 4; ++q) l.pRefIndex[q] = 1;
       },
       1},
      {"coefficients on the left",
       [](SMB& l, SMB&) {
         // Column 3 of the left macroblock is the one that touches the edge; on the right side it
         // is column 0.
         for (int y = 0; y < 4; ++y) l.pNonZeroCount[4 * y + 3] = 2;
       },
       2},
      {"coefficients on the right",
       [](SMB&, SMB& r) {
         for (int y = 0; y < 4; ++y) r.pNonZeroCount[4 * y] = 1;
       },
       2},
      {"intra neighbour", [](SMB& l, SMB&) { l.uiMbType = MB_TYPE_INTRA16x16; }, 4},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bs = StrengthsBesideLeft(c.set);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(c.expected, Strength(bs, 0, 0, s)) << c.what << " segment " << s;
  }
}

// The SSE2 strengths equal the portable ones, counts turned into flags
// alike, on random records: every type and transform size, per-quadrant
// references, vectors anywhere in 16 bits (differences beyond 16 bits
// included) or within a few quarter samples of each other, counts of 0..16.
TEST(DeblockingTest, Sse2StrengthsEqualThePortableOnes) {
  // Calling the SSE2 form on a host without it would fault, so the comparison is left out there.
  if (!wels_test::HostRuns("ComputeInterBs_sse2", CPU_FEATURE_SSE2)) return;
  wels_test::KernelRandom random;
  static const uint32_t kTypes[] = {MB_TYPE_INTRA4x4, MB_TYPE_16x16, MB_TYPE_16x8, MB_TYPE_8x16, MB_TYPE_8x8,
                                    MB_TYPE_SKIP};
  for (int round = 0; round < 400; ++round) {
    Layer portable(2, 2, 0), sse2(2, 2, 0);
    for (int i = 0; i < 4; ++i) {
      SMB& mb = portable.mb(i);
      mb.uiMbType = kTypes[random.Uniform(0, 5)];
      mb.uiTransformSize8x8Flag = static_cast<uint8_t>(random.Uniform(0, 1));
      // Full-range vectors can differ by as much as 65535. The portable form subtracts in int,
      // while the SSE2 form saturates at 32767, which is still 4 or more and gives the same
      // strength.
      const bool wide = random.Uniform(0, 3) == 0;
      for (int b = 0; b < 16; ++b) {
        mb.sMv[b] = wide ? SMVUnitXY{static_cast<int16_t>(random.Uniform(-32768, 32767)),
                                     static_cast<int16_t>(random.Uniform(-32768, 32767))}
                         : SMVUnitXY{static_cast<int16_t>(random.Uniform(-6, 6)), static_cast<int16_t>(random.Uniform(-6, 6))};
      }
      // Quadrants may differ here, unlike in RandomRecords, since both forms ignore references
      // inside the macroblock. The mixture checks that each segment of the outer edges picks the
      // right quadrant on either side.
      for (int q = 0; q < 4; ++q) mb.pRefIndex[q] = static_cast<int8_t>(random.Uniform(0, 1));
      for (int b = 0; b < 24; ++b) mb.pNonZeroCount[b] = static_cast<int8_t>(random.Uniform(0, 3) == 0 ? random.Uniform(1, 16) : 0);
      SMB& copy = sse2.mb(i);
      copy.uiMbType = mb.uiMbType;
      copy.uiTransformSize8x8Flag = mb.uiTransformSize8x8Flag;
      memcpy(copy.sMv, mb.sMv, 16 * sizeof(SMVUnitXY));
      memcpy(copy.pRefIndex, mb.pRefIndex, 4);
      memcpy(copy.pNonZeroCount, mb.pNonZeroCount, 24);
    }
    // The strength functions read nothing of the filter but the macroblock stride and the flags
    // function. Both forms get the same flags function, so a difference can only come from the
    // strength code itself.
    SDeblockingFilter filter = {};
    filter.iMbStride = 2;
    filter.pfNonZeroCountToFlags = WelsNonZeroCountToFlags_c;
    // The bottom-right macroblock, with both neighbours or either.
    const bool left = random.Uniform(0, 3) != 0, top = random.Uniform(0, 3) != 0;
    SMB& a = portable.mb(3);
    SMB& b = sse2.mb(3);
    // The functions are defined for inter macroblocks only. Intra types stay in the draw because
    // the left and top neighbours may be intra.
    if (IsIntra(a)) continue;
    uint8_t expected[2][4][4], actual[2][4][4];
    // 0xEE is no strength, so a byte that the SSE2 form failed to write could not pass for a
    // correct one.
    memset(actual, 0xEE, sizeof actual);
    ComputeInterBs(&filter, &a, expected, a.uiMbType, left, top);
    ComputeInterBs_sse2(&filter, &b, actual, b.uiMbType, left, top);
    ASSERT_EQ(0, memcmp(expected, actual, sizeof expected))
        << "round " << round << " type " << a.uiMbType << " 8x8 " << int(a.uiTransformSize8x8Flag) << " left "
        << left << " top " << top;
    // The counts are an output too: both forms turn them into flags, except for a skip, where both
    // return before that step.
    ASSERT_EQ(0, memcmp(a.pNonZeroCount, b.pNonZeroCount, 24)) << "round " << round;
  }
}

TEST(DeblockingTest, InternalStrengthsByPartitionAndTransform) {
  // A 16x16 macroblock compares no vectors; others do; skips have none.
  std::vector<uint8_t> bs = StrengthsBesideLeft([](SMB&, SMB& r) { r.sMv[1] = {8, 8}; });
  EXPECT_EQ(0, Strength(bs, 0, 1, 0));
  bs = StrengthsBesideLeft([](SMB&, SMB& r) {
    r.uiMbType = MB_TYPE_8x8;
    r.sMv[1] = {8, 8};
  });
  // Block 1 now differs from block 0, block 2 and block 5 below it, which are vertical edges 1 and
  // 2 at segment 0 and horizontal edge 1 at segment 1. Blocks 0 and 4 still move alike, hence the
  // 0 at segment 0.
  EXPECT_EQ(1, Strength(bs, 0, 1, 0));
  EXPECT_EQ(1, Strength(bs, 0, 2, 0));
  EXPECT_EQ(1, Strength(bs, 1, 1, 1));
  EXPECT_EQ(0, Strength(bs, 1, 1, 0));
  bs = StrengthsBesideLeft([](SMB&, SMB& r) {
    r.uiMbType = MB_TYPE_SKIP;
    r.sMv[1] = {8, 8};
  });
  for (int e = 1; e < 4; ++e) EXPECT_EQ(0, Strength(bs, 0, e, 0)) << e;
  // With the 8x8 transform a coded block marks its whole quadrant, and only
  // the middle edges are computed.
  bs = StrengthsBesideLeft([](SMB&, SMB& r) {
    r.uiMbType = MB_TYPE_8x8;
    r.uiTransformSize8x8Flag = 1;
    // Block 5 lies in the top-left quadrant, so the merge also marks blocks 0, 1 and 4 as coded.
    r.pNonZeroCount[5] = 3;
    // Horizontal neighbours differ by 16 and vertical ones by 64, so every internal edge that is
    // computed and not coded gets 1.
    for (int b = 0; b < 16; ++b) r.sMv[b] = {static_cast<int16_t>(16 * b), 0};
  });
  for (int s = 0; s < 4; ++s) {
    // Segments 0 and 1 of the middle edge border the coded quadrant and get 2; segments 2 and 3
    // have only the moving vectors and get 1.
    EXPECT_EQ(s < 2 ? 2 : 1, Strength(bs, 0, 2, s)) << s;
    EXPECT_EQ(s < 2 ? 2 : 1, Strength(bs, 1, 2, s)) << s;
    for (int e : {1, 3}) EXPECT_EQ(0, Strength(bs, 0, e, s)) << e;
  }
  // Blocks 0 and 4 had no coefficients of their own. They read as coded because DeblockMb merges
  // the quadrants before it asks for any strength, outer edges included.
  EXPECT_EQ(2, Strength(bs, 0, 0, 0)) << "the macroblock edge sees the merged block";
  EXPECT_EQ(2, Strength(bs, 0, 0, 1));
}

// The edge kernels the driver calls, with their thresholds.
struct EdgeCall {
  // `strong` marks the kernels for strength 4, which take no tc; their record holds zeros there. A
  // chroma call covers Cb and Cr together and makes one entry.
  bool chroma, strong;
  int32_t alpha, beta;
  int8_t tc[4];
};
std::vector<EdgeCall> g_calls;
void RecordLuma(uint8_t*, int32_t, int32_t alpha, int32_t beta, const int8_t* tc) {
  g_calls.push_back({false, false, alpha, beta, {tc[0], tc[1], tc[2], tc[3]}});
}
void RecordLumaStrong(uint8_t*, int32_t, int32_t alpha, int32_t beta) {
  g_calls.push_back({false, true, alpha, beta, {}});
}
void RecordChroma(uint8_t*, uint8_t*, int32_t, int32_t alpha, int32_t beta, const int8_t* tc) {
  g_calls.push_back({true, false, alpha, beta, {tc[0], tc[1], tc[2], tc[3]}});
}
void RecordChromaStrong(uint8_t*, uint8_t*, int32_t, int32_t alpha, int32_t beta) {
  g_calls.push_back({true, true, alpha, beta, {}});
}
// The recorders replace the edge kernels, so samples stay unchanged while they are installed. Both
// directions share a recorder, which leaves the order of the calls as the only trace of direction.
void Record(Layer& layer) {
  SDeblockKernelTable& k = layer.funcs()->sDeblockingFuncs;
  k.pfLumaLt4H = k.pfLumaLt4V = RecordLuma;
  k.pfLumaEq4H = k.pfLumaEq4V = RecordLumaStrong;
  k.pfChromaLt4H = k.pfChromaLt4V = RecordChroma;
  k.pfChromaEq4H = k.pfChromaEq4V = RecordChromaStrong;
  g_calls.clear();
}

TEST(DeblockingTest, IntraMacroblocksFilterEveryInternalEdgeWithoutCoefficients) {
  Layer layer(1, 1, 0);
  layer.mb(0).uiMbType = MB_TYPE_INTRA4x4;
  // With equal quantisers and no neighbour to average with, a single table index holds for every
  // luma and chroma edge.
  layer.mb(0).uiLumaQp = layer.mb(0).uiChromaQp = 36;
  Record(layer);
  DeblockPicture(layer.context(), layer.layer());
  // No neighbours: three internal luma edges and one chroma edge each way.
  ASSERT_EQ(8u, g_calls.size());
  const int index = 36;
  for (const EdgeCall& call : g_calls) {
    EXPECT_FALSE(call.strong);
    EXPECT_EQ(g_kuiDeblockAlphaBeta[index][0], call.alpha);
    const int8_t tc0 = g_kiDeblockTc0[index][2];  // bS 3
    for (int8_t tc : call.tc) EXPECT_EQ(call.chroma ? tc0 + 1 : tc0, tc) << "chroma gets tC0 + 1";
  }
}

TEST(DeblockingTest, EdgeQuantiserIsTheRoundedMeanWithTheOffsets) {
  Layer layer(2, 1, 0);
  // The sums 30 + 33 and 20 + 25 are odd, so rounding shows: the means are 32 and 23, not 31 and
  // 22. With offsets 4 and -6, luma reads alpha at 36 and beta at 26, chroma at 27 and 17.
  layer.SetSlices({2}, 0, 4, -6);
  layer.mb(0).uiLumaQp = 30;
  layer.mb(1).uiLumaQp = 33;
  layer.mb(0).uiChromaQp = 20;
  layer.mb(1).uiChromaQp = 25;
  // An intra left neighbour gives the shared edge strength 4, which makes it the strong call to
  // look for.
  layer.mb(0).uiMbType = MB_TYPE_INTRA16x16;
  Record(layer);
  DeblockSlice(layer.layer(), layer.funcs(), layer.slice(0));
  // The left macroblock's own edges come first; the right one's left edge
  // follows: luma, then chroma, both strong.
  const EdgeCall* luma = nullptr;
  const EdgeCall* chroma = nullptr;
  // Skips the left macroblock's eight calls: three luma edges and one chroma edge in each
  // direction.
  for (size_t i = 8; i < g_calls.size(); ++i) {
    if (g_calls[i].strong && !g_calls[i].chroma && luma == nullptr) luma = &g_calls[i];
    if (g_calls[i].strong && g_calls[i].chroma && chroma == nullptr) chroma = &g_calls[i];
  }
  ASSERT_NE(nullptr, luma);
  ASSERT_NE(nullptr, chroma);
  EXPECT_EQ(g_kuiDeblockAlphaBeta[32 + 4][0], luma->alpha);
  EXPECT_EQ(g_kuiDeblockAlphaBeta[32 - 6][1], luma->beta);
  EXPECT_EQ(g_kuiDeblockAlphaBeta[23 + 4][0], chroma->alpha);
  EXPECT_EQ(g_kuiDeblockAlphaBeta[23 - 6][1], chroma->beta);
}

TEST(DeblockingTest, ModesAndSlicesDecideWhatIsFiltered) {
  wels_test::KernelRandom random;
  for (uint32_t word : wels_test::PortableAndHostWords()) {
    // Intra macroblocks on blocky content: every edge that may be filtered is.
    const auto make = [&](int idc, int layer_idc) {
      auto layer = std::make_unique<Layer>(2, 2, word);
      FillBlocky(*layer, random);
      for (int i = 0; i < 4; ++i) layer->mb(i).uiMbType = MB_TYPE_INTRA4x4;
      // Two macroblocks per slice in a 2x2 layer, so each slice is one macroblock row and their
      // boundary is luma row 16.
      layer->SetSlices({2, 2}, static_cast<uint8_t>(idc));
      layer->layer()->iLoopFilterDisableIdc = layer_idc;
      return layer;
    };
    // Rows 15 and 16 of luma straddle the boundary of the two slices.
    const auto boundary_rows = [](Layer& layer) {
      // Rows 13 to 18 of 32 samples each: three on either side of the boundary, as far as a strong
      // luma edge changes samples.
      return std::vector<uint8_t>(layer.plane(0) + 13 * 32, layer.plane(0) + 19 * 32);
    };
    auto off = make(1, 1);
    const std::vector<uint8_t> untouched = off->Samples();
    DeblockPicture(off->context(), off->layer());
    EXPECT_EQ(untouched, off->Samples()) << "mode 1";

    auto whole = make(0, 0);
    const std::vector<uint8_t> whole_before = boundary_rows(*whole);
    DeblockPicture(whole->context(), whole->layer());
    EXPECT_NE(whole_before, boundary_rows(*whole)) << "mode 0 filters across slices";

    // Mode 2 filters inside the slices and equals mode 0 run on the two
    // slices as separate pictures: nothing crosses their boundary.
    auto sliced = make(2, 2);
    // Taken before filtering, since the two separate pictures below have to start from the same
    // unfiltered samples.
    const std::vector<uint8_t> all_before = sliced->Samples();
    DeblockPicture(sliced->context(), sliced->layer());
    EXPECT_NE(all_before, sliced->Samples()) << "mode 2 filters inside slices";
    auto top = std::make_unique<Layer>(2, 1, word);
    auto bottom = std::make_unique<Layer>(2, 1, word);
    for (int p = 0; p < 3; ++p) {
      const size_t half = (p == 0 ? 256 : 64) * 2;
      // The samples are the planes one after another: 32 * 32 = 1024 of luma, then 256 of Cb,
      // which puts Cr at 1280. Half a plane is one macroblock row, 512 luma or 128 chroma samples.
      memcpy(top->plane(p), all_before.data() + (p == 0 ? 0 : (p == 1 ? 1024 : 1280)), half);
      memcpy(bottom->plane(p), all_before.data() + (p == 0 ? 0 : (p == 1 ? 1024 : 1280)) + half, half);
    }
    for (Layer* l : {top.get(), bottom.get()}) {
      for (int i = 0; i < 2; ++i) l->mb(i).uiMbType = MB_TYPE_INTRA4x4;
      DeblockPicture(l->context(), l->layer());
    }
    std::vector<uint8_t> separate;
    for (int p = 0; p < 3; ++p) {
      const size_t half = (p == 0 ? 256 : 64) * 2;
      // Joined plane by plane, top half before bottom half, to match the layout of the sliced
      // layer's samples.
      separate.insert(separate.end(), top->plane(p), top->plane(p) + half);
      separate.insert(separate.end(), bottom->plane(p), bottom->plane(p) + half);
    }
    EXPECT_EQ(separate, sliced->Samples()) << "word 0x" << std::hex << word;
  }
}

TEST(DeblockingTest, WholePicturePassTakesTheFirstSlicesValues) {
  wels_test::KernelRandom random;
  Layer first_off(2, 2, 0), first_on(2, 2, 0);
  for (Layer* layer : {&first_off, &first_on}) {
    for (int i = 0; i < 4; ++i) layer->mb(i).uiMbType = MB_TYPE_INTRA4x4;
    layer->SetSlices({2, 2});
  }
  FillBlocky(first_off, random);
  // Both layers start from identical samples, so `before` serves as the reference for either
  // result.
  for (int p = 0; p < 3; ++p) memcpy(first_on.plane(p), first_off.plane(p), p == 0 ? 1024 : 256);
  // Each layer disables the filter in a different slice: the first in slice 0, whose header the
  // raster pass reads, the second in slice 1, whose header it does not.
  Layer::SetFilter(first_off.slice(0), 1, 0, 0);
  Layer::SetFilter(first_on.slice(1), 1, 0, 0);
  const std::vector<uint8_t> before = first_off.Samples();
  DeblockPictureRaster(first_off.layer(), first_off.funcs());
  DeblockPictureRaster(first_on.layer(), first_on.funcs());
  EXPECT_EQ(before, first_off.Samples()) << "the first slice disables the filter";
  // The second slice's rows are filtered too, its own disabling aside.
  EXPECT_NE(0, memcmp(before.data() + 18 * 32, first_on.plane(0) + 18 * 32, 14 * 32));
}

TEST(DeblockingTest, QuantiserFifteenWithoutOffsetsChangesNothing) {
  wels_test::KernelRandom random;
  for (uint32_t word : wels_test::PortableAndHostWords()) {
    Layer layer(3, 2, word);
    FillBlocky(layer, random);
    RandomRecords(layer, random);
    // The mean of equal quantisers is again 15, where the standard's alpha and beta are both 0, so
    // EdgeThresholds rejects every edge whatever its strength.
    for (int i = 0; i < 6; ++i) layer.mb(i).uiLumaQp = layer.mb(i).uiChromaQp = 15;
    const std::vector<uint8_t> before = layer.Samples();
    DeblockPicture(layer.context(), layer.layer());
    EXPECT_EQ(before, layer.Samples());
  }
}

// The macroblocks a slice's pass reaches, by the luma kernels' positions.
std::vector<int> MacroblocksFiltered(Layer& layer, SSlice* slice) {
  // Intra macroblocks have strength 3 at all internal edges, so each one the pass reaches calls
  // the weak luma kernel, with or without neighbours or coefficients.
  for (int i = 0; i < layer.cols() * layer.rows(); ++i) layer.mb(i).uiMbType = MB_TYPE_INTRA4x4;
  Record(layer);
  // The kernel slot is a plain function pointer, so the lambda cannot capture anything and finds
  // its layer and list through these statics. They are set again on every call, as `mbs` lives
  // only until the return.
  static Layer* current = nullptr;
  static std::vector<int>* reached = nullptr;
  std::vector<int> mbs;
  current = &layer;
  reached = &mbs;
  // Must come after Record, which would otherwise overwrite this slot.
  layer.funcs()->sDeblockingFuncs.pfLumaLt4H = [](uint8_t* pix, int32_t, int32_t, int32_t, const int8_t*) {
    const int offset = static_cast<int>(pix - current->plane(0));
    // Turns a sample offset back into a macroblock index. With 3 columns, macroblock 4 has its
    // first internal edge at 16 * 48 + 20 = 788: 788 / 768 gives row 1, and 788 % 48 = 20 gives
    // column 1, so 3 + 1 = 4.
    const int mb = (offset / (16 * 16 * current->cols())) * current->cols() + (offset % (16 * current->cols())) / 16;
    // The three internal edges of a macroblock arrive in succession and collapse into one entry;
    // coming back to it later would add another.
    if (reached->empty() || reached->back() != mb) reached->push_back(mb);
  };
  DeblockSlice(layer.layer(), layer.funcs(), slice);
  return mbs;
}

TEST(DeblockingTest, SlicePassFollowsItsChainAndStops) {
  Layer layer(3, 2, 0);
  layer.SetSlices({2, 3, 1});
  // The slice starts in the last column and goes on into the next row, so the pass has to follow
  // the chain rather than a row.
  EXPECT_EQ((std::vector<int>{2, 3, 4}), MacroblocksFiltered(layer, layer.slice(1)));
  EXPECT_EQ((std::vector<int>{5}), MacroblocksFiltered(layer, layer.slice(2)));
  // The picture has macroblocks 0 to 5, so 6 is the first index that the loop must refuse.
  layer.slice(2)->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = 6;
  EXPECT_TRUE(MacroblocksFiltered(layer, layer.slice(2)).empty()) << "beyond the picture";
  layer.slice(2)->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = -1;
  EXPECT_TRUE(MacroblocksFiltered(layer, layer.slice(2)).empty()) << "no first macroblock";
  Layer::SetFilter(layer.slice(1), 1, 0, 0);
  EXPECT_TRUE(MacroblocksFiltered(layer, layer.slice(1)).empty()) << "filter disabled in the slice";
}

}  // namespace
}  // namespace wels
