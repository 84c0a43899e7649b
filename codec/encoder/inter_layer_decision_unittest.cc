// The top spatial layer's decision over its base layer: the doubled vector
// of the base quadrant's top-left 4x4 block, the layers it applies to, and
// two non-simulcast layers coded through it, each decoding to its own
// reconstruction (ffmpeg reads the base layer, our decoder the top one).

#include "codec/encoder/inter_layer_decision.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codec/api/codec_app_def.h"
#include "codec/encoder/core_run_test_support.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/inter_mb_decision.h"
#include "codec/encoder/macroblock.h"
#include "codec/encoder/param_svc.h"
#include "gtest/gtest.h"
#include "test/support/video_tools.h"

namespace wels {
namespace {

// A base layer of one macroblock whose 16 vectors are (i, -i): quadrant
// (x, y) of it lies under top macroblock (x, y).
TEST(InterLayerDecisionTest, BaseCandidateIsTheQuadrantsTopLeftVectorDoubled) {
  SMVUnitXY vectors[16];
  for (int16_t i = 0; i < 16; ++i) vectors[i] = SMVUnitXY{i, static_cast<int16_t>(-i)};
  SMB base_mb{};
  base_mb.sMv = vectors;
  SDqLayer base{};
  base.iMbWidth = base.iMbHeight = 1;
  base.sMbDataP = &base_mb;
  const struct {
    int32_t col, row, block;
  } quadrants[] = {{0, 0, 0}, {1, 0, 2}, {0, 1, 8}, {1, 1, 10}};
  for (const uint32_t type : {MB_TYPE_16x16, MB_TYPE_8x8, MB_TYPE_SKIP, MB_TYPE_INTRA4x4, MB_TYPE_INTRA16x16,
                              MB_TYPE_INTRA_BL}) {
    base_mb.uiMbType = type;
    const bool intra = type == MB_TYPE_INTRA4x4 || type == MB_TYPE_INTRA16x16 || type == MB_TYPE_INTRA_BL;
    for (const auto& q : quadrants) {
      SMVUnitXY mv{99, 99};
      EXPECT_EQ(!intra, BaseLayerCandidate(&base, q.col, q.row, &mv)) << type;
      const int16_t want = intra ? 0 : static_cast<int16_t>(2 * q.block);
      EXPECT_EQ(want, mv.iMvX) << type << " quadrant " << q.block;
      EXPECT_EQ(-want, mv.iMvY) << type << " quadrant " << q.block;
    }
  }
}

TEST(InterLayerDecisionTest, OnlyTheTopLayerOverABaseCoveringIt) {
  SWelsSvcCodingParam param{};
  param.iSpatialLayerNum = 2;
  SDqLayer base{}, top{};
  base.iMbWidth = 11;
  base.iMbHeight = 9;
  top.iMbWidth = 22;
  top.iMbHeight = 18;
  sWelsEncCtx context{};
  context.pSvcParam = &param;
  context.pCurDqLayer = &top;
  context.uiDependencyId = 1;
  EXPECT_FALSE(InterLayerDecisionApplies(&context));  // no layer coded before it
  top.pRefLayer = &base;
  EXPECT_TRUE(InterLayerDecisionApplies(&context));
  top.iMbWidth = 23;  // column 22 would read past the base's row
  EXPECT_FALSE(InterLayerDecisionApplies(&context));
  top.iMbWidth = 22;
  param.iSpatialLayerNum = 3;
  EXPECT_FALSE(InterLayerDecisionApplies(&context));
}

// Two layers, 176x144 under 352x288, a moving pattern at QP 26: the base
// layer (plain slices) decodes in ffmpeg to its dump, the top layer
// (extension slices decided over the base) in our decoder to its own.
TEST(InterLayerDecisionTest, TwoLayersDecodeToTheirReconstructions) {
  if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "ffmpeg or x264 missing";
  SWelsEncParamExt p = wels_test::CoreRun::Defaults(176, 144);
  p.iPicWidth = 352;
  p.iPicHeight = 288;
  p.iSpatialLayerNum = 2;
  p.sSpatialLayers[1] = p.sSpatialLayers[0];
  p.sSpatialLayers[1].iVideoWidth = 352;
  p.sSpatialLayers[1].iVideoHeight = 288;
  p.sSpatialLayers[0].iDLayerQp = p.sSpatialLayers[1].iDLayerQp = 26;
  wels_test::CoreRun run;
  run.inter_decision = MdInterMb;
  run.source_width = 352;
  run.source_height = 288;
  const std::string stream = run.StreamPath();
  const std::string dir = stream.substr(0, stream.rfind('/'));
  const std::string top_dump = dir + "/rec_top.yuv";
  run.before_frame = [&](sWelsEncCtx* context, int frame) {
    if (frame == 0)
      snprintf(context->pSvcParam->sLayerInternals[1].sRecFileName,
               sizeof context->pSvcParam->sLayerInternals[1].sRecFileName, "%s", top_dump.c_str());
  };
  ASSERT_TRUE(run.Encode(p, "testsrc2", 10)) << run.error << run.log.Dump();
  for (const auto& result : run.results) ASSERT_EQ(0, result.iResult) << run.log.Dump();
  EXPECT_EQ("", run.DecodeErrors());
  EXPECT_EQ(run.Dumped(), run.Decoded());

  // Our decoder shows the first access unit's base picture before it has
  // the top layer, then every top picture.
  const std::string decoded = dir + "/top.yuv";
  const std::string log = kiv_test::RunTool({KIV_H264_DECODE, stream, decoded});
  const std::vector<uint8_t> pictures = kiv_test::ReadFileBytes(decoded);
  const std::vector<uint8_t> dumped = kiv_test::ReadFileBytes(top_dump);
  const size_t base_bytes = 176 * 144 * 3 / 2;
  ASSERT_EQ(10u * 352 * 288 * 3 / 2, dumped.size());
  ASSERT_EQ(base_bytes + dumped.size(), pictures.size()) << log;
  EXPECT_TRUE(std::equal(dumped.begin(), dumped.end(), pictures.begin() + base_bytes)) << log;
}

}  // namespace
}  // namespace wels
