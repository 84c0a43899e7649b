/*
 * Tests the border kernels, the driver that chooses among them and the rule that fills their
 * table. The kernel test fills a guarded plane with random samples, takes a snapshot, runs one
 * form and lets ExpectExpanded compare the memory sample by sample. The driver test passes spy
 * kernels that log to the global g_calls and then do the real work, so both the choice of kernel
 * and the resulting samples are checked. The table test only compares function pointers.
 */
#include "codec/common/expand_picture.h"

#include <algorithm>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelForm;
using wels_test::KernelRandom;

// Plane memory as the codec allocates it: 16-byte aligned rows, the border
// inside, and 16 further canary samples around it that must stay untouched.
wels_test::PlaneShape BorderedShape(int width, int height, int border) {
  // Rounds up to a multiple of 16 and still leaves 16 canary samples on both sides. Width 13 with
  // border 32 gives 108 / 16 * 16 + 16 = 112, and 13 + 64 + 32 = 109 are needed.
  const int stride = (width + 2 * border + 16 + 15) / 16 * 16 + 16;
  return {width, height, border + 16, stride, 16, 0};
}

// Every sample of [-B, W+B) x [-B, H+B) equals the clamped picture sample;
// the picture itself and everything beyond the border are unchanged.
void ExpectExpanded(const GuardedPlane& plane, const std::vector<uint8_t>& before, int border) {
  // The ASSERT macros below return from this helper only, so after a mismatch the calling test
  // carries on with its next statement.
  const int w = plane.shape().width;
  const int h = plane.shape().height;
  const std::vector<uint8_t> after = plane.Snapshot();
  for (size_t i = 0; i < after.size(); ++i) {
    int x, y;
    plane.Locate(i, &x, &y);
    const bool picture = x >= 0 && x < w && y >= 0 && y < h;
    const bool in_border = !picture && x >= -border && x < w + border && y >= -border && y < h + border;
    if (in_border) {
      // The expected value comes from the plane after the call. That is sound because the other
      // branch requires the picture samples to equal their earlier snapshot. In a 16x16 picture,
      // border sample (-3, 20) must equal picture sample (0, 15).
      const uint8_t want = *plane.At(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
      ASSERT_EQ(after[i], want) << "border sample (" << x << ", " << y << ")";
    } else {
      ASSERT_EQ(after[i], before[i]) << "sample (" << x << ", " << y << ") is not border";
    }
  }
}

using Form = KernelForm<PExpandBorderFunc>;

// The portable forms also get odd sizes such as 13x7 and 5x3, while the SSE2 forms get only widths
// their alignment assert accepts. Chroma widths 8, 24 and 40 extend to 40, 56 and 72 bytes and so
// reach the 8-byte tail column; the Mod16 form is given multiples of 16 alone.
TEST(ExpandPictureTest, EveryFormFillsExactlyTheBorderWithClampedSamples) {
  struct Case {
    Form form;
    int border;
    std::vector<std::pair<int, int>> sizes;
  };
  const Case cases[] = {
      {{"WelsExpandLumaBorder_c", 0, WelsExpandLumaBorder_c}, kLumaBorder, {{16, 16}, {48, 32}, {64, 16}, {13, 7}}},
      {{"WelsExpandLumaBorder_sse2", CPU_FEATURE_SSE2, WelsExpandLumaBorder_sse2}, kLumaBorder,
       {{16, 16}, {48, 32}, {64, 16}}},
      {{"WelsExpandChromaBorder_c", 0, WelsExpandChromaBorder_c}, kChromaBorder, {{8, 8}, {24, 16}, {32, 8}, {5, 3}}},
      {{"WelsExpandChromaBorder_sse2", CPU_FEATURE_SSE2, WelsExpandChromaBorder_sse2}, kChromaBorder,
       {{8, 8}, {24, 16}, {32, 8}, {40, 4}}},
      {{"WelsExpandChromaBorderMod16_sse2", CPU_FEATURE_SSE2, WelsExpandChromaBorderMod16_sse2}, kChromaBorder,
       {{16, 8}, {32, 8}, {64, 16}}},
  };
  KernelRandom random;
  for (const Case& c : cases) {
    if (!wels_test::HostRuns(c.form.name, c.form.flags))
      continue;
    for (auto [w, h] : c.sizes) {
      SCOPED_TRACE(std::string(c.form.name) + " " + std::to_string(w) + "x" + std::to_string(h));
      GuardedPlane plane(BorderedShape(w, h, c.border));
      plane.FillRandom(random);
      // Must follow the random fill and precede the kernel call, since it is the reference for
      // samples that may not change.
      const std::vector<uint8_t> before = plane.Snapshot();
      c.form.fn(plane.origin(), plane.stride(), w, h);
      EXPECT_TRUE(wels_test::LeftX87Clean(c.form.name));
      ExpectExpanded(plane, before, c.border);
      // The outermost corners depend on the side borders being filled before the rows are copied.
      // For 8x8 with border 16, (-16, -16) must match (0, 0) and (23, 23) must match (7, 7).
      EXPECT_EQ(*plane.At(-c.border, -c.border), *plane.At(0, 0));
      EXPECT_EQ(*plane.At(w + c.border - 1, h + c.border - 1), *plane.At(w - 1, h - 1));
    }
  }
}

// Records which kernel the driver calls on which plane.
std::vector<std::pair<char, const uint8_t*>> g_calls;
// PExpandBorderFunc is a plain function pointer and can carry no state, hence the global log.
// Forwarding to the portable kernel makes the planes come out expanded, so their contents can be
// checked too.
void LumaSpy(uint8_t* p, int32_t s, int32_t w, int32_t h) {
  g_calls.push_back({'L', p});
  WelsExpandLumaBorder_c(p, s, w, h);
}
// Tags the call with the slot it stands in; the two chroma spies expand identically, so only the
// tag tells them apart.
void Chroma0Spy(uint8_t* p, int32_t s, int32_t w, int32_t h) {
  g_calls.push_back({'0', p});
  WelsExpandChromaBorder_c(p, s, w, h);
}
void Chroma1Spy(uint8_t* p, int32_t s, int32_t w, int32_t h) {
  g_calls.push_back({'1', p});
  WelsExpandChromaBorder_c(p, s, w, h);
}

TEST(ExpandPictureTest, DriverPicksTheChromaSlotByWidth) {
  struct Case {
    int width, height;
    char chroma_slot;  // 0 when the driver's own portable path serves chroma
  };
  // The chroma widths are 8, 15, 24, 32 and 20: two below 16, two for slot 0 and one multiple of
  // 16 for slot 1.
  const Case cases[] = {{16, 16, 0}, {30, 16, 0}, {48, 32, '0'}, {64, 32, '1'}, {40, 8, '0'}};
  KernelRandom random;
  const PExpandBorderFunc chroma[2] = {Chroma0Spy, Chroma1Spy};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    GuardedPlane y(BorderedShape(c.width, c.height, kLumaBorder));
    GuardedPlane u(BorderedShape(c.width / 2, c.height / 2, kChromaBorder));
    GuardedPlane v(BorderedShape(c.width / 2, c.height / 2, kChromaBorder));
    for (GuardedPlane* p : {&y, &u, &v})
      p->FillRandom(random);
    const auto before_y = y.Snapshot(), before_u = u.Snapshot(), before_v = v.Snapshot();
    uint8_t* const planes[3] = {y.origin(), u.origin(), v.origin()};
    const int32_t strides[3] = {y.stride(), u.stride(), v.stride()};
    // The log outlives a case, so it is emptied before each driver call.
    g_calls.clear();
    WelsExpandPicture(planes, c.width, c.height, strides, LumaSpy, chroma);
    // Order matters in the comparison: luma first, then Cb, then Cr. Number 0 adds no chroma
    // entries, because the driver then calls the portable kernel directly and no spy sees it; the
    // character '0' is nonzero and does add them.
    std::vector<std::pair<char, const uint8_t*>> want = {{'L', y.origin()}};
    if (c.chroma_slot != 0)
      want.insert(want.end(), {{c.chroma_slot, u.origin()}, {c.chroma_slot, v.origin()}});
    EXPECT_EQ(g_calls, want);
    ExpectExpanded(y, before_y, kLumaBorder);
    // Also proves that chroma was expanded in the cases where the log shows no chroma call.
    ExpectExpanded(u, before_u, kChromaBorder);
    ExpectExpanded(v, before_v, kChromaBorder);
  }
}

TEST(ExpandPictureTest, FillRuleTakesSse2FormsOnlyWithTheSse2Flag) {
  struct Case {
    uint32_t word;
    PExpandBorderFunc luma, chroma0, chroma1;
  };
  // The middle word sets every bit except SSE2, so a form chosen on some other flag would show up.
  const Case cases[] = {
      {0, WelsExpandLumaBorder_c, WelsExpandChromaBorder_c, WelsExpandChromaBorder_c},
      {~CPU_FEATURE_SSE2, WelsExpandLumaBorder_c, WelsExpandChromaBorder_c, WelsExpandChromaBorder_c},
      {CPU_FEATURE_SSE2, WelsExpandLumaBorder_sse2, WelsExpandChromaBorder_sse2, WelsExpandChromaBorderMod16_sse2},
  };
  for (const Case& c : cases) {
    // Left uninitialized on purpose of the check: the fill function has to assign all three
    // pointers itself.
    SBorderExpandKernels k;
    WelsInitExpandPictureFuncs(&k, c.word);
    EXPECT_EQ(k.pfExpandLumaBorder, c.luma);
    EXPECT_EQ(k.pfExpandChromaBorder[0], c.chroma0);
    EXPECT_EQ(k.pfExpandChromaBorder[1], c.chroma1);
  }
}

}  // namespace
}  // namespace wels
