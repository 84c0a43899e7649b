// Slice headers filled for a picture and written in both forms: the plain
// form read back by ffmpeg's trace_headers behind our own parameter sets,
// the scalable extension form bit by bit.

#include "codec/encoder/slice_header.h"

#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codec/decoder/test_bits.h"
#include "codec/encoder/dq_layer.h"
#include "codec/encoder/encoder_context.h"
#include "codec/encoder/param_set_test_support.h"
#include "codec/encoder/param_sets.h"
#include "codec/encoder/param_svc.h"
#include "codec/encoder/param_test_support.h"
#include "codec/encoder/paraset_strategy.h"
#include "codec/encoder/picture.h"
#include "codec/encoder/slice.h"

namespace wels {
namespace {

using wels_test::Field;
using wels_test::TraceSection;

constexpr int32_t kP = 0;
constexpr int32_t kI = 2;

// One 176x144 layer with four reference frames, its SPS, subset SPS and PPS,
// and a slice of its current picture.
class SliceHeaderTest : public ::testing::Test {
 protected:
  // The checks in the body use EXPECT, because a failed ASSERT returns from its function and does
  // not compile in a constructor.
  SliceHeaderTest() : strategy_(CreateParametersetStrategy(CONSTANT_ID, false, 1)) {
    memset(&param_, 0, sizeof(param_));
    memset(&context_, 0, sizeof(context_));
    memset(&layer_, 0, sizeof(layer_));
    memset(&slice_, 0, sizeof(slice_));
    memset(&picture_, 0, sizeof(picture_));
    SSpatialLayerConfig& config = param_.sSpatialLayers[0];
    config.iVideoWidth = 176;
    config.iVideoHeight = 144;
    config.fFrameRate = 30.0f;
    config.uiProfileIdc = 66;
    SSpatialLayerInternal& internal = param_.sLayerInternals[0];
    internal.fInputFrameRate = internal.fOutputFrameRate = 30.0f;
    internal.iActualWidth = 176;
    internal.iActualHeight = 144;
    EXPECT_EQ(0, InitSeqParamSet(&sps_, &config, &internal, 4, 0, true, 1, false));
    EXPECT_EQ(0, InitSubsetSeqParamSet(&subset_, &config, &internal, 4, 0, true, 2));
    // Has to follow the memset of context_, which would wipe it. log_ is ready by now, as members
    // are constructed before the body runs.
    context_.sLogCtx = *log_.context();
    context_.pEncPic = &picture_;
    // Equals the initial QP of the PPS from SetPps, so a test that leaves it alone gets
    // slice_qp_delta 0.
    context_.iGlobalQp = 26;
    SWelsSliceHeader& header = Header();
    // The header points into the fixture, so a test can change sps_, subset_ or pps_ in place and
    // the next write sees it.
    header.pSps = &sps_;
    header.pSubsetSps = &subset_;
    // An end entry in first place: WriteRefPicListModification would take the zeroed entries for
    // idc 0 and write them up to the end of the array.
    header.sRefReordering.SReorderingSyntax[0].uiReorderingOfPicNumsIdc = 3;
    SetPps(false);
    StartIdr();
  }

  SWelsSliceHeader& Header() { return slice_.sSliceHeaderExt.sSliceHeader; }

  // Builds the PPS anew from zero, so it can be called again in mid-test to switch the entropy
  // coder. Its id is 0, which the hand-made headers write as Ue(0).
  void SetPps(bool cabac) {
    const uint32_t sps_id = 0;
    memset(&pps_, 0, sizeof(pps_));
    EXPECT_EQ(0, InitPicParamSet(&pps_, &sps_id, &sps_id, 0, true, false, cabac, false, 0));
    Header().pPps = &pps_;
  }

  // Leaves frame number and order count alone. They are 0 because the constructor cleared them; a
  // call after StartNonIdr would keep 3 and 6.
  void StartIdr() {
    context_.eSliceType = kI;
    layer_.iLayerNalType = 5;
    layer_.uiNalRefIdc = 3;
  }
  // Frame number 3 and order count 6 differ from each other and from 0, so a swapped or missing
  // field shows in the trace. Type 1 makes IsIdrPicture false.
  void StartNonIdr(int32_t slice_type, uint8_t nal_ref_idc) {
    context_.eSliceType = slice_type;
    layer_.iLayerNalType = 1;
    layer_.uiNalRefIdc = nal_ref_idc;
    param_.sLayerInternals[0].iFrameNum = 3;
    picture_.iPoc = 6;
  }

  // The header as InitSliceHeader fills it and the plain form writes it,
  // with its trailing bits.
  std::vector<uint8_t> WriteAvc() {
    // The header is filled anew at each call, so a changed context or layer value reaches the
    // bits. What InitSliceHeader does not set, such as iFirstMbInSlice or uiRefCount, stays as the
    // test left it.
    InitSliceHeader(&context_, &layer_, &slice_, &param_);
    return wels_test::Rbsp([&](SBsWriter* bs) {
      kSliceHeaderWriters[0](&context_, bs, &layer_, &slice_, strategy_.get());
      // Taken before the trailing bits, so written_bits_ is the length of the header alone.
      written_bits_ = BsGetBitsPos(bs);
      BsRbspTrailingBits(bs);
    });
  }

  // The plain form as trace_headers reads it behind the SPS and PPS.
  TraceSection Traced() {
    const std::vector<uint8_t> header = WriteAvc();
    // No id is shifted, so the SPS goes out under id 0, the one the PPS names.
    const int32_t deltas[kIdDeltaCount] = {};
    wels_test::AnnexBStream stream;
    EXPECT_TRUE(stream.Add(7, wels_test::Rbsp([&](SBsWriter* bs) { WriteSeqParamSetRbsp(&sps_, bs, deltas); })));
    EXPECT_TRUE(
        stream.Add(8, wels_test::Rbsp([&](SBsWriter* bs) { WritePicParamSetRbsp(&pps_, bs, strategy_.get()); })));
    // ffmpeg hands on nothing before a first IDR picture.
    const bool idr = layer_.iLayerNalType == 5;
    if (!idr) {
      using wels_test::Ue;
      using wels_test::U;
      const std::string unfiltered_idr =
          Ue(0) + Ue(2) + Ue(0) + U(15, 0) + Ue(0) + U(16, 0) + U(2, 0) + wels_test::Se(0) + Ue(1) + "1";
      EXPECT_TRUE(stream.Add(5, wels_test::Bits(unfiltered_idr)));
    }
    EXPECT_TRUE(stream.Add(layer_.iLayerNalType, header, layer_.uiNalRefIdc));
    const std::vector<TraceSection> sections = stream.Trace("Slice Header");
    // The lead-in picture comes first, so the last section is the header under test. A failed
    // EXPECT does not stop the function, hence the check for an empty list before back().
    EXPECT_EQ(idr ? 1u : 2u, sections.size());
    return sections.empty() ? TraceSection() : sections.back();
  }

  SWelsSvcCodingParam param_;
  sWelsEncCtx context_;
  SDqLayer layer_;
  SSlice slice_;
  SPicture picture_;
  SeqParamSet sps_;
  SubsetSeqParamSet subset_;
  PicParamSet pps_;
  std::unique_ptr<IWelsParametersetStrategy> strategy_;
  wels_test::LogRecorder log_;
  int32_t written_bits_ = 0;
};

TEST_F(SliceHeaderTest, IdrValuesInTraceHeaders) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  // 176 pixels are 11 macroblocks, so macroblock 33 starts the fourth row.
  Header().iFirstMbInSlice = 33;
  param_.sLayerInternals[0].uiIdrPicId = 5;
  layer_.iLoopFilterAlphaC0Offset = -4;  // the parameter -2, stored twice
  layer_.iLoopFilterBetaOffset = 6;
  Header().sRefMarking.bLongTermRefFlag = 1;
  const TraceSection trace = Traced();
  // The header keeps the doubled value; the writer halves it, -4 to -2 here and 6 to 3 for beta.
  EXPECT_EQ(-4, Header().iSliceAlphaC0Offset);
  EXPECT_EQ(33, Field(trace, "first_mb_in_slice"));
  EXPECT_EQ(2, Field(trace, "slice_type"));
  EXPECT_EQ(0, Field(trace, "frame_num"));
  EXPECT_EQ(5, Field(trace, "idr_pic_id"));
  EXPECT_EQ(0, Field(trace, "pic_order_cnt_lsb"));
  EXPECT_EQ(0, Field(trace, "no_output_of_prior_pics_flag"));
  EXPECT_EQ(1, Field(trace, "long_term_reference_flag"));
  EXPECT_EQ(0, Field(trace, "slice_qp_delta"));
  EXPECT_EQ(0, Field(trace, "disable_deblocking_filter_idc"));
  EXPECT_EQ(-2, Field(trace, "slice_alpha_c0_offset_div2"));
  EXPECT_EQ(3, Field(trace, "slice_beta_offset_div2"));
  EXPECT_TRUE(log_.lines().empty()) << log_.Dump();
}

// Compares lengths alone and so runs without ffmpeg: only slice_qp_delta changes between the
// calls, and its code length gives the value away.
TEST_F(SliceHeaderTest, QpDeltaAndItsRange) {
  // slice_qp_delta 0 is the single bit 1, two bits fewer than -1.
  WriteAvc();
  const int32_t bits_at_26 = written_bits_;
  context_.iGlobalQp = 25;
  WriteAvc();
  EXPECT_EQ(bits_at_26 + 2, written_bits_);
  EXPECT_TRUE(log_.lines().empty()) << log_.Dump();

  // QP 52 is out of range and still written: se(26) takes 11 bits.
  context_.iGlobalQp = 52;
  WriteAvc();
  EXPECT_EQ(26, Header().iSliceQpDelta);
  // se(26) has code number 2 * 26 - 1 = 51. The 52 behind it takes six bits and five leading
  // zeros, 11 in all, ten more than the single bit of 0.
  EXPECT_EQ(bits_at_26 + 10, written_bits_);
  EXPECT_TRUE(log_.Has(WELS_LOG_ERROR,
                       "pEncCtx->iGlobalQp = 52, pCurSliceHeader->iSliceQpDelta = 26, slice_qp_delta must be in range "
                       "[-26, 25]\n"))
      << log_.Dump();
}

TEST_F(SliceHeaderTest, DeblockingIdcOfThePlainForm) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  layer_.iLoopFilterAlphaC0Offset = 4;
  layer_.iLoopFilterBetaOffset = 4;
  // Field gives -1 for a field the header lacks, which is what idc 1 must lead to. In the other
  // rows the stored offsets of 4 come out as 2.
  const struct {
    int32_t stored, written;
    bool offsets;
  } cases[] = {{0, 0, true}, {1, 1, false}, {2, 2, true}, {3, 0, true}, {4, 0, true}, {5, 2, true}, {6, 0, true}};
  for (const auto& c : cases) {
    layer_.iLoopFilterDisableIdc = c.stored;
    const TraceSection trace = Traced();
    EXPECT_EQ(c.written, Field(trace, "disable_deblocking_filter_idc")) << c.stored;
    EXPECT_EQ(c.offsets ? 2 : -1, Field(trace, "slice_alpha_c0_offset_div2")) << c.stored;
    EXPECT_EQ(c.offsets ? 2 : -1, Field(trace, "slice_beta_offset_div2")) << c.stored;
  }
}

TEST_F(SliceHeaderTest, ReferenceCountOverride) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  StartNonIdr(kP, 2);
  // The requests lie around the SPS's 4 reference frames: 1 and 3 are below and get signalled, 0
  // asks for nothing, 4 and 5 are not below. A minus1 of -1 means the field is absent, and the
  // header's count is then 1.
  const struct {
    uint8_t requested;
    int64_t flag, minus1;
  } cases[] = {{0, 0, -1}, {1, 1, 0}, {3, 1, 2}, {4, 0, -1}, {5, 0, -1}};
  for (const auto& c : cases) {
    Header().uiRefCount = c.requested;
    const TraceSection trace = Traced();
    EXPECT_EQ(c.flag, Field(trace, "num_ref_idx_active_override_flag")) << int(c.requested);
    EXPECT_EQ(c.minus1, Field(trace, "num_ref_idx_l0_active_minus1")) << int(c.requested);
    EXPECT_EQ(c.minus1 < 0 ? 1 : c.minus1 + 1, Header().uiNumRefIdxL0Active);
  }
}

TEST_F(SliceHeaderTest, NonIdrPicturesCarryFrameNumberOrderCountAndReferenceSyntax) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  // An I picture of a non-IDR layer: no idr_pic_id, no modification bit.
  StartNonIdr(kI, 3);
  TraceSection trace = Traced();
  EXPECT_EQ(3, Field(trace, "frame_num"));
  EXPECT_EQ(6, Field(trace, "pic_order_cnt_lsb"));
  EXPECT_EQ(-1, Field(trace, "idr_pic_id"));
  EXPECT_EQ(-1, Field(trace, "ref_pic_list_modification_flag_l0"));
  EXPECT_EQ(0, Field(trace, "adaptive_ref_pic_marking_mode_flag"));

  // A P picture: the modification list and the marking operations, each
  // ending its list.
  StartNonIdr(kP, 2);
  auto& reorder = Header().sRefReordering.SReorderingSyntax;
  // An entry holds the difference, the long-term number and the idc: {4, 0, 0} is idc 0 with
  // difference 4, {0, 1, 2} is idc 2 with long-term number 1. Idc 3 stops the writer, so the
  // difference 7 behind it must not turn up.
  reorder[0] = {4, 0, 0};
  reorder[1] = {0, 1, 2};
  reorder[2] = {0, 0, 3};
  reorder[3] = {7, 0, 0};  // after the end: not written
  SWelsRefPicMarking& marking = Header().sRefMarking;
  marking.bAdaptiveRefPicMarkingModeFlag = 1;
  // The operation comes first, the picture difference second, the long-term frame index fourth and
  // its maximum last. Differences 3 and 2 are written as 2 and 1, the maximum 1 as 2, and the
  // closing 0 is written too.
  marking.SMmcoRef[0] = {1, 3, 0, 0, 0};
  marking.SMmcoRef[1] = {3, 2, 0, 1, 0};
  marking.SMmcoRef[2] = {4, 0, 0, 0, 1};
  marking.SMmcoRef[3] = {0, 0, 0, 0, 0};
  trace = Traced();
  // The fields from the modification flag to slice_qp_delta, in order.
  std::vector<std::pair<std::string, int64_t>> reference_syntax;
  // The idc and the operation occur several times, so a lookup by name could not check their order
  // and number; the whole run of fields is compared instead.
  bool inside = false;
  for (const auto& field : trace) {
    if (field.first == "ref_pic_list_modification_flag_l0") inside = true;
    if (field.first == "slice_qp_delta") break;
    if (inside) reference_syntax.push_back(field);
  }
  const std::vector<std::pair<std::string, int64_t>> expected = {
      {"ref_pic_list_modification_flag_l0", 1},
      {"modification_of_pic_nums_idc", 0},
      {"abs_diff_pic_num_minus1", 4},
      {"modification_of_pic_nums_idc", 2},
      {"long_term_pic_num", 1},
      {"modification_of_pic_nums_idc", 3},
      {"adaptive_ref_pic_marking_mode_flag", 1},
      {"memory_management_control_operation", 1},
      {"difference_of_pic_nums_minus1", 2},
      {"memory_management_control_operation", 3},
      {"difference_of_pic_nums_minus1", 1},
      {"long_term_frame_idx", 1},
      {"memory_management_control_operation", 4},
      {"max_long_term_frame_idx_plus1", 2},
      {"memory_management_control_operation", 0},
  };
  EXPECT_EQ(expected, reference_syntax);

  // A non-reference picture writes no marking.
  StartNonIdr(kP, 0);
  // The adaptive flag and its operations are still set from above, so it is nal_ref_idc 0 alone
  // that keeps them out.
  EXPECT_EQ(-1, Field(Traced(), "adaptive_ref_pic_marking_mode_flag"));
}

TEST_F(SliceHeaderTest, BitMarksAndCabacInitIdc) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  StartNonIdr(kP, 2);
  SetPps(true);
  Header().iCabacInitIdc = 2;
  // No length can be -1, so a header that records nothing is told from one that does.
  slice_.iHeaderBits = -1;
  // The header starts after bits already in the writer.
  std::vector<uint8_t> buffer(64);
  SBsWriter bs;
  InitBits(&bs, buffer.data(), static_cast<int32_t>(buffer.size()));
  // Five bits in front make a position differ from a length: the marking starts at bit 46 of the
  // writer but 41 bits into the header.
  BsWriteBits(&bs, 5, 0);
  InitSliceHeader(&context_, &layer_, &slice_, &param_);
  WriteSliceHeaderAvc(&context_, &bs, &layer_, &slice_, strategy_.get());
  EXPECT_EQ(5, slice_.iHeaderStartBit);
  EXPECT_EQ(BsGetBitsPos(&bs) - 5, slice_.iHeaderBits);
  // ue 0, ue 0, ue 0, u(15) 3, u(16) 6, override 0, modification 1 and ue 3:
  // marking, cabac_init_idc, slice_qp_delta and the deblocking follow.
  EXPECT_EQ(3 + 15 + 16 + 1 + 1 + 5, slice_.iHeaderBitsBeforeMarking);
  EXPECT_EQ(2, Field(Traced(), "cabac_init_idc"));

  // Under CAVLC the whole length is not recorded here.
  SetPps(false);
  slice_.iHeaderBits = -1;
  WriteAvc();
  EXPECT_EQ(-1, slice_.iHeaderBits);
}

TEST_F(SliceHeaderTest, ScalableExtensionFormBitByBit) {
  using wels_test::Bits;
  using wels_test::Se;
  using wels_test::U;
  using wels_test::Ue;
  // The flag makes InitSliceHeader take the reference frames from the subset SPS, and dependency
  // id 1 makes it read sLayerInternals[1]. Frame number 0 in entry 0 would betray a mix-up.
  slice_.bSliceHeaderExtFlag = true;
  context_.uiDependencyId = 1;
  param_.sLayerInternals[1].iFrameNum = 2;
  picture_.iPoc = 4;
  context_.eSliceType = kP;
  // Type 20 without bIdrFlag is no IDR picture, so the expected start has no idr_pic_id but does
  // have the modification list.
  layer_.iLayerNalType = 20;
  layer_.uiNalRefIdc = 2;
  layer_.iLoopFilterDisableIdc = 4;  // written unmapped
  layer_.iLoopFilterAlphaC0Offset = -2;
  // Ones beforehand, so that the zeros found after the first write come from InitSliceHeader.
  memset(slice_.sSliceHeaderExt.uiInterLayerFlags, 1, 7);
  const auto write = [&] {
    InitSliceHeader(&context_, &layer_, &slice_, &param_);
    return wels_test::Rbsp([&](SBsWriter* bs) {
      kSliceHeaderWriters[1](&context_, bs, &layer_, &slice_, strategy_.get());
      BsRbspTrailingBits(bs);
    });
  };
  // In order: first macroblock, P, PPS id, frame number 2, order count 4, no override,
  // modification flag, end idc and no adaptive marking.
  const std::string start = Ue(0) + Ue(0) + Ue(0) + U(15, 2) + U(16, 4) + U(1, 0) + U(1, 1) + Ue(3) + U(1, 0);
  const std::string deblocking = Ue(4) + Se(-1) + Se(0);
  // The subset SPS restricts the header: no base-picture flag, no scan range.
  ASSERT_TRUE(subset_.bSliceHeaderRestrictionFlag);
  const std::string trailing = "1";
  EXPECT_EQ(Bits(start + Se(0) + deblocking + trailing), write());
  for (uint8_t flag : slice_.sSliceHeaderExt.uiInterLayerFlags) EXPECT_EQ(0, flag);

  subset_.bSliceHeaderRestrictionFlag = false;
  // The base-picture bit stands between the marking and the QP delta, and the scan range 0 to 15
  // ends the header.
  EXPECT_EQ(Bits(start + U(1, 0) + Se(0) + deblocking + U(4, 0) + U(4, 15) + trailing), write());

  // An IDR slice of the extension: its IDR flag, idr_pic_id and the two
  // marking flags, no modification.
  layer_.sNalHeader.bIdrFlag = true;
  context_.eSliceType = kI;
  param_.sLayerInternals[1].uiIdrPicId = 1;
  EXPECT_EQ(Bits(Ue(0) + Ue(2) + Ue(0) + U(15, 2) + Ue(1) + U(16, 4) + U(2, 0) + U(1, 0) + Se(0) + deblocking +
                 U(4, 0) + U(4, 15) + trailing),
            write());
}

TEST_F(SliceHeaderTest, InterLayerFlagsOfTheBaseLayer) {
  uint8_t* flags = slice_.sSliceHeaderExt.uiInterLayerFlags;
  // Filled with ones before each run, so the flags a form leaves alone are checked as well as
  // those it clears.
  memset(flags, 1, 7);
  InitSliceHeader(&context_, &layer_, &slice_, &param_);  // plain form: all but the first
  EXPECT_EQ(1, flags[0]);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(0, flags[i]);
  memset(flags, 1, 7);
  slice_.bSliceHeaderExtFlag = true;  // extension form of layer 0: only the first
  InitSliceHeader(&context_, &layer_, &slice_, &param_);
  EXPECT_EQ(0, flags[0]);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(1, flags[i]);
}

}  // namespace
}  // namespace wels
