/*
 * Checks the linear map of eq_adjust value by value, then the Eq object's settings, planes, log
 * and behaviour under concurrent config. The map checks feed in the 256 byte values as a 16 by 16
 * picture, so that each output index is also the input value. One test compares whole frames with
 * ffmpeg and is skipped when that program is not installed.
 */
#include "pxf/eq.h"

#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pxf/pxf_api.h"
#include "pxf/pxf_picture.h"
#include "pxf/pxf_test_support.h"
#include "test/support/scoped_temp_dir.h"

namespace pxf {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes AllValues() {
  Bytes values(256);
  for (int v = 0; v < 256; ++v) values[v] = static_cast<uint8_t>(v);
  return values;
}

Bytes Adjusted(double gain, double offset) {
  const Bytes in = AllValues();
  Bytes out(256, 0);
  eq_adjust(in.data(), 16, out.data(), 16, 16, 16, gain, offset);
  return out;
}

TEST(EqKernelTest, MapsOfGainsAndOffsets) {
  struct Case {
    double gain, offset;
    int (*expected)(int p);
  };
  // Lambdas without captures convert to the plain function pointer. K follows from the settings:
  // gain 2 gives 255 - 256 - 128 = -129, gain 0 gives 255 - 128 = 127, and offset 0.5 gives 383 -
  // 128 - 128 = 127.
  const Case cases[] = {
      // The defaults give K = -1: every value but 0 one lower.
      {1.0, 0.0, [](int p) { return p == 0 ? 0 : p - 1; }},
      {-1.0, 0.0, [](int p) { return 255 - p; }},
      {0.0, 0.0, [](int) { return 127; }},
      {2.0, 0.0, [](int p) { return std::min(std::max(2 * p - 129, 0), 255); }},
      {1.0, 0.5, [](int p) { return std::min(p + 127, 255); }},
      {1.0, -1.0, [](int) { return 0; }},
      {1.0, 1.0, [](int) { return 255; }},
  };
  for (const Case& c : cases) {
    const Bytes out = Adjusted(c.gain, c.offset);
    for (int p = 0; p < 256; ++p) ASSERT_EQ(c.expected(p), out[p]) << "gain " << c.gain << " offset " << c.offset;
  }
  const Bytes doubled = Adjusted(2.0, 0.0);
  // 2 * 64 - 129 = -1 is clamped to 0, and 2 * 200 - 129 = 271 to 255.
  EXPECT_EQ(0, doubled[64]);
  EXPECT_EQ(127, doubled[128]);
  EXPECT_EQ(255, doubled[200]);
}

TEST(EqFilterTest, OutOfRangeSettingsGiveDefaultsOrKeepThePreviousOnes) {
  // Both limits are excluded, so 7.9 and -7.9 themselves fall back to 1.0.
  for (double gain : {8.0, -7.9, 7.9, static_cast<double>(NAN)}) {
    Eq eq(1, gain, 0.0);
    EXPECT_EQ(1.0, eq.gain()) << gain;
  }
  for (double offset : {1.5, -1.01, static_cast<double>(NAN)}) {
    Eq eq(1, 1.0, offset);
    EXPECT_EQ(0.0, eq.offset()) << offset;
  }
  Eq eq(4, -7.8, 1.0);
  EXPECT_EQ(-7.8, eq.gain());
  EXPECT_EQ(1.0, eq.offset());
  EXPECT_EQ(kPxfOk, eq.config(1, 0.5, -0.25));
  // Both arguments are bad here; the next call has just a bad offset. Neither may disturb 0.5 and
  // -0.25.
  for (double gain : {8.0, -7.9, static_cast<double>(NAN)}) EXPECT_EQ(kPxfOk, eq.config(1, gain, 1.5));
  EXPECT_EQ(kPxfOk, eq.config(1, 0.5, NAN));
  EXPECT_EQ(0.5, eq.gain());
  EXPECT_EQ(-0.25, eq.offset());
}

TEST(EqFilterTest, PlanesInPlaceOrNotAndBadStrides) {
  Eq eq(1, -1.0, 0.0);
  Bytes src = AllValues();
  Bytes dst(256, 9);
  // A stride of 15 cannot hold 16 columns. The three refusals must leave dst at its 9s.
  EXPECT_EQ(kPxfInvalidPlanes, eq.process_luma(src.data(), 15, dst.data(), 16, 16, 16));
  EXPECT_EQ(kPxfInvalidPlanes, eq.process_luma(src.data(), 16, dst.data(), 15, 16, 16));
  EXPECT_EQ(kPxfInvalidPlanes, eq.process_luma(nullptr, 16, dst.data(), 16, 16, 16));
  EXPECT_EQ(Bytes(256, 9), dst);
  EXPECT_EQ(kPxfOk, eq.process_luma(src.data(), 16, dst.data(), 16, 16, 16));
  // Each output sample depends on its own input sample alone, so working in place gives the same
  // plane.
  EXPECT_EQ(kPxfOk, eq.process_luma(src.data(), 16, src.data(), 16, 16, 16));
  EXPECT_EQ(dst, src);
  EXPECT_EQ(255, dst[0]);
  // Rows beyond the width stay as they were.
  Bytes wide(32 * 2, 50);
  EXPECT_EQ(kPxfOk, eq.process_luma(wide.data(), 32, wide.data(), 32, 16, 2));
  // 255 - 50 = 205 in the last column of the picture; the byte after it belongs to the stride.
  EXPECT_EQ(205, wide[15]);
  EXPECT_EQ(50, wide[16]);
}

// Y of testsrc2 through ffmpeg's lutyuv with the kernel's own fixed-point
// constants: floor(G * val / 4096) + K is the arithmetic shift.
TEST(EqFilterTest, LumaEqualsFfmpegsLutyuvAndChromaIsCopied) {
  if (system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg missing";
  kiv_test::ScopedTempDir dir("pxf_eq");
  const int w = 320, h = 240;
  const std::string input = dir.File("in.yuv");
  std::string log;
  ASSERT_EQ(0, kiv_test::RunCommand({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=320x240", "-frames:v", "1", "-pix_fmt", "yuv420p", "-f",
                                     "rawvideo", input},
                                    &log))
      << log;
  const std::string in_text = kiv_test::ScopedTempDir::ReadFile(input);
  const Bytes in(in_text.begin(), in_text.end());
  ASSERT_EQ(static_cast<size_t>(w * h * 3 / 2), in.size());
  struct Setting {
    double gain, offset;
  };
  const Setting settings[] = {{1.0, 0.0}, {-1.0, 0.0}, {2.0, 0.0}, {0.37, 0.2}, {-3.3, -0.6}, {7.5, 0.9}, {0.0, 1.0}};
  Eq eq(1, 1.0, 0.0);
  for (const Setting& s : settings) {
    // The same truncations as in eq_adjust: gain 0.37 gives 1515 from 1515.52, and -3.3 gives
    // -13516 from -13516.8.
    const int g = static_cast<int>(s.gain * 4096.0);
    const int k = static_cast<int>(s.offset * 100.0 + 100.0) * 511 / 200 - (g >> 5) - 128;
    const std::string output = dir.File("out.yuv");
    const std::string lut = "lutyuv=y='clip(floor(" + std::to_string(g) + "*val/4096)+" + std::to_string(k) + ",0,255)'";
    ASSERT_EQ(0, kiv_test::RunCommand({"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                                       "-s", "320x240", "-i", input, "-vf", lut, "-pix_fmt", "yuv420p", "-f",
                                       "rawvideo", output},
                                      &log))
        << log;
    const std::string expected = kiv_test::ScopedTempDir::ReadFile(output);
    Bytes ours(in.size(), 0);
    ASSERT_EQ(kPxfOk, eq.config(1, s.gain, s.offset));
    ASSERT_EQ(kPxfOk, pxf_eq_process(&eq, in.data(), kPxfFormatI420, ours.data(), kPxfFormatI420, w, h));
    // Whole frames are compared, so this also checks the chroma, which the lut leaves alone.
    EXPECT_EQ(expected, std::string(ours.begin(), ours.end())) << lut;
  }
}

TEST(EqFilterTest, ConfigDuringProcessing) {
  Eq eq(1, 1.0, 0.0);
  std::atomic<bool> done{false};
  std::thread configure([&] {
    for (int i = 0; !done.load(); ++i) eq.config(1, (i & 1) ? -1.0 : 1.0, 0.0);
  });
  const Bytes src = AllValues();
  Bytes dst(256);
  for (int run = 0; run < 200; ++run) {
    ASSERT_EQ(kPxfOk, eq.process_luma(src.data(), 16, dst.data(), 16, 16, 16));
    // One consistent pair per call: all of the picture inverted or none.
    const bool inverted = dst[0] == 255;
    // Value 0 maps to 255 when inverted and to 0 otherwise, which tells which gain the call took.
    for (int p = 0; p < 256; ++p) ASSERT_EQ(inverted ? 255 - p : std::max(p - 1, 0), dst[p]);
  }
  // Set before the join, or the loop in the other thread would not end.
  done = true;
  configure.join();
}

// config has no log line of its own, and an empty list is right on a CPU without AVX2.
TEST(EqFilterTest, LogsItsVectorSupportOnly) {
  PxfLogRecorder recorder;
  Eq eq(1, 1.0, 0.0);
  eq.config(1, 2.0, 0.0);
  std::vector<std::string> expected;
  if (__builtin_cpu_supports("avx2")) expected.push_back("[PXF-Eq:22]eq: CPU can support AVX2");
  std::vector<std::string> logged;
  for (const PxfLogRecorder::Line& line : recorder.lines()) logged.push_back(line.text);
  EXPECT_EQ(expected, logged);
}

}  // namespace
}  // namespace pxf
