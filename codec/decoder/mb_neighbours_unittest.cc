/*
 * Tests neighbour availability, cache contents, mode checks and block zeroing on small hand-made
 * inputs. The cache tests put recognisable values into a Grid, place its layer on a macroblock
 * with At, run FillMbNeighbours and then the fill function, and compare single cache positions.
 * The map and mode tests build their flags directly. Macroblocks are numbered in raster order, so
 * the centre is 4, with 3 to its left and 0, 1 and 2 above it.
 */
#include "codec/decoder/mb_neighbours.h"

#include <string.h>

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/decoder/test_decoder.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// A 3 x 3 macroblock layer whose arrays the tests fill.
class Grid {
 public:
  Grid() {
    // The layer is cleared before its pointers are set, as the reverse order would wipe them. They
    // point into this object, so a copied Grid would still use the arrays of the first one.
    memset(&layer_, 0, sizeof(layer_));
    layer_.iMbWidth = layer_.iMbHeight = 3;
    layer_.pMbType = types_;
    layer_.pSliceIdc = slices_;
    layer_.pCbp = cbp_;
    layer_.pNzc = nzc_;
    layer_.pIntraPredMode = modes_;
    layer_.pMv[0] = mv_;
    layer_.pMvd[0] = mvd_;
    layer_.pRefIndex[0] = ref_;
    memset(types_, 0, sizeof(types_));
    memset(slices_, 0, sizeof(slices_));
    memset(cbp_, 0, sizeof(cbp_));
    memset(nzc_, 0, sizeof(nzc_));
    memset(modes_, 0, sizeof(modes_));
    memset(mv_, 0, sizeof(mv_));
    memset(mvd_, 0, sizeof(mvd_));
    memset(ref_, 0, sizeof(ref_));
  }
  // Moves the one layer rather than making another, so a later call also changes what an earlier
  // returned pointer describes.
  PDqLayer At(int32_t x, int32_t y) {
    layer_.iMbX = x;
    layer_.iMbY = y;
    layer_.iMbXyIndex = y * 3 + x;
    return &layer_;
  }
  uint16_t types_[9];
  int32_t slices_[9];
  uint8_t cbp_[9];
  int8_t nzc_[9][24];
  int8_t modes_[9][8];
  int16_t mv_[9][16][2];
  int16_t mvd_[9][16][2];
  int8_t ref_[9][16];

 private:
  DqLayer layer_;
};

TEST(MbNeighboursTest, AvailabilityFollowsPictureEdgesAndSlices) {
  Grid g;
  for (int i = 0; i < 9; ++i) g.types_[i] = MB_TYPE_16x16;
  g.slices_[0] = 1;  // the top-left macroblock belongs to another slice
  SMbNeighbours n;
  FillMbNeighbours(&n, g.At(1, 1));
  EXPECT_EQ(1, n.iLeftAvail);
  EXPECT_EQ(1, n.iTopAvail);
  EXPECT_EQ(0, n.iTopLeftAvail);
  EXPECT_EQ(0, n.iTopLeftType);
  EXPECT_EQ(1, n.iTopRightAvail);
  // The entry before macroblock 3 is macroblock 2, which is in the same slice; only the column
  // test keeps it from counting as the left neighbour.
  FillMbNeighbours(&n, g.At(0, 1));
  EXPECT_EQ(0, n.iLeftAvail);
  EXPECT_EQ(0, n.iTopAvail);  // macroblock 0 is the other slice
  // Here the top-right index would be 5 - 3 + 1 = 3, the first macroblock of the current row and
  // of the same slice, so again the column test has to reject it.
  FillMbNeighbours(&n, g.At(2, 1));
  EXPECT_EQ(0, n.iTopRightAvail);
  EXPECT_EQ(1, n.iTopLeftAvail);
}

TEST(MbNeighboursTest, NzcCacheTakesTheNeighboursEdgeCounts) {
  Grid g;
  // Each count tells its origin: top values equal their index and left values are the index plus
  // 30, so 47 at position 13 is left count 17.
  for (int k = 0; k < 24; ++k) {
    g.nzc_[1][k] = static_cast<int8_t>(k);       // top of macroblock 4
    g.nzc_[3][k] = static_cast<int8_t>(30 + k);  // left
  }
  SMbNeighbours n;
  int8_t cache[kNzcCacheSize];
  // No input count is 99, so an entry that was not written shows up.
  memset(cache, 99, sizeof(cache));
  FillMbNeighbours(&n, g.At(1, 1));
  FillNzcCache(&n, cache, g.At(1, 1));
  const int8_t top[4] = {12, 13, 14, 15};
  EXPECT_EQ(0, memcmp(cache + 1, top, 4));
  EXPECT_EQ(20, cache[6]);
  EXPECT_EQ(21, cache[7]);
  EXPECT_EQ(22, cache[30]);
  EXPECT_EQ(23, cache[31]);
  EXPECT_EQ(33, cache[8]);
  EXPECT_EQ(45, cache[32]);
  EXPECT_EQ(47, cache[13]);
  EXPECT_EQ(51, cache[21]);
  EXPECT_EQ(49, cache[37]);
  EXPECT_EQ(53, cache[45]);
  EXPECT_EQ(0, cache[0]);
  // The cache is reused without clearing, so the absent case must overwrite the counts of the
  // first fill.
  FillMbNeighbours(&n, g.At(0, 0));
  FillNzcCache(&n, cache, g.At(0, 0));
  for (int pos : {0, 1, 4, 5, 6, 7, 8, 13, 16, 21, 24, 29, 30, 31, 32, 37, 45}) EXPECT_EQ(-1, cache[pos]) << pos;
}

TEST(MbNeighboursTest, InterCacheMarksIntraAbsentAndUndecodedEntries) {
  Grid g;
  // One intra neighbour among three inter ones, so the marker and the copied values appear in the
  // same fill.
  g.types_[1] = MB_TYPE_INTRA16x16;  // top of macroblock 4
  g.types_[3] = MB_TYPE_16x8;        // left
  g.types_[0] = MB_TYPE_SKIP;
  g.types_[2] = MB_TYPE_8x8;
  for (int b = 0; b < 16; ++b) {
    g.mv_[3][b][0] = static_cast<int16_t>(b);
    g.ref_[3][b] = 1;
    g.mv_[2][b][1] = static_cast<int16_t>(100 + b);
  }
  SMbNeighbours n;
  int8_t nzc[kNzcCacheSize];
  int16_t mv[kInterCacheSize][2];
  int8_t ref[kInterCacheSize];
  memset(ref, 77, sizeof(ref));
  FillMbNeighbours(&n, g.At(1, 1));
  FillInterCache(&n, nzc, mv, ref, g.At(1, 1));
  for (int pos = 1; pos <= 4; ++pos) EXPECT_EQ(kRefIntraNeighbour, ref[pos]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(1, ref[6 + 6 * i]);
    // Horizontal components equal the block number, so the left column reads 3, 7, 11 and 15.
    EXPECT_EQ(3 + 4 * i, mv[6 + 6 * i][0]);
  }
  // The skipped top-left macroblock counts as inter, so its stored reference 0 is copied instead
  // of a marker.
  EXPECT_EQ(0, ref[0]);
  EXPECT_EQ(112, mv[5][1]);  // block 12 of the top-right macroblock
  for (int pos : {9, 21, 11, 17, 23}) EXPECT_EQ(kRefNotAvailable, ref[pos]) << pos;
  FillMbNeighbours(&n, g.At(0, 0));
  FillInterCache(&n, nzc, mv, ref, g.At(0, 0));
  for (int pos : {0, 1, 2, 3, 4, 5, 6, 12, 18, 24}) EXPECT_EQ(kRefNotAvailable, ref[pos]) << pos;
}

TEST(MbNeighboursTest, PredictedModeIsDcBesideInterAndPcmNeighboursInBothForms) {
  struct Case {
    uint16_t top_type;
    bool constrained;
    int32_t expected;
  };
  // The left neighbour has mode 8, so the smaller value comes from the top: 2 for a neighbour
  // without modes of its own, 1 for the I4x4 one. In the constrained inter row the 2 comes from
  // the -1 entry instead.
  const Case cases[] = {
      {MB_TYPE_16x16, false, 2}, {MB_TYPE_16x16, true, 2},     {MB_TYPE_INTRA_PCM, false, 2},
      {MB_TYPE_INTRA_PCM, true, 2}, {MB_TYPE_INTRA4x4, false, 1}, {MB_TYPE_INTRA16x16, true, 2},
  };
  for (const Case& c : cases) {
    Grid g;
    g.types_[1] = c.top_type;
    g.types_[3] = MB_TYPE_INTRA4x4;
    memset(g.modes_[1], 1, 8);
    memset(g.modes_[3], 8, 8);
    SMbNeighbours n;
    int8_t nzc[kNzcCacheSize];
    int8_t modes[kIntraModeCacheSize];
    FillMbNeighbours(&n, g.At(1, 1));
    if (c.constrained) {
      FillIntraModeCacheConstrained(&n, nzc, modes, g.At(1, 1));
    } else {
      FillIntraModeCache(&n, nzc, modes, g.At(1, 1));
    }
    EXPECT_EQ(c.expected, PredIntra4x4Mode(modes, 9)) << c.top_type << " " << c.constrained;
  }
  // An inter top neighbour under constrained intra prediction is -1 in the cache.
  Grid g;
  // Both inter rows above predict 2, so the prediction cannot tell the two forms apart; this reads
  // the cache entry itself.
  g.types_[1] = MB_TYPE_SKIP;
  SMbNeighbours n;
  int8_t nzc[kNzcCacheSize];
  int8_t modes[kIntraModeCacheSize];
  FillMbNeighbours(&n, g.At(1, 1));
  FillIntraModeCacheConstrained(&n, nzc, modes, g.At(1, 1));
  EXPECT_EQ(-1, modes[1]);
}

TEST(MbNeighboursTest, ModeChecksSubstituteOrRefuse) {
  struct Case16 {
    int32_t avail;
    int8_t mode;
    int32_t result;
    int8_t final_mode;
  };
  const int32_t all = kTopAvailable | kLeftAvailable | kTopLeftAvailable;
  // In refused rows final_mode equals mode, which shows that a failing check does not write. The
  // row with mode 4 shows that a DC substitute is no valid input.
  const Case16 luma[] = {
      {kLeftAvailable, 0, ERR_INTRA16x16_MODE, 0}, {all, 0, 0, 0},          {kTopAvailable, 1, ERR_INTRA16x16_MODE, 1},
      {all, 2, 0, 2},   {kLeftAvailable, 2, 0, 4}, {kTopAvailable, 2, 0, 5}, {0, 2, 0, 6},
      {kLeftAvailable | kTopAvailable, 3, ERR_INTRA16x16_MODE, 3},          {all, 4, ERR_INTRA16x16_MODE, 4},
  };
  for (const Case16& c : luma) {
    int8_t mode = c.mode;
    EXPECT_EQ(c.result, CheckIntra16x16Mode(c.avail, &mode)) << c.avail << " " << int(c.mode);
    EXPECT_EQ(c.final_mode, mode);
  }
  const Case16 chroma[] = {
      {all, 0, 0, 0}, {kLeftAvailable, 0, 0, 4}, {kTopAvailable, 0, 0, 5}, {0, 0, 0, 6},
      {kTopAvailable, 1, ERR_INTRA_CHROMA_MODE, 1}, {kLeftAvailable, 2, ERR_INTRA_CHROMA_MODE, 2},
      {kLeftAvailable | kTopAvailable, 3, ERR_INTRA_CHROMA_MODE, 3}, {all, 4, ERR_INTRA_CHROMA_MODE, 4},
  };
  for (const Case16& c : chroma) {
    int8_t mode = c.mode;
    EXPECT_EQ(c.result, CheckIntraChromaMode(c.avail, &mode)) << c.avail << " " << int(c.mode);
    EXPECT_EQ(c.final_mode, mode);
  }
}

TEST(MbNeighboursTest, NxNCheckSubstitutesTopRightAndDc) {
  // A macroblock at the right picture edge with left, top and top-left.
  SMbNeighbours n = {};
  n.iLeftAvail = n.iTopAvail = n.iTopLeftAvail = 1;
  // The macroblock's own entries stay 0, as before its first block is decoded.
  int8_t avail[kInterCacheSize] = {};
  MapNxNAvail(&n, avail);
  const int32_t block1 = g_kuiCache30ScanIdx[1];  // raster (1, 0): top-right is the top macroblock
  const int32_t block5 = g_kuiCache30ScanIdx[5];  // raster (3, 0): top-right is the missing one
  // Block 1 is at position 8 and looks at 8 - 6 + 1 = 3, set by the top macroblock, so mode 3
  // stays. Block 5 at 10 looks at 5, which is clear, so modes 3 and 7 become 12 and 13.
  EXPECT_EQ(3, CheckIntraNxNMode(avail, 3, block1, false));
  EXPECT_EQ(12, CheckIntraNxNMode(avail, 3, block5, false));
  EXPECT_EQ(13, CheckIntraNxNMode(avail, 7, block5, false));
  EXPECT_EQ(2, CheckIntraNxNMode(avail, 2, g_kuiCache30ScanIdx[0], false));
  EXPECT_EQ(10, CheckIntraNxNMode(avail, 2, block5, false));  // its left block is not decoded yet
  EXPECT_EQ(ERR_INTRA_NxN_MODE, CheckIntraNxNMode(avail, 9, block5, false));
  int8_t none[kInterCacheSize] = {};
  EXPECT_EQ(11, CheckIntraNxNMode(none, 2, 7, false));
  EXPECT_EQ(ERR_INTRA_NxN_MODE, CheckIntraNxNMode(none, 0, 7, false));
  EXPECT_EQ(ERR_INTRA_NxN_MODE, CheckIntraNxNMode(none, 1, 7, false));
  EXPECT_EQ(ERR_INTRA_NxN_MODE, CheckIntraNxNMode(none, 4, 7, false));
  // With only the left entry set, DC becomes 9, and mode 8 passes because it needs nothing but the
  // left side.
  none[6] = 1;
  EXPECT_EQ(9, CheckIntraNxNMode(none, 2, 7, false));
  EXPECT_EQ(8, CheckIntraNxNMode(none, 8, 7, false));
  // 8x8 quadrant 1 looks two columns right: the top-right macroblock.
  EXPECT_EQ(12, CheckIntraNxNMode(avail, 3, g_kuiCache30ScanIdx[4], true));
  avail[5] = 1;
  EXPECT_EQ(3, CheckIntraNxNMode(avail, 3, g_kuiCache30ScanIdx[4], true));
}

TEST(MbNeighboursTest, ConstrainedMapsCountOnlyIntraNeighbours) {
  SMbNeighbours n = {};
  n.iLeftAvail = n.iTopAvail = n.iTopLeftAvail = n.iTopRightAvail = 1;
  // Skip and 16x16 are inter types, PCM and I4x4 intra ones, so left and top-left must drop out
  // while top and top-right stay.
  n.iLeftType = MB_TYPE_SKIP;
  n.iTopType = MB_TYPE_INTRA_PCM;
  n.iTopLeftType = MB_TYPE_16x16;
  n.iTopRightType = MB_TYPE_INTRA4x4;
  // Starting with all bits set shows that the map assigns the whole word rather than adding bits
  // to it.
  int32_t bits = -1;
  Map16x16AvailConstrained(&n, &bits);
  EXPECT_EQ(kTopAvailable, bits);
  Map16x16Avail(&n, &bits);
  EXPECT_EQ(kTopAvailable | kLeftAvailable | kTopLeftAvailable, bits);
  int8_t avail[kInterCacheSize] = {};
  MapNxNAvailConstrained(&n, avail);
  EXPECT_EQ(0, avail[6]);
  EXPECT_EQ(0, avail[0]);
  EXPECT_EQ(1, avail[1]);
  EXPECT_EQ(1, avail[5]);
}

TEST(MbNeighboursTest, BlockZeroFormsClearOnlyTheirBlock) {
  // The SSE2 form is called without a CPU test, so the machine running this needs SSE2. Eight
  // spare columns and one spare row hold 7 and catch a store outside the block.
  for (auto zero : {BlockZero16x16, WelsBlockZero16x16_sse2}) {
    std::vector<int16_t> buf(24 * 17, 7);
    zero(buf.data(), 24);
    for (int r = 0; r < 17; ++r) {
      for (int c = 0; c < 24; ++c) EXPECT_EQ(r < 16 && c < 16 ? 0 : 7, buf[r * 24 + c]);
    }
  }
  // The same check with four spare columns and one spare row.
  for (auto zero : {BlockZero8x8, WelsBlockZero8x8_sse2}) {
    std::vector<int16_t> buf(12 * 9, 7);
    zero(buf.data(), 12);
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < 12; ++c) EXPECT_EQ(r < 8 && c < 8 ? 0 : 7, buf[r * 12 + c]);
    }
  }
}

// The three slots of the block function table: portable forms, all three
// SSE2 forms with the SSE2 flag.
TEST(MbNeighboursTest, BlockFunctionTableTakesItsSse2FormsWithTheSse2Flag) {
  struct Case {
    uint32_t word;
    PNonZeroCountToFlagsFunc flags;
    PBlockZeroFunc zero16, zero8;
  };
  // The second row sets later SIMD flags without SSE2 and must still give the portable forms.
  const Case cases[] = {
      {0, WelsNonZeroCountToFlags_c, BlockZero16x16, BlockZero8x8},
      {CPU_FEATURE_SSSE3 | CPU_FEATURE_AVX2, WelsNonZeroCountToFlags_c, BlockZero16x16, BlockZero8x8},
      {CPU_FEATURE_SSE2, WelsNonZeroCountToFlags_sse2, WelsBlockZero16x16_sse2, WelsBlockZero8x8_sse2},
  };
  for (const Case& c : cases) {
    // A new decoder for each row keeps a slot filled by an earlier row from satisfying the
    // comparison.
    wels_test::TestDecoder dec;
    InitBlockFuncs(dec.ctx(), c.word);
    EXPECT_EQ(c.flags, dec.ctx()->pNonZeroCountToFlags) << c.word;
    EXPECT_EQ(c.zero16, dec.ctx()->pBlockZero16x16) << c.word;
    EXPECT_EQ(c.zero8, dec.ctx()->pBlockZero8x8) << c.word;
  }
}

}  // namespace
}  // namespace wels
