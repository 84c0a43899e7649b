// The partition choice over scripted search costs: the thorough 1.01 margin,
// later shapes winning ties, the quadrant pattern's shortcuts and the 1.1
// rule of the sub-partitions.

#include "codec/encoder/inter_partition_search.h"

#include <string.h>

#include <vector>

#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/function_table.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/md_record.h"
#include "codec/encoder/mv_cost.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/screen_partition_choice.h"
#include "codec/encoder/slice.h"
#include "codec/encoder/vaa_frame_info.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// The cost each search of a block size answers with.
uint32_t g_cost_of_size[BLOCK_SIZE_ALL];
int32_t g_searches[BLOCK_SIZE_ALL];
// The vector each 8x8 search finds, by its quadrant.
SMVUnitXY g_mv_of_quadrant[4];

void ScriptedSearch(sWelsEncCtx*, const SEncoderFuncList*, SDqLayer*, SMeBlock* block, SSlice*) {
  block->iBestCost = block->iBestSatdCost = g_cost_of_size[block->eBlockSize];
  block->sBestMv = g_mv_of_quadrant[(block->iBlockY >= 8 ? 2 : 0) + (block->iBlockX >= 8 ? 1 : 0)];
  ++g_searches[block->eBlockSize];
}

int32_t QuadrantPatternOf(const int32_t* sads) { return sads[0]; }

class PartitionChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memset(&funcs_, 0, sizeof funcs_);
    for (PMotionSearchFunc& f : funcs_.pfMotionSearch) f = ScriptedSearch;
    funcs_.pfSadQuadrantPattern = QuadrantPatternOf;
    memset(&param_, 0, sizeof param_);
    param_.bSkipVaaCalculation = true;
    memset(&layer_, 0, sizeof layer_);
    layer_.iEncStride[0] = layer_.iCsStride[0] = 64;
    layer_.iMbWidth = layer_.iMbHeight = 1;
    memset(&ref_, 0, sizeof ref_);
    memset(&context_, 0, sizeof context_);
    context_.pSvcParam = &param_;
    context_.pFuncList = &funcs_;
    context_.pCurDqLayer = &layer_;
    context_.iMvdCostSpan = 64;
    costs_.assign(129, 0);
    delete slice_;  // the cases call SetUp again for each row
    slice_ = new SSlice();
    cache_ = &slice_->sMbCacheInfo;
    cache_->pEncMb[0] = samples_;
    cache_->pRefMb[0] = samples_;
    cache_->pMemPredLuma = pred_;
    cache_->pRefPic = &ref_;
    memset(&md_, 0, sizeof md_);
    md_.pParam = &param_;
    md_.pMvdCost = costs_.data() + 64;
    memset(&mb_, 0, sizeof mb_);
    mb_.sMv = mvs_;
    mb_.pRefIndex = refs_;
    mb_.uiMbType = MB_TYPE_16x16;
    for (uint32_t& c : g_cost_of_size) c = 1000;
    for (int32_t& n : g_searches) n = 0;
    for (SMVUnitXY& mv : g_mv_of_quadrant) mv = SMVUnitXY{0, 0};
  }
  void TearDown() override { delete slice_; }

  SEncoderFuncList funcs_;
  SWelsSvcCodingParam param_;
  SDqLayer layer_;
  SPicture ref_;
  sWelsEncCtx context_;
  std::vector<uint16_t> costs_;
  SSlice* slice_ = nullptr;
  SMbCache* cache_ = nullptr;
  SWelsMD md_;
  SMB mb_;
  SMVUnitXY mvs_[16];
  int8_t refs_[4];
  uint8_t samples_[64 * 16] = {};
  uint8_t pred_[256] = {};
};

// Thorough search: a 16x16 cost of 101 keeps P16x16 against an 8x8 split of
// 100 (1.01 x 100 is not below 101) and takes one of 99 (truncated to 99).
TEST_F(PartitionChoiceTest, ThoroughMarginOnTheEightByEightSplit) {
  param_.bThoroughMe = true;
  for (const auto& c : {std::make_pair(25u, true), std::make_pair(24u, false)}) {
    SetUp();
    param_.bThoroughMe = true;
    g_cost_of_size[BLOCK_8x8] = c.first;  // four blocks: 100 or 96
    md_.iCostLuma = c.second ? 101 : 97;
    MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
    EXPECT_EQ(c.second ? MB_TYPE_16x16 : MB_TYPE_8x8, mb_.uiMbType) << c.first;
  }
  SetUp();
  param_.bThoroughMe = true;
  g_cost_of_size[BLOCK_8x8] = 25;  // 100, 1.01 x 100 = 101 > 100: kept
  md_.iCostLuma = 100;
  MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
  EXPECT_EQ(MB_TYPE_16x16, mb_.uiMbType);
}

// Without the margin: P8x8 when cheaper, then 16x8 and 8x16 replace it at
// equal cost (the later shape wins ties).
TEST_F(PartitionChoiceTest, LaterShapesWinTies) {
  g_cost_of_size[BLOCK_8x8] = 20;   // 80
  g_cost_of_size[BLOCK_16x8] = 40;  // 80
  g_cost_of_size[BLOCK_8x16] = 41;  // 82
  md_.iCostLuma = 100;
  MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
  EXPECT_EQ(MB_TYPE_16x8, mb_.uiMbType);
  EXPECT_EQ(80, md_.iCostLuma);
  SetUp();
  g_cost_of_size[BLOCK_8x8] = 20;
  g_cost_of_size[BLOCK_16x8] = 45;
  g_cost_of_size[BLOCK_8x16] = 40;
  md_.iCostLuma = 100;
  MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
  EXPECT_EQ(MB_TYPE_8x16, mb_.uiMbType);
}

// The hinted choice: pattern 15 searches nothing, 6 and 9 only 8x8, 5 and
// 10 only 8x16, 3 and 12 only 16x8.
TEST_F(PartitionChoiceTest, QuadrantPatternPicksTheShapes) {
  const struct {
    int32_t pattern;
    uint8_t searched;  // the one size searched, BLOCK_SIZE_ALL for none, 0 for all three
    uint32_t type;
  } cases[] = {{15, BLOCK_SIZE_ALL, MB_TYPE_16x16}, {6, BLOCK_8x8, MB_TYPE_8x8},  {9, BLOCK_8x8, MB_TYPE_8x8},
               {5, BLOCK_8x16, MB_TYPE_8x16},       {10, BLOCK_8x16, MB_TYPE_8x16}, {3, BLOCK_16x8, MB_TYPE_16x8},
               {12, BLOCK_16x8, MB_TYPE_16x8},      {1, 0, MB_TYPE_8x16}};
  for (const auto& c : cases) {
    SetUp();
    g_cost_of_size[BLOCK_8x8] = 20;
    g_cost_of_size[BLOCK_16x8] = 45;
    g_cost_of_size[BLOCK_8x16] = 40;
    md_.iCostLuma = 100;
    md_.iSadQuarters[0] = c.pattern;
    MdP8x8AndSubHinted(&context_, &md_, slice_, &mb_, cache_);
    EXPECT_EQ(c.type, mb_.uiMbType) << "pattern " << c.pattern;
    for (uint8_t size : {BLOCK_8x8, BLOCK_16x8, BLOCK_8x16}) {
      const bool expected = c.searched == 0 || c.searched == size;
      EXPECT_EQ(expected, g_searches[size] > 0) << "pattern " << c.pattern << " size " << int(size);
    }
  }
}

// Sub-partitions: a block keeps 8x8 at exactly 1.1 x the 4x4 cost and
// takes 4x4 above it; 8x4 and 4x8 then replace 4x4 when not dearer.
TEST_F(PartitionChoiceTest, SubPartitionsAboveOnePointOneTimesTheirCost) {
  param_.bEnableSubMbPartition = true;
  g_cost_of_size[BLOCK_16x8] = g_cost_of_size[BLOCK_8x16] = 1000;
  g_cost_of_size[BLOCK_8x8] = 44;
  g_cost_of_size[BLOCK_4x4] = 10;  // 40 per 8x8 block: 44 = 1.1 x 40 stays 8x8
  g_cost_of_size[BLOCK_8x4] = g_cost_of_size[BLOCK_4x8] = 100;
  md_.iCostLuma = 1000;
  MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
  ASSERT_EQ(MB_TYPE_8x8, mb_.uiMbType);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(SUB_MB_TYPE_8x8, mb_.uiSubMbType[b]);
  EXPECT_EQ(176, md_.iCostLuma);

  SetUp();
  param_.bEnableSubMbPartition = true;
  g_cost_of_size[BLOCK_16x8] = g_cost_of_size[BLOCK_8x16] = 1000;
  g_cost_of_size[BLOCK_8x8] = 45;
  g_cost_of_size[BLOCK_4x4] = 10;
  g_cost_of_size[BLOCK_8x4] = 20;  // 40: equal to the 4x4 blocks, replaces them
  g_cost_of_size[BLOCK_4x8] = 21;  // 42: dearer, not taken
  md_.iCostLuma = 1000;
  MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
  ASSERT_EQ(MB_TYPE_8x8, mb_.uiMbType);
  for (int b = 0; b < 4; ++b) EXPECT_EQ(SUB_MB_TYPE_8x4, mb_.uiSubMbType[b]);
  EXPECT_EQ(160, md_.iCostLuma);
}

// The start vectors each search of a sub-8x8 shape was handed, in order of
// the searches; its result names its size and its 4x4 block.
std::vector<std::vector<SMVUnitXY>> g_sub_block_candidates[BLOCK_SIZE_ALL];

void CandidateRecordingSearch(sWelsEncCtx* context, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block,
                              SSlice* slice) {
  ScriptedSearch(context, funcs, layer, block, slice);
  if (block->eBlockSize < BLOCK_4x4) return;
  g_sub_block_candidates[block->eBlockSize].emplace_back(slice->sMvCandidates,
                                                         slice->sMvCandidates + slice->uiMvCandidateNum);
  block->sBestMv = SMVUnitXY{static_cast<int16_t>(10 * block->eBlockSize), static_cast<int16_t>(
                                                                             4 * (block->iBlockY / 4) + block->iBlockX / 4)};
}

// Screen-content options: a 4x4 block starts from the hint, the 16x16 and
// its 8x8 block's results and the vectors the 8x4 block of its row and the
// 4x8 block of its column still hold from their last search; a 4x8 block
// from the hint, the 16x16 and 8x8 results and the two 8x4 results of its
// 8x8 block.
TEST_F(PartitionChoiceTest, ScreenSubBlocksStartFromTheOtherShapes) {
  param_.SCCOpt = true;
  param_.bEnableSubMbPartition = true;
  for (PMotionSearchFunc& f : funcs_.pfMotionSearch) f = CandidateRecordingSearch;
  for (auto& list : g_sub_block_candidates) list.clear();
  g_cost_of_size[BLOCK_8x8] = 45;  // above 1.1 x the four 4x4 blocks' 40
  g_cost_of_size[BLOCK_4x4] = 10;
  md_.iCostLuma = 1000;
  md_.sMe16x16.sBestMv = SMVUnitXY{7, 7};
  for (int16_t q = 0; q < 4; ++q) g_mv_of_quadrant[q] = SMVUnitXY{static_cast<int16_t>(100 + q), 0};
  for (int16_t b = 0; b < 4; ++b)
    for (int16_t i = 0; i < 2; ++i) {
      md_.sMe8x4[b][i].sBestMv = SMVUnitXY{static_cast<int16_t>(-10 - b), i};
      md_.sMe4x8[b][i].sBestMv = SMVUnitXY{static_cast<int16_t>(-20 - b), i};
    }
  MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
  ASSERT_EQ(MB_TYPE_8x8, mb_.uiMbType);

  const auto mvs = [](std::vector<SMVUnitXY> list) {
    std::vector<std::pair<int, int>> out;
    for (const SMVUnitXY& mv : list) out.emplace_back(mv.iMvX, mv.iMvY);
    return out;
  };
  using V = std::vector<std::pair<int, int>>;
  ASSERT_EQ(16u, g_sub_block_candidates[BLOCK_4x4].size());
  ASSERT_EQ(8u, g_sub_block_candidates[BLOCK_4x8].size());
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ((V{{0, 0}, {7, 7}, {100 + b, 0}, {-10 - b, i >> 1}, {-20 - b, i & 1}}),
                mvs(g_sub_block_candidates[BLOCK_4x4][4 * b + i]))
          << "4x4 block " << i << " of 8x8 block " << b;
    }
    // The 8x4 results of this 8x8 block: 4x4 rows 2 (b >> 1) + 0 and + 1.
    const int top = 4 * (2 * (b >> 1)) + 2 * (b & 1);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ((V{{0, 0}, {7, 7}, {100 + b, 0}, {50, top}, {50, top + 4}}),
                mvs(g_sub_block_candidates[BLOCK_4x8][2 * b + i]))
          << "4x8 block " << i << " of 8x8 block " << b;
    }
  }
}

// The threshold each search of a block size was handed; the 16x16 search
// then leaves its SATD in the record, as the final-cost slot does.
int32_t g_threshold_of_size[BLOCK_SIZE_ALL];

void ThresholdRecordingSearch(sWelsEncCtx* context, const SEncoderFuncList* funcs, SDqLayer* layer, SMeBlock* block,
                              SSlice* slice) {
  ScriptedSearch(context, funcs, layer, block, slice);
  g_threshold_of_size[block->eBlockSize] = block->iSearchThreshold;
  if (block->eBlockSize == BLOCK_16x16) block->iSearchThreshold = 1000;
}

void NoQuarterSads(const uint8_t*, int32_t, const uint8_t*, int32_t, int32_t* sads) {
  for (int i = 0; i < 4; ++i) sads[i] = 0;
}

// The partitions halve (16x8, 8x16) or quarter (8x8 and smaller) the
// macroblock's threshold, the one its 16x16 search started from, not the
// SATD that search left in its record.
TEST_F(PartitionChoiceTest, PartitionThresholdsComeFromTheMacroblocks) {
  for (PMotionSearchFunc& f : funcs_.pfMotionSearch) f = ThresholdRecordingSearch;
  funcs_.sDistortionFuncs.pfSadQuarters16x16 = NoQuarterSads;
  param_.bEnableSubMbPartition = true;
  SMVUnitXY mv_list[1] = {};
  SPicture coded = {};
  coded.sMvList = mv_list;
  context_.pDecPic = &coded;
  for (int32_t& t : g_threshold_of_size) t = -1;
  g_cost_of_size[BLOCK_16x16] = 1000;
  g_cost_of_size[BLOCK_8x8] = 45;  // P8x8, and 4x4 above 1.1 x 40
  g_cost_of_size[BLOCK_4x4] = 10;
  md_.sMe16x16.iSearchThreshold = 400;  // the predicted SAD
  md_.iCostLuma = MdP16x16(&context_, &md_, slice_, &mb_, cache_);
  MdP8x8AndSub(&context_, &md_, slice_, &mb_, cache_);
  EXPECT_EQ(400, g_threshold_of_size[BLOCK_16x16]);
  EXPECT_EQ(200, g_threshold_of_size[BLOCK_16x8]);
  EXPECT_EQ(200, g_threshold_of_size[BLOCK_8x16]);
  for (uint8_t size : {BLOCK_8x8, BLOCK_4x4, BLOCK_8x4, BLOCK_4x8})
    EXPECT_EQ(100, g_threshold_of_size[size]) << "block size " << int(size);
}

// Screen content: nothing is tried for a uniform quadrant pattern; equal
// 8x8 vectors in rows merge into P16x8, in columns into P8x16, all four
// equal stay P8x8.
TEST_F(PartitionChoiceTest, ScreenChoiceMergesEqualVectors) {
  const SMVUnitXY a = {4, 0}, b = {-8, 4};
  const struct {
    const char* name;
    int32_t pattern;
    SMVUnitXY mvs[4];
    uint32_t type;
  } cases[] = {{"uniform", 15, {a, b, a, b}, MB_TYPE_16x16},
               {"all equal", 1, {a, a, a, a}, MB_TYPE_8x8},
               {"rows", 1, {a, a, b, b}, MB_TYPE_16x8},
               {"columns", 1, {a, b, a, b}, MB_TYPE_8x16},
               {"none", 1, {a, b, b, a}, MB_TYPE_8x8}};
  for (const auto& c : cases) {
    SetUp();
    g_cost_of_size[BLOCK_8x8] = 20;
    for (int i = 0; i < 4; ++i) g_mv_of_quadrant[i] = c.mvs[i];
    md_.iCostLuma = 100;
    md_.iSadQuarters[0] = c.pattern;
    WelsScreenPartitionChoice(&context_, &md_, slice_, &mb_, cache_);
    EXPECT_EQ(c.type, mb_.uiMbType) << c.name;
    EXPECT_EQ(c.type == MB_TYPE_16x16 ? 100 : 80, md_.iCostLuma) << c.name;
    if (c.type == MB_TYPE_16x8) {
      EXPECT_EQ(BLOCK_16x8, md_.sMe16x8[1].eBlockSize);
      EXPECT_EQ(40u, md_.sMe16x8[1].iBestSatdCost);
      EXPECT_EQ(b.iMvX, md_.sMe16x8[1].sBestMv.iMvX);
    }
  }
}

// The scroll hint reaches the 16x16 and the four 8x8 records.
TEST(ScrollHintTest, ScrollVectorBecomesTheHint) {
  SVAAFrameInfo vaa;
  memset(&vaa, 0, sizeof vaa);
  vaa.sScrollDetectInfo.iScrollMvX = 3;
  vaa.sScrollDetectInfo.iScrollMvY = -17;
  SWelsMD md;
  memset(&md, 0, sizeof md);
  WelsSetScrollHint(&vaa, &md);
  EXPECT_EQ(3, md.sMe16x16.sHintMv.iMvX);
  EXPECT_EQ(-17, md.sMe16x16.sHintMv.iMvY);
  for (const SMeBlock& block : md.sMe8x8) {
    EXPECT_EQ(3, block.sHintMv.iMvX);
    EXPECT_EQ(-17, block.sHintMv.iMvY);
  }
}

}  // namespace
}  // namespace wels
