#include "codec/processing/scroll_detection.h"

#include <vector>

#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_test_pictures.h"
#include "gtest/gtest.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;

ScrollReport Detect(TestPicture& cur, TestPicture& ref, const ScrollReport& in = {}) {
  CScrollDetection scroll(0);
  ScrollReport report = in;
  EXPECT_EQ(scroll.Set(0, &report), kVpSuccess);
  VpPicture a = cur.Vp(), b = ref.Vp();
  EXPECT_EQ(scroll.Process(0, &a, &b), kVpSuccess);
  EXPECT_EQ(scroll.Get(0, &report), kVpSuccess);
  return report;
}

TEST(ScrollDetectionTest, IdenticalAndUniformPictures) {
  TestPicture a(1280, 720), b(1280, 720);
  a.Randomise(1);
  b.Randomise(1);
  ScrollReport r = Detect(a, b);
  EXPECT_TRUE(r.bScrollDetectFlag);
  EXPECT_EQ(r.iScrollMvY, 0);
  TestPicture flat(1280, 720, 77), flat2(1280, 720, 77);
  EXPECT_FALSE(Detect(flat, flat2).bScrollDetectFlag);
  // Region segments of 12 samples never match: 84 wide gives 12, 90 gives 13.
  TestPicture narrow(84, 64), narrow2(84, 64), wider(90, 64), wider2(90, 64);
  narrow.Randomise(2);
  narrow2.Randomise(2);
  wider.Randomise(2);
  wider2.Randomise(2);
  EXPECT_FALSE(Detect(narrow, narrow2).bScrollDetectFlag);
  EXPECT_TRUE(Detect(wider, wider2).bScrollDetectFlag);
  VpPicture a_vp = a.Vp(), small = narrow.Vp();
  CScrollDetection scroll(0);
  EXPECT_EQ(scroll.Process(0, &a_vp, &small), kVpInvalidParam);
  EXPECT_EQ(scroll.Set(0, nullptr), kVpInvalidParam);
}

// ffmpeg crops two 1280x720 windows 10 rows apart out of one picture.
TEST(ScrollDetectionTest, FindsTenRowsEitherWayInFfmpegCrops) {
  if (!vp_test::HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg missing";
  const std::vector<uint8_t> top = vp_test::FfmpegGray("testsrc2=size=1280x1440,crop=1280:720:0:0", "1280x720", 1);
  const std::vector<uint8_t> lower = vp_test::FfmpegGray("testsrc2=size=1280x1440,crop=1280:720:0:10", "1280x720", 1);
  ASSERT_EQ(top.size(), 1280u * 720u);
  ASSERT_EQ(lower.size(), 1280u * 720u);
  TestPicture a(1280, 720), b(1280, 720);
  a.SetLuma(lower);  // content moved up by 10 rows
  b.SetLuma(top);
  ScrollReport r = Detect(a, b);
  EXPECT_TRUE(r.bScrollDetectFlag);
  EXPECT_EQ(r.iScrollMvY, 10);
  EXPECT_EQ(r.iScrollMvX, 0);
  r = Detect(b, a);  // moved down
  EXPECT_TRUE(r.bScrollDetectFlag);
  EXPECT_EQ(r.iScrollMvY, -10);
}

// Rows of a random picture all differ, so a shift is found only within the
// search range of 511 rows.
TEST(ScrollDetectionTest, MaskedSearchRangeAndLimits) {
  TestPicture ref(1280, 2000);
  ref.Randomise(5);
  for (const auto& c : {std::pair<int32_t, bool>{511, true}, {512, false}}) {
    TestPicture cur(1280, 2000);
    for (int32_t y = 0; y + c.first < 2000; ++y)
      memcpy(&cur.At(0, 0, y), &ref.At(0, 0, y + c.first), 1280);
    ScrollReport mask = {};
    mask.bMaskInfoAvailable = true;
    mask.iMaskWidth = 1280;
    mask.iMaskHeight = 1400;
    mask.iMaskTop = 0;
    const ScrollReport r = Detect(cur, ref, mask);
    EXPECT_EQ(r.bScrollDetectFlag, c.second) << c.first;
    if (c.second)
      EXPECT_EQ(r.iScrollMvY, c.first);
  }
  TestPicture a(1280, 720), b(1280, 720);
  a.Randomise(6);
  b.Randomise(6);
  ScrollReport mask = {};
  mask.bMaskInfoAvailable = true;
  mask.iMaskWidth = 100;  // region width 50: skipped
  mask.iMaskHeight = 400;
  EXPECT_FALSE(Detect(a, b, mask).bScrollDetectFlag);
  // A mask reaching past the right edge and above the top is clipped to the
  // picture (the sanitizer builds catch a read beyond it).
  mask.iMaskLeft = 1000;
  mask.iMaskWidth = 900;
  mask.iMaskTop = -300;
  mask.iMaskHeight = 600;
  const ScrollReport r = Detect(a, b, mask);
  EXPECT_TRUE(r.bScrollDetectFlag);
  EXPECT_EQ(r.iScrollMvY, 0);
}

// The default regions of 1280x720 are 198 wide at columns 144, 540 and
// 936: content that differs only between them is not looked at.
TEST(ScrollDetectionTest, DefaultRegionsOf720p) {
  TestPicture a(1280, 720, 0), b(1280, 720, 0);
  TestPicture noise(1280, 720);
  noise.Randomise(8);
  auto paint = [&](TestPicture& p, int32_t x0, int32_t x1, int32_t shift) {
    for (int32_t y = 0; y < 700; ++y)
      for (int32_t x = x0; x < x1; ++x)
        p.At(0, x, y) = noise.At(0, x, y + shift);
  };
  // Structure only in columns 540..737 (the middle column of regions),
  // shifted by 7 rows: found.
  paint(a, 540, 738, 7);
  paint(b, 540, 738, 0);
  ScrollReport r = Detect(a, b);
  EXPECT_TRUE(r.bScrollDetectFlag);
  EXPECT_EQ(r.iScrollMvY, 7);
  // Structure only in columns 738..935: no region sees a usable row.
  TestPicture c(1280, 720, 0), d(1280, 720, 0);
  paint(c, 738, 936, 7);
  paint(d, 738, 936, 0);
  EXPECT_FALSE(Detect(c, d).bScrollDetectFlag);
}

}  // namespace
}  // namespace WelsVP
