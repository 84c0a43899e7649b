/*
 * Each test scripts the bins a CABAC parser should consume, naming the context index for each
 * context-coded bin, then calls Start and runs the parser on the result. SameContexts is checked
 * after the parse, so a test covers the contexts the parser chose as well as the values it
 * returned. Macroblock 3 is the current one, with its left neighbour at index 2 and its top
 * neighbour at index 1. WriteBlock serves as the encoder for whole blocks, while special layouts
 * are written bin by bin. The dequantisation test needs no stream and calls the inline rules
 * directly.
 */
#include "codec/decoder/cabac_residual.h"

#include <string.h>

#include <vector>

#include "codec/decoder/dequant.h"
#include "codec/decoder/test_cabac_elements.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Elements;
using wels_test::Neighbours;

// An unavailable neighbour counts as coded for an intra macroblock and as not coded for an inter
// one. With both missing, the first case therefore expects 93 + 1 + 2 = 96 and the second plain
// 93.
TEST(CabacResidual, CodedBlockFlagConditions) {
  struct Case {
    const char* name;
    uint16_t current_type;
    int left_type, top_type;
    int8_t left_count, top_count;  // cache entries beside luma block 0 (-1 unavailable)
    int ctx_idx;                   // luma 4x4 kind: 85 + 8 + condA + 2 condB
  } cases[] = {
      {"unavailable beside an intra macroblock", MB_TYPE_INTRA4x4, 0, 0, -1, -1, 96},
      {"unavailable beside an inter macroblock", MB_TYPE_16x16, 0, 0, -1, -1, 93},
      // An I_PCM macroblock's counts are 16, as its parse stores them.
      {"I_PCM neighbours", MB_TYPE_16x16, MB_TYPE_INTRA_PCM, MB_TYPE_INTRA_PCM, 16, 16, 96},
      {"skipped neighbours", MB_TYPE_INTRA4x4, MB_TYPE_SKIP, MB_TYPE_SKIP, 0, 0, 93},
      {"coded left only", MB_TYPE_16x16, MB_TYPE_16x16, MB_TYPE_16x16, 3, 0, 94},
  };
  for (const Case& c : cases) {
    Elements e;
    e.mb_type_[3] = c.current_type;
    int8_t nzc[kNzcCacheSize];
    memset(nzc, 0, sizeof(nzc));
    // The cache is eight entries wide, so the left neighbour of a block sits one entry back and
    // the top neighbour eight back.
    const int pos = g_kuiCache48CountScan4Idx[0];
    nzc[pos - 1] = c.left_count;
    nzc[pos - 8] = c.top_count;
    e.Bin(c.ctx_idx, 1);
    e.Start();
    const SMbNeighbours n = Neighbours(c.left_type, c.top_type);
    uint32_t flag = 0;
    ASSERT_EQ(0, CabacParseCodedBlockFlag(e.ctx(), &n, nzc, 0, kResidualLuma4x4, &flag)) << c.name;
    EXPECT_EQ(1u, flag) << c.name;
    EXPECT_TRUE(e.SameContexts()) << c.name;
  }
}

// The DC kinds take their conditions from the per-macroblock bits. The count cache is all zero
// here, so the left condition of 1 can come only from bit 7 of cbf_dc_[2].
TEST(CabacResidual, DcFlagsReadAndSetTheMacroblockBits) {
  Elements e;
  e.mb_type_[3] = MB_TYPE_INTRA16x16;
  e.cbf_dc_[2] = 1 << kResidualCbDc;  // the left macroblock's Cb DC was coded
  // Cb DC: left bit 7 set, top (inter, Cb DC bit clear) 0: 85 + 12 + 1.
  e.Bin(98, 1);
  e.Start();
  e.mb_type_[1] = MB_TYPE_16x16;
  const SMbNeighbours n = Neighbours(MB_TYPE_INTRA16x16, MB_TYPE_16x16);
  int8_t nzc[kNzcCacheSize] = {};
  uint32_t flag = 0;
  ASSERT_EQ(0, CabacParseCodedBlockFlag(e.ctx(), &n, nzc, 16, kResidualCbDc, &flag));
  EXPECT_EQ(1u, flag);
  // Decoding a 1 must also record it for later neighbours, as bit 7 in the current macroblock's
  // entry.
  EXPECT_EQ(1 << kResidualCbDc, e.cbf_dc_[3]);
  EXPECT_TRUE(e.SameContexts());
}

// Writes a block's map and levels as the standard codes them: levels by scan
// position (0 not significant).
void WriteBlock(Elements* e, int base_kind, const std::vector<int>& levels, bool write_last = true) {
  // At least one level must be non-zero. A map with only 0 bins tells the parser that the last
  // position is significant, so an all-zero block cannot be expressed here.
  const int last_index = ResidualCoefficientCount(base_kind) - 1;
  const bool is_8x8 = base_kind == kResidualLuma8x8;
  // Both tables are indexed by base kind. The separate Cb and Cr kinds share the offsets of the
  // common chroma kinds, and slots 0 and 6 are only fillers because the 8x8 kind uses its own
  // bases.
  static const int kSigOffset[11] = {0, 0, 15, 29, 44, 47, 0, 44, 44, 47, 47};
  static const int kLevelOffset[11] = {0, 0, 10, 20, 30, 39, 0, 30, 30, 39, 39};
  int final_pos = 0;
  for (int i = 0; i <= last_index; ++i) {
    if (levels[i] != 0) final_pos = i;
  }
  // The loop stops before the last position, which never gets a significance bin. If no last flag
  // of 1 has ended the map by then, that position is implied to be significant.
  for (int i = 0; i < last_index; ++i) {
    const int sig = is_8x8 ? 402 + g_kuiCabacSigLast8x8CtxInc[i][0] : 105 + kSigOffset[base_kind] + i;
    e->Bin(sig, levels[i] != 0);
    if (levels[i] == 0) continue;
    if (!write_last && i == final_pos) break;
    const int last = is_8x8 ? 417 + g_kuiCabacSigLast8x8CtxInc[i][2] : 166 + kSigOffset[base_kind] + i;
    e->Bin(last, i == final_pos);
    if (i == final_pos) break;
  }
  const int base = is_8x8 ? 426 : 227 + kLevelOffset[base_kind];
  // This caps the context step for levels above 1. The chroma DC kinds have one context fewer, so
  // they stop at base + 8 where the others reach base + 9.
  const int largest = base_kind == kResidualChromaDc || base_kind == kResidualCbDc || base_kind == kResidualCrDc ? 3 : 4;
  int ones = 1, above = 0;
  // Levels are coded from the highest scan position down, and both counters depend on that order.
  // For {3, 0, -1, 1, 0, 0, 20, ..., -1, 0} the first bins use base + 1 for the trailing -1, base
  // + 2 for 20, then base + 0 for the remaining three, because ones stays 0 once a level above 1
  // has been seen.
  for (int i = last_index; i >= 0; --i) {
    if (levels[i] == 0) continue;
    const int magnitude = levels[i] < 0 ? -levels[i] : levels[i];
    e->Bin(base + ones, magnitude > 1);
    if (magnitude > 1) {
      // coeff_abs_level_minus1 - 1 as the tail: 13 unary bins on one context, then EG0.
      const uint32_t tail = static_cast<uint32_t>(magnitude - 2);
      const int ctx_idx = base + 5 + above;
      // A tail below 13 ends with a 0 bin, while 13 or more gives thirteen 1 bins and no
      // terminator. Magnitude 3 has tail 1 and writes 1, 0; magnitude 20 has tail 18 and leaves 5
      // for the Exp-Golomb suffix.
      for (uint32_t b = 0; b < 13 && b <= tail; ++b) e->Bin(ctx_idx, b < tail ? 1 : 0);
      if (tail >= 13) e->writer()->ExpGolomb(tail - 13, 0);
      ones = 0;
      above = above < largest ? above + 1 : largest;
    } else if (ones != 0) {
      ones = ones < 4 ? ones + 1 : 4;
    }
    // The sign follows its own magnitude directly, as a bypass bin that touches no context.
    e->writer()->Bypass(levels[i] < 0);
  }
}

TEST(CabacResidual, BlocksDecodeToTheirLevels) {
  struct Case {
    const char* name;
    int base_kind;
    std::vector<int> levels;
    int significant;
  } cases[] = {
      {"4x4 with ones, a large level and signs", kResidualLuma4x4, {3, 0, -1, 1, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, -1, 0}, 5},
      {"levels of 1 then above 1 then 1", kResidualLumaAc, {1, 1, 1, 1, 1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 8},
      {"the last position implied", kResidualLuma4x4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, 1},
      {"chroma DC with four coefficients", kResidualCbDc, {2, -3, 1, 7}, 4},
      {"a level needing the suffix", kResidualChromaAc, {65000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    Elements e;
    WriteBlock(&e, c.base_kind, c.levels);
    e.Start();
    // The buffer starts at 99 so that a parser which skipped the zero positions would fail the
    // comparison below.
    std::vector<int32_t> got(64, 99);
    int32_t count = 0;
    ASSERT_EQ(0, CabacParseCoefficients(e.ctx(), c.base_kind, got.data(), &count)) << c.name;
    EXPECT_EQ(c.significant, count) << c.name;
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(c.levels[i], got[i]) << c.name << " position " << i;
    EXPECT_TRUE(e.SameContexts()) << c.name;
  }
}

TEST(CabacResidual, ChromaDcCodesAtMostThreeSignificanceBins) {
  Elements e;
  // Positions 0..2 significant without a last flag of 1: the fourth is implied.
  e.Bin(105 + 44 + 0, 1);
  e.Bin(166 + 44 + 0, 0);
  e.Bin(105 + 44 + 1, 1);
  e.Bin(166 + 44 + 1, 0);
  e.Bin(105 + 44 + 2, 1);
  e.Bin(166 + 44 + 2, 0);
  // Four levels of 1 never reset the counter, so the first-bin contexts climb through base + 1, 2,
  // 3 and 4.
  for (int i = 0; i < 4; ++i) {
    e.Bin(227 + 30 + (i < 3 ? i + 1 : 4), 0);
    e.writer()->Bypass(0);
  }
  e.Start();
  int32_t levels[4] = {};
  int32_t count = 0;
  ASSERT_EQ(0, CabacParseCoefficients(e.ctx(), kResidualCrDc, levels, &count));
  EXPECT_EQ(4, count);
  for (int32_t level : levels) EXPECT_EQ(1, level);
  EXPECT_TRUE(e.SameContexts());
}

// Position 0 is significant with a last flag of 0, and positions 1 to 62 are coded as not
// significant. The level at 63 then has to be inferred without a bin of its own.
TEST(CabacResidual, An8x8BlockWithoutALastFlagEndsAtCoefficient63) {
  std::vector<int> levels(64, 0);
  levels[0] = 2;
  levels[63] = -1;
  Elements e;
  WriteBlock(&e, kResidualLuma8x8, levels);
  e.Start();
  int32_t got[64];
  int32_t count = 0;
  ASSERT_EQ(0, CabacParseCoefficients(e.ctx(), kResidualLuma8x8, got, &count));
  EXPECT_EQ(2, count);
  EXPECT_EQ(2, got[0]);
  EXPECT_EQ(-1, got[63]);
  EXPECT_TRUE(e.SameContexts());
}

// The rounding shift is arithmetic, so negatives go towards minus infinity: (-100 + 32) >> 6 is
// -2, not -1. The large product is 98419392000, far beyond 32 bits, and only its low 16 bits after
// the shift are kept.
TEST(CabacResidual, DequantisationRulesIn64Bits) {
  struct Case {
    int32_t level;
    uint32_t m;
    int32_t qp;
    int16_t expected;
  } cases8x8[] = {
      {3, 16, 36, 48},           // shift 0
      {3, 16, 42, 96},           // << 1
      {5, 20, 30, (100 + 1) >> 1},  // rounds: 5 - 30 / 6 = 0
      {-5, 20, 0, (-100 + 32) >> 6},
      // Hostile: a level from a 2^16 tail times the largest scaled entry at QP 51.
      {65550, 5888 * 255, 51, static_cast<int16_t>(static_cast<uint16_t>((65550ull * 5888 * 255) << 2))},
  };
  for (const Case& c : cases8x8) EXPECT_EQ(c.expected, DequantLevel8x8(c.level, c.m, c.qp)) << c.level << " " << c.qp;
  EXPECT_EQ(-40, DequantLevel4x4(-4, 10, false));
  // With scaling lists 4 x 25 + 8 = 108, and 108 >> 4 gives 6. The flat case above applies no
  // shift.
  EXPECT_EQ((4 * 25 + 8) >> 4, DequantLevel4x4(4, 25, true));
  EXPECT_EQ(static_cast<int16_t>(static_cast<uint16_t>(((-65550ll * 5888 * 255) + 8) >> 4)),
            DequantLevel4x4(-65550, 5888 * 255, true));
}


std::vector<uint8_t> Scan4x4() {
  std::vector<uint8_t> scan;
  // Only the first column of each table row is taken, as the raster position for that scan index.
  for (const auto& row : g_kuiZigzagScan4x4) scan.push_back(row[0]);
  return scan;
}

TEST(CabacResidual, BlocksArePlacedAndDequantised) {
  const std::vector<uint8_t> scan = Scan4x4();
  // A luma 4x4 block of an intra macroblock beside unavailable neighbours
  // (coded_block_flag on 85 + 8 + 3), flat tables at QP 28.
  Elements e;
  e.mb_type_[3] = MB_TYPE_INTRA4x4;
  e.Bin(96, 1);
  WriteBlock(&e, kResidualLuma4x4, {2, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  e.Start();
  int8_t nzc[kNzcCacheSize];
  // Filling the cache with -1 marks the neighbours of whichever block is tested as unavailable.
  memset(nzc, -1, sizeof(nzc));
  int16_t coef[256] = {};
  const SMbNeighbours n = Neighbours(0, 0);
  ASSERT_EQ(0, CabacParseResidualBlock(e.ctx(), &n, nzc, 5, scan.data(), 11, coef, 28));
  EXPECT_EQ(2, nzc[g_kuiCache48CountScan4Idx[5]]);
  // The coefficient pointer belongs to the block itself. Although block 5 is parsed, its values
  // land at coef + scan position and not at coef + 80; the block number only selects cache
  // entries.
  EXPECT_EQ(2 * g_kuiDequantCoeff[28][scan[0] & 7], coef[scan[0]]);
  EXPECT_EQ(-1 * g_kuiDequantCoeff[28][scan[2] & 7], coef[scan[2]]);
  EXPECT_EQ(0, coef[scan[1]]);
  EXPECT_TRUE(e.SameContexts());
}

TEST(CabacResidual, ChromaDcShiftsByOneOrByFiveWithScalingLists) {
  // The DC scan steps by 16 because each chroma DC value is the first coefficient of its own 4x4
  // block.
  const uint8_t dc_scan[4] = {0, 16, 32, 48};
  for (bool lists : {false, true}) {
    Elements e;
    e.mb_type_[3] = MB_TYPE_INTRA16x16;
    e.ctx()->bScalingMatrixInUse = lists;
    // Only the entry for QP 30 and position 0 is filled, as the DC path scales by that one value.
    // The expected result with lists is then 640 >> 5 = 20.
    e.ctx()->sScaledDequant4x4[kListIntraCb][30][0] = 640;
    e.Bin(85 + 12 + 3, 1);  // Cb DC beside unavailable neighbours of an intra macroblock
    WriteBlock(&e, kResidualCbDc, {1, 0, 0, 0});
    e.Start();
    int8_t nzc[kNzcCacheSize] = {};
    int16_t coef[256] = {};
    const SMbNeighbours n = Neighbours(0, 0);
    ASSERT_EQ(0, CabacParseResidualBlock(e.ctx(), &n, nzc, 16, dc_scan, kResidualCbDc, coef, 30));
    // A lone DC level transforms to 1 in all four blocks.
    const int16_t expected = lists ? 640 >> 5 : (g_kuiDequantCoeff[30][0] >> 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(expected, coef[16 * k]) << (lists ? "lists " : "flat ") << k;
    EXPECT_EQ(1 << kResidualCbDc, e.cbf_dc_[3]);
  }
}

// No coded_block_flag is scripted, because this kind has none. The four QPs cover a rounded right
// shift by 1, no shift, and left shifts by 1 and 2.
TEST(CabacResidual, An8x8BlockFillsFourCountsAndScalesByQp) {
  std::vector<uint8_t> scan;
  for (const auto& row : g_kuiZigzagScan8x8) scan.push_back(row[0]);
  for (int qp : {30, 36, 42, 51}) {
    std::vector<int> levels(64, 0);
    levels[0] = 3;
    levels[5] = -70;
    Elements e;
    WriteBlock(&e, kResidualLuma8x8, levels);
    e.Start();
    int8_t nzc[kNzcCacheSize] = {};
    int16_t coef[256] = {};
    ASSERT_EQ(0, CabacParseResidualBlock8x8(e.ctx(), nzc, 4, scan.data(), 17, coef, qp));
    // The two levels of the 8x8 block are reported as a count of 2 in each of the cache entries
    // for blocks 4 to 7, not split among them.
    for (int k = 4; k < 8; ++k) EXPECT_EQ(2, nzc[g_kuiCache48CountScan4Idx[k]]) << qp;
    for (int i : {0, 5}) {
      const int r = scan[i];
      const int64_t v = static_cast<int64_t>(levels[i]) * g_kuiDequantCoeff8x8[qp % 6][r];
      // The left scaling is written as a multiplication because v is negative for the level -70.
      const int64_t d = qp >= 36 ? v * (1 << (qp / 6 - 6)) : (v + (1 << (5 - qp / 6))) >> (6 - qp / 6);
      EXPECT_EQ(static_cast<int16_t>(d), coef[r]) << "qp " << qp << " position " << i;
    }
  }
}


TEST(CabacResidual, ATransformBypassBlockWithFifteenZerosHoldsPosition15) {
  Elements e;
  e.param()->bScreenContentMode = true;
  e.mb_type_[3] = MB_TYPE_16x16;
  e.Bin(93, 1);   // coded_block_flag, inter macroblock, neighbours unavailable
  e.Bin(460, 1);  // transform bypass
  e.Bin(463, 0);
  // Together with the bin on 463 this makes fifteen zeros, for positions 0 to 14. Position 15 then
  // needs no bin to be known as non-zero, and its level follows at once.
  for (int i = 1; i < 15; ++i) e.Bin(462, 0);
  e.Bin(465, 0);  // level 1
  e.Bin(461, 1);  // negative
  e.Start();
  int8_t nzc[kNzcCacheSize];
  memset(nzc, -1, sizeof(nzc));
  int16_t coef[256] = {};
  const std::vector<uint8_t> scan = Scan4x4();
  const SMbNeighbours n = Neighbours(0, 0);
  ASSERT_EQ(0, CabacParseResidualBlock(e.ctx(), &n, nzc, 0, scan.data(), 12, coef, 24));
  EXPECT_TRUE(e.bypass_[3][0]);
  EXPECT_EQ(1, nzc[g_kuiCache48CountScan4Idx[0]]);
  for (int r = 0; r < 15; ++r) EXPECT_EQ(0, coef[r]) << r;
  // The transform-bypass level is still scaled by the flat table, here as -1 times the QP 24
  // entry.
  EXPECT_EQ(-g_kuiDequantCoeff[24][0], coef[15]);
  EXPECT_TRUE(e.SameContexts());
}

}  // namespace
}  // namespace wels
