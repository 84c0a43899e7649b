// Size-limited slicing: where the boundary test cuts a slice, and whole
// 720p streams whose slice NAL units (split at their start codes) keep to
// the budget while ffmpeg decodes them to the reconstruction.

#include "codec/encoder/dynamic_slicing.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "codec/decoder/annexb_units.h"
#include "codec/encoder/core_run_test_support.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/layer_test_support.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/slice.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

using wels_test::CoreRun;

// A 10x4 layer with slice records for the boundaries, a 1200-byte budget
// and `threads` partitions set up for an I picture.
class BoundaryTest : public ::testing::Test {
 protected:
  void SetUpLayer(int threads) {
    layer_.context()->pCurDqLayer = layer_.layer();
    layer_.context()->iSliceThreadCount = static_cast<uint16_t>(threads);
    param_ = wels_test::DefaultCodingParam();
    param_.iMultipleThreadIdc = static_cast<uint16_t>(threads);
    layer_.context()->pSvcParam = &param_;
    SDqLayer* dq = layer_.layer();
    dq->sSliceEncCtx.uiSliceSizeConstraint = 1200;
    dq->bPerThreadSliceBuffers = threads > 1;
    for (int t = 0; t < threads; ++t) {
      records_[t].assign(8, SSlice());
      for (SSlice& r : records_[t]) memset(&r, 0, sizeof r);
      dq->sThreadSliceBuffer[t].pSliceBuffer = records_[t].data();
      dq->sThreadSliceBuffer[t].iMaxSliceNum = 8;
    }
    const int total = 40;
    const int share = total / threads;
    for (int p = 0; p < threads; ++p) {
      dq->FirstMbIdxOfPartition[p] = p * share;
      dq->EndMbIdxOfPartition[p] = p == threads - 1 ? total - 1 : (p + 1) * share - 1;
      for (int k = dq->FirstMbIdxOfPartition[p]; k <= dq->EndMbIdxOfPartition[p]; ++k) layer_.map()[k] = p;
    }
    dq->sSliceEncCtx.iSliceTotal = threads;
  }
  // Slice `number` of thread `thread` judged after macroblock k at `bytes`.
  bool Judge(SSlice* slice, int number, int thread, int k, int64_t bits) {
    slice->iSliceIdx = number;
    slice->uiThreadIdx = thread;
    return DynSlcJudgeSliceBoundaryStepBack(layer_.context(), slice, &layer_.layer()->sSliceEncCtx,
                                            &layer_.mb(k), 0, static_cast<int32_t>(bits));
  }

  wels_test::Layer layer_{10, 4, 0};
  SWelsSvcCodingParam param_;
  std::vector<SSlice> records_[kMaxSliceThreads];
};

TEST_F(BoundaryTest, SliceEndsBeforeTheMacroblockPastTheBudget) {
  SetUpLayer(1);
  SSlice* slice = &records_[0][0];
  slice->sSliceHeaderExt.sSliceHeader.iSliceQpDelta = 3;
  EXPECT_FALSE(Judge(slice, 0, 0, 7, 1100 * 8));  // 1100 bytes: within 1200 - 100
  EXPECT_TRUE(Judge(slice, 0, 0, 7, 1100 * 8 + 1));  // the 1101st byte begun
  EXPECT_EQ(2, layer_.layer()->sSliceEncCtx.iSliceTotal);
  EXPECT_EQ(0, layer_.map()[6]);
  for (int k = 7; k < 40; ++k) EXPECT_EQ(1, layer_.map()[k]) << k;
  const SWelsSliceHeader& next = records_[0][1].sSliceHeaderExt.sSliceHeader;
  EXPECT_EQ(7, next.iFirstMbInSlice);
  EXPECT_EQ(3, next.iSliceQpDelta);
  // Macroblock 7 starts the new slice: its left neighbour is across it.
  EXPECT_EQ(0, layer_.mb(7).uiNeighbourFlags & LEFT_MB_POS);
  EXPECT_NE(0, layer_.mb(8).uiNeighbourFlags & LEFT_MB_POS);
  // In the row below, the macroblock under the boundary sees its top but
  // not its top-left, the one before it not even its top.
  EXPECT_EQ(1, layer_.mb(17).uiSliceId);
  EXPECT_NE(0, layer_.mb(17).uiNeighbourFlags & TOP_MB_POS);
  EXPECT_EQ(0, layer_.mb(17).uiNeighbourFlags & TOPLEFT_MB_POS);
  EXPECT_EQ(0, layer_.mb(16).uiNeighbourFlags & TOP_MB_POS);
}

TEST_F(BoundaryTest, FirstAndLastMacroblocksStay) {
  SetUpLayer(1);
  SSlice* slice = &records_[0][0];
  EXPECT_FALSE(Judge(slice, 0, 0, 0, 5000 * 8));   // the picture's first macroblock, however large
  layer_.map()[11] = 1;                            // a slice starting at 11
  slice->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = 11;
  EXPECT_FALSE(Judge(slice, 1, 0, 11, 5000 * 8));  // a lone oversized macroblock stays in its slice
  EXPECT_FALSE(Judge(slice, 1, 0, 39, 5000 * 8));  // the partition's last never moves
  EXPECT_EQ(1, layer_.layer()->sSliceEncCtx.iSliceTotal);
}

TEST_F(BoundaryTest, SecondPartitionNumbersItsSlicesOdd) {
  SetUpLayer(2);
  SSlice* first = &records_[1][0];
  EXPECT_TRUE(Judge(first, 1, 1, 25, 2000 * 8));
  for (int k = 25; k < 40; ++k) EXPECT_EQ(3, layer_.map()[k]) << k;
  EXPECT_EQ(25, records_[1][1].sSliceHeaderExt.sSliceHeader.iFirstMbInSlice);
  layer_.layer()->sThreadSliceBuffer[1].iUsedSliceNum = 1;
  EXPECT_TRUE(Judge(&records_[1][1], 3, 1, 31, 2000 * 8));
  for (int k = 31; k < 40; ++k) EXPECT_EQ(5, layer_.map()[k]) << k;
  EXPECT_EQ(31, records_[1][2].sSliceHeaderExt.sSliceHeader.iFirstMbInSlice);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(0, layer_.map()[k]) << k;
  EXPECT_EQ(4, layer_.layer()->sSliceEncCtx.iSliceTotal);
}

struct SSizeCase {
  const char* name;
  const char* pattern;
  int constraint;
  int entropy;  // 0 CAVLC, 1 CABAC
  int rc_mode = RC_OFF_MODE;  // else at 1 Mbit/s
  int threads = 1;
};

using SizeLimitedStreamTest = ::testing::TestWithParam<SSizeCase>;

constexpr const char* kRandom720 =
    "nullsrc=size=1280x720:rate=30,geq=lum='random(1)*255':cb='random(2)*255':cr='random(3)*255'";

// Every slice NAL unit within the constraint but slices of one macroblock
// and each picture's last slice, first_mb_in_slice contiguous from 0, and
// ffmpeg's pictures those of the reconstruction.
TEST_P(SizeLimitedStreamTest, SlicesKeepToTheBudget) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg missing";
  const SSizeCase& c = GetParam();
  SWelsEncParamExt p = CoreRun::Coded(1280, 720, 26, 0, SM_SIZELIMITED_SLICE, 0);
  p.sSpatialLayers[0].sSliceArgument.uiSliceSizeConstraint = c.constraint;
  p.iEntropyCodingModeFlag = c.entropy;
  p.bCalcPSNR = true;
  if (c.rc_mode != RC_OFF_MODE) {
    p.iRCMode = static_cast<RC_MODES>(c.rc_mode);
    p.iTargetBitrate = p.sSpatialLayers[0].iSpatialBitrate = 1000000;
    p.bEnableFrameSkip = false;  // every picture coded, so that each is checked
  }
  p.sSpatialLayers[0].uiProfileIdc = c.entropy ? 77 : 66;  // Main, Baseline
  p.iMultipleThreadIdc = static_cast<uint16_t>(c.threads);
  CoreRun run;
  run.inter_decision = MdInterMb;
  constexpr int kFrames = 3;
  ASSERT_TRUE(run.Encode(p, c.pattern, kFrames)) << run.error << run.log.Dump();
  for (const auto& r : run.results) ASSERT_EQ(0, r.iResult) << run.log.Dump();
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());
  for (int f = 0; f < kFrames; ++f) EXPECT_GT(run.results[f].fPsnrY, 28) << "frame " << f;

  const std::vector<uint8_t> stream = kiv_test::ReadFileBytes(run.StreamPath());
  std::vector<size_t> slice_sizes;
  for (const auto& unit : NalChunks(stream)) {
    const int type = ChunkType(unit);
    if (type == 1 || type == 5) slice_sizes.push_back(unit.size());
  }
  std::vector<int64_t> firsts;
  for (const kiv_test::TraceSection& s : kiv_test::TraceHeaders(run.StreamPath())) {
    if (s.title.find("Slice") != std::string::npos) firsts.push_back(s.Get("first_mb_in_slice").value_or(-1));
  }
  ASSERT_EQ(slice_sizes.size(), firsts.size());
  const int64_t mbs = 80 * 45;
  int pictures = 0, over = 0;
  size_t largest = 0;
  // Each thread's partition ends with a slice that may keep an oversized
  // last macroblock.
  const int64_t share = mbs / c.threads;
  for (size_t i = 0; i < firsts.size(); ++i) {
    const bool picture_end = i + 1 == firsts.size() || firsts[i + 1] == 0;
    if (firsts[i] == 0) ++pictures;
    const int64_t count = (picture_end ? mbs : firsts[i + 1]) - firsts[i];
    ASSERT_GT(count, 0) << "slice " << i;
    const int64_t end = firsts[i] + count;  // one past its last macroblock
    const bool partition_end = picture_end || (end % share == 0 && end / share < c.threads);
    if (count > 1 && !partition_end && slice_sizes[i] > static_cast<size_t>(c.constraint)) ++over;
    if (count > 1 && !partition_end && slice_sizes[i] > largest) largest = slice_sizes[i];
  }
  printf("%s: %zu slices in %d pictures, the largest cut one %zu bytes\n", c.name, firsts.size(), kFrames, largest);
  EXPECT_EQ(kFrames, pictures);
  EXPECT_EQ(0, over);
  EXPECT_GT(firsts.size(), static_cast<size_t>(2 * kFrames));
}

const SSizeCase kSizeCases[] = {
    {"Testsrc500Cavlc", "testsrc2", 500, 0},    {"Testsrc1200Cavlc", "testsrc2", 1200, 0},
    {"Testsrc1500Cavlc", "testsrc2", 1500, 0},  {"Testsrc500Cabac", "testsrc2", 500, 1},
    {"Testsrc1200Cabac", "testsrc2", 1200, 1},  {"Testsrc1500Cabac", "testsrc2", 1500, 1},
    {"Random500Cavlc", kRandom720, 500, 0},     {"Random1200Cavlc", kRandom720, 1200, 0},
    {"Random1500Cavlc", kRandom720, 1500, 0},   {"Random500Cabac", kRandom720, 500, 1},
    {"Random1200Cabac", kRandom720, 1200, 1},   {"Random1500Cabac", kRandom720, 1500, 1},
    {"Testsrc1200CavlcBitrate", "testsrc2", 1200, 0, RC_BITRATE_MODE},
    {"Testsrc1200CabacBitrate", "testsrc2", 1200, 1, RC_BITRATE_MODE},
    // On slice threads, one partition each.
    {"Testsrc1200CavlcTwoThreads", "testsrc2", 1200, 0, RC_OFF_MODE, 2},
    {"Testsrc500CabacFourThreads", "testsrc2", 500, 1, RC_OFF_MODE, 4},
    {"Random500CavlcFourThreads", kRandom720, 500, 0, RC_OFF_MODE, 4},
};

INSTANTIATE_TEST_SUITE_P(Budgets, SizeLimitedStreamTest, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SSizeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace wels
