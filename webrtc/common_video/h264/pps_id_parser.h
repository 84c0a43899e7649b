#ifndef WEBRTC_COMMON_VIDEO_H264_PPS_ID_PARSER_H_
#define WEBRTC_COMMON_VIDEO_H264_PPS_ID_PARSER_H_

#include <stddef.h>
#include <stdint.h>

#include <optional>

namespace webrtc {

// Reads an H.264 picture parameter set, or just the ids that tie slices,
// picture and sequence parameter sets together. Stateless; every input is
// escaped and starts after the NAL header byte.
class PpsIdParser {
 public:
  struct PpsState {
    uint32_t id = 0;
    uint32_t sps_id = 0;
    bool entropy_coding_mode_flag = false;
    bool bottom_field_pic_order_in_frame_present_flag = false;
    uint32_t num_ref_idx_l0_default_active_minus1 = 0;
    uint32_t num_ref_idx_l1_default_active_minus1 = 0;
    bool weighted_pred_flag = false;
    uint32_t weighted_bipred_idc = 0;
    bool redundant_pic_cnt_present_flag = false;
    int32_t pic_init_qp_minus26 = 0;  // -26 to 25.
  };

  PpsIdParser() = delete;

  // None when a read fails, pic_init_qp_minus26 lies outside -26..25 or the
  // PPS declares more than 8 slice groups.
  static std::optional<PpsState> ParsePps(const uint8_t* data, size_t length);

  // The first two ue(v) of a PPS payload; false when either read fails.
  static bool ParseSpsPpsIds(const uint8_t* data, size_t length,
                             uint32_t* pps_id, uint32_t* sps_id);

  // pic_parameter_set_id of a slice header payload.
  static std::optional<uint32_t> ParsePpsIdFromSlice(const uint8_t* data,
                                                     size_t length);
};

// Whether the slice NAL unit `nalu` (header byte included) starts at
// macroblock 0. Empty or unreadable units count as first.
bool IsFirstMBOfSlice(const uint8_t* nalu, size_t length);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_H264_PPS_ID_PARSER_H_
