#include <vector>

#include "codec/decoder/access_unit.h"
#include "codec/decoder/test_decoder.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::OpenedDecoder;

struct Unit {
  bool base;  // no_inter_layer_pred_flag
  uint8_t dependency;
  int32_t first_mb;
  uint8_t ref_layer;
};

// A layered access unit in the list, its last unit at uiLast.
void Fill(OpenedDecoder* dec, const std::vector<Unit>& units, bool idr) {
  SDecoderContext* ctx = dec->ctx();
  ctx->pAccessUnitList->uiHandedOut = 0;
  for (const Unit& u : units) {
    PNalUnit nal = NextNalUnit(&ctx->pAccessUnitList, dec->memory());
    nal->sNalHeaderExt.iNoInterLayerPredFlag = u.base;
    nal->sNalHeaderExt.uiDependencyId = u.dependency;
    nal->sNalHeaderExt.uiLayerDqId = static_cast<uint8_t>(u.dependency << 4);
    nal->sNalHeaderExt.bIdrFlag = idr;
    nal->sNalHeaderExt.sNalUnitHeader.eNalUnitType = 20;
    nal->sSliceHeaderExt.sSliceHeader.iFirstMbInSlice = u.first_mb;
    nal->sSliceHeaderExt.sSliceHeader.iMbWidth = 4 << u.dependency;
    nal->sSliceHeaderExt.uiRefLayerDqId = u.ref_layer;
  }
  ctx->pAccessUnitList->uiLast = ctx->pAccessUnitList->uiHandedOut - 1;
}

TEST(LayerSelectionTest, NewSequenceTakesTheTopLayerAndLaterUnitsFollowIt) {
  OpenedDecoder dec;
  SDecoderContext* ctx = dec.ctx();
  ctx->bAvcBased = false;
  // Two base slices of one picture, then the enhancement predicting from them.
  Fill(&dec, {{true, 0, 0, 255}, {true, 0, 5, 255}, {false, 1, 0, 0}}, true);
  ASSERT_EQ(PrepareAccessUnit(ctx), 0);
  EXPECT_EQ(ctx->pAccessUnitList->uiFirst, 0u);
  EXPECT_EQ(ctx->pAccessUnitList->uiLast, 2u);
  EXPECT_EQ(ctx->uiTargetLayerId, 16);
  EXPECT_EQ(ctx->uiTargetDependencyId, 1);
  EXPECT_EQ(ctx->iSeqMaxWidth, 8 * 16);
  // Later: the enhancement lost, the base layer is decoded alone.
  ctx->bNewSequence = ctx->bParamSetsLost = false;
  Fill(&dec, {{true, 0, 0, 255}}, false);
  ASSERT_EQ(PrepareAccessUnit(ctx), 0);
  EXPECT_EQ(ctx->pAccessUnitList->uiLast, 0u);
  EXPECT_EQ(ctx->uiTargetLayerId, 0);
  // No base layer at all: refused.
  Fill(&dec, {{false, 1, 0, 0}}, false);
  EXPECT_EQ(PrepareAccessUnit(ctx), 4);
  EXPECT_NE(ctx->iErrorCode & DecodeStatusBitstreamError, 0);
}

}  // namespace
}  // namespace wels
