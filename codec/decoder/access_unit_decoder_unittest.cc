#include "codec/decoder/access_unit.h"

#include "codec/decoder/decoder_memory.h"
#include "codec/decoder/test_decoder.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// The luma QP average over a 2x2 picture whose macroblocks hold QPs 30-33
// (a frame QP of 31) after `decoded` frames averaging `average`.
struct StatisticsCase {
  uint32_t decoded;
  int32_t average;
  int32_t expected;
};

TEST(DecoderStatisticsTest, LumaQpAverageHoldsPastThirtyTwoBitsAndRestartsAtTheCountsWrap) {
  const StatisticsCase cases[] = {
      {0, -1, 31},           // the first picture
      {3, 27, 28},           // (27 * 3 + 31) / 4
      {0x80000000u, 51, 50},  // 51 * 2^31 passes 32 bits
      {0xffffffffu, 20, 31},  // the count wraps: the statistics restart from the frame
  };
  for (const StatisticsCase& c : cases) {
    wels_test::OpenedDecoder dec;
    SDecoderContext* ctx = dec.ctx();
    SSps sps = {};
    sps.iMbWidth = 2;
    sps.iMbHeight = 2;
    ctx->pSps = &sps;
    bool realloc = false;
    ASSERT_EQ(0, WelsRequestMem(ctx, 2, 2, &realloc));
    ASSERT_EQ(0, InitialDqLayersContext(ctx, 32, 32));
    ctx->pCurDqLayer = ctx->pDqLayer;
    ctx->pCurDqLayer->iMbWidth = 2;
    ctx->pCurDqLayer->iMbHeight = 2;
    ctx->pCurDqLayer->sLayerInfo.sNalUnitHeader.eNalUnitType = 1;
    ctx->pDec = ctx->pPicBuf[0]->ppPic[0];
    for (int mb = 0; mb < 4; ++mb) ctx->sMb.pLumaQp[mb] = static_cast<int8_t>(30 + mb);
    ctx->bOutputFrozen = false;
    SDecoderStatistics& stats = ctx->sDecoderStatistics;
    stats.uiDecodedFrameCount = c.decoded;
    stats.iAvgLumaQp = c.average;
    stats.uiWidth = 32;
    stats.uiEcFrameNum = 9;
    UpdateDecoderStatistics(ctx, true);
    EXPECT_EQ(stats.iAvgLumaQp, c.expected) << c.decoded;
    // A restart keeps the size but not the counts.
    EXPECT_EQ(stats.uiWidth, 32u);
    EXPECT_EQ(stats.uiEcFrameNum, c.decoded == 0xffffffffu ? 0u : 9u) << c.decoded;
    ctx->pDec = nullptr;
  }
}

}  // namespace
}  // namespace wels
