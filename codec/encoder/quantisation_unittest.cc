/*
 * Checks that the portable, SSE2, SSE4.2, AVX2 and MMXEX forms of the quantisation kernels agree.
 * Tables pair each form with its name and the CPU flags it needs, and the tests walk them, passing
 * over forms that HostRuns turns down. Quantisers are compared with a plain integer model, and
 * statistics with hand-worked cases and the portable forms. Further tests cover which form the
 * kernel table picks for given flags, and how closely the 8x8 tables reconstruct a residual
 * compared with the 4x4 ones.
 */
#include "codec/encoder/quantisation.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/reconstruction.h"
#include "codec/encoder/forward_transform.h"
#include "codec/encoder/quant_tables.h"
#include "codec/encoder/residual_kernels.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::HostRuns;
using wels_test::KernelForm;
using wels_test::KernelRandom;

// The quantiser as the encoder defines it, in plain integers.
int16_t ModelQuant(int32_t x, int32_t f, int32_t m) {
  // The shift applies to the whole product of a non-negative value and the sign returns
  // afterwards, so results round towards zero. For x = -100, f = 10, m = 16384 the product is 27.5
  // * 65536, giving -27, where shifting the negative product would give -28.
  const int32_t q = static_cast<int32_t>((static_cast<int64_t>(x < 0 ? -x : x) + f) * m >> 16);
  return static_cast<int16_t>(x < 0 ? -q : q);
}

// Offsets and multipliers within the bounds: m < 32768, f * m < 65536,
// coefficients with |x| + f <= 65535.
struct Row {
  // The 16-byte alignment is needed by the SIMD forms, which read offsets and multipliers with
  // aligned loads. The 4x4 forms use the first eight entries and the 8x8 forms all 64.
  alignas(16) int16_t ff[64];
  alignas(16) int16_t mf[64];
  explicit Row(KernelRandom& random) {
    for (int i = 0; i < 64; ++i) {
      mf[i] = static_cast<int16_t>(random.Uniform(1, 32767));
      // Keeping f * m below 65536 makes a zero coefficient quantise to 0 in the model too, as the
      // AVX2 sign step forces it to. For m = 1000 the offset reaches 65, and for m = 1 the
      // quotient 65535 is capped at 32767 to fit int16_t. Multipliers start at 1, so the division
      // is defined.
      ff[i] = static_cast<int16_t>(random.Uniform(0, 65535 / mf[i] < 32767 ? 65535 / mf[i] : 32767));
    }
  }
};

// About one call in four allows the full range and the rest stay within 2000. In the extreme case
// |x| + f is 32767 + 32767 = 65534, still short of saturating the 16-bit sum.
void FillInBounds(KernelRandom& random, int16_t* dct, int count, int zero_percent) {
  // Magnitudes up to 32767 keep |x| + f <= 65535 for any f above.
  random.FillCoefficients(dct, count, random.Uniform(0, 3) == 0 ? 32767 : 2000, zero_percent);
}

using Quant = KernelForm<PQuantFunc>;
using QuantDc = KernelForm<PQuantDcFunc>;
using QuantMax = KernelForm<PQuantFourMaxFunc>;
using Quant8x8 = KernelForm<PQuant8x8Func>;
using Statistic = KernelForm<PLevelStatisticFunc>;

// Each entry holds the name for failure messages, the CPU flags the form needs and the function.
// Flags of 0 mark the portable form, and later tests rely on that to tell it apart.
const Quant kQuant4x4[] = {{"WelsQuant4x4_c", 0, WelsQuant4x4_c},
                           {"WelsQuant4x4_sse2", CPU_FEATURE_SSE2, WelsQuant4x4_sse2},
                           {"WelsQuant4x4_avx2", CPU_FEATURE_AVX2, WelsQuant4x4_avx2}};
const Quant kQuantFour[] = {{"WelsQuantFour4x4_c", 0, WelsQuantFour4x4_c},
                            {"WelsQuantFour4x4_sse2", CPU_FEATURE_SSE2, WelsQuantFour4x4_sse2},
                            {"WelsQuantFour4x4_avx2", CPU_FEATURE_AVX2, WelsQuantFour4x4_avx2}};
const QuantDc kQuantDc[] = {{"WelsQuant4x4Dc_c", 0, WelsQuant4x4Dc_c},
                            {"WelsQuant4x4Dc_sse2", CPU_FEATURE_SSE2, WelsQuant4x4Dc_sse2},
                            {"WelsQuant4x4Dc_avx2", CPU_FEATURE_AVX2, WelsQuant4x4Dc_avx2}};
const QuantMax kQuantMax[] = {{"WelsQuantFour4x4Max_c", 0, WelsQuantFour4x4Max_c},
                              {"WelsQuantFour4x4Max_sse2", CPU_FEATURE_SSE2, WelsQuantFour4x4Max_sse2},
                              {"WelsQuantFour4x4Max_avx2", CPU_FEATURE_AVX2, WelsQuantFour4x4Max_avx2}};
const Quant8x8 kQuant8x8[] = {{"WelsQuant8x8_c", 0, WelsQuant8x8_c},
                              {"WelsQuant8x8_sse2", CPU_FEATURE_SSE2, WelsQuant8x8_sse2},
                              {"WelsQuant8x8_avx2", CPU_FEATURE_AVX2, WelsQuant8x8_avx2}};

// Each round draws one set of offsets, multipliers and coefficients and runs every quantiser on
// it. Quantisers overwrite their input, so `got` is refilled from `input` before each call. `want`
// is recomputed whenever the way offsets and multipliers map to coefficients changes.
TEST(QuantisationTest, EveryFormQuantisesAsTheModel) {
  KernelRandom random;
  for (int round = 0; round < 400; ++round) {
    const Row row(random);
    alignas(32) int16_t input[64];
    FillInBounds(random, input, 64, random.Uniform(0, 90));
    input[random.Uniform(0, 63)] = -1;  // |x| = 1: below any f = 0 threshold unless m = 65536
    // The AVX2 8x8 form loads and stores its coefficients with 32-byte aligned instructions, hence
    // the alignment of `got`.
    alignas(32) int16_t want[64], got[64];
    // The 4x4 forms repeat a row of eight entries, so coefficient 13 uses entry 5. The same 64
    // expected values serve the single-block test, which compares just the first 16.
    for (int i = 0; i < 64; ++i)
      want[i] = ModelQuant(input[i], row.ff[i & 7], row.mf[i & 7]);
    for (const Quant& form : kQuant4x4) {
      if (!HostRuns(form.name, form.flags))
        continue;
      memcpy(got, input, sizeof got);
      form.fn(got, row.ff, row.mf);
      ASSERT_TRUE(wels_test::SameValues(want, got, 16)) << form.name;
    }
    for (const Quant& form : kQuantFour) {
      if (!HostRuns(form.name, form.flags))
        continue;
      memcpy(got, input, sizeof got);
      form.fn(got, row.ff, row.mf);
      ASSERT_TRUE(wels_test::SameValues(want, got, 64)) << form.name;
    }
    for (const QuantMax& form : kQuantMax) {
      if (!HostRuns(form.name, form.flags))
        continue;
      memcpy(got, input, sizeof got);
      // No magnitude is negative, so a -1 left behind shows a maximum that was not written.
      int16_t max[4] = {-1, -1, -1, -1};
      form.fn(got, row.ff, row.mf, max);
      ASSERT_TRUE(wels_test::SameValues(want, got, 64)) << form.name;
      for (int k = 0; k < 4; ++k) {
        // The expected maximum is taken over quantised magnitudes, not over the input. These reach
        // at most 65535 * 32767 >> 16 = 32766, so negating a level cannot overflow int16_t.
        int16_t largest = 0;
        for (int i = 16 * k; i < 16 * k + 16; ++i)
          largest = std::max<int16_t>(largest, static_cast<int16_t>(want[i] < 0 ? -want[i] : want[i]));
        ASSERT_EQ(max[k], largest) << form.name << " block " << k;
      }
    }
    // The DC forms take one offset and one multiplier for all lanes. Only the first 16 expected
    // values are replaced, and the flat form below is compared with the same ones.
    const int16_t f = row.ff[0], m = row.mf[0];
    for (int i = 0; i < 16; ++i)
      want[i] = ModelQuant(input[i], f, m);
    for (const QuantDc& form : kQuantDc) {
      if (!HostRuns(form.name, form.flags))
        continue;
      memcpy(got, input, sizeof got);
      form.fn(got, f, m);
      ASSERT_TRUE(wels_test::SameValues(want, got, 16)) << form.name;
    }
    memcpy(got, input, sizeof got);
    WelsQuant4x4Flat_c(got, row.ff, row.mf);
    ASSERT_TRUE(wels_test::SameValues(want, got, 16)) << "WelsQuant4x4Flat_c uses entry 0 only";
    // From here each coefficient has its own offset and multiplier. `any` is collected from the
    // model, so the return value is checked independently of the levels a form stored.
    bool any = false;
    for (int i = 0; i < 64; ++i) {
      want[i] = ModelQuant(input[i], row.ff[i], row.mf[i]);
      any |= want[i] != 0;
    }
    for (const Quant8x8& form : kQuant8x8) {
      if (!HostRuns(form.name, form.flags))
        continue;
      memcpy(got, input, sizeof got);
      const int32_t result = form.fn(got, row.mf, row.ff);  // multipliers first
      ASSERT_TRUE(wels_test::SameValues(want, got, 64)) << form.name;
      // Only zero against non-zero is compared, which leaves a form free to return any non-zero
      // value.
      ASSERT_EQ(result != 0, any) << form.name;
    }
  }
}

using Hadamard = KernelForm<PHadamardQuant2x2Func>;
using Skip = KernelForm<PHadamardQuant2x2SkipFunc>;
// The chroma DC kernels have just a portable and an MMXEX form, so SSE2 or AVX2 flags alone do not
// bring in another one.
const Hadamard kHadamard[] = {{"WelsHadamardQuant2x2_c", 0, WelsHadamardQuant2x2_c},
                              {"WelsHadamardQuant2x2_mmx", CPU_FEATURE_MMXEX, WelsHadamardQuant2x2_mmx}};
const Skip kSkip[] = {{"WelsHadamardQuant2x2Skip_c", 0, WelsHadamardQuant2x2Skip_c},
                      {"WelsHadamardQuant2x2Skip_mmx", CPU_FEATURE_MMXEX, WelsHadamardQuant2x2Skip_mmx}};

// The four DCs of 8 add up to 32 in the first output and cancel in the other three. With f = 0 and
// m = 16384, 32 * 16384 >> 16 = 8, so one level is counted.
TEST(QuantisationTest, ChromaDcHadamardCountsAndClearsTheDcs) {
  for (const Hadamard& form : kHadamard) {
    if (!HostRuns(form.name, form.flags))
      continue;
    alignas(16) int16_t dct[64];
    // The DCs sit at 0, 16, 32 and 48. The 5s elsewhere must survive, because the kernel clears
    // only the DCs.
    for (int i = 0; i < 64; ++i)
      dct[i] = static_cast<int16_t>(i % 16 == 0 ? 8 : 5);
    // The -9s show an output that was not written, since both arrays must receive all four levels,
    // zeros included.
    int16_t dc[4] = {-9, -9, -9, -9}, block[4] = {-9, -9, -9, -9};
    EXPECT_EQ(form.fn(dct, 0, 16384, dc, block), 1) << form.name;
    EXPECT_EQ(std::vector<int16_t>(dc, dc + 4), (std::vector<int16_t>{8, 0, 0, 0})) << form.name;
    EXPECT_EQ(std::vector<int16_t>(block, block + 4), (std::vector<int16_t>{8, 0, 0, 0})) << form.name;
    for (int i = 0; i < 64; ++i)
      EXPECT_EQ(dct[i], i % 16 == 0 ? 0 : 5) << form.name << " at " << i;
  }
}

// The skip form must be non-zero exactly when the full quantiser would find a level. The portable
// quantiser supplies the reference answer, and the other forms are checked against its levels and
// cleared coefficients as well.
TEST(QuantisationTest, SkipTestAnswersExactlyWhenTheQuantiserFindsALevel) {
  KernelRandom random;
  for (int round = 0; round < 20000; ++round) {
    alignas(16) int16_t dct[64] = {};
    // Half of the rounds use small DCs, so that blocks without levels are frequent. With the
    // larger bound the four DCs sum to at most 16000, so the 16-bit sums do not wrap.
    const int bound = random.Uniform(0, 1) ? 50 : 4000;
    for (int k = 0; k < 4; ++k)
      dct[16 * k] = static_cast<int16_t>(random.Uniform(-bound, bound));
    // A multiplier of 1 wraps the skip test's 16-bit threshold (it then
    // answers "code the block", harmless): multipliers start at 2.
    const int16_t mf = static_cast<int16_t>(random.Uniform(2, random.Uniform(0, 1) ? 64 : 32767));
    // This is the same limit as in Row: f * m stays at or below 65535, so an all-zero block yields
    // no level.
    const int16_t ff = static_cast<int16_t>(random.Uniform(0, 65535 / mf < 32767 ? 65535 / mf : 32767));
    int16_t copy[64], dc[4], block[4];
    memcpy(copy, dct, sizeof copy);
    // This call also clears the DCs in `copy`, which makes it the expected state of the
    // coefficients for the forms below.
    const bool has_level = WelsHadamardQuant2x2_c(copy, ff, mf, dc, block) != 0;
    for (const Hadamard& form : kHadamard) {
      if (!HostRuns(form.name, form.flags))
        continue;
      alignas(16) int16_t other[64];
      int16_t other_dc[4], other_block[4];
      memcpy(other, dct, sizeof other);
      ASSERT_EQ(form.fn(other, ff, mf, other_dc, other_block) != 0, has_level) << form.name;
      ASSERT_TRUE(wels_test::SameValues(dc, other_dc, 4)) << form.name;
      ASSERT_TRUE(wels_test::SameValues(copy, other, 64)) << form.name;
    }
    for (const Skip& form : kSkip) {
      if (!HostRuns(form.name, form.flags))
        continue;
      ASSERT_EQ(form.fn(dct, ff, mf) != 0, has_level) << form.name << " ff " << ff << " mf " << mf;
    }
  }
}

// With a multiplier of 0 every product is 0, so even a DC of 1000 gives no level. Builds with
// asserts are expected to stop on such a multiplier, and builds without them to answer 0.
TEST(QuantisationTest, SkipTestWithoutMultiplierFindsNoLevel) {
  alignas(16) int16_t dct[64] = {};
  dct[0] = 1000;
#ifdef NDEBUG
  EXPECT_EQ(WelsHadamardQuant2x2Skip_c(dct, 0, 0), 0);
#else
  EXPECT_DEATH(WelsHadamardQuant2x2Skip_c(dct, 0, 0), "");
#endif
}

const Statistic kNonZeroCount[] = {{"WelsGetNoneZeroCount_c", 0, WelsGetNoneZeroCount_c},
                                   {"WelsGetNoneZeroCount_sse2", CPU_FEATURE_SSE2, WelsGetNoneZeroCount_sse2},
                                   {"WelsGetNoneZeroCount_sse42", CPU_FEATURE_SSE42, WelsGetNoneZeroCount_sse42}};
const Statistic kLast16[] = {{"WelsGetLastNonZero16_c", 0, WelsGetLastNonZero16_c},
                             {"WelsGetLastNonZero16_sse2", CPU_FEATURE_SSE2, WelsGetLastNonZero16_sse2},
                             {"WelsGetLastNonZero16_sse42", CPU_FEATURE_SSE42, WelsGetLastNonZero16_sse42}};
const Statistic kLast64[] = {{"WelsGetLastNonZero64_c", 0, WelsGetLastNonZero64_c},
                             {"WelsGetLastNonZero64_sse2", CPU_FEATURE_SSE2, WelsGetLastNonZero64_sse2},
                             {"WelsGetLastNonZero64_sse42", CPU_FEATURE_SSE42, WelsGetLastNonZero64_sse42},
                             {"WelsGetLastNonZero64_avx2", CPU_FEATURE_AVX2, WelsGetLastNonZero64_avx2}};
const Statistic kCtr4x4[] = {{"WelsCalculateSingleCtr4x4_c", 0, WelsCalculateSingleCtr4x4_c},
                             {"WelsCalculateSingleCtr4x4_sse2", CPU_FEATURE_SSE2, WelsCalculateSingleCtr4x4_sse2}};
const Statistic kCtr8x8[] = {{"WelsCalculateSingleCtr8x8_c", 0, WelsCalculateSingleCtr8x8_c},
                             {"WelsCalculateSingleCtr8x8_sse2", CPU_FEATURE_SSE2, WelsCalculateSingleCtr8x8_sse2},
                             {"WelsCalculateSingleCtr8x8_avx2", CPU_FEATURE_AVX2, WelsCalculateSingleCtr8x8_avx2}};

// Levels at the given positions, zeros elsewhere.
struct Levels {
  // The initialiser zeroes all 64 entries before the constructor sets the listed ones. The AVX2
  // statistics need the 32-byte alignment.
  alignas(32) int16_t v[64] = {};
  Levels(std::initializer_list<std::pair<int, int16_t>> set) {
    for (const auto& s : set)
      v[s.first] = s.second;
  }
};

// Fixed cases with known answers, starting with the portable forms on an empty block, where the
// count is 0 and each last position is -1. The SIMD last-position forms are left out there because
// they assert that a level exists.
TEST(QuantisationTest, StatisticsOfSmallBlocks) {
  const Levels empty({});
  EXPECT_EQ(WelsGetNoneZeroCount_c(empty.v), 0);
  EXPECT_EQ(WelsGetLastNonZero4_c(empty.v), -1);
  EXPECT_EQ(WelsGetLastNonZero15_c(empty.v), -1);
  EXPECT_EQ(WelsGetLastNonZero16_c(empty.v), -1);
  EXPECT_EQ(WelsGetLastNonZero64_c(empty.v), -1);
  EXPECT_EQ(WelsGetLastNonZero15_c(Levels({{15, 3}}).v), -1);  // beyond its 15 levels
  // The level at 9 lies beyond the four entries examined, so position 2 is the answer.
  EXPECT_EQ(WelsGetLastNonZero4_c(Levels({{2, 3}, {9, 1}}).v), 2);
  struct Case {
    Levels levels;
    // The two 8x8 columns differ once the total reaches 6: the portable form returns the sum,
    // while the SIMD forms answer 9.
    int32_t cost4x4, cost8x8_portable, cost8x8_simd;
  };
  // A level's cost depends on its run, the zeros directly below it. In the 4x4 columns run 0 costs
  // 3, run 5 costs 1 and runs 7 and 14 cost nothing; in 8x8, runs 5 and 7 cost 2 and run 14 costs
  // 1. Levels at 40 and 63 lie outside the 4x4 block, so its cost there is 0.
  const Case cases[] = {
      {Levels({}), 0, 0, 0},
      {Levels({{0, 1}, {15, 1}}), 3, 3 + 1, 3 + 1},          // runs 0 and 14
      {Levels({{5, -1}}), 1, 2, 2},                           // run 5
      {Levels({{0, 1}, {1, -1}}), 6, 6, 9},                   // the SIMD forms stop at 6
      {Levels({{40, 2}}), 0, 9, 9},                           // a level above 1
      {Levels({{7, -1}, {8, 1}}), 0 + 3, 2 + 3, 2 + 3},       // runs 7 and 0, across the bytes
      {Levels({{63, -32768}}), 0, 9, 9},
  };
  for (const Case& c : cases) {
    for (const Statistic& form : kCtr4x4)
      if (HostRuns(form.name, form.flags)) {
        EXPECT_EQ(form.fn(c.levels.v), c.cost4x4) << form.name;
      }
    for (const Statistic& form : kCtr8x8)
      if (HostRuns(form.name, form.flags)) {
        EXPECT_EQ(form.fn(c.levels.v), form.flags == 0 ? c.cost8x8_portable : c.cost8x8_simd) << form.name;
      }
  }
}

// Sixteen levels have just 65536 zero patterns, so all are tried. This covers every pairing of low
// and high byte in the SSE2 lookup, including runs that cross between them. The portable form is
// the reference and is skipped.
TEST(QuantisationTest, FourByFourRunCostFormsAgreeOnEveryMask) {
  for (const Statistic& form : kCtr4x4) {
    if (form.flags == 0 || !HostRuns(form.name, form.flags))
      continue;
    for (uint32_t mask = 0; mask < 65536; ++mask) {
      alignas(16) int16_t levels[16];
      for (int i = 0; i < 16; ++i)
        levels[i] = static_cast<int16_t>(((mask >> i) & 1) ? (i % 3 == 0 ? -1 : 7) : 0);
      ASSERT_EQ(form.fn(levels), WelsCalculateSingleCtr4x4_c(levels)) << form.name << " mask " << mask;
    }
  }
}

TEST(QuantisationTest, StatisticFormsEqualThePortableOnes) {
  KernelRandom random;
  for (int round = 0; round < 3000; ++round) {
    alignas(32) int16_t levels[64];
    // A bound of 1 in half of the rounds keeps the 8x8 cost from being settled by a large level,
    // so the run costs themselves get exercised. The high share of zeros makes long runs and empty
    // blocks occur.
    random.FillCoefficients(levels, 64, random.Uniform(0, 1) ? 1 : 32767, random.Uniform(50, 100));
    for (const Statistic& form : kNonZeroCount)
      if (HostRuns(form.name, form.flags)) {
        ASSERT_EQ(form.fn(levels), WelsGetNoneZeroCount_c(levels)) << form.name;
      }
    const int32_t last16 = WelsGetLastNonZero16_c(levels), last64 = WelsGetLastNonZero64_c(levels);
    // The SIMD forms run only on blocks that hold a level.
    for (const Statistic& form : kLast16)
      if (last16 >= 0 && HostRuns(form.name, form.flags)) {
        ASSERT_EQ(form.fn(levels), last16) << form.name;
      }
    for (const Statistic& form : kLast64)
      if (last64 >= 0 && HostRuns(form.name, form.flags)) {
        ASSERT_EQ(form.fn(levels), last64) << form.name;
      }
    const int32_t cost = WelsCalculateSingleCtr8x8_c(levels);
    for (const Statistic& form : kCtr8x8)
      if (HostRuns(form.name, form.flags)) {
        // Only the side of the threshold is compared, since the totals may differ above it: two
        // adjacent levels at the start cost 6 in the portable form and 9 in the SIMD ones.
        ASSERT_EQ(form.fn(levels) > 5, cost > 5) << form.name;
      }
  }
}

// Each call fills the kernel table for one set of flags, and the checks pick slots where the
// choice is least obvious.
TEST(QuantisationTest, TableTakesTheNewestFormOfEachSlot) {
  SQuantisationKernels k;
  WelsInitQuantisationFuncs(&k, 0);
  EXPECT_EQ(k.pfQuant8x8, WelsQuant8x8_c);
  EXPECT_EQ(k.pfGetLastNonZero[1], WelsGetLastNonZero15_c);
  EXPECT_EQ(k.pfGetLastNonZero[3], WelsGetLastNonZero4_c);
  WelsInitQuantisationFuncs(&k, CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2 | CPU_FEATURE_SSE42);
  EXPECT_EQ(k.pfHadamardQuant2x2Skip, WelsHadamardQuant2x2Skip_mmx);
  EXPECT_EQ(k.pfGetNoneZeroCount, WelsGetNoneZeroCount_sse42);
  // Slots 0 and 2 both hold a 16-level form, yet only slot 2 takes the SSE4.2 one. Slot 0 keeps
  // the portable form, which answers -1 for an empty block.
  EXPECT_EQ(k.pfGetLastNonZero[0], WelsGetLastNonZero16_c);
  EXPECT_EQ(k.pfGetLastNonZero[2], WelsGetLastNonZero16_sse42);
  EXPECT_EQ(k.pfQuant4x4Flat, WelsQuant4x4Flat_c);
  // Flags count one by one. Without MMXEX the Hadamard slot stays portable even beside AVX2, and
  // the 4x4 run cost, which has no AVX2 form, falls back to SSE2.
  WelsInitQuantisationFuncs(&k, CPU_FEATURE_SSE2 | CPU_FEATURE_AVX2);
  EXPECT_EQ(k.pfHadamardQuant2x2, WelsHadamardQuant2x2_c);
  EXPECT_EQ(k.pfGetLastNonZero[5], WelsGetLastNonZero64_avx2);
  EXPECT_EQ(k.pfCalculateSingleCtr4x4, WelsCalculateSingleCtr4x4_sse2);
}

// The 8x8 tables quantise as finely as the 4x4 ones at the same QP: random
// residual through each transform, quantiser, the decoder's dequantisation
// and inverse transform comes back with about the same squared error (a
// table off by a factor of two would be 6 QP away, four times the error).
TEST(Quant8x8Tables, ReconstructAsCloselyAsThe4x4TablesAtTheSameQp) {
  KernelRandom random;
  for (int qp = 0; qp <= 51; qp += 3) {
    int64_t error8 = 0, error4 = 0;
    for (int round = 0; round < 40; ++round) {
      alignas(16) uint8_t src[64], pred[64];
      for (int i = 0; i < 64; ++i) {
        pred[i] = static_cast<uint8_t>(random.Uniform(60, 195));
        // Predictions of 60 to 195 with a residual of up to 60 either way stay within 0 to 255, so
        // the cast does not wrap.
        src[i] = static_cast<uint8_t>(pred[i] + random.Uniform(-60, 60));
      }
      // 8x8: rows 8 apart; the reconstruction works at pitch 32.
      alignas(32) int16_t dct[64];
      WelsDctT8_c(dct, src, 8, pred, 8);
      WelsQuant8x8_c(dct, Quant8x8Mf(qp), Quant8x8FfInter(qp));
      WelsDequant8x8_c(dct, g_kDequant8x8.iRows, qp);
      alignas(16) uint8_t rec[8 * 32];
      // The 8x8 inverse transform gets no separate prediction, so the prediction is first copied
      // into its destination at pitch 32. The 4x4 one takes the prediction as an argument.
      for (int y = 0; y < 8; ++y) memcpy(rec + 32 * y, pred + 8 * y, 8);
      WelsIDctT8Rec_c(rec, dct);
      // 4x4: the four blocks of the same area.
      alignas(16) uint8_t rec4[64];
      for (int b = 0; b < 4; ++b) {
        // The blocks start at 0, 4, 32 and 36: four samples across, or four rows of eight down.
        const int at = 32 * (b >> 1) + 4 * (b & 1);
        alignas(16) int16_t c4[16];
        WelsDctT4_c(c4, src + at, 8, pred + at, 8);
        // Offsets come first here, whereas the 8x8 quantiser above takes its multipliers first.
        WelsQuant4x4_c(c4, QuantFfInter(qp), QuantMf(qp));
        WelsDequant4x4_c(c4, g_kDequant4x4.uiRows[qp]);
        WelsIDctT4Rec_c(rec4 + at, 8, pred + at, 8, c4);
      }
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          const int d8 = rec[32 * y + x] - src[8 * y + x], d4 = rec4[8 * y + x] - src[8 * y + x];
          error8 += d8 * d8;
          error4 += d4 * d4;
        }
      }
    }
    SCOPED_TRACE(testing::Message() << "QP " << qp << ": SSD 8x8 " << error8 << ", 4x4 " << error4);
    // At the lowest QPs both errors are close to zero and their ratio says little, so an absolute
    // limit is used: 40 rounds of 64 samples must average a squared error below 1.
    if (qp < 6) {
      EXPECT_LT(error8, 64 * 40);  // within a sample or so everywhere
      continue;
    }
    // The 8x8 error must lie between 0.6 and 1.6 times the 4x4 error, written in integers. A
    // fourfold error falls well outside.
    EXPECT_GT(error8 * 10, error4 * 6);
    EXPECT_LT(error8 * 10, error4 * 16);
  }
}

}  // namespace
}  // namespace wels
