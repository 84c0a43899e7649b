#include "codec/encoder/block_metrics.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/encoder/encoder_func_list.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::HostRuns;
using wels_test::KernelRandom;
using wels_test::PlaneShape;

// ---- Direct evaluations: sums over the samples and Hadamard transforms as
// 32-bit matrix products.

int32_t ModelSad(const uint8_t* a, int sa, const uint8_t* b, int sb, int w, int h) {
  int32_t sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sum += abs(a[y * sa + x] - b[y * sb + x]);
  return sum;
}

int32_t ModelSsd4x4(const uint8_t* a, int sa, const uint8_t* b, int sb) {
  int32_t sum = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      sum += (a[y * sa + x] - b[y * sb + x]) * (a[y * sa + x] - b[y * sb + x]);
  return sum;
}

// Sum of |H D H^T| over an n x n difference, H the n-point Sylvester
// Hadamard matrix, H[u][k] = (-1)^popcount(u & k).
int32_t ModelHadamardMagnitudes(const uint8_t* a, int sa, const uint8_t* b, int sb, int n) {
  int32_t hm[8][8], d[8][8], t[8][8];
  for (int u = 0; u < n; ++u)
    for (int k = 0; k < n; ++k)
      hm[u][k] = __builtin_parity(u & k) ? -1 : 1;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      d[y][x] = a[y * sa + x] - b[y * sb + x];
  for (int u = 0; u < n; ++u)
    for (int x = 0; x < n; ++x) {
      t[u][x] = 0;
      for (int y = 0; y < n; ++y)
        t[u][x] += hm[u][y] * d[y][x];
    }
  int32_t sum = 0;
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      int32_t c = 0;
      for (int x = 0; x < n; ++x)
        c += t[u][x] * hm[v][x];
      sum += abs(c);
    }
  return sum;
}

int32_t ModelSatd(const uint8_t* a, int sa, const uint8_t* b, int sb, int w, int h) {
  int32_t sum = 0;
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x < w; x += 4)
      sum += ModelHadamardMagnitudes(a + y * sa + x, sa, b + y * sb + x, sb, 4) / 2;
  return sum;
}

int32_t ModelHadamard8x8(const uint8_t* a, int sa, const uint8_t* b, int sb) {
  int32_t sum = 0;
  for (int q = 0; q < 4; ++q) {
    const int x = 8 * (q & 1), y = 8 * (q >> 1);
    sum += ModelHadamardMagnitudes(a + y * sa + x, sa, b + y * sb + x, sb, 8);
  }
  return (sum + 2) >> 2;
}

struct Size {
  EBlockSizeIndex index;
  int width, height;
};
const Size kSizes[] = {{BLOCK_16x16, 16, 16}, {BLOCK_16x8, 16, 8}, {BLOCK_8x16, 8, 16}, {BLOCK_8x8, 8, 8},
                       {BLOCK_4x4, 4, 4},     {BLOCK_8x4, 8, 4},   {BLOCK_4x8, 4, 8}};

SEncoderFuncList PortableList() {
  SEncoderFuncList list;
  memset(&list, 0, sizeof list);
  WelsInitBlockMetricFuncs(&list, 0);
  return list;
}

TEST(BlockMetricsTest, PortableFormsEqualTheDirectEvaluations) {
  KernelRandom random;
  const SEncoderFuncList list = PortableList();
  for (int round = 0; round < 200; ++round) {
    alignas(16) uint8_t a[32 * 16], b[32 * 16];
    random.FillSamples(a, sizeof a);
    random.FillSamples(b, sizeof b);
    for (const Size& size : kSizes) {
      ASSERT_EQ(list.pfBlockSad[size.index](a, 32, b, 32), ModelSad(a, 32, b, 32, size.width, size.height));
      ASSERT_EQ(list.pfBlockSatd[size.index](a, 32, b, 32), ModelSatd(a, 32, b, 32, size.width, size.height));
    }
    ASSERT_EQ(list.pfSatd16x16Hadamard8x8(a, 32, b, 32), ModelHadamard8x8(a, 32, b, 32));
    ASSERT_EQ(list.pfBlockSsd4x4(a, 32, b, 32), static_cast<uint32_t>(ModelSsd4x4(a, 32, b, 32)));
    int32_t out[16];
    list.pfSadQuarters16x16(a, 32, b, 32, out);
    for (int q = 0; q < 4; ++q) {
      const int x = 8 * (q & 1), y = 8 * (q >> 1);  // TL, TR, BL, BR
      ASSERT_EQ(out[q], ModelSad(a + 32 * y + x, 32, b + 32 * y + x, 32, 8, 8)) << "quarter " << q;
    }
    list.pfBlockSsdPer4x4[BLOCK_16x16](a, 32, b, 32, out);
    for (int i = 0; i < 16; ++i) {
      const int q = i >> 2, k = i & 3;  // quadrant-major
      const int x = 8 * (q & 1) + 4 * (k & 1), y = 8 * (q >> 1) + 4 * (k >> 1);
      ASSERT_EQ(out[i], ModelSsd4x4(a + 32 * y + x, 32, b + 32 * y + x, 32)) << "16x16 block " << i;
    }
    struct Per4x4 {
      EBlockSizeIndex index;
      int count, columns;
    };
    for (const Per4x4& c : {Per4x4{BLOCK_8x8, 4, 2}, Per4x4{BLOCK_8x4, 2, 2}, Per4x4{BLOCK_4x8, 2, 1}}) {
      list.pfBlockSsdPer4x4[c.index](a, 32, b, 32, out);
      for (int i = 0; i < c.count; ++i) {
        const int x = 4 * (i % c.columns), y = 4 * (i / c.columns);
        ASSERT_EQ(out[i], ModelSsd4x4(a + 32 * y + x, 32, b + 32 * y + x, 32)) << c.index << " block " << i;
      }
    }
  }
}

TEST(BlockMetricsTest, SsdPer4x4OfSixteenIsQuadrantMajor) {
  alignas(16) uint8_t a[256] = {}, b[256] = {};
  for (int y = 0; y < 4; ++y)
    b[16 * y + 8] = 3;  // the top-left 4x4 of the top-right quadrant
  b[16 * 4] = 5;        // the first 4x4 of the second row of blocks
  int32_t out[16];
  WelsSampleSsd4x4Blocks16x16_c(a, 16, b, 16, out);
  EXPECT_EQ(out[4], 4 * 9);
  EXPECT_EQ(out[2], 25);
  EXPECT_EQ(out[1], 0);
}

// ---- Every SIMD form against its portable form.

struct CostForm {
  const char* name;
  uint32_t flags;
  PSampleSadSatdCostFunc fn;
  PSampleSadSatdCostFunc portable;
  int width, height;
  bool aligned_first;   // the first block's address and stride are multiples of 16
  bool second_pitch16;  // the second block's stride is a multiple of 16
};

const CostForm kCostForms[] = {
    {"WelsSampleSad4x4_mmx", CPU_FEATURE_MMXEX, WelsSampleSad4x4_mmx, WelsSampleSad4x4_c, 4, 4, false, false},
    {"WelsSampleSad16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSad16x16_sse2, WelsSampleSad16x16_c, 16, 16, true, false},
    {"WelsSampleSad16x8_sse2", CPU_FEATURE_SSE2, WelsSampleSad16x8_sse2, WelsSampleSad16x8_c, 16, 8, true, false},
    {"WelsSampleSad8x16_sse2", CPU_FEATURE_SSE2, WelsSampleSad8x16_sse2, WelsSampleSad8x16_c, 8, 16, false, false},
    {"WelsSampleSad8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSad8x8_sse2, WelsSampleSad8x8_c, 8, 8, false, false},
    {"WelsSampleSad8x8Cache64_mmx", CPU_FEATURE_MMXEX, WelsSampleSad8x8Cache64_mmx, WelsSampleSad8x8_c, 8, 8, false,
     false},
    {"WelsSampleSad8x16Cache64_mmx", CPU_FEATURE_MMXEX, WelsSampleSad8x16Cache64_mmx, WelsSampleSad8x16_c, 8, 16,
     false, false},
    {"WelsSampleSad16x16Cache64_ssse3", CPU_FEATURE_SSSE3, WelsSampleSad16x16Cache64_ssse3, WelsSampleSad16x16_c,
     16, 16, true, true},
    {"WelsSampleSad16x8Cache64_ssse3", CPU_FEATURE_SSSE3, WelsSampleSad16x8Cache64_ssse3, WelsSampleSad16x8_c, 16,
     8, true, true},
    {"WelsSampleSatd16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x16_sse2, WelsSampleSatd16x16_c, 16, 16},
    {"WelsSampleSatd16x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x8_sse2, WelsSampleSatd16x8_c, 16, 8},
    {"WelsSampleSatd8x16_sse2", CPU_FEATURE_SSE2, WelsSampleSatd8x16_sse2, WelsSampleSatd8x16_c, 8, 16},
    {"WelsSampleSatd8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd8x8_sse2, WelsSampleSatd8x8_c, 8, 8},
    {"WelsSampleSatd4x4_sse2", CPU_FEATURE_SSE2, WelsSampleSatd4x4_sse2, WelsSampleSatd4x4_c, 4, 4},
    {"WelsSampleSatd16x16_sse41", CPU_FEATURE_SSE41, WelsSampleSatd16x16_sse41, WelsSampleSatd16x16_c, 16, 16},
    {"WelsSampleSatd16x8_sse41", CPU_FEATURE_SSE41, WelsSampleSatd16x8_sse41, WelsSampleSatd16x8_c, 16, 8},
    {"WelsSampleSatd8x16_sse41", CPU_FEATURE_SSE41, WelsSampleSatd8x16_sse41, WelsSampleSatd8x16_c, 8, 16},
    {"WelsSampleSatd8x8_sse41", CPU_FEATURE_SSE41, WelsSampleSatd8x8_sse41, WelsSampleSatd8x8_c, 8, 8},
    {"WelsSampleSatd4x4_sse41", CPU_FEATURE_SSE41, WelsSampleSatd4x4_sse41, WelsSampleSatd4x4_c, 4, 4},
    {"WelsSampleSatd16x16_avx2", CPU_FEATURE_AVX2, WelsSampleSatd16x16_avx2, WelsSampleSatd16x16_c, 16, 16},
    {"WelsSampleSatd16x8_avx2", CPU_FEATURE_AVX2, WelsSampleSatd16x8_avx2, WelsSampleSatd16x8_c, 16, 8},
    {"WelsSampleSatd8x16_avx2", CPU_FEATURE_AVX2, WelsSampleSatd8x16_avx2, WelsSampleSatd8x16_c, 8, 16},
    {"WelsSampleSatd8x8_avx2", CPU_FEATURE_AVX2, WelsSampleSatd8x8_avx2, WelsSampleSatd8x8_c, 8, 8},
    {"WelsSampleSatd16x16Hadamard8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x16Hadamard8x8_sse2,
     WelsSampleSatd16x16Hadamard8x8_c, 16, 16},
    {"WelsSampleSatd16x16Hadamard8x8_avx", CPU_FEATURE_AVX, WelsSampleSatd16x16Hadamard8x8_avx,
     WelsSampleSatd16x16Hadamard8x8_c, 16, 16},
};

// A random stride of either sign for a block of `width`.
int RandomStride(KernelRandom& random, int width, bool multiple_of_16) {
  int stride = random.Uniform(width, width + 40);
  if (multiple_of_16)
    stride = (stride + 15) & ~15;
  return random.Uniform(0, 3) == 0 ? -stride : stride;
}

PlaneShape Shape(int width, int height, int margin, int stride, size_t misalignment) {
  PlaneShape shape;
  shape.width = width;
  shape.height = height;
  shape.margin = margin;
  shape.stride = stride;
  shape.alignment = 64;
  shape.misalignment = misalignment;
  return shape;
}

// The split paths read up to 15 bytes beside a row inside aligned blocks.
constexpr int kLineMargin = 16;

TEST(BlockMetricsTest, EveryCostFormEqualsThePortableForm) {
  KernelRandom random;
  for (const CostForm& form : kCostForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    for (int round = 0; round < 150; ++round) {
      const int stride_a = RandomStride(random, form.width, form.aligned_first);
      const int stride_b = RandomStride(random, form.width, form.second_pitch16);
      const size_t offset_a = form.aligned_first ? 16 * random.Uniform(0, 3) : random.Uniform(0, 63);
      GuardedPlane a(Shape(form.width, form.height, 0, stride_a, offset_a));
      GuardedPlane b(Shape(form.width, form.height, kLineMargin, stride_b, random.Uniform(0, 63)));
      a.FillRandom(random);
      b.FillRandom(random);
      ASSERT_EQ(form.fn(a.origin(), a.stride(), b.origin(), b.stride()),
                form.portable(a.origin(), a.stride(), b.origin(), b.stride()))
          << form.name << " strides " << stride_a << ", " << stride_b;
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
    }
  }
}

TEST(BlockMetricsTest, ExtremeBlocksGiveTheLargestValues) {
  alignas(16) uint8_t zero[16 * 16], full[16 * 16];
  memset(zero, 0, sizeof zero);
  memset(full, 255, sizeof full);
  for (const CostForm& form : kCostForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    EXPECT_EQ(form.fn(full, 16, full, 16), 0) << form.name;
    const int32_t sad = 255 * form.width * form.height;
    const bool satd = strstr(form.name, "Satd") != nullptr;
    const bool hadamard = strstr(form.name, "Hadamard") != nullptr;
    const int32_t expected = hadamard ? 16320 : satd ? sad / 2 : sad;  // one DC coefficient 16 x 255 per 4x4, halved
    EXPECT_EQ(form.fn(zero, 16, full, 16), expected) << form.name;
  }
  EXPECT_EQ(WelsSampleSad16x16_c(zero, 16, full, 16), 65280);
  EXPECT_EQ(WelsSampleSatd16x16_c(zero, 16, full, 16), 32640);
  EXPECT_EQ(WelsSampleSsd4x4_c(zero, 16, full, 16), 16u * 255 * 255);
}

TEST(BlockMetricsTest, ConstantDifferenceGivesEightTimesItsSize) {
  alignas(16) uint8_t a[16], b[16];
  for (int d : {-255, -17, -1, 1, 9, 255}) {
    memset(a, d < 0 ? 0 : d, sizeof a);
    memset(b, d < 0 ? -d : 0, sizeof b);
    for (const CostForm& form : kCostForms)
      if (form.width == 4 && strstr(form.name, "Satd") && HostRuns(form.name, form.flags))
        EXPECT_EQ(form.fn(a, 4, b, 4), 8 * abs(d)) << form.name << " d " << d;
    EXPECT_EQ(WelsSampleSatd4x4_c(a, 4, b, 4), 8 * abs(d)) << d;
  }
}

// A row pattern of +-255 repeated in every row and tiled over 16x16 puts
// whole 4x4 sums into single coefficients, the largest lane values.
TEST(BlockMetricsTest, TiledExtremePatternStaysExactInEveryForm) {
  const int patterns[][4] = {{1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, 1, 1, -1}, {-1, 1, 1, 1}};
  for (const auto& pattern : patterns) {
    alignas(16) uint8_t a[256], b[256];
    for (int i = 0; i < 256; ++i) {
      a[i] = pattern[i & 3] > 0 ? 255 : 0;
      b[i] = pattern[i & 3] > 0 ? 0 : 255;
    }
    for (const CostForm& form : kCostForms)
      if (HostRuns(form.name, form.flags))
        EXPECT_EQ(form.fn(a, 16, b, 16), form.portable(a, 16, b, 16)) << form.name;
  }
  // A 4x4 tile of +-255 whose 8x8 transforms sum to 40800, beyond what
  // 16-bit lane sums saturating at 65535 can hold.
  alignas(16) uint8_t a[256], b[256];
  for (int i = 0; i < 256; ++i) {
    const bool plus = ((i >> 4) & 3) == 0 && (i & 3) < 2;
    a[i] = plus ? 255 : 0;
    b[i] = plus ? 0 : 255;
  }
  for (const CostForm& form : kCostForms)
    if (strstr(form.name, "Hadamard") && HostRuns(form.name, form.flags))
      EXPECT_EQ(form.fn(a, 16, b, 16), 40800) << form.name;
  EXPECT_EQ(WelsSampleSatd16x16Hadamard8x8_c(a, 16, b, 16), 40800);
}

TEST(BlockMetricsTest, NegativeStrideEqualsTheMirroredLayout) {
  KernelRandom random;
  for (const CostForm& form : kCostForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    GuardedPlane up_a(Shape(form.width, form.height, 0, 32, 0)), up_b(Shape(form.width, form.height, kLineMargin, 48, 0));
    GuardedPlane down_a(Shape(form.width, form.height, 0, -32, 0)),
        down_b(Shape(form.width, form.height, kLineMargin, -48, 0));
    up_a.FillRandom(random);
    up_b.FillRandom(random);
    for (int y = 0; y < form.height; ++y) {
      memcpy(down_a.At(0, y), up_a.At(0, y), form.width);
      memcpy(down_b.At(0, y), up_b.At(0, y), form.width);
    }
    EXPECT_EQ(form.fn(down_a.origin(), -32, down_b.origin(), -48), form.fn(up_a.origin(), 32, up_b.origin(), 48))
        << form.name;
  }
}

TEST(BlockMetricsTest, Sad8x8AtEveryLineOffsetOfTheSecondBlock) {
  if (!HostRuns("WelsSampleSad8x8_sse2", CPU_FEATURE_SSE2))
    return;
  KernelRandom random;
  for (int offset = 0; offset < 64; ++offset)
    for (int stride : {64, 24, 19}) {
      GuardedPlane a(Shape(8, 8, 0, 8, 0)), b(Shape(8, 8, kLineMargin, stride, offset));
      a.FillRandom(random);
      b.FillRandom(random);
      ASSERT_EQ(WelsSampleSad8x8_sse2(a.origin(), 8, b.origin(), stride), WelsSampleSad8x8_c(a.origin(), 8, b.origin(), stride))
          << "offset " << offset << " stride " << stride;
    }
}

TEST(BlockMetricsTest, SubBlockFormsEqualThePortableForms) {
  struct Form {
    const char* name;
    uint32_t flags;
    PSampleSubBlockCostFunc fn, portable;
    int width, height, outputs;
  };
  const Form forms[] = {{"WelsSampleSadQuarters16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSadQuarters16x16_sse2,
                         WelsSampleSadQuarters16x16_c, 16, 16, 4},
                        {"WelsSampleSsd4x4Blocks8x4_sse2", CPU_FEATURE_SSE2, WelsSampleSsd4x4Blocks8x4_sse2,
                         WelsSampleSsd4x4Blocks8x4_c, 8, 4, 2}};
  KernelRandom random;
  for (const Form& form : forms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    for (int round = 0; round < 200; ++round) {
      const int stride_a = RandomStride(random, form.width, false), stride_b = RandomStride(random, form.width, false);
      GuardedPlane a(Shape(form.width, form.height, 0, stride_a, random.Uniform(0, 63)));
      GuardedPlane b(Shape(form.width, form.height, kLineMargin, stride_b, random.Uniform(0, 63)));
      a.FillRandom(random);
      b.FillRandom(random);
      int32_t want[4] = {-1, -1, -1, -1}, got[4] = {-1, -1, -1, -1};
      form.portable(a.origin(), stride_a, b.origin(), stride_b, want);
      form.fn(a.origin(), stride_a, b.origin(), stride_b, got);
      for (int i = 0; i < 4; ++i)
        ASSERT_EQ(got[i], want[i]) << form.name << " output " << i << (i >= form.outputs ? " (unwritten)" : "");
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
    }
  }
}

}  // namespace
}  // namespace wels
