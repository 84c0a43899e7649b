/*
 * Checks the luma, chroma and sample-averaging kernels of motion compensation against plain scalar
 * evaluations of the H.264 formulas, and checks which kernels the function table receives for a
 * given CPU feature word. The typical test fills a guarded source plane with random samples,
 * snapshots a random destination, calls a kernel, then compares the surroundings with the snapshot
 * and the block with the scalar reference. Small tables pair a kernel with the CPU flags it needs,
 * so one loop body serves the portable and the SIMD forms, and forms the host cannot run are
 * skipped. The half-sample table also supplies expected entries to the function table test, which
 * ties its row order to that test.
 */
#include "codec/common/mc.h"

#include <string>
#include <tuple>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;

// H.264 clause 8.4.2.2.1 evaluated sample by sample with the standard's
// names: G full samples, b1/h1 the unrounded 6-tap sums, j1 taken from the
// horizontal sums (the kernels take it from the vertical ones), then the
// quarter positions of Table 8-12.
int Tap(int e, int f, int g, int h, int i, int j) { return e - 5 * f + 20 * g + 20 * h - 5 * i + j; }
int Clip(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Computes one predicted sample from `src`, the block's origin. All intermediate values are
// evaluated before the table is indexed, so even position (0, 0) reads columns and rows -2 .. +3
// around the sample; a source plane needs that margin whatever phase is asked for.
int ReferenceLuma(const uint8_t* src, int stride, int x, int y, int x_frac, int y_frac) {
  // Offsets are relative to the sample (x, y) and the index is signed, so negative offsets and
  // negative strides both work.
  auto G = [&](int dx, int dy) { return int(src[(y + dy) * stride + x + dx]); };
  // The sum stays unrounded and unclipped, from -2550 to 10710 for 8-bit samples, because the
  // centre sample feeds it to a second pass.
  auto b1_at = [&](int dx, int dy) {
    return Tap(G(dx - 2, dy), G(dx - 1, dy), G(dx, dy), G(dx + 1, dy), G(dx + 2, dy), G(dx + 3, dy));
  };
  auto h1_at = [&](int dx, int dy) {
    return Tap(G(dx, dy - 2), G(dx, dy - 1), G(dx, dy), G(dx, dy + 1), G(dx, dy + 2), G(dx, dy + 3));
  };
  // The tap weights add up to 32, hence the shift by 5 with 16 for rounding: six samples of 128
  // give 4096, and (4096 + 16) >> 5 is 128 again. Clipping comes after the shift, since the sum
  // can be negative or exceed 255 * 32.
  const int b = Clip((b1_at(0, 0) + 16) >> 5);
  const int h = Clip((h1_at(0, 0) + 16) >> 5);
  // The horizontal half sample one row down; `m` below is the vertical one a column to the right.
  // The quarter positions on the far side of the sample average with these instead of `b` and `h`.
  const int s = Clip((b1_at(0, 1) + 16) >> 5);
  const int m = Clip((h1_at(1, 0) + 16) >> 5);
  // Six unrounded horizontal sums, one for each row from -2 to +3, go through the same tap
  // vertically. The two passes scale by 32 * 32 = 1024, which is why the next step adds 512 and
  // shifts by 10; rounding between the passes would give other values.
  const int j1 = Tap(b1_at(0, -2), b1_at(0, -1), b1_at(0, 0), b1_at(0, 1), b1_at(0, 2), b1_at(0, 3));
  const int j = Clip((j1 + 512) >> 10);
  auto avg = [](int p, int q) { return (p + q + 1) >> 1; };
  // The horizontal phase is the first index, so the flat position number used by the tests and by
  // the kernels' position tables is 4 * x_frac + y_frac. Position 14, for example, is x_frac 3,
  // y_frac 2: the average of j and m.
  const int table[4][4] = {
      // [x_frac][y_frac]
      {G(0, 0), avg(G(0, 0), h), h, avg(G(0, 1), h)},
      {avg(G(0, 0), b), avg(b, h), avg(h, j), avg(h, s)},
      {b, avg(b, j), j, avg(j, s)},
      {avg(G(1, 0), b), avg(b, m), avg(j, m), avg(m, s)},
  };
  return table[x_frac][y_frac];
}

// A source block with the 6-tap's reach (-2 .. +3) around it and the last
// sample it may read just below the guard page.
wels_test::PlaneShape LumaSource(int width, int height, int stride) { return {width, height, 3, stride, 1, 0}; }

// Feeds the same six samples once along a row and once down a column, so both half-sample kernels
// must clip at each end and round alike.
TEST(LumaMcTest, SixTapExtremesClipAndRound) {
  struct Case {
    uint8_t samples[6];
    int expected;
  };
  // T = 10710 -> 255, T = -2550 -> 0, T = 4080 -> (4080 + 16) >> 5 = 128.
  const Case cases[] = {
      {{255, 0, 255, 255, 0, 255}, 255}, {{0, 255, 0, 0, 255, 0}, 0}, {{0, 255, 0, 255, 0, 255}, 128}};
  for (const Case& c : cases) {
    // The column has a stride of 5, so its samples sit at indexes 0, 5, .. 25 and the other
    // entries are left unset; a vertical kernel that read a neighbouring column would pick those
    // up.
    uint8_t row[6], column[6 * 5];
    for (int i = 0; i < 6; ++i) {
      row[i] = c.samples[i];
      column[5 * i] = c.samples[i];
    }
    // 7 is none of the expected results, so a kernel that writes nothing fails. It is set again
    // before the vertical call, or the horizontal result would hide a missing write.
    uint8_t out = 7;
    // The pointer names the third of the six samples, because the tap reaches two back and three
    // ahead. For the column the same place is 2 * 5 = 10.
    WelsLumaHalfHor_c(row + 2, 6, &out, 1, 1, 1);
    EXPECT_EQ(out, c.expected);
    out = 7;
    WelsLumaHalfVer_c(column + 10, 5, &out, 1, 1, 1);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(LumaMcTest, EveryPositionAndPartitionEqualsTheStandardsEvaluation) {
  const std::pair<int, int> partitions[] = {{16, 16}, {16, 8}, {8, 16}, {8, 8}, {8, 4}, {4, 8}, {4, 4}};
  // Positive and negative strides both occur, and both explicit ones exceed the widest row with
  // its margins, 16 + 2 * 3 = 22. The calls take the stride back from the plane, not from this
  // list.
  const int source_strides[] = {0, 53, -40};
  KernelRandom random;
  for (auto [w, h] : partitions) {
    for (int stride : source_strides) {
      GuardedPlane src(LumaSource(w, h, stride));
      src.FillRandom(random);
      for (int pos = 0; pos < 16; ++pos) {
        const int fx = pos / 4, fy = pos % 4;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " stride " + std::to_string(src.stride()) +
                     " position (" + std::to_string(fx) + ", " + std::to_string(fy) + ")");
        // The destination runs bottom up while the source may run either way, so a kernel that
        // swapped the strides or assumed a sign would fail. The size of the stride covers the
        // block and its margin of 4 on both sides with 3 bytes to spare: 27 for width 16.
        GuardedPlane dst({w, h, 4, -(w + 8 + 3)});
        dst.FillRandom(random);
        const std::vector<uint8_t> before = dst.Snapshot();
        // Whole-sample parts of -4 .. 4 plus the phase: only the phase counts.
        const int mvx = fx + 4 * random.Uniform(-1, 1), mvy = fy + 4 * random.Uniform(-1, 1);
        WelsMcLuma_c(src.origin(), src.stride(), dst.origin(), dst.stride(), mvx, mvy, w, h);
        // Checked before the samples, so a stray write is reported even when the block itself is
        // right.
        ASSERT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, w, h}));
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(*dst.At(x, y), ReferenceLuma(src.origin(), src.stride(), x, y, fx, fy))
                << "sample (" << x << ", " << y << ")";
      }
    }
  }
}

using LumaForm = wels_test::KernelForm<PMcFunc>;
const LumaForm kLumaForms[] = {
    {"WelsMcLuma_c", 0, WelsMcLuma_c},
    {"WelsMcLuma_sse2", CPU_FEATURE_SSE2, WelsMcLuma_sse2},
    {"WelsMcLuma_ssse3", CPU_FEATURE_SSSE3, WelsMcLuma_ssse3},
    {"WelsMcLuma_avx2", CPU_FEATURE_AVX2, WelsMcLuma_avx2},
};

// One instruction set's three half-sample kernels, with the CPU flags they need; `name` is the
// suffix they share.
struct HalfForms {
  const char* name;
  uint32_t flags;
  PLumaHalfFunc hor, ver, centre;
};
// The row order matters: the function table test picks its expected kernels by index, 0 for the
// portable row up to 3 for AVX2. A row inserted or moved here needs the same change there.
const HalfForms kHalfForms[] = {
    {"_c", 0, WelsLumaHalfHor_c, WelsLumaHalfVer_c, WelsLumaHalfCentre_c},
    {"_sse2", CPU_FEATURE_SSE2, WelsLumaHalfHor_sse2, WelsLumaHalfVer_sse2, WelsLumaHalfCentre_sse2},
    {"_ssse3", CPU_FEATURE_SSSE3, WelsLumaHalfHor_ssse3, WelsLumaHalfVer_ssse3, WelsLumaHalfCentre_ssse3},
    {"_avx2", CPU_FEATURE_AVX2, WelsLumaHalfHor_avx2, WelsLumaHalfVer_avx2, WelsLumaHalfCentre_avx2},
};

// The standard's value at every position and partition on random content
// (a quarter of it only 0 and 255, where 16-bit second passes wrap), read
// inside the filter's reach (the guard page right after it) and written
// inside the block only.
TEST(LumaMcTest, EveryFormGivesTheStandardsSamplesAtEveryPosition) {
  const std::pair<int, int> partitions[] = {{16, 16}, {16, 8}, {8, 16}, {8, 8}, {8, 4}, {4, 8}, {4, 4}};
  KernelRandom random;
  for (const LumaForm& form : kLumaForms) {
    // Calling a kernel whose instructions the host lacks would stop the whole test program, so
    // such a form is passed over.
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (auto [w, h] : partitions) {
      for (int trial = 0; trial < 4; ++trial) {
        // Odd trials ask for a stride of w + 11, which leaves room for the margins of 3 on both
        // sides; even trials leave the stride to the plane.
        GuardedPlane src(LumaSource(w, h, trial % 2 ? w + 11 : 0));
        src.FillRandom(random);
        for (int pos = 0; pos < 16; ++pos) {
          SCOPED_TRACE(std::string(form.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " position " +
                       std::to_string(pos));
          GuardedPlane dst({w, h, 4});
          dst.FillRandom(random);
          const std::vector<uint8_t> before = dst.Snapshot();
          form.fn(src.origin(), src.stride(), dst.origin(), dst.stride(), pos / 4, pos % 4, w, h);
          // MMX registers share storage with the x87 stack, so a kernel that used them without
          // clearing the state would disturb later floating-point code while its samples still
          // looked right.
          ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
          ASSERT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, w, h}));
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
              ASSERT_EQ(*dst.At(x, y), ReferenceLuma(src.origin(), src.stride(), x, y, pos / 4, pos % 4))
                  << "sample (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// The motion search's sizes: (w + 1) x h horizontal, w x (h + 1) vertical,
// (w + 1) x (h + 1) centre blocks, each exactly as the portable form.
TEST(LumaMcTest, HalfSampleSlotFormsServeTheSearchsSizes) {
  const std::pair<int, int> partitions[] = {{16, 16}, {16, 8}, {8, 16}, {8, 8}, {8, 4}, {4, 8}, {4, 4}};
  KernelRandom random;
  for (const HalfForms& f : kHalfForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    for (auto [w, h] : partitions) {
      // Each entry pairs a kernel with its portable counterpart and the block size. For partition
      // 16x8 the sizes are 17x8, 16x9 and 17x9. In the first round the portable kernels meet
      // themselves; their values are held to the scalar reference by other tests.
      const std::tuple<PLumaHalfFunc, PLumaHalfFunc, int, int> slots[] = {
          {f.hor, WelsLumaHalfHor_c, w + 1, h},
          {f.ver, WelsLumaHalfVer_c, w, h + 1},
          {f.centre, WelsLumaHalfCentre_c, w + 1, h + 1}};
      for (auto [form, portable, bw, bh] : slots) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(bw) + "x" + std::to_string(bh));
        GuardedPlane src(LumaSource(bw, bh, 0));
        src.FillRandom(random);
        GuardedPlane want({bw, bh, 4}), got({bw, bh, 4});
        want.FillRandom(random);
        // Both outputs start from the same random bytes, so a difference after the two calls can
        // come only from what the kernels wrote.
        got.CopyFrom(want);
        portable(src.origin(), src.stride(), want.origin(), want.stride(), bw, bh);
        form(src.origin(), src.stride(), got.origin(), got.stride(), bw, bh);
        ASSERT_TRUE(wels_test::SameWrites(want, got));
      }
    }
  }
}

// Rows -2 .. 3 of columns -2 .. 3 reading A, B, A, A, B, A with A = 255, 0,
// 255, 255, 0, 255 and B its inverse: the centre is 255 (0 inverted), where
// a second pass wrapping in 16 bits gives 208 (47), at every width.
TEST(LumaMcTest, SaturatedPatternGivesTheStandardsCentreInEveryForm) {
  // Row A sums to 255 * 42 = 10710 and its inverse B to -255 * 10 = -2550. The second pass then
  // gives 42 * 10710 + 10 * 2550 = 475320, and (475320 + 512) >> 10 = 464 clips to 255. Inverting
  // all samples gives 261120 - 475320 = -214200, which clips to 0.
  const uint8_t a[6] = {255, 0, 255, 255, 0, 255};
  for (bool inverted : {false, true}) {
    for (int w : {4, 8, 16}) {
      GuardedPlane src(LumaSource(w, w, 0));
      src.Fill(0);
      for (int y = -2; y <= 3; ++y)
        for (int x = -2; x <= 3; ++x) {
          // The pattern is shifted by 2 in both directions, so it fills columns and rows 0 .. 5 of
          // the plane and is centred on sample (2, 2). At width 4 its last two columns and rows
          // lie in the source margin, which the filter is allowed to read.
          const bool row_a = y == -2 || y == 0 || y == 1 || y == 3;
          const uint8_t v = row_a ? a[x + 2] : static_cast<uint8_t>(255 - a[x + 2]);
          *src.At(x + 2, y + 2) = inverted ? static_cast<uint8_t>(255 - v) : v;
        }
      for (const LumaForm& form : kLumaForms) {
        if (!wels_test::HostRuns(form.name, form.flags))
          continue;
        uint8_t out[16 * 16];
        form.fn(src.origin(), src.stride(), out, 16, 2, 2, w, w);
        // Only sample (2, 2) has the complete pattern in its window, so it is the only one with a
        // value known in advance.
        EXPECT_EQ(out[2 * 16 + 2], inverted ? 0 : 255) << form.name << " width " << w;
      }
    }
  }
}

// In two's complement -1 & 3 is 3 and -2 & 3 is 2, so the vector (-1, -2) must select position 3 *
// 4 + 2 = 14. A phase taken with the % operator would be negative here and index outside the
// position table.
TEST(LumaMcTest, NegativeVectorsUseTheirQuarterPhase) {
  KernelRandom random;
  GuardedPlane src(LumaSource(8, 8, 0));
  src.FillRandom(random);
  uint8_t got[64], want[64];
  WelsMcLuma_c(src.origin(), src.stride(), got, 8, -1, -2, 8, 8);
  g_kpfMcLumaPos_c[3 * 4 + 2](src.origin(), src.stride(), want, 8, 8, 8);  // position k
  EXPECT_EQ(std::vector<uint8_t>(got, got + 64), std::vector<uint8_t>(want, want + 64));
  // Index 9 at stride 8 is sample (1, 1). This ties the result to the scalar reference too, since
  // the comparison above would also hold if both sides used the same wrong kernel.
  EXPECT_EQ(got[9], ReferenceLuma(src.origin(), src.stride(), 1, 1, 3, 2));
}

// The weights of one pass add up to 32 and those of two to 1024, so a flat area must come back
// unchanged: (32 * v + 16) >> 5 and (1024 * v + 512) >> 10 are both v. Values next to 0 and 255
// show rounding or clipping that is off by one.
TEST(LumaMcTest, ConstantPictureStaysConstantAtEveryPosition) {
  for (int value : {0, 1, 128, 254, 255}) {
    GuardedPlane src(LumaSource(16, 16, 0));
    src.Fill(static_cast<uint8_t>(value));
    for (int pos = 0; pos < 16; ++pos) {
      uint8_t out[256];
      WelsMcLuma_c(src.origin(), src.stride(), out, 16, pos / 4, pos % 4, 16, 16);
      for (uint8_t v : out)
        ASSERT_EQ(v, value) << "position " << pos;
    }
  }
}

// The whole plane is compared, block included, so a kernel that tests its row count only after the
// first row fails.
TEST(LumaMcTest, HeightZeroWritesNothing) {
  KernelRandom random;
  GuardedPlane src(LumaSource(16, 16, 0));
  src.FillRandom(random);
  for (int pos = 0; pos < 16; ++pos) {
    GuardedPlane dst({16, 16, 4});
    dst.FillRandom(random);
    const std::vector<uint8_t> before = dst.Snapshot();
    WelsMcLuma_c(src.origin(), src.stride(), dst.origin(), dst.stride(), pos / 4, pos % 4, 16, 0);
    EXPECT_EQ(dst.Snapshot(), before) << "position " << pos;
  }
}

// Width 17 is 16 + 1, the centre block the motion search needs for a partition 16 wide; here it is
// compared with the scalar reference rather than with another kernel.
TEST(LumaMcTest, CentreKernelServesWidth17) {
  KernelRandom random;
  GuardedPlane src(LumaSource(17, 5, 0));
  src.FillRandom(random);
  GuardedPlane dst({17, 5, 2});
  dst.FillRandom(random);
  const std::vector<uint8_t> before = dst.Snapshot();
  WelsLumaHalfCentre_c(src.origin(), src.stride(), dst.origin(), dst.stride(), 17, 5);
  EXPECT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, 17, 5}));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 17; ++x)
      ASSERT_EQ(*dst.At(x, y), ReferenceLuma(src.origin(), src.stride(), x, y, 2, 2));
}

// Weights that add up to 64 keep a flat area flat after the shift by 6 and hold the rounded sum to
// 64 * 255 + 32 = 16352, which fits a 16-bit lane. The two spelled-out entries fix the order: the
// index is dy * 8 + dx, and the weights go left, right, lower left, lower right. Swapping dx and
// dy would turn {8, 56, 0, 0} into {8, 0, 56, 0}.
TEST(ChromaMcTest, WeightsFollowTheBilinearRule) {
  for (int i = 0; i < 64; ++i) {
    const uint8_t* w = g_kuiMcChromaWeights[i];
    EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 64) << i;
  }
  EXPECT_EQ(std::vector<int>(g_kuiMcChromaWeights[4 * 8 + 4], g_kuiMcChromaWeights[4 * 8 + 4] + 4),
            (std::vector<int>{16, 16, 16, 16}));
  EXPECT_EQ(std::vector<int>(g_kuiMcChromaWeights[0 * 8 + 7], g_kuiMcChromaWeights[0 * 8 + 7] + 4),
            (std::vector<int>{8, 56, 0, 0}));
}

// Reads the column to the right and the row below even where their weight is 0, so the source
// needs that margin at all phases. With dx = 5, dy = 0, a = 10 and b = 20 the result is (8 * (3 *
// 10 + 5 * 20) + 32) >> 6 = 1072 >> 6 = 16.
int ReferenceChroma(const uint8_t* s, int stride, int x, int y, int dx, int dy) {
  const int a = s[y * stride + x], b = s[y * stride + x + 1];
  const int c = s[(y + 1) * stride + x], d = s[(y + 1) * stride + x + 1];
  return ((8 - dx) * (8 - dy) * a + dx * (8 - dy) * b + (8 - dx) * dy * c + dx * dy * d + 32) >> 6;
}

// The w x h block of dst is src filtered at phase (dx, dy) (copied at phase
// 0); nothing around it changed from `before`.
void ExpectChromaBlock(const GuardedPlane& src, const GuardedPlane& dst, const std::vector<uint8_t>& before, int w,
                       int h, int dx, int dy) {
  // A failed ASSERT returns from this helper only, not from the test that called it. Callers
  // therefore wrap the call in ASSERT_NO_FATAL_FAILURE, without which they would go on to the next
  // phase.
  ASSERT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, w, h}));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int want = (dx | dy) ? ReferenceChroma(src.origin(), src.stride(), x, y, dx, dy) : *src.At(x, y);
      ASSERT_EQ(*dst.At(x, y), want) << "(" << x << ", " << y << ")";
    }
}

using ChromaForm = wels_test::KernelForm<PMcFunc>;
const ChromaForm kChromaForms[] = {
    {"WelsMcChroma_c", 0, WelsMcChroma_c},
    {"WelsMcChroma_sse2", CPU_FEATURE_SSE2, WelsMcChroma_sse2},
    {"WelsMcChroma_ssse3", CPU_FEATURE_SSSE3, WelsMcChroma_ssse3},
    {"WelsMcChroma_avx2", CPU_FEATURE_AVX2, WelsMcChroma_avx2},
};

TEST(ChromaMcTest, EveryFormEqualsTheFilterInsideTheBlockOnly) {
  // The sizes reach the separate paths of the SIMD forms: width 2 falls back to the portable
  // filter, width 4 has its own loop, and 16 is worked in groups of 8 columns. Size 8x3 brings an
  // odd height, which a loop of two rows a step would overrun.
  const std::pair<int, int> sizes[] = {{2, 2}, {2, 4}, {4, 2}, {4, 4}, {4, 8}, {8, 4}, {8, 8}, {16, 16}, {8, 3}};
  KernelRandom random;
  for (const ChromaForm& form : kChromaForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (auto [w, h] : sizes) {
      // The copy (phase 0) reads the block only; the filter one more column
      // and row, which the margin of 1 holds with the guard page right after.
      GuardedPlane src({w, h, 1, w % 2 ? -(w + 5) : w + 7, 1, 0});
      src.FillRandom(random);
      for (int phase = 0; phase < 64; ++phase) {
        // The phase number is laid out like the weight table's index, dy * 8 + dx, so the 64
        // rounds use each entry once, entry 0 being the plain copy.
        const int dx = phase % 8, dy = phase / 8;
        SCOPED_TRACE(std::string(form.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " (" +
                     std::to_string(dx) + ", " + std::to_string(dy) + ")");
        GuardedPlane dst({w, h, 8, -(w + 21)});
        dst.FillRandom(random);
        const std::vector<uint8_t> before = dst.Snapshot();
        // The caller has applied the whole-sample part: any multiple of 8
        // (negative included) selects the same phase.
        form.fn(src.origin(), src.stride(), dst.origin(), dst.stride(), dx - 8 * random.Uniform(0, 2),
                dy + 8 * random.Uniform(-2, 0), w, h);
        ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
        ASSERT_NO_FATAL_FAILURE(ExpectChromaBlock(src, dst, before, w, h, dx, dy));
      }
    }
  }
}

using ChromaPairForm = wels_test::KernelForm<PMcChromaPairFunc>;
const ChromaPairForm kChromaPairForms[] = {
    {"WelsMcChromaPair_c", 0, WelsMcChromaPair_c},
    {"WelsMcChromaPair_sse2", CPU_FEATURE_SSE2, WelsMcChromaPair_sse2},
    {"WelsMcChromaPair_ssse3", CPU_FEATURE_SSSE3, WelsMcChromaPair_ssse3},
    {"WelsMcChromaPair_avx2", CPU_FEATURE_AVX2, WelsMcChromaPair_avx2},
};

// Each plane of a pair as the filter gives it alone: different samples in
// the two planes, so that a form mixing them up or filtering one plane twice
// fails.
TEST(ChromaMcTest, EveryPairFormFiltersEachPlaneAsTheFilterInsideTheBlockOnly) {
  const std::pair<int, int> sizes[] = {{2, 2}, {2, 4}, {4, 2}, {4, 4}, {4, 8}, {8, 4}, {8, 8}, {16, 16}, {8, 3}};
  KernelRandom random;
  for (const ChromaPairForm& form : kChromaPairForms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (auto [w, h] : sizes) {
      // Both source planes share one shape because the pair call takes a single source stride; the
      // same holds for the two outputs and their stride.
      const wels_test::PlaneShape source = {w, h, 1, w % 2 ? -(w + 5) : w + 7, 1, 0};
      GuardedPlane src_u(source), src_v(source);
      src_u.FillRandom(random);
      src_v.FillRandom(random);
      for (int phase = 0; phase < 64; ++phase) {
        const int dx = phase % 8, dy = phase / 8;
        SCOPED_TRACE(std::string(form.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " (" +
                     std::to_string(dx) + ", " + std::to_string(dy) + ")");
        const wels_test::PlaneShape output = {w, h, 8, -(w + 21)};
        GuardedPlane dst_u(output), dst_v(output);
        dst_u.FillRandom(random);
        dst_v.FillRandom(random);
        // Each output keeps its own snapshot, since the two planes are filled with different
        // random bytes.
        const std::vector<uint8_t> before_u = dst_u.Snapshot(), before_v = dst_v.Snapshot();
        form.fn(src_u.origin(), src_v.origin(), src_u.stride(), dst_u.origin(), dst_v.origin(), dst_u.stride(),
                dx - 8 * random.Uniform(0, 2), dy + 8 * random.Uniform(-2, 0), w, h);
        ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
        {
          // The inner braces end this trace before the next one starts, so a failure in the second
          // plane is not labelled with both names.
          SCOPED_TRACE("Cb");
          ASSERT_NO_FATAL_FAILURE(ExpectChromaBlock(src_u, dst_u, before_u, w, h, dx, dy));
        }
        SCOPED_TRACE("Cr");
        ASSERT_NO_FATAL_FAILURE(ExpectChromaBlock(src_v, dst_v, before_v, w, h, dx, dy));
      }
    }
  }
}

// -3 & 7 is 5, so the vectors -3 and 5 must give the same block. The last check ties that block to
// phase 5 of the reference at sample (1, 1), index 5 at stride 4; without it two equally wrong
// blocks would pass.
TEST(ChromaMcTest, PhaseIsTheLowThreeBitsOfTheVector) {
  KernelRandom random;
  GuardedPlane src({4, 4, 1});
  src.FillRandom(random);
  uint8_t a[16], b[16];
  WelsMcChroma_c(src.origin(), src.stride(), a, 4, -3, 0, 4, 4);
  WelsMcChroma_c(src.origin(), src.stride(), b, 4, 5, 0, 4, 4);
  EXPECT_EQ(std::vector<uint8_t>(a, a + 16), std::vector<uint8_t>(b, b + 16));
  EXPECT_EQ(a[5], ReferenceChroma(src.origin(), src.stride(), 1, 1, 5, 0));
}

using AverageForm = wels_test::KernelForm<PSampleAverageFunc>;

TEST(SampleAverageTest, EveryFormRoundsUpInsideTheBlockOnly) {
  const AverageForm forms[] = {{"WelsSampleAverage_c", 0, WelsSampleAverage_c},
                               {"WelsSampleAverage_sse2", CPU_FEATURE_SSE2, WelsSampleAverage_sse2}};
  // Heights 16 and 8 take the unrolled loops of the SSE2 form and the others its plain row loop;
  // widths 32 and 48 go through its steps of 16 columns.
  const std::pair<int, int> sizes[] = {{16, 16}, {16, 8}, {8, 16}, {8, 8}, {8, 4}, {4, 8}, {4, 4}, {32, 4}, {48, 2}};
  KernelRandom random;
  for (const AverageForm& form : forms) {
    if (!wels_test::HostRuns(form.name, form.flags))
      continue;
    for (auto [w, h] : sizes) {
      SCOPED_TRACE(std::string(form.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      // Averaging needs no neighbouring samples, so the sources have no margin. Their strides
      // differ in size and sign, which exposes a kernel that steps one source by the other's
      // stride.
      GuardedPlane a({w, h, 0, w + 3, 1, 0});
      GuardedPlane b({w, h, 0, -(w + 16), 1, 0});
      a.FillRandom(random);
      b.FillRandom(random);
      GuardedPlane dst({w, h, 8, w + 19});
      dst.FillRandom(random);
      const std::vector<uint8_t> before = dst.Snapshot();
      form.fn(dst.origin(), dst.stride(), a.origin(), a.stride(), b.origin(), b.stride(), w, h);
      ASSERT_TRUE(wels_test::LeftX87Clean(form.name));
      ASSERT_TRUE(wels_test::UntouchedOutside(dst, before, {0, 0, w, h}));
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(*dst.At(x, y), (*a.At(x, y) + *b.At(x, y) + 1) >> 1);
    }
  }
  // By hand: (255 + 0 + 1) >> 1 = 128, where the sum needs more than 8 bits; (1 + 2 + 1) >> 1 = 2,
  // where a half rounds up; equal samples stay as they are.
  const uint8_t a[4] = {255, 1, 0, 2}, b[4] = {0, 2, 0, 2};
  uint8_t out[4];
  WelsSampleAverage_c(out, 4, a, 4, b, 4, 4, 1);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{128, 2, 0, 2}));
}

// Each case gives a feature word and the kernels it must select. The average has no form above
// SSE2, so its entry must survive when later sets replace the others.
TEST(McTableTest, FillRuleStoresLaterInstructionSetsOverEarlierOnes) {
  struct Case {
    uint32_t word;
    PMcFunc chroma;
    PMcChromaPairFunc chroma_pair;
    PSampleAverageFunc average;
    PMcFunc luma;
  };
  const uint32_t sse2 = CPU_FEATURE_MMXEX | CPU_FEATURE_SSE | CPU_FEATURE_SSE2;
  // The last case sets SSSE3 without SSE2: the average then stays portable while the others move
  // to SSSE3, which shows that each flag is tested by itself and does not imply the earlier ones.
  const Case cases[] = {
      {0, WelsMcChroma_c, WelsMcChromaPair_c, WelsSampleAverage_c, WelsMcLuma_c},
      {CPU_FEATURE_MMXEX, WelsMcChroma_c, WelsMcChromaPair_c, WelsSampleAverage_c, WelsMcLuma_c},
      {sse2, WelsMcChroma_sse2, WelsMcChromaPair_sse2, WelsSampleAverage_sse2, WelsMcLuma_sse2},
      {sse2 | CPU_FEATURE_SSSE3, WelsMcChroma_ssse3, WelsMcChromaPair_ssse3, WelsSampleAverage_sse2,
       WelsMcLuma_ssse3},
      {sse2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_AVX | CPU_FEATURE_AVX2, WelsMcChroma_avx2, WelsMcChromaPair_avx2,
       WelsSampleAverage_sse2, WelsMcLuma_avx2},
      {CPU_FEATURE_SSSE3, WelsMcChroma_ssse3, WelsMcChromaPair_ssse3, WelsSampleAverage_c, WelsMcLuma_ssse3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    SWelsMcFuncTable t;
    WelsInitMcFuncs(&t, c.word);
    EXPECT_EQ(t.pfMcChroma, c.chroma);
    EXPECT_EQ(t.pfMcChromaPair, c.chroma_pair);
    EXPECT_EQ(t.pfSampleAverage, c.average);
    EXPECT_EQ(t.pfMcLuma, c.luma);
    // The three half-sample entries must come from the same instruction set as the luma entry, so
    // the expected luma kernel chooses the row.
    const HalfForms& half = kHalfForms[c.luma == WelsMcLuma_c      ? 0
                                       : c.luma == WelsMcLuma_sse2 ? 1
                                       : c.luma == WelsMcLuma_ssse3 ? 2
                                                                    : 3];
    EXPECT_EQ(t.pfLumaHalfHor, half.hor);
    EXPECT_EQ(t.pfLumaHalfVer, half.ver);
    EXPECT_EQ(t.pfLumaHalfCentre, half.centre);
  }
  // Index 8 is position (2, 0), index 2 is (0, 2) and index 10 is (2, 2): at the pure half
  // positions the table holds the half-sample kernels themselves, without a wrapper.
  EXPECT_EQ(g_kpfMcLumaPos_c[8], WelsLumaHalfHor_c);
  EXPECT_EQ(g_kpfMcLumaPos_c[2], WelsLumaHalfVer_c);
  EXPECT_EQ(g_kpfMcLumaPos_c[10], WelsLumaHalfCentre_c);
  EXPECT_EQ(g_kpfMcLumaPos_sse2[10], WelsLumaHalfCentre_sse2);
}

}  // namespace
}  // namespace wels
