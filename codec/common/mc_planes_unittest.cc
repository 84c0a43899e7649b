/*
 * Checks the half-sample planes and the quarter-sample blocks built from them, with the portable C
 * forms as reference. The portable plane filter is first held against the block kernels, and then
 * serves as the expected value for each SIMD plane form, including the columns written beyond the
 * asked width. The quarter-sample forms are compared with direct luma interpolation, and their
 * returned pointers and strides are checked. Forms are listed in tables and skipped when HostRuns
 * refuses their CPU flags, so a run covers only what the host can execute. The last tests pin the
 * operand tables and the choice of form by CPU flags.
 */
#include "codec/common/mc_planes.h"

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/common/mc.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;

// A picture with a border and its three half-sample planes over the whole
// bordered area but the filter's reach; plane pointers address sample (0, 0).
class Planes {
 public:
  // The sizes give planes of 64 x 64 samples, with sample (0, 0) at 16 * 64 + 16 = 1040 in each.
  static constexpr int kSize = 32;
  static constexpr int kBorder = 16;
  static constexpr int kStride = kSize + 2 * kBorder;  // a multiple of 16
  static constexpr int kRows = kSize + 2 * kBorder;

  // One allocation holds the picture and then its three planes, 4096 samples each; Fill writes the
  // first only, so the others stay zero until Compute runs.
  Planes() : data_(4 * kRows * kStride) {}

  void Fill(KernelRandom& random) { random.FillSamples(data_.data(), static_cast<size_t>(kRows) * kStride); }
  void Fill(uint8_t value) { std::fill(data_.begin(), data_.begin() + kRows * kStride, value); }

  // The region -12 .. kSize + 12 on both axes, inside the filter's reach.
  void Compute(PLumaHalfPlanesFunc form) {
    // The portable form needs width + 5 sums, here 56 + 5 = 61 of the 128 entries.
    int16_t scratch[kStride + 64];
    // With six taps reaching 2 samples back and 3 ahead, the 56 rows and columns from -12 to 43
    // read samples -14 to 46, inside the border's -16 to 47.
    const intptr_t start = -12 * kStride - 12;
    form(plane(1) + start, plane(2) + start, plane(3) + start, plane(0) + start, kStride, kSize + 24, kSize + 24,
         scratch);
  }

  // Index 0 is the picture, 1 the horizontal, 2 the vertical and 3 the centre half samples, the
  // order the quarter-sample functions expect.
  uint8_t* plane(int i) { return data_.data() + i * kRows * kStride + kBorder * kStride + kBorder; }
  // The returned array is a member, so it lives no longer than this object.
  const uint8_t* const* pointers() {
    for (int i = 0; i < 4; ++i)
      pointers_[i] = plane(i);
    return pointers_;
  }

 private:
  std::vector<uint8_t> data_;
  const uint8_t* pointers_[4];
};

using BlockForm = wels_test::KernelForm<PQuarterBlockFromPlanesFunc>;
using RefForm = wels_test::KernelForm<PQuarterRefFromPlanesFunc>;

// The order matters: the fill rule test picks entries of this list and of kRefForms by one shared
// index, so both must stay in step.
const BlockForm kBlockForms[] = {
    {"WelsQuarterBlockFromPlanes_c", 0, WelsQuarterBlockFromPlanes_c},
    {"WelsQuarterBlockFromPlanes_mmxext", CPU_FEATURE_MMXEX, WelsQuarterBlockFromPlanes_mmxext},
    {"WelsQuarterBlockFromPlanes_sse2", CPU_FEATURE_SSE2, WelsQuarterBlockFromPlanes_sse2},
    {"WelsQuarterBlockFromPlanes_ssse3", CPU_FEATURE_SSSE3, WelsQuarterBlockFromPlanes_ssse3},
    {"WelsQuarterBlockFromPlanes_avx2", CPU_FEATURE_AVX2, WelsQuarterBlockFromPlanes_avx2},
};
const RefForm kRefForms[] = {
    {"WelsQuarterRefFromPlanes_c", 0, WelsQuarterRefFromPlanes_c},
    {"WelsQuarterRefFromPlanes_mmxext", CPU_FEATURE_MMXEX, WelsQuarterRefFromPlanes_mmxext},
    {"WelsQuarterRefFromPlanes_sse2", CPU_FEATURE_SSE2, WelsQuarterRefFromPlanes_sse2},
    {"WelsQuarterRefFromPlanes_ssse3", CPU_FEATURE_SSSE3, WelsQuarterRefFromPlanes_ssse3},
    {"WelsQuarterRefFromPlanes_avx2", CPU_FEATURE_AVX2, WelsQuarterRefFromPlanes_avx2},
};

// Width and height of the blocks compared with direct interpolation; the widths 12 and 20 of the
// search have their own test.
const std::pair<int, int> kPartitions[] = {{16, 16}, {16, 8}, {8, 16}, {8, 8}, {8, 4}, {4, 8}, {4, 4}};

TEST(HalfPlanesTest, PlanesHoldTheBlockKernelsHalfSamples) {
  KernelRandom random;
  Planes p;
  p.Fill(random);
  p.Compute(WelsLumaHalfPlanes_c);
  const int n = Planes::kSize;
  std::vector<uint8_t> want(n * n);
  // Kernel i is compared with plane i + 1, so the order has to be horizontal, vertical, centre.
  const PLumaHalfFunc kernels[3] = {WelsLumaHalfHor_c, WelsLumaHalfVer_c, WelsLumaHalfCentre_c};
  for (int i = 0; i < 3; ++i) {
    // Centre rows are at most 17 wide: two halves.
    for (int x = 0; x < n; x += 16)
      kernels[i](p.plane(0) + x - 8 * Planes::kStride - 8, Planes::kStride, want.data() + x, n, 16, n);
    // The compared square starts at (-8, -8) and ends at (23, 23), well inside the region Compute
    // fills, so negative coordinates are covered too.
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        ASSERT_EQ(p.plane(i + 1)[(y - 8) * Planes::kStride + x - 8], want[y * n + x])
            << "plane " << i + 1 << " (" << x - 8 << ", " << y - 8 << ")";
  }
}

TEST(HalfPlanesTest, WritesExactlyItsRegionAndTheVerticalPlanesFiveExtraColumns) {
  KernelRandom random;
  for (auto [w, h] : {std::pair<int, int>{1, 1}, {5, 3}, {20, 7}}) {
    // One stride for the four planes; the outputs keep 4 canary columns.
    GuardedPlane src({w, h, 3, w + 8});
    src.FillRandom(random);
    GuardedPlane hor({w, h, 4}), ver({w, h, 4}), cen({w, h, 4});
    // Random contents in the outputs make a stray write show up as a change against the snapshots
    // taken next.
    hor.FillRandom(random);
    ver.FillRandom(random);
    cen.FillRandom(random);
    const auto hb = hor.Snapshot(), vb = ver.Snapshot(), cb = cen.Snapshot();
    // Exactly the w + 5 sums of a row: the centre's second pass reads columns -2 to w + 2.
    std::vector<int16_t> scratch(w + 5);
    WelsLumaHalfPlanes_c(hor.origin(), ver.origin(), cen.origin(), src.origin(), src.stride(), w, h,
                         scratch.data());
    EXPECT_TRUE(wels_test::UntouchedOutside(hor, hb, {0, 0, w, h}));
    EXPECT_TRUE(wels_test::UntouchedOutside(cen, cb, {0, 0, w, h}));
    // The vertical plane also receives the columns whose sums the centre needs, 2 on the left and
    // 3 on the right: for w = 5 that is -2 to 7.
    EXPECT_TRUE(wels_test::UntouchedOutside(ver, vb, {-2, 0, w + 5, h}));
    uint8_t one = 0;
    // The extra columns must hold real half samples, so the leftmost one of the last row is
    // compared with the block kernel's result for that single sample.
    WelsLumaHalfVer_c(src.At(-2, h - 1), src.stride(), &one, 1, 1, 1);
    EXPECT_EQ(*ver.At(-2, h - 1), one);
    // A height of 0 writes nothing.
    const auto again = ver.Snapshot();
    WelsLumaHalfPlanes_c(hor.origin(), ver.origin(), cen.origin(), src.origin(), src.stride(), w, 0,
                         scratch.data());
    EXPECT_EQ(ver.Snapshot(), again);
  }
}

// The taps 1, -5, 20, 20, -5, 1 add up to 32, so one pass over a constant v gives (32v + 16) >> 5
// = v and two passes give (1024v + 512) >> 10 = v. The values 0 and 255 also sit on the clipping
// limits.
TEST(HalfPlanesTest, ConstantRegionGivesConstantPlanes) {
  for (int v : {0, 7, 255}) {
    Planes p;
    p.Fill(static_cast<uint8_t>(v));
    p.Compute(WelsLumaHalfPlanes_c);
    for (int i = 1; i < 4; ++i)
      for (int y = -12; y < Planes::kSize + 12; ++y)
        for (int x = -12; x < Planes::kSize + 12; ++x)
          ASSERT_EQ(p.plane(i)[y * Planes::kStride + x], v) << i << " (" << x << ", " << y << ")";
  }
}

struct PlanesForm {
  const char* name;
  uint32_t flags;
  PLumaHalfPlanesFunc fn;
  int block;  // 0: the row-kernel form, realigned to 8
};

const PlanesForm kPlanesForms[] = {
    {"WelsLumaHalfPlanes_mmxext", CPU_FEATURE_MMXEX, WelsLumaHalfPlanes_mmxext, 0},
    {"WelsLumaHalfPlanes_sse2", CPU_FEATURE_SSE2, WelsLumaHalfPlanes_sse2, 16},
    {"WelsLumaHalfPlanes_ssse3", CPU_FEATURE_SSSE3, WelsLumaHalfPlanes_ssse3, 16},
    {"WelsLumaHalfPlanes_avx2", CPU_FEATURE_AVX2, WelsLumaHalfPlanes_avx2, 32},
};

// The columns a form writes: [first, first + count) of the vertical plane
// and [first, first + others) of the two others.
struct Written {
  int first, vertical, others;
};

// The row-kernel form moves back to an 8-byte boundary and rounds up: with src mod 8 = 5 and width
// 20 it writes (20 + 5 + 7) & ~7 = 32 columns from -5 to 26. The block forms take their extents
// from the same PlaneFilterColumns call as the kernels, with the block size as alignment.
Written WrittenColumns(const PlanesForm& form, uintptr_t src, int width) {
  if (form.block == 0) {
    const int k = static_cast<int>(src & 7);
    const int w = (width + k + 7) & ~7;
    return {-k, w, w};
  }
  const SPlaneFilterColumns c = PlaneFilterColumns(src, width, form.block);
  return {c.start, c.vertical, c.others};
}

// Every SIMD form, at every alignment, writes the columns its blocks cover
// and nothing else, each with the portable form's value, the edge columns
// and the centre of saturated content included.
TEST(HalfPlanesTest, EverySimdFormWritesItsBlocksWithThePortableValues) {
  KernelRandom random;
  // A multiple of 32, so each row has the same alignment as the first and one misalignment holds
  // for the whole plane.
  const int kStride = 256;
  for (const PlanesForm& form : kPlanesForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (int width : {1, 5, 16, 20, 33, 64, 100, 130}) {
      for (size_t misalignment : {0, 1, 5, 8, 15, 16, 31}) {
        SCOPED_TRACE(std::string(form.name) + " width " + std::to_string(width) + " misalignment " +
                     std::to_string(misalignment));
        const int height = 3;
        // The four planes share one shape, hence one misalignment: the forms derive their column
        // start from src alone and apply it to the outputs as well.
        const wels_test::PlaneShape shape{width, height, 48, kStride, 32, misalignment};
        GuardedPlane src(shape), hor(shape), ver(shape), cen(shape);
        src.FillRandom(random);
        hor.FillRandom(random);
        ver.FillRandom(random);
        cen.FillRandom(random);
        const auto hb = hor.Snapshot(), vb = ver.Snapshot(), cb = cen.Snapshot();
        // The row-kernel form starts at entry 16 and stores 8 sums past its rounded width, which
        // is at most width + 14, so it ends by entry width + 37.
        std::vector<int16_t> scratch(width + 64);
        form.fn(hor.origin(), ver.origin(), cen.origin(), src.origin(), kStride, width, height, scratch.data());
        ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
        const Written w = WrittenColumns(form, reinterpret_cast<uintptr_t>(src.origin()), width);
        ASSERT_TRUE(wels_test::UntouchedOutside(ver, vb, {w.first, 0, w.vertical, height}));
        ASSERT_TRUE(wels_test::UntouchedOutside(hor, hb, {w.first, 0, w.others, height}));
        ASSERT_TRUE(wels_test::UntouchedOutside(cen, cb, {w.first, 0, w.others, height}));
        // The portable form over every written column.
        GuardedPlane want_h(shape), want_v(shape), want_c(shape);
        // The portable form is asked for the whole written width, so its scratch follows
        // w.vertical and not the asked width.
        std::vector<int16_t> portable_scratch(w.vertical + 5);
        WelsLumaHalfPlanes_c(want_h.At(w.first, 0), want_v.At(w.first, 0), want_c.At(w.first, 0),
                             src.At(w.first, 0), kStride, w.vertical, height, portable_scratch.data());
        for (int y = 0; y < height; ++y)
          for (int x = w.first; x < w.first + w.vertical; ++x) {
            ASSERT_EQ(*ver.At(x, y), *want_v.At(x, y)) << "vertical (" << x << ", " << y << ")";
            // The vertical plane may be written further right than the other two; past w.others
            // their contents are only required to be untouched.
            if (x < w.first + w.others) {
              ASSERT_EQ(*hor.At(x, y), *want_h.At(x, y)) << "horizontal (" << x << ", " << y << ")";
              ASSERT_EQ(*cen.At(x, y), *want_c.At(x, y)) << "centre (" << x << ", " << y << ")";
            }
          }
      }
    }
  }
}

// Rows -2 .. 3 of columns -2 .. 3 reading A, B, A, A, B, A with A = 255, 0,
// 255, 255, 0, 255 and B its inverse: the centre is 255 (0 inverted), where
// a second pass wrapping in 16 bits gives 208 (47).
TEST(HalfPlanesTest, SaturatedPatternGivesTheStandardsCentre) {
  const uint8_t a[6] = {255, 0, 255, 255, 0, 255};
  for (bool inverted : {false, true}) {
    for (const PlanesForm& form : kPlanesForms) {
      if (!wels_test::HostRuns(form.name, form.flags))
        continue;
      const wels_test::PlaneShape shape{16, 1, 48, 128, 32, 0};
      GuardedPlane src(shape), hor(shape), ver(shape), cen(shape);
      src.Fill(0);
      for (int y = -2; y <= 3; ++y)
        for (int x = -2; x <= 3; ++x) {
          // Row A sums to 42 * 255 = 10710 in the first pass and row B to -10 * 255 = -2550. The
          // second pass gives 42 * 10710 + 10 * 2550 = 475320, and (475320 + 512) >> 10 = 464
          // clips to 255. Inverted, the total is -214200 and clips to 0.
          const bool row_a = y == -2 || y == 0 || y == 1 || y == 3;
          const uint8_t v = row_a ? a[x + 2] : static_cast<uint8_t>(255 - a[x + 2]);
          *src.At(x + 4, y) = inverted ? static_cast<uint8_t>(255 - v) : v;
        }
      int16_t scratch[80];
      form.fn(hor.origin(), ver.origin(), cen.origin(), src.origin(), 128, 16, 1, scratch);
      // The pattern was placed 4 columns to the right, so its centre sample is at (4, 0).
      EXPECT_EQ(*cen.At(4, 0), inverted ? 0 : 255) << form.name;
      WelsLumaHalfPlanes_c(hor.origin(), ver.origin(), cen.origin(), src.origin(), 128, 16, 1, scratch);
      EXPECT_EQ(*cen.At(4, 0), inverted ? 0 : 255) << "portable";
    }
  }
}

// Every vector of -8 .. 8 quarter samples on both axes at every partition:
// the block from planes equals the block interpolated from the picture.
TEST(QuarterFromPlanesTest, EveryFormEqualsLumaMotionCompensation) {
  KernelRandom random;
  Planes p;
  p.Fill(random);
  p.Compute(WelsLumaHalfPlanes_c);
  const uint8_t* const* planes = p.pointers();
  for (auto [w, h] : kPartitions) {
    for (int mvy = -8; mvy <= 8; ++mvy) {
      for (int mvx = -8; mvx <= 8; ++mvx) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " (" + std::to_string(mvx) + ", " +
                     std::to_string(mvy) + ")");
        alignas(32) uint8_t want[16 * 16];
        // The shift rounds down, so -1 gives a whole-sample offset of -1 with a fraction of 3, and
        // the pointer carries the offset into the reference call. The forms under test get the
        // unshifted planes and find the offset themselves.
        const uint8_t* src = p.plane(0) + (mvy >> 2) * Planes::kStride + (mvx >> 2);
        WelsMcLuma_c(src, Planes::kStride, want, 16, mvx, mvy, w, h);
        for (const BlockForm& form : kBlockForms) {
          if (!wels_test::HostRuns(form.name, form.flags))
            continue;
          alignas(32) uint8_t got[16 * 16];
          form.fn(got, 16, planes, Planes::kStride, mvx, mvy, w, h);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              ASSERT_EQ(got[y * 16 + x], want[y * 16 + x]) << form.name << " (" << x << ", " << y << ")";
        }
        for (const RefForm& form : kRefForms) {
          if (!wels_test::HostRuns(form.name, form.flags))
            continue;
          alignas(32) uint8_t buffer[32 * 18];
          // Set anew for each form, since a full or half position replaces it with the plane
          // stride; the comparison below reads with whatever stride came back.
          intptr_t stride = 32;
          const uint8_t* got = form.fn(buffer, &stride, planes, Planes::kStride, mvx, mvy, w, h);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              ASSERT_EQ(got[y * stride + x], want[y * 16 + x]) << form.name << " (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST(QuarterFromPlanesTest, FullAndHalfPositionsPointIntoThePlanes) {
  KernelRandom random;
  Planes p;
  p.Fill(random);
  p.Compute(WelsLumaHalfPlanes_c);
  const uint8_t* const* planes = p.pointers();
  struct Case {
    int mvx, mvy, plane, offset;
  };
  // Each case names the expected plane and offset. For (-6, -4) the whole part is (-2, -1) and the
  // fraction (2, 0), so the result is the horizontal plane one row up and 2 samples left.
  const Case cases[] = {{0, 0, 0, 0}, {2, 0, 1, 0}, {0, 2, 2, 0}, {2, 6, 3, Planes::kStride}, {-6, -4, 1, -Planes::kStride - 2}};
  for (const RefForm& form : kRefForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(form.name) + " (" + std::to_string(c.mvx) + ", " + std::to_string(c.mvy) + ")");
      uint8_t buffer[32 * 18];
      std::fill(buffer, buffer + sizeof buffer, 0x5a);
      intptr_t stride = 32;
      EXPECT_EQ(form.fn(buffer, &stride, planes, Planes::kStride, c.mvx, c.mvy, 16, 16),
                planes[c.plane] + c.offset);
      EXPECT_EQ(stride, Planes::kStride);
      // The marker value must survive in the whole buffer, which shows that the samples were not
      // copied as well.
      for (uint8_t b : buffer)
        ASSERT_EQ(b, 0x5a);
    }
  }
}

// A quarter up and left: avg(hor(x - 1, y), ver(x, y - 1)), from plane 1 one
// row down and plane 2 one sample right of the whole-sample offset.
TEST(QuarterFromPlanesTest, UpAndLeftQuarterAveragesItsTwoPlanes) {
  KernelRandom random;
  Planes p;
  p.Fill(random);
  p.Compute(WelsLumaHalfPlanes_c);
  const intptr_t s = Planes::kStride;
  for (const BlockForm& form : kBlockForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    alignas(32) uint8_t got[16 * 8];
    // Here the vector (-1, -1) is whole part (-1, -1) plus fraction (3, 3), which reaches into the
    // border on the left and above.
    form.fn(got, 16, p.pointers(), s, -1, -1, 8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(got[y * 16 + x], (p.plane(1)[y * s + x - 1] + p.plane(2)[(y - 1) * s + x] + 1) >> 1)
            << form.name << " (" << x << ", " << y << ")";
  }
}

// The search's widened blocks: widths 12 and 20 and odd heights up to 17,
// written inside the asked rows and the form's listed extra row and columns.
TEST(QuarterFromPlanesTest, ReferenceFormServesTheSearchsWidenedBlocks) {
  KernelRandom random;
  Planes p;
  p.Fill(random);
  p.Compute(WelsLumaHalfPlanes_c);
  for (const RefForm& form : kRefForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (int w : {4, 8, 12, 16, 20}) {
      for (int h : {1, 4, 5, 9, 16, 17}) {
        // Each listed position has an odd coordinate and so needs an average, which is why the
        // result must be buffer with its stride unchanged. Position 7 is the fraction (3, 1): mvx
        // = 3 - 4 = -1 and mvy = 1.
        for (int pos : {1, 3, 4, 5, 7, 13, 15}) {
          const int mvx = pos % 4 - 4, mvy = pos / 4;
          SCOPED_TRACE(std::string(form.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " (" +
                       std::to_string(mvx) + ", " + std::to_string(mvy) + ")");
          alignas(32) uint8_t buffer[32 * 20];
          std::fill(buffer, buffer + sizeof buffer, 0x5a);
          intptr_t stride = 32;
          const uint8_t* got = form.fn(buffer, &stride, p.pointers(), Planes::kStride, mvx, mvy, w, h);
          ASSERT_EQ(got, buffer);
          ASSERT_EQ(stride, 32);
          // The expected operands come from QuarterSources itself, so this test is about the
          // averaging at each width and height; the choice of operands is checked by the
          // neighbouring tests.
          const SQuarterSources s = QuarterSources(p.pointers(), Planes::kStride, mvx, mvy);
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              ASSERT_EQ(got[y * 32 + x],
                        (s.first[y * Planes::kStride + x] + s.second[y * Planes::kStride + x] + 1) >> 1);
        }
      }
    }
  }
}

TEST(QuarterFromPlanesTest, PlaneTablesPairEachPositionWithItsOperands) {
  // Position r (3, 3): hor one row down with ver one sample right.
  EXPECT_EQ(g_kuiQuarterPlaneFirst[15], 1);
  // Index 15 is 4 * 3 + 3, the vertical fraction times 4 plus the horizontal one.
  EXPECT_EQ(g_kuiQuarterPlaneSecond[15], 2);
  // Position j (2, 2): the centre plane alone.
  EXPECT_EQ(g_kuiQuarterPlaneFirst[10], 3);
  // Made-up addresses, good only for pointer arithmetic; nothing may read through them.
  const uint8_t* planes[4] = {reinterpret_cast<const uint8_t*>(0x1000), reinterpret_cast<const uint8_t*>(0x2000),
                              reinterpret_cast<const uint8_t*>(0x3000), reinterpret_cast<const uint8_t*>(0x4000)};
  const SQuarterSources s = QuarterSources(planes, 64, -1, -1);
  EXPECT_TRUE(s.averaged);
  // The whole-sample offset is -64 - 1; the first operand then moves one row down and the second
  // one sample right.
  EXPECT_EQ(s.first, planes[1] - 64 - 1 + 64);
  EXPECT_EQ(s.second, planes[2] - 64 - 1 + 1);
}

TEST(QuarterFromPlanesTest, FillRuleTakesTheLineFormOnlyWithItsCacheLineBit) {
  struct Case {
    uint32_t word;
    int form;  // index into both quarter-sample form lists
    PLumaHalfPlanesFunc planes;
  };
  // The words build up as on real processors, each later set coming with the earlier ones.
  const uint32_t sse2 = CPU_FEATURE_MMX | CPU_FEATURE_MMXEX | CPU_FEATURE_SSE | CPU_FEATURE_SSE2;
  // SSSE3 alone changes the plane filter but leaves the quarter-sample forms at SSE2 (index 2);
  // adding the 64-byte cache line bit moves them to index 3.
  const Case cases[] = {
      {0, 0, WelsLumaHalfPlanes_c},
      {CPU_FEATURE_MMXEX, 1, WelsLumaHalfPlanes_mmxext},
      {sse2, 2, WelsLumaHalfPlanes_sse2},
      {sse2 | CPU_FEATURE_SSSE3, 2, WelsLumaHalfPlanes_ssse3},
      {sse2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_CACHE_LINE_64, 3, WelsLumaHalfPlanes_ssse3},
      {sse2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_CACHE_LINE_64 | CPU_FEATURE_AVX | CPU_FEATURE_AVX2, 4,
       WelsLumaHalfPlanes_avx2},
  };
  for (const Case& c : cases) {
    SWelsMcFuncTable t;
    WelsInitMcFuncs(&t, c.word);
    // Comparing function pointers checks the choice without running the kernel, so the cases hold
    // on a host that lacks the instruction set.
    EXPECT_EQ(t.pfQuarterBlockFromPlanes, kBlockForms[c.form].fn) << c.word;
    EXPECT_EQ(t.pfQuarterRefFromPlanes, kRefForms[c.form].fn) << c.word;
    EXPECT_EQ(t.pfLumaHalfPlanes, c.planes) << c.word;
  }
}

}  // namespace
}  // namespace wels
