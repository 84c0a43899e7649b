/*
 * Tests the harness itself by feeding it copies with known defects and expecting each to be
 * reported. Most cases go through one helper, which runs the correct copy and a candidate on
 * identical planes and returns the write comparison and the x87 verdict separately. The remaining
 * tests check the plane's layout directly: alignment, guard page and coordinates, for rows running
 * down and up in memory.
 */
#include "codec/test_support/kernel_check.h"

#include <string.h>

#include "gtest/gtest.h"

namespace wels_test {
namespace {

// An 8x8 copy in three versions: right, one with a wrong sample, one that
// writes a ninth column.
void Copy8x8(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  for (int y = 0; y < 8; ++y)
    memcpy(dst + y * dst_stride, src + y * src_stride, 8);
}
void WrongCopy8x8(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  Copy8x8(dst, dst_stride, src, src_stride);
  // Flipping a bit guarantees a difference at x = 5, y = 3, whatever the source holds.
  dst[3 * dst_stride + 5] ^= 1;
}
void OverwritingCopy8x8(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  for (int y = 0; y < 8; ++y)
    memcpy(dst + y * dst_stride, src + y * src_stride, 9);
}
void DirtyMmxCopy8x8(uint8_t* dst, int32_t dst_stride, const uint8_t* src, int32_t src_stride) {
  Copy8x8(dst, dst_stride, src, src_stride);
  // Touching an MMX register marks the x87 registers as in use, and no EMMS follows, though the
  // samples copied are right.
  __asm__ volatile("pxor %%mm0, %%mm0" ::: "mm0");
}

using CopyFn = void (*)(uint8_t*, int32_t, const uint8_t*, int32_t);

struct Outcome {
  testing::AssertionResult writes;
  testing::AssertionResult x87;
};

Outcome Check(CopyFn candidate, int dst_stride, const std::vector<Rect>& tolerated = {}) {
  KernelRandom random;
  GuardedPlane src({8, 8, 4, -40});
  src.FillRandom(random);
  GuardedPlane want({8, 8, 4, dst_stride});
  want.FillRandom(random);
  GuardedPlane got({8, 8, 4, dst_stride});
  // Equal starting contents make any later difference the work of one of the two copies.
  got.CopyFrom(want);
  Copy8x8(want.origin(), want.stride(), src.origin(), src.stride());
  candidate(got.origin(), got.stride(), src.origin(), src.stride());
  // Taken straight after the candidate, before the comparison runs; it also clears a dirty state.
  testing::AssertionResult x87 = LeftX87Clean("candidate");
  return {SameWrites(want, got, tolerated), x87};
}

TEST(KernelCheckTest, AcceptsAFormEqualToThePortableOne) {
  // A stride of 16 is exactly the block plus its margins; 19 and 64 leave padding between rows.
  for (int stride : {16, -16, 19, 64}) {
    const Outcome o = Check(Copy8x8, stride);
    EXPECT_TRUE(o.writes) << o.writes.message();
    EXPECT_TRUE(o.x87) << o.x87.message();
  }
}

TEST(KernelCheckTest, CatchesAWrongSample) {
  const Outcome o = Check(WrongCopy8x8, -21);
  EXPECT_FALSE(o.writes);
  EXPECT_NE(std::string(o.writes.message()).find("(5, 3)"), std::string::npos) << o.writes.message();
}

TEST(KernelCheckTest, CatchesAnOverWriterUnlessItsExtraWritesArePermitted) {
  const Outcome o = Check(OverwritingCopy8x8, 24);
  EXPECT_FALSE(o.writes);
  // Only x is fixed, since a copied ninth byte may happen to equal what was already there in some
  // rows.
  EXPECT_NE(std::string(o.writes.message()).find("(8, "), std::string::npos) << o.writes.message();
  const Outcome permitted = Check(OverwritingCopy8x8, 24, {{8, 0, 1, 8}});
  EXPECT_TRUE(permitted.writes) << permitted.writes.message();
}

TEST(KernelCheckTest, CatchesADirtyMmxState) {
  const Outcome o = Check(DirtyMmxCopy8x8, 16);
  EXPECT_TRUE(o.writes);
  EXPECT_FALSE(o.x87);
  EXPECT_TRUE(X87StateClean()) << "the check clears the state it reports";
}

TEST(KernelCheckTest, GuardPageFollowsTheLastRowAndOriginHasItsAlignment) {
  for (int stride : {48, -48}) {
    GuardedPlane plane({16, 4, 8, stride, 16, 3});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(plane.origin()) % 16, 3u);
    // The highest byte of the block's margin lies at most alignment bytes
    // below the guard page: a read 16 bytes beyond it faults.
    const uint8_t* last = stride > 0 ? plane.At(16 + 7, 4 + 7) : plane.At(16 + 7, -8);
    // The plane was shifted down by at most 15 bytes to align it, so last[17] lies 1 to 16 bytes
    // into the guard page. The volatile variable keeps the read from being dropped.
    EXPECT_DEATH_IF_SUPPORTED({ volatile uint8_t v = last[17]; (void)v; }, "");
  }
}

TEST(KernelCheckTest, LocatesBytesInBlockCoordinates) {
  for (int stride : {40, -40}) {
    GuardedPlane plane({8, 8, 4, stride});
    const std::vector<uint8_t> before = plane.Snapshot();
    *plane.At(-3, 9) ^= 0xff;
    // The changed byte is in the margin, outside the 8x8 block, so it must be reported.
    const testing::AssertionResult r = UntouchedOutside(plane, before, {0, 0, 8, 8});
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("(-3, 9)"), std::string::npos) << r.message();
    // This rectangle spans x from -4 to 3 and y from 0 to 11, which takes in (-3, 9).
    EXPECT_TRUE(UntouchedOutside(plane, before, {-4, 0, 8, 12}));
  }
}

}  // namespace
}  // namespace wels_test
