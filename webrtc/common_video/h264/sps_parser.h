#ifndef WEBRTC_COMMON_VIDEO_H264_SPS_PARSER_H_
#define WEBRTC_COMMON_VIDEO_H264_SPS_PARSER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

namespace rtc {
class BitBuffer;
}

namespace webrtc {

// Reads an H.264 sequence parameter set far enough for its id, the cropped
// picture size and the fields the slice-header reader and the VUI rewriter
// need. Stateless.
class SpsParser {
 public:
  struct SpsState {
    uint32_t width = 0;   // Pixels, after cropping.
    uint32_t height = 0;  // Pixels, after cropping.
    uint32_t delta_pic_order_always_zero_flag = 0;
    uint32_t separate_colour_plane_flag = 0;
    uint32_t frame_mbs_only_flag = 0;
    uint32_t log2_max_frame_num_minus4 = 0;
    uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
    uint32_t pic_order_cnt_type = 0;
    uint32_t max_num_ref_frames = 0;
    uint32_t vui_params_present = 0;
    uint32_t id = 0;
    // 0 with separate colour planes, else chroma_format_idc.
    uint32_t chroma_array_type = 0;
  };

  SpsParser() = delete;

  // `data` is the SPS payload after its NAL header byte, still escaped.
  // None when any read fails or the SPS carries scaling lists.
  static std::optional<SpsState> ParseSps(const uint8_t* data, size_t length);

  // Reads an unescaped payload up to and including vui_parameters_present_flag
  // and leaves `buffer` just after it.
  static std::optional<SpsState> ParseSpsUpToVui(rtc::BitBuffer* buffer);
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_H264_SPS_PARSER_H_
