/*
 * Tests the portable and SIMD block copies and the two functions that fill the copy tables. The
 * first test drives a table of forms over strides and source misalignments, checking the copied
 * block, its surroundings and the x87 state. The other two compare table slots with the expected
 * function pointers for chosen CPU flags and concealment methods, without calling the kernels.
 */
#include "codec/common/block_copy.h"

#include <string>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;

// One copy function with its block size and the conditions under which it may be called.
struct CopyForm {
  const char* name;
  // CPU features the form needs, 0 for portable code; HostRuns gets them to decide whether the
  // form is run here.
  uint32_t flags;
  PBlockCopyFunc fn;
  int width, height;
  bool aligned_src, aligned_dst;  // the form's alignment bounds
};

// A new form needs a row here to be covered by the copy test. Only the three SSE2 forms bound the
// destination, and only the first of them the source.
const CopyForm kForms[] = {
    {"WelsBlockCopy16x16_c", 0, WelsBlockCopy16x16_c, 16, 16, false, false},
    {"WelsBlockCopy16x8_c", 0, WelsBlockCopy16x8_c, 16, 8, false, false},
    {"WelsBlockCopy8x16_c", 0, WelsBlockCopy8x16_c, 8, 16, false, false},
    {"WelsBlockCopy8x8_c", 0, WelsBlockCopy8x8_c, 8, 8, false, false},
    {"WelsBlockCopy8x4_c", 0, WelsBlockCopy8x4_c, 8, 4, false, false},
    {"WelsBlockCopy4x8_c", 0, WelsBlockCopy4x8_c, 4, 8, false, false},
    {"WelsBlockCopy4x4_c", 0, WelsBlockCopy4x4_c, 4, 4, false, false},
    {"WelsBlockCopy8x16_mmx", CPU_FEATURE_MMXEX, WelsBlockCopy8x16_mmx, 8, 16, false, false},
    {"WelsBlockCopy8x8_mmx", CPU_FEATURE_MMXEX, WelsBlockCopy8x8_mmx, 8, 8, false, false},
    {"WelsBlockCopy16x16_sse2", CPU_FEATURE_SSE2, WelsBlockCopy16x16_sse2, 16, 16, true, true},
    {"WelsBlockCopy16x16AnySrc_sse2", CPU_FEATURE_SSE2, WelsBlockCopy16x16AnySrc_sse2, 16, 16, false, true},
    {"WelsBlockCopy16x8AnySrc_sse2", CPU_FEATURE_SSE2, WelsBlockCopy16x8AnySrc_sse2, 16, 8, false, true},
};

TEST(BlockCopyTest, EveryFormCopiesExactlyItsBlockAtAnyStride) {
  // Strides (destination, source): equal, unequal, negative (bottom-up),
  // odd; the aligned forms get the multiples of 16 only.
  const std::pair<int, int> strides[] = {{32, 32}, {48, 16}, {-32, 64}, {-48, -16}, {21, 37}, {-19, 23}};
  KernelRandom random;
  for (const CopyForm& f : kForms) {
    // A form this machine cannot run is skipped, not failed.
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    for (auto [dst_stride, src_stride] : strides) {
      // Drops the pairs 21/37 and -19/23 for the SSE2 forms, whose aligned stores need every
      // destination row on a multiple of 16.
      if (f.aligned_dst && dst_stride % 16 != 0)
        continue;
      // An unbounded form runs 18 times, six stride pairs by three offsets; the AnySrc forms 12
      // times; the fully aligned form 4 times.
      for (size_t misalign : {size_t{0}, size_t{1}, size_t{7}}) {
        if (f.aligned_src && (src_stride % 16 != 0 || misalign != 0))
          continue;
        SCOPED_TRACE(std::string(f.name) + " strides " + std::to_string(dst_stride) + "/" +
                     std::to_string(src_stride) + " source misaligned by " + std::to_string(misalign));
        GuardedPlane src({f.width, f.height, 0, src_stride, 16, misalign});
        src.FillRandom(random);
        // Eight canary samples around the block: the stride grows by 16.
        GuardedPlane dst({f.width, f.height, 8, dst_stride > 0 ? dst_stride + 16 : dst_stride - 16, 16, 0});
        // Random contents make a stray write outside the block likely to change a byte.
        dst.FillRandom(random);
        // Taken after the fill and before the call, as the reference for the samples that must
        // stay as they were.
        const std::vector<uint8_t> before = dst.Snapshot();
        f.fn(dst.origin(), dst.stride(), src.origin(), src.stride());
        EXPECT_TRUE(wels_test::LeftX87Clean(f.name));
        EXPECT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, f.width, f.height}));
        // ASSERT leaves the whole test at the first wrong sample, so later forms are not run after
        // a mismatch.
        for (int y = 0; y < f.height; ++y)
          for (int x = 0; x < f.width; ++x)
            ASSERT_EQ(*dst.At(x, y), *src.At(x, y)) << "(" << x << ", " << y << ")";
      }
    }
  }
}

// Covers no flags, each flag alone and both together. The last case adds AVX2, which must change
// nothing.
TEST(BlockCopyTest, FillRuleStoresMmxThenSse2Forms) {
  struct Case {
    uint32_t word;
    PBlockCopyFunc c16x16, c16x16any, c8x8, c16x8any, c8x16;
  };
  const Case cases[] = {
      {0, WelsBlockCopy16x16_c, WelsBlockCopy16x16_c, WelsBlockCopy8x8_c, WelsBlockCopy16x8_c, WelsBlockCopy8x16_c},
      {CPU_FEATURE_MMXEX, WelsBlockCopy16x16_c, WelsBlockCopy16x16_c, WelsBlockCopy8x8_mmx, WelsBlockCopy16x8_c,
       WelsBlockCopy8x16_mmx},
      {CPU_FEATURE_SSE2, WelsBlockCopy16x16_sse2, WelsBlockCopy16x16AnySrc_sse2, WelsBlockCopy8x8_c,
       WelsBlockCopy16x8AnySrc_sse2, WelsBlockCopy8x16_c},
      {CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2 | CPU_FEATURE_AVX2, WelsBlockCopy16x16_sse2,
       WelsBlockCopy16x16AnySrc_sse2, WelsBlockCopy8x8_mmx, WelsBlockCopy16x8AnySrc_sse2, WelsBlockCopy8x16_mmx},
  };
  for (const Case& c : cases) {
    // Left uninitialised, so the fill function itself has to store each slot checked below.
    SBlockCopyKernels k;
    WelsInitBlockCopyFuncs(&k, c.word);
    EXPECT_EQ(k.pfBlockCopy16x16, c.c16x16);
    EXPECT_EQ(k.pfBlockCopy16x16AnySrc, c.c16x16any);
    EXPECT_EQ(k.pfBlockCopy8x8, c.c8x8);
    EXPECT_EQ(k.pfBlockCopy16x8AnySrc, c.c16x8any);
    EXPECT_EQ(k.pfBlockCopy8x16, c.c8x16);
    // These three are the same in each case, so they have no column in the table.
    EXPECT_EQ(k.pfBlockCopy4x4, WelsBlockCopy4x4_c);
    EXPECT_EQ(k.pfBlockCopy8x4, WelsBlockCopy8x4_c);
    EXPECT_EQ(k.pfBlockCopy4x8, WelsBlockCopy4x8_c);
  }
}

// Runs with both flags set, so a filled slot must hold its SIMD form and an unfilled one must be
// null.
TEST(BlockCopyTest, ConcealmentCopiesAreFilledOnlyForTheCopyingMethods) {
  const uint32_t word = CPU_FEATURE_MMXEX | CPU_FEATURE_SSE2;
  // Goes from 0 to 8 to include the values just outside the copying range 4 to 7, and 3 between 2
  // and 4.
  for (int method = 0; method <= 8; ++method) {
    SCOPED_TRACE(method);
    SConcealmentCopyKernels k;
    WelsInitConcealmentCopyFuncs(&k, word, method);
    const bool copies = method == 2 || (method >= 4 && method <= 7);
    EXPECT_EQ(k.pfBlockCopy16x16, copies ? WelsBlockCopy16x16_sse2 : nullptr);
    EXPECT_EQ(k.pfBlockCopy8x8, copies ? WelsBlockCopy8x8_mmx : nullptr);
  }
  // With no flags, a copying method must still get usable portable copies.
  SConcealmentCopyKernels portable;
  WelsInitConcealmentCopyFuncs(&portable, 0, 2);
  EXPECT_EQ(portable.pfBlockCopy16x16, WelsBlockCopy16x16_c);
  EXPECT_EQ(portable.pfBlockCopy8x8, WelsBlockCopy8x8_c);
}

}  // namespace
}  // namespace wels
