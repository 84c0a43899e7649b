/*
 * Checks how a decoder context gains, resizes and gives back its memory: the stored parameters,
 * the picture queue, single pictures and the per-macroblock layer arrays. The tests open a decoder
 * through OpenedDecoder and then call the memory functions on its context directly, without
 * decoding a stream. Within a test each request works on the memory left by the one before it, so
 * the order of the calls matters. Results are read back from the context, the log trace and the
 * allocator's byte count.
 */
#include "codec/decoder/decoder_memory.h"

#include <string.h>

#include <string>
#include <vector>

#include "codec/decoder/picture.h"
#include "codec/decoder/test_decoder.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::OpenedDecoder;

TEST(DecoderParamTest, ConcealmentMethodCorrectedAndParseOnlyTurnsItOff) {
  struct Case {
    int method;
    bool parse_only;
    int stored;
    bool warns;
  } cases[] = {{12, false, 7, true}, {7, false, 7, false}, {0, false, 0, false}, {5, true, 0, false}};
  // Each case opens its own decoder, so the trace holds only that case's messages. Method 12 is
  // stored as 7 with the warning; parse-only turns 5 into 0 without it.
  for (const Case& c : cases) {
    SDecodingParam param = OpenedDecoder::DefaultParam(c.method);
    param.bParseOnly = c.parse_only;
    OpenedDecoder dec(param);
    EXPECT_EQ(dec.apply_result(), 0);
    EXPECT_EQ(dec.ctx()->pParam->eErrorConMethod, c.stored) << c.method;
    EXPECT_EQ(dec.trace().Has("Warning:eErrorConMethod (12) not in range: (0 - 7). Set as default value: (7)."),
              c.warns);
  }
  OpenedDecoder dec;
  EXPECT_EQ(ApplyDecodingParam(dec.ctx(), nullptr), 4);
}

TEST(DecoderParamTest, OpenedContextHoldsItsDefaultsAndCloseReturnsEveryByte) {
  CMemoryAlign* memory;
  {
    OpenedDecoder dec;
    memory = dec.memory();
    SDecoderContext* ctx = dec.ctx();
    EXPECT_EQ(dec.open_result(), 0);
    EXPECT_TRUE(ctx->bOutputFrozen);
    EXPECT_TRUE(ctx->bNewSequence);
    EXPECT_TRUE(ctx->bParamSetsLost);
    EXPECT_EQ(ctx->iFrameNum, -1);
    EXPECT_EQ(ctx->iLastRefFrameNum, -1);
    EXPECT_EQ(ctx->sDecoderStatistics.iAvgLumaQp, -1);
    EXPECT_EQ(ctx->sDecoderStatistics.iStatisticsLogInterval, 1000u);
    EXPECT_EQ(ctx->iRawBufferSize, 3145728);
    EXPECT_EQ(ctx->uiTargetLayerId, 255);
    ASSERT_NE(ctx->pAccessUnitList, nullptr);
    EXPECT_EQ(ctx->pAccessUnitList->uiCapacity, 32u);
    // Makes picture memory before closing, so that the zero byte count below covers more than what
    // opening allocated.
    ASSERT_EQ(SyncPictureResolutionExt(ctx, 11, 9), 0);
    CloseDecoder(ctx);
    EXPECT_EQ(memory->GetMemoryUsage(), 0u);
    // The fixture closes once more: nothing is freed twice.
  }
}

class PictureBufferTest : public ::testing::Test {
 protected:
  // Makes the buffer for an SPS of refs references at 11 x 9 macroblocks.
  int32_t Request(int32_t refs, bool* realloc, int32_t mb_width = 11, int32_t mb_height = 9) {
    // The rest of sps_ stays zero; between requests only the reference count changes.
    sps_.iNumRefFrames = refs;
    ctx()->pSps = &sps_;
    return WelsRequestMem(ctx(), mb_width, mb_height, realloc);
  }
  SDecoderContext* ctx() { return dec_.ctx(); }
  PPicBuff buf() { return ctx()->pPicBuf[0]; }

  OpenedDecoder dec_;
  SSps sps_ = {};
};

// The queue holds two pictures more than the SPS has reference frames: 4 gives 6 and 0 gives 2.
// With no SPS it holds 18.
TEST_F(PictureBufferTest, PictureCountFollowsTheSpsReferences) {
  bool realloc = false;
  ctx()->pSps = nullptr;
  ASSERT_EQ(WelsRequestMem(ctx(), 11, 9, &realloc), 0);
  EXPECT_EQ(buf()->iCapacity, 18);
  EXPECT_TRUE(dec_.trace().Has("Info:WelsRequestMem(): memory alloc size = 176 * 144, ref list size = 18"));
  EXPECT_EQ(Request(4, &realloc), 0);
  EXPECT_EQ(buf()->iCapacity, 6);
  EXPECT_EQ(Request(0, &realloc), 0);
  EXPECT_EQ(buf()->iCapacity, 2);
  EXPECT_EQ(ctx()->iPictureCount, 2);
  // A width of zero macroblocks makes the request fail rather than yield an empty queue.
  EXPECT_EQ(Request(1, &realloc, 0, 9), 4);
}

TEST_F(PictureBufferTest, SameSizeAndCountMakesNothingAndLogsNothing) {
  bool realloc = false;
  ASSERT_EQ(SyncPictureResolutionExt(ctx(), 11, 9), 0);
  ASSERT_EQ(Request(2, &realloc), 0);
  ASSERT_TRUE(realloc);
  const PPicBuff before = buf();
  // Counted after the set-up calls, which may log; the repeats below must add nothing.
  const size_t lines = dec_.trace().lines().size();
  ASSERT_EQ(Request(2, &realloc), 0);
  EXPECT_FALSE(realloc);
  EXPECT_EQ(buf(), before);
  ASSERT_EQ(SyncPictureResolutionExt(ctx(), 11, 9), 0);
  EXPECT_EQ(dec_.trace().lines().size(), lines);
}

TEST_F(PictureBufferTest, ShrinkingKeepsTheLastDecodedPictureAndItsContent) {
  bool realloc = false;
  ASSERT_EQ(Request(2, &realloc), 0);
  ASSERT_EQ(buf()->iCapacity, 4);
  PPicture old[4];
  for (int i = 0; i < 4; ++i) {
    old[i] = buf()->ppPic[i];
    // Marks the pictures 10 to 13, so that one can be recognised by its samples as well as by its
    // pointer.
    old[i]->pPlane[0][0] = static_cast<uint8_t>(10 + i);
  }
  // Slot 3 lies outside the three slots the next request keeps, so this picture survives only if
  // it is moved.
  ctx()->pLastDecodedPicture = old[3];
  old[3]->bUsedAsRef = true;
  std::vector<std::string> freed;
  ctx()->pAllocator->SetTagObserver(
      [](void* self, bool allocated, const char* tag) {
        if (!allocated) static_cast<std::vector<std::string>*>(self)->push_back(tag);
      },
      &freed);
  ASSERT_EQ(Request(1, &realloc), 0);
  // The observer must go before the vector does: the fixture's decoder outlives this test body,
  // and a later release would push into a destroyed vector.
  ctx()->pAllocator->SetTagObserver(nullptr, nullptr);
  // The replaced queue and record go under their own tags, after the one
  // picture that does not stay.
  ASSERT_GE(freed.size(), 2u);
  EXPECT_EQ((std::vector<std::string>{"pPicOldBuf->queue", "pPicOldBuf"}),
            std::vector<std::string>(freed.end() - 2, freed.end()));
  EXPECT_TRUE(realloc);
  ASSERT_EQ(buf()->iCapacity, 3);
  // The last decoded picture moves to slot 0 and the others follow in their old order until the
  // queue is full, so old[2] is the one dropped.
  EXPECT_EQ(buf()->ppPic[0], old[3]);
  EXPECT_EQ(buf()->ppPic[1], old[0]);
  EXPECT_EQ(buf()->ppPic[2], old[1]);
  EXPECT_EQ(buf()->iCurrentIdx, 0);
  EXPECT_EQ(buf()->ppPic[0]->pPlane[0][0], 13);
  // The samples survive the resize, but the reference mark set above does not.
  EXPECT_FALSE(buf()->ppPic[0]->bUsedAsRef);
  EXPECT_TRUE(dec_.trace().Has(
      "Info:WelsRequestMem(): memory re-alloc for no resolution change (size = 176 * 144), ref list size change "
      "from 4 to 3"));
  // The last decoded picture inside the kept range keeps its place.
  ctx()->pLastDecodedPicture = buf()->ppPic[1];
  // Two slots remain and the last decoded picture already sits in slot 1, so nothing shifts and
  // the cursor moves to that slot.
  ASSERT_EQ(Request(0, &realloc), 0);
  EXPECT_EQ(buf()->ppPic[0], old[3]);
  EXPECT_EQ(buf()->ppPic[1], old[0]);
  EXPECT_EQ(buf()->iCurrentIdx, 1);
  // Growing keeps every picture and adds new ones.
  ASSERT_EQ(Request(3, &realloc), 0);
  ASSERT_EQ(buf()->iCapacity, 5);
  EXPECT_EQ(buf()->ppPic[0], old[3]);
  EXPECT_EQ(buf()->ppPic[1], old[0]);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(buf()->ppPic[i]->pPlane[0][0], 128);
}

TEST_F(PictureBufferTest, NewSizeRemakesEveryPicture) {
  bool realloc = false;
  ASSERT_EQ(Request(1, &realloc), 0);
  ctx()->pLastDecodedPicture = buf()->ppPic[0];
  ASSERT_EQ(Request(1, &realloc, 22, 18), 0);
  EXPECT_TRUE(realloc);
  // The picture of the old size is gone, so a pointer kept here would dangle.
  EXPECT_EQ(ctx()->pLastDecodedPicture, nullptr);
  EXPECT_EQ(buf()->ppPic[0]->iWidth, 352);
  EXPECT_EQ(ctx()->iBufHeight, 288);
  EXPECT_TRUE(dec_.trace().Has(
      "Info:WelsRequestMem(): memory re-alloc for resolution change, size change from 176 * 144 to 352 * 288, ref "
      "list size change from 3 to 3"));
}

TEST(PictureTest, PlaneGeometryAndFill) {
  OpenedDecoder dec;
  PPicture pic = CreatePicture(dec.ctx(), 176, 144);
  ASSERT_NE(pic, nullptr);
  // 176 columns plus 32 of padding on each side make 240, and the stride is the next multiple of
  // 32, 256. Likewise 144 + 64 = 208 rows become 224. Chroma has half of each.
  EXPECT_EQ(pic->iStride[0], 256);
  EXPECT_EQ(pic->iStride[1], 128);
  EXPECT_EQ(pic->pBuffer[1] - pic->pBuffer[0], 256 * 224);
  EXPECT_EQ(pic->pBuffer[2] - pic->pBuffer[1], 128 * 112);
  // The visible area starts 32 rows down and 32 columns in; for chroma it is 16 and 16.
  EXPECT_EQ(pic->pPlane[0] - pic->pBuffer[0], 32 * 256 + 32);
  EXPECT_EQ(pic->pPlane[1] - pic->pBuffer[1], 16 * 128 + 16);
  const int32_t bytes = 256 * 224 + 2 * 128 * 112;
  // The three planes lie back to back in one block of 86016 bytes, and the padding is grey too.
  for (int32_t i = 0; i < bytes; ++i) ASSERT_EQ(pic->pBuffer[0][i], 128) << i;
  EXPECT_EQ(pic->iFrameNum, -1);
  EXPECT_TRUE(pic->bAvailable);
  DestroyPicture(pic, dec.memory());

  SDecodingParam param = OpenedDecoder::DefaultParam();
  param.bParseOnly = true;
  OpenedDecoder parser(param);
  PPicture bare = CreatePicture(parser.ctx(), 176, 144);
  ASSERT_NE(bare, nullptr);
  // A parse-only decoder has no sample memory, yet the strides are still filled in.
  EXPECT_EQ(bare->pBuffer[0], nullptr);
  EXPECT_EQ(bare->iStride[0], 256);
  DestroyPicture(bare, parser.memory());
}

TEST_F(PictureBufferTest, PrefetchSkipsReferencesAndFindsNoneWhileAllAre) {
  bool realloc = false;
  ASSERT_EQ(Request(1, &realloc), 0);
  ASSERT_EQ(buf()->iCapacity, 3);
  PPicture first = PrefetchPic(buf());
  EXPECT_EQ(first, buf()->ppPic[1]);  // the search starts after the cursor
  EXPECT_EQ(PrefetchPic(buf()), buf()->ppPic[2]);
  for (int i = 0; i < 3; ++i) buf()->ppPic[i]->bUsedAsRef = true;
  // Asked twice because a failed search must leave the cursor inside the queue, ready for the
  // search that succeeds below.
  EXPECT_EQ(PrefetchPic(buf()), nullptr);
  EXPECT_EQ(PrefetchPic(buf()), nullptr);
  EXPECT_GE(buf()->iCurrentIdx, 0);
  EXPECT_LT(buf()->iCurrentIdx, 3);
  buf()->ppPic[0]->bUsedAsRef = false;
  EXPECT_EQ(PrefetchPic(buf()), buf()->ppPic[0]);
}

TEST(LayerMemoryTest, SmallerLayerKeepsTheLargerMemory) {
  OpenedDecoder dec;
  SDecoderContext* ctx = dec.ctx();
  ASSERT_EQ(InitialDqLayersContext(ctx, 352, 288), 0);
  const int32_t mbs = 22 * 18;
  for (int32_t i = 0; i < mbs; ++i) ASSERT_EQ(ctx->sMb.pSliceIdc[i], -1);
  // Kept to show that the smaller layer reuses the same array instead of getting a new one.
  int32_t* slice_idc = ctx->sMb.pSliceIdc;
  ASSERT_EQ(InitialDqLayersContext(ctx, 176, 144), 0);
  EXPECT_EQ(ctx->sMb.pSliceIdc, slice_idc);
  EXPECT_EQ(ctx->sMb.iMbWidth, 11);
  // The memory width records what was allocated, not the current layer, which is 176 wide here.
  EXPECT_EQ(ctx->iLayerMemWidth, 352);
  const uint32_t usage = dec.memory()->GetMemoryUsage();
  // One macroblock wider than the memory held, which is enough to force larger arrays.
  ASSERT_EQ(InitialDqLayersContext(ctx, 368, 288), 0);
  EXPECT_EQ(ctx->iLayerMemWidth, 368);
  EXPECT_GT(dec.memory()->GetMemoryUsage(), usage);
  EXPECT_EQ(InitialDqLayersContext(ctx, 0, 288), 4);
}

}  // namespace
}  // namespace wels
