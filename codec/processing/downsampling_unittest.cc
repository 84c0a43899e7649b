#include "codec/processing/downsampling.h"

#include <math.h>
#include <stdio.h>

#include <functional>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_test_pictures.h"
#include "codec/test_support/failing_heap.h"
#include "codec/test_support/kernel_check.h"
#include "gtest/gtest.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;

// A plane of the model: w x h samples, rows packed.
struct Plane {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> s;
  uint8_t at(int32_t x, int32_t y) const { return s[static_cast<size_t>(y) * w + x]; }
};

Plane PlaneOf(TestPicture& p, int plane) {
  Plane out{p.PlaneWidth(plane), p.PlaneHeight(plane), {}};
  for (int32_t y = 0; y < out.h; ++y)
    for (int32_t x = 0; x < out.w; ++x)
      out.s.push_back(p.At(plane, x, y));
  return out;
}

int Avg(int a, int b) { return (a + b + 1) >> 1; }

// The 2:1, 4:1 and 3:1 kernels: the rounded average of the top-left 2x2 of
// each step x step block.
Plane ModelFixed(const Plane& src, int32_t step, int32_t w, int32_t h) {
  Plane out{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  for (int32_t i = 0; i < h; ++i)
    for (int32_t j = 0; j < w; ++j) {
      const int32_t x = step * j, y = step * i;
      out.s[i * w + j] =
          static_cast<uint8_t>(Avg(Avg(src.at(x, y), src.at(x + 1, y)), Avg(src.at(x, y + 1), src.at(x + 1, y + 1))));
    }
  return out;
}

uint32_t Step(int32_t from, int32_t to, float scale) {
  return static_cast<uint32_t>(static_cast<double>(static_cast<float>(from) / static_cast<float>(to) * scale) + 0.5);
}

// The bilinear kernels as written out: fast (16-bit horizontal fraction,
// weights shifted) for luma, accurate (15-bit fractions, 64-bit sums) for
// chroma; the last column and row by nearest sample.
Plane ModelGeneral(const Plane& src, int32_t dw, int32_t dh, bool accurate) {
  Plane out{dw, dh, std::vector<uint8_t>(static_cast<size_t>(dw) * dh)};
  const uint32_t xs = Step(src.w, dw, accurate ? 32768.0f : 65536.0f), ys = Step(src.h, dh, 32768.0f);
  const uint32_t x_bits = accurate ? 15 : 16, x_start = accurate ? 0x4000 : 0x8000;
  for (int32_t r = 0; r + 1 < dh; ++r) {
    const uint32_t y = 0x4000 + r * ys, row = y >> 15, fv = y & 0x7fff;
    for (int32_t c = 0; c + 1 < dw; ++c) {
      const uint32_t x = x_start + c * xs, p = x >> x_bits, fu = x & ((1u << x_bits) - 1);
      const uint32_t a = src.at(p, row), b = src.at(p + 1, row), d = src.at(p, row + 1), e = src.at(p + 1, row + 1);
      uint32_t v;
      if (accurate) {
        const uint64_t gu = 0x7fff - fu, gv = 0x7fff - fv;
        v = static_cast<uint32_t>((a * gu * gv + b * fu * gv + d * gu * fv + e * uint64_t{fu} * fv + 0x20000000) >> 30);
      } else {
        const uint32_t w00 = ((0xffff - fu) * (0x7fff - fv)) >> 16, w01 = (fu * (0x7fff - fv)) >> 16;
        const uint32_t w10 = ((0xffff - fu) * fv) >> 16, w11 = (fu * fv) >> 16;
        v = (((w00 * a + w01 * b + w10 * d + w11 * e) >> 14) + 1) >> 1;
      }
      out.s[r * dw + c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
    out.s[r * dw + dw - 1] = src.at(((dw - 1) * xs + x_start) >> x_bits, row);
  }
  const uint32_t last_row = dh == 1 ? 0 : ((dh - 1) * ys + 0x4000) >> 15;
  for (int32_t c = 0; c < dw; ++c)
    out.s[(dh - 1) * dw + c] = src.at((x_start + c * xs) >> x_bits, last_row);
  return out;
}

Plane Half(const Plane& p) { return ModelFixed(p, 2, p.w >> 1, p.h >> 1); }
Plane General(const Plane& p, int32_t w, int32_t h, bool chroma) { return ModelGeneral(p, w, h, chroma); }

// Runs method 5 from a seeded sw x sh picture to dw x dh under every CPU
// word the host runs and compares each plane with `model`.
void ExpectScaled(int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                  const std::function<Plane(const Plane&, int plane)>& model) {
  TestPicture src(sw, sh);
  src.Randomise(static_cast<uint32_t>(sw * 7 + dw));
  const Plane expected[3] = {model(PlaneOf(src, 0), 0), model(PlaneOf(src, 1), 1), model(PlaneOf(src, 2), 2)};
  const uint32_t host = wels_test::HostFeatureWord();
  for (uint32_t word : {0u, uint32_t{wels::CPU_FEATURE_SSE},
                        host & ~uint32_t{wels::CPU_FEATURE_SSE41 | wels::CPU_FEATURE_AVX2}, host}) {
    wels::ScopedCpuFeatureOverrideForTesting cpu(word & host);
    int32_t result;
    CVpFrameWork vp(1, &result);
    TestPicture dst(dw, dh);
    VpPicture from = src.Vp(), to = dst.Vp();
    ASSERT_EQ(vp.Process(kVpMethodDownsampling, &from, &to), kVpSuccess);
    for (int p = 0; p < 3; ++p) {
      ASSERT_EQ(expected[p].w, dst.PlaneWidth(p));
      for (int32_t y = 0; y < expected[p].h; ++y)
        for (int32_t x = 0; x < expected[p].w; ++x)
          ASSERT_EQ(dst.At(p, x, y), expected[p].at(x, y)) << sw << "x" << sh << " to " << dw << "x" << dh << " plane "
                                                           << p << " at " << x << "," << y << " word " << word;
    }
  }
}

TEST(DownsamplingTest, EachPathGivesTheModelsSamples) {
  // 1280x720 to 640x360: one halving.
  ExpectScaled(1280, 720, 640, 360, [](const Plane& p, int) { return Half(p); });
  // to 320x180: two halvings, the second into the destination.
  ExpectScaled(1280, 720, 320, 180, [](const Plane& p, int) { return Half(Half(p)); });
  // to 300x170: halvings until the target is at least half the current
  // picture (640x360 is not yet: 300 < 320), then the general kernels from
  // the buffer of 320x180.
  ExpectScaled(1280, 720, 300, 170, [](const Plane& p, int plane) {
    return General(Half(Half(p)), plane ? 150 : 300, plane ? 85 : 170, plane != 0);
  });
  // to 480x270: one halving, then the general kernels from 640x360.
  ExpectScaled(1280, 720, 480, 270, [](const Plane& p, int plane) {
    return General(Half(p), plane ? 240 : 480, plane ? 135 : 270, plane != 0);
  });
  // to 700x400: at least half already, the general kernels at once.
  ExpectScaled(1280, 720, 700, 400,
               [](const Plane& p, int plane) { return General(p, plane ? 350 : 700, plane ? 200 : 400, plane != 0); });
  // 3840x2160 to 1280x720: buffered (half of 3840 is not above 1920).
  ExpectScaled(3840, 2160, 1280, 720, [](const Plane& p, int plane) {
    return General(Half(p), plane ? 640 : 1280, plane ? 360 : 720, plane != 0);
  });
  // 4096x2160 to 1365x720: direct, one-third.
  ExpectScaled(4096, 2160, 1365, 720,
               [](const Plane& p, int plane) { return ModelFixed(p, 3, p.w / 3, plane ? 360 : 720); });
  // 4096x2160 to 1024x540: direct, quarter.
  ExpectScaled(4096, 2160, 1024, 540, [](const Plane& p, int) { return ModelFixed(p, 4, p.w >> 2, p.h >> 2); });
  // One row high after a halving: luma only.
  ExpectScaled(640, 360, 200, 1, [](const Plane& p, int plane) {
    return plane ? Plane{100, 0, {}} : General(Half(p), 200, 1, false);
  });
}

TEST(DownsamplingTest, OneRowHighTakesRowZero) {
  TestPicture src(640, 360), dst(400, 2);
  src.Randomise(3);
  CDownsampling ds(0);
  VpPicture from = src.Vp(), to = dst.Vp();
  to.sRect.iRectHeight = 1;
  ASSERT_EQ(ds.Process(0, &from, &to), kVpSuccess);
  const uint32_t xs = Step(640, 400, 65536.0f);
  for (int32_t c = 0; c < 400; ++c)
    ASSERT_EQ(dst.At(0, c, 0), src.At(0, (0x8000 + c * xs) >> 16, 0)) << c;
}

// The halving width is rounded to 32 source samples for strides that are
// multiples of 32, else to 16: what lands past half the width shows which.
TEST(DownsamplingTest, StridePicksTheHalvingEntry) {
  for (const auto& c : {std::pair<int32_t, int32_t>{1296, 648}, {1312, 656}}) {
    std::vector<uint8_t> src(c.first * 720, 200), dst(1000 * 360, 7);
    VpPicture from = {}, to = {};
    for (int p = 0; p < 3; ++p) {
      from.pPixel[p] = src.data();
      from.iStride[p] = c.first;
      to.pPixel[p] = dst.data();
      to.iStride[p] = 1000;
    }
    from.sRect = VpRect{0, 0, 1290, 720};
    to.sRect = VpRect{0, 0, 645, 360};
    from.eFormat = to.eFormat = kVpFormatI420;
    CDownsampling ds(0);
    ASSERT_EQ(ds.Process(0, &from, &to), kVpSuccess);
    // (chroma shares the planes here; luma rows past 180 are luma's alone)
    EXPECT_EQ(dst[300 * 1000 + c.second - 1], 200) << c.first;
    EXPECT_EQ(dst[300 * 1000 + c.second], 7) << c.first;
  }
}

TEST(DownsamplingTest, WithoutBuffersEveryPictureTakesTheDirectPath) {
  if (!wels_test::ScopedFailingHeap::Available())
    GTEST_SKIP() << "this build's heap cannot be made to fail";
  TestPicture src(1280, 720), dst(320, 180);
  src.Randomise(11);
  std::unique_ptr<CDownsampling> ds(static_cast<CDownsampling*>(operator new(sizeof(CDownsampling))));
  {
    wels_test::ScopedFailingHeap heap(2);  // two of the six buffers
    new (ds.get()) CDownsampling(0);
  }
  ASSERT_FALSE(ds->buffers_available());
  VpPicture from = src.Vp(), to = dst.Vp();
  ASSERT_EQ(ds->Process(0, &from, &to), kVpSuccess);
  // 4:1 at once, not two halvings.
  const Plane quarter = ModelFixed(PlaneOf(src, 0), 4, 320, 180);
  for (int32_t y = 0; y < 180; ++y)
    for (int32_t x = 0; x < 320; ++x)
      ASSERT_EQ(dst.At(0, x, y), quarter.at(x, y)) << x << "," << y;
}

TEST(DownsamplingTest, RecordsWithoutPlanesAreRefused) {
  TestPicture src(64, 64), dst(32, 32);
  VpPicture from = src.Vp(), to = dst.Vp();
  to.pPixel[2] = nullptr;
  CDownsampling ds(0);
  EXPECT_EQ(ds.Process(0, &from, &to), kVpInvalidParam);
  int32_t result;
  CVpFrameWork vp(1, &result);
  EXPECT_EQ(vp.Process(kVpMethodDownsampling, &from, nullptr), kVpInvalidParam);
}

// ffmpeg's bilinear scaler is the independent measure; 30 dB catches gross
// faults in the path choice or the plumbing.
TEST(DownsamplingTest, TestsrcTo480x270ComesCloseToFfmpegsBilinearScaler) {
  if (!vp_test::HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg missing";
  const std::vector<uint8_t> source = vp_test::FfmpegGray("testsrc2=size=1280x720", "1280x720", 1);
  const std::vector<uint8_t> reference =
      vp_test::FfmpegGray("testsrc2=size=1280x720,scale=480:270:flags=bilinear", "480x270", 1);
  ASSERT_EQ(source.size(), 1280u * 720u);
  ASSERT_EQ(reference.size(), 480u * 270u);
  TestPicture src(1280, 720), dst(480, 270);
  src.SetLuma(source);
  int32_t result;
  CVpFrameWork vp(1, &result);
  VpPicture from = src.Vp(), to = dst.Vp();
  ASSERT_EQ(vp.Process(kVpMethodDownsampling, &from, &to), kVpSuccess);
  double squared = 0;
  for (int32_t y = 0; y < 270; ++y)
    for (int32_t x = 0; x < 480; ++x) {
      const double d = dst.At(0, x, y) - reference[y * 480 + x];
      squared += d * d;
    }
  const double psnr = 10 * log10(255.0 * 255.0 / (squared / (480 * 270) + 1e-9));
  printf("method 5 against ffmpeg's bilinear scaler: %.2f dB\n", psnr);
  EXPECT_GE(psnr, 30.0);
}

}  // namespace
}  // namespace WelsVP
