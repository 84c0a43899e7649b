// SPS and PPS records of x264 streams made at test time, field by field
// against ffmpeg's trace_headers and ffprobe's picture size and level.

#include "codec/decoder/parameter_set_parser.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string.h>

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <vector>

#include "codec/decoder/nal_unit.h"
#include "codec/decoder/test_bits.h"
#include "codec/decoder/test_trace.h"
#include "codec/decoder/x264_stream.h"
#include "gtest/gtest.h"

namespace wels {
namespace {

using wels_test::HaveTools;
using wels_test::Nal;
using wels_test::X264Stream;

// The reader gets its length in bits, less what BsGetTrailingBits reports for the last byte. The
// payload must not be empty, because its last byte is read.
int32_t StartReader(const Nal& nal, SBitStringAux* bs) {
  const int32_t bits = static_cast<int32_t>(nal.rbsp.size() * 8) - BsGetTrailingBits(nal.rbsp.back());
  return DecInitBits(bs, nal.rbsp.data(), bits);
}

using SpsField = std::function<int64_t(const SSps&)>;
// Keys are the syntax element names that trace_headers prints, and each function returns the value
// as coded in the stream. Where the record holds a derived value the function undoes it: a width
// of 176 samples is stored as 11 macroblocks and compared as pic_width_in_mbs_minus1 = 10. The
// height can be treated the same way only because accepted streams have frame_mbs_only_flag set.
// Results are 64 bits wide, so both signed and unsigned 32-bit fields fit.
const std::map<std::string, SpsField>& SpsFields() {
  static const std::map<std::string, SpsField> kFields = {
      {"profile_idc", [](const SSps& s) { return s.uiProfileIdc; }},
      {"constraint_set0_flag", [](const SSps& s) { return s.bConstraintSet0Flag; }},
      {"constraint_set1_flag", [](const SSps& s) { return s.bConstraintSet1Flag; }},
      {"constraint_set2_flag", [](const SSps& s) { return s.bConstraintSet2Flag; }},
      {"constraint_set3_flag", [](const SSps& s) { return s.bConstraintSet3Flag; }},
      {"level_idc", [](const SSps& s) { return s.uiLevelIdc; }},
      {"seq_parameter_set_id", [](const SSps& s) { return s.iSpsId; }},
      {"chroma_format_idc", [](const SSps& s) { return s.uiChromaFormatIdc; }},
      {"qpprime_y_zero_transform_bypass_flag", [](const SSps& s) { return s.bQpPrimeYZeroTransfBypassFlag; }},
      {"seq_scaling_matrix_present_flag", [](const SSps& s) { return s.bSeqScalingMatrixPresentFlag; }},
      {"log2_max_frame_num_minus4", [](const SSps& s) { return s.uiLog2MaxFrameNum - 4; }},
      {"pic_order_cnt_type", [](const SSps& s) { return s.uiPocType; }},
      {"log2_max_pic_order_cnt_lsb_minus4", [](const SSps& s) { return s.iLog2MaxPocLsb - 4; }},
      {"max_num_ref_frames", [](const SSps& s) { return s.iNumRefFrames; }},
      {"gaps_in_frame_num_allowed_flag", [](const SSps& s) { return s.bGapsInFrameNumValueAllowedFlag; }},
      {"pic_width_in_mbs_minus1", [](const SSps& s) { return s.iMbWidth - 1; }},
      {"pic_height_in_map_units_minus1", [](const SSps& s) { return s.iMbHeight - 1; }},
      {"frame_mbs_only_flag", [](const SSps& s) { return s.bFrameMbsOnlyFlag; }},
      {"direct_8x8_inference_flag", [](const SSps& s) { return s.bDirect8x8InferenceFlag; }},
      {"frame_cropping_flag", [](const SSps& s) { return s.bFrameCroppingFlag; }},
      {"frame_crop_left_offset", [](const SSps& s) { return s.iFrameCropLeftOffset; }},
      {"frame_crop_right_offset", [](const SSps& s) { return s.iFrameCropRightOffset; }},
      {"frame_crop_top_offset", [](const SSps& s) { return s.iFrameCropTopOffset; }},
      {"frame_crop_bottom_offset", [](const SSps& s) { return s.iFrameCropBottomOffset; }},
      {"vui_parameters_present_flag", [](const SSps& s) { return s.bVuiParamPresentFlag; }},
      {"aspect_ratio_info_present_flag", [](const SSps& s) { return s.sVui.bAspectRatioInfoPresentFlag; }},
      {"aspect_ratio_idc", [](const SSps& s) { return s.sVui.uiAspectRatioIdc; }},
      {"sar_width", [](const SSps& s) { return s.sVui.uiSarWidth; }},
      {"sar_height", [](const SSps& s) { return s.sVui.uiSarHeight; }},
      {"overscan_info_present_flag", [](const SSps& s) { return s.sVui.bOverscanInfoPresentFlag; }},
      {"overscan_appropriate_flag", [](const SSps& s) { return s.sVui.bOverscanAppropriateFlag; }},
      {"video_signal_type_present_flag", [](const SSps& s) { return s.sVui.bVideoSignalTypePresentFlag; }},
      {"video_format", [](const SSps& s) { return s.sVui.uiVideoFormat; }},
      {"video_full_range_flag", [](const SSps& s) { return s.sVui.bVideoFullRangeFlag; }},
      {"colour_description_present_flag", [](const SSps& s) { return s.sVui.bColourDescriptionPresentFlag; }},
      {"colour_primaries", [](const SSps& s) { return s.sVui.uiColourPrimaries; }},
      {"transfer_characteristics", [](const SSps& s) { return s.sVui.uiTransferCharacteristics; }},
      {"matrix_coefficients", [](const SSps& s) { return s.sVui.uiMatrixCoefficients; }},
      {"chroma_loc_info_present_flag", [](const SSps& s) { return s.sVui.bChromaLocInfoPresentFlag; }},
      {"timing_info_present_flag", [](const SSps& s) { return s.sVui.bTimingInfoPresentFlag; }},
      {"num_units_in_tick", [](const SSps& s) { return s.sVui.uiNumUnitsInTick; }},
      {"time_scale", [](const SSps& s) { return s.sVui.uiTimeScale; }},
      {"fixed_frame_rate_flag", [](const SSps& s) { return s.sVui.bFixedFrameRateFlag; }},
      {"nal_hrd_parameters_present_flag", [](const SSps& s) { return s.sVui.bNalHrdParametersPresentFlag; }},
      {"vcl_hrd_parameters_present_flag", [](const SSps& s) { return s.sVui.bVclHrdParametersPresentFlag; }},
      {"pic_struct_present_flag", [](const SSps& s) { return s.sVui.bPicStructPresentFlag; }},
      {"bitstream_restriction_flag", [](const SSps& s) { return s.sVui.bBitstreamRestrictionFlag; }},
      {"motion_vectors_over_pic_boundaries_flag",
       [](const SSps& s) { return s.sVui.bMotionVectorsOverPicBoundariesFlag; }},
      {"max_bytes_per_pic_denom", [](const SSps& s) { return s.sVui.uiMaxBytesPerPicDenom; }},
      {"max_bits_per_mb_denom", [](const SSps& s) { return s.sVui.uiMaxBitsPerMbDenom; }},
      {"log2_max_mv_length_horizontal", [](const SSps& s) { return s.sVui.uiLog2MaxMvLengthHorizontal; }},
      {"log2_max_mv_length_vertical", [](const SSps& s) { return s.sVui.uiLog2MaxMvLengthVertical; }},
      {"max_num_reorder_frames", [](const SSps& s) { return s.sVui.uiMaxNumReorderFrames; }},
      {"max_dec_frame_buffering", [](const SSps& s) { return s.sVui.uiMaxDecFrameBuffering; }},
  };
  return kFields;
}

using PpsField = std::function<int64_t(const SPps&)>;
// Works like the SPS table. The record keeps counts and full QP values, so 1 is taken from the
// counts and 26 from the QPs before comparing; an initial QP of 26 is compared as 0.
const std::map<std::string, PpsField>& PpsFields() {
  static const std::map<std::string, PpsField> kFields = {
      {"pic_parameter_set_id", [](const SPps& p) { return p.iPpsId; }},
      {"seq_parameter_set_id", [](const SPps& p) { return p.iSpsId; }},
      {"entropy_coding_mode_flag", [](const SPps& p) { return p.bEntropyCodingModeFlag; }},
      {"bottom_field_pic_order_in_frame_present_flag", [](const SPps& p) { return p.bPicOrderPresentFlag; }},
      {"num_slice_groups_minus1", [](const SPps& p) { return p.uiNumSliceGroups - 1; }},
      {"num_ref_idx_l0_default_active_minus1", [](const SPps& p) { return p.uiNumRefIdxL0Active - 1; }},
      {"num_ref_idx_l1_default_active_minus1", [](const SPps& p) { return p.uiNumRefIdxL1Active - 1; }},
      {"weighted_pred_flag", [](const SPps& p) { return p.bWeightedPredFlag; }},
      {"weighted_bipred_idc", [](const SPps& p) { return p.uiWeightedBipredIdc; }},
      {"pic_init_qp_minus26", [](const SPps& p) { return p.iPicInitQp - 26; }},
      {"pic_init_qs_minus26", [](const SPps& p) { return p.iPicInitQs - 26; }},
      {"chroma_qp_index_offset", [](const SPps& p) { return p.iChromaQpIndexOffset[0]; }},
      {"deblocking_filter_control_present_flag", [](const SPps& p) { return p.bDeblockingFilterControlPresentFlag; }},
      {"constrained_intra_pred_flag", [](const SPps& p) { return p.bConstainedIntraPredFlag; }},
      {"redundant_pic_cnt_present_flag", [](const SPps& p) { return p.bRedundantPicCntPresentFlag; }},
      {"transform_8x8_mode_flag", [](const SPps& p) { return p.bTransform8x8ModeFlag; }},
      {"pic_scaling_matrix_present_flag", [](const SPps& p) { return p.bPicScalingMatrixPresentFlag; }},
      {"second_chroma_qp_index_offset", [](const SPps& p) { return p.iChromaQpIndexOffset[1]; }},
  };
  return kFields;
}

struct StreamCase {
  const char* options;
  const char* size;
};

// Each stream is parsed here and traced by ffmpeg, and the two results are compared name by name.
// The PPS is parsed second, because it looks up its SPS in the table filled from the first result.
TEST(ParameterSetParserTest, EveryFieldOfX264SetsEqualsTraceHeaders) {
  if (!HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const StreamCase kCases[] = {
      {"--profile baseline", "176x144"},
      {"--profile main --sps-id 7", "176x144"},
      {"--profile high --crop-rect 8,4,6,2 --sar 4:3", "176x144"},
      {"--profile high --sar 5:7 --overscan show --range pc --colorprim bt709", "176x144"},
      {"--profile high --nal-hrd vbr --vbv-bufsize 1000 --vbv-maxrate 1000", "176x144"},
      {"--profile high --output-csp i400", "176x144"},
      {"--profile high --cqm jvt", "176x144"},
      {"--profile main --ref 16 --no-8x8dct", "320x240"},
      {"--profile high --level 3", "1920x1080"},
  };
  for (const StreamCase& c : kCases) {
    SCOPED_TRACE(c.options);
    X264Stream stream(c.options, c.size);
    ASSERT_TRUE(stream.ok());
    stream.Split();
    const Nal* sps_nal = stream.First(7);
    const Nal* pps_nal = stream.First(8);
    ASSERT_NE(nullptr, sps_nal);
    ASSERT_NE(nullptr, pps_nal);
    SBitStringAux bs;
    SSubsetSps sps;
    bool supported = false;
    ASSERT_EQ(0, StartReader(*sps_nal, &bs));
    ASSERT_EQ(0, ParseSpsFields(nullptr, &bs, false, &sps, &supported));
    ASSERT_TRUE(supported);
    const std::map<std::string, int64_t> sps_trace = stream.Trace("Sequence Parameter Set");
    // A failed trace would give an empty map and a loop that checks nothing, so a minimum size is
    // required first.
    ASSERT_GT(sps_trace.size(), 15u);
    int compared = 0;
    for (const auto& field : sps_trace) {
      const auto it = SpsFields().find(field.first);
      // The trace also prints elements that the table doesn't list. They are skipped, and the
      // count below makes sure that enough names did match.
      if (it == SpsFields().end()) continue;
      EXPECT_EQ(field.second, it->second(sps.sSps)) << field.first;
      ++compared;
    }
    EXPECT_GT(compared, 15);

    const SSps* sps_of_id[32] = {};
    // Stored under the id it carries, not at 0: the stream made with --sps-id 7 needs it in slot
    // 7.
    sps_of_id[sps.sSps.iSpsId] = &sps.sSps;
    SPps pps;
    ASSERT_EQ(0, StartReader(*pps_nal, &bs));
    ASSERT_EQ(0, ParsePpsFields(nullptr, &bs, sps_of_id, false, &pps));
    const std::map<std::string, int64_t> pps_trace = stream.Trace("Picture Parameter Set");
    ASSERT_GT(pps_trace.size(), 10u);
    for (const auto& field : pps_trace) {
      const auto it = PpsFields().find(field.first);
      if (it != PpsFields().end()) EXPECT_EQ(field.second, it->second(pps)) << field.first;
    }
    // When the trace lacks this element, the PPS ended before its optional tail. The parser must
    // then leave the 8x8 transform off and use the first chroma offset for both.
    if (pps_trace.count("second_chroma_qp_index_offset") == 0) {
      EXPECT_EQ(0, pps.bTransform8x8ModeFlag);
      EXPECT_EQ(pps.iChromaQpIndexOffset[0], pps.iChromaQpIndexOffset[1]);
    }

    // ffprobe's picture size through the cropping window (clause 7.4.2.1.1).
    const std::map<std::string, std::string> probe = stream.Probe();
    // A cropping step is 2 samples for 4:2:0 and 1 for monochrome, in both directions, as the
    // pictures are progressive.
    const int crop_x = sps.sSps.uiChromaArrayType == 0 ? 1 : 2, crop_y = crop_x;
    // For --crop-rect 8,4,6,2 the left and right offsets are 4 and 3, so the width is 16 * 11 - 2
    // * 7 = 162. For a height of 1080 the stream codes 68 macroblock rows, 1088 samples, and crops
    // 4 steps of 2.
    EXPECT_EQ(std::to_string(16 * sps.sSps.iMbWidth -
                             crop_x * (sps.sSps.iFrameCropLeftOffset + sps.sSps.iFrameCropRightOffset)),
              probe.at("width"));
    EXPECT_EQ(std::to_string(16 * sps.sSps.iMbHeight -
                             crop_y * (sps.sSps.iFrameCropTopOffset + sps.sSps.iFrameCropBottomOffset)),
              probe.at("height"));
    EXPECT_EQ(std::to_string(sps.sSps.uiLevelIdc), probe.at("level"));
  }
}

// There are two ways to turn an SPS down. A profile outside the supported ones returns 0 and
// clears the flag, so a caller has to look at both; interlaced coding is an error of its own.
TEST(ParameterSetParserTest, X264SetsTheDecoderRefuses) {
  if (!HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  const struct {
    const char* options;
    int32_t result;
    bool supported;
  } kCases[] = {
      {"--output-depth 10", 0, false},  // High 10: not a profile of this decoder
      {"--output-csp i422", 0, false},  // High 4:2:2
      {"--tff", ERR_INTERLACED, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options);
    X264Stream stream(c.options);
    ASSERT_TRUE(stream.ok());
    stream.Split();
    const Nal* sps_nal = stream.First(7);
    ASSERT_NE(nullptr, sps_nal);
    SBitStringAux bs;
    SSubsetSps sps;
    // Starts as true, so the expected false shows that the parser wrote it.
    bool supported = true;
    ASSERT_EQ(0, StartReader(*sps_nal, &bs));
    EXPECT_EQ(c.result, ParseSpsFields(nullptr, &bs, false, &sps, &supported));
    EXPECT_EQ(c.supported, supported);
  }
}


// A High-profile SPS written field by field; each case edits one field.
struct SpsText {
  // The defaults describe 120 x 68 macroblocks, 8160 in total, at level 4 with 4 reference frames.
  // That stays within the level's limits, since 32768 / 8160 allows 4 frames, so the unedited SPS
  // parses without logging anything.
  uint32_t profile = 100, constraints = 0, level = 40, id = 0, chroma_format = 1, depth_luma = 0,
           depth_chroma = 0, log2_frame_num = 0, poc_type = 0, log2_poc_lsb = 2, poc_cycle = 0, refs = 4,
           width_minus1 = 119, height_minus1 = 67, frame_mbs_only = 1, crop = 0, crop_left = 0, crop_right = 0,
           crop_top = 0, crop_bottom = 0;
  int32_t poc_offset = 0;
  // Returns the SPS as a string of 0 and 1 characters in syntax order. The fields hold the values
  // as coded, so those named minus1, and the log2 ones, are below the real value: log2_poc_lsb = 2
  // means 6.
  std::string Write() const {
    using namespace wels_test;
    std::string t = U(8, profile) + U(8, constraints) + U(8, level) + Ue(id);
    // Only these profiles carry the chroma format and bit depths here. The two zeros after them
    // are the transform bypass flag and the scaling matrix flag.
    if (profile == 100 || profile == 83 || profile == 86)
      t += Ue(chroma_format) + Ue(depth_luma) + Ue(depth_chroma) + "0" + "0";
    t += Ue(log2_frame_num) + Ue(poc_type);
    if (poc_type == 0) t += Ue(log2_poc_lsb);
    if (poc_type == 1) {
      // Type 1 codes a flag and two offsets, all zero here, then the cycle length and one offset
      // for each frame of the cycle.
      t += "0" + Se(0) + Se(0) + Ue(poc_cycle);
      for (uint32_t i = 0; i < poc_cycle; ++i) t += Se(poc_offset);
    }
    // The literal bits are the flag for gaps in frame_num, which is off, and
    // direct_8x8_inference_flag, which is on.
    t += Ue(refs) + "0" + Ue(width_minus1) + Ue(height_minus1) + U(1, frame_mbs_only) + "1" + U(1, crop);
    if (crop) t += Ue(crop_left) + Ue(crop_right) + Ue(crop_top) + Ue(crop_bottom);
    return t + "0" + "1";  // no VUI, stop bit
  }
};

// The reader is given the number of characters, not whole bytes, so bits that only pad the last
// byte don't count as data. The bytes are a local vector that outlives the parse, and the record
// is filled through the caller's pointer.
int32_t ParseText(const std::string& text, SSubsetSps* sps, bool* supported, SLogContext* log = nullptr) {
  const std::vector<uint8_t> data = wels_test::Bits(text);
  SBitStringAux bs;
  EXPECT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(text.size())));
  return ParseSpsFields(log, &bs, false, sps, supported);
}

// Cases sit on both sides of each limit. At 120 macroblocks the width has 8 * 120 = 960 cropping
// steps: 900 + 59 passes, while 900 + 60 leaves no sample. The top offset of 2^32 - 2 plus 2 would
// wrap to 0 in 32 bits and must still be refused. The number of macroblocks stops at 36864: 192 x
// 192 reaches it exactly and 192 x 193 = 37056 passes it.
TEST(ParameterSetParserTest, EachSpsRefusalFromAOneFieldEdit) {
  const struct {
    // Also the key into kLogs, so a renamed case has to be renamed there too; otherwise it is
    // expected to log nothing.
    const char* name;
    // Two limits apply to width and references: what level 5.2 allows, which refuses, and what the
    // signalled level allows, which only warns. A width of 543 passes the first, as 543 * 543 is
    // below 8 * 36864 = 294912, and 544 doesn't. At 36864 macroblocks level 5.2 holds 184320 /
    // 36864 = 5 frames, so 5 references give a warning and 6 an error.
    std::function<void(SpsText*)> edit;
    int32_t result;
  } kCases[] = {
      {"base", [](SpsText*) {}, 0},
      {"sps id 32", [](SpsText* s) { s->id = 32; }, ERR_SPS_ID_OVERFLOW},
      {"level 60", [](SpsText* s) { s->level = 60; }, ERR_UNSUPPORTED_FORMAT},
      {"chroma 4:2:2", [](SpsText* s) { s->chroma_format = 2; }, ERR_UNSUPPORTED_FORMAT},
      {"luma depth 9", [](SpsText* s) { s->depth_luma = 1; }, ERR_UNSUPPORTED_FORMAT},
      {"chroma depth 10", [](SpsText* s) { s->depth_chroma = 2; }, ERR_UNSUPPORTED_FORMAT},
      {"log2_max_frame_num_minus4 13", [](SpsText* s) { s->log2_frame_num = 13; }, ERR_LOG2_MAX_FRAME_NUM},
      {"log2_max_pic_order_cnt_lsb_minus4 13", [](SpsText* s) { s->log2_poc_lsb = 13; }, ERR_LOG2_MAX_POC_LSB},
      {"poc cycle 256", [](SpsText* s) { s->poc_type = 1; s->poc_cycle = 256; }, ERR_POC_CYCLE},
      {"poc cycle 255", [](SpsText* s) { s->poc_type = 1; s->poc_cycle = 255; }, 0},
      {"poc type 3", [](SpsText* s) { s->poc_type = 3; }, ERR_POC_TYPE},
      {"17 refs", [](SpsText* s) { s->refs = 17; }, ERR_MAX_NUM_REF_FRAMES},
      {"6 refs at 36864 MBs (level 5.2 holds 5)",
       [](SpsText* s) { s->refs = 6; s->width_minus1 = 255; s->height_minus1 = 143; }, ERR_MAX_NUM_REF_FRAMES},
      {"5 refs at 36864 MBs", [](SpsText* s) { s->refs = 5; s->width_minus1 = 255; s->height_minus1 = 143; }, 0},
      {"16 refs at CIF", [](SpsText* s) { s->refs = 16; s->width_minus1 = 21; s->height_minus1 = 17; }, 0},
      {"width 36865 MBs", [](SpsText* s) { s->width_minus1 = 36864; }, ERR_PICTURE_SIZE},
      {"width 2^32 - 1 MBs", [](SpsText* s) { s->width_minus1 = UINT32_MAX - 1; }, ERR_PICTURE_SIZE},
      {"width 544 MBs", [](SpsText* s) { s->width_minus1 = 543; s->height_minus1 = 0; }, ERR_PICTURE_SIZE},
      {"width 543 MBs", [](SpsText* s) { s->width_minus1 = 542; s->height_minus1 = 0; s->refs = 1; }, 0},
      {"36864 MBs", [](SpsText* s) { s->width_minus1 = 191; s->height_minus1 = 191; }, 0},
      {"37056 MBs", [](SpsText* s) { s->width_minus1 = 191; s->height_minus1 = 192; }, ERR_PICTURE_SIZE},
      {"1080p at level 3", [](SpsText* s) { s->level = 30; }, 0},
      {"interlaced", [](SpsText* s) { s->frame_mbs_only = 0; }, ERR_INTERLACED},
      {"crop left+right above 8 x width",
       [](SpsText* s) { s->crop = 1; s->crop_left = 900; s->crop_right = 61; }, ERR_CROPPING_TOO_LARGE},
      // A window of the whole width or height leaves no sample.
      {"crop left+right at 8 x width",
       [](SpsText* s) { s->crop = 1; s->crop_left = 900; s->crop_right = 60; }, ERR_CROPPING_TOO_LARGE},
      {"crop left+right one below 8 x width",
       [](SpsText* s) { s->crop = 1; s->crop_left = 900; s->crop_right = 59; }, 0},
      {"crop top+bottom at 8 x height",
       [](SpsText* s) { s->crop = 1; s->crop_top = 540; s->crop_bottom = 4; }, ERR_CROPPING_TOO_LARGE},
      {"crop top+bottom one below 8 x height",
       [](SpsText* s) { s->crop = 1; s->crop_top = 539; s->crop_bottom = 4; }, 0},
      {"crop top+bottom above 8 x height",
       [](SpsText* s) { s->crop = 1; s->crop_top = UINT32_MAX - 1; s->crop_bottom = 2; }, ERR_CROPPING_TOO_LARGE},
  };
  // The last line each case logs; the others log nothing.
  const std::map<std::string, std::string> kLogs = {
      {"sps id 32", "Warning: iSpsId is out of range! \n"},
      {"level 60", "Warning:ParseSps(): level_idx (60).\n"},
      {"chroma 4:2:2", "Warning:ParseSps(): chroma_format_idc (2) <=1 supported."},
      {"luma depth 9", "Warning:ParseSps(): bit_depth_luma (9) Only 8 bit supported."},
      {"chroma depth 10", "Warning:ParseSps(): bit_depth_chroma (10). Only 8 bit supported."},
      {"log2_max_frame_num_minus4 13", "Error:invalid syntax log2_max_frame_num_minus4 13"},
      {"log2_max_pic_order_cnt_lsb_minus4 13", "Error:invalid syntax log2_max_pic_order_cnt_lsb_minus4 13"},
      {"poc cycle 256", "Error:invalid syntax num_ref_frames_in_pic_order_cnt_cycle 256"},
      {"poc type 3", "Warning: illegal pic_order_cnt_type: 3 ! "},
      {"17 refs", "Error:invalid syntax max_num_ref_frames 17"},
      {"6 refs at 36864 MBs (level 5.2 holds 5)", "Error: max_num_ref_frames exceeds level limits!"},
      {"width 36865 MBs", "Error:pic_width_in_mbs(36865) invalid!"},
      {"width 2^32 - 1 MBs", "Error:pic_width_in_mbs(-1) invalid!"},
      {"width 544 MBs", "Error:the pic_width_in_mbs exceeds the level limits!"},
      {"width 543 MBs", "Warning:the pic_width_in_mbs exceeds the level limits!"},
      {"36864 MBs", "Warning: max_num_ref_frames exceeds level limits!"},
      {"5 refs at 36864 MBs", "Warning: max_num_ref_frames exceeds level limits!"},
      {"37056 MBs", "Error:the total count of mb exceeds the level limits!"},
      {"1080p at level 3", "Warning: max_num_ref_frames exceeds level limits!"},
      {"interlaced", "Warning:ParseSps(): frame_mbs_only_flag (0) not supported."},
      {"crop left+right above 8 x width", "Error:frame_crop_left_offset + frame_crop_right_offset exceeds limits!"},
      {"crop left+right at 8 x width", "Error:frame_crop_left_offset + frame_crop_right_offset exceeds limits!"},
      {"crop top+bottom above 8 x height", "Error:frame_crop_top_offset + frame_crop_right_offset exceeds limits!"},
      {"crop top+bottom at 8 x height", "Error:frame_crop_top_offset + frame_crop_right_offset exceeds limits!"},
  };
  for (const auto& c : kCases) {
    // A fresh SPS for each case, so edits don't add up.
    SpsText text;
    c.edit(&text);
    SSubsetSps sps;
    bool supported = false;
    wels_test::CapturedTrace trace;
    EXPECT_EQ(c.result, ParseText(text.Write(), &sps, &supported, trace.log())) << c.name;
    // Every case here keeps profile 100, so the flag must be true exactly when the parse succeeds.
    EXPECT_EQ(c.result == 0, supported) << c.name;
    const auto log = kLogs.find(c.name);
    // Only the last line is compared, since one SPS may draw several warnings. At level 3 a 1080p
    // picture passes more than one limit, and the warning about reference frames comes last.
    EXPECT_EQ(log == kLogs.end() ? "" : log->second, trace.Last()) << c.name;
  }
}

TEST(ParameterSetParserTest, ProfilesAndLevels) {
  const struct {
    uint32_t profile, constraints, level;
    bool supported;
    // The limits expected from the record's level entry. Level 11 with constraint bit 0x10
    // (constraint_set3_flag) means level 1b for profiles 66 and 77, so the limit falls from 396
    // macroblocks to 99; level 9 in the third case leads to the same entry.
    uint32_t max_fs, max_dpb_mbs;
  } kCases[] = {
      {66, 0, 11, true, 396, 900},   {66, 0x10, 11, true, 99, 396}, {77, 0x10, 9, true, 99, 396},
      {88, 0, 52, true, 36864, 184320}, {100, 0, 31, true, 3600, 18000}, {110, 0, 40, false, 0, 0},
      {122, 0, 40, false, 0, 0},    {44, 0, 40, false, 0, 0},
  };
  for (const auto& c : kCases) {
    SpsText text;
    text.profile = c.profile;
    text.constraints = c.constraints;
    text.level = c.level;
    // 11 x 9 = 99 macroblocks, the most that the smallest level tested allows. The 4 default
    // references fit as well, because 396 / 99 = 4.
    text.width_minus1 = 10;
    text.height_minus1 = 8;
    SSubsetSps sps;
    // Starts as the opposite of the expected value, so a flag that was never written fails the
    // test.
    bool supported = !c.supported;
    ASSERT_EQ(0, ParseText(text.Write(), &sps, &supported)) << c.profile;
    ASSERT_EQ(c.supported, supported) << c.profile;
    // An unsupported profile leaves nothing to store, so its level limits are not looked at.
    if (!supported) continue;
    EXPECT_EQ(c.max_fs, sps.sSps.pSLevelLimits->uiMaxFS) << c.profile;
    EXPECT_EQ(c.max_dpb_mbs, sps.sSps.pSLevelLimits->uiMaxDPBMbs) << c.profile;
  }
}

TEST(ParameterSetParserTest, OffsetsForRefFramesKeepTheirLow8Bits) {
  SpsText text;
  text.poc_type = 1;
  text.poc_cycle = 3;
  text.poc_offset = 300;  // 0x12c
  SSubsetSps sps;
  bool supported = false;
  ASSERT_EQ(0, ParseText(text.Write(), &sps, &supported));
  EXPECT_EQ(3, sps.sSps.iNumRefFramesInPocCycle);
  // 300 is 0x12c, and dropping all but the low byte leaves 0x2c, which is 44.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0x2c, sps.sSps.iOffsetForRefFrame[i]);
}

TEST(ParameterSetParserTest, TruncatedSpssStopInsideTheirBytes) {
  // Every prefix in a buffer of its exact size (ASan builds trap any read
  // beyond); from 8 to 16 bits the level field lies past the end.
  const std::string full = SpsText().Write();
  // Every cut from 1 bit to one short of the full text is tried. Beyond 16 bits no particular
  // result is asked for; the parse just has to return without reading outside the buffer.
  for (size_t bits = 1; bits < full.size(); ++bits) {
    const std::vector<uint8_t> data = wels_test::Bits(full.substr(0, bits));
    // An allocation of exactly the needed size, whereas a vector may own spare capacity in which a
    // read too far would go unnoticed.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[data.size()]);
    memcpy(exact.get(), data.data(), data.size());
    SBitStringAux bs;
    ASSERT_EQ(0, DecInitBits(&bs, exact.get(), static_cast<int32_t>(bits)));
    SSubsetSps sps;
    bool supported = false;
    const int32_t ret = ParseSpsFields(nullptr, &bs, false, &sps, &supported);
    if (bits < 8) EXPECT_FALSE(ret == 0 && supported) << bits << ": a cut profile_idc is not 100";
    // The profile takes bits 0 to 7, the constraint flags 8 to 15 and the level 16 to 23. A cut
    // from 8 to 16 bits therefore keeps a whole profile of 100 but no bit of the level, and the
    // parser has to report the overrun.
    if (bits >= 8 && bits <= 16) EXPECT_EQ(ERR_INFO_READ_OVERFLOW, ret) << bits;
  }
}


TEST(ParameterSetParserTest, X264CustomMatricesAreStoredAsGiven) {
  if (!HaveTools()) GTEST_SKIP() << "x264 or ffmpeg missing";
  // Raster-order lists for x264: 4x4 intra luma and 8x8 intra luma.
  std::string list8 = "20";
  // Adds 62 entries to the first, which makes 63; the 40 appended to the option is the 64th.
  for (int i = 1; i < 63; ++i) list8 += ",20";
  X264Stream stream("--profile high --cqm4iy 16,16,16,16,16,16,16,16,16,16,16,16,16,16,16,17 --cqm8i " + list8 +
                    ",40");
  ASSERT_TRUE(stream.ok());
  stream.Split();
  SBitStringAux bs;
  SSubsetSps sps;
  bool supported = false;
  ASSERT_EQ(0, StartReader(*stream.First(7), &bs));
  ASSERT_EQ(0, ParseSpsFields(nullptr, &bs, false, &sps, &supported));
  // The SPS goes into slot 0, the id that x264 uses unless told otherwise, and the other slots
  // stay null.
  const SSps* sps_of_id[32] = {&sps.sSps};
  SPps pps;
  ASSERT_EQ(0, StartReader(*stream.First(8), &bs));
  ASSERT_EQ(0, ParsePpsFields(nullptr, &bs, sps_of_id, false, &pps));
  ASSERT_EQ(1, pps.bPicScalingMatrixPresentFlag);
  // The odd value sits at the last position, which is the last in raster order and in zigzag order
  // alike. The check therefore holds for either way of storing the list.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(i == 15 ? 17 : 16, pps.iScalingList4x4[0][i]) << i;
  // The fall-back rule would fill an absent list 1 from list 0. Finding 16 at position 15 as well
  // shows that the 17 was not carried over.
  for (int list = 1; list < 6; ++list) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(16, pps.iScalingList4x4[list][i]) << list << " " << i;
  }
  for (int i = 0; i < 64; ++i) EXPECT_EQ(i == 63 ? 40 : 20, pps.iScalingList8x8[0][i]) << i;
  for (int i = 0; i < 64; ++i) EXPECT_EQ(16, pps.iScalingList8x8[1][i]) << i;
}

// A PPS written field by field; each case edits one field.
struct PpsText {
  // The values as coded: slice_groups_minus1 = 7 means 8 groups and l0_minus1 = 15 means 16
  // references. The defaults give one slice group and one reference in each list.
  uint32_t pps_id = 0, sps_id = 0, slice_groups_minus1 = 0, map_type = 0, l0_minus1 = 0, l1_minus1 = 0;
  int32_t qp = 0, qs = 0, chroma = 0, second_chroma = 0;
  // tail writes the optional part behind the redundant picture flag; scaling works only together
  // with it.
  bool tail = true, scaling = false;
  // Builds the PPS as a string of 0 and 1 characters in syntax order, ending with the stop bit.
  std::string Write() const {
    using namespace wels_test;
    std::string t = Ue(pps_id) + Ue(sps_id) + "0" + "0" + Ue(slice_groups_minus1);
    if (slice_groups_minus1 > 0) {
      t += Ue(map_type);
      if (map_type == 0) {
        // Map type 0 codes one run length for each group, hence the loop up to and including
        // slice_groups_minus1. Other types get no data of their own.
        for (uint32_t i = 0; i <= slice_groups_minus1; ++i) t += Ue(3);
      }
    }
    t += Ue(l0_minus1) + Ue(l1_minus1) + "0" + "00" + Se(qp) + Se(qs) + Se(chroma) + "1" + "0" + "0";
    // The leading 1 turns the 8x8 transform on, which brings two 8x8 lists in addition to the six
    // 4x4 ones. With scaling set, all eight present flags are 0, so every list has to come from
    // the fall-back rule.
    if (tail) t += std::string("1") + (scaling ? "1" + std::string(6, '0') + "00" : "0") + Se(second_chroma);
    return t + "1";
  }
};

// Most limits are tried at the last accepted value and the first refused one, such as pps id 255
// and 256. The initial QP is coded as a difference from 26 and must end up between 0 and 51, so 26
// gives 52 and -27 gives -1. The largest delta sums to 2147483647 + 26 = 2147483673, which the log
// line must show without wrapping to a negative number.
TEST(ParameterSetParserTest, EachPpsRefusalFromAOneFieldEdit) {
  // A zeroed SPS has id 0, the id that the default PPS refers to.
  SSps sps_zero = {};
  const SSps* with_sps[32] = {&sps_zero};
  const SSps* without_sps[32] = {};
  const struct {
    const char* name;
    std::function<void(PpsText*)> edit;
    // Chooses the table with or without that SPS. It matters for the scaling case, as the
    // fall-back rule for a PPS has to look at its SPS.
    bool sps_stored;
    int32_t result;
  } kCases[] = {
      {"base", [](PpsText*) {}, true, 0},
      {"pps id 256", [](PpsText* p) { p->pps_id = 256; }, true, ERR_PPS_ID_OVERFLOW},
      {"pps id 255", [](PpsText* p) { p->pps_id = 255; }, true, 0},
      {"sps id 32", [](PpsText* p) { p->sps_id = 32; }, true, ERR_SPS_ID_OVERFLOW},
      {"9 slice groups", [](PpsText* p) { p->slice_groups_minus1 = 8; }, true, ERR_SLICE_GROUPS},
      {"8 slice groups", [](PpsText* p) { p->slice_groups_minus1 = 7; }, true, 0},
      {"map type 2", [](PpsText* p) { p->slice_groups_minus1 = 1; p->map_type = 2; }, true,
       ERR_SLICE_GROUP_MAP_TYPE},
      {"17 l0 refs", [](PpsText* p) { p->l0_minus1 = 16; }, true, ERR_REF_COUNT_OVERFLOW},
      {"17 l1 refs", [](PpsText* p) { p->l1_minus1 = 16; }, true, ERR_REF_COUNT_OVERFLOW},
      {"16 refs", [](PpsText* p) { p->l0_minus1 = 15; p->l1_minus1 = 15; }, true, 0},
      {"qp 52", [](PpsText* p) { p->qp = 26; }, true, ERR_PIC_INIT_QP},
      {"qp -1", [](PpsText* p) { p->qp = -27; }, true, ERR_PIC_INIT_QP},
      {"qs 52", [](PpsText* p) { p->qs = 26; }, true, ERR_PIC_INIT_QS},
      // The largest se(v) a stream can code: the printed sum leaves 32 bits.
      {"qp delta 2^31 - 1", [](PpsText* p) { p->qp = INT32_MAX; }, true, ERR_PIC_INIT_QP},
      {"qs delta 2^31 - 1", [](PpsText* p) { p->qs = INT32_MAX; }, true, ERR_PIC_INIT_QS},
      {"chroma offset 13", [](PpsText* p) { p->chroma = 13; }, true, ERR_CHROMA_QP_OFFSET},
      {"chroma offset -12", [](PpsText* p) { p->chroma = -12; }, true, 0},
      {"second chroma offset -13", [](PpsText* p) { p->second_chroma = -13; }, true, ERR_CHROMA_QP_OFFSET},
      {"scaling with its SPS", [](PpsText* p) { p->scaling = true; }, true, 0},
      {"scaling without its SPS", [](PpsText* p) { p->scaling = true; }, false, ERR_PPS_SCALING_WITHOUT_SPS},
  };
  // The line each case logs; the others (and the id refusals) log nothing.
  const std::map<std::string, std::string> kLogs = {
      {"map type 2", "Warning:ParsePps(): slice_group_map_type (2): support only 0,1."},
      {"qp 52", "Error:invalid syntax pic_init_qp_minus26 + 26 52"},
      {"qp -1", "Error:invalid syntax pic_init_qp_minus26 + 26 -1"},
      {"qs 52", "Error:invalid syntax pic_init_qs_minus26 + 26 52"},
      {"qp delta 2^31 - 1", "Error:invalid syntax pic_init_qp_minus26 + 26 2147483673"},
      {"qs delta 2^31 - 1", "Error:invalid syntax pic_init_qs_minus26 + 26 2147483673"},
      {"chroma offset 13", "Error:invalid syntax chroma_qp_index_offset 13"},
      {"second chroma offset -13", "Error:invalid syntax chroma_qp_index_offset -13"},
      {"scaling without its SPS",
       "Warning:ParsePps(): sps_id (0) does not exist for scaling_list. This PPS (0) is marked as invalid."},
  };
  for (const auto& c : kCases) {
    PpsText text;
    c.edit(&text);
    const std::string bits = text.Write();
    const std::vector<uint8_t> data = wels_test::Bits(bits);
    SBitStringAux bs;
    ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(bits.size())));
    SPps pps;
    wels_test::CapturedTrace trace;
    EXPECT_EQ(c.result, ParsePpsFields(trace.log(), &bs, c.sps_stored ? with_sps : without_sps, false, &pps))
        << c.name;
    const auto log = kLogs.find(c.name);
    // Compares the complete log, so a case must print its one line exactly once and the remaining
    // cases must print nothing.
    EXPECT_EQ(log == kLogs.end() ? std::vector<std::string>{} : std::vector<std::string>{log->second}, trace.lines())
        << c.name;
  }
}

// Without the tail the second offset of 7 is never written. Both entries must then hold -5, the
// only offset in the stream.
TEST(ParameterSetParserTest, AShortPpsKeepsTransform8x8OffAndEqualOffsets) {
  PpsText text;
  text.tail = false;
  text.chroma = -5;
  text.second_chroma = 7;
  const std::string bits = text.Write();
  const std::vector<uint8_t> data = wels_test::Bits(bits);
  SBitStringAux bs;
  ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(bits.size())));
  // No SPS is stored at all: a PPS without scaling lists parses without looking at one.
  const SSps* none[32] = {};
  SPps pps;
  ASSERT_EQ(0, ParsePpsFields(nullptr, &bs, none, false, &pps));
  EXPECT_EQ(0, pps.bTransform8x8ModeFlag);
  EXPECT_EQ(-5, pps.iChromaQpIndexOffset[0]);
  EXPECT_EQ(-5, pps.iChromaQpIndexOffset[1]);
}


// A subset SPS is a plain SPS followed by the scalable extension. The two-bit field ess decides
// what the extension holds: only value 1 brings a reference phase and four offsets of its own, and
// 3 is refused.
TEST(ParameterSetParserTest, SubsetSpsSpatialScalability) {
  const struct {
    uint32_t ess;
    int32_t result;
    int32_t left, top, right, bottom;
    uint32_t ref_phase_y;
  } kCases[] = {
      {0, 0, 0, 0, 0, 0, 2},
      {1, 0, -4, 6, 40000, -2, 3},  // offsets stored as read; the ref-layer phase its own
      {2, 0, 0, 0, 0, 0, 2},
      {3, ERR_ESS, 0, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    using namespace wels_test;
    SpsText base;
    base.profile = 83;
    std::string text = base.Write();
    // The extension starts right after the VUI flag, so the stop bit has to go and is written
    // again at the very end.
    text.pop_back();  // the stop bit
    text += "1" + U(2, c.ess) + "0" + U(2, 2);  // deblocking control, ESS, chroma phases x 0, y 2
    // In order: the reference layer's chroma phase for x and y, then the left, top, right and
    // bottom offsets. 40000 is beyond a signed 16-bit field, so the record has to keep these
    // wider.
    if (c.ess == 1) text += "1" + U(2, 3) + Se(-4) + Se(6) + Se(40000) + Se(-2);
    // The adaptive flag is in the stream only because the flag before it is 1.
    text += "1" + std::string("1") + "1" + "1" + "1";  // tcoeff, adaptive, restriction, svc vui; stop
    const std::vector<uint8_t> data = Bits(text);
    SBitStringAux bs;
    ASSERT_EQ(0, DecInitBits(&bs, data.data(), static_cast<int32_t>(text.size())));
    SSubsetSps sps;
    bool supported = false;
    ASSERT_EQ(c.result, ParseSpsFields(nullptr, &bs, true, &sps, &supported)) << c.ess;
    // The contents of a refused record are not specified, so they aren't compared.
    if (c.result != 0) continue;
    const SSpsSvcExt& ext = sps.sSpsSvcExt;
    EXPECT_EQ(c.ess, ext.uiExtendedSpatialScalability);
    EXPECT_EQ(1, ext.bInterLayerDeblockingFilterCtrlPresentFlag);
    EXPECT_EQ(2, ext.uiChromaPhaseYPlus1);
    // For ess 0 and 2 the reference phase is not coded and takes the layer's own value of 2; for
    // ess 1 it is the 3 read from the stream.
    EXPECT_EQ(c.ref_phase_y, ext.uiSeqRefLayerChromaPhaseYPlus1);
    EXPECT_EQ(c.left, ext.iSeqScaledRefLayerLeftOffset);
    EXPECT_EQ(c.top, ext.iSeqScaledRefLayerTopOffset);
    EXPECT_EQ(c.right, ext.iSeqScaledRefLayerRightOffset);
    EXPECT_EQ(c.bottom, ext.iSeqScaledRefLayerBottomOffset);
    EXPECT_EQ(1, ext.bSeqTCoeffLevelPredFlag);
    EXPECT_EQ(1, ext.bAdaptiveTCoeffLevelPredFlag);
    EXPECT_EQ(1, ext.bSliceHeaderRestrictionFlag);
    EXPECT_EQ(1, ext.bSvcVuiParamPresentFlag);
  }
}

}  // namespace
}  // namespace wels
