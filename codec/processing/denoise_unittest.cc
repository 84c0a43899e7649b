/*
 * Checks each denoise kernel against a slow reference that computes one sample at a time, and
 * checks which forms the init function selects. The form tables pair a kernel with the CPU flags
 * it needs, and forms the host cannot run are skipped. CheckForms carries the random comparison
 * for both planes, while the later tests pin down weights, flat areas and selection with hand-made
 * values.
 */
#include "codec/processing/denoise.h"

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;
using DenoiseForm = wels_test::KernelForm<PDenoiseFunc>;

// A new form added here is picked up by the random and weight tests, but the flat-area test loops
// over exactly two entries per table.
const DenoiseForm kLumaForms[] = {{"WelsVpDenoiseLuma8_c", 0, WelsVpDenoiseLuma8_c},
                                  {"WelsVpDenoiseLuma8_sse2", CPU_FEATURE_SSE2, WelsVpDenoiseLuma8_sse2}};
const DenoiseForm kChromaForms[] = {{"WelsVpDenoiseChroma8_c", 0, WelsVpDenoiseChroma8_c},
                                    {"WelsVpDenoiseChroma8_sse2", CPU_FEATURE_SSE2, WelsVpDenoiseChroma8_sse2}};

// The filters evaluated one sample at a time from the text of the rule.
int LumaReference(const GuardedPlane& p, int x) {
  const int c = *p.At(x, 0);
  int sum = 0, weights = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      if (i == 0 && j == 0)
        continue;
      const int n = *p.At(x + i, j);
      const int t = 32 - std::abs(n - c);
      // Division by 32 equals the kernel's shift by 5 because the square is not negative.
      const int w = t < 0 ? 0 : t * t / 32;
      sum += n * w;
      weights += w;
    }
  return (sum + c * (256 - weights)) / 256;
}

// Builds the 5x5 window from three distinct rows, mirrored about the centre, so it does not share
// the kernel's table.
int ChromaReference(const GuardedPlane& p, int x) {
  const int row[5] = {1, 2, 4, 2, 1};
  const int centre_row[5] = {2, 4, 20, 4, 2};
  const int outer[5] = {1, 1, 2, 1, 1};
  const int* weights[5] = {outer, row, centre_row, row, outer};
  int sum = 0;
  for (int j = -2; j <= 2; ++j)
    for (int i = -2; i <= 2; ++i)
      sum += weights[j + 2][i + 2] * *p.At(x + i, j);
  return sum / 64;
}

// Each kernel reads exactly its window (the guard page sits right after
// column 9 of the last row) and writes its 8 samples only.
void CheckForms(const DenoiseForm* forms, size_t count, int reach, int (*reference)(const GuardedPlane&, int)) {
  // One generator runs on through the forms, so each form sees different planes; they are compared
  // with the reference and not with each other.
  KernelRandom random;
  for (size_t f = 0; f < count; ++f) {
    if (!wels_test::HostRuns(forms[f].name, forms[f].flags))
      continue;
    for (int trial = 0; trial < 200; ++trial) {
      SCOPED_TRACE(std::string(forms[f].name) + " trial " + std::to_string(trial));
      GuardedPlane p({8, 1, reach, 8 + 2 * reach + (trial % 5), 1, 0});
      p.FillRandom(random);
      if (trial % 3 == 0) {  // close values, where the range weights matter
        // The base and offset reach at most 240 and so fit a byte. Offsets up to 40 put neighbours
        // on both sides of the cut-off at distance 32.
        const int base = random.Uniform(0, 200);
        for (int j = -reach; j <= reach; ++j)
          for (int i = -reach; i < 8 + reach; ++i)
            *p.At(i, j) = static_cast<uint8_t>(base + random.Uniform(0, 40));
      }
      // The expected values must be taken before the kernel runs, since it overwrites the samples
      // the reference reads.
      int want[8];
      for (int x = 0; x < 8; ++x)
        want[x] = reference(p, x);
      const std::vector<uint8_t> before = p.Snapshot();
      forms[f].fn(p.origin(), p.stride());
      // Only the 8 by 1 block at the origin may differ from the snapshot; a write past column 7 or
      // into another row fails here.
      ASSERT_TRUE(wels_test::UntouchedOutside(p, before, {0, 0, 8, 1}));
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(*p.At(x, 0), want[x]) << "sample " << x;
    }
  }
}

TEST(DenoiseTest, EveryLumaFormIsTheRangeWeightedFilter) {
  CheckForms(kLumaForms, std::size(kLumaForms), 1, LumaReference);
}

TEST(DenoiseTest, EveryChromaFormIsTheFixedSmoothingKernel) {
  CheckForms(kChromaForms, std::size(kChromaForms), 2, ChromaReference);
}

TEST(DenoiseTest, LumaWeightsFollowTheDistanceOfEachNeighbour) {
  // A centre of 0 whose neighbours at distances 10, 8, 12 and 24 (weights
  // 15, 18, 12, 2) give S = 486 and three more at 40 give nothing: the last
  // neighbour at distance 26 (weight 1) lifts S to 512 and the result from
  // 1 to 2 (at 25, also weight 1, only to 511); at 31 and 32 it weighs 0.
  const int others[7] = {10, 8, 12, 24, 40, 40, 40};
  // Pairs of the last neighbour's distance and the expected result. At 26 the sum is 486 + 26 =
  // 512, and 512 >> 8 = 2; at 25 it is 511, which gives 1.
  const std::pair<int, int> last[] = {{26, 2}, {25, 1}, {31, 1}, {32, 1}};
  // Offsets of the eight neighbours; the first seven take the fixed values and the last takes the
  // distance under test.
  const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  for (const DenoiseForm& form : kLumaForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (auto [distance, expected] : last) {
      // The plane is rebuilt for each distance because the kernel changes it in place.
      GuardedPlane p({8, 1, 1});
      p.Fill(0);
      for (int n = 0; n < 7; ++n)
        *p.At(3 + around[n][0], around[n][1]) = static_cast<uint8_t>(others[n]);
      *p.At(3 + around[7][0], around[7][1]) = static_cast<uint8_t>(distance);
      form.fn(p.origin(), p.stride());
      EXPECT_EQ(*p.At(3, 0), expected) << form.name << " last neighbour at " << distance;
    }
    // Every neighbour over 32 away: W = 0 and the sample is kept.
    GuardedPlane far({8, 1, 1});
    // Sample 2 keeps its 10 while its neighbours are all 200, a distance of 190, so the result is
    // 10 * 256 >> 8 = 10.
    far.Fill(200);
    for (int x = 0; x < 8; x += 2)
      *far.At(x, 0) = 10;
    form.fn(far.origin(), far.stride());
    EXPECT_EQ(*far.At(2, 0), 10) << form.name;
  }
}

// On a flat area each luma neighbour weighs 32, so the weights reach 256 and the centre's own
// share is 0, yet the value must come back. For chroma, 255 * 64 >> 6 is 255 again, with no
// overflow.
TEST(DenoiseTest, FlatAreasStayFlatAndChromaKeeps255) {
  for (int v : {0, 77, 255}) {
    for (const DenoiseForm* forms : {kLumaForms, kChromaForms}) {
      for (int f = 0; f < 2; ++f) {
        if (!wels_test::HostRuns(forms[f].name, forms[f].flags))
          continue;
        // A margin of 2 covers the wider chroma window, so one plane shape serves both tables.
        GuardedPlane p({8, 1, 2});
        p.Fill(static_cast<uint8_t>(v));
        forms[f].fn(p.origin(), p.stride());
        for (int x = 0; x < 8; ++x)
          ASSERT_EQ(*p.At(x, 0), v) << forms[f].name;
      }
    }
  }
}

// Compares pointers without calling them, so it holds on hosts that lack SSE2.
TEST(DenoiseTest, FillRuleStoresSse2FormsUnderItsFlag) {
  SDenoiseKernels k;
  WelsInitDenoiseFuncs(&k, 0);
  EXPECT_EQ(k.pfDenoiseLuma8, WelsVpDenoiseLuma8_c);
  EXPECT_EQ(k.pfDenoiseChroma8, WelsVpDenoiseChroma8_c);
  // Filling the same record again must replace both portable entries, also when another flag is
  // set beside SSE2.
  WelsInitDenoiseFuncs(&k, CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2);
  EXPECT_EQ(k.pfDenoiseLuma8, WelsVpDenoiseLuma8_sse2);
  EXPECT_EQ(k.pfDenoiseChroma8, WelsVpDenoiseChroma8_sse2);
}

}  // namespace
}  // namespace wels
