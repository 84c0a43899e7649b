/*
 * Exercises the reference lists on an opened decoder context, with slice headers filled in by hand
 * instead of parsed from a stream. Open sets up the context and must come first; a test then
 * writes marking or reordering syntax into the slice header and calls Decode, which builds list 0
 * and marks one picture. Decode clears the marking syntax afterwards, so commands have to be set
 * anew before the next picture. Checks read the context's lists, its error bits and the logged
 * trace.
 */
#include "codec/decoder/ref_list.h"

#include <string.h>

#include <vector>

#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/test_decoder.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::OpenedDecoder;

constexpr uint32_t kLog2MaxFrameNum = 4;  // frame numbers 0..15

// A decoder with its picture buffer made for an SPS of refs references,
// decoding pictures of one slice each.
class RefListTest : public ::testing::Test {
 protected:
  // Replaces the whole decoder, so a test can call it again to start over with empty lists. The
  // context keeps pointers to the fixture's sps_ and pps_, so later changes to those members are
  // seen by the decoder.
  void Open(int32_t refs, int concealment = ERROR_CON_DISABLE) {
    dec_.reset(new OpenedDecoder(OpenedDecoder::DefaultParam(concealment)));
    sps_.iNumRefFrames = refs;
    sps_.uiLog2MaxFrameNum = kLog2MaxFrameNum;
    sps_.iSpsId = 0;
    ctx()->pSps = &sps_;
    ctx()->pPps = &pps_;
    ASSERT_EQ(SyncPictureResolutionExt(ctx(), 2, 2), 0);
    ctx()->pCurDqLayer = ctx()->pDqLayer;
    PNalUnit unit = NextNalUnit(&ctx()->pAccessUnitList, dec_->memory());
    ASSERT_NE(unit, nullptr);
    // With uiLast at 0, the IDR check looks at unit 0 alone, the one whose type SetNalType
    // changes.
    ctx()->pAccessUnitList->uiLast = 0;
  }
  SDecoderContext* ctx() { return dec_->ctx(); }
  SSliceHeader& slice() { return ctx()->pCurDqLayer->sLayerSlice.sSliceHeaderExt.sSliceHeader; }
  void SetNalType(int32_t type) {
    ctx()->pAccessUnitList->ppUnits[0]->sNalHeaderExt.sNalUnitHeader.eNalUnitType = type;
  }

  // Decodes a reference picture of frame_num; the marking result. The slice
  // header's marking is the caller's.
  int32_t Decode(int32_t frame_num, bool idr = false) {
    // In H.264, NAL unit type 5 is an IDR slice and type 1 a non-IDR slice.
    SetNalType(idr ? 5 : 1);
    slice().iFrameNum = frame_num;
    slice().eSliceType = idr ? kSliceI : kSliceP;
    ctx()->pDec = PrefetchPic(ctx()->pPicBuf[0]);
    // No marking result is negative, so -1 can only mean that the pool had no free picture.
    if (ctx()->pDec == nullptr) return -1;
    // Marking takes the number from the picture, not from the slice header, so both have to be
    // set.
    ctx()->pDec->iFrameNum = frame_num;
    // Also refreshes pRefList, which a short-to-long command searches during the marking that
    // follows.
    EXPECT_EQ(WelsInitRefList(ctx()), 0);
    const int32_t result = MarkAsReference(ctx());
    ctx()->pLastDecodedPicture = ctx()->pDec;
    ctx()->pDec = nullptr;
    // Zeroed entries read as end commands, so the next test step needs to set only the commands it
    // wants, without a terminator.
    slice().sRefMarking = SRefPicMarking{};
    return result;
  }
  std::vector<int32_t> ShortFrameNums() {
    std::vector<int32_t> nums;
    for (int i = 0; i < ctx()->uiShortRefCount[0]; ++i) nums.push_back(ctx()->pShortRefList[0][i]->iFrameNum);
    return nums;
  }
  std::vector<int32_t> LongIndices() {
    std::vector<int32_t> idx;
    for (int i = 0; i < ctx()->uiLongRefCount[0]; ++i) idx.push_back(ctx()->pLongRefList[0][i]->iLongTermIdx);
    return idx;
  }
  void SetMmco(int i, uint32_t type, int32_t diff = 0, uint32_t long_pic = 0, int32_t long_idx = 0,
               int32_t max_idx = 0) {
    SRefPicMarking& m = slice().sRefMarking;
    m.bAdaptiveRefPicMarkingModeFlag = true;
    m.sMmcoRef[i] = {type, 0, diff, long_pic, long_idx, max_idx};
  }

  std::unique_ptr<OpenedDecoder> dec_;
  SSps sps_ = {};
  SPps pps_ = {};
};

TEST_F(RefListTest, SlidingWindowKeepsTheNewestAndZeroRefsStillHoldOne) {
  Open(2);
  // Only the first picture is an IDR. The 17th reuses number 0, but by then just 15 and 14 are
  // held, so it is not taken for a duplicate.
  for (int32_t f = 0; f < 20; ++f) ASSERT_EQ(Decode(f % 16, f == 0), 0) << f;
  EXPECT_EQ(ShortFrameNums(), (std::vector<int32_t>{3, 2}));  // 19 and 18 after the wrap
  // A count of 0 is treated as 1, so frame 1 pushes frame 0 out.
  Open(0);
  ASSERT_EQ(Decode(0, true), 0);
  ASSERT_EQ(Decode(1), 0);
  EXPECT_EQ(ShortFrameNums(), (std::vector<int32_t>{1}));
}

TEST_F(RefListTest, DuplicateFrameNumReplacesTheOldPictureAndFreesIt) {
  Open(3);
  ASSERT_EQ(Decode(0, true), 0);
  ASSERT_EQ(Decode(1), 0);
  PPicture first = ctx()->pShortRefList[0][0];
  EXPECT_EQ(Decode(1), kRefDuplicateFrameNum);
  // The new picture takes over slot 0, so there are still two entries.
  EXPECT_EQ(ShortFrameNums(), (std::vector<int32_t>{1, 0}));
  EXPECT_NE(ctx()->pShortRefList[0][0], first);
  EXPECT_FALSE(first->bUsedAsRef);
  // Repeats cannot drain the pool: every one leaves a free picture behind.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Decode(1), kRefDuplicateFrameNum);
  // Twelve pictures with number 1 were decoded by now, yet a free one remains, because each
  // replacement releases the one before.
  EXPECT_NE(PrefetchPic(ctx()->pPicBuf[0]), nullptr);
}

TEST_F(RefListTest, LongTermCommands) {
  Open(4);
  slice().sRefMarking.bLongTermRefFlag = true;
  ASSERT_EQ(Decode(0, true), 0);
  EXPECT_EQ(LongIndices(), (std::vector<int32_t>{0}));
  EXPECT_EQ(ctx()->iMaxLongTermIdx, 0);
  // MMCO 4 opens indices up to 3, MMCO 6 marks the current picture.
  for (int32_t f = 1; f <= 3; ++f) {
    // The IDR left the maximum at 0, and index f is assigned by the second command.
    SetMmco(0, 4, 0, 0, 0, 3);
    SetMmco(1, 6, 0, 0, f);
    ASSERT_EQ(Decode(f), 0) << f;
    EXPECT_TRUE(ctx()->bLtrMarkedInAu);
    EXPECT_EQ(ctx()->iLtrMarkedFrameNum, f);
  }
  EXPECT_EQ(LongIndices(), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_TRUE(dec_->trace().Has("Info:ex_mark_avc():::MMCO_LONG:::LTR marking....iFrameNum: 3"));
  // MMCO 4 lowering the maximum to 0 keeps only index 0.
  SetMmco(0, 4, 0, 0, 0, 0);
  // Removing indices 3, 2 and 1 also makes room for frame 4, which no command marks, so it ends up
  // short-term.
  ASSERT_EQ(Decode(4), 0);
  EXPECT_EQ(LongIndices(), (std::vector<int32_t>{0}));
  EXPECT_EQ(ShortFrameNums(), (std::vector<int32_t>{4}));
  // MMCO 6 is not held to the maximum; MMCO 3 is.
  SetMmco(0, 6, 0, 0, 5);
  EXPECT_EQ(Decode(5), 0);
  EXPECT_EQ(LongIndices(), (std::vector<int32_t>{0, 5}));
  SetMmco(0, 3, 1, 0, 5);
  // Frame 6 - 1 names frame 5 and index 5 is above the maximum of 0. With concealment off, the
  // code comes back unchanged.
  EXPECT_EQ(Decode(6), kRefLongTermIdxAboveMax);
}

TEST_F(RefListTest, ShortToLongMovesTheNamedPicture) {
  Open(4);
  ASSERT_EQ(Decode(0, true), 0);
  ASSERT_EQ(Decode(1), 0);
  // Needed first: an IDR without the long-term flag sets the maximum to -1, and index 1 would be
  // refused.
  SetMmco(0, 4, 0, 0, 0, 1);
  SetMmco(1, 3, 2, 0, 1);  // frame 2 - 2 = 0 becomes long-term index 1
  ASSERT_EQ(Decode(2), 0);
  EXPECT_EQ(ShortFrameNums(), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(LongIndices(), (std::vector<int32_t>{1}));
  EXPECT_EQ(ctx()->pLongRefList[0][0]->iFrameNum, 0);
  // The reported number is that of the picture moved, not of the current frame 2.
  EXPECT_EQ(ctx()->iLtrMarkedFrameNum, 0);
  EXPECT_TRUE(dec_->trace().Has("Info:ex_mark_avc():::MMCO_SHORT2LONG:::LTR marking....iFrameNum: 0"));
  // A command naming an absent picture only warns.
  SetMmco(0, 1, 9);
  // (3 - 9) modulo 16 is 10, a frame that was never decoded.
  ASSERT_EQ(Decode(3), 0);
  EXPECT_TRUE(dec_->trace().Has("Warning:MMCO_SHORT2UNUSED: delete an empty entry from short term list"));
}

TEST_F(RefListTest, ResetCommandAndBadCommandSequences) {
  Open(3);
  ASSERT_EQ(Decode(0, true), 0);
  ASSERT_EQ(Decode(1), 0);
  // The first command removes frame 1, and the reset then drops what is left, frame 0.
  SetMmco(0, 1, 1);
  SetMmco(1, 5);
  ASSERT_EQ(Decode(2), 0);
  EXPECT_TRUE(ctx()->bLastHasMmco5);
  EXPECT_EQ(ShortFrameNums(), (std::vector<int32_t>{0}));  // the current picture, renumbered 0

  // At frame 3 a difference of 15 wraps to frame 4, which is absent. The commands therefore only
  // warn, and the loop ends by running out of entries.
  for (int i = 0; i < kMaxMmcoCount; ++i) SetMmco(i, 1, 15);
  EXPECT_EQ(Decode(3), kRefTooManyMmco);
  // Type 7 is one past the highest known command.
  SetMmco(0, 7);
  EXPECT_EQ(Decode(4), kRefInvalidMmco);
}

TEST_F(RefListTest, SlidingWindowOverOnlyLongTermPictures) {
  Open(1);
  slice().sRefMarking.bLongTermRefFlag = true;
  ASSERT_EQ(Decode(0, true), 0);
  // The long-term picture fills the only place and there is no short-term one to slide out.
  EXPECT_EQ(Decode(1), kRefEmptySlidingWindow);
  EXPECT_TRUE(dec_->trace().Has("Error:No reference picture in short term list when sliding window"));
  // With concealment on, room is made instead, unless the long-term picture
  // is the one just reported.
  Open(1, ERROR_CON_SLICE_COPY);
  slice().sRefMarking.bLongTermRefFlag = true;
  ASSERT_EQ(Decode(0, true), 0);
  // Set by hand because the IDR path does not write it. It matches the held picture's frame 0, so
  // that picture is spared and no room can be made.
  ctx()->iLtrMarkedFrameNum = 0;
  EXPECT_EQ(Decode(1), kRefNoPictureForConcealment);
  EXPECT_TRUE(dec_->trace().Has("Warning:RemainOneBufferInDpbForEC(): empty one DPB failed for EC!"));
  // No held picture has number 5, so index 0 is given up and frame 1 enters as short-term.
  ctx()->iLtrMarkedFrameNum = 5;
  EXPECT_EQ(Decode(1), 0);
  EXPECT_EQ(ShortFrameNums(), (std::vector<int32_t>{1}));
  EXPECT_TRUE(LongIndices().empty());
}

TEST_F(RefListTest, LostIdrWithConcealmentGetsOneSubstitute) {
  for (int method : {ERROR_CON_FRAME_COPY, ERROR_CON_FRAME_COPY_CROSS_IDR}) {
    Open(2, method);
    // A pool picture filled with 77 plays the last decoded one, so a copied substitute can be told
    // from a grey one, whose samples are 128.
    PPicture last = ctx()->pPicBuf[0]->ppPic[3];
    memset(last->pPlane[0], 77, last->iStride[0] * last->iHeight);
    ctx()->pLastDecodedPicture = last;
    slice().eSliceType = kSliceP;
    ASSERT_EQ(WelsInitRefList(ctx()), 0);
    ASSERT_EQ(ctx()->uiRefCount[0], 1);
    PPicture sub = ctx()->pRefList[0][0];
    EXPECT_EQ(sub->iFrameNum, 0);
    EXPECT_FALSE(sub->bComplete);
    EXPECT_TRUE(sub->bUsedAsRef);
    EXPECT_EQ(sub->pPlane[0][0], method >= ERROR_CON_FRAME_COPY_CROSS_IDR ? 77 : 128) << method;
    // The borders are expanded from the content.
    EXPECT_EQ(sub->pPlane[0][-1], sub->pPlane[0][0]);
    EXPECT_NE(ctx()->iErrorCode & DecodeStatusDataConcealed, 0);
  }
  // Concealment off: no substitute, and reordering reports the loss.
  Open(2);
  slice().eSliceType = kSliceP;
  ASSERT_EQ(WelsInitRefList(ctx()), 0);
  EXPECT_EQ(ctx()->uiRefCount[0], 0);
  ctx()->iErrorCode = DecodeStatusOutOfMemory;
  EXPECT_EQ(WelsReorderRefList(ctx()), kRefPictureLost);
  // The pending out-of-memory bit survives, so the decoder is still reset.
  EXPECT_EQ(ctx()->iErrorCode, DecodeStatusOutOfMemory | DecodeStatusNoParamSets);
}

TEST_F(RefListTest, ReorderingFillsEveryActiveIndex) {
  // Two references, four active indices: duplicates name one picture twice.
  struct Step {
    uint16_t idc;
    uint32_t abs_diff_minus1;
  };
  // Cases start from frame 3 with list 0 holding 2, 1; idc 0 subtracts and idc 1 adds the coded
  // value plus 1. The first goes 3 - 1 = 2, 2 - 1 = 1, 1 + 1 = 2, 2 - 1 = 1, filling four indices
  // from two pictures. The last names 1 and then 2 and stops, so two indices stay empty.
  struct Case {
    std::vector<Step> steps;
    int32_t active;
    std::vector<int32_t> frame_nums;  // list 0 after, -1 for no picture
  } cases[] = {
      {{{0, 0}, {0, 0}, {1, 0}, {0, 0}}, 4, {2, 1, 2, 1}},
      {{{0, 1}, {3, 0}}, 2, {1, 2}},
      {{{0, 0}, {0, 0}}, 2, {2, 1}},
      {{{0, 1}, {1, 0}, {3, 0}}, 4, {1, 2, -1, -1}},
  };
  for (const Case& c : cases) {
    Open(2);
    ASSERT_EQ(Decode(1, true), 0);
    ASSERT_EQ(Decode(2), 0);
    slice().iFrameNum = 3;
    slice().eSliceType = kSliceP;
    // Has to equal the SPS id stored with the decoded pictures, or reordering reports a loss.
    slice().iSpsId = 0;
    slice().uiRefCount[0] = c.active;
    SRefPicListReorderSyn& r = slice().pRefPicListReordering;
    r = SRefPicListReorderSyn{};
    r.bRefPicListReorderingFlag[0] = true;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      r.sReorderingSyn[0][i].uiReorderingOfPicNumsIdc = c.steps[i].idc;
      r.sReorderingSyn[0][i].uiAbsDiffPicNumMinus1 = c.steps[i].abs_diff_minus1;
    }
    // Ends the list for cases that carry no end entry of their own; after one that does, it is not
    // reached.
    r.sReorderingSyn[0][c.steps.size()].uiReorderingOfPicNumsIdc = 3;
    ASSERT_EQ(WelsInitRefList(ctx()), 0);
    ASSERT_EQ(WelsReorderRefList(ctx()), 0);
    std::vector<int32_t> got;
    for (int32_t i = 0; i < c.active; ++i) {
      got.push_back(ctx()->pRefList[0][i] != nullptr ? ctx()->pRefList[0][i]->iFrameNum : -1);
    }
    EXPECT_EQ(got, c.frame_nums);
  }
}

TEST_F(RefListTest, ReorderingToAMissingOrForeignPictureIsALoss) {
  Open(2);
  ASSERT_EQ(Decode(1, true), 0);
  slice().iFrameNum = 2;
  slice().eSliceType = kSliceP;
  slice().uiRefCount[0] = 1;
  SRefPicListReorderSyn& r = slice().pRefPicListReordering;
  r.bRefPicListReorderingFlag[0] = true;
  r.sReorderingSyn[0][0].uiReorderingOfPicNumsIdc = 0;
  // The coded 4 is a step of 5, and 2 - 5 wraps to 13 modulo 16.
  r.sReorderingSyn[0][0].uiAbsDiffPicNumMinus1 = 4;  // frame 13: not there
  r.sReorderingSyn[0][1].uiReorderingOfPicNumsIdc = 3;
  ASSERT_EQ(WelsInitRefList(ctx()), 0);
  ctx()->iErrorCode = 0;
  EXPECT_EQ(WelsReorderRefList(ctx()), kRefPictureLost);
  // A missing picture is reported through the result alone; the foreign SPS below sets an error
  // bit as well.
  EXPECT_EQ(ctx()->iErrorCode, 0);
  // Frame 1 decoded with another SPS.
  r.sReorderingSyn[0][0].uiAbsDiffPicNumMinus1 = 0;
  // The picture was stored with SPS id 0. The failed call above returned before moving any entry,
  // so list 0 need not be rebuilt.
  slice().iSpsId = 3;
  EXPECT_EQ(WelsReorderRefList(ctx()), kRefPictureLost);
  EXPECT_EQ(ctx()->iErrorCode, DecodeStatusNoParamSets);
  EXPECT_TRUE(dec_->trace().Has("Warning:WelsReorderRefList()::::BASE LAYER::::iSpsId:3, ref_sps_id:0"));
}

}  // namespace
}  // namespace wels
