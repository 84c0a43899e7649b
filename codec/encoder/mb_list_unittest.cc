// Macroblock records of two layers in one block: positions, slice numbers
// and neighbour flags from the layers' maps, and the shared arrays split by
// layer parity. Usage returns to 0.

#include "codec/encoder/mb_list.h"

#include <gtest/gtest.h>

#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_test_support.h"
#include "codec/test_support/failing_heap.h"

namespace wels {
namespace {

// Two layers whose sizes are exact multiples of 16: 320x176 has 20 * 11 = 220 macroblocks and
// 640x352 has 40 * 22 = 880. The context only points at the fixture's members, so each test
// allocates just the work arrays and the records.
class MbListTest : public ::testing::Test {
 protected:
  MbListTest() : memory_(16) {}
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(640, 352);
    param_.iSpatialLayerNum = 2;
    param_.sSpatialLayers[0].iVideoWidth = 320;
    param_.sSpatialLayers[0].iVideoHeight = 176;
    param_.sSpatialLayers[1].iVideoWidth = 640;
    param_.sSpatialLayers[1].iVideoHeight = 352;
    SSliceArgument& two = param_.sSpatialLayers[1].sSliceArgument;
    two.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
    two.uiSliceNum = 2;
    // Each slice covers 11 full rows of 40 macroblocks.
    two.uiSliceMbNum[0] = 440;
    two.uiSliceMbNum[1] = 440;
    context_.pSvcParam = &param_;
    context_.pMemAlign = &memory_;
    for (int32_t d = 0; d < 2; ++d) {
      context_.ppDqLayerList[d] = &layers_[d];
      const SSpatialLayerConfig& l = param_.sSpatialLayers[d];
      // The slice maps have to be ready before a test calls InitMbListD, which reads a slice
      // number for each macroblock.
      ASSERT_EQ(InitSlicePEncCtx(&layers_[d], &memory_, l.iVideoWidth / 16, l.iVideoHeight / 16, &l.sSliceArgument),
                ENC_RETURN_SUCCESS);
    }
  }
  void TearDown() override {
    FreeMbListD(&context_);
    FreeMbWorkArrays(&context_);
    for (SDqLayer& l : layers_) UninitSlicePEncCtx(&l, &memory_);
    // Checked after the slice maps are gone as well, so a block left by any of the three owners
    // shows up here.
    EXPECT_EQ(memory_.GetMemoryUsage(), 0u);
  }

  CMemoryAlign memory_;
  SWelsSvcCodingParam param_;
  SDqLayer layers_[2] = {};
  sWelsEncCtx context_{};
};

TEST_F(MbListTest, TwoLayersInOneBlock) {
  // The count is the top layer's, which is also where InitMbListD starts the second half.
  ASSERT_EQ(AllocMbWorkArrays(&context_, 880), ENC_RETURN_SUCCESS);
  ASSERT_EQ(InitMbListD(&context_), ENC_RETURN_SUCCESS);
  SMB* base = context_.ppMbListD[0];
  EXPECT_EQ(layers_[0].sMbDataP, base);
  EXPECT_EQ(layers_[1].sMbDataP, base + 220);  // after layer 0's 220 records
  EXPECT_EQ(context_.ppMbListD[1], base + 220);

  // Last record of layer 0: 219 = 10 * 20 + 19.
  const SMB& last0 = base[219];
  EXPECT_EQ(last0.iMbCol, 19);
  EXPECT_EQ(last0.iMbRow, 10);
  EXPECT_EQ(last0.sMv, context_.pMvUnitBlock4x4 + 16 * 219);
  const SMB& first1 = layers_[1].sMbDataP[0];
  EXPECT_EQ(first1.sMv, context_.pMvUnitBlock4x4 + 16 * 880);  // the second half
  EXPECT_EQ(first1.pRefIndex, context_.pRefIndexBlock4x4 + 4 * 880);
  EXPECT_EQ(first1.pSadCost, context_.pSadCostMb);  // the other arrays are shared as they are
  EXPECT_EQ(layers_[1].sMbDataP[5].pNonZeroCount, context_.pNonZeroCountBlocks + 24 * 5);

  // Layer 1's second slice starts at macroblock 440 (row 11 of 40 columns).
  const SMB& cut = layers_[1].sMbDataP[440];
  EXPECT_EQ(cut.uiSliceId, 1);
  EXPECT_EQ(cut.uiNeighbourFlags, 0);  // first of its slice: nothing above or left
  // 481 = 12 * 40 + 1, so its neighbours are 480, 440, 441 and 442, all in the second slice, which
  // begins at 440.
  const SMB& below = layers_[1].sMbDataP[481];
  EXPECT_EQ(below.uiNeighbourFlags, LEFT_MB_POS | TOP_MB_POS | TOPLEFT_MB_POS | TOPRIGHT_MB_POS);
  // Row 1, column 1 of the 20-column layer, the first position with all four neighbours.
  const SMB& inner = base[21];
  EXPECT_EQ(inner.uiNeighbourFlags, LEFT_MB_POS | TOP_MB_POS | TOPLEFT_MB_POS | TOPRIGHT_MB_POS);
  EXPECT_EQ(base[0].uiNeighbourFlags, 0);
}

// Each pass lets one more allocation succeed than the last, so the failure point moves through
// both set-up functions until nothing is refused.
TEST_F(MbListTest, EveryAllocationFailingInTurnLeavesNothingBehind) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "the heap cannot be made to fail here";
  const uint32_t maps = memory_.GetMemoryUsage();  // the layers' slice maps
  for (int32_t successes = 0;; ++successes) {
    int32_t ret;
    {
      // Confined to this inner scope so that the heap works normally again for the checks and
      // frees below.
      wels_test::ScopedFailingHeap heap(successes);
      ret = AllocMbWorkArrays(&context_, 880);
      // Records are set up only when the arrays exist, since they store addresses inside them.
      if (ret == ENC_RETURN_SUCCESS) ret = InitMbListD(&context_);
      if (heap.refused() == 0) {
        EXPECT_EQ(ret, ENC_RETURN_SUCCESS);
        // The complete set-up stays allocated here, and TearDown frees it.
        break;
      }
    }
    EXPECT_EQ(ret, ENC_RETURN_MEMALLOCERR);
    FreeMbListD(&context_);
    FreeMbWorkArrays(&context_);
    // Compared with the earlier reading instead of 0, because the slice maps stay allocated until
    // TearDown.
    ASSERT_EQ(memory_.GetMemoryUsage(), maps) << successes;
  }
}

}  // namespace
}  // namespace wels
