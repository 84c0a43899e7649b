#include "codec/decoder/cabac_mb.h"

#include <vector>

#include "codec/decoder/cabac_engine.h"
#include "codec/decoder/cavlc_mb.h"
#include "codec/decoder/mv_pred.h"
#include "codec/decoder/test_cabac_writer.h"
#include "codec/decoder/test_mb_layer.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

// One macroblock, the first of its slice and alone in its picture, coded by
// the bin writer on the contexts a test names; every context starts at one
// middle state, so equal contexts afterwards prove the layer read the same
// bins on the same contexts.
class CabacMb {
 public:
  CabacMb() : h_(1, 1) {
    h_.pps().bEntropyCodingModeFlag = true;
    h_.ctx()->pCabacDecEngine = &engine_;
    for (SCabacCtx& c : h_.ctx()->sCabacCtx) c = {20, 0};
    writer_ctxs_.assign(h_.ctx()->sCabacCtx, h_.ctx()->sCabacCtx + kCabacCtxCount);
  }
  void Bin(int ctx_idx, uint32_t bin) { writer_.Decision(&writer_ctxs_[ctx_idx], bin); }
  wels_test::CabacBinWriter* writer() { return &writer_; }
  MbHarness& h() { return h_; }

  // Ends the slice after the macroblock and parses it from a slice of `type`
  // at QP 30.
  int32_t Decode(int32_t type, bool* end_of_slice) {
    writer_.Terminate(1);
    bytes_ = writer_.Bytes();
    EXPECT_EQ(0, DecInitBits(&bs_, bytes_.data(), static_cast<int32_t>(bytes_.size() * 8)));
    EXPECT_EQ(0, CabacEngineFromBs(&engine_, &bs_));
    DqLayer& layer = h_.layer();
    layer.pBitStringAux = &bs_;
    h_.ext().sSliceHeader.eSliceType = type;
    h_.ctx()->eSliceType = type;
    layer.sLayerSlice.iLastMbQp = 30;
    layer.pSliceIdc[0] = 0;
    h_.At(0);
    return type == kSliceI ? WelsDecodeMbCabacISlice(h_.ctx(), nullptr, end_of_slice)
                           : WelsDecodeMbCabacPSlice(h_.ctx(), nullptr, end_of_slice);
  }
  bool SameContexts() {
    return memcmp(writer_ctxs_.data(), h_.ctx()->sCabacCtx, sizeof(h_.ctx()->sCabacCtx)) == 0;
  }

  // An Intra16x16 macroblock of prediction mode 2 (DC) without chroma or AC
  // pattern (mb_type 3), or with chroma pattern 1 (mb_type 7).
  void Intra16x16Type(bool chroma_pattern) {
    Bin(3, 1);
    writer_.Terminate(0);
    Bin(3 + 3, 0);
    Bin(3 + 4, chroma_pattern);
    if (chroma_pattern) Bin(3 + 5, 0);
    Bin(3 + 6, 1);  // prediction mode 2
    Bin(3 + 7, 0);
  }
  // A QP delta coded as its unary value k (bins on 60, 62, then 63).
  void QpDelta(uint32_t k) {
    for (uint32_t i = 0; i <= k; ++i) Bin(i == 0 ? 60 : i == 1 ? 62 : 63, i < k);
  }

 private:
  MbHarness h_;
  SCabacDecEngine engine_ = {};
  SBitStringAux bs_ = {};
  std::vector<SCabacCtx> writer_ctxs_;
  wels_test::CabacBinWriter writer_;
  std::vector<uint8_t> bytes_;
};

TEST(CabacMbLayer, FourByFourWithoutPatternKeepsTheQpAndClearsTheDelta) {
  CabacMb m;
  m.Bin(3, 0);                                    // I_NxN
  for (int i = 0; i < 16; ++i) m.Bin(68, 1);      // every mode predicted
  m.Bin(64, 0);                                   // chroma DC
  for (int ctx : {73, 74, 75, 76}) m.Bin(ctx, 0);  // no luma pattern
  m.Bin(77, 0);                                   // no chroma pattern
  m.h().layer().sLayerSlice.iLastMbQpDelta = 5;
  bool end = false;
  ASSERT_EQ(0, m.Decode(kSliceI, &end));
  EXPECT_TRUE(end);
  EXPECT_TRUE(m.SameContexts());
  EXPECT_EQ(MB_TYPE_INTRA4x4, m.h().layer().pMbType[0]);
  EXPECT_EQ(0, m.h().layer().pCbp[0]);
  EXPECT_EQ(30, m.h().layer().pLumaQp[0]);
  EXPECT_EQ(0, m.h().layer().sLayerSlice.iLastMbQpDelta);
}

TEST(CabacMbLayer, SixteenBySixteenWithoutPatternReadsItsQpDeltaAndDc) {
  CabacMb m;
  m.Intra16x16Type(false);
  m.Bin(64, 0);   // chroma DC
  m.QpDelta(1);   // +1
  m.Bin(88, 0);   // luma DC coded_block_flag, unavailable neighbours of an intra macroblock
  bool end = false;
  ASSERT_EQ(0, m.Decode(kSliceI, &end));
  EXPECT_TRUE(end);
  EXPECT_TRUE(m.SameContexts());
  EXPECT_EQ(MB_TYPE_INTRA16x16, m.h().layer().pMbType[0]);
  EXPECT_EQ(31, m.h().layer().pLumaQp[0]);
  EXPECT_EQ(1, m.h().layer().sLayerSlice.iLastMbQpDelta);
}

TEST(CabacMbLayer, QpDeltaBeyondItsRangeAndChromaTypesWithoutChromaAreRefused) {
  {
    CabacMb m;
    m.Intra16x16Type(false);
    m.Bin(64, 0);
    m.QpDelta(51);  // +26
    bool end = false;
    EXPECT_EQ(ERR_QP_DELTA, m.Decode(kSliceI, &end));
  }
  CabacMb m;
  m.h().sps().uiChromaFormatIdc = 0;
  m.Intra16x16Type(true);  // mb_type 7 names a chroma pattern
  bool end = false;
  EXPECT_EQ(ERR_MB_TYPE, m.Decode(kSliceI, &end));
}

// I_PCM as the last macroblock of an I and of a P slice: the engine restarts
// after the samples and end_of_slice follows.
TEST(CabacMbLayer, PcmEndsItsSliceAfterTheRestart) {
  std::vector<uint8_t> samples(384);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  for (int32_t type : {kSliceI, kSliceP}) {
    CabacMb m;
    if (type == kSliceP) {
      m.Bin(11, 0);  // not skipped
      m.Bin(14, 1);  // an intra type follows
      m.Bin(17, 1);  // not I_NxN
    } else {
      m.Bin(3, 1);
    }
    m.writer()->Terminate(1);  // I_PCM
    m.writer()->PcmBytes(samples);
    bool end = false;
    ASSERT_EQ(0, m.Decode(type, &end)) << type;
    EXPECT_TRUE(end);
    EXPECT_TRUE(m.SameContexts());
    EXPECT_EQ(MB_TYPE_INTRA_PCM, m.h().layer().pMbType[0]);
    const PPicture pic = m.h().pic();
    EXPECT_EQ(samples[0], pic->pPlane[0][0]);
    EXPECT_EQ(samples[255], pic->pPlane[0][15 * pic->iStride[0] + 15]);
    EXPECT_EQ(samples[383], pic->pPlane[2][7 * pic->iStride[1] + 7]);
    EXPECT_TRUE(m.h().trace().Has(type == kSliceI ? "Debug:I_PCM mode exists in I slice!"
                                                  : "Debug:I_PCM mode exists in P slice!"));
  }
}

// A skipped macroblock predicts from reference 0: an incomplete one marks
// the macroblock as predicted from concealed samples.
TEST(CabacMbLayer, SkipOnAnIncompleteReferenceIsMarked) {
  for (bool complete : {true, false}) {
    CabacMb m;
    Picture ref = {};
    ref.bComplete = complete;
    m.h().ctx()->pRefList[0][0] = &ref;
    m.h().ctx()->bCurMbRefConcealed = false;
    m.Bin(11, 1);
    bool end = false;
    ASSERT_EQ(0, m.Decode(kSliceP, &end));
    EXPECT_TRUE(end);
    EXPECT_TRUE(m.SameContexts());
    EXPECT_EQ(MB_TYPE_SKIP, m.h().layer().pMbType[0]);
    EXPECT_EQ(!complete, m.h().ctx()->bCurMbRefConcealed) << complete;
  }
}

// A scalable slice whose motion is by default predicted from its base layer
// is refused at its first inter macroblock, as under CAVLC: read as spatial
// predictions, its vectors would be wrong.
TEST(CabacMbLayer, DefaultMotionPredictionFromTheBaseLayerIsRefused) {
  CabacMb m;
  Picture ref = {};
  ref.bComplete = true;
  m.h().ctx()->pRefList[0][0] = &ref;
  m.h().ext().bDefaultMotionPredFlag = true;
  m.Bin(11, 0);  // not skipped
  m.Bin(14, 0);  // P_L0_16x16: 0 0 0
  m.Bin(15, 0);
  m.Bin(16, 0);
  bool end = false;
  EXPECT_EQ(ERR_INTER_LAYER_PRED, m.Decode(kSliceP, &end));
  EXPECT_TRUE(m.h().trace().Has("Warning:inter parse: iMotionPredFlag = 1 not supported. "));
}

// P_8x8 with one reference: the transform-size flag is read only when no
// sub-macroblock is split below 8x8.
TEST(CabacMbLayer, EightByEightWithASmallerPartReadsNoTransformFlag) {
  for (bool split : {false, true}) {
    CabacMb m;
    m.h().pps().bTransform8x8ModeFlag = true;
    Picture ref = {};
    ref.bComplete = true;
    m.h().ctx()->pRefList[0][0] = &ref;
    m.Bin(11, 0);  // not skipped
    m.Bin(14, 0);  // P_8x8: 0 0 1
    m.Bin(15, 0);
    m.Bin(16, 1);
    if (split) {
      m.Bin(21, 0);  // P_L0_8x4: 0 0
      m.Bin(22, 0);
    } else {
      m.Bin(21, 1);  // P_L0_8x8
    }
    for (int sub = 1; sub < 4; ++sub) m.Bin(21, 1);
    for (int part = 0; part < (split ? 5 : 4); ++part) {
      m.Bin(40, 0);  // zero vector differences
      m.Bin(47, 0);
    }
    m.Bin(73, 1);  // luma pattern: the first 8x8 block only
    m.Bin(73, 0);
    m.Bin(73, 0);
    m.Bin(76, 0);
    m.Bin(77, 0);  // no chroma pattern
    if (!split) m.Bin(399, 0);
    m.QpDelta(0);
    for (int block = 0; block < 4; ++block) m.Bin(93, 0);  // inter luma 4x4 blocks not coded
    bool end = false;
    ASSERT_EQ(0, m.Decode(kSliceP, &end)) << split;
    EXPECT_TRUE(end) << split;
    EXPECT_TRUE(m.SameContexts()) << split;
    EXPECT_EQ(MB_TYPE_8x8, m.h().layer().pMbType[0]);
    EXPECT_EQ(1, m.h().layer().pCbp[0]);
    EXPECT_FALSE(m.h().layer().pTransformSize8x8Flag[0]);
  }
}

}  // namespace
}  // namespace wels
