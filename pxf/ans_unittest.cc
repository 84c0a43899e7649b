/*
 * Checks the filter at two levels: the kernels directly, against tables and against each other,
 * and whole planes through Ans, against an independent per-pixel model. The model is exact for the
 * portable kernels only, since the AVX2 gain may be one lower; tests that demand equality with it
 * therefore install PxfPortableCpu first, and the AVX2 plane test allows a difference of one. The
 * remaining tests cover slicing, buffer sizes, settings, log text and rejected planes.
 */
#include "pxf/ans.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pxf/pxf_api.h"
#include "pxf/pxf_cpu.h"
#include "pxf/pxf_picture.h"
#include "pxf/pxf_test_support.h"

namespace pxf {
namespace {

using Bytes = std::vector<uint8_t>;

// The filter's formulas pixel by pixel over the whole plane.
Bytes Model(const Bytes& src, int w, int h, int box, int nr_str, float sharp_str) {
  // Any box other than 3 or 5 means radius 3, which the case with box 9 below relies on.
  const int r = box == 3 ? 1 : box == 5 ? 2 : 3;
  // The integer division gives 7281, 2621 and 1337 for the three boxes, the constants the kernels
  // are instantiated with.
  const int reciprocal = 65536 / ((2 * r + 1) * (2 * r + 1));
  // The shift by 2 is 16 minus the default gain_shift of 14.
  const int a_coef = static_cast<int>(sharp_str * -713.0f) >> 2;
  const int b_coef = static_cast<int>(sharp_str * 72812.0f) >> 2;
  const int g = 256 / (nr_str + 1);
  // Starting from the source leaves the border of r pixels, and a plane too small for the box,
  // unchanged.
  Bytes out = src;
  for (int y = r; y < h - r; ++y) {
    for (int x = r; x < w - r; ++x) {
      int sum = 0;
      for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) sum += src[(y + dy) * w + x + dx];
      const int p = src[y * w + x];
      const int v = p - ((sum * reciprocal) >> 16);
      if (v == 0) continue;
      const int a = std::abs(v);
      const int t = std::min(std::max(a - 1, 0), 63);
      const int s = std::min(((a_coef * t + b_coef) * t) >> 14, 20);
      const int c = (a * (256 - std::min(g * a, 256)) + 128) >> 8;
      out[y * w + x] = static_cast<uint8_t>(std::min(std::max(v > 0 ? p - c + s : p + c - s, 0), 255));
    }
  }
  return out;
}

// Runs one tightly packed plane, stride equal to width. A failed call is reported but still
// returns the plane, zero wherever nothing was written.
Bytes Filtered(Ans& ans, const Bytes& src, int w, int h) {
  Bytes dst(src.size(), 0);
  EXPECT_EQ(kPxfOk, ans.process_luma(src.data(), w, dst.data(), w, w, h));
  return dst;
}

// The enhancement of a pixel 128 with residual +a (a = t + 1).
int Enhanced(int nr_str, float sharp_str, int a) {
  // Default parameters have threshold 1, hence a = t + 1. Pixel 128 leaves room on both sides, so
  // the final clamp to 0..255 never hides a change.
  Ans_Params params;
  ans_set_strength(&params, sharp_str);
  return ans_enhance_pixel(128, a, 256 / (nr_str + 1), params) - 128;
}

TEST(AnsKernelTest, NoiseTermsAndGains) {
  // Without sharpening the change is -c.
  const std::vector<std::pair<int, std::vector<int>>> noise = {
      {1, {1, 0}}, {2, {1, 1, 0}}, {5, {1, 1, 2, 1, 1, 0}}, {10, {1, 2, 2, 3, 3, 3, 3, 2, 2, 1, 0}}};
  for (const auto& row : noise) {
    for (size_t i = 0; i < row.second.size(); ++i)
      EXPECT_EQ(-row.second[i], Enhanced(row.first, 0.0f, static_cast<int>(i) + 1)) << row.first << " |v| " << i + 1;
    // For each of these strengths the factor times 40 exceeds 256, so the noise term has faded out
    // completely.
    EXPECT_EQ(0, Enhanced(row.first, 0.0f, 40)) << row.first;
  }
  // Without noise suppression the change is the gain s.
  const int gains_08[] = {0,  0,  1,  2,  3,  4,  5,  5,  6,  7,  8,  8,  9,  10, 10, 11, 11, 12,
                          13, 13, 14, 14, 15, 15, 16, 16, 17, 17, 18, 18, 18, 19, 19, 19, 20};
  // Noise strength 0 gives factor 256, which makes c zero for every residual. The cap of 20 holds
  // up to t 63 although the curve bends down: uncapped it peaks at 22 near t 51 and is still 21 at
  // t 63.
  for (int t = 0; t < 64; ++t) EXPECT_EQ(t < 35 ? gains_08[t] : 20, Enhanced(0, 0.8f, t + 1)) << "t " << t;
  // Close to the origin the gain is almost linear: at t 10 it is ((-357 * 10 + 36406) * 10) >> 14
  // = 20, just reaching the cap.
  for (int t = 0; t <= 10; ++t) EXPECT_EQ(2 * t, Enhanced(0, 2.0f, t + 1)) << "t " << t;
  Ans_Params params;
  ans_set_strength(&params, 0.8f);
  EXPECT_EQ(-143, params.coef_a);
  EXPECT_EQ(14562, params.coef_b);
  ans_set_strength(&params, 2.0f);
  EXPECT_EQ(-357, params.coef_a);
  EXPECT_EQ(36406, params.coef_b);
}

TEST(AnsKernelTest, VectorBoxesEqualThePortableOnes) {
  if (!pxf_cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
  const AnsHighpassKernel portable[] = {ans_highpass_box3_c, ans_highpass_box5_c, ans_highpass_box7_c};
  const AnsHighpassKernel vector[] = {ans_highpass_box3_avx2, ans_highpass_box5_avx2, ans_highpass_box7_avx2};
  // A 16-column group needs 16 + 2 * radius columns. Widths 16 and 17 therefore run only the
  // single-column loop for every box, while 22 is exactly one group for box 7 with no column left
  // over.
  for (int width : {3, 7, 16, 17, 22, 33, 100, 1283}) {
    // One row is too low for every box; seven rows leave box 7 a single output row.
    for (int rows : {1, 7, 12}) {
      // The source ends with its last row: no load may pass it.
      const Bytes src = PxfTestPicture(width, rows, static_cast<uint32_t>(width * rows));
      const int pitch = Ans::PitchFor(width);
      for (int k = 0; k < 3; ++k) {
        // The first half holds the residuals, the second the horizontal sums. Both vectors start
        // as zeros, so samples that the kernels leave unwritten compare equal.
        std::vector<int16_t> expected(static_cast<size_t>(pitch) * rows * 2), got(expected.size());
        portable[k](expected.data(), src.data(), width, rows, reinterpret_cast<uint16_t*>(expected.data()) + pitch * rows,
                    pitch, width);
        vector[k](got.data(), src.data(), width, rows, reinterpret_cast<uint16_t*>(got.data()) + pitch * rows, pitch,
                  width);
        // The residual planes; the sums beyond the box's reach are scratch.
        ASSERT_TRUE(std::equal(expected.begin(), expected.begin() + pitch * rows, got.begin()))
            << width << "x" << rows << " box " << 2 * k + 3;
      }
    }
  }
}

// Every residual -80..80 through both enhancements: the vector gain is the
// reference or, at isolated t, one lower; never where the sum A t + B goes
// negative (tiny strengths), where its two shifts would reach the cap.
TEST(AnsKernelTest, VectorEnhancementIsTheReferenceOrOneLower) {
  if (!pxf_cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
  const int width = 161;  // ten groups of 16 and one column left over
  Bytes src(width * 3);
  std::vector<int16_t> residual(width * 3);
  for (int i = 0; i < width * 3; ++i) {
    residual[i] = static_cast<int16_t>(i % width - 80);
    // Pixel 128 never clamps, while 3 and 250 drive results past 0 and 255 and so compare the
    // saturating pack with the reference clamp.
    src[i] = static_cast<uint8_t>(i < width ? 128 : i < 2 * width ? 3 : 250);  // a row each
  }
  // At 0.00141 the coefficients are A -1 and B 25, so A t + B first turns negative at t 26.
  for (float sharp : {0.0f, 0.00141f, 0.002f, 0.00346f, 0.1f, 0.5f, 0.8f, 1.0f, 1.5f, 1.9f, 2.0f}) {
    for (int nr : {0, 2, 10}) {
      Ans_Params params;
      ans_set_strength(&params, sharp);
      const uint16_t factor = static_cast<uint16_t>(256 / (nr + 1));
      Bytes expected(src.size()), got(src.size());
      // Overlap 0 makes both kernels write all three rows, although the slice type is that of an
      // inner slice.
      ans_enhance_c(src.data(), width, expected.data(), width, residual.data(), width, width, 3, factor, params,
                    kAnsSliceOnly, 0, 7);
      ans_enhance_avx2(src.data(), width, got.data(), width, residual.data(), width, width, 3, factor, params,
                       kAnsSliceOnly, 0, 7);
      int lower = 0;
      for (size_t i = 0; i < src.size(); ++i) {
        if (expected[i] == got[i]) continue;
        // Flips the difference for negative residuals, where the gain is subtracted, so that a
        // gain one lower counts as +1 on either side.
        const int toward = residual[i] > 0 ? expected[i] - got[i] : got[i] - expected[i];
        ASSERT_EQ(1, toward) << "strength " << sharp << " noise " << nr << " residual " << residual[i];
        ++lower;
      }
      if (sharp < 0.005f) {
        EXPECT_EQ(0, lower) << sharp;
      }
      if (sharp == 0.8f && nr == 0) {
        // Column 109 of the first row has residual 29. The reference takes (10558 * 28) >> 14 =
        // 18; the two shifts lose a fraction early, 10558 >> 6 = 164 and (164 * 28) >> 8 = 17.
        EXPECT_EQ(128 + 18, expected[29 + 80]);  // t 28
        EXPECT_EQ(128 + 17, got[29 + 80]);
      }
      if (lower > 0) printf("strength %.5f noise %d: %d of %zu gains one lower\n", sharp, nr, lower, src.size());
    }
  }
}

TEST(AnsFilterTest, IsolatedPixelsInAFlatArea) {
  // Residuals 10 and -9 are gains the vector form shares.
  struct Case {
    float sharp_str;
    int spike, expected_spike, expected_neighbours;
  };
  // For spike 100 the box sum is 48 * 90 + 100 = 4420 and the mean 90, so the residual is 10 and
  // the gain at 0.8 is 7. For spike 80 the mean is 89 and the residual -9, with gain 6. The
  // neighbours then have residual 0 or 1, which gives 90 or 89.
  const Case cases[] = {{0.8f, 100, 107, 90}, {0.8f, 80, 74, 89}, {2.0f, 100, 118, 90}, {2.0f, 80, 64, 89}};
  const int w = 32, h = 32;
  for (const Case& c : cases) {
    Ans ans(2, 1, 7, c.sharp_str);
    Bytes src(w * h, 90);
    src[16 * w + 16] = static_cast<uint8_t>(c.spike);
    const Bytes out = Filtered(ans, src, w, h);
    EXPECT_EQ(c.expected_spike, out[16 * w + 16]) << c.spike;
    EXPECT_EQ(c.expected_neighbours, out[13 * w + 19]) << c.spike;  // inside the box
    EXPECT_EQ(89, out[12 * w + 16]) << c.spike;                      // beyond it
    EXPECT_EQ(90, out[2 * w + 16]) << c.spike;                       // the border
  }
}

TEST(AnsFilterTest, FlatAreasIdentityAndBorders) {
  for (int box : {3, 5, 7}) {
    const int r = box == 3 ? 1 : box == 5 ? 2 : 3;
    Ans ans(2, 1, box, 0.8f);
    const Bytes flat(40 * 30, 60);
    const Bytes out = Filtered(ans, flat, 40, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool border = y < r || y >= 30 - r || x < r || x >= 40 - r;
        // The truncated reciprocal makes the mean of a flat 60 come out as 59. The residual 1 has
        // t 0, so no gain, and noise strength 2 takes one off.
        ASSERT_EQ(border ? 60 : 59, out[y * 40 + x]) << box << " " << x << "," << y;
      }
    // Planes narrower or lower than the box come out unchanged.
    const Bytes narrow = PxfTestPicture(box - 1, 20, 3);
    EXPECT_EQ(narrow, Filtered(ans, narrow, box - 1, 20)) << box;
    const Bytes low = PxfTestPicture(20, box - 1, 4);
    EXPECT_EQ(low, Filtered(ans, low, 20, box - 1)) << box;
  }
  // Noise strength 0 makes c zero and sharpening 0 makes s zero, so every pixel must pass through,
  // whatever its residual.
  Ans identity(0, 1, 7, 0.0f);
  const Bytes picture = PxfTestPicture(64, 48, 5);
  EXPECT_EQ(picture, Filtered(identity, picture, 64, 48));
}

TEST(AnsFilterTest, EveryThreadCountGivesTheModelsPlaneInPlaceOrNot) {
  const PxfPortableCpu portable;
  ScopedPxfCpuForTesting cpus(&portable, 8);
  struct Case {
    int w, h, box, nr_str;
    float sharp_str;
  };
  // Height 6 with 4 threads would start slices above the plane: capped.
  const Case cases[] = {{96, 64, 7, 2, 0.8f}, {77, 41, 5, 10, 2.0f}, {50, 23, 3, 1, 1.3f},
                        {33, 6, 7, 5, 0.5f},  {64, 17, 9, 0, 0.8f}};
  for (const Case& c : cases) {
    const Bytes src = PxfTestPicture(c.w, c.h, static_cast<uint32_t>(c.w * c.h));
    // In the case of height 6 the box of seven rows never fits, so the expected plane is the
    // source itself.
    const Bytes expected = Model(src, c.w, c.h, c.box, c.nr_str, c.sharp_str);
    for (int threads = 1; threads <= 4; ++threads) {
      Ans ans(c.nr_str, threads, c.box, c.sharp_str);
      EXPECT_EQ(expected, Filtered(ans, src, c.w, c.h)) << c.w << "x" << c.h << " threads " << threads;
      // In place, a slice writes rows that its neighbour needs as context. The result must still
      // match the model, which reads only unmodified source pixels.
      Bytes in_place = src;
      EXPECT_EQ(kPxfOk, ans.process_luma(in_place.data(), c.w, in_place.data(), c.w, c.w, c.h));
      EXPECT_EQ(expected, in_place) << c.w << "x" << c.h << " in place, threads " << threads;
      // Padded rows: the bytes after each row stay.
      const int stride = c.w + 5;
      // The marker 0xa5 fills the five bytes after each row, so a write past the width shows up in
      // the check below.
      Bytes padded(static_cast<size_t>(stride) * c.h, 0xa5);
      for (int y = 0; y < c.h; ++y) std::copy_n(src.begin() + y * c.w, c.w, padded.begin() + y * stride);
      EXPECT_EQ(kPxfOk, ans.process_luma(padded.data(), stride, padded.data(), stride, c.w, c.h));
      for (int y = 0; y < c.h; ++y) {
        ASSERT_TRUE(std::equal(expected.begin() + y * c.w, expected.begin() + (y + 1) * c.w,
                               padded.begin() + y * stride));
        ASSERT_EQ(Bytes(5, 0xa5), Bytes(padded.begin() + y * stride + c.w, padded.begin() + (y + 1) * stride));
      }
    }
  }
}

TEST(AnsFilterTest, VectorFormGivesOnePictureAtEveryThreadCount) {
  if (!pxf_cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
  ScopedPxfCpuForTesting cpus(nullptr, 8);
  // A width of 203 is twelve groups of 16 and eleven columns left over. Slices split the plane by
  // rows only, so a pixel takes the same path, vector or single-column, at every thread count.
  const int w = 203, h = 77;
  const Bytes src = PxfTestPicture(w, h, 21);
  const Bytes model = Model(src, w, h, 7, 2, 0.8f);
  Ans single(2, 1, 7, 0.8f);
  const Bytes expected = Filtered(single, src, w, h);
  int differing = 0;
  for (size_t i = 0; i < src.size(); ++i) {
    ASSERT_LE(std::abs(expected[i] - model[i]), 1) << i;
    differing += expected[i] != model[i];
  }
  printf("AVX2 differs from the model in %d of %zu pixels\n", differing, src.size());
  for (int threads = 2; threads <= 4; ++threads) {
    Ans ans(2, threads, 7, 0.8f);
    EXPECT_EQ(expected, Filtered(ans, src, w, h)) << threads;
  }
}

TEST(AnsFilterTest, SlicesAndWorkBuffers) {
  ScopedPxfCpuForTesting cpus(nullptr, 8);
  struct Case {
    int w, h, threads, pitch;
    int64_t bytes;
  };
  // The rows per buffer are height / threads, plus 4 for each inner edge of the widest slice, plus
  // 1: 360 + 4 + 1 = 365, 120 + 8 + 1 = 129 and 360 + 1 = 361. The factor 4 is two 16-bit planes,
  // residuals and horizontal sums. The pitch for 1280 is 1406 rounded down to a multiple of 64,
  // 1344.
  const Case cases[] = {{1280, 720, 2, 1344, 1344 * 365 * 4}, {640, 360, 3, 704, 704 * 129 * 4},
                        {640, 360, 1, 704, 704 * 361 * 4}};
  for (const Case& c : cases) {
    Ans ans(2, c.threads, 7, 0.8f);
    const Bytes src(static_cast<size_t>(c.w) * c.h, 128);
    Filtered(ans, src, c.w, c.h);
    EXPECT_EQ(c.pitch, ans.pitch()) << c.w;
    EXPECT_EQ(c.bytes, ans.work_buffer_bytes()) << c.w << " threads " << c.threads;
  }
  // A new thread count rebuilds existing buffers at once for the stored size;
  // before the first frame it waits for it.
  Ans rebuilt(2, 1, 7, 0.8f);
  EXPECT_EQ(kPxfOk, rebuilt.config(2, 3, 7, 0.8f));
  EXPECT_EQ(0, rebuilt.work_buffer_bytes());
  Filtered(rebuilt, Bytes(640 * 360, 128), 640, 360);
  EXPECT_EQ(704 * 129 * 4, rebuilt.work_buffer_bytes());
  EXPECT_EQ(kPxfOk, rebuilt.config(2, 1, 7, 0.8f));
  EXPECT_EQ(704 * 361 * 4, rebuilt.work_buffer_bytes());
  // Six rows hold one slice of four or more rows only.
  Ans small(2, 4, 7, 0.8f);
  // An inner slice starts reading 4 rows above its own. Four slices of a 6-row plane would be one
  // row each, putting the second one's start at row -3.
  EXPECT_EQ(1, small.SlicesFor(6));
  EXPECT_EQ(2, small.SlicesFor(8));
  EXPECT_EQ(4, small.SlicesFor(720));
}

TEST(AnsFilterTest, SettingsAndLogLines) {
  ScopedPxfCpuForTesting cpus(nullptr, 6);
  PxfLogRecorder recorder;
  // In the constructor an out-of-range strength falls back to its default; a thread count is
  // clamped instead, 0 to 1 and 1000 to the 6 set above.
  Ans defaults(11, 0, 7, 2.5f);
  EXPECT_EQ(0.8f, defaults.sharp_str());
  EXPECT_EQ(2, defaults.nr_str());
  EXPECT_EQ(1, defaults.threads());
  Ans negative(-1, 1000, 5, -0.1f);
  EXPECT_EQ(2, negative.nr_str());
  EXPECT_EQ(6, negative.threads());
  Ans ans(4, 2, 3, 1.5f);
  // Unlike the constructor, config keeps the current strengths when the new ones are out of range.
  // The thread count is still applied, clamped from 0 to 1.
  EXPECT_EQ(kPxfOk, ans.config(11, 0, 3, 2.5f));
  EXPECT_EQ(1.5f, ans.sharp_str());
  EXPECT_EQ(4, ans.nr_str());
  EXPECT_EQ(1, ans.threads());
  // Both 10 and 2.0 are the highest values accepted; 11 and 2.5 were refused above.
  EXPECT_EQ(kPxfOk, ans.config(10, 3, 5, 2.0f));
  EXPECT_EQ(2.0f, ans.sharp_str());
  EXPECT_EQ(10, ans.nr_str());
  // Whole lines are compared, the bracketed tag and number included, so any edit to the log text
  // must be made here too. The values are the settled ones, not the arguments.
  EXPECT_THAT(recorder.Matching("ans, "),
              testing::ElementsAre(
                  "[PXF-Ans:269]init ans, ans_sharp_str = 0.800000, ans_nr_str = 2, ans_threads = 1, ans_box = 7",
                  "[PXF-Ans:269]init ans, ans_sharp_str = 0.800000, ans_nr_str = 2, ans_threads = 6, ans_box = 5",
                  "[PXF-Ans:269]init ans, ans_sharp_str = 1.500000, ans_nr_str = 4, ans_threads = 2, ans_box = 3",
                  "[PXF-config:340]config ans, ans_sharp_str = 1.500000, ans_nr_str = 4, ans_threads = 1, ans_box = 3",
                  "[PXF-config:340]config ans, ans_sharp_str = 2.000000, ans_nr_str = 10, ans_threads = 3, "
                  "ans_box = 5"));
}

TEST(AnsFilterTest, SizeChangesReallocateOnceAndBadPlanesWriteNothing) {
  const PxfPortableCpu portable;
  ScopedPxfCpuForTesting cpus(&portable, -1);
  PxfLogRecorder recorder;
  Ans ans(2, 1, 7, 0.8f);
  const Bytes big = PxfTestPicture(64, 48, 1);
  const Bytes small = PxfTestPicture(32, 16, 2);
  Filtered(ans, big, 64, 48);
  // Repeating the size must log nothing; only the switch to 32x16 may add the line expected below.
  Filtered(ans, big, 64, 48);
  // The smaller plane follows a larger one, so residuals left over from the earlier run would show
  // as a difference from the model.
  EXPECT_EQ(Model(small, 32, 16, 7, 2, 0.8f), Filtered(ans, small, 32, 16));
  EXPECT_THAT(recorder.Matching("size changed"),
              testing::ElementsAre("[PXF-process_luma:436]Ans pixel size changed, last[64x48, stride 0], "
                                   "curr[32x16, stride 32]"));
  Bytes dst(64 * 48, 9);
  // Only the source stride is wrong here, 63 for a width of 64. The destination is usable, so its
  // fill of 9 proves that nothing was written.
  EXPECT_EQ(kPxfInvalidPlanes, ans.process_luma(big.data(), 63, dst.data(), 64, 64, 48));
  EXPECT_EQ(kPxfInvalidPlanes, ans.process(big.data(), 0, nullptr, 0, 64, 32));
  EXPECT_EQ(Bytes(64 * 48, 9), dst);
  // Only the second call goes through process, which logs the failure once more on top of the line
  // from process_luma; hence one line here and two below.
  EXPECT_EQ(1u, recorder.Matching("[PXF-process:474]call process_luma failed, ret=[1]").size());
  EXPECT_EQ(2u, recorder.Matching("[PXF-process_luma:408]Ans invalid input").size());
}

}  // namespace
}  // namespace pxf
