// Buffer sizes: the largest coded layer and its slice budgets, the NAL
// units of an access unit with their refusals, and the motion-vector
// ranges by level and content.

#include "codec/encoder/memory_sizes.h"

#include <gtest/gtest.h>

#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_test_support.h"

namespace wels {
namespace {

// The layer size is checked first, since its result, 461600, is the frame size that the slice
// budgets below start from.
TEST(MemorySizes, FrameSizeAndSliceBudgets) {
  SSliceArgument single{};
  single.uiSliceMode = SM_SINGLE_SLICE;
  single.uiSliceNum = 1;
  int32_t slices = 0;
  // 640 * 480 * 3 / 2 is 460800; adding 803 makes 461603, which is rounded down to a multiple of
  // 4.
  EXPECT_EQ(LayerFrameBsSize(640, 480), 461600);
  EXPECT_EQ(LayerSliceBsBudget(461600, &single, &slices), 924000);
  EXPECT_EQ(slices, 1);

  SSliceArgument fixed = single;
  fixed.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
  fixed.uiSliceNum = 4;
  // Four slices share twice the frame size: 923200 / 4 + 800 = 231600.
  EXPECT_EQ(LayerSliceBsBudget(461600, &fixed, &slices), 2 * 461600 / 4 + 800);
  EXPECT_EQ(slices, 4);

  // Size-limited: more slices expected than the 35 a picture holds.
  SSliceArgument limited = single;
  limited.uiSliceMode = SM_SIZELIMITED_SLICE;
  limited.uiSliceSizeConstraint = 1480;
  const int32_t f720 = LayerFrameBsSize(1280, 720);
  EXPECT_EQ(f720, 1383200);
  // 1383200 / 1480 + 1 would be 935 slices, so the count is clamped to 35. The share of 39520 is
  // then above the constraint and sets the budget: 2 * 39520 + 800.
  EXPECT_EQ(LayerSliceBsBudget(f720, &limited, &slices), 79840);
  EXPECT_EQ(slices, 35);
  // A few expected slices: the constraint is the larger share.
  limited.uiSliceSizeConstraint = 200000;
  // 461600 / 200000 + 1 is 3 slices with a share of 153866 each, less than the constraint, so the
  // constraint is what gets doubled.
  EXPECT_EQ(LayerSliceBsBudget(461600, &limited, &slices), 2 * 200000 + 800);
  EXPECT_EQ(slices, 3);
  // No overflow for the largest layers.
  EXPECT_EQ(LayerFrameBsSize(4096, 2304), (3 * 4096 * 2304 / 2 + 803) & ~3);
}

// One parameter set is changed step by step, so each check depends on the settings left by the
// ones before it.
TEST(MemorySizes, NalUnitsOfAnAccessUnit) {
  wels_test::LogRecorder log;
  SWelsSvcCodingParam p = wels_test::DefaultCodingParam(640, 480);
  p.iSpatialLayerNum = 2;
  p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
  p.sSpatialLayers[0].sSliceArgument.uiSliceNum = 4;
  p.sSpatialLayers[1].sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
  int32_t layers = 0, nals = 0;
  ASSERT_EQ(AcquireLayersNals(log.context(), &p, 3, &layers, &nals), ENC_RETURN_SUCCESS);
  EXPECT_EQ(layers, 2);
  // 3 parameter-set units, 4 base-layer slices with a prefix unit each, 35 for the size-limited
  // second layer, then 4 per layer and 1 more: 55.
  EXPECT_EQ(nals, 3 + 8 + 35 + 4 * 2 + 1);
  p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_SIZELIMITED_SLICE;
  ASSERT_EQ(AcquireLayersNals(log.context(), &p, 3, &layers, &nals), ENC_RETURN_SUCCESS);
  // The base layer is now size-limited too and reserves 2 * 35 units, which brings the sum to 117.
  EXPECT_EQ(nals, 3 + 70 + 35 + 9);

  p.sSpatialLayers[0].sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
  // 36 is one more than the slice limit. Doubled it would be 72 units, still below the limit of
  // 128, so it is the slice check that refuses here, as the logged text confirms.
  p.sSpatialLayers[0].sSliceArgument.uiSliceNum = 36;
  EXPECT_EQ(AcquireLayersNals(log.context(), &p, 3, &layers, &nals), ENC_RETURN_MEMALLOCERR);
  EXPECT_TRUE(log.Has(WELS_LOG_ERROR,
                      "AcquireLayersNals(), num_of_slice(36) > MAX_SLICES_NUM(35) per (iDid= 0, qid= 0) settings!"));
}

// Each row gives the usage, the layer count and two levels, then the expected search range and
// difference range. With one layer the second level is not read, so its 0 has no effect on the
// result.
TEST(MemorySizes, MotionVectorRanges) {
  struct Case {
    int32_t usage, layers, level0, level1;
    int32_t range, mvd;
  } cases[] = {
      {CAMERA_VIDEO_REAL_TIME, 1, 10, 0, 63, 128},
      {CAMERA_VIDEO_REAL_TIME, 1, 9, 0, 63, 128},   // 1b
      {CAMERA_VIDEO_REAL_TIME, 1, 31, 0, 64, 130},
      {CAMERA_VIDEO_REAL_TIME, 1, 0, 0, 64, 130},   // unset reads as 5.2
      {CAMERA_VIDEO_REAL_TIME, 2, 31, 10, 63, 128},  // the lowest level of the layers
      {CAMERA_VIDEO_REAL_TIME, 2, 31, 40, 64, 130},
      {SCREEN_CONTENT_REAL_TIME, 1, 0, 0, 504, 1010},
      {SCREEN_CONTENT_REAL_TIME, 1, 30, 0, 255, 512},
  };
  // The range found first is passed on to MvdRange, so the last column follows from the one
  // before: 2 * 63 + 2 = 128, and 2 * 255 + 2 = 512.
  for (const Case& c : cases) {
    SWelsSvcCodingParam p = wels_test::DefaultCodingParam(640, 480);
    p.iUsageType = c.usage;
    p.iSpatialLayerNum = c.layers;
    p.sSpatialLayers[0].uiLevelIdc = c.level0;
    // The second layer's level is set even when there is one layer, which also shows that
    // MvSearchRange stops at the layer count.
    p.sSpatialLayers[1].uiLevelIdc = c.level1;
    const int32_t range = MvSearchRange(&p);
    EXPECT_EQ(range, c.range) << c.usage << " " << c.level0 << " " << c.level1;
    EXPECT_EQ(MvdRange(&p, range), c.mvd) << c.usage << " " << c.level0;
  }
}

}  // namespace
}  // namespace wels
