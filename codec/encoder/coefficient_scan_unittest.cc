/*
 * Checks the scans and the CAVLC parameter functions against written-out results, and the SIMD
 * forms against the portable ones. The zig-zag tables are first compared with an order computed
 * from the rule, and the 8x8 expectation is then derived from the table. Forms the host cannot run
 * are passed over through HostRuns. The SSE4.2 parameter function has its own test because its
 * lowest run differs by design.
 */
#include "codec/encoder/coefficient_scan.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/h264_tables.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::HostRuns;
using wels_test::KernelRandom;
using Scan = wels_test::KernelForm<PScanFunc>;

// The portable form must stay first in these tables: the comparison test takes row 0 as its
// reference.
const Scan kScan4x4[] = {{"WelsScan4x4_c", 0, WelsScan4x4_c},
                         {"WelsScan4x4_sse2", CPU_FEATURE_SSE2, WelsScan4x4_sse2},
                         {"WelsScan4x4_ssse3", CPU_FEATURE_SSSE3, WelsScan4x4_ssse3}};
const Scan kScan4x4Ac[] = {{"WelsScan4x4Ac_c", 0, WelsScan4x4Ac_c},
                           {"WelsScan4x4Ac_sse2", CPU_FEATURE_SSE2, WelsScan4x4Ac_sse2}};
const Scan kScan8x8[] = {{"WelsScan8x8_c", 0, WelsScan8x8_c},
                         {"WelsScan8x8_sse2", CPU_FEATURE_SSE2, WelsScan8x8_sse2},
                         {"WelsScan8x8_ssse3", CPU_FEATURE_SSSE3, WelsScan8x8_ssse3}};

// The zig-zag rule: anti-diagonals x + y = d in turn, odd ones walked from
// the top right down, even ones from the bottom left up; raster positions.
std::vector<int> ZigzagByRule(int n) {
  std::vector<int> order;
  for (int d = 0; d <= 2 * (n - 1); ++d)
    for (int k = 0; k < n; ++k) {
      // For n = 4, d = 1 visits x = 1, 0 and gives positions 1, 4; d = 2 visits x = 0, 1, 2 and
      // gives 8, 5, 2. Beyond the main anti-diagonal some steps fall outside the square, such as x
      // = 0, y = 4 for d = 4, and the test below drops them.
      const int x = d % 2 ? d - k : k;
      const int y = d - x;
      if (x >= 0 && x < n && y >= 0 && y < n)
        order.push_back(n * y + x);
    }
  return order;
}

TEST(CoefficientScanTest, GeneratedZigzagsFollowTheRule) {
  std::vector<int> table4, table8;
  for (const auto& row : g_kuiZigzagScan4x4)
    table4.push_back(row[0]);
  for (const auto& row : g_kuiZigzagScan8x8)
    table8.push_back(row[0]);
  EXPECT_EQ(table4, ZigzagByRule(4));
  EXPECT_EQ(table8, ZigzagByRule(8));
}

// Each form over a block whose every entry holds its own index.
std::vector<int16_t> ScanOfIndices(PScanFunc fn, int count) {
  alignas(16) int16_t dct[64], level[64];
  for (int i = 0; i < 64; ++i)
    dct[i] = static_cast<int16_t>(i);
  // Fills the output with 0x7f7f, a value no index below 64 can equal, so an entry the form fails
  // to write shows up, including the closing zero of the AC scan.
  memset(level, 0x7f, sizeof level);
  fn(level, dct);
  return std::vector<int16_t>(level, level + count);
}

TEST(CoefficientScanTest, ScansReadTheirOrders) {
  const std::vector<int16_t> zigzag = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
  // The zig-zag from its second entry on, closed by the zero the AC scan appends.
  const std::vector<int16_t> ac = {1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15, 0};
  // Written out by hand so that the transposed order is not checked only against the formula
  // below.
  const std::vector<int16_t> first8x8 = {0, 8, 1, 2, 9, 16, 24, 17, 10, 3, 4, 11, 18, 25, 32, 40};
  for (const Scan& form : kScan4x4)
    if (HostRuns(form.name, form.flags)) {
      EXPECT_EQ(ScanOfIndices(form.fn, 16), zigzag) << form.name;
    }
  for (const Scan& form : kScan4x4Ac)
    if (HostRuns(form.name, form.flags)) {
      EXPECT_EQ(ScanOfIndices(form.fn, 16), ac) << form.name;
    }
  // The 8x8 block is column-major: the standard's (x, y) is read at 8x + y.
  std::vector<int16_t> whole8x8;
  for (int k = 0; k < 64; ++k) {
    const int raster = g_kuiZigzagScan8x8[k][0];
    // Swaps row and column: raster 1 is x = 1, y = 0 and becomes 8, while raster 8 is x = 0, y = 1
    // and becomes 1, as in the second and third entries of first8x8.
    whole8x8.push_back(static_cast<int16_t>(8 * (raster % 8) + raster / 8));
  }
  for (const Scan& form : kScan8x8) {
    if (!HostRuns(form.name, form.flags))
      continue;
    const std::vector<int16_t> got = ScanOfIndices(form.fn, 64);
    EXPECT_EQ(std::vector<int16_t>(got.begin(), got.begin() + 16), first8x8) << form.name;
    EXPECT_EQ(got, whole8x8) << form.name;
  }
  // This order departs from the zig-zag in two places: 5 comes before 8, and 6 before 3. It has a
  // single portable form, so there is no table to loop over.
  EXPECT_EQ(ScanOfIndices(WelsScan4x4TransformSkip_c, 16),
            (std::vector<int16_t>{0, 1, 4, 5, 8, 2, 6, 3, 9, 12, 13, 10, 7, 11, 14, 15}));
}

TEST(CoefficientScanTest, ScanFormsEqualThePortableOnes) {
  KernelRandom random;
  for (int round = 0; round < 500; ++round) {
    alignas(16) int16_t dct[64], want[64], got[64];
    random.FillCoefficients(dct, 64, 32767, 30);
    const Scan* families[] = {kScan4x4, kScan4x4Ac, kScan8x8};
    // The row counts of the three form tables, kept by hand; a new form is compared only once its
    // number here is raised.
    const int sizes[] = {3, 2, 3};
    const int counts[] = {16, 16, 64};
    for (int f = 0; f < 3; ++f) {
      families[f][0].fn(want, dct);
      for (int k = 1; k < sizes[f]; ++k) {
        const Scan& form = families[f][k];
        if (!HostRuns(form.name, form.flags))
          continue;
        // Refilled for each form, so results left by the previous one cannot pass for its own.
        memset(got, 0x55, sizeof got);
        form.fn(got, dct);
        ASSERT_TRUE(wels_test::SameValues(want, got, counts[f])) << form.name;
      }
    }
  }
}

struct CavlcResult {
  std::vector<int16_t> levels;
  std::vector<int> runs;
  int32_t total_coeff;
  int32_t total_zeros;
};

CavlcResult Cavlc(PCavlcParamCalFunc fn, const std::vector<int16_t>& scanned, int32_t last_index) {
  // Zero padding to 16 entries keeps the positions above a short input at zero, which the SSE4.2
  // form requires when it reads the whole block.
  alignas(16) int16_t coef[16] = {};
  std::copy(scanned.begin(), scanned.end(), coef);
  alignas(16) int16_t level[19];
  alignas(16) uint8_t run[16];
  // Starts at -1, which is no valid count, so a form that leaves the total unset is noticed.
  int32_t total = -1;
  const int32_t zeros = fn(coef, run, level, &total, last_index);
  CavlcResult r{{}, {}, total, zeros};
  // Only the first `total` entries are defined; the rest of level is never initialised here.
  for (int i = 0; i < total; ++i) {
    r.levels.push_back(level[i]);
    r.runs.push_back(run[i]);
  }
  return r;
}

TEST(CoefficientScanTest, CavlcParametersOfSmallBlocks) {
  struct Case {
    std::vector<int16_t> scanned;
    int32_t last_index;
    std::vector<int16_t> levels;
    std::vector<int> runs;
    int32_t total_coeff, total_zeros;
  };
  const Case cases[] = {
      {{0, 5, 0, 0, 3}, 4, {3, 5}, {2, 1}, 2, 3},
      {{0, 5, 0, 0, 3}, 11, {3, 5}, {2, 1}, 2, 3},  // a higher last index changes nothing
      {{}, 15, {}, {}, 0, 0},
      {{-7}, 0, {-7}, {0}, 1, 0},
      {{0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 15, {1, 2}, {8, 6}, 2, 14},
      {{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1}, 15, {-1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
       std::vector<int>(16, 0), 16, 0},
  };
  for (const Case& c : cases) {
    // Only the portable form fits these runs: for the level at position 6 it reports 6 zeros
    // below, where the SSE4.2 form reports 6 % 4 = 2.
    const CavlcResult r = Cavlc(WelsCavlcParamCal_c, c.scanned, c.last_index);
    EXPECT_EQ(r.levels, c.levels);
    EXPECT_EQ(r.runs, c.runs);
    EXPECT_EQ(r.total_coeff, c.total_coeff);
    EXPECT_EQ(r.total_zeros, c.total_zeros);
  }
}

// The SSE4.2 form equals the portable one but for the lowest level's run,
// which counts only the zeros below it within its group of four positions.
TEST(CoefficientScanTest, Sse42CavlcEqualsThePortableFormButForTheLowestRun) {
  if (!HostRuns("WelsCavlcParamCal_sse42", CPU_FEATURE_SSE42))
    return;
  KernelRandom random;
  for (int round = 0; round < 20000; ++round) {
    const int count = random.Uniform(0, 1) ? 4 : 16;  // chroma DC or a 4x4 block
    std::vector<int16_t> scanned(count);
    random.FillCoefficients(scanned.data(), count, random.Uniform(0, 1) ? 3 : 2000, random.Uniform(0, 100));
    int32_t last = count - 1;
    while (last > 0 && scanned[last] == 0)
      --last;
    // Raising the index to 3 keeps the SSE4.2 form in its four-entry window, and the entries above
    // the last level are zero, so the result must not change.
    if (count == 4 && last < 3 && random.Uniform(0, 1))
      last = 3;  // the window's top, zeros above the last level
    const CavlcResult want = Cavlc(WelsCavlcParamCal_c, scanned, last);
    CavlcResult got = Cavlc(WelsCavlcParamCal_sse42, scanned, last);
    ASSERT_EQ(got.total_coeff, want.total_coeff);
    ASSERT_EQ(got.total_zeros, want.total_zeros);
    ASSERT_EQ(got.levels, want.levels);
    // An empty result has no last run to look at, and the search below would find no level to stop
    // at.
    if (want.total_coeff == 0)
      continue;
    int lowest = 0;
    while (scanned[lowest] == 0)
      ++lowest;
    ASSERT_EQ(got.runs.back(), lowest % 4);
    // Once the differing run has been checked by itself, it is replaced by the portable value so
    // that one comparison covers all the other runs. The zero totals need no such step, as the
    // SSE4.2 form derives its total from the highest position and the count.
    got.runs.back() = want.runs.back();
    ASSERT_EQ(got.runs, want.runs);
  }
}

TEST(CoefficientScanTest, TablesTakeTheNewestForms) {
  SScanKernels k;
  // The functions are only compared as pointers and not called, so this test needs no HostRuns
  // check.
  WelsInitScanFuncs(&k, CPU_FEATURE_SSE2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE42);
  EXPECT_EQ(k.pfScan4x4, WelsScan4x4_ssse3);
  EXPECT_EQ(k.pfScan4x4Ext, WelsScan4x4_c);
  EXPECT_EQ(k.pfScan4x4Ac, WelsScan4x4Ac_sse2);
  EXPECT_EQ(k.pfScan4x4TransformSkip, WelsScan4x4TransformSkip_c);
  PCavlcParamCalFunc cavlc;
  // SSE2 alone must leave the portable form in place, since the only SIMD form needs SSE4.2.
  WelsInitCavlcParamCalFunc(&cavlc, CPU_FEATURE_SSE2);
  EXPECT_EQ(cavlc, WelsCavlcParamCal_c);
  WelsInitCavlcParamCalFunc(&cavlc, CPU_FEATURE_SSE42);
  EXPECT_EQ(cavlc, WelsCavlcParamCal_sse42);
}

}  // namespace
}  // namespace wels
