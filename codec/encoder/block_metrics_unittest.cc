/*
 * Checks block-distortion kernels (SAD, SATD, SSD and their cross, multi-candidate and sub-block
 * variants) at three levels. Plain arithmetic models establish what the portable C forms must
 * return, the SIMD forms are then held to those portable forms or directly to the models, and the
 * last tests look at the function table that picks a form from a CPU feature word. Tables of form
 * descriptions drive most of this: a test walks its table, skips what the host cannot run, and
 * calls the rest on random or extreme blocks. A new kernel is covered by adding a row with
 * truthful alignment and pitch limits.
 */
#include "codec/common/block_metrics.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/cache_line_split.h"
#include "codec/encoder/distortion_kernels.h"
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
  // Samples promote to int before the subtraction, so differences are signed and exact. The
  // largest sum used here is 16 x 16 x 255 = 65280. Strides are signed and y * s is computed as an
  // int, so negative pitches work too.
  int32_t sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      sum += abs(a[y * sa + x] - b[y * sb + x]);
  return sum;
}

// One squared difference is at most 255 x 255 = 65025, so sixteen of them reach 1040400. That
// exceeds 16 bits but stays far inside int32_t.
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
  // The scratch matrices hold 8 x 8 entries, so n must not exceed 8. The callers pass 4 or 8, and
  // the popcount sign rule gives a Hadamard matrix only when n is a power of two.
  int32_t hm[8][8], d[8][8], t[8][8];
  // The sign is negative when u and k share an odd number of set bits. For u = 3, k = 1 gives one
  // shared bit and -1, while k = 3 gives two and +1.
  for (int u = 0; u < n; ++u)
    for (int k = 0; k < n; ++k)
      hm[u][k] = __builtin_parity(u & k) ? -1 : 1;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      d[y][x] = a[y * sa + x] - b[y * sb + x];
  // First pass, t = H D: each column of the difference is transformed vertically. The order of
  // rows in H does not matter to the final result, because the magnitudes are summed over every
  // coefficient.
  for (int u = 0; u < n; ++u)
    for (int x = 0; x < n; ++x) {
      t[u][x] = 0;
      for (int y = 0; y < n; ++y)
        t[u][x] += hm[u][y] * d[y][x];
    }
  int32_t sum = 0;
  // Second pass, t H^T: each row of t is multiplied by row v of H. Magnitudes may be taken only
  // here, after both passes, since taking them on t would destroy the cancellation between
  // columns.
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      int32_t c = 0;
      for (int x = 0; x < n; ++x)
        c += t[u][x] * hm[v][x];
      sum += abs(c);
    }
  return sum;
}

// Each 4x4 is transformed and halved separately, then added. The halving loses nothing: the
// sixteen coefficients of a block all have the parity of its sample sum, so the sum of their
// magnitudes is even. Width and height must be multiples of 4, or the loops would read beyond the
// block.
int32_t ModelSatd(const uint8_t* a, int sa, const uint8_t* b, int sb, int w, int h) {
  int32_t sum = 0;
  for (int y = 0; y < h; y += 4)
    for (int x = 0; x < w; x += 4)
      sum += ModelHadamardMagnitudes(a + y * sa + x, sa, b + y * sb + x, sb, 4) / 2;
  return sum;
}

// Unlike the 4x4 measure, the four 8x8 sums are added first and rounded once at the end. A
// constant difference of 255 gives 64 x 255 = 16320 per 8x8, 65280 in total, and (65280 + 2) >> 2
// = 16320.
int32_t ModelHadamard8x8(const uint8_t* a, int sa, const uint8_t* b, int sb) {
  int32_t sum = 0;
  for (int q = 0; q < 4; ++q) {
    // Bit 0 of q selects the column and bit 1 the row, so q = 0, 1, 2, 3 visits (0,0), (8,0),
    // (0,8), (8,8).
    const int x = 8 * (q & 1), y = 8 * (q >> 1);
    sum += ModelHadamardMagnitudes(a + y * sa + x, sa, b + y * sb + x, sb, 8);
  }
  return (sum + 2) >> 2;
}

// Ties a table index to the dimensions the models need, so that one loop can check each size
// against the same two model functions.
struct Size {
  EBlockSizeIndex index;
  int width, height;
};
const Size kSizes[] = {{BLOCK_16x16, 16, 16}, {BLOCK_16x8, 16, 8}, {BLOCK_8x16, 8, 16}, {BLOCK_8x8, 8, 8},
                       {BLOCK_4x4, 4, 4},     {BLOCK_8x4, 8, 4},   {BLOCK_4x8, 4, 8}};

// A feature word of 0 announces no SIMD support, so the fill selects the C forms. Other tests use
// this table as their reference, which makes the comparison with the models in the next test the
// base they rest on.
SDistortionKernels PortableList() {
  SDistortionKernels list;
  memset(&list, 0, sizeof list);
  WelsInitDistortionFuncs(&list, 0);
  return list;
}

TEST(BlockMetricsTest, PortableFormsEqualTheDirectEvaluations) {
  KernelRandom random;
  const SDistortionKernels list = PortableList();
  for (int round = 0; round < 200; ++round) {
    // The stride of 32 leaves sixteen random samples to the right of each 16-wide row. A kernel
    // that took in too many columns, or stepped by the block width instead of the stride, would
    // therefore almost surely give a different sum.
    alignas(16) uint8_t a[32 * 16], b[32 * 16];
    random.FillSamples(a, sizeof a);
    random.FillSamples(b, sizeof b);
    for (const Size& size : kSizes) {
      ASSERT_EQ(list.pfBlockSad[size.index](a, 32, b, 32), ModelSad(a, 32, b, 32, size.width, size.height));
      ASSERT_EQ(list.pfBlockSatd[size.index](a, 32, b, 32), ModelSatd(a, 32, b, 32, size.width, size.height));
    }
    ASSERT_EQ(list.pfSatd16x16Hadamard8x8(a, 32, b, 32), ModelHadamard8x8(a, 32, b, 32));
    // The model returns a signed sum and the kernel an unsigned one. The cast keeps the comparison
    // within one type, and the model's value is never negative.
    ASSERT_EQ(list.pfBlockSsd4x4(a, 32, b, 32), static_cast<uint32_t>(ModelSsd4x4(a, 32, b, 32)));
    int32_t out[16];
    list.pfSadQuarters16x16(a, 32, b, 32, out);
    // Fixes the order of the four outputs as well as their values, since callers tell the quarters
    // apart by position alone.
    for (int q = 0; q < 4; ++q) {
      const int x = 8 * (q & 1), y = 8 * (q >> 1);  // TL, TR, BL, BR
      ASSERT_EQ(out[q], ModelSad(a + 32 * y + x, 32, b + 32 * y + x, 32, 8, 8)) << "quarter " << q;
    }
    list.pfBlockSsdPer4x4[BLOCK_16x16](a, 32, b, 32, out);
    for (int i = 0; i < 16; ++i) {
      // The upper two bits of i choose the 8x8 quadrant and the lower two the 4x4 inside it. For i
      // = 6, q = 1 and k = 2, which gives x = 8 and y = 4.
      const int q = i >> 2, k = i & 3;  // quadrant-major
      const int x = 8 * (q & 1) + 4 * (k & 1), y = 8 * (q >> 1) + 4 * (k >> 1);
      ASSERT_EQ(out[i], ModelSsd4x4(a + 32 * y + x, 32, b + 32 * y + x, 32)) << "16x16 block " << i;
    }
    // Describes the smaller sizes, whose outputs run in plain raster order: how many 4x4 results
    // there are and how many lie side by side.
    struct Per4x4 {
      EBlockSizeIndex index;
      int count, columns;
    };
    for (const Per4x4& c : {Per4x4{BLOCK_8x8, 4, 2}, Per4x4{BLOCK_8x4, 2, 2}, Per4x4{BLOCK_4x8, 2, 1}}) {
      list.pfBlockSsdPer4x4[c.index](a, 32, b, 32, out);
      for (int i = 0; i < c.count; ++i) {
        // The column count turns an index into a position. Output 1 of an 8x4 block is at (4, 0),
        // whereas output 1 of a 4x8 block, with one column, is at (0, 4).
        const int x = 4 * (i % c.columns), y = 4 * (i / c.columns);
        ASSERT_EQ(out[i], ModelSsd4x4(a + 32 * y + x, 32, b + 32 * y + x, 32)) << c.index << " block " << i;
      }
    }
  }
}

// Uses hand-placed differences instead of the model, so the layout is pinned by literal indices.
// Raster order would swap the two nonzero results, putting 36 in entry 2 and 25 in entry 4.
TEST(BlockMetricsTest, SsdPer4x4OfSixteenIsQuadrantMajor) {
  alignas(16) uint8_t a[256] = {}, b[256] = {};
  // Four rows differ by 3 in one sample each, so this block's SSD is 4 x 9 = 36. Column 8 starts
  // quadrant 1, whose first output is entry 4.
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
  // Not only a label for messages: some tests search it for "Satd" and "Hadamard" to choose forms
  // and expected values, so a row's name must match its function.
  const char* name;
  // The instruction-set bit handed to HostRuns. A row whose set the host lacks is skipped, since
  // executing it would raise an illegal instruction.
  uint32_t flags;
  PSampleSadSatdCostFunc fn;
  // The C form that must return the same value for the same arguments. Cache64 variants point to
  // the ordinary C form, because avoiding split loads must not change a result.
  PSampleSadSatdCostFunc portable;
  int width, height;
  bool aligned_first;   // the first block's address and stride are multiples of 16
  bool second_pitch16;  // the second block's stride is a multiple of 16
};

// The two booleans narrow the random inputs to what a form accepts. Among these rows the aligned
// first block belongs to 16-wide SAD forms, and the pitch limit on the second block to the two
// Cache64 SSSE3 forms. Setting a flag to true needlessly would hide inputs from the test, while a
// wrong false could make an aligned load fault.
const CostForm kCostForms[] = {
    {"WelsSampleSad4x4_mmx", CPU_FEATURE_MMXEX, WelsSampleSad4x4_mmx, WelsSampleSad4x4_c, 4, 4, false, false},
    {"WelsSampleSad16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSad16x16_sse2, WelsSampleSad16x16_c, 16, 16, true, false},
    {"WelsSampleSad16x8_sse2", CPU_FEATURE_SSE2, WelsSampleSad16x8_sse2, WelsSampleSad16x8_c, 16, 8, true, false},
    {"WelsSampleSad8x16_sse2", CPU_FEATURE_SSE2, WelsSampleSad8x16_sse2, WelsSampleSad8x16_c, 8, 16, false, false},
    {"WelsSampleSad8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSad8x8_sse2, WelsSampleSad8x8_c, 8, 8, false, false},
    {"WelsSampleSad8x8Cache64_mmx", CPU_FEATURE_MMXEX, WelsSampleSad8x8Cache64_mmx, WelsSampleSad8x8_c, 8, 8, false,
     false},
    {"WelsSampleSad8x16Cache64_mmx", CPU_FEATURE_MMXEX, WelsSampleSad8x16Cache64_mmx, WelsSampleSad8x16_c, 8, 16, false,
     false},
    {"WelsSampleSad16x16Cache64_ssse3", CPU_FEATURE_SSSE3, WelsSampleSad16x16Cache64_ssse3, WelsSampleSad16x16_c, 16,
     16, true, true},
    {"WelsSampleSad16x8Cache64_ssse3", CPU_FEATURE_SSSE3, WelsSampleSad16x8Cache64_ssse3, WelsSampleSad16x8_c, 16, 8,
     true, true},
    {"WelsSampleSatd16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x16_sse2, WelsSampleSatd16x16_c, 16, 16, false,
     false},
    {"WelsSampleSatd16x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x8_sse2, WelsSampleSatd16x8_c, 16, 8, false, false},
    {"WelsSampleSatd8x16_sse2", CPU_FEATURE_SSE2, WelsSampleSatd8x16_sse2, WelsSampleSatd8x16_c, 8, 16, false, false},
    {"WelsSampleSatd8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd8x8_sse2, WelsSampleSatd8x8_c, 8, 8, false, false},
    {"WelsSampleSatd4x4_sse2", CPU_FEATURE_SSE2, WelsSampleSatd4x4_sse2, WelsSampleSatd4x4_c, 4, 4, false, false},
    {"WelsSampleSatd16x16_sse41", CPU_FEATURE_SSE41, WelsSampleSatd16x16_sse41, WelsSampleSatd16x16_c, 16, 16, false,
     false},
    {"WelsSampleSatd16x8_sse41", CPU_FEATURE_SSE41, WelsSampleSatd16x8_sse41, WelsSampleSatd16x8_c, 16, 8, false,
     false},
    {"WelsSampleSatd8x16_sse41", CPU_FEATURE_SSE41, WelsSampleSatd8x16_sse41, WelsSampleSatd8x16_c, 8, 16, false,
     false},
    {"WelsSampleSatd8x8_sse41", CPU_FEATURE_SSE41, WelsSampleSatd8x8_sse41, WelsSampleSatd8x8_c, 8, 8, false, false},
    {"WelsSampleSatd4x4_sse41", CPU_FEATURE_SSE41, WelsSampleSatd4x4_sse41, WelsSampleSatd4x4_c, 4, 4, false, false},
    {"WelsSampleSatd16x16_avx2", CPU_FEATURE_AVX2, WelsSampleSatd16x16_avx2, WelsSampleSatd16x16_c, 16, 16, false,
     false},
    {"WelsSampleSatd16x8_avx2", CPU_FEATURE_AVX2, WelsSampleSatd16x8_avx2, WelsSampleSatd16x8_c, 16, 8, false, false},
    {"WelsSampleSatd8x16_avx2", CPU_FEATURE_AVX2, WelsSampleSatd8x16_avx2, WelsSampleSatd8x16_c, 8, 16, false, false},
    {"WelsSampleSatd8x8_avx2", CPU_FEATURE_AVX2, WelsSampleSatd8x8_avx2, WelsSampleSatd8x8_c, 8, 8, false, false},
    {"WelsSampleSatd16x16Hadamard8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSatd16x16Hadamard8x8_sse2,
     WelsSampleSatd16x16Hadamard8x8_c, 16, 16, false, false},
    {"WelsSampleSatd16x16Hadamard8x8_avx", CPU_FEATURE_AVX, WelsSampleSatd16x16Hadamard8x8_avx,
     WelsSampleSatd16x16Hadamard8x8_c, 16, 16, false, false},
};

// A random stride of either sign for a block of `width`.
int RandomStride(KernelRandom& random, int width, bool multiple_of_16) {
  // The magnitude starts at the block width, so consecutive rows never overlap.
  int stride = random.Uniform(width, width + 40);
  // Rounds up to the next multiple of 16, for example 20 to 32. This has to precede the sign
  // change: adding 15 and masking a negative value would shrink its magnitude, turning -20 into
  // -16.
  if (multiple_of_16)
    stride = (stride + 15) & ~15;
  return random.Uniform(0, 3) == 0 ? -stride : stride;
}

// Builds the plane descriptions for the tests below. The alignment is fixed at 64, the cache line
// size these forms care about, so misalignments from 0 to 63 cover the positions within a line.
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
    // A form the host cannot execute is passed over without failing the test, so a pass on an
    // older processor says nothing about the newer forms.
    if (!HostRuns(form.name, form.flags))
      continue;
    for (int round = 0; round < 150; ++round) {
      const int stride_a = RandomStride(random, form.width, form.aligned_first);
      const int stride_b = RandomStride(random, form.width, form.second_pitch16);
      // For a form that loads the first block with aligned instructions, the offset moves in steps
      // of 16. Otherwise it may be any byte within the line.
      const size_t offset_a = form.aligned_first ? 16 * random.Uniform(0, 3) : random.Uniform(0, 63);
      // The first block has no margin while the second gets kLineMargin, because only the second
      // may be read beside its rows by the split paths.
      GuardedPlane a(Shape(form.width, form.height, 0, stride_a, offset_a));
      GuardedPlane b(Shape(form.width, form.height, kLineMargin, stride_b, random.Uniform(0, 63)));
      a.FillRandom(random);
      b.FillRandom(random);
      ASSERT_EQ(form.fn(a.origin(), a.stride(), b.origin(), b.stride()),
                form.portable(a.origin(), a.stride(), b.origin(), b.stride()))
          << form.name << " strides " << stride_a << ", " << stride_b;
      // MMX registers share storage with the x87 stack, so a form that uses them has to restore
      // that state before returning, or later floating-point code goes wrong. The check follows
      // the kernel calls of each round.
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
    }
  }
}

// Drives sums to their upper limit, where a narrow accumulator would wrap or saturate. A 16x16 SAD
// of 65280 still fits an unsigned 16-bit lane but not a signed one.
TEST(BlockMetricsTest, ExtremeBlocksGiveTheLargestValues) {
  alignas(16) uint8_t zero[16 * 16], full[16 * 16];
  memset(zero, 0, sizeof zero);
  memset(full, 255, sizeof full);
  for (const CostForm& form : kCostForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    // Identical blocks must cost exactly zero. A stride of 16 and 16-byte aligned arrays satisfy
    // both alignment flags, so every row of the table can share these buffers.
    EXPECT_EQ(form.fn(full, 16, full, 16), 0) << form.name;
    const int32_t sad = 255 * form.width * form.height;
    // The order of the tests in the expression below matters: the Hadamard names contain "Satd" as
    // well, so "Hadamard" has to be asked first. A plain SATD of a constant block is half its SAD,
    // for instance 4080 / 2 = 2040 for a 4x4.
    const bool satd = strstr(form.name, "Satd") != nullptr;
    const bool hadamard = strstr(form.name, "Hadamard") != nullptr;
    const int32_t expected = hadamard ? 16320 : satd ? sad / 2 : sad;  // one DC coefficient 16 x 255 per 4x4, halved
    EXPECT_EQ(form.fn(zero, 16, full, 16), expected) << form.name;
  }
  // The portable forms are checked here against literals, outside the host test, so this part runs
  // on every machine.
  EXPECT_EQ(WelsSampleSad16x16_c(zero, 16, full, 16), 65280);
  EXPECT_EQ(WelsSampleSatd16x16_c(zero, 16, full, 16), 32640);
  EXPECT_EQ(WelsSampleSsd4x4_c(zero, 16, full, 16), 16u * 255 * 255);
}

// A flat difference d leaves only the DC coefficient, 16 |d|, and halving it gives 8 |d|. For d =
// -17 that is 136. The small odd values would expose rounding errors that multiples of 8 could
// hide.
TEST(BlockMetricsTest, ConstantDifferenceGivesEightTimesItsSize) {
  alignas(16) uint8_t a[16], b[16];
  for (int d : {-255, -17, -1, 1, 9, 255}) {
    // Samples are unsigned, so the sign of d is expressed by which block holds the value: for -17,
    // a is 0 and b is 17.
    memset(a, d < 0 ? 0 : d, sizeof a);
    memset(b, d < 0 ? -d : 0, sizeof b);
    // Only 4-wide SATD forms are chosen, as the sixteen-byte arrays hold just one 4x4 block at
    // stride 4.
    for (const CostForm& form : kCostForms)
      if (form.width == 4 && strstr(form.name, "Satd") && HostRuns(form.name, form.flags)) {
        EXPECT_EQ(form.fn(a, 4, b, 4), 8 * abs(d)) << form.name << " d " << d;
      }
    EXPECT_EQ(WelsSampleSatd4x4_c(a, 4, b, 4), 8 * abs(d)) << d;
  }
}

// A row pattern of +-255 repeated in every row and tiled over 16x16 puts
// whole 4x4 sums into single coefficients, the largest lane values.
TEST(BlockMetricsTest, TiledExtremePatternStaysExactInEveryForm) {
  // The first three patterns are rows of the Hadamard matrix, so each 4x4 has one coefficient of
  // 16 x 255 = 4080. The last two match no row and spread over four coefficients of 2040 each,
  // which doubles the sum of magnitudes.
  const int patterns[][4] = {{1, -1, 1, -1}, {1, 1, -1, -1}, {1, -1, -1, 1}, {1, 1, 1, -1}, {-1, 1, 1, 1}};
  for (const auto& pattern : patterns) {
    alignas(16) uint8_t a[256], b[256];
    // The index i & 3 is the column modulo 4, since 16 is a multiple of 4. Making one block the
    // complement of the other gives each difference the full size of 255 with the pattern's sign.
    for (int i = 0; i < 256; ++i) {
      a[i] = pattern[i & 3] > 0 ? 255 : 0;
      b[i] = pattern[i & 3] > 0 ? 0 : 255;
    }
    for (const CostForm& form : kCostForms)
      if (HostRuns(form.name, form.flags)) {
        EXPECT_EQ(form.fn(a, 16, b, 16), form.portable(a, 16, b, 16)) << form.name;
      }
  }
  // A 4x4 tile of +-255 whose 8x8 transforms sum to 40800, beyond what
  // 16-bit lane sums saturating at 65535 can hold.
  alignas(16) uint8_t a[256], b[256];
  for (int i = 0; i < 256; ++i) {
    // The sign is positive in the first two samples of each tile's first row and negative in the
    // other fourteen. One 4x4 tile has magnitudes 12 + 7 x 4 = 40 in units of 255. Tiling over 8x8
    // multiplies that by 4, to 160 x 255 = 40800 per transform. The four transforms add up to
    // 163200, and (163200 + 2) >> 2 is 40800 again.
    const bool plus = ((i >> 4) & 3) == 0 && (i & 3) < 2;
    a[i] = plus ? 255 : 0;
    b[i] = plus ? 0 : 255;
  }
  for (const CostForm& form : kCostForms)
    if (strstr(form.name, "Hadamard") && HostRuns(form.name, form.flags)) {
      EXPECT_EQ(form.fn(a, 16, b, 16), 40800) << form.name;
    }
  EXPECT_EQ(WelsSampleSatd16x16Hadamard8x8_c(a, 16, b, 16), 40800);
}

// The same rows are laid out upward and downward in memory and must cost the same. This catches a
// kernel that zero-extends a 32-bit stride or treats it as unsigned. The strides 32 and 48 are
// multiples of 16, so no form's limits are broken.
TEST(BlockMetricsTest, NegativeStrideEqualsTheMirroredLayout) {
  KernelRandom random;
  for (const CostForm& form : kCostForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    GuardedPlane up_a(Shape(form.width, form.height, 0, 32, 0)),
        up_b(Shape(form.width, form.height, kLineMargin, 48, 0));
    GuardedPlane down_a(Shape(form.width, form.height, 0, -32, 0)),
        down_b(Shape(form.width, form.height, kLineMargin, -48, 0));
    up_a.FillRandom(random);
    up_b.FillRandom(random);
    // Rows are copied by logical index, so At hides the direction of each plane. Only the block's
    // own samples are copied, not the margins, so a margin byte that leaked into a sum could show
    // up as a difference.
    for (int y = 0; y < form.height; ++y) {
      memcpy(down_a.At(0, y), up_a.At(0, y), form.width);
      memcpy(down_b.At(0, y), up_b.At(0, y), form.width);
    }
    EXPECT_EQ(form.fn(down_a.origin(), -32, down_b.origin(), -48), form.fn(up_a.origin(), 32, up_b.origin(), 48))
        << form.name;
  }
}

// Goes through all 64 starting positions instead of sampling them, so that both sides of each
// line-split boundary are certain to be tried.
TEST(BlockMetricsTest, Sad8x8AtEveryLineOffsetOfTheSecondBlock) {
  if (!HostRuns("WelsSampleSad8x8_sse2", CPU_FEATURE_SSE2))
    return;
  KernelRandom random;
  // Stride 64 keeps each row at the same line offset, while 24 and 19 move it. From offset 50 with
  // stride 24 the rows start at 50, 10, 34 and 58, so the fourth row crosses a line although the
  // first does not.
  for (int offset = 0; offset < 64; ++offset)
    for (int stride : {64, 24, 19}) {
      GuardedPlane a(Shape(8, 8, 0, 8, 0)), b(Shape(8, 8, kLineMargin, stride, offset));
      a.FillRandom(random);
      b.FillRandom(random);
      ASSERT_EQ(WelsSampleSad8x8_sse2(a.origin(), 8, b.origin(), stride),
                WelsSampleSad8x8_c(a.origin(), 8, b.origin(), stride))
          << "offset " << offset << " stride " << stride;
    }
}

// These kernels write several results through a pointer, so both the values and the extent of the
// writes are checked.
TEST(BlockMetricsTest, SubBlockFormsEqualThePortableForms) {
  struct Form {
    const char* name;
    uint32_t flags;
    PSampleSubBlockCostFunc fn, portable;
    // The number of entries the form should write. It only selects the "(unwritten)" note in a
    // failure message, as the comparison itself covers the whole array.
    int width, height, outputs;
  };
  const Form forms[] = {{"WelsSampleSadQuarters16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSadQuarters16x16_sse2,
                         WelsSampleSadQuarters16x16_c, 16, 16, 4},
                        {"WelsSampleSsd4x4Blocks8x4_sse2", CPU_FEATURE_SSE2, WelsSampleSsd4x4Blocks8x4_sse2,
                         WelsSampleSsd4x4Blocks8x4_c, 8, 4, 2},
                        {"WelsSampleSsd4x4Blocks16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSsd4x4Blocks16x16_sse2,
                         WelsSampleSsd4x4Blocks16x16_c, 16, 16, 16},
                        {"WelsSampleSsd4x4Blocks8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSsd4x4Blocks8x8_sse2,
                         WelsSampleSsd4x4Blocks8x8_c, 8, 8, 4},
                        {"WelsSampleSsd4x4Blocks4x8_sse2", CPU_FEATURE_SSE2, WelsSampleSsd4x4Blocks4x8_sse2,
                         WelsSampleSsd4x4Blocks4x8_c, 4, 8, 2}};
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
      int32_t want[16], got[16];
      // A SAD or SSD cannot be negative, so -1 marks an entry nobody wrote. Both arrays start
      // alike, and all 16 entries are compared: if the 8x4 form stored four results instead of
      // two, entries 2 and 3 would differ from the portable array.
      std::fill(want, want + 16, -1);
      std::fill(got, got + 16, -1);
      form.portable(a.origin(), stride_a, b.origin(), stride_b, want);
      form.fn(a.origin(), stride_a, b.origin(), stride_b, got);
      for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(got[i], want[i]) << form.name << " output " << i << (i >= form.outputs ? " (unwritten)" : "");
      }
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
    }
  }
  // The single 4x4 SSD returns its value instead of filling an array, so it does not fit the table
  // above and gets its own loop. This early return must stay after the table loop, or it would cut
  // those checks short.
  if (!HostRuns("WelsSampleSsd4x4_sse2", CPU_FEATURE_SSE2))
    return;
  for (int round = 0; round < 200; ++round) {
    const int stride_a = RandomStride(random, 4, false), stride_b = RandomStride(random, 4, false);
    GuardedPlane a(Shape(4, 4, 0, stride_a, random.Uniform(0, 63)));
    GuardedPlane b(Shape(4, 4, kLineMargin, stride_b, random.Uniform(0, 63)));
    a.FillRandom(random);
    b.FillRandom(random);
    ASSERT_EQ(WelsSampleSsd4x4_sse2(a.origin(), stride_a, b.origin(), stride_b),
              WelsSampleSsd4x4_c(a.origin(), stride_a, b.origin(), stride_b));
    ASSERT_TRUE(wels_test::LeftX87Clean("WelsSampleSsd4x4_sse2"));
  }
}

// ---- Cross and multi-candidate SADs.

TEST(MultiCandidateSadTest, CrossFormsScoreUpDownLeftRight) {
  // A cross form scores the four positions one sample away from the reference pointer in a single
  // call. The C versions are in the table with flags 0, so the expected values come from ModelSad
  // and not from another kernel.
  struct Form {
    const char* name;
    uint32_t flags;
    PSampleSadCrossFunc fn;
    int width, height;
  };
  const Form forms[] = {
      {"WelsSampleSadCross16x16_c", 0, WelsSampleSadCross16x16_c, 16, 16},
      {"WelsSampleSadCross16x8_c", 0, WelsSampleSadCross16x8_c, 16, 8},
      {"WelsSampleSadCross8x16_c", 0, WelsSampleSadCross8x16_c, 8, 16},
      {"WelsSampleSadCross8x8_c", 0, WelsSampleSadCross8x8_c, 8, 8},
      {"WelsSampleSadCross4x4_c", 0, WelsSampleSadCross4x4_c, 4, 4},
      {"WelsSampleSadCross8x4_c", 0, WelsSampleSadCross8x4_c, 8, 4},
      {"WelsSampleSadCross4x8_c", 0, WelsSampleSadCross4x8_c, 4, 8},
      {"WelsSampleSadCross16x16_sse2", CPU_FEATURE_SSE2, WelsSampleSadCross16x16_sse2, 16, 16},
      {"WelsSampleSadCross16x8_sse2", CPU_FEATURE_SSE2, WelsSampleSadCross16x8_sse2, 16, 8},
      {"WelsSampleSadCross8x16_sse2", CPU_FEATURE_SSE2, WelsSampleSadCross8x16_sse2, 8, 16},
      {"WelsSampleSadCross8x8_sse2", CPU_FEATURE_SSE2, WelsSampleSadCross8x8_sse2, 8, 8},
      {"WelsSampleSadCross4x4_sse2", CPU_FEATURE_SSE2, WelsSampleSadCross4x4_sse2, 4, 4},
  };
  KernelRandom random;
  for (const Form& form : forms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    // The 16-wide SIMD forms need a 16-byte aligned source, both in address and in stride. The C
    // form of the same width has flags 0 and is still tried at arbitrary positions.
    const bool aligned_source = form.width == 16 && form.flags != 0;
    for (int round = 0; round < 100; ++round) {
      const int src_stride = RandomStride(random, form.width, aligned_source);
      // Two more than the width, because the reference has a margin of one sample on either side
      // for the left and right candidates.
      const int ref_stride = RandomStride(random, form.width + 2, false);
      GuardedPlane src(Shape(form.width, form.height, 0, src_stride, aligned_source ? 0 : random.Uniform(0, 63)));
      GuardedPlane ref(Shape(form.width, form.height, 1, ref_stride, random.Uniform(0, 63)));
      src.FillRandom(random);
      ref.FillRandom(random);
      alignas(16) int32_t got[4];
      form.fn(src.origin(), src_stride, ref.origin(), ref_stride, got);
      // Gives the output order: up, down, left, right. The caller passes the centre, and the
      // kernel itself steps by one row or one column.
      const uint8_t* candidates[4] = {ref.At(0, -1), ref.At(0, 1), ref.At(-1, 0), ref.At(1, 0)};
      for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(got[i], ModelSad(src.origin(), src_stride, candidates[i], ref_stride, form.width, form.height))
            << form.name << " candidate " << i;
      }
    }
    // The source itself one row below the reference: the up candidate is exact.
    GuardedPlane plane(Shape(form.width, form.height + 3, 1, 32, 0));
    // With the source at row 1 and the reference at row 2, moving up by one row lands on the
    // source itself. The down candidate then covers rows 3 to height + 2, which is why the plane
    // has height + 3 rows.
    plane.FillRandom(random);
    alignas(16) int32_t got[4];
    form.fn(plane.At(0, 1), 32, plane.At(0, 2), 32, got);
    EXPECT_EQ(got[0], 0) << form.name;
  }
}

// Describes a form that scores three or four candidates sharing one pitch. Both signatures live in
// one type, so that a single table and a single checker serve them.
struct MultiForm {
  const char* name;
  uint32_t flags;
  PSampleSadTripleFunc triple;  // one of the two is set
  PSampleSadQuadFunc quad;
  int width, height;
  bool aligned_source;
  bool copies_third;   // a three-candidate form that writes the third SAD again
  // Concerns the Cache64 SSSE3 forms only. The tests honour it by leaving out calls that combine a
  // line-splitting candidate with another pitch.
  bool pitch16_split;  // splitting candidates need a pitch that is a multiple of 16
};

// The name string is produced from the function identifier, so the two cannot drift apart. The
// null pointer left for the other signature is what tells CheckMulti which call to make.
#define TRIPLE(NAME, FLAGS, W, H, ALIGNED, COPIES, PITCH16) \
  { #NAME, FLAGS, NAME, nullptr, W, H, ALIGNED, COPIES, PITCH16 }
// There is no COPIES argument, since a four-candidate form fills its fourth entry with a real
// result.
#define QUAD(NAME, FLAGS, W, H, ALIGNED, PITCH16) \
  { #NAME, FLAGS, nullptr, NAME, W, H, ALIGNED, false, PITCH16 }
// Rows with flags 0 are C forms and run on any host. The COPIES flag is set for the plain SSSE3,
// the AVX and the AVX2 triples, but not for the Cache64 SSSE3 ones, which leave the fourth entry
// untouched.
const MultiForm kMultiForms[] = {
    TRIPLE(WelsSampleSadTriple16x16_c, 0, 16, 16, false, false, false),
    TRIPLE(WelsSampleSadTriple4x8_c, 0, 4, 8, false, false, false),
    QUAD(WelsSampleSadQuad8x4_c, 0, 8, 4, false, false),
    TRIPLE(WelsSampleSadTriple16x16_mmx, CPU_FEATURE_MMXEX, 16, 16, false, false, false),
    TRIPLE(WelsSampleSadTriple16x8_mmx, CPU_FEATURE_MMXEX, 16, 8, false, false, false),
    TRIPLE(WelsSampleSadTriple8x16_mmx, CPU_FEATURE_MMXEX, 8, 16, false, false, false),
    TRIPLE(WelsSampleSadTriple8x8_mmx, CPU_FEATURE_MMXEX, 8, 8, false, false, false),
    TRIPLE(WelsSampleSadTriple4x4_mmx, CPU_FEATURE_MMXEX, 4, 4, false, false, false),
    TRIPLE(WelsSampleSadTriple8x4_mmx, CPU_FEATURE_MMXEX, 8, 4, false, false, false),
    TRIPLE(WelsSampleSadTriple4x8_mmx, CPU_FEATURE_MMXEX, 4, 8, false, false, false),
    QUAD(WelsSampleSadQuad16x16_mmx, CPU_FEATURE_MMXEX, 16, 16, false, false),
    QUAD(WelsSampleSadQuad16x8_mmx, CPU_FEATURE_MMXEX, 16, 8, false, false),
    QUAD(WelsSampleSadQuad8x16_mmx, CPU_FEATURE_MMXEX, 8, 16, false, false),
    QUAD(WelsSampleSadQuad8x8_mmx, CPU_FEATURE_MMXEX, 8, 8, false, false),
    QUAD(WelsSampleSadQuad4x4_mmx, CPU_FEATURE_MMXEX, 4, 4, false, false),
    QUAD(WelsSampleSadQuad8x4_mmx, CPU_FEATURE_MMXEX, 8, 4, false, false),
    QUAD(WelsSampleSadQuad4x8_mmx, CPU_FEATURE_MMXEX, 4, 8, false, false),
    TRIPLE(WelsSampleSadTriple8x16Cache64_mmx, CPU_FEATURE_MMXEX, 8, 16, false, false, false),
    TRIPLE(WelsSampleSadTriple8x8Cache64_mmx, CPU_FEATURE_MMXEX, 8, 8, false, false, false),
    QUAD(WelsSampleSadQuad8x16Cache64_mmx, CPU_FEATURE_MMXEX, 8, 16, false, false),
    QUAD(WelsSampleSadQuad8x8Cache64_mmx, CPU_FEATURE_MMXEX, 8, 8, false, false),
    TRIPLE(WelsSampleSadTriple16x16_sse2, CPU_FEATURE_SSE2, 16, 16, true, false, false),
    TRIPLE(WelsSampleSadTriple16x8_sse2, CPU_FEATURE_SSE2, 16, 8, true, false, false),
    TRIPLE(WelsSampleSadTriple8x16_sse2, CPU_FEATURE_SSE2, 8, 16, false, false, false),
    TRIPLE(WelsSampleSadTriple8x8_sse2, CPU_FEATURE_SSE2, 8, 8, false, false, false),
    TRIPLE(WelsSampleSadTriple8x4_sse2, CPU_FEATURE_SSE2, 8, 4, false, false, false),
    QUAD(WelsSampleSadQuad16x16_sse2, CPU_FEATURE_SSE2, 16, 16, true, false),
    QUAD(WelsSampleSadQuad16x8_sse2, CPU_FEATURE_SSE2, 16, 8, true, false),
    QUAD(WelsSampleSadQuad8x16_sse2, CPU_FEATURE_SSE2, 8, 16, false, false),
    QUAD(WelsSampleSadQuad8x8_sse2, CPU_FEATURE_SSE2, 8, 8, false, false),
    QUAD(WelsSampleSadQuad8x4_sse2, CPU_FEATURE_SSE2, 8, 4, false, false),
    TRIPLE(WelsSampleSadTriple16x16_sse3, CPU_FEATURE_SSE3, 16, 16, true, false, false),
    TRIPLE(WelsSampleSadTriple16x8_sse3, CPU_FEATURE_SSE3, 16, 8, true, false, false),
    QUAD(WelsSampleSadQuad16x16_sse3, CPU_FEATURE_SSE3, 16, 16, true, false),
    QUAD(WelsSampleSadQuad16x8_sse3, CPU_FEATURE_SSE3, 16, 8, true, false),
    TRIPLE(WelsSampleSadTriple16x16_ssse3, CPU_FEATURE_SSSE3, 16, 16, true, true, false),
    TRIPLE(WelsSampleSadTriple16x8_ssse3, CPU_FEATURE_SSSE3, 16, 8, true, true, false),
    QUAD(WelsSampleSadQuad16x16_ssse3, CPU_FEATURE_SSSE3, 16, 16, true, false),
    QUAD(WelsSampleSadQuad16x8_ssse3, CPU_FEATURE_SSSE3, 16, 8, true, false),
    TRIPLE(WelsSampleSadTriple16x16Cache64_ssse3, CPU_FEATURE_SSSE3, 16, 16, true, false, true),
    TRIPLE(WelsSampleSadTriple16x8Cache64_ssse3, CPU_FEATURE_SSSE3, 16, 8, true, false, true),
    QUAD(WelsSampleSadQuad16x16Cache64_ssse3, CPU_FEATURE_SSSE3, 16, 16, true, true),
    QUAD(WelsSampleSadQuad16x8Cache64_ssse3, CPU_FEATURE_SSSE3, 16, 8, true, true),
    TRIPLE(WelsSampleSadTriple16x16_avx, CPU_FEATURE_AVX, 16, 16, true, true, false),
    TRIPLE(WelsSampleSadTriple16x8_avx, CPU_FEATURE_AVX, 16, 8, true, true, false),
    QUAD(WelsSampleSadQuad16x16_avx, CPU_FEATURE_AVX, 16, 16, true, false),
    QUAD(WelsSampleSadQuad16x8_avx, CPU_FEATURE_AVX, 16, 8, true, false),
    TRIPLE(WelsSampleSadTriple16x16_avx2, CPU_FEATURE_AVX2, 16, 16, false, true, false),
    TRIPLE(WelsSampleSadTriple16x8_avx2, CPU_FEATURE_AVX2, 16, 8, false, true, false),
    QUAD(WelsSampleSadQuad16x16_avx2, CPU_FEATURE_AVX2, 16, 16, false, false),
    QUAD(WelsSampleSadQuad16x8_avx2, CPU_FEATURE_AVX2, 16, 8, false, false),
};
#undef TRIPLE
#undef QUAD

// Larger than any SAD that can occur here (at most 65280), so a result can never be mistaken for
// an entry that was left alone.
constexpr int32_t kCanary = 0x5a5a5a5a;

// The results of `form` against the direct SADs, and the fourth entry of
// a three-candidate call against its canary or the copy of the third SAD.
testing::AssertionResult CheckMulti(const MultiForm& form, const uint8_t* src, const uint8_t* const c[4],
                                    intptr_t pitch) {
  alignas(16) int32_t results[4] = {kCanary, kCanary, kCanary, kCanary};
  // A three-candidate call never touches c[3], so callers may pass null there. The source has no
  // stride parameter in either signature, and its rows must lie 16 bytes apart.
  if (form.triple)
    form.triple(src, c[0], c[1], c[2], pitch, results);
  else
    form.quad(src, c[0], c[1], c[2], c[3], pitch, results);
  const int count = form.triple ? 3 : 4;
  for (int i = 0; i < count; ++i) {
    // The model uses that same fixed source stride of 16 and the signed pitch, which makes it
    // valid for references stored bottom-up as well.
    const int32_t want = ModelSad(src, 16, c[i], static_cast<int>(pitch), form.width, form.height);
    if (results[i] != want)
      return testing::AssertionFailure() << form.name << " candidate " << i << ": " << results[i] << " for " << want
                                         << " (pitch " << pitch << ")";
  }
  // Some triples may overwrite the fourth entry with the third SAD, so callers must provide four
  // entries and not rely on the last. A form not marked as copying has to leave the canary intact.
  if (count == 3 && results[3] != (form.copies_third ? results[2] : kCanary))
    return testing::AssertionFailure() << form.name << " fourth entry " << results[3];
  return wels_test::LeftX87Clean(form.name);
}

// Reference rows at `pitch` in which a candidate may start at any line
// offset with room for the reads beside its rows.
class ReferencePlane {
 public:
  // The sixteen extra rows are room for moving a candidate. Blocks begin at row 8, which leaves
  // eight spare rows on either side. With a pitch of 16, a shift of 63 bytes uses up nearly four
  // of them.
  ReferencePlane(int pitch, int height) : plane_(Shape(abs(pitch), height + 16, 0, pitch, 0)) {}
  void FillRandom(KernelRandom& random) { plane_.FillRandom(random); }
  void Fill(uint8_t value) { plane_.Fill(value); }
  const uint8_t* AtLineOffset(int offset) const {
    const uint8_t* base = plane_.At(0, 8);
    // Moves forward by 0 to 63 bytes to the wanted line position. The subtraction wraps as
    // unsigned, and the mask keeps the result correct: from a base at offset 16, offset 57 needs
    // 41 bytes and offset 0 needs (0 - 16) & 63 = 48. A negative pitch needs no special case,
    // because the shift is in address order.
    return base + ((offset - reinterpret_cast<uintptr_t>(base)) & 63);
  }

 private:
  GuardedPlane plane_;
};

// Holds the source in the one layout the multi-candidate forms take: aligned rows at stride 16.
// Narrower forms read the left part of the same block.
struct SourceBlock {
  SourceBlock(KernelRandom& random) : plane(Shape(16, 16, 0, 16, 0)) { plane.FillRandom(random); }
  GuardedPlane plane;
};

TEST(MultiCandidateSadTest, EveryFormAtEveryLineOffsetAndPitch) {
  KernelRandom random;
  SourceBlock source(random);
  // Pitch 64 holds a candidate at one line offset for all its rows, and 16 and 176 shift it in
  // steps of 16. With 33 and 179 the offset changes to odd positions, and -176 covers references
  // stored bottom-up.
  for (int pitch : {16, 64, 176, -176, 33, 179}) {
    ReferencePlane reference(pitch, 16);
    for (int offset = 0; offset < 64; ++offset) {
      reference.FillRandom(random);
      // Spreads the candidates over the line so that split and unsplit ones occur in the same
      // call. For offset 60 the others start at 3, 25 and 46. The mask keeps each within 0 to 63.
      const int offsets[4] = {offset, (offset + 7) & 63, (offset + 29) & 63, (offset + 50) & 63};
      const uint8_t* c[4];
      bool splits = false;
      for (int i = 0; i < 4; ++i) {
        c[i] = reference.AtLineOffset(offsets[i]);
        // One flag stands for all four candidates and is also applied to the three-candidate
        // forms, so a split in the fourth one is enough to leave out a limited form.
        splits |= SplitsLine16(c[i]);
      }
      for (const MultiForm& form : kMultiForms) {
        if (!HostRuns(form.name, form.flags) || (form.pitch16_split && pitch % 16 != 0 && splits))
          continue;  // beyond the line-aware SSSE3 forms' contract
        ASSERT_TRUE(CheckMulti(form, source.plane.origin(), c, pitch)) << "offset " << offset;
      }
    }
  }
}

// Covers the other half of the pitch rule, which the previous test leaves out for these forms only
// when a candidate splits. Only the starting address counts: with pitch 177, the second row of the
// candidate at offset 0 begins at 177 & 63 = 49.
TEST(MultiCandidateSadTest, OddPitchWithoutSplittingCandidatesSuitsTheLineAwareSsse3Forms) {
  KernelRandom random;
  SourceBlock source(random);
  ReferencePlane reference(177, 16);
  reference.FillRandom(random);
  // Offset 48 ends exactly at the line's end. Offset 56 does cross it, but between the two 8-byte
  // halves of the row, and SplitsLine16 does not count that as a split.
  const uint8_t* c[4] = {reference.AtLineOffset(0), reference.AtLineOffset(8), reference.AtLineOffset(48),
                         reference.AtLineOffset(56)};
  for (const MultiForm& form : kMultiForms)
    if (form.pitch16_split && HostRuns(form.name, form.flags)) {
      EXPECT_TRUE(CheckMulti(form, source.plane.origin(), c, 177));
    }
}

TEST(MultiCandidateSadTest, ExtremeAndRepeatedCandidates) {
  KernelRandom random;
  SourceBlock source(random);
  // A difference of 255 everywhere gives the highest possible sum for each candidate, at most
  // 65280 for 16x16.
  source.plane.Fill(255);
  ReferencePlane reference(64, 16);
  reference.Fill(0);
  for (const MultiForm& form : kMultiForms) {
    if (!HostRuns(form.name, form.flags))
      continue;
    // Offset 0 splits nothing, 57 splits both 8-byte and 16-byte rows, and 49 splits only 16-byte
    // rows, so each path of a line-aware form meets the maximum.
    for (int offset : {0, 57, 49}) {
      const uint8_t* one = reference.AtLineOffset(offset);
      // The same address is passed for each candidate. The form must still give one full result
      // per position, without adding them together.
      const uint8_t* c[4] = {one, one, one, one};
      alignas(16) int32_t results[4] = {kCanary, kCanary, kCanary, kCanary};
      if (form.triple)
        form.triple(source.plane.origin(), one, one, one, 64, results);
      else
        form.quad(source.plane.origin(), one, one, one, one, 64, results);
      for (int i = 0; i < (form.triple ? 3 : 4); ++i) {
        EXPECT_EQ(results[i], 255 * form.width * form.height) << form.name;
      }
      // Repeats the call through the common checker, which also looks at the fourth entry and the
      // x87 state.
      ASSERT_TRUE(CheckMulti(form, source.plane.origin(), c, 64));
    }
  }
}

// Pins the boundaries that the line-aware tests rely on. An 8-byte row splits from offset 57, as
// 56 + 8 still ends on the line. A 16-byte row splits at 49 to 55 and at 57 to 63. Offsets 113 to
// 121 repeat this in the next line, showing that the rule depends on the address modulo 64.
TEST(MultiCandidateSadTest, LineSplitRules) {
  struct Case {
    int offset;
    bool splits8, splits16;
  };
  const Case cases[] = {{0, false, false},  {8, false, false},   {48, false, false}, {49, false, true},
                        {55, false, true},  {56, false, false},  {57, true, true},   {63, true, true},
                        {113, false, true}, {120, false, false}, {121, true, true}};
  for (const Case& c : cases) {
    // The address belongs to no buffer and must not be dereferenced; the rules have to work from
    // its value alone. 0x1000 is a multiple of 64, so the added offset is the position in the
    // line.
    const uint8_t* row = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(0x1000 + c.offset));
    EXPECT_EQ(SplitsLine8(row), c.splits8) << c.offset;
    EXPECT_EQ(SplitsLine16(row), c.splits16) << c.offset;
  }
}

TEST(MultiCandidateSadTest, LineAwareMmxFormsSplitOrHandOver) {
  if (!HostRuns("WelsSampleSadTriple8x16Cache64_mmx", CPU_FEATURE_MMXEX))
    return;
  KernelRandom random;
  SourceBlock source(random);
  // Looked up by name so that the table stays the only description of the form. If the row were
  // renamed, the assertion below would stop the test before the pointer is used.
  const MultiForm* triple = nullptr;
  for (const MultiForm& form : kMultiForms)
    if (strcmp(form.name, "WelsSampleSadTriple8x16Cache64_mmx") == 0)
      triple = &form;
  ASSERT_NE(triple, nullptr);
  ReferencePlane reference(64, 16);
  reference.FillRandom(random);
  // The boundary pair for 8-byte rows: a first candidate at 57 crosses the line and one at 56 just
  // fits. The other two start at 1 and 2 and never split at this pitch of 64.
  for (int first : {57, 56}) {
    const uint8_t* c[4] = {reference.AtLineOffset(first), reference.AtLineOffset(1), reference.AtLineOffset(2),
                           nullptr};
    EXPECT_TRUE(CheckMulti(*triple, source.plane.origin(), c, 64)) << first;
  }
  // The line-safe SAD at offset 60 with pitches that are not multiples of 8.
  for (int pitch : {61, 67, -45, 100}) {
    // With such pitches the split point moves from row to row, so it cannot be worked out once for
    // the block. From offset 60, pitch 61 puts the second row at 57, which splits at another byte,
    // while pitch 100 puts it at 32, which does not split.
    ReferencePlane odd(pitch, 16);
    odd.FillRandom(random);
    const uint8_t* candidate = odd.AtLineOffset(60);
    EXPECT_EQ(WelsSampleSad8x16Cache64_mmx(source.plane.origin(), 16, candidate, pitch),
              ModelSad(source.plane.origin(), 16, candidate, pitch, 8, 16))
        << pitch;
  }
}

// The table this processor's word fills gives the portable values in every
// entry, at the alignments the encoder keeps (16-byte rows, 16-pitch source).
TEST(BlockMetricsTest, HostTableGivesThePortableValues) {
  // Here the kernels are called through the table, as a caller would do it, so a form stored under
  // the wrong size or signature shows up even if the form itself is right.
  KernelRandom random;
  const SDistortionKernels portable = PortableList();
  SDistortionKernels host;
  WelsInitDistortionFuncs(&host, wels_test::HostFeatureWord());
  for (int round = 0; round < 300; ++round) {
    // Keeps the pitch a multiple of 16, as the aligned SADs and the Cache64 SSSE3 forms require.
    // The first block also starts on an aligned address, while the second may start anywhere.
    const int stride = 16 * random.Uniform(2, 5);
    GuardedPlane a(Shape(16, 16, 0, stride, 0)), b(Shape(16, 16, kLineMargin, stride, random.Uniform(0, 63)));
    GuardedPlane src(Shape(16, 16, 0, 16, 0));
    a.FillRandom(random);
    b.FillRandom(random);
    src.FillRandom(random);
    for (int i = 0; i < BLOCK_SIZE_ALL; ++i) {
      SCOPED_TRACE(testing::Message() << "size " << i);
      ASSERT_EQ(host.pfBlockSad[i](a.origin(), stride, b.origin(), stride),
                portable.pfBlockSad[i](a.origin(), stride, b.origin(), stride));
      ASSERT_EQ(host.pfBlockSatd[i](a.origin(), stride, b.origin(), stride),
                portable.pfBlockSatd[i](a.origin(), stride, b.origin(), stride));
      alignas(16) int32_t want[4], got[4];
      portable.pfBlockSadCross[i](a.origin(), stride, b.origin(), stride, want);
      host.pfBlockSadCross[i](a.origin(), stride, b.origin(), stride, got);
      ASSERT_EQ(memcmp(want, got, sizeof want), 0);
      // The candidates lie up to seven columns and one row away from the block, so the reference
      // needs its margin: the one at (7, -1) reaches column 22 and the row above.
      const uint8_t* c[4] = {b.origin(), b.At(1, 0), b.At(-3, 1), b.At(7, -1)};
      portable.pfBlockSadQuad[i](src.origin(), c[0], c[1], c[2], c[3], stride, want);
      host.pfBlockSadQuad[i](src.origin(), c[0], c[1], c[2], c[3], stride, got);
      ASSERT_EQ(memcmp(want, got, sizeof want), 0);
      portable.pfBlockSadTriple[i](src.origin(), c[0], c[1], c[2], stride, want);
      host.pfBlockSadTriple[i](src.origin(), c[0], c[1], c[2], stride, got);
      // Only three entries are compared, because some triples write a fourth and others do not.
      ASSERT_EQ(memcmp(want, got, 3 * sizeof(int32_t)), 0);
    }
    ASSERT_EQ(host.pfSatd16x16Hadamard8x8(a.origin(), stride, b.origin(), stride),
              portable.pfSatd16x16Hadamard8x8(a.origin(), stride, b.origin(), stride));
    // Zeroing both arrays gives entries that a kernel does not write the same value on both sides,
    // so whole arrays can be compared for sizes with fewer than 16 outputs.
    int32_t want[16] = {}, got[16] = {};
    portable.pfSadQuarters16x16(a.origin(), stride, b.origin(), stride, want);
    host.pfSadQuarters16x16(a.origin(), stride, b.origin(), stride, got);
    ASSERT_EQ(memcmp(want, got, 4 * sizeof(int32_t)), 0);
    // Only these sizes have per-4x4 SSD entries. The slots for the other sizes are null in the
    // table, so looping over all of them would call a null pointer.
    for (int i : {BLOCK_16x16, BLOCK_8x8, BLOCK_8x4, BLOCK_4x8}) {
      portable.pfBlockSsdPer4x4[i](a.origin(), stride, b.origin(), stride, want);
      host.pfBlockSsdPer4x4[i](a.origin(), stride, b.origin(), stride, got);
      ASSERT_EQ(memcmp(want, got, sizeof want), 0) << i;
    }
    ASSERT_TRUE(wels_test::LeftX87Clean("the host table"));
  }
}

// ---- The fill ladder.

TEST(BlockMetricsTest, FillLadderByFeatureWord) {
  // Each word contains the one before it, as real processors report their features. The cache line
  // bit is kept apart, because it changes the choice within a level instead of raising the level.
  constexpr uint32_t kMmx = CPU_FEATURE_MMX | CPU_FEATURE_MMXEX | CPU_FEATURE_SSE;
  constexpr uint32_t kSse2 = kMmx | CPU_FEATURE_SSE2;
  constexpr uint32_t kSse3 = kSse2 | CPU_FEATURE_SSE3;
  constexpr uint32_t kSsse3 = kSse3 | CPU_FEATURE_SSSE3;
  constexpr uint32_t kSse41 = kSsse3 | CPU_FEATURE_SSE41 | CPU_FEATURE_SSE42;
  constexpr uint32_t kAvx = kSse41 | CPU_FEATURE_AVX;
  constexpr uint32_t kAvx2 = kAvx | CPU_FEATURE_AVX2;
  constexpr uint32_t kLine = CPU_FEATURE_CACHE_LINE_64;
  // One feature word and the functions expected for it. The columns are samples of the table,
  // chosen where levels or the line bit make a difference.
  struct Case {
    uint32_t word;
    PSampleSadTripleFunc triple16, triple8, triple8x4;
    PSampleSadQuadFunc quad16x8, quad8x16;
    PSampleSadSatdCostFunc sad4x4, sad8x8, satd16, satd4x4, hadamard;
    PIntraCost4x4Func intra4;
    PIntraCost16x16Func intra16_satd, intra16_sad;
    PIntraCostChromaFunc chroma;
  };
  // A higher level does not replace everything. SSE3 alone still yields SSE2 triples, and its own
  // forms appear only with the line bit. With that bit, 8-wide multi-candidate SADs go back to MMX
  // Cache64 forms even under AVX2. The 16-wide ones use Cache64 forms at SSSE3 and SSE4.1, but AVX
  // and AVX2 use their ordinary forms. Intra costs stay null until a level provides one.
  const Case cases[] = {
      {0, WelsSampleSadTriple16x16_c, WelsSampleSadTriple8x8_c, WelsSampleSadTriple8x4_c, WelsSampleSadQuad16x8_c,
       WelsSampleSadQuad8x16_c, WelsSampleSad4x4_c, WelsSampleSad8x8_c, WelsSampleSatd16x16_c, WelsSampleSatd4x4_c,
       WelsSampleSatd16x16Hadamard8x8_c, nullptr, nullptr, nullptr, nullptr},
      {kMmx, WelsSampleSadTriple16x16_mmx, WelsSampleSadTriple8x8_mmx, WelsSampleSadTriple8x4_mmx,
       WelsSampleSadQuad16x8_mmx, WelsSampleSadQuad8x16_mmx, WelsSampleSad4x4_mmx, WelsSampleSad8x8_c,
       WelsSampleSatd16x16_c, WelsSampleSatd4x4_c, WelsSampleSatd16x16Hadamard8x8_c, nullptr, nullptr, nullptr,
       nullptr},
      {kMmx | kLine, WelsSampleSadTriple16x16_mmx, WelsSampleSadTriple8x8Cache64_mmx, WelsSampleSadTriple8x4_mmx,
       WelsSampleSadQuad16x8_mmx, WelsSampleSadQuad8x16Cache64_mmx, WelsSampleSad4x4_mmx, WelsSampleSad8x8_c,
       WelsSampleSatd16x16_c, WelsSampleSatd4x4_c, WelsSampleSatd16x16Hadamard8x8_c, nullptr, nullptr, nullptr,
       nullptr},
      {kSse2, WelsSampleSadTriple16x16_sse2, WelsSampleSadTriple8x8_sse2, WelsSampleSadTriple8x4_sse2,
       WelsSampleSadQuad16x8_sse2, WelsSampleSadQuad8x16_sse2, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_sse2, WelsSampleSatd4x4_sse2, WelsSampleSatd16x16Hadamard8x8_sse2, WelsIntraCost4x4Satd_sse2,
       nullptr, nullptr, nullptr},
      {kSse2 | kLine, WelsSampleSadTriple16x16_sse2, WelsSampleSadTriple8x8Cache64_mmx, WelsSampleSadTriple8x4_mmx,
       WelsSampleSadQuad16x8_sse2, WelsSampleSadQuad8x16Cache64_mmx, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_sse2, WelsSampleSatd4x4_sse2, WelsSampleSatd16x16Hadamard8x8_sse2, WelsIntraCost4x4Satd_sse2,
       nullptr, nullptr, nullptr},
      {kSse3, WelsSampleSadTriple16x16_sse2, WelsSampleSadTriple8x8_sse2, WelsSampleSadTriple8x4_sse2,
       WelsSampleSadQuad16x8_sse2, WelsSampleSadQuad8x16_sse2, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_sse2, WelsSampleSatd4x4_sse2, WelsSampleSatd16x16Hadamard8x8_sse2, WelsIntraCost4x4Satd_sse2,
       nullptr, nullptr, nullptr},
      {kSse3 | kLine, WelsSampleSadTriple16x16_sse3, WelsSampleSadTriple8x8Cache64_mmx, WelsSampleSadTriple8x4_mmx,
       WelsSampleSadQuad16x8_sse3, WelsSampleSadQuad8x16Cache64_mmx, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_sse2, WelsSampleSatd4x4_sse2, WelsSampleSatd16x16Hadamard8x8_sse2, WelsIntraCost4x4Satd_sse2,
       nullptr, nullptr, nullptr},
      {kSsse3, WelsSampleSadTriple16x16_ssse3, WelsSampleSadTriple8x8_sse2, WelsSampleSadTriple8x4_sse2,
       WelsSampleSadQuad16x8_ssse3, WelsSampleSadQuad8x16_sse2, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_sse2, WelsSampleSatd4x4_sse2, WelsSampleSatd16x16Hadamard8x8_sse2, WelsIntraCost4x4Satd_sse2,
       nullptr, WelsIntraCost16x16Sad_ssse3, nullptr},
      {kSsse3 | kLine, WelsSampleSadTriple16x16Cache64_ssse3, WelsSampleSadTriple8x8Cache64_mmx,
       WelsSampleSadTriple8x4_mmx, WelsSampleSadQuad16x8Cache64_ssse3, WelsSampleSadQuad8x16Cache64_mmx,
       WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2, WelsSampleSatd16x16_sse2, WelsSampleSatd4x4_sse2,
       WelsSampleSatd16x16Hadamard8x8_sse2, WelsIntraCost4x4Satd_sse2, nullptr, WelsIntraCost16x16Sad_ssse3, nullptr},
      {kSse41 | kLine, WelsSampleSadTriple16x16Cache64_ssse3, WelsSampleSadTriple8x8Cache64_mmx,
       WelsSampleSadTriple8x4_mmx, WelsSampleSadQuad16x8Cache64_ssse3, WelsSampleSadQuad8x16Cache64_mmx,
       WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2, WelsSampleSatd16x16_sse41, WelsSampleSatd4x4_sse41,
       WelsSampleSatd16x16Hadamard8x8_sse2, WelsIntraCost4x4Satd_sse2, WelsIntraCost16x16Satd_sse41,
       WelsIntraCost16x16Sad_ssse3, WelsIntraCostChromaSatd_sse41},
      {kAvx | kLine, WelsSampleSadTriple16x16_avx, WelsSampleSadTriple8x8Cache64_mmx, WelsSampleSadTriple8x4_mmx,
       WelsSampleSadQuad16x8_avx, WelsSampleSadQuad8x16Cache64_mmx, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_sse41, WelsSampleSatd4x4_sse41, WelsSampleSatd16x16Hadamard8x8_avx,
       WelsIntraCost4x4Satd_sse2, WelsIntraCost16x16Satd_sse41, WelsIntraCost16x16Sad_ssse3,
       WelsIntraCostChromaSatd_sse41},
      {kAvx2 | kLine, WelsSampleSadTriple16x16_avx2, WelsSampleSadTriple8x8Cache64_mmx, WelsSampleSadTriple8x4_mmx,
       WelsSampleSadQuad16x8_avx2, WelsSampleSadQuad8x16Cache64_mmx, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_avx2, WelsSampleSatd4x4_sse41, WelsSampleSatd16x16Hadamard8x8_avx, WelsIntraCost4x4Satd_sse2,
       WelsIntraCost16x16Satd_sse41, WelsIntraCost16x16Sad_ssse3, WelsIntraCostChromaSatd_sse41},
      {kAvx2, WelsSampleSadTriple16x16_avx2, WelsSampleSadTriple8x8_sse2, WelsSampleSadTriple8x4_sse2,
       WelsSampleSadQuad16x8_avx2, WelsSampleSadQuad8x16_sse2, WelsSampleSad4x4_mmx, WelsSampleSad8x8_sse2,
       WelsSampleSatd16x16_avx2, WelsSampleSatd4x4_sse41, WelsSampleSatd16x16Hadamard8x8_avx, WelsIntraCost4x4Satd_sse2,
       WelsIntraCost16x16Satd_sse41, WelsIntraCost16x16Sad_ssse3, WelsIntraCostChromaSatd_sse41},
  };
  for (const Case& c : cases) {
    // Whatever the block held before: the fill sets every entry.
    SDistortionKernels list;
    // Fills the table with non-null garbage, so a slot the fill skipped cannot pass for null in
    // the checks below.
    memset(&list, 0xff, sizeof list);
    WelsInitDistortionFuncs(&list, c.word);
    SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << c.word);
    EXPECT_EQ(list.pfBlockSadTriple[BLOCK_16x16], c.triple16);
    EXPECT_EQ(list.pfBlockSadTriple[BLOCK_8x8], c.triple8);
    EXPECT_EQ(list.pfBlockSadTriple[BLOCK_8x4], c.triple8x4);
    EXPECT_EQ(list.pfBlockSadQuad[BLOCK_16x8], c.quad16x8);
    EXPECT_EQ(list.pfBlockSadQuad[BLOCK_8x16], c.quad8x16);
    EXPECT_EQ(list.pfBlockSad[BLOCK_4x4], c.sad4x4);
    EXPECT_EQ(list.pfBlockSad[BLOCK_8x8], c.sad8x8);
    EXPECT_EQ(list.pfBlockSatd[BLOCK_16x16], c.satd16);
    EXPECT_EQ(list.pfBlockSatd[BLOCK_4x4], c.satd4x4);
    EXPECT_EQ(list.pfSatd16x16Hadamard8x8, c.hadamard);
    EXPECT_EQ(list.pfIntraCost4x4Satd, c.intra4);
    EXPECT_EQ(list.pfIntraCost16x16Satd, c.intra16_satd);
    EXPECT_EQ(list.pfIntraCost16x16Sad, c.intra16_sad);
    EXPECT_EQ(list.pfIntraCostChromaSatd, c.chroma);
    // No level supplies this cost, so the slot is null for each word tested and a caller must
    // check it before use.
    EXPECT_EQ(list.pfIntraCostChromaSad, nullptr);
    // Sizes no SIMD form serves, and the entries that stay null.
    EXPECT_EQ(list.pfBlockSad[BLOCK_8x4], WelsSampleSad8x4_c);
    EXPECT_EQ(list.pfBlockSatd[BLOCK_4x8], WelsSampleSatd4x8_c);
    EXPECT_EQ(list.pfBlockSadCross[BLOCK_8x4], WelsSampleSadCross8x4_c);
    // Testing for a nonzero word is enough here, because each nonzero case includes the MMX bits.
    // A case with only the line bit would need a different condition.
    EXPECT_EQ(list.pfBlockSadTriple[BLOCK_4x4], c.word ? WelsSampleSadTriple4x4_mmx : WelsSampleSadTriple4x4_c);
    const bool sse2 = (c.word & CPU_FEATURE_SSE2) != 0;
    EXPECT_EQ(list.pfBlockSsd4x4, sse2 ? WelsSampleSsd4x4_sse2 : WelsSampleSsd4x4_c);
    EXPECT_EQ(list.pfBlockSsdPer4x4[BLOCK_16x16],
              sse2 ? WelsSampleSsd4x4Blocks16x16_sse2 : WelsSampleSsd4x4Blocks16x16_c);
    EXPECT_EQ(list.pfBlockSsdPer4x4[BLOCK_8x8], sse2 ? WelsSampleSsd4x4Blocks8x8_sse2 : WelsSampleSsd4x4Blocks8x8_c);
    EXPECT_EQ(list.pfBlockSsdPer4x4[BLOCK_4x8], sse2 ? WelsSampleSsd4x4Blocks4x8_sse2 : WelsSampleSsd4x4Blocks4x8_c);
    // A 4x4 has a single result and is served by pfBlockSsd4x4, and the two rectangular 16-sample
    // sizes have no per-4x4 form. Callers must not index these slots.
    EXPECT_EQ(list.pfBlockSsdPer4x4[BLOCK_16x8], nullptr);
    EXPECT_EQ(list.pfBlockSsdPer4x4[BLOCK_8x16], nullptr);
    EXPECT_EQ(list.pfBlockSsdPer4x4[BLOCK_4x4], nullptr);
    // These slots must be written with null as well, since the memory held 0xff bytes before the
    // fill.
    for (auto slot : list.pfNeverFilled) EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(list.pfBlockSsdPer4x4[BLOCK_8x4],
              (c.word & CPU_FEATURE_SSE2) ? WelsSampleSsd4x4Blocks8x4_sse2 : WelsSampleSsd4x4Blocks8x4_c);
    EXPECT_EQ(list.pfBlockSadCross[BLOCK_16x16],
              (c.word & CPU_FEATURE_SSE2) ? WelsSampleSadCross16x16_sse2 : WelsSampleSadCross16x16_c);
  }
}

}  // namespace
}  // namespace wels
