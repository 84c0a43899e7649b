/*
 * Tests the filter in layers, from single constants up to whole pictures. The portable kernels are
 * checked against fixed numbers, the vector forms against the portable ones, and the class against
 * Model, a separate plain-integer version of the pipeline. The remaining tests cover band
 * splitting, settings and log lines, reuse of the work buffer, rejected or tiny pictures, and
 * configuration from a second thread. Most comparisons are exact, so a change in rounding anywhere
 * shows up as a failure.
 */
#include "pxf/nrsharp.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
using Plane = std::vector<int>;

// Nine taps `gap` apart around each sample; a missing tap takes the centre
// sample, except the right tap of the column before the last, which takes
// the last column.
Plane Sum9(const Plane& p, int w, int h, int gap) {
  // For width 8 and gap 2, column 6 has its right tap at 8, outside the row, and takes column 7;
  // column 7 takes itself. On the left, columns 0 and 1 take themselves.
  auto column = [&](int x, int dx) {
    const int t = x + dx;
    if (t >= 0 && t < w) return t;
    return gap == 2 && x == w - 2 && dx > 0 ? w - 1 : x;
  };
  // Rows have no such exception: at gap 2 the row before the last repeats itself, as in the
  // kernels' vertical pass.
  auto row = [&](int y, int dy) { return y + dy >= 0 && y + dy < h ? y + dy : y; };
  Plane sum(p.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int dy : {-gap, 0, gap})
        for (int dx : {-gap, 0, gap}) sum[y * w + x] += p[row(y, dy) * w + column(x, dx)];
  return sum;
}

Plane BoxOf(const Plane& sum) {
  Plane out(sum.size());
  for (size_t i = 0; i < sum.size(); ++i) out[i] = (57 * sum[i] + 256) >> 9;
  return out;
}

// The whole filter over one band in plain integers: `dilated` picks the
// large pictures' pipeline, `sharp` is the strength after any halving.
Bytes Model(const Bytes& src, int w, int h, bool dilated, float noise, float sharp) {
  const Plane s(src.begin(), src.end());
  // The small pipeline uses a only as input to the second box, while the large one derives both b
  // and hp from it.
  const Plane a = BoxOf(Sum9(s, w, h, 1));
  Plane b, hp(s.size());
  if (!dilated) {
    const Plane sum = Sum9(s, w, h, 1);
    for (size_t i = 0; i < s.size(); ++i) hp[i] = 9 * s[i] - sum[i];
    b = BoxOf(Sum9(a, w, h, 1));
  } else {
    // One dilated sum serves both results here, just as the dilated kernel fills out and hp in a
    // single call.
    const Plane sum = Sum9(a, w, h, 2);
    for (size_t i = 0; i < s.size(); ++i) hp[i] = 9 * a[i] - sum[i];
    b = BoxOf(sum);
  }
  Plane magnitude(s.size());
  for (size_t i = 0; i < s.size(); ++i) magnitude[i] = std::min(std::abs(hp[i]), 255);
  const Plane m = BoxOf(Sum9(magnitude, w, h, 1));
  // The floor, the coring of 1 and the limit of 15 are written as literals, so changing the
  // kernels' constants makes the tests fail instead of changing Model along with them.
  const float f = std::max({std::max(noise, 2.0f), 3.0f * sharp, 2.0f});
  const int slope = static_cast<int>(((1.0f / f) * 256.0f) / 9.0f);
  const int offset = static_cast<int>(static_cast<float>(slope) * f / 5.0f);
  // Multiplies in the same order as nrsharp_constants, so both truncate the same float.
  const int gain = static_cast<int>(sharp * 7.0f * 4.0f);
  Bytes out(src.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const int alpha = std::min(std::max(slope * m[i] - offset, 0), 256);
    int v = (alpha * s[i] + (256 - alpha) * b[i] + 128) >> 8;
    if (hp[i] > 1) v += std::min(15, ((hp[i] - 1) * gain + 128) >> 8);
    if (hp[i] < -1) v -= std::min(15, ((-hp[i] - 1) * gain + 128) >> 8);
    out[i] = static_cast<uint8_t>(std::min(std::max(v, 0), 255));
  }
  return out;
}

Bytes Filtered(NrSharp& filter, const Bytes& src, int w, int h) {
  // Starts from zeros, so a row the filter leaves unwritten differs from the expected picture
  // unless that row is black.
  Bytes dst(src.size(), 0);
  EXPECT_EQ(kPxfOk, filter.nrsharp_process_luma(src.data(), w, dst.data(), w, w, h));
  return dst;
}

TEST(NrSharpKernelTest, ConstantsAndTheSharpeningLimit) {
  struct Case {
    float noise, sharp;
    int a, c, k;
  };
  // Third case: f is the largest of 5, 3 * 5 and 2, so 15. The slope is 256 / 15 / 9 = 1.9, cut to
  // 1, the offset 1 * 15 / 5 = 3 and the gain 5 * 28 = 140.
  const Case cases[] = {{2.0f, 0.4f, 14, 5, 11}, {2.0f, 0.8f, 11, 5, 22}, {5.0f, 5.0f, 1, 3, 140}};
  for (const Case& c : cases) {
    const NrSharpConstants k = nrsharp_constants(c.noise, c.sharp);
    EXPECT_EQ(c.a, k.slope) << c.sharp;
    EXPECT_EQ(c.c, k.offset) << c.sharp;
    EXPECT_EQ(c.k, k.gain) << c.sharp;
  }
  // High-pass 2000 would add (1999 * 140 + 128) >> 8 = 1093 without the limit of 15. At m 255
  // alpha is 255 - 3 = 252, and (252 * 90 + 4 * 100 + 128) >> 8 is still 90.
  const NrSharpConstants strong = nrsharp_constants(5.0f, 5.0f);
  // m 0: alpha 0, the blend is b.
  EXPECT_EQ(100 + 15, nrsharp_pixel(90, 100, 2000, 0, strong));
  EXPECT_EQ(100 - 15, nrsharp_pixel(90, 100, -2000, 0, strong));
  // +-1 lies within the coring threshold, so even a gain of 140 adds nothing.
  EXPECT_EQ(100, nrsharp_pixel(90, 100, 1, 0, strong));
  EXPECT_EQ(100, nrsharp_pixel(90, 100, -1, 0, strong));
  // alpha 256 keeps the source pixel.
  EXPECT_EQ(90, nrsharp_pixel(90, 100, 0, 255, strong));
  // 250 + 15 = 265 has to clamp to 255; a plain cast to a byte would give 9.
  EXPECT_EQ(255, nrsharp_pixel(250, 250, 2000, 0, strong));
}

// One set of kernels under test. Check available before calling through the pointers, since the
// instructions may not exist on the host.
struct NrSharpForm {
  const char* name;
  bool available;
  NrSharpBoxKernel box;
  NrSharpHighpassKernel box_highpass;
  NrSharpHighpassKernel dilated_highpass;
  NrSharpFilterKernel filter;
};

// Lists both forms even when the host lacks them; the tests skip those, so a pass on an older CPU
// says nothing about the skipped form.
std::vector<NrSharpForm> VectorForms() {
  return {{"sse4", pxf_cpu_has_sse41() != 0, nrsharp_box_sse4, nrsharp_box_highpass_sse4,
           nrsharp_dilated_highpass_sse4, nrsharp_filter_sse4},
          {"avx2", pxf_cpu_has_avx2() != 0, nrsharp_box_avx2, nrsharp_box_highpass_avx2, nrsharp_dilated_highpass_avx2,
           nrsharp_filter_avx2}};
}

// Planes of `rows` rows at a pitch of width + 64, the bytes beyond the width
// a canary that no form may change.
struct BandPlanes {
  // The pitch is width + 64 rounded up to a multiple of 64: 128 for width 4 or 64, 192 for width
  // 100. Each row thus has at least 64 spare elements. src has no padding and its stride is the
  // width.
  BandPlanes(int width, int rows, uint32_t seed)
      : pitch((width + 127) & ~63), out(pitch * rows, 0xa5), b(pitch * rows, 0), m(pitch * rows, 0xa5),
        magnitude(pitch * rows, 0xa5), hp(pitch * rows, 0x5a5a), tmp(pitch * rows, 0) {
    src = PxfTestPicture(width, rows, seed);
    // Extremes next to each other reach the largest sums and high-pass values.
    for (size_t i = 0; i < src.size(); i += 7) src[i] = (i / 7) % 2 ? 255 : 0;
  }
  // Must stay the first member: members are initialised in the order they are declared, and the
  // sizes of the others are computed from it.
  int pitch;
  Bytes src, out, b, m, magnitude;
  std::vector<int16_t> hp;
  std::vector<uint16_t> tmp;
};

TEST(NrSharpKernelTest, EveryFormGivesThePortableValuesAndStaysInItsPlanes) {
  const struct {
    float noise, sharp;
  } strengths[] = {{2.0f, 0.4f}, {2.0f, 0.8f}, {5.0f, 5.0f}, {2.0f, -2.0f}, {4.0f, 1.3f}};
  for (const NrSharpForm& form : VectorForms()) {
    if (!form.available) continue;
    // The widths lie around 8 and 16, the lane counts of the two forms, so that whole vectors,
    // leftovers and rows shorter than one vector all occur. 4 is the smallest width the kernels
    // accept.
    for (int width : {4, 5, 7, 8, 9, 15, 16, 17, 18, 31, 33, 47, 64, 100, 1283}) {
      for (int rows : {4, 5, 9}) {
        const uint32_t seed = static_cast<uint32_t>(width * 17 + rows);
        // The same seed gives both sides equal planes, so any later difference comes from the
        // kernels.
        BandPlanes c(width, rows, seed), v(width, rows, seed);
        const std::string at = std::string(form.name) + " " + std::to_string(width) + "x" + std::to_string(rows);
        nrsharp_box_c(c.out.data(), c.src.data(), width, rows, c.tmp.data(), c.pitch, width);
        form.box(v.out.data(), v.src.data(), width, rows, v.tmp.data(), v.pitch, width);
        // Compares whole planes, padding included, so a write past the width fails here as well.
        // tmp is not compared, and a form may leave other scratch values there.
        EXPECT_EQ(c.out, v.out) << at << " box";
        nrsharp_box_highpass_c(c.out.data(), c.hp.data(), c.src.data(), width, rows, c.tmp.data(), c.pitch, width);
        form.box_highpass(v.out.data(), v.hp.data(), v.src.data(), width, rows, v.tmp.data(), v.pitch, width);
        EXPECT_EQ(c.out, v.out) << at << " box high-pass";
        EXPECT_EQ(c.hp, v.hp) << at << " box high-pass";
        // Takes the box output of the previous step as its source, as the large pipeline does,
        // hence the source stride of pitch rather than width.
        nrsharp_dilated_highpass_c(c.b.data(), c.hp.data(), c.out.data(), width, rows, c.tmp.data(), c.pitch, c.pitch);
        form.dilated_highpass(v.b.data(), v.hp.data(), v.out.data(), width, rows, v.tmp.data(), v.pitch, v.pitch);
        EXPECT_EQ(c.b, v.b) << at << " dilated";
        EXPECT_EQ(c.hp, v.hp) << at << " dilated";
        // Now the high-pass of the source itself, for its larger values.
        nrsharp_box_highpass_c(c.magnitude.data(), c.hp.data(), c.src.data(), width, rows, c.tmp.data(), c.pitch,
                               width);
        form.box_highpass(v.magnitude.data(), v.hp.data(), v.src.data(), width, rows, v.tmp.data(), v.pitch, width);
        for (const auto& s : strengths) {
          // Each strength needs fresh copies, because the filter overwrites the magnitude plane, m
          // and the destination.
          BandPlanes cf = c, vf = v;
          // Skips one row at the top and one at the bottom. Those rows of out still hold the
          // earlier box values, so writing them by mistake is noticed.
          nrsharp_filter_c(cf.out.data(), cf.magnitude.data(), cf.b.data(), cf.hp.data(), cf.src.data(), width,
                           s.noise, s.sharp, rows, cf.tmp.data(), cf.pitch, width, cf.pitch, cf.m.data(), 1, 1);
          form.filter(vf.out.data(), vf.magnitude.data(), vf.b.data(), vf.hp.data(), vf.src.data(), width, s.noise,
                      s.sharp, rows, vf.tmp.data(), vf.pitch, width, vf.pitch, vf.m.data(), 1, 1);
          EXPECT_EQ(cf.out, vf.out) << at << " filter " << s.sharp;
          EXPECT_EQ(cf.m, vf.m) << at << " filter " << s.sharp;
          EXPECT_EQ(cf.magnitude, vf.magnitude) << at << " filter " << s.sharp;
        }
        // The portable form keeps the canary too.
        for (int y = 0; y < rows; ++y)
          for (int x = width; x < c.pitch; ++x) {
            // Needed because the comparisons above would miss a stray write that both forms make
            // alike.
            ASSERT_EQ(0xa5, c.out[y * c.pitch + x]) << at;
            ASSERT_EQ(0x5a5a, static_cast<uint16_t>(c.hp[y * c.pitch + x])) << at;
          }
      }
    }
  }
}

// The full correction at HP 2000 and k 140 in every form; none at +-1.
TEST(NrSharpKernelTest, SharpeningLimitInEveryForm) {
  std::vector<NrSharpForm> forms = VectorForms();
  // The expected values here are computed in the test, so the portable kernel can be checked in
  // the same loop.
  forms.push_back({"c", true, nrsharp_box_c, nrsharp_box_highpass_c, nrsharp_dilated_highpass_c, nrsharp_filter_c});
  const int width = 40, rows = 4, pitch = 128;
  for (const NrSharpForm& form : forms) {
    if (!form.available) continue;
    // src and dst are packed at width 40 while the other planes use pitch 128, so a kernel that
    // mixes up the two strides fails.
    Bytes src(width * rows, 90), b(pitch * rows, 100), a(pitch * rows, 0), m(pitch * rows, 0), dst(width * rows, 0);
    std::vector<int16_t> hp(pitch * rows, 0);
    std::vector<uint16_t> tmp(pitch * rows);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x) hp[y * pitch + x] = static_cast<int16_t>(x % 4 == 0 ? 2000 : x % 4 == 1 ? -2000 : x % 4 == 2 ? 1 : -1);
    // Strengths 5.0 and 5.0: a 1, c 3, k 140; M stays at most 255, alpha small.
    form.filter(dst.data(), a.data(), b.data(), hp.data(), src.data(), width, 5.0f, 5.0f, rows, tmp.data(), pitch,
                width, width, m.data(), 0, 0);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x) {
        // Uses the m the kernel produced, with slope 1 and offset 3. In column 4, m is 171 and
        // alpha 168, so base is (168 * 90 + 88 * 100 + 128) >> 8 = 93 and the pixel 93 + 15 = 108.
        const int alpha = std::min(std::max(m[y * pitch + x] - 3, 0), 256);
        const int base = (alpha * 90 + (256 - alpha) * 100 + 128) >> 8;
        const int expected = x % 4 == 0 ? base + 15 : x % 4 == 1 ? base - 15 : base;
        ASSERT_EQ(expected, dst[y * width + x]) << form.name << " " << x << "," << y;
      }
  }
}

TEST(NrSharpFilterTest, PipelinesByPictureSizeEqualTheModel) {
  struct Case {
    int w, h;
    bool dilated;
    float sharp_after_halving;
    float sharp, noise;
  };
  // The size limit is 360000 pixels. 800 x 450 hits it exactly and gets neither the halving nor
  // the dilated pipeline, so both comparisons with the limit are strict. 640 x 562 is 359680 and
  // 801 x 450 is 360450.
  const Case cases[] = {
      {800, 450, false, 0.8f, 0.8f, 1.0f},   // exactly 360000: 3x3, unhalved
      {640, 562, false, 0.4f, 0.8f, 1.0f},   // just under: 3x3, halved
      {801, 450, true, 0.8f, 0.8f, 1.0f},    // dilated
      {64, 48, false, 0.0f, 0.0f, 3.0f},     // no sharpening: the blend alone
      {37, 19, false, 2.5f, 5.0f, 5.0f},     // odd sizes, strong
      {4, 4, false, 0.5f, 1.0f, -2.0f},      // the smallest picture
      {900, 401, true, -1.0f, -1.0f, 4.5f},  // negative sharpening
  };
  const PxfPortableCpu portable;
  // Runs each case with the portable CPU layer and again with the host's own, so whole pictures
  // are compared with Model under both.
  for (const PxfCpuLayer* word : {static_cast<const PxfCpuLayer*>(&portable), &pxf_hardware_cpu()}) {
    ScopedPxfCpuForTesting cpus(word, -1);
    for (const Case& c : cases) {
      const Bytes src = PxfTestPicture(c.w, c.h, static_cast<uint32_t>(c.w + c.h));
      NrSharp filter(1, c.sharp, c.noise);
      EXPECT_EQ(Model(src, c.w, c.h, c.dilated, c.noise, c.sharp_after_halving), Filtered(filter, src, c.w, c.h))
          << c.w << "x" << c.h << (word == &portable ? " portable" : " host");
    }
  }
  // Flat pictures stay as they are.
  for (int w : {64, 801}) {
    // 64 x 450 is a small picture and 801 x 450 a large one, so both pipelines run. The box keeps
    // 77, as (57 * 693 + 256) >> 9 = 77, and the high-pass is 0.
    NrSharp filter(1, 0.8f, 1.0f);
    const Bytes flat(static_cast<size_t>(w) * 450, 77);
    EXPECT_EQ(flat, Filtered(filter, flat, w, 450)) << w;
  }
}

TEST(NrSharpFilterTest, NoiseBelowTheFloorActsAsTheFloor) {
  const Bytes src = PxfTestPicture(96, 64, 7);
  // 96 x 64 is small, so 0.8 is halved to 0.4, and 3 * 0.4 = 1.2 stays below the floor. The noise
  // strength alone then decides f, which makes the floor visible.
  NrSharp floor(1, 0.8f, 2.0f);
  const Bytes expected = Filtered(floor, src, 96, 64);
  for (float noise : {-2.0f, -0.5f, 0.0f, 1.0f, 1.99f}) {
    NrSharp filter(1, 0.8f, noise);
    EXPECT_EQ(expected, Filtered(filter, src, 96, 64)) << noise;
  }
  // At 4.0 the slope drops from 14 to 7, so the picture must change; this shows that the equal
  // results above are not due to an ignored setting.
  NrSharp higher(1, 0.8f, 4.0f);
  EXPECT_NE(expected, Filtered(higher, src, 96, 64));
}

TEST(NrSharpFilterTest, ThreadCountsAndBandsGiveOnePicture) {
  const PxfPortableCpu portable;
  // Eight CPUs leave room for the four threads used below; SettingsAndLogLines shows the count
  // being cut to the number of CPUs.
  ScopedPxfCpuForTesting cpus(&portable, 8);
  for (const auto& size : std::vector<std::pair<int, int>>{{96, 11}, {120, 67}, {802, 451}, {33, 5}}) {
    const int w = size.first, h = size.second;
    const Bytes src = PxfTestPicture(w, h, static_cast<uint32_t>(w * h));
    const bool large = static_cast<int64_t>(w) * h > 360000;
    // Model treats the picture as one band, so equality means no seam at the band edges. The large
    // pipeline reaches furthest: 1 row for the box, 2 for the dilated box and 1 for the activity
    // box, which makes the 4 rows of context.
    const Bytes expected = Model(src, w, h, large, 1.0f, large ? 0.8f : 0.4f);
    for (int threads : {1, 2, 3, 4}) {
      NrSharp filter(threads, 0.8f, 1.0f);
      EXPECT_EQ(expected, Filtered(filter, src, w, h)) << w << "x" << h << " threads " << threads;
      // In place, the rows one band writes are also context for its neighbours. The result is
      // right only if each band filters from unfiltered source rows.
      Bytes in_place = src;
      EXPECT_EQ(kPxfOk, filter.nrsharp_process_luma(in_place.data(), w, in_place.data(), w, w, h));
      EXPECT_EQ(expected, in_place) << w << "x" << h << " in place, threads " << threads;
    }
  }
  struct Band {
    int write_start, write_end, filter_start, filter_end;
  };
  // 11 rows in 4 bands start at 11 * d / 4, so at 0, 2, 5 and 8. Each band filters 4 more rows on
  // either side, cut at the picture: band 2 writes 5 to 8 and filters 1 to 11, where 12 is cut to
  // 11.
  const Band expected[] = {{0, 2, 0, 6}, {2, 5, 0, 9}, {5, 8, 1, 11}, {8, 11, 4, 11}};
  for (int d = 0; d < 4; ++d) {
    Band band;
    NrSharp::BandRows(11, d, 4, &band.write_start, &band.write_end, &band.filter_start, &band.filter_end);
    EXPECT_EQ(expected[d].write_start, band.write_start) << d;
    EXPECT_EQ(expected[d].write_end, band.write_end) << d;
    EXPECT_EQ(expected[d].filter_start, band.filter_start) << d;
    EXPECT_EQ(expected[d].filter_end, band.filter_end) << d;
  }
}

TEST(NrSharpFilterTest, SettingsAndLogLines) {
  ScopedPxfCpuForTesting cpus(nullptr, 6);
  PxfLogRecorder recorder;
  // In the constructor a strength out of range falls back to its default, each one on its own, and
  // a thread count below 1 becomes 1.
  NrSharp defaults(0, 7.0f, 9.0f);
  EXPECT_EQ(0.8f, defaults.sharp_str());
  EXPECT_EQ(1.0f, defaults.nr_strength());
  EXPECT_EQ(1, defaults.threads());
  NrSharp mixed(-3, 1.0f, 9.0f);
  EXPECT_EQ(1.0f, mixed.sharp_str());
  EXPECT_EQ(1.0f, mixed.nr_strength());
  EXPECT_EQ(1, mixed.threads());
  NrSharp filter(100, 0.5f, 0.5f);
  EXPECT_EQ(6, filter.threads());
  // In config a strength out of range leaves the current value in place, and the call still
  // succeeds. These calls build on each other, so their order matters.
  EXPECT_EQ(kPxfOk, filter.config(2, 7.0f, 9.0f));
  EXPECT_EQ(0.5f, filter.sharp_str());
  EXPECT_EQ(0.5f, filter.nr_strength());
  EXPECT_EQ(2, filter.threads());
  EXPECT_EQ(kPxfOk, filter.config(1, 1.0f, 9.0f));
  EXPECT_EQ(1.0f, filter.sharp_str());
  EXPECT_EQ(0.5f, filter.nr_strength());
  EXPECT_EQ(kPxfOk, filter.config(1, 7.0f, 3.0f));
  EXPECT_EQ(1.0f, filter.sharp_str());
  EXPECT_EQ(3.0f, filter.nr_strength());
  // The lines carry the values in effect after the call, not the ones passed in.
  EXPECT_THAT(recorder.Matching("nrsharp, "),
              testing::ElementsAre("[PXF-NrSharp:640]init nrsharp, nrsharp_sharp_str = 0.800000, "
                                   "nrsharp_nr_strength = 1.000000, nrsharp_threads = 1",
                                   "[PXF-NrSharp:640]init nrsharp, nrsharp_sharp_str = 1.000000, "
                                   "nrsharp_nr_strength = 1.000000, nrsharp_threads = 1",
                                   "[PXF-NrSharp:640]init nrsharp, nrsharp_sharp_str = 0.500000, "
                                   "nrsharp_nr_strength = 0.500000, nrsharp_threads = 6",
                                   "[PXF-config:712]config nrsharp, nrsharp_sharp_str = 0.500000, "
                                   "nrsharp_nr_strength = 0.500000, nrsharp_threads = 2",
                                   "[PXF-config:712]config nrsharp, nrsharp_sharp_str = 1.000000, "
                                   "nrsharp_nr_strength = 0.500000, nrsharp_threads = 1",
                                   "[PXF-config:712]config nrsharp, nrsharp_sharp_str = 1.000000, "
                                   "nrsharp_nr_strength = 3.000000, nrsharp_threads = 1"));
}

TEST(NrSharpFilterTest, WorkBufferFollowsItsByteSize) {
  ScopedPxfCpuForTesting cpus(nullptr, 8);
  NrSharp filter(1, 0.8f, 1.0f);
  // 100 x 40 and 200 x 24 both need 192 x 40 = 320 x 24 bytes per plane.
  const Bytes first = PxfTestPicture(100, 40, 1);
  EXPECT_EQ(Model(first, 100, 40, false, 1.0f, 0.4f), Filtered(filter, first, 100, 40));
  const uint8_t* buffer = filter.work_buf();
  EXPECT_EQ(192, filter.work_pitch());
  // One thread takes 9 planes and three threads take 11, so each further thread adds one plane of
  // pitch times height bytes.
  EXPECT_EQ(192 * 40 * 9, filter.work_size());
  const Bytes second = PxfTestPicture(200, 24, 2);
  EXPECT_EQ(Model(second, 200, 24, false, 1.0f, 0.4f), Filtered(filter, second, 200, 24));
  // An equal byte size keeps the buffer although the pitch changes, so the second picture is also
  // filtered correctly over the first one's leftovers.
  EXPECT_EQ(buffer, filter.work_buf());
  EXPECT_EQ(320, filter.work_pitch());
  // A new thread count takes effect through the next frame's size.
  filter.config(3, 0.8f, 1.0f);
  // config alone leaves the buffer as it is, which keeps it from changing under a frame in
  // progress; the next frame resizes it.
  EXPECT_EQ(192 * 40 * 9, filter.work_size());
  Filtered(filter, first, 100, 40);
  EXPECT_EQ(192 * 40 * 11, filter.work_size());
}

TEST(NrSharpFilterTest, BadAndTinyPictures) {
  PxfLogRecorder recorder;
  NrSharp filter(1, 0.8f, 1.0f);
  Bytes picture(8 * 8 * 3 / 2, 9);
  // A failure through nrsharp_process logs two lines, one from the luma call and one from the
  // caller. The direct luma call below logs one.
  EXPECT_EQ(kPxfInvalidPlanes, filter.nrsharp_process(nullptr, 0, picture.data(), 1, 8, 8));
  EXPECT_EQ(kPxfInvalidPlanes, filter.nrsharp_process_luma(picture.data(), 8, nullptr, 8, 8, 8));
  EXPECT_EQ(Bytes(picture.size(), 9), picture);
  EXPECT_THAT(recorder.Matching("[PXF-nrsharp_process"),
              testing::ElementsAre("[PXF-nrsharp_process_luma:721]input buf is invalid",
                                   "[PXF-nrsharp_process:759]call nrsharp_process_luma failed, ret=[1]",
                                   "[PXF-nrsharp_process_luma:721]input buf is invalid"));
  // Fewer than 4 columns or rows pass unchanged, copied out of place.
  for (const auto& size : std::vector<std::pair<int, int>>{{3, 20}, {20, 3}, {1, 1}}) {
    const Bytes src = PxfTestPicture(size.first, size.second, 3);
    EXPECT_EQ(src, Filtered(filter, src, size.first, size.second)) << size.first << "x" << size.second;
  }
  // Holds only because no picture of at least 4 x 4 has gone through this filter: neither the
  // rejected nor the tiny ones allocate.
  EXPECT_EQ(nullptr, filter.work_buf());
}

TEST(NrSharpFilterTest, ConfigDuringProcessing) {
  ScopedPxfCpuForTesting cpus(nullptr, 4);
  NrSharp filter(2, 0.8f, 1.0f);
  const Bytes src = PxfTestPicture(64, 40, 11);
  // The picture is small, so 0.8 and 5.0 act as 0.4 and 2.5.
  const Bytes soft = Model(src, 64, 40, false, 1.0f, 0.4f);
  const Bytes sharp = Model(src, 64, 40, false, 1.0f, 2.5f);
  std::atomic<bool> done{false};
  std::thread configure([&] {
    for (int i = 0; !done.load(); ++i) filter.config(2, (i & 1) ? 5.0f : 0.8f, 1.0f);
  });
  for (int run = 0; run < 50; ++run) {
    const Bytes out = Filtered(filter, src, 64, 40);
    // Either setting is fine, but a picture with some bands at one strength and some at the other
    // matches neither model.
    ASSERT_TRUE(out == soft || out == sharp) << run;
  }
  // Must come before join, since the thread loops until it sees the flag.
  done = true;
  configure.join();
}

}  // namespace
}  // namespace pxf
