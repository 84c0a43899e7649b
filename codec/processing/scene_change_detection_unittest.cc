/*
 * Tests both scene change detectors on synthetic pictures and on video frames made by ffmpeg. Most
 * tests go through Detect, which runs Set, Process and Get on a fresh detector; the ffmpeg test
 * uses CVpFrameWork instead. The cases cover identical pictures, block counts on both sides of
 * each threshold, blocks explained by a scroll, and cuts that ffmpeg finds by its own measure.
 */
#include "codec/processing/scene_change_detection.h"

#include <string>
#include <vector>

#include "codec/processing/vp_framework.h"
#include "codec/processing/vp_test_pictures.h"
#include "gtest/gtest.h"
#include "test/support/test_ca.h"

namespace WelsVP {
namespace {

using vp_test::TestPicture;

// The report is taken by value because Set needs a writable pointer. A map given in it is still
// the caller's buffer, so the caller reads the marks there after the call.
template <typename Detector>
SceneChangeReport Detect(TestPicture& cur, TestPicture& ref, SceneChangeReport in = {}) {
  CSceneChangeDetection<Detector> detector(0);
  EXPECT_EQ(detector.Set(0, &in), kVpSuccess);
  VpPicture a = cur.Vp(), b = ref.Vp();
  EXPECT_EQ(detector.Process(0, &a, &b), kVpSuccess);
  SceneChangeReport out = {};
  EXPECT_EQ(detector.Get(0, &out), kVpSuccess);
  return out;
}

// Makes the first `blocks` 8x8 blocks (raster order) of `p` differ from the
// reference by 6 per sample (SAD 384 > 320).
void ChangeBlocks(TestPicture& p, int32_t blocks) {
  // Block b lies in column b % across and row b / across: with 80 blocks across, block 81 is
  // column 1 of row 1.
  const int32_t across = p.width() / 8;
  for (int32_t b = 0; b < blocks; ++b)
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x)
        p.At(0, 8 * (b % across) + x, 8 * (b / across) + y) += 6;
}

TEST(SceneChangeDetectionTest, IdenticalPicturesAreSimilarAndStatic) {
  TestPicture a(640, 480), b(640, 480);
  a.Randomise(1);
  b.Randomise(1);
  // One byte for each block of 640x480, prefilled so that an entry the detector skipped would not
  // pass as static.
  std::vector<uint8_t> map(80 * 60, 9);
  SceneChangeReport in = {};
  in.pStaticBlockIdc = map.data();
  // This call passes no report, so the detector runs with a null map.
  const SceneChangeReport video = Detect<CSceneChangeDetectorVideo>(a, b);
  EXPECT_EQ(video.eSceneChangeIdc, kSceneChangeSimilar);
  EXPECT_EQ(video.iMotionBlockNum, 0);
  const SceneChangeReport screen = Detect<CSceneChangeDetectorScreen>(a, b, in);
  EXPECT_EQ(screen.eSceneChangeIdc, kSceneChangeSimilar);
  EXPECT_EQ(screen.iFrameComplexity, 0);
  for (uint8_t v : map)
    ASSERT_EQ(v, kBlockStatic);
}

// 640x480 has 80 * 60 = 4800 blocks, and each threshold is tried at its exact count and one below
// it.
TEST(SceneChangeDetectionTest, ThresholdsOf640x480) {
  EXPECT_EQ(SceneChangeThreshold(4800, CSceneChangeDetectorVideo::kLargeRatio), 4080);
  EXPECT_EQ(SceneChangeThreshold(4800, CSceneChangeDetectorVideo::kMediumRatio), 2400);
  EXPECT_EQ(SceneChangeThreshold(4800, CSceneChangeDetectorScreen::kLargeRatio), 3840);
  // The expected classes are 0 for similar, 1 for medium and 2 for large. 3840 changed blocks tell
  // the detectors apart: large for screen at 0.8, still medium for video at 0.85.
  const struct {
    int32_t changed;
    int32_t video, screen;
  } cases[] = {{4080, 2, 2}, {4079, 1, 2}, {3840, 1, 2}, {3839, 1, 1}, {2400, 1, 1}, {2399, 0, 0}};
  TestPicture ref(640, 480, 100);
  std::vector<uint8_t> map(4800);
  for (const auto& c : cases) {
    // A fresh picture for each case, since ChangeBlocks adds to the samples it finds. From 100
    // they go to 106, well clear of wrapping.
    TestPicture cur(640, 480, 100);
    ChangeBlocks(cur, c.changed);
    const SceneChangeReport video = Detect<CSceneChangeDetectorVideo>(cur, ref);
    EXPECT_EQ(video.iMotionBlockNum, c.changed);
    EXPECT_EQ(video.eSceneChangeIdc, c.video) << c.changed;
    SceneChangeReport in = {};
    in.pStaticBlockIdc = map.data();
    const SceneChangeReport screen = Detect<CSceneChangeDetectorScreen>(cur, ref, in);
    EXPECT_EQ(screen.eSceneChangeIdc, c.screen) << c.changed;
    // Each changed block adds its full SAD of 64 * 6 = 384, and the unchanged ones add nothing.
    EXPECT_EQ(screen.iFrameComplexity, 384 * c.changed);
  }
  // No whole block: both thresholds 0, so large.
  TestPicture thin(640, 7), thin2(640, 7);
  // Seven rows hold no whole block, so a motion count of 0 already reaches the threshold of 0.
  EXPECT_EQ(Detect<CSceneChangeDetectorVideo>(thin, thin2).eSceneChangeIdc, kSceneChangeLarge);
}

TEST(SceneChangeDetectionTest, ScreenBlocksMovedWithTheScroll) {
  // Offset -5: current row y is reference row y - 5, so block row 0 would
  // need rows above the picture; +5: the last block row rows below it.
  for (const int32_t offset : {-5, 5}) {
    TestPicture ref(320, 240), cur(320, 240);
    ref.Randomise(4);
    // Rows whose source would lie outside the reference keep the picture's initial fill.
    for (int32_t y = 0; y < 240; ++y)
      if (y + offset >= 0 && y + offset < 240)
        memcpy(&cur.At(0, 0, y), &ref.At(0, 0, y + offset), 320);
    std::vector<uint8_t> map(40 * 30, 9);
    SceneChangeReport in = {};
    in.pStaticBlockIdc = map.data();
    // The scroll is written into the report by hand, so the test does not depend on the scroll
    // detector.
    in.sScrollResult.bScrollDetectFlag = true;
    in.sScrollResult.iScrollMvY = offset;
    Detect<CSceneChangeDetectorScreen>(cur, ref, in);
    // At +5 the last block row starts at 232 and would move to 237, past the last allowed start of
    // 232. At -5 the first would start at -5. Neither is tried, so both stay changed.
    const int32_t untested_row = offset < 0 ? 0 : 29;
    for (int32_t j = 0; j < 30; ++j)
      for (int32_t i = 0; i < 40; ++i)
        ASSERT_EQ(map[j * 40 + i], j == untested_row ? kBlockChanged : kBlockScrolled) << i << "," << j;
    // With both offsets set the scroll is ignored.
    in.sScrollResult.iScrollMvX = 1;
    // The map is not cleared in between, but the detector writes each entry again, so no mark of
    // the first run survives.
    Detect<CSceneChangeDetectorScreen>(cur, ref, in);
    for (uint8_t v : map)
      ASSERT_NE(v, kBlockScrolled);
  }
}

// ffmpeg's scene score is the independent measure: over three sources cut
// together, class 2 exactly where select='gt(scene,0.4)' finds a cut.
TEST(SceneChangeDetectionTest, ClassesCutsWhereFfmpegFindsThem) {
  if (!vp_test::HaveFfmpeg())
    GTEST_SKIP() << "ffmpeg missing";
  // Three sources of one second at 10 frames a second make 30 frames, with cuts at frames 10 and
  // 20. The mandelbrot source is cut to length by trim.
  const std::string graph =
      "testsrc2=size=320x240:rate=10:duration=1[a];smptebars=size=320x240:rate=10:duration=1[b];"
      "mandelbrot=size=320x240:rate=10[m];[m]trim=duration=1[c];[a][b][c]concat=n=3,format=gray";
  const std::vector<uint8_t> frames = vp_test::FfmpegGray(graph, "320x240", 30);
  ASSERT_EQ(frames.size(), 30u * 320 * 240);
  std::string log;
  ASSERT_EQ(kiv_test::RunCommand({"ffmpeg", "-hide_banner", "-f", "lavfi", "-i",
                                  graph + ",select='gt(scene\\,0.4)',showinfo", "-frames:v", "30", "-f", "null", "-"},
                                 &log),
            0)
      << log;
  std::vector<int> cuts;
  // Each selected frame leaves a line with its time in the showinfo log. Skipping the nine
  // characters of the label and multiplying by 10 gives the frame number, and 0.5 rounds it: 1.0 s
  // becomes frame 10.
  for (size_t at = log.find(" n:"); at != std::string::npos; at = log.find(" n:", at + 1)) {
    const size_t pts = log.find("pts_time:", at);
    cuts.push_back(static_cast<int>(atof(log.c_str() + pts + 9) * 10 + 0.5));
  }
  // Confirms ffmpeg's own answer first, so that a failure further down points at the detector.
  ASSERT_EQ(cuts, (std::vector<int>{10, 20})) << log;
  int32_t result;
  CVpFrameWork vp(1, &result);
  // Frame 0 has no predecessor, so the comparison starts at 1.
  for (int f = 1; f < 30; ++f) {
    TestPicture cur(320, 240), ref(320, 240);
    // One gray frame is 320 * 240 = 76800 bytes, so frame f starts at f * 76800.
    cur.SetLuma(std::vector<uint8_t>(frames.begin() + f * 76800, frames.begin() + (f + 1) * 76800));
    ref.SetLuma(std::vector<uint8_t>(frames.begin() + (f - 1) * 76800, frames.begin() + f * 76800));
    SceneChangeReport report = {};
    VpPicture a = cur.Vp(), b = ref.Vp();
    // The framework is kept across frames; setting an empty report each time clears what the
    // previous pair left.
    ASSERT_EQ(vp.Set(kVpMethodSceneChangeVideo, &report), kVpSuccess);
    ASSERT_EQ(vp.Process(kVpMethodSceneChangeVideo, &a, &b), kVpSuccess);
    ASSERT_EQ(vp.Get(kVpMethodSceneChangeVideo, &report), kVpSuccess);
    const bool cut = f == 10 || f == 20;
    // A medium class fails on any frame, cut or not.
    EXPECT_EQ(report.eSceneChangeIdc, cut ? kSceneChangeLarge : kSceneChangeSimilar) << "frame " << f;
  }
}

}  // namespace
}  // namespace WelsVP
