/*
 * Checks SPS parsing on payloads that SpsPayload builds from a SpsFields. The tests change
 * selected fields and compare the parsed state, covering size arithmetic for the chroma formats
 * and for field coding, the values kept for later readers, the refusal of scaling lists and
 * payloads cut short. The scaling list test also captures the log, to tie each refusal to its
 * warning.
 */
#include "webrtc/common_video/h264/sps_parser.h"

#include <vector>

#include "gtest/gtest.h"
#include "test/support/capturing_log_sink.h"
#include "webrtc/common_video/h264/h264_test_bits.h"

namespace webrtc {
namespace {

using h264_test::SpsFields;
using h264_test::SpsPayload;

// The variants are copied from one another, so each inherits what it does not set; the order of
// the assignments matters. Setting a field in `hd` after the copies are made would not reach them.
TEST(SpsParserTest, PictureSizeAfterCropping) {
  struct Case {
    const char* name;
    SpsFields sps;
    uint32_t width;
    uint32_t height;
  };
  SpsFields vga;
  vga.width_mbs = 40;
  vga.height_map_units = 30;
  SpsFields hd = vga;
  // One of the profiles that carry chroma_format_idc, which the monochrome, 4:2:2 and 4:4:4 copies
  // rely on.
  hd.profile_idc = 100;
  hd.width_mbs = 120;
  hd.height_map_units = 68;
  // 68 rows make 1088 lines; in 4:2:0 frame coding a unit is 2 lines, so 4 units leave 1080.
  hd.crop_bottom = 4;
  SpsFields interlaced_hd = hd;
  interlaced_hd.frame_mbs_only_flag = false;
  interlaced_hd.height_map_units = 34;
  interlaced_hd.crop_bottom = 2;  // Units of 4 lines: 2 chroma lines in each field.
  SpsFields odd = vga;
  odd.width_mbs = 11;
  odd.height_map_units = 9;
  // 11 by 9 macroblocks are 176x144. One unit is 2 pixels each way in 4:2:0, which gives 174x142.
  odd.crop_right = 1;
  odd.crop_bottom = 1;
  SpsFields mono = hd;
  mono.chroma_format_idc = 0;
  // Without chroma the unit is a single pixel, so an odd width is possible: 1920 - 3 = 1917.
  mono.crop_left = 3;
  mono.crop_bottom = 8;
  SpsFields yuv422 = hd;
  yuv422.chroma_format_idc = 2;
  // Horizontal units are 2 pixels here, so this takes off 4, while the 8 vertical units are single
  // lines.
  yuv422.crop_right = 2;
  yuv422.crop_bottom = 8;
  SpsFields yuv444 = hd;
  yuv444.chroma_format_idc = 3;
  // With chroma at full resolution both units are 1, so this takes off only 2 pixels.
  yuv444.crop_right = 2;
  yuv444.crop_bottom = 8;
  const Case cases[] = {
      {"baseline 640x480", vga, 640, 480},
      {"1920x1088 cropped by 4 units", hd, 1920, 1080},
      {"field-coded 1080", interlaced_hd, 1920, 1080},
      {"175x143", odd, 174, 142},
      {"monochrome counts lines", mono, 1917, 1080},
      {"4:2:2 halves only width", yuv422, 1916, 1080},
      {"4:4:4 counts samples", yuv444, 1918, 1080},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> payload = SpsPayload(c.sps);
    const std::optional<SpsParser::SpsState> sps = SpsParser::ParseSps(payload.data(), payload.size());
    ASSERT_TRUE(sps) << c.name;
    EXPECT_EQ(c.width, sps->width) << c.name;
    EXPECT_EQ(c.height, sps->height) << c.name;
  }
}

TEST(SpsParserTest, KeepsTheFieldsTheSliceReaderNeeds) {
  SpsFields f;
  f.profile_idc = 244;
  f.id = 7;
  f.chroma_format_idc = 3;
  // Together with format 3 this must give chroma_array_type 0, not 3.
  f.separate_colour_plane_flag = true;
  f.log2_max_frame_num_minus4 = 5;
  // Type 1 is the only one that carries delta_pic_order_always_zero_flag. The type 0 field,
  // log2_max_pic_order_cnt_lsb_minus4, therefore needs the second payload below.
  f.pic_order_cnt_type = 1;
  f.delta_pic_order_always_zero_flag = true;
  f.max_num_ref_frames = 4;
  f.frame_mbs_only_flag = false;
  f.vui = true;
  std::vector<uint8_t> payload = SpsPayload(f);
  std::optional<SpsParser::SpsState> sps = SpsParser::ParseSps(payload.data(), payload.size());
  ASSERT_TRUE(sps);
  EXPECT_EQ(7u, sps->id);
  EXPECT_EQ(1u, sps->separate_colour_plane_flag);
  EXPECT_EQ(0u, sps->chroma_array_type);
  EXPECT_EQ(5u, sps->log2_max_frame_num_minus4);
  EXPECT_EQ(1u, sps->pic_order_cnt_type);
  EXPECT_EQ(1u, sps->delta_pic_order_always_zero_flag);
  EXPECT_EQ(4u, sps->max_num_ref_frames);
  EXPECT_EQ(0u, sps->frame_mbs_only_flag);
  EXPECT_EQ(1u, sps->vui_params_present);

  SpsFields poc0;
  poc0.log2_max_pic_order_cnt_lsb_minus4 = 9;
  payload = SpsPayload(poc0);
  sps = SpsParser::ParseSps(payload.data(), payload.size());
  ASSERT_TRUE(sps);
  EXPECT_EQ(9u, sps->log2_max_pic_order_cnt_lsb_minus4);
  EXPECT_EQ(1u, sps->chroma_array_type);
  EXPECT_EQ(0u, sps->vui_params_present);
}

TEST(SpsParserTest, RefusesScalingListsButNotAnEmptyMatrix) {
  for (uint32_t chroma_format_idc : {1u, 3u}) {
    // -1 sets no list. 0 and 7 are the first and last of the eight lists, and 11 is the last of
    // the twelve in 4:4:4, which a parser that stopped after eight flags would miss.
    for (int set : {-1, 0, 7, 11}) {
      // Format 1 has only eight list flags, so there is no list 11 to set.
      if (chroma_format_idc == 1 && set == 11) continue;
      // A new sink for each case keeps the counts apart, so exactly one warning is expected for
      // each refusal.
      kiv_test::CapturingLogSink log;
      SpsFields f;
      f.profile_idc = 100;
      f.chroma_format_idc = chroma_format_idc;
      f.scaling_matrix = true;
      f.scaling_list_set = set;
      const std::vector<uint8_t> payload = SpsPayload(f);
      const bool parsed = SpsParser::ParseSps(payload.data(), payload.size()).has_value();
      EXPECT_EQ(set < 0, parsed) << chroma_format_idc << " " << set;
      EXPECT_EQ(set < 0 ? 0 : 1, log.CountExact("SPS contains scaling lists, which are unsupported."));
    }
  }
}

// The chosen fields bring in the optional parts: the chroma block, picture order count type 1 and
// cropping. The cuts therefore fall in those branches too.
TEST(SpsParserTest, EveryTruncationFails) {
  SpsFields f;
  f.profile_idc = 100;
  f.pic_order_cnt_type = 1;
  f.crop_bottom = 3;
  const std::vector<uint8_t> payload = SpsPayload(f);
  // The full payload has to parse first, or the failures below would prove nothing about the cuts.
  ASSERT_TRUE(SpsParser::ParseSps(payload.data(), payload.size()));
  // The last byte holds vui_parameters_present_flag and the stop bit.
  for (size_t length = 0; length + 1 < payload.size(); ++length) {
    // Only the length shrinks while the bytes stay in memory, so this also checks that the parser
    // goes by the length it is given.
    EXPECT_FALSE(SpsParser::ParseSps(payload.data(), length)) << length;
  }
}

}  // namespace
}  // namespace webrtc
