// The parsers over x264 streams made at test time, field by field against
// ffmpeg's trace_headers.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "test/support/scoped_temp_dir.h"
#include "test/support/video_tools.h"
#include "webrtc/common_video/h264/h264_bitstream_parser.h"
#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/common_video/h264/pps_id_parser.h"
#include "webrtc/common_video/h264/sps_parser.h"
#include "webrtc/common_video/h264/sps_vui_rewriter.h"
#include "webrtc/common_video/h264/h264_test_bits.h"
#include "webrtc/rtc_base/bitbuffer.h"

namespace webrtc {
namespace {

struct Unit {
  uint8_t type;
  std::vector<uint8_t> bytes;  // With its start code.
};

// Each unit runs from its start code to the start of the next one, so the pieces joined in order
// give back the stream from its first start code on.
std::vector<Unit> SplitUnits(const std::vector<uint8_t>& stream) {
  std::vector<Unit> units;
  for (const H264NaluIndex& index : H264FindNaluIndices(stream.data(), stream.size())) {
    const uint8_t* begin = stream.data() + index.start_offset;
    const uint8_t* end = stream.data() + index.payload_start_offset + index.payload_size;
    // The header byte can be read without a check, because the search reports no start code that
    // ends the buffer.
    units.push_back({H264ParseNaluType(stream[index.payload_start_offset]), {begin, end}});
  }
  return units;
}

// Maps a unit type to the heading its trace section carries. Both slice types share one heading;
// nullptr marks units the test passes over, such as SEI.
const char* TitleOf(uint8_t type) {
  switch (type) {
    case 7:
      return "Sequence Parameter Set";
    case 8:
      return "Picture Parameter Set";
    case 1:
    case 5:
      return "Slice Header";
    default:
      return nullptr;
  }
}

// `size` is what the source video has, while `width` and `height` are what the SPS must yield
// after cropping. They differ for the 175x143 source: 4:2:0 cropping moves in steps of two luma
// samples, so 174x142 is expected.
struct StreamCase {
  const char* name;
  const char* size;
  std::vector<std::string> options;
  uint32_t width;
  uint32_t height;
};

class X264StreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    if (!kiv_test::HaveVideoTools()) GTEST_SKIP() << "x264, ffmpeg or ffprobe missing";
  }
  kiv_test::ScopedTempDir dir_;
};

TEST_F(X264StreamTest, EveryKeptFieldEqualsTheTrace) {
  const StreamCase cases[] = {
      {"baseline", "176x144", {"--profile", "baseline"}, 176, 144},
      {"main", "352x288", {"--profile", "main", "--weightp", "1"}, 352, 288},
      {"high cropped", "1920x1080", {"--profile", "high", "--preset", "veryfast"}, 1920, 1080},
      {"odd size", "175x143", {"--profile", "high"}, 174, 142},
      {"sps id 7", "176x144", {"--sps-id", "7"}, 176, 144},
      {"sar and hrd", "176x144",
       {"--sar", "4:3", "--nal-hrd", "vbr", "--vbv-maxrate", "800", "--vbv-bufsize", "800"}, 176, 144},
      {"weighted", "176x144", {"--weightp", "1", "--bframes", "0"}, 176, 144},
      {"four slices", "352x288", {"--slices", "4"}, 352, 288},
      {"pyramid", "176x144", {"--bframes", "3", "--b-pyramid", "strict", "--ref", "4"}, 176, 144},
      {"interlaced cropped", "1920x1080", {"--tff", "--preset", "ultrafast"}, 1920, 1080},
      // x264 puts its matrices into the PPS, after the fields the reader keeps.
      {"scaling matrix", "176x144", {"--cqm", "jvt"}, 176, 144},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> options = c.options;
    const std::string path = kiv_test::MakeX264Stream(dir_.path(), "a.264", c.size, 8, options);
    ASSERT_FALSE(path.empty());
    const std::vector<kiv_test::TraceSection> trace = kiv_test::TraceHeaders(path);
    const std::vector<Unit> units = SplitUnits(kiv_test::ReadFileBytes(path));
    // Units and trace sections are walked in step. The index only moves forward, and each section
    // is used for one unit, so repeated parameter sets and slices are compared with their own
    // section and not with the first of that title.
    size_t next_section = 0;
    int slices = 0;
    // Value of the latest PPS met; the slices that follow need it to work out their expected QP.
    int64_t pic_init_qp_minus26 = 0;
    // One parser sees the stream's units in order, because reading a slice header depends on the
    // SPS and PPS that came before.
    H264BitstreamParser parser;
    for (const Unit& unit : units) {
      const char* title = TitleOf(unit.type);
      if (title == nullptr) continue;
      while (next_section < trace.size() && trace[next_section].title != title) ++next_section;
      // If the trace runs out of sections with this title, stop here instead of indexing past its
      // end.
      ASSERT_LT(next_section, trace.size());
      const kiv_test::TraceSection& t = trace[next_section++];
      // The third byte tells the start codes apart: it is 1 in 00 00 01 and 0 in 00 00 00 01.
      // `payload` therefore points at the header byte, and the field parsers below are handed
      // `payload + 1`.
      const uint8_t* payload = unit.bytes.data() + (unit.bytes[2] == 1 ? 3 : 4);
      const size_t payload_size = unit.bytes.size() - (payload - unit.bytes.data());
      // Unlike those parsers, this one takes the unit with its start code. It has to run before
      // GetLastSliceQp is asked about the same unit.
      parser.ParseBitstream(unit.bytes.data(), unit.bytes.size());
      if (unit.type == 7) {
        const auto sps = SpsParser::ParseSps(payload + 1, payload_size - 1);
        ASSERT_TRUE(sps);
        // Where no default is given, a field missing from the trace fails the comparison, since an
        // empty optional equals no value.
        EXPECT_EQ(t.Get("seq_parameter_set_id"), sps->id);
        // For 1080 lines the coded height is 68 * 16 = 1088, so this holds only if the cropping is
        // applied. In the interlaced case the map units must be doubled as well.
        EXPECT_EQ(c.width, sps->width);
        EXPECT_EQ(c.height, sps->height);
        // The baseline and main profiles do not write the chroma format, and the standard then
        // infers 1, which is 4:2:0. The array type equals the format as long as the colour planes
        // are not coded separately.
        EXPECT_EQ(t.Get("chroma_format_idc").value_or(1), sps->chroma_array_type);
        EXPECT_EQ(t.Get("separate_colour_plane_flag").value_or(0), sps->separate_colour_plane_flag);
        EXPECT_EQ(t.Get("log2_max_frame_num_minus4"), sps->log2_max_frame_num_minus4);
        EXPECT_EQ(t.Get("pic_order_cnt_type"), sps->pic_order_cnt_type);
        // Written only for picture order count type 0; for the others the parser is expected to
        // leave 0. The next check does the same for a field that only type 1 has.
        EXPECT_EQ(t.Get("log2_max_pic_order_cnt_lsb_minus4").value_or(0),
                  sps->log2_max_pic_order_cnt_lsb_minus4);
        EXPECT_EQ(t.Get("delta_pic_order_always_zero_flag").value_or(0),
                  sps->delta_pic_order_always_zero_flag);
        EXPECT_EQ(t.Get("max_num_ref_frames"), sps->max_num_ref_frames);
        EXPECT_EQ(t.Get("frame_mbs_only_flag"), sps->frame_mbs_only_flag);
        EXPECT_EQ(t.Get("vui_parameters_present_flag"), sps->vui_params_present);
      } else if (unit.type == 8) {
        const auto pps = PpsIdParser::ParsePps(payload + 1, payload_size - 1);
        ASSERT_TRUE(pps);
        EXPECT_EQ(t.Get("pic_parameter_set_id"), pps->id);
        EXPECT_EQ(t.Get("seq_parameter_set_id"), pps->sps_id);
        EXPECT_EQ(t.Get("entropy_coding_mode_flag"), pps->entropy_coding_mode_flag);
        EXPECT_EQ(t.Get("bottom_field_pic_order_in_frame_present_flag"),
                  pps->bottom_field_pic_order_in_frame_present_flag);
        EXPECT_EQ(t.Get("num_ref_idx_l0_default_active_minus1"),
                  pps->num_ref_idx_l0_default_active_minus1);
        EXPECT_EQ(t.Get("num_ref_idx_l1_default_active_minus1"),
                  pps->num_ref_idx_l1_default_active_minus1);
        EXPECT_EQ(t.Get("weighted_pred_flag"), pps->weighted_pred_flag);
        EXPECT_EQ(t.Get("weighted_bipred_idc"), pps->weighted_bipred_idc);
        EXPECT_EQ(t.Get("redundant_pic_cnt_present_flag"), pps->redundant_pic_cnt_present_flag);
        EXPECT_EQ(t.Get("pic_init_qp_minus26"), pps->pic_init_qp_minus26);
        pic_init_qp_minus26 = pps->pic_init_qp_minus26;
        uint32_t pps_id = 0;
        uint32_t sps_id = 0;
        // The short route that reads just the two ids must agree with the full PPS parse.
        ASSERT_TRUE(PpsIdParser::ParseSpsPpsIds(payload + 1, payload_size - 1, &pps_id, &sps_id));
        EXPECT_EQ(t.Get("pic_parameter_set_id"), pps_id);
        EXPECT_EQ(t.Get("seq_parameter_set_id"), sps_id);
      } else {
        ++slices;
        int qp = -1;
        ASSERT_TRUE(parser.GetLastSliceQp(&qp)) << "slice " << slices;
        // The slice codes its QP as a difference: with a PPS value of -3 and a delta of 2 the
        // result is 26 - 3 + 2 = 25. The default of -1000 takes the sum far below any valid QP, so
        // a delta missing from the trace cannot pass unnoticed.
        EXPECT_EQ(26 + pic_init_qp_minus26 + t.Get("slice_qp_delta").value_or(-1000), qp)
            << "slice " << slices;
        EXPECT_EQ(t.Get("pic_parameter_set_id"),
                  PpsIdParser::ParsePpsIdFromSlice(payload + 1, payload_size - 1));
        // This function gets the header byte too, unlike the id parser above. In the four-slice
        // case it must be true for a picture's first slice and false for the other three.
        EXPECT_EQ(t.Get("first_mb_in_slice") == 0, IsFirstMBOfSlice(payload, payload_size));
      }
    }
    // Eight pictures are encoded, each with at least one slice. Without this check a stream in
    // which no slice was recognised would pass.
    EXPECT_GE(slices, 8);
  }
}


// The stream with every SPS passed through `rewrite`, all units behind
// four-byte start codes.
template <typename Rewrite>
std::vector<uint8_t> WithRewrittenSps(const std::vector<uint8_t>& stream, Rewrite rewrite) {
  std::vector<uint8_t> out;
  for (const H264NaluIndex& index : H264FindNaluIndices(stream.data(), stream.size())) {
    // Copied without the start code, so `unit[0]` is the header byte. The unit must not be empty.
    std::vector<uint8_t> unit(stream.begin() + index.payload_start_offset,
                              stream.begin() + index.payload_start_offset + index.payload_size);
    if (H264ParseNaluType(unit[0]) == 7) {
      // `rewrite` receives the escaped bytes after the header and has to return escaped bytes as
      // well, because they go straight into the stream. Only the header byte is kept from the old
      // unit.
      std::vector<uint8_t> payload = rewrite(std::vector<uint8_t>(unit.begin() + 1, unit.end()));
      unit.resize(1);
      unit.insert(unit.end(), payload.begin(), payload.end());
    }
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), unit.begin(), unit.end());
  }
  return out;
}

// Runs the rewriter on one SPS payload and checks its verdict. The check is non-fatal because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::vector<uint8_t> RewriteExpecting(SpsVuiRewriter::ParseResult expected,
                                      const std::vector<uint8_t>& payload) {
  std::optional<SpsParser::SpsState> state;
  std::vector<uint8_t> out;
  EXPECT_EQ(expected,
            SpsVuiRewriter::ParseAndRewriteSps(payload.data(), payload.size(), &state, &out));
  // The choice follows the expected result, not the actual one. For any expectation other than
  // kVuiRewritten the input goes back unchanged and `out` is ignored.
  return expected == SpsVuiRewriter::ParseResult::kVuiRewritten ? out : payload;
}

// The SPS cut after vui_parameters_present_flag, which becomes 0.
std::vector<uint8_t> WithoutVui(const std::vector<uint8_t>& payload) {
  // The work is done on unescaped bytes, since the parser's bit position counts raw bits and the
  // inserted 03 bytes would shift it.
  const std::vector<uint8_t> raw = H264ParseRbsp(payload.data(), payload.size());
  rtc::BitBuffer reader(raw.data(), raw.size());
  // Used only to move the reader: it is expected to end just past the VUI flag, so the offset read
  // below is the number of bits up to and including that flag.
  EXPECT_TRUE(SpsParser::ParseSpsUpToVui(&reader));
  size_t byte = 0;
  size_t bit = 0;
  reader.GetCurrentOffset(&byte, &bit);
  // A second reader from the start, as the first has already moved on.
  rtc::BitBuffer head(raw.data(), raw.size());
  h264_test::TestBitWriter writer;
  // Copies all bits but the last one consumed, which is the flag. At byte 10, bit 3 the parser has
  // read 83 bits: 82 are copied and the 83rd is written as 0 below.
  for (size_t i = 0; i + 1 < byte * 8 + bit; ++i) {
    uint32_t value = 0;
    head.ReadBits(&value, 1);
    writer.Bits(value, 1);
  }
  writer.Bits(0, 1);
  const std::vector<uint8_t> bytes = writer.Bytes();
  std::vector<uint8_t> escaped;
  // The new bytes are escaped afresh, so the result can stand in for the payload it came from.
  H264WriteRbsp(bytes.data(), bytes.size(), &escaped);
  return escaped;
}

// Name and value pairs in stream order, so that comparing two lists also catches a field that was
// added, lost or moved. The list ends before the restriction flag, from which point the rewriter
// may change values. Without that flag the whole section is returned.
std::vector<std::pair<std::string, int64_t>> SpsFieldsBeforeRestriction(
    const kiv_test::TraceSection& sps) {
  std::vector<std::pair<std::string, int64_t>> fields;
  for (const auto& field : sps.fields) {
    if (field.first == "bitstream_restriction_flag") break;
    fields.push_back(field);
  }
  return fields;
}

// What the rewriter must leave behind: no picture may be reordered, and the decoder need buffer no
// more frames than it keeps for reference.
void ExpectReorderFreeRestriction(const kiv_test::TraceSection& sps) {
  EXPECT_EQ(1, sps.Get("bitstream_restriction_flag"));
  EXPECT_EQ(0, sps.Get("max_num_reorder_frames"));
  EXPECT_EQ(sps.Get("max_num_ref_frames"), sps.Get("max_dec_frame_buffering"));
}

// Keeps stream order and repeats, so the sections of two traces can be paired by index.
std::vector<kiv_test::TraceSection> SpsSections(const std::vector<kiv_test::TraceSection>& trace) {
  std::vector<kiv_test::TraceSection> sps;
  for (const auto& section : trace) {
    if (section.title == "Sequence Parameter Set") sps.push_back(section);
  }
  return sps;
}

// x264's VUI, also with the fields h264_metadata sets, keeps every value
// but the reordering ones through the rewrite.
TEST_F(X264StreamTest, RewrittenVuiKeepsEveryOtherField) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    // Bitstream filter applied before the rewrite, or nullptr to use x264's output as it is.
    const char* metadata;
  };
  const Case cases[] = {
      {"b-frames", {"--bframes", "3"}, nullptr},
      {"hrd", {"--nal-hrd", "vbr", "--vbv-maxrate", "800", "--vbv-bufsize", "800"}, nullptr},
      {"metadata", {"--bframes", "2"},
       "h264_metadata=sample_aspect_ratio=33/17:overscan_appropriate_flag=1:video_format=2:"
       "video_full_range_flag=1:colour_primaries=1:transfer_characteristics=1:"
       "matrix_coefficients=1:chroma_sample_loc_type=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = kiv_test::MakeX264Stream(dir_.path(), "v.264", "176x144", 4, c.options);
    ASSERT_FALSE(path.empty());
    if (c.metadata != nullptr) {
      const std::string with_metadata = dir_.File("m.264");
      kiv_test::RunTool({"ffmpeg", "-loglevel", "error", "-y", "-f", "h264", "-i", path, "-c",
                         "copy", "-bsf:v", c.metadata, "-f", "h264", with_metadata});
      // From here on the filtered stream is the input, both for the rewrite and for the trace
      // taken before it.
      path = with_metadata;
    }
    const std::vector<uint8_t> stream = kiv_test::ReadFileBytes(path);
    ASSERT_FALSE(stream.empty());
    const std::string rewritten = dir_.File("r.264");
    ASSERT_TRUE(kiv_test::WriteFileBytes(
        rewritten, WithRewrittenSps(stream, [](const std::vector<uint8_t>& sps) {
          // Runs once per SPS, so each of them must be reported as rewritten, not just the first.
          return RewriteExpecting(SpsVuiRewriter::ParseResult::kVuiRewritten, sps);
        })));
    const auto before = SpsSections(kiv_test::TraceHeaders(path));
    const auto after = SpsSections(kiv_test::TraceHeaders(rewritten));
    ASSERT_FALSE(before.empty());
    // Fatal, because the loop reads `after` at the indexes of `before`.
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(SpsFieldsBeforeRestriction(before[i]), SpsFieldsBeforeRestriction(after[i]));
      for (const char* kept : {"motion_vectors_over_pic_boundaries_flag", "max_bytes_per_pic_denom",
                               "max_bits_per_mb_denom", "log2_max_mv_length_horizontal",
                               "log2_max_mv_length_vertical"}) {
        // These fields lie inside the restriction block, past the point where the list comparison
        // stops, so they are compared by name.
        EXPECT_EQ(before[i].Get(kept), after[i].Get(kept)) << kept;
      }
      // Makes sure the input did not already forbid reordering; otherwise the check after it would
      // prove nothing about the rewrite.
      EXPECT_NE(0, before[i].Get("max_num_reorder_frames"));
      ExpectReorderFreeRestriction(after[i]);
    }
    if (c.metadata != nullptr) {
      // The ratio 33:17 is not among the predefined ones and so has to appear as 255 with explicit
      // numbers. These checks show that the filter's fields really were in the stream and came
      // through the rewrite.
      EXPECT_EQ(255, after[0].Get("aspect_ratio_idc"));
      EXPECT_EQ(1, after[0].Get("colour_description_present_flag"));
      EXPECT_EQ(1, after[0].Get("chroma_loc_info_present_flag"));
    }
  }
}

// A stream without reordering decodes to the same pictures with its SPS's
// VUI dropped and then rewritten, which adds only the restriction.
TEST_F(X264StreamTest, RewrittenStreamDecodesAsTheOriginal) {
  const std::string path =
      kiv_test::MakeX264Stream(dir_.path(), "o.264", "352x288", 12, {"--bframes", "0", "--ref", "3", "--tff"});
  ASSERT_FALSE(path.empty());
  const std::vector<uint8_t> stream = kiv_test::ReadFileBytes(path);
  // x264's own VUI already forbids reordering here (field coding keeps
  // the picture order count type at 0).
  WithRewrittenSps(stream, [](const std::vector<uint8_t>& sps) {
    return RewriteExpecting(SpsVuiRewriter::ParseResult::kVuiOk, sps);
  });
  // Dropping the VUI removes the statement that pictures are not reordered, which forces the
  // rewriter to add one.
  const std::vector<uint8_t> without_vui = WithRewrittenSps(stream, WithoutVui);
  const std::string rewritten = dir_.File("r.264");
  ASSERT_TRUE(kiv_test::WriteFileBytes(
      rewritten, WithRewrittenSps(without_vui, [](const std::vector<uint8_t>& sps) {
        return RewriteExpecting(SpsVuiRewriter::ParseResult::kVuiRewritten, sps);
      })));
  // One hash per decoded picture. The count is checked first, so that two empty lists cannot count
  // as equal.
  const std::vector<std::string> original = kiv_test::FrameMd5(path, {"-f", "h264"});
  EXPECT_EQ(12u, original.size());
  // The slices were not touched, so a damaged SPS would show up here as different or missing
  // pictures.
  EXPECT_EQ(original, kiv_test::FrameMd5(rewritten, {"-f", "h264"}));
  const auto sps = SpsSections(kiv_test::TraceHeaders(rewritten));
  ASSERT_FALSE(sps.empty());
  for (const auto& section : sps) {
    EXPECT_EQ(1, section.Get("vui_parameters_present_flag"));
    // The added VUI carries no timing, in line with adding only the restriction.
    EXPECT_EQ(0, section.Get("timing_info_present_flag"));
    EXPECT_EQ(1, section.Get("motion_vectors_over_pic_boundaries_flag"));
    EXPECT_EQ(2, section.Get("max_bytes_per_pic_denom"));
    EXPECT_EQ(1, section.Get("max_bits_per_mb_denom"));
    EXPECT_EQ(16, section.Get("log2_max_mv_length_horizontal"));
    EXPECT_EQ(16, section.Get("log2_max_mv_length_vertical"));
    // Comes from `--ref 3`. Together with the call below it means max_dec_frame_buffering must be
    // 3 as well.
    EXPECT_EQ(3, section.Get("max_num_ref_frames"));
    ExpectReorderFreeRestriction(section);
  }
}

}  // namespace
}  // namespace webrtc
