// Slice records of a layer: per-thread buffers and the layer's list, growth
// that keeps every record's own writer and leaves the old list on failure,
// picture order after threaded coding, and the NAL arrays growing with the
// slices. Every case frees back to a usage of 0.

#include "codec/encoder/slice_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "codec/common/memory_align.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/encoder_results.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/slice.h"
#include "codec/test_support/failing_heap.h"

namespace wels {
namespace {

// Builds a miniature encoder state from plain members, so the slice functions run on a context,
// parameter set, output record and layer that refer to one another by raw pointer. InitLayer turns
// it into an allocated layer, and a test then edits the state, calls the function under test and
// inspects the records. The context, output and layer start zeroed, so a case that skips InitLayer
// still hands TearDown a layer with nothing to free. Since param_ and context_ stay reachable, a
// case can change the QP or thread count between calls.
class SliceListTest : public ::testing::Test {
 protected:
  SliceListTest() : memory_(16) {}
  void SetUp() override {
    param_ = wels_test::DefaultCodingParam(320, 176);
    context_.pSvcParam = &param_;
    context_.pMemAlign = &memory_;
    context_.pOut = &out_;
    context_.pCurDqLayer = &layer_;
    context_.iGlobalQp = 26;
    context_.iSliceBsBudget[0] = 1000;
    context_.sLogCtx = *log_.context();
  }
  // Runs even after a failed ASSERT. It releases only what hangs off layer_, so a case that
  // allocates anything else from memory_ must free it itself or the usage check fails.
  void TearDown() override {
    FreeSliceInLayer(&layer_, &memory_);
    UninitSlicePEncCtx(&layer_, &memory_);
    EXPECT_EQ(memory_.GetMemoryUsage(), 0u);
  }
  // One layer of 20x11 macroblocks in the given slice mode with threads.
  int32_t InitLayer(int32_t mode, int32_t threads, int32_t slices) {
    // A reference into param_, so later calls that pass this slice argument see the same settings
    // the layer was built with.
    SSliceArgument& argument = param_.sSpatialLayers[0].sSliceArgument;
    argument.uiSliceMode = mode;
    argument.uiSliceNum = slices;
    // Four slices give 220 / 4 = 55 macroblocks each. With slices at 0, as the size-limited cases
    // pass, the loop body never runs and nothing is divided by zero.
    for (int32_t i = 0; i < slices; ++i) argument.uiSliceMbNum[i] = 220 / slices;
    param_.iMultipleThreadIdc = static_cast<unsigned short>(threads);
    context_.iSliceThreadCount = static_cast<uint16_t>(threads);
    const int32_t ret = InitSlicePEncCtx(&layer_, &memory_, 20, 11, &argument);
    if (ret != ENC_RETURN_SUCCESS) return ret;
    // Set between the two init calls as the starting count. InitSliceInLayer may leave a different
    // one: size-limited mode ends at 35 with one thread but at 36 with two, whose buffers hold 18
    // each.
    layer_.iMaxSliceNum = SliceCountForMode(&argument);
    return InitSliceInLayer(&context_, &layer_, 0, &memory_);
  }

  wels_test::LogRecorder log_;
  CMemoryAlign memory_;
  SWelsSvcCodingParam param_;
  sWelsEncCtx context_{};
  SWelsEncoderOutput out_{};
  SDqLayer layer_{};
};

TEST_F(SliceListTest, SizeLimitedWithTwoThreadsHasTwoBuffersOfOwnWriters) {
  ASSERT_EQ(InitLayer(SM_SIZELIMITED_SLICE, 2, 0), ENC_RETURN_SUCCESS);
  EXPECT_TRUE(layer_.bPerThreadSliceBuffers);
  EXPECT_TRUE(layer_.bOwnSliceBs);
  EXPECT_EQ(layer_.sThreadSliceBuffer[0].iMaxSliceNum, 18);
  EXPECT_EQ(layer_.sThreadSliceBuffer[1].iMaxSliceNum, 18);
  EXPECT_EQ(layer_.sThreadSliceBuffer[2].pSliceBuffer, nullptr);
  EXPECT_EQ(layer_.iMaxSliceNum, 36);
  // The layer's list runs through buffer 0 and then buffer 1. Entry 20 is record 20 % 18 = 2 of
  // buffer 20 / 18 = 1 and carries index 2, because numbering restarts in each buffer.
  for (int32_t i = 0; i < 36; ++i) {
    SSlice* slice = layer_.ppSliceInLayer[i];
    EXPECT_EQ(slice, &layer_.sThreadSliceBuffer[i / 18].pSliceBuffer[i % 18]);
    EXPECT_EQ(slice->iSliceIdx, i % 18);
    EXPECT_EQ(slice->pSliceBsa, &slice->sSliceBs.sBsWrite);
    EXPECT_NE(slice->sSliceBs.pBs, nullptr);
    EXPECT_NE(slice->sMbCacheInfo.pDct, nullptr);
  }
  EXPECT_EQ(ResetSliceIndexes(&context_), ENC_RETURN_SUCCESS);
  // The last record of the second buffer, which shows that the reset reaches past the first one.
  EXPECT_EQ(layer_.ppSliceInLayer[35]->iSliceIdx, -1);
}

TEST_F(SliceListTest, OneThreadSharesTheFramesWriter) {
  ASSERT_EQ(InitLayer(SM_FIXEDSLCNUM_SLICE, 1, 4), ENC_RETURN_SUCCESS);
  EXPECT_FALSE(layer_.bOwnSliceBs);
  EXPECT_EQ(layer_.iMaxSliceNum, 4);
  // Slice 3 follows three slices of 55 macroblocks, so it starts at 3 * 55 = 165.
  EXPECT_EQ(layer_.pFirstMbIdxOfSlice[3], 165);
  EXPECT_EQ(layer_.pCountMbNumInSlice[3], 55);
  // Records that write through the frame's writer need no buffer of their own, hence the null pBs
  // on the next line.
  EXPECT_EQ(layer_.ppSliceInLayer[2]->pSliceBsa, &out_.sBsWriter);
  EXPECT_EQ(layer_.ppSliceInLayer[2]->sSliceBs.pBs, nullptr);
  SSlice* slice = nullptr;
  EXPECT_EQ(GetSliceForThread(&context_, &slice, 0, 3), ENC_RETURN_SUCCESS);
  EXPECT_EQ(slice, layer_.ppSliceInLayer[3]);
  EXPECT_EQ(slice->iSliceIdx, 3);
}

TEST_F(SliceListTest, EveryAllocationFailingInTurnLeavesNothingBehind) {
  if (!wels_test::ScopedFailingHeap::Available()) GTEST_SKIP() << "the heap cannot be made to fail here";
  context_.sLogCtx = SLogContext{};  // the recorder's lines would need the heap
  // Each pass lets one more allocation through before refusing, so the failure point moves step by
  // step through the whole setup. The first pass without a refusal ends the loop, and TearDown
  // frees that complete layer.
  for (int32_t successes = 0;; ++successes) {
    int32_t ret;
    {
      // The inner scope ends the forced failures before the checks and the cleanup below run.
      wels_test::ScopedFailingHeap heap(successes);
      ret = InitLayer(SM_SIZELIMITED_SLICE, 2, 0);
      if (heap.refused() == 0) {
        EXPECT_EQ(ret, ENC_RETURN_SUCCESS);
        break;
      }
    }
    EXPECT_NE(ret, ENC_RETURN_SUCCESS) << successes;
    FreeSliceInLayer(&layer_, &memory_);
    UninitSlicePEncCtx(&layer_, &memory_);
    ASSERT_EQ(memory_.GetMemoryUsage(), 0u) << successes;
    // Clears leftover counts so the next pass starts like the first. It comes after the usage
    // check because overwriting a layer that still owned buffers would lose their pointers.
    layer_ = SDqLayer{};
  }
}

TEST_F(SliceListTest, NewCapacity) {
  SSlice last{};
  int32_t count = 0;
  context_.iSliceThreadCount = 1;
  // With a single thread the capacity doubles, whatever the partitions say.
  EXPECT_EQ(NewSliceCapacity(&context_, &last, 10, &count), ENC_RETURN_SUCCESS);
  EXPECT_EQ(count, 20);
  context_.iSliceThreadCount = 2;
  last.iSliceIdx = 3;  // partition 1: macroblocks 100..199, coded up to 149
  layer_.FirstMbIdxOfPartition[1] = 100;
  layer_.EndMbIdxOfPartition[1] = 199;
  layer_.LastCodedMbIdxOfPartition[1] = 149;
  // About half of the partition is left, which adds 5 records to the 10.
  EXPECT_EQ(NewSliceCapacity(&context_, &last, 10, &count), ENC_RETURN_SUCCESS);
  EXPECT_EQ(count, 15);
  // The last coded macroblock counts as left: 199 - 110 + 1 = 90 of 100. Counting only 89 would
  // add 8 and give 18 instead of 19.
  layer_.LastCodedMbIdxOfPartition[1] = 110;  // 90% left: 10 * 90 / 100 = 9 more
  EXPECT_EQ(NewSliceCapacity(&context_, &last, 10, &count), ENC_RETURN_SUCCESS);
  EXPECT_EQ(count, 19);
  // A record not handed out yet names no partition (no entry -1 is read):
  // the whole partition counts as left.
  last.iSliceIdx = -1;
  EXPECT_EQ(NewSliceCapacity(&context_, &last, 10, &count), ENC_RETURN_SUCCESS);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(NewSliceCapacity(&context_, nullptr, 10, &count), ENC_RETURN_INVALIDINPUT);
  EXPECT_EQ(NewSliceCapacity(&context_, &last, 0, &count), ENC_RETURN_INVALIDINPUT);
}

TEST_F(SliceListTest, GrownRecordsKeepTheirOwnWriters) {
  ASSERT_EQ(InitLayer(SM_SIZELIMITED_SLICE, 2, 0), ENC_RETURN_SUCCESS);
  // Set on record 0 before growing, since the new records are expected to carry the flag too.
  layer_.sThreadSliceBuffer[1].pSliceBuffer[0].bSliceHeaderExtFlag = true;
  // Growth must hand this bitstream buffer over to the new array rather than allocate another, so
  // the address is compared afterwards.
  uint8_t* old_bs = layer_.sThreadSliceBuffer[1].pSliceBuffer[5].sSliceBs.pBs;
  // Differs from the 26 used at setup, so the check on new records proves they take the QP current
  // at growth time.
  context_.iGlobalQp = 31;
  ASSERT_EQ(ReallocateThreadSliceList(&context_, &layer_, 0, 1), ENC_RETURN_SUCCESS);
  const SThreadSliceBuffer& buffer = layer_.sThreadSliceBuffer[1];
  ASSERT_GT(buffer.iMaxSliceNum, 18);
  EXPECT_EQ(buffer.pSliceBuffer[5].sSliceBs.pBs, old_bs);
  for (int32_t i = 0; i < buffer.iMaxSliceNum; ++i) {
    const SSlice& slice = buffer.pSliceBuffer[i];
    // The writer is embedded in the record, so its address changes when the array is replaced. A
    // plain copy of the pointer would still aim into the old array.
    EXPECT_EQ(slice.pSliceBsa, &slice.sSliceBs.sBsWrite) << i;
    if (i >= 18) {
      EXPECT_EQ(slice.iSliceIdx, -1);
      EXPECT_TRUE(slice.bSliceHeaderExtFlag);
      EXPECT_EQ(slice.sSlicingOverRc.iGomQp, 31);
      EXPECT_NE(slice.sSliceBs.pBsRawNal, nullptr);
    }
  }
  // The layer's list is rebuilt after threaded coding.
  layer_.sSliceEncCtx.iSliceTotal = 0;
  for (SThreadSliceBuffer& b : layer_.sThreadSliceBuffer) {
    for (int32_t i = 0; i < b.iMaxSliceNum; ++i) b.pSliceBuffer[i].iSliceIdx = -1;
  }
  SWelsFrameBsInfo frame{};
  EXPECT_EQ(SliceLayerInfoUpdate(&context_, &frame, &frame.sLayerInfo[0], SM_SIZELIMITED_SLICE), ENC_RETURN_SUCCESS);
  EXPECT_EQ(layer_.iMaxSliceNum, 18 + buffer.iMaxSliceNum);
}

TEST_F(SliceListTest, FailedGrowthLeavesTheOldListValid) {
  ASSERT_EQ(InitLayer(SM_SIZELIMITED_SLICE, 2, 0), ENC_RETURN_SUCCESS);
  SSlice* before = layer_.sThreadSliceBuffer[0].pSliceBuffer;
  const uint32_t usage = memory_.GetMemoryUsage();
  // A negative QP makes the call fail as bad input, and both the list pointer and the memory usage
  // must be unchanged.
  context_.iGlobalQp = -1;
  EXPECT_EQ(ReallocateSliceList(&context_, &param_.sSpatialLayers[0].sSliceArgument,
                                &layer_.sThreadSliceBuffer[0].pSliceBuffer, 18, 27),
            ENC_RETURN_INVALIDINPUT);
  EXPECT_EQ(layer_.sThreadSliceBuffer[0].pSliceBuffer, before);
  EXPECT_EQ(memory_.GetMemoryUsage(), usage);
  context_.iGlobalQp = 26;
  if (!wels_test::ScopedFailingHeap::Available()) return;
  context_.sLogCtx = SLogContext{};  // the recorder's lines would need the heap
  for (int32_t successes = 0; successes < 40; ++successes) {
    int32_t ret;
    {
      wels_test::ScopedFailingHeap heap(successes);
      ret = ReallocateSliceList(&context_, &param_.sSpatialLayers[0].sSliceArgument,
                                &layer_.sThreadSliceBuffer[0].pSliceBuffer, 18, 27);
      if (heap.refused() == 0) break;
    }
    EXPECT_EQ(ret, ENC_RETURN_MEMALLOCERR);
    EXPECT_EQ(layer_.sThreadSliceBuffer[0].pSliceBuffer, before);
    EXPECT_EQ(memory_.GetMemoryUsage(), usage);
    // The last old record must still point at its own writer, so a growth that fails midway may
    // not have re-aimed the old records.
    EXPECT_EQ(before[17].pSliceBsa, &before[17].sSliceBs.sBsWrite);
  }
}

TEST_F(SliceListTest, SingleThreadGrowthRebuildsTheLayersList) {
  ASSERT_EQ(InitLayer(SM_SIZELIMITED_SLICE, 1, 0), ENC_RETURN_SUCCESS);
  ASSERT_EQ(layer_.iMaxSliceNum, 35);
  // A marker in the last old entry, to show that growth copies the per-slice arrays in full;
  // entries beyond it must read 0.
  layer_.pFirstMbIdxOfSlice[34] = 219;
  ASSERT_EQ(DynSliceRealloc(&context_), ENC_RETURN_SUCCESS);
  EXPECT_EQ(layer_.iMaxSliceNum, 70);
  EXPECT_EQ(layer_.sThreadSliceBuffer[0].iMaxSliceNum, 70);
  EXPECT_EQ(layer_.pFirstMbIdxOfSlice[34], 219);
  EXPECT_EQ(layer_.pFirstMbIdxOfSlice[69], 0);
  // The record array has moved, so every list entry must be re-aimed, the first 35 included.
  for (int32_t i = 0; i < 70; ++i) EXPECT_EQ(layer_.ppSliceInLayer[i], &layer_.sThreadSliceBuffer[0].pSliceBuffer[i]);
}

TEST_F(SliceListTest, ReOrderPutsThreadedSlicesInPictureOrder) {
  ASSERT_EQ(InitLayer(SM_SIZELIMITED_SLICE, 2, 0), ENC_RETURN_SUCCESS);
  // One row gives the slice numbers held by each thread's records, the coded counts and the
  // expected result. With two threads, slice n belongs to partition n % 2 and goes to place n / 2
  // after the slices of earlier partitions: slice 5 goes to 2 + 5 / 2 = 4. In the third row slice
  // 4 gets place 2, which slice 1 also claims, and in the last row 71 gets 2 + 35 = 37, beyond the
  // 36 entries.
  struct Case {
    std::vector<int32_t> thread0, thread1;
    int32_t coded0, coded1, total;
    int32_t result;
  } cases[] = {
      {{0, 2}, {1, 3, 5}, 2, 3, 5, ENC_RETURN_SUCCESS},
      {{0, 2}, {1, 3, 5}, 2, 3, 4, ENC_RETURN_UNEXPECTED},  // counts disagree with the slice total
      {{0, 4}, {1, 3, 5}, 2, 3, 5, ENC_RETURN_UNEXPECTED},  // slice 4 lands where slice 1 of thread 0 is missing
      {{0, 2}, {1, 1, 5}, 2, 3, 5, ENC_RETURN_UNEXPECTED},  // one number twice
      {{0, 2}, {1, 3, 71}, 2, 3, 5, ENC_RETURN_UNEXPECTED},  // outside the list
  };
  for (const Case& c : cases) {
    for (int32_t t = 0; t < 2; ++t) {
      const std::vector<int32_t>& numbers = t == 0 ? c.thread0 : c.thread1;
      SThreadSliceBuffer& buffer = layer_.sThreadSliceBuffer[t];
      // Rewrites every record, because a successful reorder renumbers them and would otherwise
      // leak into the next case.
      for (int32_t i = 0; i < buffer.iMaxSliceNum; ++i) {
        buffer.pSliceBuffer[i].iSliceIdx = i < static_cast<int32_t>(numbers.size()) ? numbers[i] : -1;
      }
    }
    layer_.NumSliceCodedOfPartition[0] = c.coded0;
    layer_.NumSliceCodedOfPartition[1] = c.coded1;
    layer_.sSliceEncCtx.iSliceTotal = c.total;
    ASSERT_EQ(ReOrderSliceInLayer(&context_, SM_SIZELIMITED_SLICE, 2), c.result);
    if (c.result != ENC_RETURN_SUCCESS) continue;
    const SSlice* expected[] = {&layer_.sThreadSliceBuffer[0].pSliceBuffer[0], &layer_.sThreadSliceBuffer[0].pSliceBuffer[1],
                                &layer_.sThreadSliceBuffer[1].pSliceBuffer[0], &layer_.sThreadSliceBuffer[1].pSliceBuffer[1],
                                &layer_.sThreadSliceBuffer[1].pSliceBuffer[2]};
    // Indexes become list positions: thread 1's first record held 1 and now holds 2, after thread
    // 0's two slices.
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(layer_.ppSliceInLayer[i], expected[i]) << i;
      EXPECT_EQ(layer_.ppSliceInLayer[i]->iSliceIdx, i);
    }
    for (int32_t i = 5; i < 36; ++i) EXPECT_EQ(layer_.ppSliceInLayer[i]->iSliceIdx, -1);
  }
}

TEST_F(SliceListTest, FrameNalArraysGrowAndEveryLayerIsReAimed) {
  CMemoryAlign& m = memory_;
  out_.iNalCapacity = 4;
  // These two arrays belong to out_, which TearDown does not free, so the case releases them at
  // its end.
  out_.sNalList = static_cast<SNalListEntry*>(m.AllocAlignedZeroed(4 * sizeof(SNalListEntry), "pOut->sNalList"));
  out_.pNalLen = static_cast<int32_t*>(m.AllocAlignedZeroed(4 * sizeof(int32_t), "pOut->pNalLen"));
  // Distinct lengths, so a misplaced copy or pointer shows up as a wrong value.
  for (int32_t i = 0; i < 4; ++i) out_.pNalLen[i] = 100 + i;
  out_.sNalList[3].eNalType = 5;
  param_.iSpatialLayerNum = 2;
  param_.bPrefixNalAddingCtrl = true;
  SWelsFrameBsInfo frame{};
  frame.sLayerInfo[0].iNalCount = 1;
  frame.sLayerInfo[0].pNalLengthInByte = out_.pNalLen;
  frame.sLayerInfo[1].iNalCount = 3;
  // Layer 1 starts after layer 0's single NAL, an offset that must survive the move to a new
  // array.
  frame.sLayerInfo[1].pNalLengthInByte = out_.pNalLen + 1;
  ASSERT_EQ(FrameBsRealloc(&context_, &frame, &frame.sLayerInfo[1], 5), ENC_RETURN_SUCCESS);
  // Five slices times 3, from two spatial layers plus one for the prefix flag, on top of the old 4
  // gives 19.
  EXPECT_EQ(out_.iNalCapacity, 5 * (1 + 2) + 4);
  EXPECT_EQ(out_.sNalList[3].eNalType, 5);
  EXPECT_EQ(frame.sLayerInfo[0].pNalLengthInByte, out_.pNalLen);
  EXPECT_EQ(frame.sLayerInfo[1].pNalLengthInByte, out_.pNalLen + 1);
  // Offset 1 plus index 2 is entry 3 of the array, whose length was set to 103.
  EXPECT_EQ(frame.sLayerInfo[1].pNalLengthInByte[2], 103);
  m.FreeAligned(out_.sNalList, "pOut->sNalList");
  m.FreeAligned(out_.pNalLen, "pOut->pNalLen");
}

}  // namespace
}  // namespace wels
