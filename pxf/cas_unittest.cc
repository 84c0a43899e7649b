/*
 * Checks the sharpening kernels against a scalar model written out separately here, then the
 * filter object around them through its C-style functions. ExpectModel runs a kernel over a
 * picture, asks ModelPixel for the expected values and counts the quotients that are not finite;
 * the test for vanishing denominators depends on that count. The AVX2 kernel is exercised when the
 * CPU has it, with its copied border taken into account by InVectorBorder. The later tests cover
 * settings, log lines, in-place work, chroma and threads.
 */
#include "pxf/cas.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <math.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "pxf/pxf_api.h"
#include "pxf/pxf_cpu.h"
#include "pxf/pxf_picture.h"
#include "pxf/pxf_test_support.h"

namespace pxf {
namespace {

using Bytes = std::vector<uint8_t>;

// The sharpening formula step by step in 32-bit floats, edges repeating the
// border; `reciprocal` takes the weight as amp times 1 / divisor. Sets
// *undefined when the quotient is not finite.
int ModelPixel(const Bytes& p, int w, int h, int x, int y, float strength, bool reciprocal, bool* undefined) {
  auto at = [&](int dy, int dx) {
    const int yy = std::min(std::max(y + dy, 0), h - 1);
    const int xx = std::min(std::max(x + dx, 0), w - 1);
    return static_cast<int>(p[yy * w + xx]);
  };
  const int c = at(0, 0), l = at(0, -1), r = at(0, 1), u = at(-1, 0), d = at(1, 0);
  const int mn_cross = std::min({c, l, r, u, d}), mx_cross = std::max({c, l, r, u, d});
  int mn_all = 255, mx_all = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      mn_all = std::min(mn_all, at(dy, dx));
      mx_all = std::max(mx_all, at(dy, dx));
    }
  if (mx_cross + mx_all == 0) return 0;
  float ratio = static_cast<float>(std::min(mn_cross + mn_all, 511 - (mx_cross + mx_all))) /
                static_cast<float>(mx_cross + mx_all);
  ratio = ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
  const float amp = sqrtf(ratio);
  const float step = strength * -11.99f;
  const float divisor = -(step + 16.0f);
  const float weight = reciprocal ? amp * (1.0f / divisor) : amp / divisor;
  const float top = static_cast<float>(l + u + r + d) * weight + static_cast<float>(c);
  const float bottom = weight * 4.0f + 1.0f;
  const float out = top / bottom;
  if (!std::isfinite(out)) {
    *undefined = true;
    return c;
  }
  return out <= 0.0f ? 0 : (out >= 255.0f ? 255 : static_cast<int>(out));
}

// The pixels the vector form copies. With a height of 4 or less that is the whole picture, so
// those sizes expect the input back.
bool InVectorBorder(int w, int h, int x, int y) { return x < 2 || y < 2 || x >= w - 2 || y >= h - 2 || w < 4; }

// Compares a kernel's plane with the model; returns how many quotients were
// not finite.
int ExpectModel(CasKernel kernel, bool vector, const Bytes& in, int w, int h, float strength) {
  Bytes out(in.size(), 0);
  kernel(in.data(), w, out.data(), w, w, h, strength, 0, h);
  int undefined_count = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      bool undefined = false;
      const int expected = vector && InVectorBorder(w, h, x, y) ? in[y * w + x]
                                                                  : ModelPixel(in, w, h, x, y, strength, vector, &undefined);
      undefined_count += undefined;
      if (expected != out[y * w + x]) {
        ADD_FAILURE() << (vector ? "avx2" : "c") << " " << w << "x" << h << " strength " << strength << " at " << x
                      << "," << y << ": " << int{out[y * w + x]} << " expected " << expected;
        return undefined_count;
      }
    }
  return undefined_count;
}

TEST(CasKernelTest, BothFormsFollowTheFormula) {
  // The widths sit around the block limit: 17 and 19 fit no block, 20 fits exactly one, 21 leaves
  // one column over, 36 takes two blocks and 64 takes three with 12 columns over.
  for (int w : {1, 2, 3, 4, 5, 17, 19, 20, 21, 36, 53, 64}) {
    for (int h : {1, 2, 3, 4, 5, 9}) {
      const Bytes in = PxfTestPicture(w, h, w * 7 + h);
      for (float strength : {-2.0f, 0.0f, 0.85f, 2.5f, 5.0f}) {
        ExpectModel(cas_sharpen_c, false, in, w, h, strength);
        if (pxf_cpu_has_avx2()) ExpectModel(cas_sharpen_avx2, true, in, w, h, strength);
      }
    }
  }
}

struct VanishingCase {
  bool found = false;
  float strength = 0;
  int dark = 0;
  int bright = 0;
};

VanishingCase FindVanishingCase(bool reciprocal) {
  for (int dark = 0; dark <= 128; ++dark) {
    for (int bright = 128; bright <= 255; ++bright) {
      // The figures of a window of 128s with one dark and one bright corner: the cross gives 128
      // both times, and the corners set the other minimum and maximum.
      const float amp = CasAmplitude(128 + dark, 128 + bright);
      // Solves 4 * amp / divisor = -1 for the strength: an amplitude of 1 gives 12 / 11.99, about
      // 1.0008, and one of 0 about 1.3344.
      float strength = static_cast<float>((16.0 - 4.0 * amp) / 11.99);
      // Steps back three floats so that the seven tries below cover the estimate and three
      // neighbours on each side.
      for (int i = 0; i < 3; ++i) strength = nextafterf(strength, 0.0f);
      for (int i = 0; i < 7; ++i, strength = nextafterf(strength, 2.0f)) {
        const float divisor = CasDivisor(strength);
        const float weight = reciprocal ? amp * (1.0f / divisor) : amp / divisor;
        // The weight is then exactly -0.25, and with a centre of 128 and a neighbour sum of 512
        // the numerator is -128 + 128 = 0 as well.
        if (weight * 4.0f + 1.0f == 0.0f) return VanishingCase{true, strength, dark, bright};
      }
    }
  }
  return VanishingCase{};
}

// Between about 1.0008 and 1.3344 the denominator reaches zero for some
// windows, and near 1.33444 the divisor itself rounds to zero: such pixels
// keep their value in both forms.
TEST(CasKernelTest, VanishingDenominatorsKeepTheCentre) {
  const Bytes in = PxfTestPicture(64, 24, 3);
  const Bytes flat(64 * 24, 100);
  for (float strength = 1.0f; strength < 1.34f; strength += 0.0003f) {
    ExpectModel(cas_sharpen_c, false, in, 64, 24, strength);
    if (pxf_cpu_has_avx2()) ExpectModel(cas_sharpen_avx2, true, in, 64, 24, strength);
  }
  // A window of 128s with one darker and one brighter corner, and a strength
  // whose weight makes the denominator exactly 0: its quotient is 0 / 0.
  for (bool vector : {false, true}) {
    if (vector && !pxf_cpu_has_avx2()) continue;
    const VanishingCase found = FindVanishingCase(vector);
    ASSERT_TRUE(found.found) << (vector ? "avx2" : "c");
    const int w = 36, h = 5;
    Bytes window(w * h, 128);
    // Pixel (10, 2) has these two as its upper-left and lower-right corners. Row 2 is the one row
    // of five that the vector form filters.
    window[1 * w + 9] = static_cast<uint8_t>(found.dark);
    window[3 * w + 11] = static_cast<uint8_t>(found.bright);
    EXPECT_GT(ExpectModel(vector ? cas_sharpen_avx2 : cas_sharpen_c, vector, window, w, h, found.strength), 0);
  }
  // Walks float by float to the strength where 11.99 * strength rounds to 16, at about 1.33444;
  // the upper bound keeps the search finite.
  float zero_divisor = 1.3344f;
  while (CasDivisor(zero_divisor) != 0.0f && zero_divisor < 1.3345f) zero_divisor = nextafterf(zero_divisor, 2.0f);
  ASSERT_EQ(0.0f, CasDivisor(zero_divisor));
  for (CasKernel kernel : {cas_sharpen_c, cas_sharpen_avx2}) {
    if (kernel == cas_sharpen_avx2 && !pxf_cpu_has_avx2()) continue;
    Bytes out(in.size());
    kernel(in.data(), 64, out.data(), 64, 64, 24, zero_divisor, 0, 24);
    EXPECT_EQ(in, out);
  }
}

TEST(CasKernelTest, BlackWindowsAndFlatAreas) {
  for (CasKernel kernel : {cas_sharpen_c, cas_sharpen_avx2}) {
    if (kernel == cas_sharpen_avx2 && !pxf_cpu_has_avx2()) continue;
    const Bytes black(40 * 8, 0);
    Bytes out(black.size(), 9);
    kernel(black.data(), 40, out.data(), 40, 40, 8, 0.85f, 0, 8);
    EXPECT_EQ(black, out);
    const Bytes flat(40 * 8, 100);
    kernel(flat.data(), 40, out.data(), 40, 40, 8, 0.85f, 0, 8);
    // The exact result is (100 + 400w) / (1 + 4w) = 100 for a weight w, but float rounding lands
    // just below it and truncation gives 99. The pixel is an inner one since the vector form
    // copies its border.
    EXPECT_EQ(99, out[4 * 40 + 20]);
  }
}

TEST(CasKernelTest, VectorFormStaysWithinOneOfThePortableForm) {
  if (!pxf_cpu_has_avx2()) GTEST_SKIP() << "no AVX2";
  const int w = 1280, h = 720;
  const Bytes in = PxfTestPicture(w, h, 11);
  Bytes c(in.size()), v(in.size());
  cas_sharpen_c(in.data(), w, c.data(), w, w, h, 0.85f, 0, h);
  cas_sharpen_avx2(in.data(), w, v.data(), w, w, h, 0.85f, 0, h);
  int differing = 0;
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) {
      const int delta = std::abs(c[y * w + x] - v[y * w + x]);
      ASSERT_LE(delta, 1) << x << "," << y;
      differing += delta;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (InVectorBorder(w, h, x, y)) {
        ASSERT_EQ(in[y * w + x], v[y * w + x]) << x << "," << y;
      }
  printf("AVX2 differs from the portable form in %d of %d pixels\n", differing, (w - 4) * (h - 4));
  // Each difference is at most 1, so the sum counts pixels: fewer than 9136 of 913616 may differ.
  EXPECT_LT(differing, (w - 4) * (h - 4) / 100);
}

// Creation replaces a strength of 6.0 by 0.85, and config with 6.0 leaves 0.85 in force; -2.0 and
// 5.0 are both accepted. Thread requests of 0 and 1000 become 1 and 8, the 8 being the number
// given to the scoped object.
TEST(CasFilterTest, SettingsAreClampedOrKept) {
  ScopedPxfCpuForTesting eight(nullptr, 8);
  Cas* cas = pxf_cas_create(3, 0, 6.0f);
  EXPECT_FLOAT_EQ(0.85f, cas->strength());
  EXPECT_EQ(1, cas->threads());
  EXPECT_EQ(kPxfOk, pxf_cas_config(cas, 2, 1000, 6.0f));
  EXPECT_FLOAT_EQ(0.85f, cas->strength());
  EXPECT_EQ(8, cas->threads());
  EXPECT_EQ(kPxfOk, pxf_cas_config(cas, 1, 3, -2.0f));
  EXPECT_FLOAT_EQ(-2.0f, cas->strength());
  EXPECT_EQ(3, cas->threads());
  EXPECT_EQ(kPxfOk, pxf_cas_config(cas, 1, 1, 5.0f));
  EXPECT_FLOAT_EQ(5.0f, cas->strength());
  pxf_cas_free(cas);
  Cas* edge = pxf_cas_create(1, 1, -2.0f);
  EXPECT_FLOAT_EQ(-2.0f, edge->strength());
  pxf_cas_free(edge);
}

TEST(CasFilterTest, LogsItsSteps) {
  PxfLogRecorder recorder;
  Cas* cas = pxf_cas_create(1, 1, 0.5f);
  pxf_cas_config(cas, 1, 1, 0.25f);
  // Comparing whole lists checks order and number too: creation logs its settings before the AVX2
  // line, and config adds one line.
  std::vector<std::string> expected = {"[PXF-Cas:32]init cas, cas_strength = 0.500000, cas_planes = 1, cas_threads = 1"};
  if (__builtin_cpu_supports("avx2")) expected.push_back("[PXF-Cas:39]cas: CPU can support AVX2");
  expected.push_back("[PXF-config:99]config cas, cas_strength = 0.250000, cas_planes = 1, cas_threads = 1");
  std::vector<std::string> texts;
  for (const auto& line : recorder.lines()) texts.push_back(line.text);
  EXPECT_EQ(expected, texts);
  pxf_cas_free(cas);
}

TEST(CasFilterTest, InPlaceBufferFollowsHeightAndStride) {
  PxfLogRecorder recorder;
  Cas* cas = pxf_cas_create(1, 1, 0.85f);
  // Made 736 rows high at once so that the last, taller call stays inside the same memory.
  Bytes picture = PxfTestPicture(1280, 736, 5);
  const Bytes original = picture;
  EXPECT_EQ(kPxfOk, pxf_cas_process_luma(cas, picture.data(), 1280, picture.data(), 1280, 1280, 720));
  const uint8_t* first = cas->copy_buffer();
  ASSERT_NE(nullptr, first);
  // In place equals filtering into a second buffer.
  Bytes separate(original.size());
  EXPECT_EQ(kPxfOk, pxf_cas_process_luma(cas, original.data(), 1280, separate.data(), 1280, 1280, 720));
  EXPECT_TRUE(std::equal(separate.begin(), separate.begin() + 1280 * 720, picture.begin()));
  // Just the width shrinks; stride and height stay, so the buffer must be the same one and no size
  // line may be logged.
  EXPECT_EQ(kPxfOk, pxf_cas_process_luma(cas, picture.data(), 1280, picture.data(), 1280, 1272, 720));
  EXPECT_EQ(first, cas->copy_buffer());
  EXPECT_TRUE(recorder.Matching("pixel size changed").empty());
  // The line names the size the buffer was made for, not the last call's.
  EXPECT_EQ(kPxfOk, pxf_cas_process_luma(cas, picture.data(), 1280, picture.data(), 1280, 1280, 736));
  EXPECT_THAT(recorder.Matching("pixel size changed"),
              testing::ElementsAre("[PXF-process_luma:141]Cas pixel size changed, last[1280x720, stride 1280], "
                                   "curr[1280x736, stride 1280]"));
  EXPECT_EQ(kPxfLogWarning, recorder.lines().back().level);
  pxf_cas_free(cas);
}

TEST(CasFilterTest, WholePictureFiltersLumaAndDeinterleavesChroma) {
  const int w = 48, h = 16, luma = w * h;
  Bytes nv12 = PxfTestPicture(w, h * 3 / 2, 9);
  Cas* cas = pxf_cas_create(1, 1, 0.85f);
  Bytes i420(nv12.size(), 0);
  EXPECT_EQ(kPxfOk, pxf_cas_process(cas, nv12.data(), kPxfFormatNv12, i420.data(), kPxfFormatI420, w, h));
  Bytes expected(luma);
  (pxf_cpu_has_avx2() ? cas_sharpen_avx2 : cas_sharpen_c)(nv12.data(), w, expected.data(), w, w, h, 0.85f, 0, h);
  EXPECT_EQ(expected, Bytes(i420.begin(), i420.begin() + luma));
  // There are 192 chroma pairs for 768 luma samples: pair i splits into sample i of the plane at
  // 768 and sample i of the one at 960.
  for (int i = 0; i < luma / 4; ++i) {
    ASSERT_EQ(nv12[luma + 2 * i], i420[luma + i]);
    ASSERT_EQ(nv12[luma + 2 * i + 1], i420[luma + luma / 4 + i]);
  }
  pxf_cas_free(cas);
}

TEST(CasFilterTest, ThreadCountsGiveIdenticalPlanes) {
  const int w = 640, h = 360;
  const Bytes in = PxfTestPicture(w, h, 13);
  Bytes reference;
  for (int threads : {1, 2, 4}) {
    Cas* cas = pxf_cas_create(1, threads, 0.85f);
    for (bool in_place : {false, true}) {
      Bytes out = in_place ? in : Bytes(in.size(), 0);
      EXPECT_EQ(kPxfOk, pxf_cas_process_luma(cas, in_place ? out.data() : in.data(), w, out.data(), w, w, h));
      // The first run, one thread into a second buffer, becomes the reference for the other five.
      if (reference.empty()) reference = out;
      EXPECT_EQ(reference, out) << threads << " threads, in place " << in_place;
    }
    pxf_cas_free(cas);
  }
}

// The strength may change while another thread filters.
TEST(CasFilterTest, ConfigDuringProcessing) {
  const int w = 320, h = 180;
  const Bytes in = PxfTestPicture(w, h, 17);
  Cas* cas = pxf_cas_create(1, 4, 0.85f);
  std::thread configurer([&] {
    // The last round, i = 199, is odd and sets 0.85, which the check after the join relies on.
    for (int i = 0; i < 200; ++i) pxf_cas_config(cas, 1, 1 + i % 4, (i & 1) ? 0.85f : 2.0f);
  });
  Bytes out(in.size());
  for (int run = 0; run < 50; ++run) EXPECT_EQ(kPxfOk, pxf_cas_process_luma(cas, in.data(), w, out.data(), w, w, h));
  configurer.join();
  EXPECT_FLOAT_EQ(0.85f, cas->strength());
  pxf_cas_free(cas);
}

}  // namespace
}  // namespace pxf
