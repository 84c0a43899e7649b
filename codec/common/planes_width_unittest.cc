/*
 * Runs the average and copy kernels through their tables on random planes and compares every
 * written byte with a scalar reference. Each run also compares the destination with a snapshot
 * taken beforehand, so a write outside the expected rectangle fails even if the block itself is
 * right. That rectangle is part of the contract: some kernels write wider rows or one row more,
 * and the tests pin down exactly which. Tables whose CPU features the host lacks are skipped.
 */
#include "codec/common/planes_width.h"

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;

// Pairs a kernel table with the CPU feature it needs and the bytes each entry really writes, which
// can exceed the nominal width.
struct AverageTable {
  const char* name;
  uint32_t flags;
  const PPlanesAverageFunc* kernels;
  int written[kPlanesAverageWidths];  // bytes a row, by width / 4
};

// Entries above 4 * index mark a wider kernel standing in: 16 bytes for width 12, and 32 for width
// 20 with AVX2. Pointing a table at another kernel means updating its row here.
const AverageTable kAverageTables[] = {
    {"g_kpfPlanesAverageMmxext", CPU_FEATURE_MMXEX, g_kpfPlanesAverageMmxext, {0, 4, 8, 12, 16, 20}},
    {"g_kpfPlanesAverageSse2", CPU_FEATURE_SSE2, g_kpfPlanesAverageSse2, {0, 4, 8, 16, 16, 20}},
    {"g_kpfPlanesAverageLine64", CPU_FEATURE_SSSE3, g_kpfPlanesAverageLine64, {0, 4, 8, 16, 16, 20}},
    {"g_kpfPlanesAverageAvx2", CPU_FEATURE_AVX2, g_kpfPlanesAverageAvx2, {0, 4, 8, 16, 16, 32}},
};

// Two sources at the encoder's layout: the same alignment, a stride that is
// a multiple of 16, the second at most one column right of the first.
struct Sources {
  Sources(KernelRandom& random, size_t misalignment, int shift)
      : a({48, 20, 16, 96, 64, misalignment}), b({48, 20, 16, 96, 64, misalignment}), shift(shift) {
    // Both planes draw from the same generator one after the other, so their contents differ and a
    // kernel that read one source twice would be caught.
    a.FillRandom(random);
    b.FillRandom(random);
  }
  const uint8_t* first() const { return a.origin(); }
  // The shift moves only the pointer, so Average() must look up the second plane at x + shift to
  // match what the kernel sees.
  const uint8_t* second() const { return b.origin() + shift; }
  // One stride serves both planes, which are built with the same layout; the kernels accept only a
  // single source stride.
  int stride() const { return a.stride(); }
  // Computed in int, so 255 + 255 + 1 = 511 does not wrap and halves to 255.
  int Average(int x, int y) const { return (*a.At(x, y) + *b.At(x + shift, y) + 1) >> 1; }
  GuardedPlane a, b;
  int shift;
};

TEST(PlanesWidthTest, EveryAverageKernelRoundsUpOverItsListedRowsAndColumns) {
  KernelRandom random;
  for (const AverageTable& t : kAverageTables) {
    if (!wels_test::HostRuns(t.name, t.flags))
      continue;
    for (int index = 1; index < kPlanesAverageWidths; ++index) {
      for (int height : {1, 4, 8, 9, 16, 17}) {
        for (size_t misalignment : {0, 1, 7, 15, 30, 44, 60}) {
          for (int shift : {0, 1}) {
            SCOPED_TRACE(std::string(t.name) + " width " + std::to_string(4 * index) + " height " +
                         std::to_string(height) + " misalignment " + std::to_string(misalignment) + " shift " +
                         std::to_string(shift));
            Sources s(random, misalignment, shift);
            GuardedPlane dst({32, 18, 8, 64, 32, 0});
            dst.FillRandom(random);
            const std::vector<uint8_t> before = dst.Snapshot();
            t.kernels[index](dst.origin(), dst.stride(), s.first(), s.stride(), s.second(), height);
            ASSERT_TRUE(wels_test::LeftX87Clean(t.name));
            // Paired rows, but for the 64-byte-line kernels on their own
            // path: the 16-wide one always, the 8- and 20-wide ones where the
            // first source's row crosses its line (from offset 56 or 41).
            const size_t line = misalignment % 64;
            // Mirrors the kernels' test that both sources are 8-byte aligned. Among the
            // misalignments used, only 0 with shift 0 satisfies it.
            const bool both8 = misalignment % 8 == 0 && shift == 0;
            // The conditions repeat the dispatch in the line kernels and must change along with
            // it. Misalignment 44 sends width 20 down its own path but leaves width 8 on the
            // paired one; 60 sends both down their own.
            bool own_path = false;
            if (t.kernels == g_kpfPlanesAverageLine64)
              own_path = index == 3 || index == 4 || (index == 2 && line >= 56 && !both8) ||
                         (index == 5 && line > 40 && !both8);
            // A paired kernel turns height 9 into 10 rows, while a line kernel on its own path
            // stops at 9.
            const int rows = own_path ? height : height + (height & 1);
            ASSERT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, t.written[index], rows}));
            // Covers the surplus columns and the surplus row too: they must hold true averages,
            // not leftovers.
            for (int y = 0; y < rows; ++y)
              for (int x = 0; x < t.written[index]; ++x)
                ASSERT_EQ(*dst.At(x, y), s.Average(x, y)) << "(" << x << ", " << y << ")";
          }
        }
      }
    }
  }
}

TEST(PlanesWidthTest, AveragesRoundTiesUp) {
  // The pairs 0, 1 and 10, 11 tell rounding from truncation: rounding up gives 1 and 11,
  // truncating 0 and 10. The pair 255, 255 catches a sum that wraps in 8 bits.
  const uint8_t first[16] = {0, 255, 10, 11, 0, 255, 10, 11, 0, 255, 10, 11, 0, 255, 10, 11};
  const uint8_t second[16] = {1, 255, 11, 11, 1, 255, 11, 11, 1, 255, 11, 11, 1, 255, 11, 11};
  for (const AverageTable& t : kAverageTables) {
    if (!wels_test::HostRuns(t.name, t.flags))
      continue;
    // Aligned to 64, so the 8-wide line kernel sees offset 0 and hands over to the paired one.
    alignas(64) uint8_t src_a[4 * 64], src_b[4 * 64], dst[4 * 16];
    for (int y = 0; y < 4; ++y) {
      std::copy(first, first + 16, src_a + 64 * y);
      std::copy(second, second + 16, src_b + 64 * y);
    }
    t.kernels[2](dst, 16, src_a, 64, src_b, 4);
    for (int y = 0; y < 4; ++y)
      EXPECT_EQ(std::vector<int>(dst + 16 * y, dst + 16 * y + 8), (std::vector<int>{1, 255, 11, 11, 1, 255, 11, 11}))
          << t.name;
  }
}

// The 8-wide line kernel: from offset 60 of a line it reads aligned words and
// writes exactly `height` rows; from 30 it hands over to the paired kernel.
TEST(PlanesWidthTest, LineKernelsTakeTheirOwnPathOnlyAcrossALine) {
  if (!wels_test::HostRuns("WelsPlanesAverageW8Line64_mmxext", CPU_FEATURE_MMXEX))
    return;
  KernelRandom random;
  // Height is 5, so 5 rows show the kernel's own path and 6 the paired one. Offset 56 is 8-byte
  // aligned, but the second source at shift 3 is not, which keeps it on the aligned words.
  for (auto [offset, rows] : {std::pair<size_t, int>{60, 5}, {30, 6}, {57, 5}, {56, 5}, {40, 6}}) {
    Sources s(random, offset, 3);  // second misaligned against the first
    GuardedPlane dst({32, 18, 8, 64, 32, 0});
    dst.FillRandom(random);
    const std::vector<uint8_t> before = dst.Snapshot();
    WelsPlanesAverageW8Line64_mmxext(dst.origin(), dst.stride(), s.first(), s.stride(), s.second(), 5);
    EXPECT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, 8, rows})) << offset;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(*dst.At(x, y), s.Average(x, y)) << offset << " (" << x << ", " << y << ")";
  }
  // Brackets the width-20 limit: offset 40 is still handed to the paired kernel and writes 6 rows,
  // while 44 and 63 write 5.
  for (auto [offset, rows] : {std::pair<size_t, int>{44, 5}, {40, 6}, {63, 5}}) {
    Sources s(random, offset, 1);
    GuardedPlane dst({32, 18, 8, 64, 32, 0});
    dst.FillRandom(random);
    const std::vector<uint8_t> before = dst.Snapshot();
    WelsPlanesAverageW20Line64_sse2(dst.origin(), dst.stride(), s.first(), s.stride(), s.second(), 5);
    EXPECT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, 20, rows})) << offset;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 20; ++x)
        ASSERT_EQ(*dst.At(x, y), s.Average(x, y)) << offset << " (" << x << ", " << y << ")";
  }
}

// Needs no list of written widths, because every copy entry writes exactly 4 * index bytes a row.
struct CopyTable {
  const char* name;
  uint32_t flags;
  const PPlanesCopyFunc* kernels;
};

// Every width the block form meets, 12 and 20 included, copies exactly its
// width and `height` rows (a 4-wide copy of 16 rows too).
TEST(PlanesWidthTest, CopiesWriteTheirWidthAndHeightOnly) {
  const CopyTable tables[] = {{"g_kpfPlanesCopyMmx", CPU_FEATURE_MMX, g_kpfPlanesCopyMmx},
                              {"g_kpfPlanesCopySse2", CPU_FEATURE_SSE2, g_kpfPlanesCopySse2}};
  KernelRandom random;
  for (const CopyTable& t : tables) {
    if (!wels_test::HostRuns(t.name, t.flags))
      continue;
    for (int index = 1; index < kPlanesCopyWidths; ++index) {
      // The odd heights 1, 5 and 17 would expose a copy that worked in pairs of rows.
      for (int height : {1, 4, 5, 8, 16, 17}) {
        SCOPED_TRACE(std::string(t.name) + " width " + std::to_string(4 * index) + " height " +
                     std::to_string(height));
        GuardedPlane src({20, 17, 0, 37, 16, 5});
        src.FillRandom(random);
        GuardedPlane dst({32, 18, 8, 64, 32, 0});
        dst.FillRandom(random);
        // Taken after the random fill and before the call, so any changed byte outside the block
        // is the kernel's doing.
        const std::vector<uint8_t> before = dst.Snapshot();
        t.kernels[index](dst.origin(), dst.stride(), src.origin(), src.stride(), height);
        ASSERT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, 4 * index, height}));
        for (int y = 0; y < height; ++y)
          for (int x = 0; x < 4 * index; ++x)
            ASSERT_EQ(*dst.At(x, y), *src.At(x, y));
      }
    }
  }
}

}  // namespace
}  // namespace wels
