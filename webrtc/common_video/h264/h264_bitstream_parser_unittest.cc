/*
 * Drives H264BitstreamParser with synthetic Annex B streams and checks the reported QP and the
 * exact log text. WriteSliceHeader turns SPS, PPS and slice settings into header bits, SliceUnit
 * escapes them into a NAL unit, and Stream puts the two parameter sets in front. The same writer
 * can stop just before a named read, which yields the cut slices of the truncation tests. The
 * names given to it are the texts expected in the log, so a reworded read in the parser needs the
 * same change here.
 */
#include "webrtc/common_video/h264/h264_bitstream_parser.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/allocation_counter/allocation_counter.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/common_video/h264/h264_test_bits.h"

namespace webrtc {
namespace {

using h264_test::AnnexB;
using h264_test::Append;
using h264_test::PpsFields;
using h264_test::PpsPayload;
using h264_test::SpsFields;
using h264_test::SpsPayload;
using h264_test::TestBitWriter;

struct SliceFields {
  // The other headers used below are 0x41 (nal_ref_idc 2, type 1) and 0x01 (nal_ref_idc 0, type 1,
  // so no marking syntax).
  uint8_t header = 0x65;  // nal_ref_idc 3, IDR.
  uint32_t first_mb = 0;
  uint32_t slice_type = 7;  // I.
  // Must equal the SPS's log2_max_frame_num_minus4 + 4, or the reader takes every later field from
  // the wrong bit.
  uint32_t frame_num_bits = 4;
  bool field_pic = false;
  bool override_refs = false;
  uint32_t l0_refs_minus1 = 1;  // With override_refs.
  bool list_modification = false;
  bool luma_weight = true;
  bool chroma_weight = true;
  bool adaptive_marking = false;
  int32_t qp_delta = 0;
};

// Writes a slice header in the syntax order the parser reads, up to the
// field whose failed-read text is `stop` (or whole, with cabac and
// deblocking fields after the QP delta when `stop` is empty). True when it
// stopped.
bool WriteSliceHeader(const SpsFields& sps, const PpsFields& pps, const SliceFields& s,
                      const std::string& stop, TestBitWriter* w) {
  // Slice types 5 to 9 repeat 0 to 4, so 5 counts as P, 6 as B and 7 as I.
  const uint32_t type = s.slice_type % 5;
  // Type 3 (SP) has the reference and weight syntax of P.
  const bool p = type == 0 || type == 3;
  const bool b = type == 1;
  const bool idr = (s.header & 0x0f) == 5;
  // An empty `stop` matches none of these texts, so the header is then written whole. Fields
  // written without such a check cannot be chosen as the cut.
  auto at = [&](const char* text) { return stop == text; };
  const char* kGolomb = "slice_reader.ReadExponentialGolomb(&golomb_tmp)";
  if (at(kGolomb)) return true;
  w->Ue(s.first_mb);
  if (at("slice_reader.ReadExponentialGolomb(&slice_type)")) return true;
  w->Ue(s.slice_type);
  // pic_parameter_set_id.
  w->Ue(0);
  if (sps.separate_colour_plane_flag) {
    if (at("slice_reader.ReadBits(&bits_tmp, 2)")) return true;
    w->Bits(1, 2);
  }
  if (at("slice_reader.ReadBits(&bits_tmp, sps_->log2_max_frame_num_minus4 + 4)")) return true;
  // The width comes from the slice settings and not from the SPS, which is why the two have to
  // agree.
  w->Bits(1, s.frame_num_bits);
  if (!sps.frame_mbs_only_flag) {
    if (at("slice_reader.ReadBits(&field_pic_flag, 1)")) return true;
    w->Bits(s.field_pic, 1);
    if (s.field_pic) {
      // Reached only for field pictures; the bit written next is bottom_field_flag.
      if (at("slice_reader.ReadBits(&bits_tmp, 1)")) return true;
      w->Bits(1, 1);
    }
  }
  // idr_pic_id, present in IDR slices only.
  if (idr) w->Ue(2);
  if (sps.pic_order_cnt_type == 0) {
    if (at("slice_reader.ReadBits( &bits_tmp, sps_->log2_max_pic_order_cnt_lsb_minus4 + 4)"))
      return true;
    w->Bits(3, sps.log2_max_pic_order_cnt_lsb_minus4 + 4);
    // The bottom field's POC delta exists only for frames: a field picture has no second field to
    // describe.
    if (pps.bottom_field_pic_order_in_frame_present_flag && !s.field_pic) w->Se(-1);
  }
  // POC type 1 sends deltas in place of the LSBs, and none when the SPS says they are always zero.
  // Type 2 writes nothing in either branch.
  if (sps.pic_order_cnt_type == 1 && !sps.delta_pic_order_always_zero_flag) {
    w->Se(1);
    if (pps.bottom_field_pic_order_in_frame_present_flag && !s.field_pic) w->Se(-1);
  }
  if (pps.redundant_pic_cnt_present_flag) w->Ue(0);
  // direct_spatial_mv_pred_flag, for B slices only.
  if (b) w->Bits(1, 1);
  if (p || b) {
    if (at("slice_reader.ReadBits(&num_ref_idx_active_override_flag, 1)")) return true;
    w->Bits(s.override_refs, 1);
    if (s.override_refs) {
      if (at("slice_reader.ReadExponentialGolomb(&num_ref_idx_l0_active_minus1)")) return true;
      w->Ue(s.l0_refs_minus1);
      if (b) {
        if (at("slice_reader.ReadExponentialGolomb(&num_ref_idx_l1_active_minus1)")) return true;
        // An overriding B slice always has one list 1 reference; the weight loop below relies on
        // this count.
        w->Ue(0);
      }
    }
    for (int list = 0; list < (b ? 2 : 1); ++list) {
      if (at(list == 0 ? "slice_reader.ReadBits(&ref_pic_list_modification_flag_l0, 1)"
                       : "slice_reader.ReadBits(&ref_pic_list_modification_flag_l1, 1)"))
        return true;
      w->Bits(s.list_modification, 1);
      if (s.list_modification) {
        // Operation 0 and operation 2 each carry one operand, and 3 ends the list. A cut before
        // the 3 therefore makes the reader fail on its third operation, after it has consumed both
        // operands.
        w->Ue(0);  // abs_diff_pic_num_minus1 follows.
        w->Ue(4);
        w->Ue(2);  // long_term_pic_num follows.
        w->Ue(1);
        if (at("slice_reader.ReadExponentialGolomb( &modification_of_pic_nums_idc)")) return true;
        w->Ue(3);
      }
    }
  }
  // Only weighted_bipred_idc 1 sends weights for B slices; with 2 they are derived and the slice
  // holds no table.
  if ((pps.weighted_pred_flag && p) || (pps.weighted_bipred_idc == 1 && b)) {
    // The luma and chroma weight denominators. The chroma parts of the table are written
    // unconditionally, so a weighted case needs an SPS whose slices carry chroma.
    w->Ue(5);
    w->Ue(4);
    for (int list = 0; list < (b ? 2 : 1); ++list) {
      // The table has one entry per active reference, so this count must match what the reader
      // derives. An override replaces the PPS defaults: l0_refs_minus1 of 1 gives two entries,
      // whatever the PPS says.
      const uint32_t refs =
          s.override_refs ? (list == 0 ? s.l0_refs_minus1 + 1 : 1)
                          : (list == 0 ? pps.num_ref_idx_l0_default_active_minus1 + 1
                                       : pps.num_ref_idx_l1_default_active_minus1 + 1);
      for (uint32_t i = 0; i < refs; ++i) {
        if (at(list == 0 ? "slice_reader.ReadBits(&luma_weight_l0_flag, 1)"
                         : "slice_reader.ReadBits(&luma_weight_l1_flag, 1)"))
          return true;
        w->Bits(s.luma_weight, 1);
        if (s.luma_weight) {
          w->Se(-3);
          w->Se(7);
        }
        if (at(list == 0 ? "slice_reader.ReadBits(&chroma_weight_l0_flag, 1)"
                         : "slice_reader.ReadBits(&chroma_weight_l1_flag, 1)"))
          return true;
        w->Bits(s.chroma_weight, 1);
        if (s.chroma_weight) {
          // Weight and offset for Cb, then for Cr: -2, -1, 0, 1. Their codes differ in length, so
          // skipping a wrong number of them shifts the QP delta.
          for (int j = 0; j < 4; ++j) w->Se(j - 2);
        }
      }
    }
  }
  // Reference marking is present only when nal_ref_idc is not zero.
  if ((s.header & 0x60) != 0) {
    if (idr) {
      // no_output_of_prior_pics_flag and long_term_reference_flag; an IDR slice has these two bits
      // in place of the adaptive marking flag.
      w->Bits(0, 2);
    } else {
      if (at("slice_reader.ReadBits(&adaptive_ref_pic_marking_mode_flag, 1)")) return true;
      w->Bits(s.adaptive_marking, 1);
      if (s.adaptive_marking) {
        // Runs through each operation with its own operand count: none for 5, two for 3 and one
        // for the rest. The 0 written after the loop ends the list.
        for (uint32_t operation : {1, 2, 3, 4, 5, 6}) {
          w->Ue(operation);
          if (operation != 5) w->Ue(1);
          if (operation == 3) w->Ue(2);
        }
        if (at("slice_reader.ReadExponentialGolomb( &memory_management_control_operation)"))
          return true;
        w->Ue(0);
      }
    }
  }
  if (pps.entropy_coding_mode_flag && !(type == 2 || type == 4)) w->Ue(1);
  if (at("slice_reader.ReadSignedExponentialGolomb(&last_slice_qp_delta)")) return true;
  w->Se(s.qp_delta);
  w->Ue(0);  // disable_deblocking_filter_idc.
  // Callers that ask for a cut assert on the result, so a misspelt text, or a field these settings
  // never reach, fails the test at once.
  return false;
}

// The header byte is kept out of the escaping and handed to AnnexB. Escaping keeps zero runs in
// the header bits from looking like a start code.
std::vector<uint8_t> SliceUnit(const SpsFields& sps, const PpsFields& pps, const SliceFields& s) {
  TestBitWriter w;
  WriteSliceHeader(sps, pps, s, "", &w);
  std::vector<uint8_t> escaped;
  const std::vector<uint8_t> rbsp = w.Bytes();
  H264WriteRbsp(rbsp.data(), rbsp.size(), &escaped);
  return AnnexB(s.header, escaped);
}

// The order matters: the parser handles units in sequence and needs both parameter sets before it
// can read the slice.
std::vector<uint8_t> Stream(const SpsFields& sps, const PpsFields& pps, const SliceFields& s) {
  std::vector<uint8_t> stream = AnnexB(0x67, SpsPayload(sps));
  Append(&stream, AnnexB(0x68, PpsPayload(pps)));
  Append(&stream, SliceUnit(sps, pps, s));
  return stream;
}

// Here 26 - 4 + 6 = 28, so both the PPS value and the slice delta have to be picked up.
TEST(H264BitstreamParserTest, LastSliceQpIsInitialQpPlusSliceDelta) {
  PpsFields pps;
  pps.pic_init_qp_minus26 = -4;
  SliceFields slice;
  slice.qp_delta = 6;
  H264BitstreamParser parser;
  int qp = -1;
  EXPECT_FALSE(parser.GetLastSliceQp(&qp));
  const std::vector<uint8_t> stream = Stream(SpsFields(), pps, slice);
  parser.ParseBitstream(stream.data(), stream.size());
  ASSERT_TRUE(parser.GetLastSliceQp(&qp));
  EXPECT_EQ(28, qp);
}

// The encoder and the decoder read every frame's QP on the frame path: once
// the parser has seen a stream's largest frame, its frames allocate nothing,
// slices longer than the header prefix included.
TEST(H264BitstreamParserTest, ASteadyRunOfFramesAllocatesNothing) {
  H264BitstreamParser parser;
  const std::vector<uint8_t> key = Stream(SpsFields(), PpsFields(), SliceFields());
  // The key frame supplies the SPS and PPS; the frames built below hold slices only.
  parser.ParseBitstream(key.data(), key.size());
  std::vector<std::vector<uint8_t>> frames;
  for (int slices = 1; slices <= 3; ++slices) {
    std::vector<uint8_t> frame;
    for (int i = 0; i < slices; ++i) {
      SliceFields slice;
      slice.header = 0x41;
      slice.slice_type = 5;  // P.
      // A frame of three slices has deltas 3, 4 and 5, so its QP is 26 + 5 = 31. Reporting any
      // slice but the last gives another value.
      slice.qp_delta = slices + i;
      std::vector<uint8_t> unit = SliceUnit(SpsFields(), PpsFields(), slice);
      // 0x55 bytes form neither a start code nor an escape, so they lengthen the slice without
      // changing how it is split or read.
      unit.insert(unit.end(), 400, 0x55);  // Slice data.
      Append(&frame, unit);
    }
    frames.push_back(frame);
  }
  // Warm-up: the parser's buffers grow to the largest frame here, before counting starts.
  for (const std::vector<uint8_t>& frame : frames) parser.ParseBitstream(frame.data(), frame.size());

  kiv_test::ScopedAllocationCounter allocations;
  int qps = 0;
  for (int i = 0; i < 300; ++i) {
    // Taken by reference, since a copy would allocate inside the counted region.
    const std::vector<uint8_t>& frame = frames[i % 3];
    parser.ParseBitstream(frame.data(), frame.size());
    int qp = -1;
    // Matches are tallied and checked after the loop, which keeps the test framework's own work
    // out of the measured run.
    if (parser.GetLastSliceQp(&qp) && qp == 25 + 2 * (i % 3 + 1)) ++qps;
  }
  EXPECT_EQ(0, allocations.count());
  EXPECT_EQ(300, qps);  // The last of n slices has QP delta 2n - 1.
}

// Slices of every kind the reader walks through: P, B and field slices,
// weights, list modifications, marking operations, POC type 1.
TEST(H264BitstreamParserTest, ReadsEverySliceShapeUpToTheQpDelta) {
  struct Case {
    const char* name;
    SpsFields sps;
    PpsFields pps;
    SliceFields slice;
  };
  std::vector<Case> cases;
  Case p{"P with weights, modification, marking", {}, {}, {}};
  // With override_refs this P slice writes weights for two list 0 references, and its non-zero
  // nal_ref_idc brings in the marking operations.
  p.pps.weighted_pred_flag = true;
  p.pps.entropy_coding_mode_flag = true;
  p.slice.header = 0x41;
  p.slice.slice_type = 5;
  p.slice.override_refs = true;
  p.slice.list_modification = true;
  p.slice.adaptive_marking = true;
  cases.push_back(p);
  Case b{"B with implicit refs and weights", {}, {}, {}};
  b.sps.profile_idc = 100;
  b.pps.weighted_bipred_idc = 1;
  // Without an override the count comes from here: 2 + 1 = 3 list 0 weight entries.
  b.pps.num_ref_idx_l0_default_active_minus1 = 2;
  b.pps.bottom_field_pic_order_in_frame_present_flag = true;
  b.slice.header = 0x01;
  b.slice.slice_type = 6;
  b.slice.list_modification = true;
  cases.push_back(b);
  Case field{"bottom field, POC type 1", {}, {}, {}};
  field.sps.frame_mbs_only_flag = false;
  field.sps.pic_order_cnt_type = 1;
  field.pps.redundant_pic_cnt_present_flag = true;
  field.slice.field_pic = true;
  cases.push_back(field);
  Case planes{"separate colour planes", {}, {}, {}};
  planes.sps.profile_idc = 244;
  planes.sps.chroma_format_idc = 3;
  planes.sps.separate_colour_plane_flag = true;
  planes.sps.log2_max_frame_num_minus4 = 12;
  // 12 + 4 = 16 bits, in step with the SPS line above.
  planes.slice.frame_num_bits = 16;
  cases.push_back(planes);
  for (Case& c : cases) {
    // The expected QPs are 1, 26 and 43. The delta comes after all the optional fields, so one bit
    // read too many or too few before it shows up as a wrong or absent QP.
    for (int32_t delta : {-25, 0, 17}) {
      c.slice.qp_delta = delta;
      const std::vector<uint8_t> stream = Stream(c.sps, c.pps, c.slice);
      // A fresh parser for each stream, so a QP left from an earlier one cannot satisfy the check.
      H264BitstreamParser parser;
      parser.ParseBitstream(stream.data(), stream.size());
      int qp = -1;
      ASSERT_TRUE(parser.GetLastSliceQp(&qp)) << c.name;
      EXPECT_EQ(26 + delta, qp) << c.name;
    }
  }
}

TEST(H264BitstreamParserTest, RefusesOutOfRangeQpAndSlicesWithoutParameterSets) {
  kiv_test::CapturingLogSink log;
  H264BitstreamParser parser;
  int qp = -1;
  // A slice before any SPS.
  const std::vector<uint8_t> slice = SliceUnit(SpsFields(), PpsFields(), SliceFields());
  parser.ParseBitstream(slice.data(), slice.size());
  // Error 1 is Result::kInvalidStream.
  EXPECT_EQ(1, log.CountExact("Failed to parse bitstream. Error: 1"));
  EXPECT_FALSE(parser.GetLastSliceQp(&qp));

  // With an initial QP of 26 the sums would be 78 and -26. The message is already expected after
  // parsing, before the QP is asked for.
  for (int32_t delta : {52, -52}) {
    SliceFields out_of_range;
    out_of_range.qp_delta = delta;
    const std::vector<uint8_t> stream = Stream(SpsFields(), PpsFields(), out_of_range);
    log.Clear();
    parser.ParseBitstream(stream.data(), stream.size());
    EXPECT_EQ(1, log.CountExact("Parsed QP value out of range."));
    EXPECT_FALSE(parser.GetLastSliceQp(&qp));
  }
  // Delta 51 on top of the highest initial QP gives 77: refused on reading.
  PpsFields high;
  // The initial QP becomes 26 + 25 = 51, and with the delta of 51 the sum is 102. The delta itself
  // is one less than those refused above, so it is the sum that rules this QP out.
  high.pic_init_qp_minus26 = 25;
  SliceFields too_high;
  too_high.qp_delta = 51;
  const std::vector<uint8_t> stream = Stream(SpsFields(), high, too_high);
  log.Clear();
  parser.ParseBitstream(stream.data(), stream.size());
  // Asked before the log is counted, so that a message from this call is included.
  EXPECT_FALSE(parser.GetLastSliceQp(&qp));
  EXPECT_EQ(1, log.CountExact("Parsed invalid QP from bitstream."));
}

// Valid parameter sets come first, so the refusal can only be due to the NAL unit type: error 2 is
// kUnsupportedStream, while a lacking SPS would give error 1.
TEST(H264BitstreamParserTest, ExtensionSlicesAreUnsupported) {
  for (uint8_t header : {0x74, 0x75}) {  // Types 20 and 21.
    kiv_test::CapturingLogSink log;
    SliceFields slice;
    slice.header = header;
    slice.slice_type = 5;
    H264BitstreamParser parser;
    const std::vector<uint8_t> stream = Stream(SpsFields(), PpsFields(), slice);
    parser.ParseBitstream(stream.data(), stream.size());
    EXPECT_EQ(1, log.CountExact("Unsupported nal unit type.")) << int{header};
    EXPECT_EQ(1, log.CountExact("Failed to parse bitstream. Error: 2")) << int{header};
  }
}

TEST(H264BitstreamParserTest, FailedParameterSetsAreForgotten) {
  kiv_test::CapturingLogSink log;
  H264BitstreamParser parser;
  std::vector<uint8_t> stream = Stream(SpsFields(), PpsFields(), SliceFields());
  parser.ParseBitstream(stream.data(), stream.size());
  int qp = -1;
  ASSERT_TRUE(parser.GetLastSliceQp(&qp));
  // A truncated SPS clears the kept one: the next slice cannot be read.
  std::vector<uint8_t> broken = AnnexB(0x67, {0x42});
  // This slice is readable with the SPS from the first stream, so its failure shows that the old
  // SPS was dropped and not kept as a fallback.
  Append(&broken, SliceUnit(SpsFields(), PpsFields(), SliceFields()));
  parser.ParseBitstream(broken.data(), broken.size());
  EXPECT_EQ(1, log.CountExact("Unable to parse SPS from H264 bitstream."));
  EXPECT_EQ(1, log.CountExact("Failed to parse bitstream. Error: 1"));
  std::vector<uint8_t> broken_pps = AnnexB(0x68, {});
  // The PPS payload is a single zero byte: its first Exp-Golomb code never meets the 1 bit that
  // would end its prefix.
  broken_pps.push_back(0x00);
  parser.ParseBitstream(broken_pps.data(), broken_pps.size());
  EXPECT_EQ(1, log.CountExact("Unable to parse PPS from H264 bitstream."));
}

// Each failed read names itself: a slice cut just before the field, with
// the field's first bits made unreadable (zero bits a ue(v) cannot end in,
// or fewer bits than a fixed-size field needs).
TEST(H264BitstreamParserTest, TruncatedSliceNamesTheFailedRead) {
  struct Case {
    // Serves both as the place where the writer stops and as the text expected in the log.
    const char* read;
    SpsFields sps;
    PpsFields pps;
    SliceFields slice;
    int read_bits;  // Bits of a fixed-size field; 0 for Exp-Golomb ones.
  };
  SpsFields planes;
  planes.profile_idc = 244;
  planes.chroma_format_idc = 3;
  planes.separate_colour_plane_flag = true;
  SpsFields fields;
  fields.frame_mbs_only_flag = false;
  PpsFields weighted;
  weighted.weighted_pred_flag = true;
  weighted.weighted_bipred_idc = 1;
  SliceFields idr;
  SliceFields p;
  p.header = 0x41;
  p.slice_type = 5;
  SliceFields b = p;
  b.slice_type = 6;
  SliceFields p_override = p;
  p_override.override_refs = true;
  SliceFields b_override = b;
  b_override.override_refs = true;
  SliceFields p_modified = p;
  p_modified.list_modification = true;
  SliceFields bottom = idr;
  bottom.field_pic = true;
  SliceFields marking = p;
  marking.adaptive_marking = true;
  // The texts are compared exactly, including the space that some have after the opening bracket.
  // Each entry's settings must make the named field present.
  const Case cases[] = {
      {"slice_reader.ReadExponentialGolomb(&golomb_tmp)", {}, {}, idr, 0},
      {"slice_reader.ReadExponentialGolomb(&slice_type)", {}, {}, idr, 0},
      {"slice_reader.ReadBits(&bits_tmp, 2)", planes, {}, idr, 2},
      {"slice_reader.ReadBits(&bits_tmp, sps_->log2_max_frame_num_minus4 + 4)", {}, {}, idr, 4},
      {"slice_reader.ReadBits(&field_pic_flag, 1)", fields, {}, idr, 1},
      {"slice_reader.ReadBits(&bits_tmp, 1)", fields, {}, bottom, 1},
      {"slice_reader.ReadBits( &bits_tmp, sps_->log2_max_pic_order_cnt_lsb_minus4 + 4)", {}, {}, idr, 6},
      {"slice_reader.ReadBits(&num_ref_idx_active_override_flag, 1)", {}, {}, p, 1},
      {"slice_reader.ReadExponentialGolomb(&num_ref_idx_l0_active_minus1)", {}, {}, p_override, 0},
      {"slice_reader.ReadExponentialGolomb(&num_ref_idx_l1_active_minus1)", {}, {}, b_override, 0},
      {"slice_reader.ReadBits(&ref_pic_list_modification_flag_l0, 1)", {}, {}, p, 1},
      {"slice_reader.ReadBits(&ref_pic_list_modification_flag_l1, 1)", {}, {}, b, 1},
      {"slice_reader.ReadExponentialGolomb( &modification_of_pic_nums_idc)", {}, {}, p_modified, 0},
      {"slice_reader.ReadBits(&luma_weight_l0_flag, 1)", {}, weighted, p, 1},
      {"slice_reader.ReadBits(&chroma_weight_l0_flag, 1)", {}, weighted, p, 1},
      {"slice_reader.ReadBits(&luma_weight_l1_flag, 1)", {}, weighted, b, 1},
      {"slice_reader.ReadBits(&chroma_weight_l1_flag, 1)", {}, weighted, b, 1},
      {"slice_reader.ReadBits(&adaptive_ref_pic_marking_mode_flag, 1)", {}, {}, p, 1},
      {"slice_reader.ReadExponentialGolomb( &memory_management_control_operation)", {}, {}, marking, 0},
      {"slice_reader.ReadSignedExponentialGolomb(&last_slice_qp_delta)", {}, {}, idr, 0},
  };
  for (const Case& c : cases) {
    // first_mb_in_slice's length moves the field by two bits a step and
    // frame_num's by one, until the zero padding to the byte's end is
    // shorter than a fixed-size field.
    bool built = false;
    // These values take 1, 3, 5 and 7 bits as Exp-Golomb codes. Together with the optional extra
    // frame_num bit, a field after frame_num can be placed at any of the eight bit positions.
    for (uint32_t first_mb : {0u, 1u, 3u, 7u}) {
      for (uint32_t frame_num_extra : {0u, 1u}) {
        SpsFields sps = c.sps;
        // The SPS and the slice are widened together, so the reader still finds the fields where
        // they were written.
        sps.log2_max_frame_num_minus4 += frame_num_extra;
        SliceFields slice = c.slice;
        slice.first_mb = first_mb;
        slice.frame_num_bits = sps.log2_max_frame_num_minus4 + 4;
        TestBitWriter w;
        ASSERT_TRUE(WriteSliceHeader(sps, c.pps, slice, c.read, &w)) << c.read;
        // Zero bits left up to the byte's end: 13 bits written leave 3, and 16 leave none.
        const size_t padding = (8 - w.BitCount() % 8) % 8;
        // Enough padding would let the read succeed on zeros. For the 2-bit colour plane field the
        // bits before it number 9, 11, 13, then 15; only the last leaves fewer than two.
        // Exp-Golomb fields need no such test.
        if (c.read_bits > 0 && padding >= static_cast<size_t>(c.read_bits)) continue;
        std::vector<uint8_t> stream = AnnexB(0x67, SpsPayload(sps));
        Append(&stream, AnnexB(0x68, PpsPayload(c.pps)));
        std::vector<uint8_t> payload;
        // The payload has to end in zero padding: a 1 bit after the cut could complete an
        // Exp-Golomb code, and the read would not fail.
        const std::vector<uint8_t> rbsp = w.Bytes(false);
        H264WriteRbsp(rbsp.data(), rbsp.size(), &payload);
        Append(&stream, AnnexB(slice.header, payload));
        kiv_test::CapturingLogSink log;
        H264BitstreamParser parser;
        parser.ParseBitstream(stream.data(), stream.size());
        EXPECT_EQ(1, log.CountExact(std::string("ParseNonParameterSetNalu: FAILED: ") + c.read))
            << c.read;
        EXPECT_EQ(1, log.CountExact("Failed to parse bitstream. Error: 1")) << c.read;
        int qp = -1;
        EXPECT_FALSE(parser.GetLastSliceQp(&qp)) << c.read;
        built = true;
        break;
      }
      if (built) break;
    }
    // Without this check, a case whose alignments were all skipped would pass untested.
    EXPECT_TRUE(built) << "no alignment cuts " << c.read;
  }
}


// A header longer than the first bytes the reader unescapes is read from the
// whole unit, and a read failing there is reported once.
TEST(H264BitstreamParserTest, LongSliceHeadersAreReadWhole) {
  PpsFields pps;
  pps.weighted_pred_flag = true;
  SliceFields slice;
  slice.header = 0x41;
  slice.slice_type = 5;
  slice.override_refs = true;
  // Each entry takes 12 bits of luma and 14 bits less one flag, plus that flag, for chroma: 26 in
  // all. A hundred of them make 2600 bits, or 325 bytes.
  slice.l0_refs_minus1 = 99;  // About 26 bits of weights each.
  slice.qp_delta = -7;
  {
    kiv_test::CapturingLogSink log;
    const std::vector<uint8_t> stream = Stream(SpsFields(), pps, slice);
    // Guards the premise: if the header shrank, the test would no longer reach the path that reads
    // the whole unit.
    ASSERT_GT(stream.size(), 300u);
    H264BitstreamParser parser;
    parser.ParseBitstream(stream.data(), stream.size());
    int qp = -1;
    ASSERT_TRUE(parser.GetLastSliceQp(&qp));
    EXPECT_EQ(19, qp);
    // The first attempt runs out of bytes inside the weights, which is expected and must stay out
    // of the log.
    EXPECT_EQ(0, log.Count("FAILED"));
  }
  // The same header cut just before the QP delta, so the attempt on the whole unit fails as well.
  TestBitWriter w;
  ASSERT_TRUE(WriteSliceHeader(SpsFields(), pps, slice,
                               "slice_reader.ReadSignedExponentialGolomb(&last_slice_qp_delta)", &w));
  std::vector<uint8_t> stream = AnnexB(0x67, SpsPayload(SpsFields()));
  Append(&stream, AnnexB(0x68, PpsPayload(pps)));
  std::vector<uint8_t> payload;
  const std::vector<uint8_t> rbsp = w.Bytes(false);
  H264WriteRbsp(rbsp.data(), rbsp.size(), &payload);
  ASSERT_GT(payload.size(), 300u);
  Append(&stream, AnnexB(slice.header, payload));
  kiv_test::CapturingLogSink log;
  H264BitstreamParser parser;
  parser.ParseBitstream(stream.data(), stream.size());
  EXPECT_EQ(1, log.CountExact("ParseNonParameterSetNalu: FAILED: "
                              "slice_reader.ReadSignedExponentialGolomb(&last_slice_qp_delta)"));
  // Counts every failed-read message, so a second one from the first attempt, under another
  // field's name, would be caught.
  EXPECT_EQ(1, log.Count("FAILED"));
}

}  // namespace
}  // namespace webrtc
