/*
 * Builds parameter sets by writing their fields in syntax order to a bit writer, then escaping the
 * resulting bytes with H264WriteRbsp. The payload builders return those escaped bytes without a
 * NAL header, which AnnexB puts in front together with a start code. WriteSpsHead stops right
 * after the VUI flag, so SpsPayloadWithVui can carry on in the same writer at whatever bit that
 * is. A flag in a field struct decides whether its dependent fields are written at all, so setting
 * a dependent value alone changes nothing in the output.
 */
#ifndef WEBRTC_COMMON_VIDEO_H264_H264_TEST_BITS_H_
#define WEBRTC_COMMON_VIDEO_H264_H264_TEST_BITS_H_

// Hand-built H.264 parameter sets and slices for the parser tests: a bit
// writer and writers of the SPS and PPS syntax with every field settable.

#include <stdint.h>

#include <vector>

#include "test/support/test_bit_writer.h"
#include "webrtc/common_video/h264/h264_common.h"

namespace webrtc {
namespace h264_test {

using kiv_test::TestBitWriter;

// The defaults describe a progressive 176x144 picture: 11 * 16 by 9 * 16 luma samples, with no
// cropping.
struct SpsFields {
  uint8_t profile_idc = 66;
  uint32_t id = 0;
  uint32_t chroma_format_idc = 1;  // Written for the high profiles only.
  bool separate_colour_plane_flag = false;
  bool scaling_matrix = false;
  int scaling_list_set = -1;  // Index of the one list flag set, -1 none.
  uint32_t log2_max_frame_num_minus4 = 0;
  uint32_t pic_order_cnt_type = 0;
  // The count of bits is this plus 4, so the default gives 6-bit picture order count LSBs in the
  // slices.
  uint32_t log2_max_pic_order_cnt_lsb_minus4 = 2;
  bool delta_pic_order_always_zero_flag = false;
  uint32_t max_num_ref_frames = 1;
  uint32_t width_mbs = 11;
  // Counts map units, not macroblock rows: with frame_mbs_only_flag false each unit spans two
  // rows, and 9 units mean a coded height of 288.
  uint32_t height_map_units = 9;
  bool frame_mbs_only_flag = true;
  // In crop units, not samples. For 4:2:0 progressive video a unit is two luma samples each way,
  // so crop_right = 1 narrows the picture by 2.
  uint32_t crop_left = 0, crop_right = 0, crop_top = 0, crop_bottom = 0;
  bool vui = false;
};

// Decides whether WriteSpsHead emits the chroma format, bit depth and scaling fields. For other
// profiles, such as the default 66, `chroma_format_idc` and `scaling_matrix` are ignored.
inline bool IsHighProfile(uint8_t profile_idc) {
  for (int p : {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134}) {
    if (p == profile_idc) return true;
  }
  return false;
}

// The SPS up to and including vui_parameters_present_flag.
inline void WriteSpsHead(const SpsFields& f, TestBitWriter* w) {
  w->Bits(f.profile_idc, 8);
  w->Bits(0, 8);   // Constraint flags.
  w->Bits(30, 8);  // level_idc.
  w->Ue(f.id);
  if (IsHighProfile(f.profile_idc)) {
    w->Ue(f.chroma_format_idc);
    // The syntax has this bit for 4:4:4 only; writing it for other formats would shift every later
    // field by one bit.
    if (f.chroma_format_idc == 3) w->Bits(f.separate_colour_plane_flag, 1);
    // Luma and chroma bit depth, each coded as depth minus 8, so both are 8 bits. The single bit
    // after them is the transform bypass flag.
    w->Ue(0);
    w->Ue(0);
    w->Bits(0, 1);
    w->Bits(f.scaling_matrix, 1);
    if (f.scaling_matrix) {
      // One presence flag per list: 4:4:4 has 12 lists, the other formats 8.
      for (int i = 0; i < (f.chroma_format_idc == 3 ? 12 : 8); ++i) w->Bits(i == f.scaling_list_set, 1);
    }
  }
  w->Ue(f.log2_max_frame_num_minus4);
  w->Ue(f.pic_order_cnt_type);
  if (f.pic_order_cnt_type == 0) {
    w->Ue(f.log2_max_pic_order_cnt_lsb_minus4);
  } else if (f.pic_order_cnt_type == 1) {
    w->Bits(f.delta_pic_order_always_zero_flag, 1);
    // Two single offsets, then the cycle length 2 and as many cycle offsets. The length and the
    // number of Se calls after it must change together. The negative values exercise signed
    // reading.
    w->Se(-3);
    w->Se(2);
    w->Ue(2);
    w->Se(5);
    w->Se(-7);
  }
  w->Ue(f.max_num_ref_frames);
  w->Bits(0, 1);
  // Sizes are coded minus one, so both must be at least 1; a 0 would wrap around.
  w->Ue(f.width_mbs - 1);
  w->Ue(f.height_map_units - 1);
  w->Bits(f.frame_mbs_only_flag, 1);
  // The macroblock-adaptive flag exists only when field coding is allowed. The bit after it,
  // direct 8x8 inference, has to be 1 in that case and is written as 1 throughout.
  if (!f.frame_mbs_only_flag) w->Bits(1, 1);
  w->Bits(1, 1);
  // One non-zero side is enough to write all four offsets, as they share a single flag.
  const bool crop = f.crop_left || f.crop_right || f.crop_top || f.crop_bottom;
  w->Bits(crop, 1);
  if (crop) {
    w->Ue(f.crop_left);
    w->Ue(f.crop_right);
    w->Ue(f.crop_top);
    w->Ue(f.crop_bottom);
  }
  w->Bits(f.vui, 1);
}

// A whole SPS payload without VUI, escaped, after the header byte.
inline std::vector<uint8_t> SpsPayload(const SpsFields& f) {
  // Expects `f.vui` to be false, since nothing of a VUI follows the flag here.
  TestBitWriter w;
  WriteSpsHead(f, &w);
  std::vector<uint8_t> escaped;
  const std::vector<uint8_t> rbsp = w.Bytes();
  H264WriteRbsp(rbsp.data(), rbsp.size(), &escaped);
  return escaped;
}

struct HrdFields {
  uint32_t cpb_cnt_minus1 = 0;
  uint32_t value = 1000;  // Every bit rate and buffer size value.
};

// The int fields with a default of -1 are three-state: negative writes only a 0 presence bit,
// otherwise the value follows. `colour_description` takes effect only together with
// `video_signal`.
struct VuiFields {
  int aspect_ratio_idc = -1;  // -1: none; 255 adds a SAR.
  int overscan_appropriate = -1;
  bool video_signal = false;
  bool colour_description = false;
  bool chroma_loc = false;
  bool timing = false;
  bool nal_hrd = false;
  bool vcl_hrd = false;
  HrdFields hrd;
  bool pic_struct_present = false;
  bool restriction = false;
  // The rewriter is expected to write these same values, 2, 1 and 16, when it adds a restriction
  // to an SPS that had none.
  uint32_t max_bytes_per_pic_denom = 2;
  uint32_t max_bits_per_mb_denom = 1;
  uint32_t log2_max_mv_length = 16;
  uint32_t max_num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 1;
};

inline void WriteHrd(const HrdFields& hrd, TestBitWriter* w) {
  w->Ue(hrd.cpb_cnt_minus1);
  w->Bits(0xa, 4);
  w->Bits(0x5, 4);
  // The count is coded minus one, hence `<=`: the default 0 still writes one entry. The closing
  // bit of each entry alternates 0, 1, 0 and so on.
  for (uint32_t i = 0; i <= hrd.cpb_cnt_minus1; ++i) {
    w->Ue(hrd.value);
    w->Ue(hrd.value);
    w->Bits(i & 1, 1);
  }
  // Four adjacent five-bit fields with different values, so reading them in the wrong order gives
  // visibly different numbers.
  w->Bits(23, 5);
  w->Bits(17, 5);
  w->Bits(11, 5);
  w->Bits(24, 5);
}

inline void WriteVui(const VuiFields& v, TestBitWriter* w) {
  w->Bits(v.aspect_ratio_idc >= 0, 1);
  if (v.aspect_ratio_idc >= 0) {
    w->Bits(v.aspect_ratio_idc, 8);
    // Only the value 255 carries an explicit width and height; other values stand for a ratio by
    // themselves.
    if (v.aspect_ratio_idc == 255) {
      w->Bits(33, 16);
      w->Bits(17, 16);
    }
  }
  w->Bits(v.overscan_appropriate >= 0, 1);
  if (v.overscan_appropriate >= 0) w->Bits(v.overscan_appropriate, 1);
  w->Bits(v.video_signal, 1);
  if (v.video_signal) {
    w->Bits(2, 3);
    w->Bits(1, 1);
    w->Bits(v.colour_description, 1);
    // Three 8-bit fields in one write: 1, 6 and 1.
    if (v.colour_description) w->Bits(0x010601, 24);
  }
  w->Bits(v.chroma_loc, 1);
  if (v.chroma_loc) {
    w->Ue(2);
    w->Ue(3);
  }
  w->Bits(v.timing, 1);
  if (v.timing) {
    w->Bits(1001, 32);
    w->Bits(60000, 32);
    w->Bits(1, 1);
  }
  w->Bits(v.nal_hrd, 1);
  if (v.nal_hrd) WriteHrd(v.hrd, w);
  w->Bits(v.vcl_hrd, 1);
  if (v.vcl_hrd) WriteHrd(v.hrd, w);
  // One shared bit after both HRD blocks, present if either was written. Both blocks are filled
  // from the same `hrd`.
  if (v.nal_hrd || v.vcl_hrd) w->Bits(1, 1);
  w->Bits(v.pic_struct_present, 1);
  w->Bits(v.restriction, 1);
  if (v.restriction) {
    w->Bits(1, 1);
    w->Ue(v.max_bytes_per_pic_denom);
    w->Ue(v.max_bits_per_mb_denom);
    // One setting feeds both the horizontal and the vertical limit.
    w->Ue(v.log2_max_mv_length);
    w->Ue(v.log2_max_mv_length);
    w->Ue(v.max_num_reorder_frames);
    w->Ue(v.max_dec_frame_buffering);
  }
}

// A whole SPS payload with this VUI (`f.vui` is taken as set), escaped.
inline std::vector<uint8_t> SpsPayloadWithVui(SpsFields f, const VuiFields& vui) {
  // `f` is a copy, so the caller's fields keep their own flag.
  f.vui = true;
  TestBitWriter w;
  WriteSpsHead(f, &w);
  WriteVui(vui, &w);
  std::vector<uint8_t> escaped;
  const std::vector<uint8_t> rbsp = w.Bytes();
  H264WriteRbsp(rbsp.data(), rbsp.size(), &escaped);
  return escaped;
}

struct PpsFields {
  uint32_t id = 0;
  uint32_t sps_id = 0;
  bool entropy_coding_mode_flag = false;
  bool bottom_field_pic_order_in_frame_present_flag = false;
  uint32_t num_slice_groups_minus1 = 0;
  uint32_t slice_group_map_type = 0;
  uint32_t pic_size_in_map_units_minus1 = 0;
  uint32_t num_ref_idx_l0_default_active_minus1 = 0;
  uint32_t num_ref_idx_l1_default_active_minus1 = 0;
  bool weighted_pred_flag = false;
  uint32_t weighted_bipred_idc = 0;
  int32_t pic_init_qp_minus26 = 0;
  bool redundant_pic_cnt_present_flag = false;
};

inline std::vector<uint8_t> PpsPayload(const PpsFields& f) {
  TestBitWriter w;
  w.Ue(f.id);
  w.Ue(f.sps_id);
  w.Bits(f.entropy_coding_mode_flag, 1);
  w.Bits(f.bottom_field_pic_order_in_frame_present_flag, 1);
  w.Ue(f.num_slice_groups_minus1);
  if (f.num_slice_groups_minus1 > 0) {
    w.Ue(f.slice_group_map_type);
    const uint32_t groups = f.num_slice_groups_minus1 + 1;
    switch (f.slice_group_map_type) {
      case 0:
        for (uint32_t g = 0; g < groups; ++g) w.Ue(3);
        break;
      case 2:
        // Each group but the last gets a rectangle, given by two corners; the last group takes
        // what remains.
        for (uint32_t g = 0; g + 1 < groups; ++g) {
          w.Ue(0);
          w.Ue(5);
        }
        break;
      case 3: case 4: case 5:
        w.Bits(1, 1);
        w.Ue(2);
        break;
      case 6: {
        // Finds the smallest width that holds every group id: 2 groups need 1 bit, 3 or 4 need 2.
        int id_bits = 0;
        while ((1u << id_bits) < groups) ++id_bits;
        w.Ue(f.pic_size_in_map_units_minus1);
        // One id per map unit, cycling through the groups: 0, 1, 2, 0 and so on for three.
        for (uint32_t u = 0; u <= f.pic_size_in_map_units_minus1; ++u) w.Bits(u % groups, id_bits);
        break;
      }
      // Type 1 has no fields of its own.
      default:
        break;
    }
  }
  w.Ue(f.num_ref_idx_l0_default_active_minus1);
  w.Ue(f.num_ref_idx_l1_default_active_minus1);
  w.Bits(f.weighted_pred_flag, 1);
  w.Bits(f.weighted_bipred_idc, 2);
  w.Se(f.pic_init_qp_minus26);
  w.Se(0);
  w.Se(0);
  w.Bits(1, 1);
  w.Bits(0, 1);
  w.Bits(f.redundant_pic_cnt_present_flag, 1);
  std::vector<uint8_t> escaped;
  const std::vector<uint8_t> rbsp = w.Bytes();
  H264WriteRbsp(rbsp.data(), rbsp.size(), &escaped);
  return escaped;
}

// A NAL unit behind a four-byte start code.
inline std::vector<uint8_t> AnnexB(uint8_t header, const std::vector<uint8_t>& payload) {
  // `payload` must already be escaped, as the builders above return it. Raw bytes could contain 00
  // 00 01, which the unit search would take for another start code.
  std::vector<uint8_t> unit = {0, 0, 0, 1, header};
  unit.insert(unit.end(), payload.begin(), payload.end());
  return unit;
}

inline void Append(std::vector<uint8_t>* stream, const std::vector<uint8_t>& more) {
  // `more` must not be the same vector as `*stream`, because inserting a vector's own range into
  // itself is undefined.
  stream->insert(stream->end(), more.begin(), more.end());
}

}  // namespace h264_test
}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_H264_H264_TEST_BITS_H_
