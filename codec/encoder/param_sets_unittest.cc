// Parameter-set records filled from layer configurations and written as
// RBSPs: every value read back by ffmpeg's trace_headers and by the
// decoder's parameter-set parsing.

#include "codec/encoder/param_sets.h"

#include <gtest/gtest.h>

#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codec/decoder/test_bits.h"
#include "codec/encoder/param_set_test_support.h"
#include "codec/encoder/paraset_strategy.h"

namespace wels {
namespace {

using wels_test::AnnexBStream;
using wels_test::Field;
using wels_test::Rbsp;

// Pairs the two records that InitSeqParamSet() reads. The config half is not const there because
// the level may be raised in place, so a test that passes the same Layer twice hands the level
// from the first call to the second.
struct Layer {
  SSpatialLayerConfig config;
  SSpatialLayerInternal internal;
};

// Gives the coded and the actual size the same value, so no cropping arises until a test changes
// iActualWidth or iActualHeight. The level stays 0 from the memset, which leaves InitSeqParamSet()
// to find it, and a bitrate of 0 sets no bitrate demand on that level.
Layer MakeLayer(int width, int height, float fps, int profile = 66, int bitrate = 0) {
  Layer layer;
  memset(&layer, 0, sizeof(layer));
  layer.config.iVideoWidth = width;
  layer.config.iVideoHeight = height;
  layer.config.fFrameRate = fps;
  layer.config.uiProfileIdc = profile;
  layer.config.iSpatialBitrate = bitrate;
  // These four values reach the bitstream only when a test also sets bVideoSignalTypePresent. The
  // "Main with VUI" case does so and expects the 5 and two of the 2s back.
  layer.config.uiVideoFormat = 5;
  layer.config.uiColorPrimaries = layer.config.uiTransferCharacteristics = layer.config.uiColorMatrix = 2;
  layer.internal.fInputFrameRate = layer.internal.fOutputFrameRate = fps;
  layer.internal.iActualWidth = width;
  layer.internal.iActualHeight = height;
  return layer;
}

// With all offsets zero the id written equals the record index.
std::vector<uint8_t> SpsRbsp(const SeqParamSet& sps) {
  const int32_t deltas[kIdDeltaCount] = {};
  return Rbsp([&](SBsWriter* bs) { WriteSeqParamSetRbsp(&sps, bs, deltas); });
}

// The strategy belongs to this function and outlives the writer callback, which borrows it through
// a raw pointer.
std::vector<uint8_t> PpsRbsp(const PicParamSet& pps) {
  // Constant ids: the records' own indexes.
  std::unique_ptr<IWelsParametersetStrategy> strategy(CreateParametersetStrategy(CONSTANT_ID, false, 1));
  return Rbsp([&](SBsWriter* bs) { WritePicParamSetRbsp(&pps, bs, strategy.get()); });
}

// The decoder's reading of an SPS (subset: type 15) RBSP.
SSubsetSps ReadSps(const std::vector<uint8_t>& rbsp, bool subset = false) {
  SSubsetSps read;
  // Zeroed first, so a field that the parser leaves alone compares as 0 in the tests.
  memset(&read, 0, sizeof(read));
  SBitStringAux bs;
  bool supported = false;
  // EXPECT and not ASSERT, since gtest's fatal assertions return without a value and can't be used
  // in a function that returns one.
  EXPECT_EQ(0, wels_test::StartRbspReader(rbsp, &bs));
  EXPECT_EQ(0, ParseSpsFields(nullptr, &bs, subset, &read, &supported));
  EXPECT_TRUE(supported);
  return read;
}

// Builds a PPS with record index 0 and deblocking control on. The null subset reference is
// accepted because use_subset is false, so sps_id alone is needed.
PicParamSet MakePps(uint32_t sps_id, bool cabac = false, bool transform_8x8 = false, int32_t chroma_offset = 0) {
  PicParamSet pps;
  memset(&pps, 0, sizeof(pps));
  EXPECT_EQ(0, InitPicParamSet(&pps, &sps_id, nullptr, 0, true, false, cabac, transform_8x8, chroma_offset));
  return pps;
}

// Sends each case through the whole path: the record is filled, written as an SPS, followed by a
// PPS and traced by ffmpeg. An expected value of -1 means that the field must be absent from the
// trace, as chroma_format_idc is for Main profile.
TEST(InitSeqParamSet, ValuesInTraceHeaders) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  struct Case {
    const char* name;
    Layer layer;
    int32_t refs, layers, configured_level;
    std::map<std::string, int64_t> expected;
  };
  Layer cropped = MakeLayer(1920, 1088, 30.0f, 100);
  // The coded height stays 1088, so 8 luma rows are cropped, which is a bottom offset of 4 in
  // units of two samples.
  cropped.internal.iActualHeight = 1080;
  Layer sar = MakeLayer(320, 240, 30.0f, 77);
  sar.config.bAspectRatioPresent = true;
  // 255 makes the writer send the explicit width and height, 4 and 3, after the idc.
  sar.config.eAspectRatio = 255;
  sar.config.sAspectRatioExtWidth = 4;
  sar.config.sAspectRatioExtHeight = 3;
  sar.config.bVideoSignalTypePresent = true;
  sar.config.bFullRange = true;
  sar.config.bColorDescriptionPresent = true;
  // Differs from the 2 that MakeLayer() sets for all three colour fields, so a mix-up between the
  // primaries and the other two shows in the trace.
  sar.config.uiColorPrimaries = 1;
  // Sizes are traced as macroblock counts minus one: 1280 / 16 - 1 = 79 and 720 / 16 - 1 = 44. The
  // three QCIF cases with a bitrate pin the edge of level 1b: 153600 still gives level_idc 11 with
  // constraint_set3_flag 1, and one bit more clears the flag. Gaps in frame_num are expected as 0
  // for one reference and one layer, and as 1 for two references or two layers.
  const Case cases[] = {
      {"720p Baseline", MakeLayer(1280, 720, 30.0f, 66, 2000000), 1, 1, 0,
       {{"level_idc", 31}, {"constraint_set0_flag", 1}, {"constraint_set1_flag", 1}, {"constraint_set3_flag", 0},
        {"frame_cropping_flag", 0}, {"gaps_in_frame_num_allowed_flag", 0}, {"profile_idc", 66},
        {"pic_width_in_mbs_minus1", 79}, {"pic_height_in_map_units_minus1", 44}, {"max_num_ref_frames", 1},
        {"log2_max_frame_num_minus4", 11}, {"log2_max_pic_order_cnt_lsb_minus4", 12}, {"pic_order_cnt_type", 0},
        {"frame_mbs_only_flag", 1}, {"direct_8x8_inference_flag", 0}, {"max_dec_frame_buffering", 1},
        {"aspect_ratio_info_present_flag", 0}, {"video_signal_type_present_flag", 0},
        {"bitstream_restriction_flag", 1}, {"motion_vectors_over_pic_boundaries_flag", 1},
        {"log2_max_mv_length_horizontal", 16}, {"log2_max_mv_length_vertical", 16},
        {"max_num_reorder_frames", 0}, {"timing_info_present_flag", 0}}},
      {"QCIF at 15 fps", MakeLayer(176, 144, 15.0f), 1, 1, 0, {{"level_idc", 10}, {"constraint_set3_flag", 0}}},
      {"QCIF at level 1b", MakeLayer(176, 144, 15.0f, 66, 100000), 1, 1, 0,
       {{"level_idc", 11}, {"constraint_set3_flag", 1}}},
      {"QCIF at 153600 bit/s", MakeLayer(176, 144, 15.0f, 66, 153600), 1, 1, 0,
       {{"level_idc", 11}, {"constraint_set3_flag", 1}}},
      {"QCIF past level 1b", MakeLayer(176, 144, 15.0f, 66, 153601), 1, 1, 0,
       {{"level_idc", 11}, {"constraint_set3_flag", 0}}},
      {"beyond every level", MakeLayer(8192, 4352, 60.0f), 4, 1, 0, {{"level_idc", 51}}},
      {"higher level kept", MakeLayer(176, 144, 15.0f), 1, 1, 40, {{"level_idc", 40}}},
      {"1080p cropped", cropped, 2, 1, 0,
       {{"profile_idc", 100}, {"frame_cropping_flag", 1}, {"frame_crop_bottom_offset", 4},
        {"frame_crop_right_offset", 0}, {"chroma_format_idc", 1}, {"bit_depth_luma_minus8", 0},
        {"bit_depth_chroma_minus8", 0}, {"constraint_set0_flag", 0}, {"constraint_set1_flag", 0},
        {"gaps_in_frame_num_allowed_flag", 1}, {"max_dec_frame_buffering", 2}}},
      {"profile left open", MakeLayer(320, 240, 30.0f, 0), 1, 1, 0,
       {{"profile_idc", 66}, {"constraint_set0_flag", 0}, {"constraint_set1_flag", 1}}},
      {"Main with VUI", sar, 1, 2, 0,
       {{"profile_idc", 77}, {"chroma_format_idc", -1}, {"constraint_set1_flag", 1},
        {"gaps_in_frame_num_allowed_flag", 1}, {"aspect_ratio_info_present_flag", 1}, {"aspect_ratio_idc", 255},
        {"sar_width", 4}, {"sar_height", 3}, {"video_signal_type_present_flag", 1}, {"video_format", 5},
        {"video_full_range_flag", 1}, {"colour_description_present_flag", 1}, {"colour_primaries", 1},
        {"transfer_characteristics", 2}, {"matrix_coefficients", 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the cases are const and InitSeqParamSet() writes the level into the
    // configuration.
    Layer layer = c.layer;
    // 0 lets the needed level be derived, while the 40 of "higher level kept" must survive
    // although QCIF needs far less.
    layer.config.uiLevelIdc = c.configured_level;
    SeqParamSet sps;
    ASSERT_EQ(0, InitSeqParamSet(&sps, &layer.config, &layer.internal, c.refs, 0, true, c.layers, false));
    EXPECT_EQ(sps.uiLevelIdc, layer.config.uiLevelIdc);  // the configuration holds the level signalled
    AnnexBStream stream;
    // 7 and 8 are the NAL unit types of an SPS and a PPS. The PPS refers to SPS id 0, the index
    // this SPS was given.
    ASSERT_TRUE(stream.Add(7, SpsRbsp(sps)));
    ASSERT_TRUE(stream.Add(8, PpsRbsp(MakePps(0))));
    const std::vector<wels_test::TraceSection> sections = stream.Trace("Sequence Parameter Set");
    // Fatal on a mismatch, since sections[0] is read next.
    ASSERT_EQ(1u, sections.size());
    for (const auto& field : c.expected) EXPECT_EQ(field.second, Field(sections[0], field.first)) << field.first;
  }
}

TEST(InitSeqParamSet, CroppingNeedsTheSwitchAndACodedSizeAtLeastTheActualOne) {
  Layer odd = MakeLayer(176, 144, 30.0f);
  odd.internal.iActualWidth = 171;  // rounded down to 170: three crop units
  SeqParamSet sps;
  InitSeqParamSet(&sps, &odd.config, &odd.internal, 1, 0, true, 1, false);
  EXPECT_TRUE(sps.bFrameCropping);
  EXPECT_EQ(3, sps.iCropRight);
  // Reuses the record that still holds a right crop of 3, so this also shows that the offsets are
  // reset when cropping is switched off.
  InitSeqParamSet(&sps, &odd.config, &odd.internal, 1, 0, false, 1, false);
  EXPECT_FALSE(sps.bFrameCropping);
  EXPECT_EQ(0, sps.iCropRight);
  Layer larger = MakeLayer(176, 144, 30.0f);
  // The actual height exceeds the coded 144 rows. A plain subtraction would give a negative
  // offset, so the layer must be left uncropped.
  larger.internal.iActualHeight = 160;
  InitSeqParamSet(&sps, &larger.config, &larger.internal, 1, 0, true, 1, false);
  EXPECT_FALSE(sps.bFrameCropping);
  EXPECT_EQ(0, sps.iCropBottom);
}

// The flag needs both conditions, more than one spatial layer and scalable_base. The second and
// third calls each take one away and reuse the record, so a flag left over from the first call
// would be caught.
TEST(InitSeqParamSet, ScalableBaseLayerSetsConstraintSet2) {
  Layer layer = MakeLayer(320, 240, 30.0f);
  SeqParamSet sps;
  InitSeqParamSet(&sps, &layer.config, &layer.internal, 1, 0, true, 2, true);
  EXPECT_TRUE(sps.bConstraintSet2);
  InitSeqParamSet(&sps, &layer.config, &layer.internal, 1, 0, true, 1, true);
  EXPECT_FALSE(sps.bConstraintSet2);
  InitSeqParamSet(&sps, &layer.config, &layer.internal, 1, 0, true, 2, false);
  EXPECT_FALSE(sps.bConstraintSet2);
}

// Covers the SPS without ffmpeg by parsing it with the decoder's own code. The sizes come back in
// macroblocks, 640 / 16 = 40 and 368 / 16 = 23, and the 8 rows between 368 and 360 as a bottom
// offset of 4.
TEST(WriteSeqParamSetRbsp, DecoderReadsBackEveryValue) {
  Layer layer = MakeLayer(640, 368, 30.0f, 100, 500000);
  layer.internal.iActualHeight = 360;
  SeqParamSet sps;
  InitSeqParamSet(&sps, &layer.config, &layer.internal, 3, 2, true, 1, false);
  // Only entry 2 is nonzero, so an offset taken from a wrong entry would give id 2 instead of 7.
  const int32_t deltas[kIdDeltaCount] = {0, 0, 5, 0};
  const SSubsetSps read = ReadSps(Rbsp([&](SBsWriter* bs) { WriteSeqParamSetRbsp(&sps, bs, deltas); }));
  EXPECT_EQ(7, read.sSps.iSpsId);  // index 2 plus its offset
  EXPECT_EQ(100, read.sSps.uiProfileIdc);
  // Compared with the record and not with a constant, because InitSeqParamSet() chose the level
  // from an open configuration.
  EXPECT_EQ(sps.uiLevelIdc, read.sSps.uiLevelIdc);
  EXPECT_EQ(40u, read.sSps.iMbWidth);
  EXPECT_EQ(23u, read.sSps.iMbHeight);
  EXPECT_EQ(4, read.sSps.iFrameCropBottomOffset);
  EXPECT_EQ(3, read.sSps.iNumRefFrames);
  EXPECT_EQ(3u, read.sSps.sVui.uiMaxDecFrameBuffering);
  EXPECT_EQ(1, read.sSps.uiChromaFormatIdc);
}

TEST(WriteSeqParamSetRbsp, ListedIndexesAboveTheOffsetTableWriteTheirOwnId) {
  // Offsets exist for record indexes 0..3 only; a listed SPS at index 31 is
  // written as id 31 and never reads past the offsets.
  Layer layer = MakeLayer(176, 144, 30.0f);
  SeqParamSet sps;
  // Index 31 is the last one below kMaxSpsCount. With offsets of 9 in the table, a wrongly added
  // offset would turn the id into 40.
  InitSeqParamSet(&sps, &layer.config, &layer.internal, 1, 31, true, 1, false);
  std::vector<int32_t> deltas(kIdDeltaCount, 9);  // exactly four entries, so ASan sees a read past them
  const SSubsetSps read = ReadSps(Rbsp([&](SBsWriter* bs) { WriteSeqParamSetRbsp(&sps, bs, deltas.data()); }));
  EXPECT_EQ(31, read.sSps.iSpsId);
}

TEST(WriteSubsetSeqParamSetRbsp, ScalableExtensionReadBack) {
  Layer layer = MakeLayer(640, 480, 30.0f, 83);
  SubsetSeqParamSet subset;
  // The record is filled for index 1 of a two-layer stream. There is no scalable_base argument
  // here, and the test expects constraint_set2 to stay clear for an enhancement layer.
  ASSERT_EQ(0, InitSubsetSeqParamSet(&subset, &layer.config, &layer.internal, 1, 1, true, 2));
  EXPECT_FALSE(subset.sSps.bConstraintSet2);
  const int32_t deltas[kIdDeltaCount] = {};
  // The final true makes ReadSps() parse the bits as a subset SPS, without which the extension
  // fields would not be read.
  const SSubsetSps read = ReadSps(Rbsp([&](SBsWriter* bs) { WriteSubsetSeqParamSetRbsp(&subset, bs, deltas); }), true);
  EXPECT_EQ(83, read.sSps.uiProfileIdc);
  EXPECT_EQ(1, read.sSps.iSpsId);
  EXPECT_EQ(0, read.sSps.bVuiParamPresentFlag);
  // SubsetSeqParamSet has no field for this flag or for the chroma phase, so both values of 1 come
  // from the writer itself.
  EXPECT_EQ(1, read.sSpsSvcExt.bInterLayerDeblockingFilterCtrlPresentFlag);
  EXPECT_EQ(0, read.sSpsSvcExt.uiExtendedSpatialScalability);
  EXPECT_EQ(1, read.sSpsSvcExt.uiChromaPhaseYPlus1);
  EXPECT_EQ(0, read.sSpsSvcExt.bSeqTCoeffLevelPredFlag);
  EXPECT_EQ(1, read.sSpsSvcExt.bSliceHeaderRestrictionFlag);
  EXPECT_EQ(0, read.sSpsSvcExt.bSvcVuiParamPresentFlag);

  // A profile left open stays 0 in a subset SPS.
  layer.config.uiProfileIdc = 0;
  InitSubsetSeqParamSet(&subset, &layer.config, &layer.internal, 1, 1, true, 2);
  // This differs from InitSeqParamSet(), where the "profile left open" case is signalled as 66.
  EXPECT_EQ(0, subset.sSps.uiProfileIdc);
}

TEST(WritePicParamSetRbsp, TransformFlagsInTraceHeaders) {
  if (!wels_test::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  Layer layer = MakeLayer(176, 144, 30.0f, 100);
  SeqParamSet sps;
  InitSeqParamSet(&sps, &layer.config, &layer.internal, 1, 0, true, 1, false);
  AnnexBStream stream;
  ASSERT_TRUE(stream.Add(7, SpsRbsp(sps)));
  ASSERT_TRUE(stream.Add(8, PpsRbsp(MakePps(0, true, true, -3))));
  // Has the same id as the PPS before it. The trace reports both in stream order, so pps[0] is the
  // one with the 8x8 transform and pps[1] the one without.
  ASSERT_TRUE(stream.Add(8, PpsRbsp(MakePps(0, false, false, 2))));
  const std::vector<wels_test::TraceSection> pps = stream.Trace("Picture Parameter Set");
  ASSERT_EQ(2u, pps.size());
  // The initial QP and QS of 26 are traced as 0 because the syntax subtracts 26. The one
  // configured chroma offset, -3, is expected for both chroma planes.
  const std::map<std::string, int64_t> with_8x8 = {
      {"pic_parameter_set_id", 0}, {"seq_parameter_set_id", 0}, {"entropy_coding_mode_flag", 1},
      {"bottom_field_pic_order_in_frame_present_flag", 0}, {"num_slice_groups_minus1", 0},
      {"num_ref_idx_l0_default_active_minus1", 0}, {"weighted_pred_flag", 0}, {"weighted_bipred_idc", 0},
      {"pic_init_qp_minus26", 0}, {"pic_init_qs_minus26", 0}, {"chroma_qp_index_offset", -3},
      {"deblocking_filter_control_present_flag", 1}, {"constrained_intra_pred_flag", 0},
      {"redundant_pic_cnt_present_flag", 0}, {"transform_8x8_mode_flag", 1},
      {"pic_scaling_matrix_present_flag", 0}, {"second_chroma_qp_index_offset", -3}};
  for (const auto& field : with_8x8) EXPECT_EQ(field.second, Field(pps[0], field.first)) << field.first;
  EXPECT_EQ(0, Field(pps[1], "entropy_coding_mode_flag"));
  EXPECT_EQ(2, Field(pps[1], "chroma_qp_index_offset"));
  EXPECT_EQ(-1, Field(pps[1], "transform_8x8_mode_flag"));  // not written without the 8x8 transform
}

// Checks the position of the size fields bit by bit and then through the decoder. A 360-row
// picture rounds up to (360 + 15) >> 4 = 23 macroblock rows.
TEST(WritePicParamSetRbsp, PictureSizeAfterTheEntropyAndFieldFlags) {
  PicParamSet pps = MakePps(0, true);
  pps.bPicSizeInPps = true;
  pps.iPicMbWidth = (640 + 15) >> 4;
  pps.iPicMbHeight = (360 + 15) >> 4;
  const std::vector<uint8_t> rbsp = PpsRbsp(pps);
  using wels_test::Ue;
  // In order: PPS id, SPS id, the CABAC flag, the field flag, width minus one, height minus one
  // and the cropping flag. That is 1 + 1 + 1 + 1 + 11 + 9 + 1 = 25 bits.
  const std::string head = Ue(0) + Ue(0) + "1" + "0" + Ue(39) + Ue(22) + "0";
  std::string written;
  // Bits are taken from the most significant end of each byte: i = 9 is bit 6 of byte 1.
  for (size_t i = 0; i < head.size(); ++i) written += (rbsp[i / 8] >> (7 - i % 8)) & 1 ? '1' : '0';
  EXPECT_EQ(head, written);

  // The decoder reads it when told the stream carries the size.
  Layer layer = MakeLayer(640, 368, 30.0f);
  SeqParamSet sps;
  InitSeqParamSet(&sps, &layer.config, &layer.internal, 1, 0, true, 1, false);
  const SSubsetSps read_sps = ReadSps(SpsRbsp(sps));
  // Entry 0 is the SPS that the PPS names, and the other 31 entries are null.
  const SSps* sps_of_id[32] = {&read_sps.sSps};
  SPps read;
  SBitStringAux bs;
  ASSERT_EQ(0, wels_test::StartRbspReader(rbsp, &bs));
  // The true tells the parser that size fields follow the flags. Without it the same bits would be
  // read as the fields that come next in an ordinary PPS.
  ASSERT_EQ(0, ParsePpsFields(nullptr, &bs, sps_of_id, true, &read));
  EXPECT_EQ(40, read.uiPicWidthInMbs);
  EXPECT_EQ(23, read.uiPicHeightInMbs);
  EXPECT_EQ(0, read.bFrameCroppingFlag);
  EXPECT_EQ(1, read.bEntropyCodingModeFlag);
  EXPECT_EQ(1, read.bDeblockingFilterControlPresentFlag);
}

TEST(InitPicParamSet, RefusesAMissingRecordOrReference) {
  PicParamSet pps;
  // A nonzero pattern, so that a refused call which clears or partly fills the record shows up in
  // the memcmp below.
  memset(&pps, 0x5a, sizeof(pps));
  const PicParamSet before = pps;
  const uint32_t sps_id = 1, subset_id = 2;
  EXPECT_EQ(1, InitPicParamSet(nullptr, &sps_id, &subset_id, 0, true, false, false, false, 0));
  EXPECT_EQ(1, InitPicParamSet(&pps, nullptr, nullptr, 0, true, false, false, false, 0));
  // The subset id is present but use_subset is false, so the missing SPS id still refuses the
  // call. The next line tests the reverse.
  EXPECT_EQ(1, InitPicParamSet(&pps, nullptr, &subset_id, 0, true, false, false, false, 0));
  EXPECT_EQ(1, InitPicParamSet(&pps, &sps_id, nullptr, 0, true, true, false, false, 0));
  EXPECT_EQ(0, memcmp(&before, &pps, sizeof(pps)));
  // Both references are given, and use_subset must pick the subset's 2 over the SPS's 1.
  ASSERT_EQ(0, InitPicParamSet(&pps, &sps_id, &subset_id, 5, true, true, true, false, 4));
  EXPECT_EQ(2u, pps.iSpsId);
  EXPECT_EQ(5u, pps.iPpsId);
  EXPECT_EQ(26, pps.iPicInitQp);
  EXPECT_EQ(26, pps.iPicInitQs);
  EXPECT_EQ(4, pps.iChromaQpIndexOffset);
}

}  // namespace
}  // namespace wels
