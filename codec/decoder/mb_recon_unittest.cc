/*
 * Drives motion compensation, weighted prediction, slice construction, vector prediction and slice
 * refusal on tiny pictures. A test typically writes into a harness's context and layer the state
 * that parsing would leave there, runs one decoder function, and then checks samples, vectors,
 * return codes or logged messages. InterMbTest shares a reference filled with the level 100, so
 * each expected sample follows by plain arithmetic. Order matters where state is derived: weights
 * are noted before a prediction uses them, and the CPU override is in place before the harness is
 * built.
 */
#include "codec/decoder/mb_recon.h"

#include <string.h>

#include <memory>
#include <vector>

#include "codec/common/cpu_features.h"
#include "codec/decoder/mb_neighbours.h"
#include "codec/decoder/mv_pred.h"
#include "codec/decoder/slice_decode.h"
#include "codec/decoder/test_mb_layer.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// The positions the luma kernel was asked for.
int32_t g_x = 0, g_y = 0;
// Stands in for the luma kernel and keeps only the quarter-sample position. It neither reads the
// source nor writes the destination, so the small plane and null destinations of the clipping test
// suffice. The globals hold the last call alone and must be checked before the next one.
void RecordLuma(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t x, int32_t y, int32_t, int32_t) {
  g_x = x;
  g_y = y;
}

TEST(MbReconTest, VectorsAreClippedIntoTheReferenceBorder) {
  SWelsMcFuncTable mc = {};
  mc.pfMcLuma = RecordLuma;
  std::vector<uint8_t> plane(64 * 64);
  SMcRefMember ref = {};
  ref.pSrcY = plane.data() + 32 * 64 + 32;
  ref.iSrcLineLuma = 64;
  ref.iPicWidth = 176;
  ref.iPicHeight = 144;
  const int16_t left[2] = {-4 * 100, 0};
  // The position is 4 * 0 - 400 = -400 quarter samples, held to -120, which is 30 columns left of
  // the picture. The two extra columns a six-tap filter reads before the block then end exactly at
  // the 32-sample border.
  MotionCompensateBlock(&ref, 0, 0, &mc, 16, 16, left);
  EXPECT_EQ(-120, g_x);
  EXPECT_EQ(0, g_y);
  const int16_t far[2] = {32767, -32768};
  // Both components overshoot: 4 * 160 + 32767 = 33407 is held to 4 * (176 + 13) = 756, and 4 *
  // 128 - 32768 = -32256 to -120. At 13 samples past the edge, a 16-wide block plus three filter
  // columns ends at column 176 + 31, the border's last.
  MotionCompensateBlock(&ref, 160, 128, &mc, 16, 16, far);
  EXPECT_EQ(4 * (176 + 13), g_x);
  EXPECT_EQ(-120, g_y);
}

// Planes of one level 100 with their 32 (luma) and 16 (chroma) sample
// borders, each row and the planes' ends guarded by samples of another
// level: a read past the border shows in the prediction (and to ASan at the
// ends).
TEST(MbReconTest, AnyVectorAtAnyEdgeReadsOnlyTheBorder) {
  constexpr int32_t kW = 48, kH = 32, kGuard = 64, kRowGuard = 16;
  // Luma rows are 32 + 48 + 32 = 112 readable samples and 16 guard samples, a stride of 128;
  // chroma rows are 16 + 24 + 16 = 56 and 16, a stride of 72.
  constexpr int32_t kLumaStride = kW + 64 + kRowGuard, kChromaStride = kW / 2 + 32 + kRowGuard;
  auto bordered = [](int32_t stride, int32_t rows) {
    std::vector<uint8_t> plane(kGuard + stride * rows + kGuard, 238);
    for (int32_t r = 0; r < rows; ++r) memset(plane.data() + kGuard + r * stride, 100, stride - kRowGuard);
    return plane;
  };
  std::vector<uint8_t> y = bordered(kLumaStride, kH + 64);
  std::vector<uint8_t> u = bordered(kChromaStride, kH / 2 + 32);
  std::vector<uint8_t> v = bordered(kChromaStride, kH / 2 + 32);
  for (bool host : {false, true}) {
    std::unique_ptr<ScopedCpuFeatureOverrideForTesting> word;
    // The override has to precede the harness, whose context supplies the motion compensation
    // table used below. Being declared first, it also outlives the harness in each pass.
    if (!host) word.reset(new ScopedCpuFeatureOverrideForTesting(0));
    MbHarness h(1, 1);
    uint8_t dst[3][256];
    SMcRefMember ref = {};
    ref.pSrcY = y.data() + kGuard + 32 * kLumaStride + 32;
    ref.pSrcU = u.data() + kGuard + 16 * kChromaStride + 16;
    ref.pSrcV = v.data() + kGuard + 16 * kChromaStride + 16;
    ref.iSrcLineLuma = kLumaStride;
    ref.iSrcLineChroma = kChromaStride;
    ref.pDstY = dst[0];
    ref.pDstU = dst[1];
    ref.pDstV = dst[2];
    ref.iDstLineLuma = 16;
    ref.iDstLineChroma = 8;
    ref.iPicWidth = kW;
    ref.iPicHeight = kH;
    // Each value lies far beyond a clip limit from any block position here. For x = 32, 128 +
    // 32767 is held to 4 * (48 + 13) = 244, or column 61, and even a six-tap read then stops at 61
    // + 15 + 3 = 79, the last border column.
    const int16_t extremes[] = {-32768, -32767, -32766, 32765, 32766, 32767};
    // Bit 0 of the index selects the right edge and bit 1 the bottom edge, so the four values
    // visit the four corners.
    for (int32_t at : {0, 1, 2, 3}) {
      for (int32_t size : {16, 4}) {
        // The macroblock's block nearest each picture corner.
        const int32_t x = (at & 1) ? kW - size : 0, py = (at & 2) ? kH - size : 0;
        for (int16_t mx : extremes) {
          for (int16_t my : extremes) {
            memset(dst, 0, sizeof(dst));
            const int16_t mv[2] = {mx, my};
            MotionCompensateBlock(&ref, x, py, &h.ctx()->sMcFunc, size, size, mv);
            for (int32_t i = 0; i < size * size; ++i) {
              ASSERT_EQ(100, dst[0][(i / size) * 16 + i % size]) << host << " " << x << "," << py << " " << mx << "," << my;
            }
            for (int32_t i = 0; i < size * size / 4; ++i) {
              // Chroma blocks are half as wide and high, written with a line size of 8; for size
              // 4, i = 3 is row 1, column 1, at offset 9.
              const int32_t at_chroma = (i / (size / 2)) * 8 + i % (size / 2);
              ASSERT_EQ(100, dst[1][at_chroma]) << host << " " << mx << "," << my;
              ASSERT_EQ(100, dst[2][at_chroma]) << host << " " << mx << "," << my;
            }
          }
        }
      }
    }
  }
}

// A P16x16 macroblock over a reference of one grey level.
class InterMbTest : public ::testing::Test {
 protected:
  InterMbTest() : h_(1, 1) {
    ref_ = CreatePicture(h_.ctx(), 16, 16);
    // The luma plane has 16 + 64 border rows, rounded up to a multiple of 32: (16 + 95) & ~31 =
    // 96. The factor 3 / 2 adds the two quarter-size chroma planes, so the borders are filled as
    // well.
    const int32_t bytes = ref_->iStride[0] * ((16 + 95) & ~31) * 3 / 2;
    memset(ref_->pBuffer[0], 100, bytes);
    h_.ctx()->pRefList[0][0] = ref_;
    // Prediction takes its pictures from pRefPic, not from the reference list, so setting the list
    // alone would leave the blocks without a source.
    for (PPicture& block : h_.layer().pRefPic[0]) block = ref_;  // as the parse looks them up
    h_.layer().pMbType[0] = MB_TYPE_16x16;
    h_.ctx()->eSliceType = kSliceP;
    SetMbPredPointers(h_.ctx(), true, &h_.layer());
  }
  // This body runs before the members are destroyed, so the harness's allocator still exists when
  // the reference is returned to it.
  ~InterMbTest() override { DestroyPicture(ref_, h_.ctx()->pAllocator); }
  uint8_t Luma(int x, int y) { return h_.pic()->pPlane[0][y * h_.pic()->iStride[0] + x]; }
  MbHarness h_;
  PPicture ref_;
};

TEST_F(InterMbTest, WeightsWithDenominatorZeroMultiplyAddAndClip) {
  h_.pps().bWeightedPredFlag = true;
  SPredWeightTabSyn& w = h_.ext().sSliceHeader.sPredWeightTable;
  // With a zero denominator there is no rounding shift: the result is sample * weight + offset,
  // clipped to 0..255. Chroma gives 100 * 2 + 60 = 260, hence 255.
  w.uiLumaLog2WeightDenom = 0;
  w.uiChromaLog2WeightDenom = 0;
  w.sPredList[0].iLumaWeight[0] = 3;
  w.sPredList[0].iLumaOffset[0] = -20;
  w.sPredList[0].iChromaWeight[0][0] = w.sPredList[0].iChromaWeight[0][1] = 2;
  w.sPredList[0].iChromaOffset[0][0] = w.sPredList[0].iChromaOffset[0][1] = 60;
  NoteOwnWeights(h_.ctx(), &h_.layer());
  PredictInterMb(h_.layer().pPred, h_.ctx());
  EXPECT_EQ(255, Luma(5, 5));  // 100 * 3 - 20 clipped
  EXPECT_EQ(255, h_.pic()->pPlane[1][0]);
  w.sPredList[0].iLumaWeight[0] = 1;
  // The marks derive from the weights, so they are renewed after the change. Weight 1 is neutral
  // at this denominator, but the offset still alters the plane: 100 - 20 = 80.
  NoteOwnWeights(h_.ctx(), &h_.layer());
  PredictInterMb(h_.layer().pPred, h_.ctx());
  EXPECT_EQ(80, Luma(15, 15));
}

TEST_F(InterMbTest, NoResidualKeepsThePredictionWhateverStaleCoefficientsSay) {
  // Fills all 256 luma and 2 * 64 chroma coefficients with values that would visibly change the
  // picture if they were added despite the zero coded block pattern.
  for (int i = 0; i < 384; ++i) h_.layer().pScaledTCoeff[0][i] = 500;
  h_.layer().pCbp[0] = 0;
  h_.layer().pbTS[0][0] = true;
  h_.layer().sLayerSlice.iMbCountInSlice = 1;
  // The value 1 turns the deblocking filter off, so the samples checked are those of the
  // reconstruction itself.
  h_.ext().sSliceHeader.uiDisableDeblockingFilterIdc = 1;
  ASSERT_EQ(0, WelsTargetSliceConstruction(h_.ctx()));
  EXPECT_EQ(100, Luma(0, 0));
  EXPECT_EQ(100, h_.pic()->pPlane[2][7 * h_.pic()->iStride[1] + 7]);
  EXPECT_EQ(1, h_.ctx()->iTotalNumMbRec);
}

// After its residual is added an inter macroblock's counts are flags, 1 for
// every coded block, in every form of the table; without residual they stay.
TEST_F(InterMbTest, CodedResidualTurnsTheCountsIntoFlags) {
  const int8_t counts[24] = {3, 0, 16, 1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 9,
                             1, 4, 0, 0, 0, 0, 15, 0};
  h_.layer().sLayerSlice.iMbCountInSlice = 1;
  h_.ext().sSliceHeader.uiDisableDeblockingFilterIdc = 1;
  for (uint32_t word : {0u, static_cast<uint32_t>(CPU_FEATURE_SSE2)}) {
    InitBlockFuncs(h_.ctx(), word);
    // The low four bits of 0x2f code every luma quadrant and the upper part, 2, codes chroma with
    // its AC coefficients, so all 24 counts are subject to the conversion.
    for (uint8_t cbp : {0, 0x2f}) {
      // The counts are restored for each pass because a pass with residual overwrites them: 16
      // becomes 1, while 0 stays 0.
      memcpy(h_.layer().pNzc[0], counts, sizeof(counts));
      h_.layer().pCbp[0] = cbp;
      h_.ctx()->iTotalNumMbRec = 0;
      ASSERT_EQ(0, WelsTargetSliceConstruction(h_.ctx()));
      for (int i = 0; i < 24; ++i) {
        const int8_t expected = cbp == 0 ? counts[i] : counts[i] != 0;
        EXPECT_EQ(expected, h_.layer().pNzc[0][i]) << word << " " << int(cbp) << " " << i;
      }
    }
  }
}

TEST_F(InterMbTest, ReferenceOneIsAnOrdinaryReferenceOutsideScreenContent) {
  // A copy at another address is enough, since only the picture pointers are compared.
  Picture other = *ref_;
  h_.ctx()->pRefList[0][1] = &other;
  EXPECT_EQ(&other, ReferencePicture(h_.ctx(), 1));
  h_.ctx()->pParam->bScreenContentMode = true;
  EXPECT_EQ(h_.ctx()->pDec, ReferencePicture(h_.ctx(), 1));
}

TEST_F(InterMbTest, ConstructionCountsEachMacroblockOnceAndRefusesUnknownTypes) {
  h_.layer().sLayerSlice.iMbCountInSlice = 1;
  h_.ext().sSliceHeader.uiDisableDeblockingFilterIdc = 1;
  ASSERT_EQ(0, WelsTargetSliceConstruction(h_.ctx()));
  // The macroblock is already flagged as decoded, so rebuilding it leaves the total at 1.
  ASSERT_EQ(0, WelsTargetSliceConstruction(h_.ctx()));
  EXPECT_EQ(1, h_.ctx()->iTotalNumMbRec);
  // Clearing the flag makes the macroblock count as new, which would bring the total to 2 in a
  // picture of one macroblock.
  h_.layer().pMbCorrectlyDecodedFlag[0] = false;
  EXPECT_EQ(ERR_RECON_MB_COUNT, WelsTargetSliceConstruction(h_.ctx()));
  h_.layer().pMbType[0] = 0x400;
  EXPECT_EQ(ERR_RECON_MB, WelsTargetSliceConstruction(h_.ctx()));
  EXPECT_TRUE(h_.trace().Has("Warning:WelsTargetMbConstruction():::::Unknown MB type: 1024"));
  EXPECT_TRUE(h_.trace().Has("Warning:WelsTargetSliceConstruction():::MB(0, 0) construction error. pCurSlice_type:0"));
}

TEST(MvPredTest, RightEightBySixteenAtTheRightEdgeComparesWithD) {
  int16_t mv[kInterCacheSize][2] = {};
  int8_t ref[kInterCacheSize];
  // Everything starts unavailable, including position 5, the partition's C, which makes PredMv8x16
  // fall back to position 2. Block 4 sits at position 9 of the six-wide cache, so C is 9 - 6 + 2 =
  // 5 and D is 9 - 7 = 2.
  memset(ref, kRefNotAvailable, sizeof(ref));
  ref[2] = 0;  // D of the right partition: the top macroblock's bottom block in column 1
  mv[2][0] = 12;
  mv[2][1] = -8;
  int16_t out[2] = {};
  PredMv8x16(mv, ref, 4, 0, out);
  EXPECT_EQ(12, out[0]);
  EXPECT_EQ(-8, out[1]);
}

TEST(MvPredTest, SkipAtTheTopEdgeStandsStill) {
  MbHarness h(2, 1);
  h.Start(kSliceP, "1");
  h.layer().pMbType[0] = MB_TYPE_16x16;
  for (int32_t b = 0; b < 16; ++b) {
    h.layer().pRefIndex[0][0][b] = 0;
    // The left vector is nonzero with reference 0, so a zero result can only come from the missing
    // row above, not from a left neighbour at rest.
    h.layer().pMv[0][0][b][0] = 8;
    h.layer().pMv[0][0][b][1] = 8;
  }
  h.At(1);
  SMbNeighbours n = {};
  FillMbNeighbours(&n, &h.layer());
  ASSERT_TRUE(n.iLeftAvail);
  // Starts from nonzero values so that the zeros must have been written by the call.
  int16_t mv[2] = {5, 5};
  PredPSkipMv(&h.layer(), &n, mv);
  EXPECT_EQ(0, mv[0]);
  EXPECT_EQ(0, mv[1]);
}

// Inter-layer prediction has no CABAC form here: each adaptive flag of the
// scalable header refuses a CABAC slice before any macroblock, while a
// CAVLC slice goes on to its macroblocks.
TEST(SliceLoopTest, CabacSliceAskingForInterLayerPredictionIsRefused) {
  for (int32_t flag = 0; flag < 3; ++flag) {
    for (bool cabac : {true, false}) {
      MbHarness h(2, 1);
      h.Start(kSliceP, "");
      // The picture holds macroblocks 0 and 1, so a slice starting at 2 has none to parse and the
      // empty bitstream suffices for the CAVLC case.
      h.ext().sSliceHeader.iFirstMbInSlice = 2;
      h.pps().bEntropyCodingModeFlag = cabac;
      (flag == 0 ? h.ext().bAdaptiveBaseModeFlag
                 : flag == 1 ? h.ext().bAdaptiveMotionPredFlag : h.ext().bAdaptiveResidualPredFlag) = true;
      // Cleared after the setup so that any error bit seen below was raised by WelsDecodeSlice.
      h.ctx()->iErrorCode = 0;
      const int32_t ret = WelsDecodeSlice(h.ctx(), true, nullptr);
      const bool refused = h.trace().Has("Error:WelsDecodeSlice()::::ILP flag exist, not supported with CABAC enabled!");
      if (cabac) {
        EXPECT_EQ(ERR_SLICE_CABAC_INTER_LAYER, ret) << flag;
        EXPECT_EQ(DecodeStatusBitstreamError, h.ctx()->iErrorCode & DecodeStatusBitstreamError) << flag;
        EXPECT_TRUE(refused) << flag;
      } else {
        EXPECT_EQ(0, ret) << flag;
        EXPECT_EQ(0, h.ctx()->iErrorCode) << flag;
        EXPECT_FALSE(refused) << flag;
      }
    }
  }
}

TEST(SliceLoopTest, FirstMacroblockAtThePictureSizeParsesNothing) {
  MbHarness h(2, 1);
  h.Start(kSliceI, "");
  // Address 2 is the first one outside a 2 x 1 picture; the slice ends without an error and with a
  // macroblock count of zero.
  h.ext().sSliceHeader.iFirstMbInSlice = 2;
  EXPECT_EQ(0, WelsDecodeSlice(h.ctx(), true, nullptr));
  EXPECT_EQ(0, h.layer().sLayerSlice.iMbCountInSlice);
}

}  // namespace
}  // namespace wels
