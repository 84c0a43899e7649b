/*
 * Tests the forms of the statistics kernels against the portable form and against values worked
 * out by hand. RunSlot calls one kernel of a form's table and collects its outputs in a Stats,
 * whose canaries reveal writes to arrays or slots the kernel should leave alone. Picture supplies
 * the aligned sample planes. Tests that run kernels ask HostRuns first and skip a form the machine
 * cannot execute.
 */
#include "codec/processing/vaa.h"

#include <stdint.h>

#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::KernelRandom;

// One form of the five kernels, named by its instruction set.
struct VaaForm {
  const char* name;
  // CPU feature the form needs; 0 marks the portable form.
  uint32_t flags;
  SVaaKernels k;
};

// The portable form has to stay first, because the random picture test takes its expected results
// from kForms[0].
const VaaForm kForms[] = {
    {"_c", 0, {WelsVaaSadBgd_c, WelsVaaSadSsdBgd_c, WelsVaaSad_c, WelsVaaSadVar_c, WelsVaaSadSsd_c}},
    {"_sse2",
     CPU_FEATURE_SSE2,
     {WelsVaaSadBgd_sse2, WelsVaaSadSsdBgd_sse2, WelsVaaSad_sse2, WelsVaaSadVar_sse2, WelsVaaSadSsd_sse2}},
    {"_avx2",
     CPU_FEATURE_AVX2,
     {WelsVaaSadBgd_avx2, WelsVaaSadSsdBgd_avx2, WelsVaaSad_avx2, WelsVaaSadVar_avx2, WelsVaaSadSsd_avx2}},
};

// Output arrays filled with a canary, so that a slot a kernel must not write
// stays recognisable.
struct Stats {
  // Each array has room for one macroblock more than the picture holds: four extra block entries
  // or one extra macroblock entry. They catch a write just past the end, and keep the arrays
  // non-empty when macroblocks is 0.
  explicit Stats(int macroblocks)
      : sad(4 * macroblocks + 4, kCanary), sd(4 * macroblocks + 4, kCanary), mad(4 * macroblocks + 4, 0xa5),
        sum(macroblocks + 1, kCanary), square(macroblocks + 1, kCanary), ssd(macroblocks + 1, kCanary) {}
  // Negative, so it cannot be a SAD, a sample sum or a sum of squares. A block's signed
  // difference, which spans -16320 .. 16320, could equal it.
  static constexpr int32_t kCanary = -12345;
  int32_t frame_sad = kCanary;
  std::vector<int32_t> sad, sd;
  std::vector<uint8_t> mad;
  std::vector<int32_t> sum, square, ssd;
  // Compares the spare and unwritten entries too, so a form that writes an array its slot does not
  // have differs from the expected Stats.
  bool operator==(const Stats& o) const {
    return frame_sad == o.frame_sad && sad == o.sad && sd == o.sd && mad == o.mad && sum == o.sum &&
           square == o.square && ssd == o.ssd;
  }
};

// Runs kernel `slot` (0 .. 4, the table's order) of a form.
void RunSlot(const SVaaKernels& k, int slot, const uint8_t* cur, const uint8_t* ref, int w, int h, int stride,
         Stats* s) {
  // Arrays not passed to a kernel keep their canary. Slot 1 takes the signed differences and
  // maxima after the macroblock arrays, unlike slot 0.
  switch (slot) {
    case 0: k.pfVaaSadBgd(cur, ref, w, h, stride, &s->frame_sad, s->sad.data(), s->sd.data(), s->mad.data()); break;
    case 1:
      k.pfVaaSadSsdBgd(cur, ref, w, h, stride, &s->frame_sad, s->sad.data(), s->sum.data(), s->square.data(),
                       s->ssd.data(), s->sd.data(), s->mad.data());
      break;
    case 2: k.pfVaaSad(cur, ref, w, h, stride, &s->frame_sad, s->sad.data()); break;
    case 3: k.pfVaaSadVar(cur, ref, w, h, stride, &s->frame_sad, s->sad.data(), s->sum.data(), s->square.data()); break;
    default:
      k.pfVaaSadSsd(cur, ref, w, h, stride, &s->frame_sad, s->sad.data(), s->sum.data(), s->square.data(),
                    s->ssd.data());
  }
}

struct Picture {
  // Aligning skips at most 15 of the 32 extra bytes, so stride * h samples fit after the aligned
  // start.
  Picture(int h, int stride) : stride(stride), cur(stride * h + 32), ref(stride * h + 32) {}
  // 16-byte aligned rows at a stride that is a multiple of 16.
  uint8_t* Cur() { return Aligned(cur); }
  uint8_t* Ref() { return Aligned(ref); }
  static uint8_t* Aligned(std::vector<uint8_t>& v) {
    // Rounds the address up to a multiple of 16: one ending in 0x09 moves on by 7 bytes, one
    // already aligned stays.
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(v.data()) + 15) & ~uintptr_t{15});
  }
  int stride;
  std::vector<uint8_t> cur, ref;
};

TEST(VaaTest, EveryFormEqualsThePortableFormOnRandomPictures) {
  // Widths with whole, odd and partial macroblock counts; 40 gives 2.
  const std::pair<int, int> sizes[] = {{16, 16}, {48, 32}, {40, 16}, {64, 48}, {80, 40}, {176, 144}};
  KernelRandom random;
  for (auto [w, h] : sizes) {
    // Rounds the width up to a multiple of 16 and adds 16 more: 40 gives 64 and 16 gives 32. The
    // stride thus always differs from the width, and a kernel mixing up the two fails.
    Picture p(h, (w + 31) & ~15);
    // The padding is filled as well, so samples read from outside the picture would disturb the
    // statistics.
    random.FillSamples(p.cur.data(), p.cur.size());
    random.FillSamples(p.ref.data(), p.ref.size());
    // Partial macroblocks are dropped in both directions: 80x40 gives 5 * 2 = 10.
    const int mbs = (w >> 4) * (h >> 4);
    for (int slot = 0; slot < 5; ++slot) {
      Stats want(mbs);
      RunSlot(kForms[0].k, slot, p.Cur(), p.Ref(), w, h, p.stride, &want);
      for (const VaaForm& f : kForms) {
        if (!wels_test::HostRuns(f.name, f.flags))
          continue;
        SCOPED_TRACE(std::string(f.name) + " slot " + std::to_string(slot) + " " + std::to_string(w) + "x" +
                     std::to_string(h));
        Stats got(mbs);
        RunSlot(f.k, slot, p.Cur(), p.Ref(), w, h, p.stride, &got);
        EXPECT_TRUE(got == want);
      }
    }
  }
}

TEST(VaaTest, IdenticalAndShiftedPicturesGiveTheirKnownStatistics) {
  for (const VaaForm& f : kForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    SCOPED_TRACE(f.name);
    // 16 rows at stride 32 make a 32x16 picture: two macroblocks side by side, eight blocks.
    Picture p(16, 32);
    // Values run from 100 to 106, so adding 1 further down cannot wrap a byte.
    for (int i = 0; i < 32 * 16; ++i)
      p.Cur()[i] = static_cast<uint8_t>(i % 7 + 100);
    std::copy(p.Cur(), p.Cur() + 32 * 16, p.Ref());
    Stats same(2);
    // Slot 1 is used because it fills every output array.
    RunSlot(f.k, 1, p.Cur(), p.Ref(), 32, 16, 32, &same);
    EXPECT_EQ(same.frame_sad, 0);
    // The sum and the sum of squares depend on the current picture alone, so they are not zero
    // even for identical pictures. The expected values cover macroblock 0, columns 0 .. 15.
    int64_t sum = 0, square = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        sum += p.Cur()[y * 32 + x];
        square += p.Cur()[y * 32 + x] * p.Cur()[y * 32 + x];
      }
    EXPECT_EQ(same.sum[0], sum);
    EXPECT_EQ(same.square[0], square);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(same.sad[k], 0);
      EXPECT_EQ(same.sd[k], 0);
      EXPECT_EQ(same.mad[k], 0);
    }
    EXPECT_EQ(same.ssd[0], 0);
    EXPECT_EQ(same.ssd[1], 0);
    // Every current sample is now one above its reference. A block of 64 samples then has SAD 64,
    // signed difference +64 and maximum 1; a macroblock has 256 squared differences of 1, and the
    // frame has 8 * 64 = 512.
    for (int i = 0; i < 32 * 16; ++i)
      p.Cur()[i] = static_cast<uint8_t>(p.Ref()[i] + 1);
    Stats plus(2);
    RunSlot(f.k, 1, p.Cur(), p.Ref(), 32, 16, 32, &plus);
    EXPECT_EQ(plus.frame_sad, 8 * 64);
    for (int k = 0; k < 8; ++k) {
      EXPECT_EQ(plus.sad[k], 64);
      EXPECT_EQ(plus.sd[k], 64);
      EXPECT_EQ(plus.mad[k], 1);
    }
    EXPECT_EQ(plus.ssd[0], 256);
    EXPECT_EQ(plus.sd[8], Stats::kCanary);  // two macroblocks only
  }
}

TEST(VaaTest, MacroblocksStartAtColumnZeroOfEachRowAndFourSadsMakeTheFrame) {
  // Width 40: two macroblocks a row, columns 32 .. 39 differ but count not.
  Picture p(32, 48);
  std::fill(p.cur.begin(), p.cur.end(), 0);
  std::fill(p.ref.begin(), p.ref.end(), 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 32; x < 40; ++x)
      p.Cur()[y * 48 + x] = 200;
    // Column 3 in rows 0 .. 15 falls in blocks 0 and 2 of macroblock 0. Column 28 in rows 16 .. 31
    // falls in blocks 1 and 3 of macroblock 3, which spans columns 16 .. 31.
    p.Cur()[y * 48 + (y < 16 ? 3 : 28)] = 9;  // MB 0 left blocks, MB 3 right ones
  }
  for (const VaaForm& f : kForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    Stats s(4);
    RunSlot(f.k, 2, p.Cur(), p.Ref(), 40, 32, 48, &s);
    // One sample of 9 in each of 32 rows gives 288. Counting the partial column would add 32 * 8 *
    // 200 = 51200.
    EXPECT_EQ(s.frame_sad, 32 * 9) << f.name;
    EXPECT_EQ(s.sad[0] + s.sad[2], 16 * 9) << f.name;
    EXPECT_EQ(s.sad[4 * 3 + 1] + s.sad[4 * 3 + 3], 16 * 9) << f.name;
    // Macroblock 1 holds no differences; a row start or block index that is off would likely spill
    // into it.
    EXPECT_EQ(s.sad[4] + s.sad[5] + s.sad[6] + s.sad[7], 0) << f.name;
    EXPECT_EQ(s.sad[0] + s.sad[1] + s.sad[2] + s.sad[3] + s.sad[12] + s.sad[13] + s.sad[14] + s.sad[15],
              s.frame_sad)
        << f.name;
  }
}

TEST(VaaTest, PicturesBelowOneMacroblockGiveAZeroFrameSadOnly) {
  Picture p(32, 32);
  std::fill(p.cur.begin(), p.cur.end(), 255);
  std::fill(p.ref.begin(), p.ref.end(), 0);
  for (const VaaForm& f : kForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    // A side below 16 shifts down to zero macroblocks, so the walk's loops store nothing, yet the
    // frame SAD is still written.
    for (auto [w, h] : {std::pair<int, int>{15, 32}, {32, 15}, {8, 8}}) {
      for (int slot = 0; slot < 5; ++slot) {
        Stats s(0);
        RunSlot(f.k, slot, p.Cur(), p.Ref(), w, h, 32, &s);
        Stats untouched(0);
        untouched.frame_sad = 0;
        EXPECT_TRUE(s == untouched) << f.name << " slot " << slot << " " << w << "x" << h;
      }
    }
  }
}

// Black against white over 4096x2304 (36864 macroblocks) sums to
// 2,406,481,920: the frame SAD saturates instead of wrapping negative.
TEST(VaaTest, FrameSadOfTheLargestPicturesSaturates) {
  const int w = 4096, h = 2304;
  Picture p(h, w);
  std::fill(p.cur.begin(), p.cur.end(), 255);
  std::fill(p.ref.begin(), p.ref.end(), 0);
  for (const VaaForm& f : kForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    Stats s(36864);
    RunSlot(f.k, 2, p.Cur(), p.Ref(), w, h, w, &s);
    EXPECT_EQ(s.frame_sad, INT32_MAX) << f.name;
    // The last block of the last macroblock holds its plain 16320: only the frame total saturates,
    // and the walk reached the end.
    EXPECT_EQ(s.sad[4 * 36863 + 3], 64 * 255) << f.name;
  }
}

TEST(VaaTest, FillRuleStoresSse2ThenAvx2Forms) {
  for (const VaaForm& f : kForms) {
    SVaaKernels k;
    // A form with a feature flag also gets the SSE2 bit, so the AVX2 case looks like a machine
    // with both and must end with the AVX2 pointers. Pointers are only compared, never called, so
    // no HostRuns check is needed.
    WelsInitVaaFuncs(&k, f.flags | (f.flags ? CPU_FEATURE_SSE2 : 0));
    EXPECT_EQ(k.pfVaaSadBgd, f.k.pfVaaSadBgd) << f.name;
    EXPECT_EQ(k.pfVaaSadSsdBgd, f.k.pfVaaSadSsdBgd) << f.name;
    EXPECT_EQ(k.pfVaaSad, f.k.pfVaaSad) << f.name;
    EXPECT_EQ(k.pfVaaSadVar, f.k.pfVaaSadVar) << f.name;
    EXPECT_EQ(k.pfVaaSadSsd, f.k.pfVaaSadSsd) << f.name;
  }
}

}  // namespace
}  // namespace wels
