#include "codec/decoder/cavlc_mb.h"

#include <string.h>

#include <string>
#include <vector>

#include "codec/decoder/cavlc_residual.h"
#include "codec/decoder/decoder_context.h"
#include "codec/decoder/dequant.h"
#include "codec/decoder/intra_pred.h"
#include "codec/decoder/level_limits.h"
#include "codec/decoder/mb_recon.h"
#include "codec/decoder/mv_pred.h"
#include "codec/decoder/picture.h"
#include "codec/decoder/test_bits.h"
#include "codec/decoder/test_mb_layer.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Se;
using wels_test::U;
using wels_test::Ue;

// An I_NxN macroblock whose 16 blocks take the predicted mode.
std::string AllPredictedNxN() { return Ue(0) + std::string(16, '1') + Ue(0); }

TEST(CavlcMbTest, IntraMacroblockRefusals) {
  struct Case {
    const char* what;
    std::string bits;
    int32_t result;
  };
  const Case cases[] = {
      {"mb_type 26", Ue(26), ERR_MB_TYPE},
      {"cbp code 48", AllPredictedNxN() + Ue(48), ERR_CBP},
      {"Intra16x16 vertical at the top edge", Ue(1) + Ue(0), 0x7041D},
      {"chroma mode 4", Ue(3) + Ue(4), 0x7041E},
      {"chroma vertical at the top edge", Ue(3) + Ue(2), 0x7041E},
      {"mb_qp_delta 26", Ue(3) + Ue(0) + Se(26), ERR_QP_DELTA},
      {"mb_qp_delta -27", Ue(3) + Ue(0) + Se(-27), ERR_QP_DELTA},
      {"level_prefix 16", Ue(3) + Ue(0) + Se(0) + "000101" + std::string(16, '0') + "1", ERR_CAVLC_LEVEL_PREFIX},
      {"16 zero bits of coeff_token", Ue(3) + Ue(0) + Se(0) + std::string(16, '0'), ERR_CAVLC_COEFF_TOKEN},
      {"run_before 10 with 7 zeros left", Ue(3) + Ue(0) + Se(0) + "001" + "00" + "0011" + "0000001",
       ERR_CAVLC_RUN_BEFORE},
      {"I_PCM without its samples", Ue(25) + std::string(100 * 8, '1'), ERR_INFO_INVALID_ACCESS},
  };
  for (const Case& c : cases) {
    MbHarness h;
    h.Start(kSliceI, c.bits);
    EXPECT_EQ(c.result, h.Mb()) << c.what;
  }
  // Too many zeros for an AC block: TotalCoeff 1 with total_zeros 15.
  MbHarness h;
  h.Start(kSliceI, Ue(15) + Ue(0) + Se(0) + "1" + "000101" + "1" + "000000001");
  EXPECT_EQ(ERR_CAVLC_TOTAL_ZEROS, h.Mb());
}

TEST(CavlcMbTest, QpDeltaWrapsAtBothLimits) {
  for (const auto& c : {std::make_pair(-26, 0), std::make_pair(25, 30)}) {
    MbHarness h;
    h.Start(kSliceI, Ue(3) + Ue(0) + Se(c.first) + "1", c.second);
    bool end = false;
    EXPECT_EQ(0, h.Mb(&end));
    EXPECT_TRUE(end);
    EXPECT_EQ((c.second + c.first + 52) % 52, h.layer().pLumaQp[0]);
  }
}

TEST(CavlcMbTest, LevelPrefix15AtSuffixLength0AddsFifteenAndTheLoneDcReachesEveryBlock) {
  // One DC level: prefix 15, suffix 0 -> levelCode 15 + 15 + 2, level 17.
  MbHarness h;
  h.Start(kSliceI, Ue(3) + Ue(0) + Se(0) + "000101" + std::string(15, '0') + "1" + U(12, 0) + "1", 0);
  ASSERT_EQ(0, h.Mb());
  // DC 17 of the first block, Hadamard over one value, (f * 16 * 10 + 32) >> 6.
  EXPECT_EQ((17 * 160 + 32) >> 6, h.layer().pScaledTCoeff[0][0]);
  // Every block holds that DC and no AC count, yet each adds (43 + 32) >> 6 to DC prediction 128.
  SetMbPredPointers(h.ctx(), true, &h.layer());
  ASSERT_EQ(0, ReconstructIntra16x16Mb(0, h.ctx(), h.layer().pScaledTCoeff[0], &h.layer()));
  for (int32_t y = 0; y < 16; ++y) {
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(129, h.pic()->pPlane[0][y * h.pic()->iStride[0] + x]) << x << " " << y;
  }
}

// One DC level of prefix p and suffix 0 at suffix length 0: levelCode
// 15 + 15 + 2 (level (code + 2) / 2) plus the escape's (1 << (p - 3)) - 4096 from prefix 16 on,
// allowed up to 19 outside the Baseline, Main and Extended profiles.
TEST(CavlcMbTest, LevelEscapesBeyondPrefix15InHighProfiles) {
  struct Case {
    uint8_t profile;
    int32_t prefix;
    int32_t result;
    int32_t level;
  };
  const Case cases[] = {
      {100, 16, 0, (34 + 4096) / 2}, {100, 19, 0, (34 + 61440) / 2}, {100, 20, ERR_CAVLC_LEVEL_PREFIX, 0},
      {77, 16, ERR_CAVLC_LEVEL_PREFIX, 0},
  };
  for (const Case& c : cases) {
    MbHarness h;
    h.sps().uiProfileIdc = c.profile;
    h.Start(kSliceI,
            Ue(3) + Ue(0) + Se(0) + "000101" + std::string(c.prefix, '0') + "1" + U(c.prefix - 3, 0) + "1", 0);
    EXPECT_EQ(c.result, h.Mb()) << c.profile << " " << c.prefix;
    if (c.result == 0) {
      EXPECT_EQ(static_cast<int16_t>((c.level * 160 + 32) >> 6), h.layer().pScaledTCoeff[0][0]) << c.prefix;
    }
  }
}

TEST(CavlcMbTest, SliceEndIsTheStopBitAndOverrunFails) {
  const std::string mb = Ue(3) + Ue(0) + Se(0) + "1";
  MbHarness ends;
  ends.Start(kSliceI, mb);
  bool end = false;
  EXPECT_EQ(0, ends.Mb(&end));
  EXPECT_TRUE(end);
  MbHarness more;
  more.Start(kSliceI, mb + "1");  // another macroblock's first bit follows
  EXPECT_EQ(0, more.Mb(&end));
  EXPECT_FALSE(end);
  MbHarness over;
  over.Start(kSliceI, mb, 26, -2);  // the slice holds fewer bits than the macroblock
  EXPECT_EQ(ERR_SLICE_DATA_OVERRUN, over.Mb());
  EXPECT_TRUE(over.trace().Has(
      "Warning:WelsDecodeMbCavlcISlice()::::pBs incomplete, iUsedBits:8 > pBs->iBits:7, MUST stop decoding."))
      << over.trace().Last();
}

TEST(CavlcMbTest, PcmAsTheLastMacroblockWritesItsSamples) {
  MbHarness h(1, 1);
  std::string samples;
  for (int i = 0; i < 384; ++i) samples += U(8, i & 0xff);
  h.Start(kSliceI, Ue(25) + "0000000" + samples);  // mb_type is 9 bits: 7 alignment bits
  bool end = false;
  ASSERT_EQ(0, h.Mb(&end));
  EXPECT_TRUE(end);
  EXPECT_EQ(MB_TYPE_INTRA_PCM, h.layer().pMbType[0]);
  EXPECT_EQ(17, h.pic()->pPlane[0][h.pic()->iStride[0] + 1]);
  EXPECT_EQ(0, h.pic()->pPlane[1][0]);  // 256 & 0xff
  EXPECT_EQ(16, h.layer().pNzc[0][5]);
}

TEST(CavlcMbTest, PcmShortOfItsSamplesFailsAndWritesNothing) {
  MbHarness h(1, 1);
  memset(h.pic()->pPlane[0], 7, 16);
  std::string samples;
  for (int i = 0; i < 383; ++i) samples += U(8, 200);
  h.Start(kSliceI, Ue(25) + "0000000" + samples);
  EXPECT_EQ(ERR_INFO_INVALID_ACCESS, h.Mb());
  EXPECT_EQ(7, h.pic()->pPlane[0][0]);
}

TEST(CavlcMbTest, InterLayerFlagsAreRefused) {
  MbHarness base;
  base.ext().bAdaptiveBaseModeFlag = true;
  base.Start(kSliceI, "1");
  EXPECT_EQ(ERR_BASE_MODE, base.Mb());
  EXPECT_TRUE(base.trace().Has("Warning:iBaseModeFlag (1) != 0, inter-layer prediction not supported."));
  Picture ref = {};
  ref.bComplete = true;
  MbHarness residual;
  residual.ctx()->pRefList[0][0] = &ref;
  residual.ext().bAdaptiveResidualPredFlag = true;
  residual.Start(kSliceP, Ue(0) + Ue(0) + Se(0) + Se(0) + "1");
  EXPECT_EQ(ERR_INTER_LAYER_PRED, residual.Mb());
  EXPECT_TRUE(residual.trace().Has("Warning:residual_pred_flag = 1 not supported."));
  MbHarness motion;
  motion.ctx()->pRefList[0][0] = &ref;
  motion.ext().bAdaptiveMotionPredFlag = true;
  motion.Start(kSliceP, Ue(0) + Ue(0) + "1");
  EXPECT_EQ(ERR_INTER_LAYER_PRED, motion.Mb());
  EXPECT_TRUE(motion.trace().Has("Warning:inter parse: iMotionPredFlag = 1 not supported. "));
}

TEST(CavlcMbTest, SkipRunsEndTheSliceOnlyAfterTheirLastMacroblock) {
  Picture ref = {};
  ref.bComplete = true;
  MbHarness h(3, 1);
  h.ctx()->pRefList[0][0] = &ref;
  h.Start(kSliceP, Ue(3));
  for (int32_t mb = 0; mb < 3; ++mb) {
    h.At(mb);
    bool end = false;
    ASSERT_EQ(0, h.Mb(&end));
    EXPECT_EQ(mb == 2, end) << mb;
    EXPECT_EQ(MB_TYPE_SKIP, h.layer().pMbType[mb]);
    EXPECT_EQ(0, h.layer().pMv[0][mb][0][0]);  // the top edge: vector 0
  }
  // A run of 0, then a coded macroblock.
  MbHarness coded(1, 1);
  coded.ctx()->pRefList[0][0] = &ref;
  coded.Start(kSliceP, Ue(0) + Ue(0) + Se(5) + Se(-3) + Ue(0));
  bool end = false;
  ASSERT_EQ(0, coded.Mb(&end));
  EXPECT_TRUE(end);
  EXPECT_EQ(MB_TYPE_16x16, coded.layer().pMbType[0]);
  EXPECT_EQ(5, coded.layer().pMv[0][0][15][0]);
  EXPECT_EQ(-3, coded.layer().pMv[0][0][15][1]);
}

TEST(CavlcMbTest, ReferenceIndexReadingAndValidation) {
  Picture refs[2] = {};
  refs[0].bComplete = refs[1].bComplete = true;
  // Two references: one inverted bit, 0 naming reference 1.
  MbHarness two(1, 1);
  two.ctx()->pRefList[0][0] = &refs[0];
  two.ctx()->pRefList[0][1] = &refs[1];
  two.slice().iRefCount = 2;
  two.Start(kSliceP, Ue(0) + Ue(0) + "0" + Se(0) + Se(0) + Ue(0));
  ASSERT_EQ(0, two.Mb());
  EXPECT_EQ(1, two.layer().pRefIndex[0][0][0]);
  // Three active references, list 0 holding one: off -> 0x70413; on -> 0 and 0x04.
  for (int concealment : {ERROR_CON_DISABLE, ERROR_CON_FRAME_COPY}) {
    MbHarness h(1, 1, concealment);
    h.ctx()->pRefList[0][0] = &refs[0];
    h.slice().iRefCount = 3;
    h.Start(kSliceP, Ue(0) + Ue(0) + Ue(2) + Se(0) + Se(0) + Ue(0));
    const int32_t ret = h.Mb();
    if (concealment == ERROR_CON_DISABLE) {
      EXPECT_EQ(ERR_REF_INDEX, ret);
    } else {
      EXPECT_EQ(0, ret);
      EXPECT_EQ(0, h.layer().pRefIndex[0][0][0]);
      EXPECT_NE(0, h.ctx()->iErrorCode & DecodeStatusBitstreamError);
    }
    EXPECT_TRUE(h.ctx()->bCurMbRefConcealed);
  }
  MbHarness sub(1, 1);
  sub.ctx()->pRefList[0][0] = &refs[0];
  sub.Start(kSliceP, Ue(0) + Ue(3) + Ue(4));
  EXPECT_EQ(ERR_SUB_MB_TYPE, sub.Mb());
}

// Screen-content mode adds no reference to CAVLC: index N is refused, and
// reference 1 is a list-0 picture predicted from its neighbours' vectors.
TEST(CavlcMbTest, ScreenContentAddsNoReference) {
  Picture refs[3] = {};
  refs[0].bComplete = refs[1].bComplete = refs[2].bComplete = true;
  MbHarness extra(1, 1);
  extra.ctx()->pParam->bScreenContentMode = true;
  for (int32_t i = 0; i < 3; ++i) extra.ctx()->pRefList[0][i] = &refs[i];
  extra.slice().iRefCount = 3;
  extra.Start(kSliceP, Ue(0) + Ue(0) + Ue(3) + Se(0) + Se(0) + Ue(0));
  EXPECT_EQ(ERR_REF_INDEX, extra.Mb());
  EXPECT_TRUE(extra.ctx()->bCurMbRefConcealed);

  MbHarness second(1, 1);
  second.ctx()->pParam->bScreenContentMode = true;
  second.ctx()->pRefList[0][0] = &refs[0];
  refs[1].bComplete = false;
  second.ctx()->pRefList[0][1] = &refs[1];
  second.slice().iRefCount = 2;
  second.Start(kSliceP, Ue(0) + Ue(0) + "0" + Se(0) + Se(0) + Ue(0));
  ASSERT_EQ(0, second.Mb());
  EXPECT_EQ(1, second.layer().pRefIndex[0][0][0]);
  // No neighbour: the median of three zero vectors, no (-64, -64) stand-in.
  EXPECT_EQ(0, second.layer().pMv[0][0][0][0]);
  EXPECT_EQ(0, second.layer().pMv[0][0][0][1]);
  EXPECT_TRUE(second.ctx()->bCurMbRefConcealed);  // reference 1 is incomplete
}

TEST(CavlcMbTest, VerticalVectorBeyondTheLevelIsLoggedAndUsed) {
  Picture ref = {};
  ref.bComplete = true;
  MbHarness h(1, 1);
  h.ctx()->pRefList[0][0] = &ref;
  const int32_t beyond = LevelLimitsOf(30, false)->iMaxVmv + 1;
  h.Start(kSliceP, Ue(0) + Ue(0) + Se(0) + Se(beyond) + Ue(0));
  ASSERT_EQ(0, h.Mb());
  EXPECT_EQ(beyond, h.layer().pMv[0][0][0][1]);
  EXPECT_TRUE(h.trace().Has("Warning:invalid syntax vertical mv " + std::to_string(beyond)));
}

TEST(CavlcMbTest, EightByEightPartsInterleaveAtFourNPlusK) {
  // Intra 8x8 with cbp luma 1: quadrant 0's four parts; part 1 carries one
  // level 1 at its scan position 0, the 8x8 scan position 1.
  MbHarness h(1, 1);
  h.pps().bTransform8x8ModeFlag = true;
  // Parts 0, 2, 3 without levels; part 1: TotalCoeff 1 TrailingOnes 1, sign +, total_zeros 0.
  h.Start(kSliceI, Ue(0) + "1" + std::string(4, '1') + Ue(0) + Ue(29) + Se(0) + "1" + "01" + "0" + "1" + "1" + "1",
          12);
  ASSERT_EQ(0, h.Mb());
  EXPECT_EQ(MB_TYPE_INTRA8x8, h.layer().pMbType[0]);
  EXPECT_EQ(1, h.layer().pNzc[0][1]);
  EXPECT_EQ(0, h.layer().pNzc[0][0]);
  // Raster position of 8x8 scan position 1 is 1: 1 x 16 x normAdjust8x8(0, 0, 1) >> (6 - 2).
  EXPECT_NE(0, h.layer().pScaledTCoeff[0][1]);
  for (int i = 2; i < 64; ++i) EXPECT_EQ(0, h.layer().pScaledTCoeff[0][i]) << i;
}

}  // namespace
}  // namespace wels
