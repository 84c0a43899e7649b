/*
 * Runs the downsampling kernels from tables of name, CPU flags and function pointer, and skips the
 * forms that the host cannot run. The portable forms are the reference: the others must give the
 * same bytes and leave memory around the output alone, on random pictures of many sizes. Separate
 * tests pin the portable arithmetic itself with hand-computed values, edge samples and a
 * comparison with ffmpeg, since agreement between forms would not show a shared mistake. The last
 * test checks which form is chosen for each set of CPU flags.
 */
#include "codec/processing/downsample.h"

#include <stdio.h>

#include <fstream>
#include <string>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/processing/downsample_steps.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"
#include "test/support/test_ca.h"

namespace wels {
namespace {

using wels_test::GuardedPlane;
using wels_test::KernelRandom;

struct FixedForm {
  const char* name;
  // Feature bits passed to HostRuns before the kernel is called; 0 marks a portable form, which
  // needs none.
  uint32_t flags;
  PDownsampleFixedFunc fn;
  // Source columns and rows per output sample. It also selects the portable reference and the
  // meaning of the height argument, so a wrong value here compares a kernel with another ratio.
  int step;  // 2, 3 or 4
};

const FixedForm kFixedForms[] = {
    {"DownsampleHalf_c", 0, DownsampleHalf_c, 2},
    {"DownsampleHalfW32_sse", CPU_FEATURE_SSE, DownsampleHalfW32_sse, 2},
    {"DownsampleHalfW16_sse", CPU_FEATURE_SSE, DownsampleHalfW16_sse, 2},
    {"DownsampleHalfW32_ssse3", CPU_FEATURE_SSSE3, DownsampleHalfW32_ssse3, 2},
    {"DownsampleHalfW16_ssse3", CPU_FEATURE_SSSE3, DownsampleHalfW16_ssse3, 2},
    {"DownsampleThird_c", 0, DownsampleThird_c, 3},
    {"DownsampleThird_ssse3", CPU_FEATURE_SSSE3, DownsampleThird_ssse3, 3},
    {"DownsampleThird_sse41", CPU_FEATURE_SSE41, DownsampleThird_sse41, 3},
    {"DownsampleQuarter_c", 0, DownsampleQuarter_c, 4},
    {"DownsampleQuarter_sse", CPU_FEATURE_SSE, DownsampleQuarter_sse, 4},
    {"DownsampleQuarter_ssse3", CPU_FEATURE_SSSE3, DownsampleQuarter_ssse3, 4},
    {"DownsampleQuarter_sse41", CPU_FEATURE_SSE41, DownsampleQuarter_sse41, 4},
};

using GeneralForm = wels_test::KernelForm<PDownsampleGeneralFunc>;
// The portable form must stay first, as CheckGeneralForms takes entry 0 as its reference. The
// half-step test below loops over exactly four entries, so this table and the next have to keep
// that length or the loop must change with them.
const GeneralForm kFastForms[] = {
    {"DownsampleBilinearFast_c", 0, DownsampleBilinearFast_c},
    {"DownsampleBilinearFast_sse2", CPU_FEATURE_SSE2, DownsampleBilinearFast_sse2},
    {"DownsampleBilinearFast_ssse3", CPU_FEATURE_SSSE3, DownsampleBilinearFast_ssse3},
    {"DownsampleBilinearFast_avx2", CPU_FEATURE_AVX2, DownsampleBilinearFast_avx2},
};
const GeneralForm kAccurateForms[] = {
    {"DownsampleBilinearAccurate_c", 0, DownsampleBilinearAccurate_c},
    {"DownsampleBilinearAccurate_sse2", CPU_FEATURE_SSE2, DownsampleBilinearAccurate_sse2},
    {"DownsampleBilinearAccurate_sse41", CPU_FEATURE_SSE41, DownsampleBilinearAccurate_sse41},
    {"DownsampleBilinearAccurate_avx2", CPU_FEATURE_AVX2, DownsampleBilinearAccurate_avx2},
};

PDownsampleFixedFunc Portable(int step) {
  return step == 2 ? DownsampleHalf_c : step == 3 ? DownsampleThird_c : DownsampleQuarter_c;
}

// The kernel's third size argument: the source height, or for 3:1 the
// destination height.
int HeightArgument(int step, int src_height) { return step == 3 ? src_height / 3 : src_height; }

// A destination exactly as wide as the output (its last byte against the
// guard page) and one with canaries around it: every form writes its output
// only, with the portable form's values.
TEST(DownsampleTest, EveryFixedFormEqualsThePortableFormInsideTheOutputOnly) {
  // The widths leave different remainders. Width 34 at 2:1 gives 17 outputs, one past a 16-wide
  // step; at 3:1 it gives 11, too few for the SSE4.1 form's step, so the portable loop does the
  // whole row. Heights such as 9 are not multiples of each ratio, so leftover source rows must be
  // ignored.
  const std::pair<int, int> sizes[] = {{64, 32}, {100, 30}, {96, 12}, {130, 20}, {34, 6}, {48, 48}, {200, 9}};
  KernelRandom random;
  for (const FixedForm& f : kFixedForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    for (auto [w, h] : sizes) {
      // Aligned rows (the SSE4.1 forms' own path) and misaligned ones.
      for (size_t misalignment : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(std::string(f.name) + " " + std::to_string(w) + "x" + std::to_string(h) + " misaligned by " +
                     std::to_string(misalignment));
        const int ow = w / f.step, oh = h / f.step;
        // In the aligned case the stride is the width rounded up to a multiple of 16, for example
        // 100 to 112. Without that the SSE4.1 forms would hand over to the SSSE3 ones even with an
        // aligned first row.
        GuardedPlane src({w, h, 0, misalignment ? 0 : (w + 15) & ~15, 16, misalignment});
        src.FillRandom(random);
        for (int margin : {0, 4}) {
          GuardedPlane want({ow, oh, margin}), got({ow, oh, margin});
          want.FillRandom(random);
          // Both planes start with the same random bytes, so after the two calls a difference can
          // only come from what the kernels wrote, inside the output or in the margin.
          got.CopyFrom(want);
          Portable(f.step)(want.origin(), want.stride(), src.origin(), src.stride(), w, HeightArgument(f.step, h));
          f.fn(got.origin(), got.stride(), src.origin(), src.stride(), w, HeightArgument(f.step, h));
          ASSERT_TRUE(wels_test::SameWrites(want, got));
          EXPECT_TRUE(wels_test::LeftX87Clean(f.name));
        }
      }
    }
  }
}

TEST(DownsampleTest, FixedRatiosAverageTheTopLeftPairsHorizontallyFirst) {
  for (const FixedForm& f : kFixedForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    SCOPED_TRACE(f.name);
    // 0, 0 over 1, 3: avg(avg(0, 0), avg(1, 3)) = 1 (vertical first gives 2).
    // Only the top-left 2x2 of each block counts: the rest holds 255.
    const int w = 64 * f.step, h = 2 * f.step;
    std::vector<uint8_t> src(w * h, 255);
    for (int y = 0; y < h; y += f.step)
      for (int x = 0; x < w; x += f.step) {
        src[y * w + x] = src[y * w + x + 1] = 0;
        src[(y + 1) * w + x] = 1;
        src[(y + 1) * w + x + 1] = 3;
      }
    // The fill value 9 differs from the expected 1, so a sample that was never written fails too.
    std::vector<uint8_t> dst(64 * 2, 9);
    f.fn(dst.data(), 64, src.data(), w, w, HeightArgument(f.step, h));
    for (uint8_t v : dst)
      ASSERT_EQ(v, 1);
  }
  // 3:1 of width 100 gives 33 samples a row.
  std::vector<uint8_t> src(100 * 3, 50), dst(40, 0);
  DownsampleThird_c(dst.data(), 40, src.data(), 100, 100, 1);
  EXPECT_EQ(std::count(dst.begin(), dst.end(), 50), 33);
  // The sample after the 33rd keeps its initial 0: the odd source column, 99, produces no output.
  EXPECT_EQ(dst[33], 0);
}

void CheckGeneralForms(const GeneralForm* forms, size_t count) {
  // Steps up to 2:1 (one load a lane), above (gathered), rows ending
  // inside a group of 16 and rows shorter than one.
  const int sizes[][4] = {{640, 360, 320, 180}, {1280, 720, 480, 270}, {100, 50, 37, 19},
                          {64, 64, 63, 63},     {33, 17, 2, 2},        {40, 20, 13, 1},
                          {200, 30, 150, 20},   {1920, 1080, 100, 56}, {330, 40, 160, 20},
                          {1000, 8, 999, 4},    {300, 20, 100, 1}};
  KernelRandom random;
  for (auto& s : sizes) {
    const int sw = s[0], sh = s[1], dw = s[2], dh = s[3];
    // The source's last row against the guard page: no form reads past the
    // pairs the portable walk reads.
    GuardedPlane src({sw, sh, 0});
    src.FillRandom(random);
    // The destination with canaries around it: every form writes its
    // output only, with the portable form's values.
    GuardedPlane want({dw, dh, 16}), got({dw, dh, 16});
    want.FillRandom(random);
    // The reference is computed once per size, and each later form is compared with it.
    forms[0].fn(want.origin(), want.stride(), dw, dh, src.origin(), src.stride(), sw, sh);
    for (size_t f = 1; f < count; ++f) {
      if (!wels_test::HostRuns(forms[f].name, forms[f].flags))
        continue;
      SCOPED_TRACE(std::string(forms[f].name) + " " + std::to_string(sw) + "x" + std::to_string(sh) + " to " +
                   std::to_string(dw) + "x" + std::to_string(dh));
      // Fresh random bytes replace the output of the previous form, which was correct if the loop
      // got this far; otherwise a form that skipped a sample could pass on the old value.
      got.FillRandom(random);
      // Taken after the refill and before the call, so that the check below can compare the bytes
      // outside the dw x dh rectangle with what stood there.
      const std::vector<uint8_t> before = got.Snapshot();
      forms[f].fn(got.origin(), got.stride(), dw, dh, src.origin(), src.stride(), sw, sh);
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
          ASSERT_EQ(*got.At(x, y), *want.At(x, y)) << "(" << x << ", " << y << ")";
      ASSERT_TRUE(wels_test::UntouchedOutside(got, before, {0, 0, dw, dh}));
    }
  }
}

TEST(DownsampleTest, EveryGeneralFormEqualsThePortableForm) {
  // The two families are never compared with each other: their fixed-point precision differs, so
  // each has its own portable reference.
  CheckGeneralForms(kFastForms, std::size(kFastForms));
  CheckGeneralForms(kAccurateForms, std::size(kAccurateForms));
}

TEST(DownsampleTest, GeneralWalkStartsHalfAStepInAndEndsOnNearestSamples) {
  const SDownsampleSteps fast = DownsampleFastSteps(320, 180, 640, 360);
  // The ratio is exactly 2, so the increments are 2 * 65536 = 131072 with 16 fraction bits and 2 *
  // 32768 = 65536 with 15; the 0.5 added before truncation changes nothing.
  EXPECT_EQ(fast.x_increment, 131072u);
  EXPECT_EQ(fast.y_increment, 65536u);
  const SDownsampleSteps accurate = DownsampleAccurateSteps(320, 180, 640, 360);
  EXPECT_EQ(accurate.x_increment, 65536u);
  // A lone 255 at (1, 0): the first output weighs it by the fractions 0x8000
  // (horizontal) and 0x4000 (vertical): ((0x8000 * 0x3fff) >> 16) = 8191,
  // 8191 * 255 >> 14 = 127, rounded half: 64.
  std::vector<uint8_t> src(640 * 360, 0);
  src[1] = 255;
  std::vector<uint8_t> dst(320 * 180);
  for (const GeneralForm& f : kFastForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    f.fn(dst.data(), 320, 320, 180, src.data(), 640, 640, 360);
    EXPECT_EQ(dst[0], 64) << f.name;
  }
  // The last column and row are nearest samples, never interpolated; one
  // destination row is source row 0 by nearest sample.
  KernelRandom random;
  // Random content makes it unlikely that a wrong column or row happens to hold the expected
  // sample.
  std::vector<uint8_t> picture(100 * 50);
  random.FillSamples(picture.data(), picture.size());
  for (const GeneralForm* forms : {kFastForms, kAccurateForms}) {
    const bool accurate = forms == kAccurateForms;
    for (int f = 0; f < 4; ++f) {
      if (!wels_test::HostRuns(forms[f].name, forms[f].flags))
        continue;
      const SDownsampleSteps st =
          accurate ? DownsampleAccurateSteps(37, 19, 100, 50) : DownsampleFastSteps(37, 19, 100, 50);
      std::vector<uint8_t> out(37 * 19);
      forms[f].fn(out.data(), 37, 37, 19, picture.data(), 100, 100, 50);
      // Positions are truncated after the half-sample start. For 100 to 37 in 16.16 the increment
      // is 177124, and (177124 * 36 + 32768) >> 16 = 97, so the last output column reads source
      // column 97 and not 99.
      const uint32_t last_x = (st.x_increment * 36 + st.x_start) >> st.x_bits;
      // The vertical fraction has 15 bits in both walks: (86232 * 18 + 16384) >> 15 = 47 is the
      // source row of the last output row.
      const uint32_t last_y = (st.y_increment * 18 + st.y_start) >> 15;
      // Stops at row 17, as row 18 belongs to the last-row check below, which covers its corner
      // sample as well.
      for (int i = 0; i < 18; ++i)
        ASSERT_EQ(out[i * 37 + 36], picture[((st.y_start + i * st.y_increment) >> 15) * 100 + last_x]) << forms[f].name;
      for (int j = 0; j < 37; ++j)
        ASSERT_EQ(out[18 * 37 + j], picture[last_y * 100 + ((st.x_start + j * st.x_increment) >> st.x_bits)])
            << forms[f].name;
      std::vector<uint8_t> row(13);
      forms[f].fn(row.data(), 13, 13, 1, picture.data(), 100, 100, 50);
      // Only the increment is computed again for 13 columns. The start and the fraction bits come
      // from st, because they follow from the fixed-point format and not from the sizes.
      for (int j = 0; j < 13; ++j)
        ASSERT_EQ(row[j], picture[(st.x_start + j * (accurate ? DownsampleAccurateSteps(13, 1, 100, 50)
                                                                : DownsampleFastSteps(13, 1, 100, 50))
                                                           .x_increment) >>
                                  st.x_bits])
            << forms[f].name;
    }
  }
}

// ffmpeg's own bilinear scaler is the independent measure: the Part's
// formula lands at about 36 dB on testsrc2; 30 dB catches gross faults.
TEST(DownsampleTest, LumaTo480x270ComesCloseToFfmpegsBilinearScaler) {
  if (system("command -v ffmpeg >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "ffmpeg missing";
  const std::string dir = kiv_test::MakeTempDir("downsample");
  const std::string source = dir + "/source.gray", ours = dir + "/ours.gray";
  ASSERT_EQ(kiv_test::RunCommand({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc2=size=1280x720", "-frames:v", "1", "-pix_fmt", "gray", "-f", "rawvideo",
                                  source}),
            0);
  std::ifstream in(source, std::ios::binary);
  std::vector<uint8_t> picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // One gray frame is one byte per pixel with no header, so any other size means that ffmpeg wrote
  // something else and the kernels would read a wrong picture.
  ASSERT_EQ(picture.size(), 1280u * 720u);
  for (const GeneralForm& f : kFastForms) {
    if (!wels_test::HostRuns(f.name, f.flags))
      continue;
    std::vector<uint8_t> scaled(480 * 270);
    // At about 2.67:1 the eight pairs of a step span more than 16 bytes, so here the SSSE3 form
    // goes through the one-by-one gather and not the shuffle.
    f.fn(scaled.data(), 480, 480, 270, picture.data(), 1280, 1280, 720);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before ffmpeg opens it.
    std::ofstream(ours, std::ios::binary).write(reinterpret_cast<const char*>(scaled.data()), scaled.size());
    std::string log;
    // Input 0 is the kernel's picture and input 1 the source, which ffmpeg scales to the same size
    // as the reference. The log level is left at its default, since the PSNR summary is an
    // informational message and is read from the log.
    ASSERT_EQ(kiv_test::RunCommand({"ffmpeg", "-hide_banner", "-f", "rawvideo", "-pix_fmt", "gray", "-s", "480x270",
                                    "-i", ours, "-f", "rawvideo", "-pix_fmt", "gray", "-s", "1280x720", "-i", source,
                                    "-lavfi", "[1:v]scale=480:270:flags=bilinear[ref];[0:v][ref]psnr", "-f", "null",
                                    "-"},
                                   &log),
              0)
        << log;
    const size_t at = log.find("average:");
    ASSERT_NE(at, std::string::npos) << log;
    // Skips the 8 characters of "average:"; atof then stops at the blank after the number.
    const double psnr = atof(log.c_str() + at + 8);
    printf("%s: %.2f dB against ffmpeg's bilinear scaler\n", f.name, psnr);
    EXPECT_GE(psnr, 30.0) << f.name;
  }
  kiv_test::RemoveTree(dir);
}

TEST(DownsampleTest, FillRuleStoresEachFlagsFormsInOrder) {
  struct Case {
    uint32_t word;
    PDownsampleFixedFunc half32, third, quarter;
    PDownsampleGeneralFunc fast, accurate;
  };
  // The SSE bit is included because the flags are separate bits, and with it the SSE forms of 2:1
  // and 4:1 stay expected. Each later case adds one more bit, and a kernel without a form for that
  // bit must keep the earlier choice: SSE4.1 leaves 2:1 on SSSE3, and SSSE3 leaves the accurate
  // walk on SSE2.
  const uint32_t sse2 = CPU_FEATURE_SSE | CPU_FEATURE_SSE2;
  const Case cases[] = {
      {0, DownsampleHalf_c, DownsampleThird_c, DownsampleQuarter_c, DownsampleBilinearFast_c,
       DownsampleBilinearAccurate_c},
      {CPU_FEATURE_SSE, DownsampleHalfW32_sse, DownsampleThird_c, DownsampleQuarter_sse, DownsampleBilinearFast_c,
       DownsampleBilinearAccurate_c},
      {sse2, DownsampleHalfW32_sse, DownsampleThird_c, DownsampleQuarter_sse, DownsampleBilinearFast_sse2,
       DownsampleBilinearAccurate_sse2},
      {sse2 | CPU_FEATURE_SSSE3, DownsampleHalfW32_ssse3, DownsampleThird_ssse3, DownsampleQuarter_ssse3,
       DownsampleBilinearFast_ssse3, DownsampleBilinearAccurate_sse2},
      {sse2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE41, DownsampleHalfW32_ssse3, DownsampleThird_sse41,
       DownsampleQuarter_sse41, DownsampleBilinearFast_ssse3, DownsampleBilinearAccurate_sse41},
      {sse2 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE41 | CPU_FEATURE_AVX2, DownsampleHalfW32_ssse3,
       DownsampleThird_sse41, DownsampleQuarter_sse41, DownsampleBilinearFast_avx2,
       DownsampleBilinearAccurate_avx2},
  };
  for (const Case& c : cases) {
    // Declared anew for each case, so a pointer stored for the previous flags cannot satisfy this
    // one.
    SDownsampleKernels k;
    WelsInitDownsampleFuncs(&k, c.word);
    EXPECT_EQ(k.pfDownsampleHalfW32, c.half32) << c.word;
    EXPECT_EQ(k.pfDownsampleThird, c.third) << c.word;
    EXPECT_EQ(k.pfDownsampleQuarter, c.quarter) << c.word;
    EXPECT_EQ(k.pfDownsampleGeneralFast, c.fast) << c.word;
    EXPECT_EQ(k.pfDownsampleGeneralAccurate, c.accurate) << c.word;
  }
}

}  // namespace
}  // namespace wels
