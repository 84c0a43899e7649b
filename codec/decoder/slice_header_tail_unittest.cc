/*
 * Checks slice header parsing in two ways: against ffmpeg's trace of whole x264 streams, and
 * against crafted slices whose bits are spelled out field by field. In the stream tests each NAL
 * unit goes through a TestDecoder, and the header left in the unit list is compared with the
 * traced section of the same index. The crafted tests share a fixture that first feeds a real SPS
 * and PPS, then builds slices around one value at a time and looks at whether the list kept them
 * and what was logged.
 */
#include "codec/decoder/slice_header_tail.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include "codec/decoder/nal_parsing.h"
#include "codec/decoder/test_bits.h"
#include "codec/decoder/test_decoder.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::Bits;
using wels_test::Se;
using wels_test::TestDecoder;
using wels_test::U;
using wels_test::Ue;
using wels_test::X264Stream;

// The subscripts of a trace field name: "chroma_weight_l0[3][1]" gives
// base "chroma_weight_l0" and {3, 1}.
std::string BaseName(const std::string& name, std::vector<int>* subscripts) {
  // A name without a bracket leaves open at npos: the loop does not run and substr(0, npos)
  // returns the whole name.
  const size_t open = name.find('[');
  for (size_t p = open; p != std::string::npos; p = name.find('[', p + 1)) {
    subscripts->push_back(atoi(name.c_str() + p + 1));
  }
  return name.substr(0, open);
}

// Checks every field ffmpeg traced for one slice header against the record
// the parser made of it; the names it does not know fail the test.
void ExpectSliceEquals(const X264Stream::Section& traced, const SSliceHeader& h, int slice) {
  // Positions in the modification list and the marking list. The trace is in bitstream order, so
  // they move on after the last field of an entry, and the fields of one entry read the same
  // record.
  size_t reorder = 0, mmco = 0;
  int checked = 0;
  for (const auto& field : traced) {
    std::vector<int> sub;
    const std::string name = BaseName(field.first, &sub);
    const int64_t v = field.second;
    const auto& weights = h.sPredWeightTable.sPredList[0];
    const auto& op = h.sRefMarking.sMmcoRef[mmco < kMaxMmcoCount ? mmco : 0];
    // Starting from v lets the branches that make their own checks, such as the weight flags, pass
    // the common comparison at the end.
    int64_t got = v;
    if (name == "first_mb_in_slice") {
      got = h.iFirstMbInSlice;
    } else if (name == "slice_type") {
      // slice_type 5 to 9 repeats 0 to 4 with the promise that the whole picture has that type.
      // The record holds the lower value, so a traced 5 is compared with 0 + 5.
      got = h.eSliceType + (v > 4 ? 5 : 0);
    } else if (name == "pic_parameter_set_id") {
      got = h.iPpsId;
    } else if (name == "frame_num") {
      got = h.iFrameNum;
    } else if (name == "idr_pic_id") {
      got = h.uiIdrPicId;
    } else if (name == "pic_order_cnt_lsb") {
      got = h.iPicOrderCntLsb;
    } else if (name == "num_ref_idx_active_override_flag") {
      got = h.bNumRefIdxActiveOverrideFlag;
    } else if (name == "num_ref_idx_l0_active_minus1") {
      got = h.uiRefCount[0] - 1;
    } else if (name == "ref_pic_list_modification_flag_l0") {
      got = h.pRefPicListReordering.bRefPicListReorderingFlag[0];
    } else if (name == "modification_of_pic_nums_idc") {
      // The end mark after sixteen modifications has no entry of its own.
      got = reorder < kMaxRefPicCount ? h.pRefPicListReordering.sReorderingSyn[0][reorder].uiReorderingOfPicNumsIdc
                                      : 3;
      // An end mark has no value field after it, so it moves on here; the other codes leave that
      // to their value. For idc 0, a difference and idc 3, entry 0 serves the first two fields and
      // entry 1 the mark.
      if (v == 3) ++reorder;
    } else if (name == "abs_diff_pic_num_minus1") {
      got = h.pRefPicListReordering.sReorderingSyn[0][reorder++].uiAbsDiffPicNumMinus1;
    } else if (name == "long_term_pic_num" && mmco == 0 && !h.sRefMarking.bAdaptiveRefPicMarkingModeFlag) {
      got = h.pRefPicListReordering.sReorderingSyn[0][reorder++].uiLongTermPicNum;
    } else if (name == "luma_log2_weight_denom") {
      got = h.sPredWeightTable.uiLumaLog2WeightDenom;
    } else if (name == "chroma_log2_weight_denom") {
      got = h.sPredWeightTable.uiChromaLog2WeightDenom;
    } else if (name == "luma_weight_l0_flag") {
      // A reference without weights holds the defaults.
      if (v == 0) {
        EXPECT_EQ(weights.iLumaWeight[sub[0]], 1 << h.sPredWeightTable.uiLumaLog2WeightDenom) << slice;
        EXPECT_EQ(weights.iLumaOffset[sub[0]], 0) << slice;
      }
    } else if (name == "chroma_weight_l0_flag") {
      if (v == 0) EXPECT_EQ(weights.iChromaWeight[sub[0]][1], 1 << h.sPredWeightTable.uiChromaLog2WeightDenom);
    } else if (name == "luma_weight_l0") {
      got = weights.iLumaWeight[sub[0]];
    } else if (name == "luma_offset_l0") {
      got = weights.iLumaOffset[sub[0]];
    } else if (name == "chroma_weight_l0") {
      got = weights.iChromaWeight[sub[0]][sub[1]];
    } else if (name == "chroma_offset_l0") {
      got = weights.iChromaOffset[sub[0]][sub[1]];
    } else if (name == "no_output_of_prior_pics_flag") {
      got = h.sRefMarking.bNoOutputOfPriorPicsFlag;
    } else if (name == "long_term_reference_flag") {
      got = h.sRefMarking.bLongTermRefFlag;
    } else if (name == "adaptive_ref_pic_marking_mode_flag") {
      got = h.sRefMarking.bAdaptiveRefPicMarkingModeFlag;
    } else if (name == "memory_management_control_operation") {
      got = op.uiMmcoType;
      // Operations 1, 2, 3, 4 and 6 have operands and move on after their last one. The end mark 0
      // and operation 5 have none, so the entry is finished here.
      if (v != 1 && v != 2 && v != 3 && v != 4 && v != 6) ++mmco;
    } else if (name == "difference_of_pic_nums_minus1") {
      got = op.iDiffOfPicNum - 1;
      // Operation 3 carries a long_term_frame_idx after the difference, so only operation 1 is
      // complete at this point.
      if (op.uiMmcoType == 1) ++mmco;
    } else if (name == "long_term_pic_num") {
      got = op.uiLongTermPicNum;
      ++mmco;
    } else if (name == "long_term_frame_idx") {
      got = op.iLongTermFrameIdx;
      ++mmco;
    } else if (name == "max_long_term_frame_idx_plus1") {
      // Stored one lower than coded, so a coded 0, which allows no long-term frames, is held as
      // -1.
      got = op.iMaxLongTermFrameIdx + 1;
      ++mmco;
    } else if (name == "cabac_init_idc") {
      got = h.iCabacInitIdc;
    } else if (name == "slice_qp_delta") {
      got = h.iSliceQpDelta;
    } else if (name == "disable_deblocking_filter_idc") {
      got = h.uiDisableDeblockingFilterIdc;
    } else if (name == "slice_alpha_c0_offset_div2") {
      // The record holds the offset doubled: -3 in the stream is -6 here, and the division is
      // exact.
      got = h.iSliceAlphaC0Offset / 2;
    } else if (name == "slice_beta_offset_div2") {
      got = h.iSliceBetaOffset / 2;
    } else if (name == "forbidden_zero_bit" || name == "nal_ref_idc" || name == "nal_unit_type" ||
               name == "cabac_alignment_one_bit") {
      // These belong to the NAL unit header or to the padding before CABAC data, not to the
      // record, and do not count as checked.
      continue;
    } else {
      ADD_FAILURE() << "slice " << slice << ": field not checked: " << field.first;
      continue;
    }
    EXPECT_EQ(got, v) << "slice " << slice << " " << field.first;
    ++checked;
  }
  EXPECT_GT(checked, 5) << slice;
}

// Every slice header of an x264 stream, fed NAL unit by NAL unit, equals
// ffmpeg's trace of it.
void ExpectStreamSlicesEqualTrace(const std::string& options, const std::string& size, int frames) {
  X264Stream stream(options, size, frames);
  ASSERT_TRUE(stream.ok()) << options;
  stream.Split();
  const std::vector<X264Stream::Section> traced = stream.TraceSections("Slice Header");
  TestDecoder decoder;
  size_t slice = 0;
  for (const wels_test::Nal& nal : stream.nals()) {
    uint8_t* payload = decoder.Feed(nal.Unit());
    if (nal.type != 1 && nal.type != 5) continue;
    ASSERT_NE(payload, nullptr) << options << " slice " << slice << ": " << decoder.trace().Last();
    const NalUnitList* list = decoder.list();
    // The unit handed out last is the slice just fed. h refers into the list, so the comparison
    // comes before TakeAccessUnit.
    const SSliceHeader& h = list->ppUnits[list->uiHandedOut - 1]->sSliceHeaderExt.sSliceHeader;
    ASSERT_LT(slice, traced.size());
    ExpectSliceEquals(traced[slice], h, static_cast<int>(slice));
    ++slice;
    decoder.TakeAccessUnit();
  }
  // The assertion in the loop catches more slices than traced sections, this one fewer.
  EXPECT_EQ(slice, traced.size()) << options;
}

TEST(SliceHeaderTest, X264SliceHeadersEqualTheirTrace) {
  if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // Weighted fades with duplicate references, deblocking offsets, CAVLC.
  ExpectStreamSlicesEqualTrace("--bframes 0 --ref 2 --weightp 2 --deblock -3:2 --no-cabac --slices 2", "96x64",
                               12);
  // CABAC with list modifications and many references.
  ExpectStreamSlicesEqualTrace("--bframes 0 --ref 4 --weightp 1 --keyint 8 --qp 30", "64x48", 20);
  // frame_num wraps with 16 references and a long key interval.
  ExpectStreamSlicesEqualTrace("--bframes 0 --ref 16 --keyint 600 --no-cabac", "32x32", 70);
}

// A slice of a P picture after the SPS and PPS of the test stream, the
// fields after the leading ones given as bits.
class CraftedSliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!wels_test::HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
    X264Stream stream("--bframes 0 --ref 2 --no-cabac --weightp 0", "32x32", 1);
    ASSERT_TRUE(stream.ok());
    stream.Split();
    // The SPS goes in before the PPS that refers to it, and both before any slice.
    decoder_.Feed(stream.First(7)->Unit());
    pps_unit_ = stream.First(8)->Unit();
    decoder_.Feed(pps_unit_);
    // Pointers into the decoder's own store, not copies: tests change the PPS through them to
    // reach cases the stream does not have. Index 0 fits the PPS id 0 that Parse writes.
    sps_ = &decoder_.ctx()->sParamSets.sSpsStore[0];
    pps_ = &decoder_.ctx()->sParamSets.sPpsStore[0];
  }
  // A non-IDR reference P slice: first_mb 0, type 5, PPS 0, frame_num 1,
  // POC lsb; then tail. The parser's result.
  int32_t Parse(const std::string& tail) {
    // The widths of frame_num and the POC lsb come from the SPS in use, so the tail starts at the
    // right bit whatever x264 chose.
    std::string bits = Ue(0) + Ue(5) + Ue(0) + U(sps_->uiLog2MaxFrameNum, 1);
    if (sps_->uiPocType == 0) bits += U(sps_->iLog2MaxPocLsb, 2);
    bits += tail + "1";
    std::vector<uint8_t> unit = Bits(bits);
    // 0x41 is the NAL header byte 0 10 00001: nal_ref_idc 2, so the marking fields are present,
    // and nal_unit_type 1, a non-IDR slice.
    unit.insert(unit.begin(), 0x41);
    // units_ keeps the bytes of each unit for the fixture's life. Growth of the outer vector moves
    // the inner ones, so their buffers stay where they are.
    units_.push_back(unit);
    decoder_.Feed(units_.back());
    decoder_.TakeAccessUnit();
    const NalUnitList* list = decoder_.list();
    header_ = list->uiHandedOut > 0 ? &list->ppUnits[list->uiHandedOut - 1]->sSliceHeaderExt.sSliceHeader : nullptr;
    return decoder_.ctx()->iErrorCode;
  }
  // A non-IDR reference slice of these leading fields and the rest of a P
  // slice without modifications; whether the list kept it.
  bool ParseLeading(uint32_t first_mb, uint32_t slice_type, uint32_t pps_id) {
    std::string bits = Ue(first_mb) + Ue(slice_type) + Ue(pps_id) + U(sps_->uiLog2MaxFrameNum, 1);
    if (sps_->uiPocType == 0) bits += U(sps_->iLog2MaxPocLsb, 2);
    if (slice_type % 5 == 0) bits += "0" + std::string("0");
    bits += "0" + Se(0) + Ue(0) + Se(0) + Se(0) + "1";
    std::vector<uint8_t> unit = Bits(bits);
    unit.insert(unit.begin(), 0x41);
    units_.push_back(unit);
    const size_t before = decoder_.list()->uiHandedOut;
    decoder_.Feed(units_.back());
    const bool kept = decoder_.list()->uiHandedOut > before;
    // Null for a refused slice, so that no test reads the header of an earlier one by mistake.
    header_ = kept ? &decoder_.list()->ppUnits[decoder_.list()->uiHandedOut - 1]->sSliceHeaderExt.sSliceHeader
                   : nullptr;
    decoder_.TakeAccessUnit();
    return kept;
  }
  // Marking and QP fields for a P slice without modifications.
  static std::string NoReorder() { return "0" + std::string("0"); }

  TestDecoder decoder_;
  std::vector<uint8_t> pps_unit_;
  std::vector<std::vector<uint8_t>> units_;
  SSps* sps_ = nullptr;
  SPps* pps_ = nullptr;
  const SSliceHeader* header_ = nullptr;
};

TEST_F(CraftedSliceTest, TailFieldsAndTheirRefusals) {
  // The cases spell out deblocking fields, which a slice has only when the PPS sets this flag.
  ASSERT_EQ(pps_->bDeblockingFilterControlPresentFlag, 1);
  const std::string qp = Se(0);
  // Several limits are tried from both sides: offset 6 passes and 7 fails, Ue(15) gives 16
  // references and Ue(16) one too many. The QP delta is taken from the PPS start value so that the
  // sum is 52, one above the maximum. Operation 5 passes alone but not after operation 1. The last
  // case codes two modifications for a list of one reference.
  struct Case {
    const char* name;
    std::string tail;
    int32_t result;  // of ParseSliceHeaderTail
    const char* log;
  } cases[] = {
      // override, ref count, no reordering, no adaptive marking, qp, deblock 0 with offsets.
      {"alpha 6", "1" + Ue(15) + "0" + "0" + qp + Ue(0) + Se(6) + Se(0), 0, nullptr},
      {"alpha 7", "1" + Ue(0) + "0" + "0" + qp + Ue(0) + Se(7) + Se(0), ERR_SLICE_ALPHA_OFFSET,
       "Error:invalid syntax slice_alpha_c0_offset_div2 * 2 14"},
      {"beta -7", "0" + std::string("0") + "0" + qp + Ue(0) + Se(0) + Se(-7), ERR_SLICE_BETA_OFFSET,
       "Error:invalid syntax slice_beta_offset_div2 * 2 -14"},
      {"16 refs", "1" + Ue(16) + "0", ERR_SLICE_REF_COUNT, "Error:invalid syntax num_ref_idx_l0_active_minus1 16"},
      {"deblock idc 7", "0" + std::string("0") + "0" + qp + Ue(7), ERR_SLICE_DEBLOCK_IDC,
       "Warning:disable_deblock_filter_idc (7) out of range [0, 6]"},
      {"qp 52", "0" + std::string("0") + "0" + Se(52 - pps_->iPicInitQp), ERR_SLICE_QP, "Warning:QP 52 out of range"},
      {"mmco 1 then 5", "0" + std::string("0") + "1" + Ue(1) + Ue(0) + Ue(5) + Ue(0), ERR_SLICE_MARKING, nullptr},
      {"mmco 5", "0" + std::string("0") + "1" + Ue(5) + Ue(0) + qp + Ue(1), 0, nullptr},
      {"reorder idc 4", "0" + std::string("1") + Ue(4), ERR_SLICE_REORDERING,
       "Warning:invalid ref pPic list reordering syntaxs!"},
      {"reorder past the count", "1" + Ue(0) + "1" + Ue(0) + Ue(0) + Ue(0) + Ue(0) + Ue(3), ERR_SLICE_REORDERING,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so a message of an earlier one cannot satisfy this log check.
    decoder_.trace().lines().clear();
    const size_t before = decoder_.list()->uiHandedOut;
    Parse(c.tail);
    const bool kept = decoder_.list()->uiHandedOut > before || (c.result == 0 && header_ != nullptr);
    EXPECT_EQ(kept, c.result == 0);
    if (std::string(c.name) == "alpha 6") {
      ASSERT_NE(header_, nullptr);
      EXPECT_EQ(header_->iSliceAlphaC0Offset, 12);
      EXPECT_EQ(header_->uiRefCount[0], 16);
    }
    if (c.log != nullptr) EXPECT_TRUE(decoder_.trace().Has(c.log)) << decoder_.trace().Last();
  }
  // A hostile QP delta is refused, not wrapped.
  decoder_.trace().lines().clear();
  const size_t kept = decoder_.list()->uiHandedOut;
  Parse("0" + std::string("0") + "0" + Se(2147483647));
  EXPECT_EQ(decoder_.list()->uiHandedOut, kept);
  // The expected QP is summed in 64 bits: a start value of 26 would print as 2147483673, which
  // int32_t cannot hold.
  EXPECT_TRUE(decoder_.trace().Has("Warning:QP " + std::to_string(pps_->iPicInitQp + 2147483647ll) + " out of range"));
  // Twice this alpha offset does not fit 32 bits; a wrapped product would be 2, which is in range.
  Parse("0" + std::string("0") + "0" + qp + Ue(0) + Se(-2147483647));
  EXPECT_EQ(decoder_.list()->uiHandedOut, kept);
  // A PPS default above 16 overflows without an override.
  pps_->uiNumRefIdxL0Active = 17;
  const size_t before = decoder_.list()->uiHandedOut;
  Parse("0" + std::string("0") + "0" + qp + Ue(0) + Se(0) + Se(0));
  EXPECT_EQ(decoder_.list()->uiHandedOut, before);
  EXPECT_TRUE(decoder_.trace().Has("Warning:reference overflow"));
}

TEST_F(CraftedSliceTest, LeadingFieldsAndMissingSets) {
  // first_mb_in_slice up to 36863 passes the first check and is then refused
  // against the picture, after the PPS lookup; above it fails at once.
  decoder_.trace().lines().clear();
  // The fixture's 32x32 picture has 4 macroblocks, so an address above 3 lies outside it.
  EXPECT_FALSE(ParseLeading(36863, 5, 0));
  EXPECT_TRUE(decoder_.trace().Has("Error:invalid syntax first_mb_in_slice 36863"));
  decoder_.trace().lines().clear();
  EXPECT_FALSE(ParseLeading(36863, 5, 5));
  EXPECT_TRUE(decoder_.trace().Has("Error:PPS id (5) is invalid, previous id (-1) error ignored (0)!"));
  EXPECT_FALSE(decoder_.trace().Has("Error:invalid syntax first_mb_in_slice 36863"));
  decoder_.trace().lines().clear();
  EXPECT_FALSE(ParseLeading(36864, 5, 5));
  EXPECT_TRUE(decoder_.trace().Has("Error:invalid syntax first_mb_in_slice 36864"));
  // A single line shows that parsing stopped before the lookup of the missing PPS 5, which would
  // have logged too.
  EXPECT_EQ(decoder_.trace().lines().size(), 1u);
  // slice_type 7 is an I slice, 6 a B slice.
  ASSERT_TRUE(ParseLeading(0, 7, 0));
  EXPECT_EQ(header_->eSliceType, kSliceI);
  decoder_.trace().lines().clear();
  EXPECT_FALSE(ParseLeading(0, 6, 0));
  EXPECT_TRUE(decoder_.trace().Has("Warning:ParseSliceHeaderSyntaxs(): B slice not supported."));
  // A missing PPS logs once per run of the same id, then counts the repeats.
  const int32_t reports_before = decoder_.ctx()->sDecoderStatistics.iPpsReportErrorNum;
  decoder_.trace().lines().clear();
  // The first miss is logged and the two repeats are only counted, so iIgnoredCount ends at 2.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(ParseLeading(0, 5, 5));
  int logged = 0;
  for (const std::string& line : decoder_.trace().lines()) {
    logged += line.find("is invalid, previous id") != std::string::npos;
  }
  EXPECT_EQ(logged, 1);
  // The previous id is -1 again although PPS 5 was missing above: slices with the present PPS 0 in
  // between have ended that run.
  EXPECT_TRUE(decoder_.trace().Has("Error:PPS id (5) is invalid, previous id (-1) error ignored (0)!"));
  EXPECT_EQ(decoder_.ctx()->sParamSets.sPpsErrorIgnored.iIgnoredCount, 2);
  EXPECT_FALSE(ParseLeading(0, 5, 6));
  EXPECT_TRUE(decoder_.trace().Has("Error:PPS id (6) is invalid, previous id (5) error ignored (2)!"));
  // The statistics count logged and unlogged misses alike: three for id 5 and one for id 6.
  EXPECT_EQ(decoder_.ctx()->sDecoderStatistics.iPpsReportErrorNum - reports_before, 4);
  EXPECT_NE(decoder_.ctx()->iErrorCode & DecodeStatusNoParamSets, 0);
}

TEST_F(CraftedSliceTest, CabacInitIdcAboveTwoIsRefused) {
  // cabac_init_idc is in the syntax only with CABAC, and the test stream is CAVLC, so the flag is
  // set in the stored PPS. The field sits between the marking and the QP delta.
  pps_->bEntropyCodingModeFlag = true;
  const std::string qp = Se(0);
  decoder_.trace().lines().clear();
  const size_t before = decoder_.list()->uiHandedOut;
  Parse("0" + std::string("0") + "0" + Ue(3) + qp + Ue(1));
  EXPECT_EQ(decoder_.list()->uiHandedOut, before);
  EXPECT_TRUE(decoder_.trace().Has("Error:invalid syntax cabac_init_idc 3"));
  // 2 is the highest value allowed. Deblocking idc 1 switches the filter off, so no offsets follow
  // it.
  Parse("0" + std::string("0") + "0" + Ue(2) + qp + Ue(1));
  ASSERT_NE(header_, nullptr);
  EXPECT_EQ(header_->iCabacInitIdc, 2);
}

}  // namespace
}  // namespace wels
