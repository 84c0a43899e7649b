/*
 * Decodes an H.264 sequence parameter set up to its VUI flag and works out the cropped picture
 * size. ParseSps unescapes the payload and passes a reader to ParseSpsUpToVui, which can also be
 * called directly by code that has its own unescaped buffer and wants to go on reading after the
 * flag. Fields are read strictly in stream order, and earlier values decide which later ones are
 * present, so a wrong branch would shift everything behind it. The size is computed last, from the
 * macroblock counts, the crop offsets, the chroma format and the frame or field coding.
 */
#include "webrtc/common_video/h264/sps_parser.h"

#include <vector>

#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/rtc_base/bitbuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// Profiles whose SPS carries the chroma format, bit depths and scaling
// matrix flag.
bool HasChromaFormat(uint8_t profile_idc) {
  switch (profile_idc) {
    case 100: case 110: case 122: case 244: case 44: case 83:
    case 86: case 118: case 128: case 138: case 139: case 134:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The vector owns the bytes the reader walks over, so it must live until the parse returns.
std::optional<SpsParser::SpsState> SpsParser::ParseSps(const uint8_t* data, size_t length) {
  const std::vector<uint8_t> unescaped = H264ParseRbsp(data, length);
  rtc::BitBuffer reader(unescaped.data(), unescaped.size());
  return ParseSpsUpToVui(&reader);
}

// Expects `buffer` at profile_idc, the first byte after the NAL header. On failure the buffer
// stays wherever the failed read left it, so it can't be used to go on.
std::optional<SpsParser::SpsState> SpsParser::ParseSpsUpToVui(rtc::BitBuffer* buffer) {
  SpsState sps;
  uint32_t golomb_ignored = 0;

  uint8_t profile_idc = 0;
  if (!buffer->ReadUInt8(&profile_idc)) return std::nullopt;
  // Constraint flags and level_idc.
  if (!buffer->ConsumeBytes(2)) return std::nullopt;
  if (!buffer->ReadExponentialGolomb(&sps.id)) return std::nullopt;

  // Profiles without the field use 4:2:0, which is format 1.
  uint32_t chroma_format_idc = 1;
  if (HasChromaFormat(profile_idc)) {
    if (!buffer->ReadExponentialGolomb(&chroma_format_idc)) return std::nullopt;
    // The flag is in the stream only for 4:4:4; for other formats it keeps its default of 0.
    if (chroma_format_idc == 3 && !buffer->ReadBits(&sps.separate_colour_plane_flag, 1)) {
      return std::nullopt;
    }
    // Bit depths of luma and chroma, then qpprime_y_zero_transform_bypass_flag.
    if (!buffer->ReadExponentialGolomb(&golomb_ignored) ||
        !buffer->ReadExponentialGolomb(&golomb_ignored) || !buffer->ConsumeBits(1)) {
      return std::nullopt;
    }
    uint32_t seq_scaling_matrix_present_flag = 0;
    if (!buffer->ReadBits(&seq_scaling_matrix_present_flag, 1)) return std::nullopt;
    if (seq_scaling_matrix_present_flag) {
      // 4:4:4 has four more lists than the other formats. Reading too few flags would leave the
      // rest to be taken for log2_max_frame_num_minus4.
      const int list_count = chroma_format_idc == 3 ? 12 : 8;
      for (int i = 0; i < list_count; ++i) {
        uint32_t seq_scaling_list_present_flag = 0;
        if (!buffer->ReadBits(&seq_scaling_list_present_flag, 1)) return std::nullopt;
        // A matrix whose list flags are all 0 is accepted, because nothing follows those flags. A
        // list that is present has a length that depends on its contents, and there is no code
        // here to step over it.
        if (seq_scaling_list_present_flag) {
          RTC_LOG(LS_WARNING) << "SPS contains scaling lists, which are unsupported.";
          return std::nullopt;
        }
      }
    }
  }
  // Separately coded planes are each handled like monochrome, so 4:4:4 with the flag set gives 0,
  // and the crop units below follow from that.
  sps.chroma_array_type = sps.separate_colour_plane_flag ? 0 : chroma_format_idc;

  if (!buffer->ReadExponentialGolomb(&sps.log2_max_frame_num_minus4)) return std::nullopt;
  if (!buffer->ReadExponentialGolomb(&sps.pic_order_cnt_type)) return std::nullopt;
  // Other types, such as 2, have no extra fields here.
  if (sps.pic_order_cnt_type == 0) {
    if (!buffer->ReadExponentialGolomb(&sps.log2_max_pic_order_cnt_lsb_minus4)) return std::nullopt;
  } else if (sps.pic_order_cnt_type == 1) {
    if (!buffer->ReadBits(&sps.delta_pic_order_always_zero_flag, 1)) return std::nullopt;
    // offset_for_non_ref_pic and offset_for_top_to_bottom_field.
    if (!buffer->ReadExponentialGolomb(&golomb_ignored) ||
        !buffer->ReadExponentialGolomb(&golomb_ignored)) {
      return std::nullopt;
    }
    uint32_t cycle_length = 0;
    if (!buffer->ReadExponentialGolomb(&cycle_length)) return std::nullopt;
    // Each offset takes at least one bit, so a forged length ends at the
    // first read past the payload.
    for (uint32_t i = 0; i < cycle_length; ++i) {
      if (!buffer->ReadExponentialGolomb(&golomb_ignored)) return std::nullopt;
    }
  }
  if (!buffer->ReadExponentialGolomb(&sps.max_num_ref_frames)) return std::nullopt;
  // gaps_in_frame_num_value_allowed_flag.
  if (!buffer->ConsumeBits(1)) return std::nullopt;
  uint32_t pic_width_in_mbs_minus1 = 0;
  uint32_t pic_height_in_map_units_minus1 = 0;
  if (!buffer->ReadExponentialGolomb(&pic_width_in_mbs_minus1) ||
      !buffer->ReadExponentialGolomb(&pic_height_in_map_units_minus1)) {
    return std::nullopt;
  }
  if (!buffer->ReadBits(&sps.frame_mbs_only_flag, 1)) return std::nullopt;
  // mb_adaptive_frame_field_flag.
  if (!sps.frame_mbs_only_flag && !buffer->ConsumeBits(1)) return std::nullopt;
  // direct_8x8_inference_flag.
  if (!buffer->ConsumeBits(1)) return std::nullopt;

  // The offsets stay 0 when the flag is off, so the subtraction below then changes nothing.
  uint32_t frame_cropping_flag = 0;
  uint32_t crop_left = 0;
  uint32_t crop_right = 0;
  uint32_t crop_top = 0;
  uint32_t crop_bottom = 0;
  if (!buffer->ReadBits(&frame_cropping_flag, 1)) return std::nullopt;
  if (frame_cropping_flag) {
    if (!buffer->ReadExponentialGolomb(&crop_left) || !buffer->ReadExponentialGolomb(&crop_right) ||
        !buffer->ReadExponentialGolomb(&crop_top) || !buffer->ReadExponentialGolomb(&crop_bottom)) {
      return std::nullopt;
    }
  }
  if (!buffer->ReadBits(&sps.vui_params_present, 1)) return std::nullopt;

  // Sizes wrap as unsigned numbers for forged extents; no caller allocates
  // by them.
  const uint32_t field_factor = 2 - sps.frame_mbs_only_flag;
  // A macroblock is 16 pixels wide, so 120 of them give 1920.
  sps.width = 16 * (pic_width_in_mbs_minus1 + 1);
  // When frame_mbs_only_flag is 0, a map unit covers two macroblock rows: 34 units give 16 * 2 *
  // 34 = 1088 lines.
  sps.height = 16 * field_factor * (pic_height_in_map_units_minus1 + 1);
  uint32_t crop_unit_x = 1;
  uint32_t crop_unit_y = field_factor;
  if (sps.chroma_array_type != 0) {
    // Chroma subsampling sets the unit; frame-pair (field) coding doubles
    // the vertical one, as for monochrome streams.
    crop_unit_x = (chroma_format_idc == 1 || chroma_format_idc == 2) ? 2 : 1;
    // Field-coded 4:2:0 gives 2 * 2 = 4 lines a unit, so a crop_bottom of 2 takes 8 lines off 1088
    // and leaves 1080. Field-coded 4:2:2 has full vertical chroma, so its unit is 2.
    crop_unit_y = (chroma_format_idc == 1 ? 2 : 1) * field_factor;
  }
  // Crop offsets count units, not pixels, so they are scaled before they are subtracted.
  sps.width -= crop_unit_x * (crop_left + crop_right);
  sps.height -= crop_unit_y * (crop_top + crop_bottom);
  return sps;
}

}  // namespace webrtc
