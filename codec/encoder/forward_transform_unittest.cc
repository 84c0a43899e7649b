/*
 * Checks the forward transforms against hand-worked values, an independent matrix product and each
 * other. Small difference patterns are turned into source and prediction samples and run through a
 * kernel, which pins down scaling, layout and rounding. Random planes then compare the forms the
 * host can run: the 4x4 ones with the matrix product, the 8x8 and Hadamard SIMD ones with the
 * portable code. The last test covers how feature bits select kernels.
 */
#include "codec/encoder/forward_transform.h"

#include <string.h>

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;

// A source and a prediction block whose difference is given.
struct DifferencePair {
  uint8_t src[16 * 16];
  uint8_t pred[32 * 16];
  // Difference d at (x, y), in a 16-wide source and a 32-wide prediction.
  explicit DifferencePair(const std::vector<int>& diff, int width) {
    // Samples are unsigned, so a positive difference goes into the source and a negative one into
    // the prediction, with the other side left at 0. A difference of -255 becomes source 0 and
    // prediction 255, and values beyond 255 in magnitude cannot be represented.
    memset(src, 0, sizeof src);
    memset(pred, 0, sizeof pred);
    for (size_t i = 0; i < diff.size(); ++i) {
      const int x = static_cast<int>(i) % width, y = static_cast<int>(i) / width;
      src[16 * y + x] = static_cast<uint8_t>(diff[i] > 0 ? diff[i] : 0);
      pred[32 * y + x] = static_cast<uint8_t>(diff[i] < 0 ? -diff[i] : 0);
    }
  }
};

// A single nonzero difference makes the output show the transform's basis values for that
// position.
std::vector<int> Impulse(int width, int x, int y, int value = 1) {
  std::vector<int> d(width * width, 0);
  d[y * width + x] = value;
  return d;
}

using DctForm = wels_test::KernelForm<PDctFunc>;
// Each form carries the feature bit it needs, 0 for the portable one, so that the loops below can
// pass over what the host cannot run.
const DctForm kDctT4Forms[] = {{"WelsDctT4_c", 0, WelsDctT4_c},
                               {"WelsDctT4_mmx", CPU_FEATURE_MMXEX, WelsDctT4_mmx},
                               {"WelsDctT4_sse2", CPU_FEATURE_SSE2, WelsDctT4_sse2},
                               {"WelsDctT4_avx2", CPU_FEATURE_AVX2, WelsDctT4_avx2}};
const DctForm kDctFourT4Forms[] = {{"WelsDctFourT4_c", 0, WelsDctFourT4_c},
                                   {"WelsDctFourT4_sse2", CPU_FEATURE_SSE2, WelsDctFourT4_sse2},
                                   {"WelsDctFourT4_avx2", CPU_FEATURE_AVX2, WelsDctFourT4_avx2}};

std::vector<int16_t> Dct4(const DctForm& form, const std::vector<int>& diff) {
  DifferencePair p(diff, 4);
  // The kernels may store with aligned 16-byte moves, so the buffer has to be aligned.
  alignas(16) int16_t out[16];
  form.fn(out, p.src, 16, p.pred, 32);
  return std::vector<int16_t>(out, out + 16);
}

TEST(ForwardTransformTest, FourByFourImpulsesAndFlatBlocks) {
  struct Case {
    std::vector<int> diff;
    std::vector<int16_t> expected;
  };
  // A flat block has only a DC coefficient: 16 * 255 = 4080. The first case below is the outer
  // product of (1,2,1,1) with itself, which is what one unit in the top-left corner gives.
  std::vector<int16_t> flat(16, 0), negative(16, 0);
  flat[0] = 4080;
  negative[0] = -4080;
  const Case cases[] = {
      {Impulse(4, 0, 0), {1, 2, 1, 1, 2, 4, 2, 2, 1, 2, 1, 1, 1, 2, 1, 1}},
      {std::vector<int>(16, 255), flat},
      {std::vector<int>(16, -255), negative},
      {std::vector<int>(16, 0), std::vector<int16_t>(16, 0)},
  };
  for (const DctForm& form : kDctT4Forms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (const Case& c : cases)
      EXPECT_EQ(Dct4(form, c.diff), c.expected) << form.name;
  }
}

// The 4x4 core transform as the matrix product C X C^T.
std::vector<int16_t> MatrixDct4(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride) {
  // These rows restate the transform without butterflies, so a slip in the shared arithmetic of
  // the forms cannot hide in the expected values.
  static constexpr int C[4][4] = {{1, 1, 1, 1}, {2, 1, -1, -2}, {1, -1, -1, 1}, {1, -2, 2, -1}};
  std::vector<int16_t> out(16);
  for (int v = 0; v < 4; ++v)
    for (int u = 0; u < 4; ++u) {
      int sum = 0;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
          sum += C[v][i] * (src[i * src_stride + j] - pred[i * pred_stride + j]) * C[u][j];
      out[4 * v + u] = static_cast<int16_t>(sum);
    }
  return out;
}

TEST(ForwardTransformTest, EveryFourByFourFormEqualsTheMatrixProduct) {
  KernelRandom random;
  for (int round = 0; round < 200; ++round) {
    // Some rounds use a negative stride, as for a picture stored bottom-up, so a form that treated
    // the stride as unsigned would read from the wrong rows.
    const int src_stride = random.Uniform(8, 40) * (random.Uniform(0, 1) ? 1 : -1);
    GuardedPlane src({8, 8, 0, src_stride, 1, 0});
    // The prediction pitch, 24, is repeated as a literal in the MatrixDct4 calls below and has to
    // change together with them.
    GuardedPlane pred({8, 8, 0, 24});
    src.FillRandom(random);
    pred.FillRandom(random);
    for (const DctForm& form : kDctT4Forms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      alignas(16) int16_t out[16];
      form.fn(out, src.origin(), src.stride(), pred.origin(), pred.stride());
      // MMX registers share storage with the x87 stack, so a kernel that left them in use would
      // disturb later floating-point code.
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      ASSERT_EQ(std::vector<int16_t>(out, out + 16), MatrixDct4(src.origin(), src.stride(), pred.origin(), 24))
          << form.name;
    }
    for (const DctForm& form : kDctFourT4Forms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      alignas(16) int16_t out[64];
      form.fn(out, src.origin(), src.stride(), pred.origin(), pred.stride());
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      // Block k occupies coefficients 16k to 16k + 15, and its samples start at column 4 (k & 1)
      // and row 4 (k >> 1), so a swap of blocks shows up here.
      for (int k = 0; k < 4; ++k) {
        const int x = (k & 1) * 4, y = (k >> 1) * 4;
        ASSERT_EQ(std::vector<int16_t>(out + 16 * k, out + 16 * k + 16),
                  MatrixDct4(src.At(x, y), src.stride(), pred.At(x, y), 24))
            << form.name << " block " << k;
      }
    }
  }
}

// Runs the portable form alone, which has no alignment need. The SIMD 8x8 forms are compared with
// it in a later test.
std::vector<int16_t> Dct8(const std::vector<int>& diff) {
  DifferencePair p(diff, 8);
  int16_t out[64];
  WelsDctT8_c(out, p.src, 16, p.pred, 32);
  return std::vector<int16_t>(out, out + 64);
}

TEST(ForwardTransformTest, EightByEightImpulsesReproduceTheFloorShifts) {
  // Top-left 1: Y[v][u] = 1 for u, v <= 5 (storage 8u + v), 0 elsewhere.
  std::vector<int16_t> corner(64, 0);
  // One pass over 1,0,0,0,0,0,0,0 gives 1,1,1,1,1,1,0,0, because outputs 6 and 7 contain only 1 >>
  // 1 and 1 >> 2, both 0. The second pass does the same to each nonzero row, leaving a 6 by 6
  // square of ones.
  for (int u = 0; u <= 5; ++u)
    for (int v = 0; v <= 5; ++v)
      corner[8 * u + v] = 1;
  EXPECT_EQ(Dct8(Impulse(8, 0, 0)), corner);
  // Row 0, column 1.
  std::vector<int16_t> second(64, 0);
  const int16_t column[8] = {1, 1, 1, 1, 1, 1, 0, 0};
  // The horizontal pass over 0,1,0,0,0,0,0,0 gives 1,1,0,-1,-1,-1,-1,-1. Output 2 is 1 >> 1 = 0,
  // and output 3 is -1 >> 2 = -1, where truncation towards zero would give 0.
  for (int u = 0; u < 8; ++u)
    for (int v = 0; v < 8; ++v)
      second[8 * u + v] = static_cast<int16_t>(u == 2 ? 0 : (u < 2 ? column[v] : -column[v]));
  EXPECT_EQ(Dct8(Impulse(8, 1, 0)), second);
  std::vector<int16_t> flat(64, 0);
  // All 64 differences add up in the DC: 64 * 255 = 16320.
  flat[0] = 16320;
  EXPECT_EQ(Dct8(std::vector<int>(64, 255)), flat);
  flat[0] = -16320;
  EXPECT_EQ(Dct8(std::vector<int>(64, -255)), flat);
}

TEST(ForwardTransformTest, FourEightByEightBlocksUseTheirFixedPitches) {
  KernelRandom random;
  uint8_t src[16 * 16], pred[32 * 16];
  random.FillSamples(src, sizeof src);
  random.FillSamples(pred, sizeof pred);
  int16_t four[256], one[64];
  WelsDctFourT8_c(four, src, pred);
  // Repeats the four transforms one block at a time with the pitches written out. For k = 3 that
  // is source offset 16 * 8 + 8 = 136, prediction offset 32 * 8 + 8 = 264 and coefficients from
  // 192.
  for (int k = 0; k < 4; ++k) {
    const int x = (k & 1) * 8, y = (k >> 1) * 8;
    WelsDctT8_c(one, src + 16 * y + x, 16, pred + 32 * y + x, 32);
    EXPECT_EQ(std::vector<int16_t>(four + 64 * k, four + 64 * k + 64), std::vector<int16_t>(one, one + 64));
  }
}

TEST(ForwardTransformTest, EveryEightByEightFormEqualsThePortableOne) {
  using Four8 = wels_test::KernelForm<PDctFourT8Func>;
  const Four8 forms[] = {{"WelsDctFourT8_sse2", CPU_FEATURE_SSE2, WelsDctFourT8_sse2},
                         {"WelsDctFourT8_avx2", CPU_FEATURE_AVX2, WelsDctFourT8_avx2}};
  KernelRandom random;
  for (int round = 0; round < 200; ++round) {
    // The fixed pitches 16 and 32, inside guard pages.
    GuardedPlane src({16, 16, 0, 16, 16, 0});
    GuardedPlane pred({16, 16, 0, 32, 16, 0});
    src.FillRandom(random);
    pred.FillRandom(random);
    alignas(16) int16_t want[256];
    // The portable result is computed once per round and serves as the reference for each SIMD
    // form the host runs.
    WelsDctFourT8_c(want, src.origin(), pred.origin());
    for (const Four8& form : forms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      alignas(16) int16_t got[256];
      form.fn(got, src.origin(), pred.origin());
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      ASSERT_TRUE(wels_test::SameValues(want, got, 256)) << form.name;
    }
  }
}

TEST(ForwardTransformTest, HadamardSimdFormEqualsThePortableOneSaturationIncluded) {
  if (!wels_test::HostRuns("WelsHadamardT4Dc_sse2", CPU_FEATURE_SSE2))
    return;
  KernelRandom random;
  for (int round = 0; round < 500; ++round) {
    alignas(16) int16_t dct[256];
    // Real DCs (up to 4080) and, one round in four, any 16-bit value.
    random.FillCoefficients(dct, 256, round % 4 ? 4080 : 32767, 10);
    // Both buffers are aligned because the SSE2 form stores its sixteen results with aligned
    // moves.
    alignas(16) int16_t want[16], got[16];
    WelsHadamardT4Dc_c(want, dct);
    WelsHadamardT4Dc_sse2(got, dct);
    ASSERT_TRUE(wels_test::LeftX87Clean("WelsHadamardT4Dc_sse2"));
    ASSERT_TRUE(wels_test::SameValues(want, got, 16));
  }
}

TEST(ForwardTransformTest, HadamardOfTheLumaDcsHalvesAndSaturates) {
  struct Case {
    int16_t dc;
    int16_t expected_first;
  };
  // Sixteen equal DCs sum to 16 dc at index 0 and cancel elsewhere.
  const Case cases[] = {{4080, 32640}, {-4080, -32640}, {32767, 32767}, {-32768, -32768}, {1, 8}};
  for (const Case& c : cases) {
    int16_t dct[256] = {};
    for (int k = 0; k < 16; ++k)
      dct[16 * k] = c.dc;
    int16_t out[16];
    WelsHadamardT4Dc_c(out, dct);
    std::vector<int16_t> want(16, 0);
    want[0] = c.expected_first;
    EXPECT_EQ(std::vector<int16_t>(out, out + 16), want) << c.dc;
  }
  // One DC in block 5 (quadrant 1, block 1: column 3, row 0) gives the sign
  // pattern of its position with (1 + 1) >> 1 = 1 ... and -1 where it flips.
  int16_t dct[256] = {};
  // The value is 2 because 1 would lose the sign: (-1 + 1) >> 1 is 0, whereas (-2 + 1) >> 1 is -1.
  dct[16 * 5] = 2;
  int16_t out[16];
  WelsHadamardT4Dc_c(out, dct);
  static constexpr int kSign[4][4] = {{1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, -1, 1, -1}};
  // Row 0 has sign 1 for every v, so only the column factor remains, and each output row reads
  // 1,-1,1,-1.
  for (int v = 0; v < 4; ++v)
    for (int u = 0; u < 4; ++u)
      EXPECT_EQ(out[4 * v + u], kSign[v][0] * kSign[u][3]) << v << "," << u;
}

TEST(ForwardTransformTest, TransformSkipScalesAndReverses) {
  DifferencePair p(Impulse(4, 0, 0), 4);
  int16_t out[16];
  WelsTransformSkip4x4_c(out, p.src, 16, p.pred, 32);
  std::vector<int16_t> want(16, 0);
  want[15] = 4;
  EXPECT_EQ(std::vector<int16_t>(out, out + 16), want);
  // The opposite corner with the extreme difference: index 15 - 15 = 0 receives 4 * -255 = -1020.
  DifferencePair q(Impulse(4, 3, 3, -255), 4);
  WelsTransformSkip4x4_c(out, q.src, 16, q.pred, 32);
  want[15] = 0;
  want[0] = -1020;
  EXPECT_EQ(std::vector<int16_t>(out, out + 16), want);
}

TEST(ForwardTransformTest, FillRuleStoresLaterInstructionSetsOverEarlierOnes) {
  // The struct starts uninitialised, so the checks after a zero feature word also show that the
  // call fills all five pointers by itself.
  SForwardTransformKernels k;
  WelsInitForwardTransformFuncs(&k, 0);
  EXPECT_EQ(k.pfDctT4, WelsDctT4_c);
  EXPECT_EQ(k.pfDctFourT4, WelsDctFourT4_c);
  EXPECT_EQ(k.pfDctFourT8, WelsDctFourT8_c);
  EXPECT_EQ(k.pfHadamardT4Dc, WelsHadamardT4Dc_c);
  EXPECT_EQ(k.pfTransformSkip4x4, WelsTransformSkip4x4_c);
  struct Case {
    uint32_t word;
    PDctFunc t4, four_t4;
    PDctFourT8Func four_t8;
    PHadamardT4DcFunc hadamard;
  };
  // The last case has the AVX2 bit without SSE2: the Hadamard stays portable, which shows that a
  // newer bit does not imply the older ones.
  const Case cases[] = {
      {CPU_FEATURE_MMXEX, WelsDctT4_mmx, WelsDctFourT4_c, WelsDctFourT8_c, WelsHadamardT4Dc_c},
      {CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE42, WelsDctT4_sse2,
       WelsDctFourT4_sse2, WelsDctFourT8_sse2, WelsHadamardT4Dc_sse2},
      {~0u, WelsDctT4_avx2, WelsDctFourT4_avx2, WelsDctFourT8_avx2, WelsHadamardT4Dc_sse2},
      {CPU_FEATURE_AVX2, WelsDctT4_avx2, WelsDctFourT4_avx2, WelsDctFourT8_avx2, WelsHadamardT4Dc_c},
  };
  for (const Case& c : cases) {
    // The same struct is filled again for each case, so a pointer left over from the previous one
    // would be caught: the last case expects the portable Hadamard right after one that stored the
    // SSE2 form.
    WelsInitForwardTransformFuncs(&k, c.word);
    EXPECT_EQ(k.pfDctT4, c.t4);
    EXPECT_EQ(k.pfDctFourT4, c.four_t4);
    EXPECT_EQ(k.pfDctFourT8, c.four_t8);
    EXPECT_EQ(k.pfHadamardT4Dc, c.hadamard);
    EXPECT_EQ(k.pfTransformSkip4x4, WelsTransformSkip4x4_c);
  }
}

}  // namespace
}  // namespace wels
