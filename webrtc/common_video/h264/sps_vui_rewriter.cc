#include "webrtc/common_video/h264/sps_vui_rewriter.h"

#include <string.h>

#include <algorithm>
#include <string>

#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/rtc_base/bitbuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// Every read and write of the copy goes through this check; a failed one
// names its function, line and call.
#define RETURN_FALSE_ON_FAIL(x)                                                   \
  if (!(x)) {                                                                     \
    RTC_LOG(LS_ERROR) << __func__ << " (line: " << __LINE__ << ") FAILED: " #x; \
    return false;                                                                 \
  }

// Room the rewrite may add to the SPS: the bitstream restriction with
// growing Exp-Golomb codes and the flags before it.
constexpr size_t kMaxVuiGrowthBytes = 64;

enum class VuiResult { kRewritten, kAlreadyOptimal };

bool CopyBits(rtc::BitBuffer* source, rtc::BitBufferWriter* destination, size_t bit_count) {
  uint32_t bits = 0;
  RETURN_FALSE_ON_FAIL(source->ReadBits(&bits, bit_count));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(bits, bit_count));
  return true;
}

bool CopyExpGolomb(rtc::BitBuffer* source, rtc::BitBufferWriter* destination) {
  uint32_t value = 0;
  RETURN_FALSE_ON_FAIL(source->ReadExponentialGolomb(&value));
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(value));
  return true;
}

// Copies hrd_parameters() unchanged.
bool CopyHrdParameters(rtc::BitBuffer* source, rtc::BitBufferWriter* destination) {
  uint32_t cpb_cnt_minus1 = 0;
  RETURN_FALSE_ON_FAIL(source->ReadExponentialGolomb(&cpb_cnt_minus1));
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(cpb_cnt_minus1));
  // bit_rate_scale and cpb_size_scale.
  RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 8));
  // Each pass reads at least three bits, so a forged count ends at the
  // payload's end.
  for (uint64_t i = 0; i <= cpb_cnt_minus1; ++i) {
    // bit_rate_value_minus1, cpb_size_value_minus1 and cbr_flag.
    RETURN_FALSE_ON_FAIL(CopyExpGolomb(source, destination));
    RETURN_FALSE_ON_FAIL(CopyExpGolomb(source, destination));
    RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 1));
  }
  // initial_cpb_removal_delay_length_minus1, cpb_removal_delay_length_minus1,
  // dpb_output_delay_length_minus1 and time_offset_length.
  RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 20));
  return true;
}

// The restriction that forbids reordering, after bitstream_restriction_flag.
bool AddBitstreamRestriction(rtc::BitBufferWriter* destination, uint32_t max_num_ref_frames) {
  // motion_vectors_over_pic_boundaries_flag.
  RETURN_FALSE_ON_FAIL(destination->WriteBits(1, 1));
  // max_bytes_per_pic_denom and max_bits_per_mb_denom.
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(2));
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(1));
  // log2_max_mv_length_horizontal and log2_max_mv_length_vertical.
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(16));
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(16));
  // max_num_reorder_frames and max_dec_frame_buffering.
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(0));
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(max_num_ref_frames));
  return true;
}

// Writes vui_parameters_present_flag 1 and a VUI carrying the source's
// fields with a reorder-free bitstream restriction.
bool CopyAndRewriteVui(const SpsParser::SpsState& sps, rtc::BitBuffer* source,
                       rtc::BitBufferWriter* destination, VuiResult* result) {
  *result = VuiResult::kRewritten;
  RETURN_FALSE_ON_FAIL(destination->WriteBits(1, 1));
  if (!sps.vui_params_present) {
    // The seven presence flags and pic_struct_present_flag, all 0.
    RETURN_FALSE_ON_FAIL(destination->WriteBits(0, 8));
    // bitstream_restriction_flag.
    RETURN_FALSE_ON_FAIL(destination->WriteBits(1, 1));
    RETURN_FALSE_ON_FAIL(AddBitstreamRestriction(destination, sps.max_num_ref_frames));
    return true;
  }

  uint32_t flag = 0;
  // aspect_ratio_info_present_flag, aspect_ratio_idc, and the SAR of an
  // extended aspect ratio.
  RETURN_FALSE_ON_FAIL(source->ReadBits(&flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(flag, 1));
  if (flag) {
    uint32_t aspect_ratio_idc = 0;
    RETURN_FALSE_ON_FAIL(source->ReadBits(&aspect_ratio_idc, 8));
    RETURN_FALSE_ON_FAIL(destination->WriteBits(aspect_ratio_idc, 8));
    if (aspect_ratio_idc == 255) RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 32));
  }
  // overscan_info_present_flag and overscan_appropriate_flag.
  RETURN_FALSE_ON_FAIL(source->ReadBits(&flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(flag, 1));
  if (flag) RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 1));
  // video_signal_type_present_flag: video_format, video_full_range_flag and
  // the colour description.
  RETURN_FALSE_ON_FAIL(source->ReadBits(&flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(flag, 1));
  if (flag) {
    RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 4));
    uint32_t colour_description_present_flag = 0;
    RETURN_FALSE_ON_FAIL(source->ReadBits(&colour_description_present_flag, 1));
    RETURN_FALSE_ON_FAIL(destination->WriteBits(colour_description_present_flag, 1));
    if (colour_description_present_flag) RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 24));
  }
  // chroma_loc_info_present_flag and the two sample locations.
  RETURN_FALSE_ON_FAIL(source->ReadBits(&flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(flag, 1));
  if (flag) {
    RETURN_FALSE_ON_FAIL(CopyExpGolomb(source, destination));
    RETURN_FALSE_ON_FAIL(CopyExpGolomb(source, destination));
  }
  // timing_info_present_flag: num_units_in_tick, time_scale and
  // fixed_frame_rate_flag.
  RETURN_FALSE_ON_FAIL(source->ReadBits(&flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(flag, 1));
  if (flag) {
    RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 32));
    RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 32));
    RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 1));
  }
  uint32_t nal_hrd_parameters_present_flag = 0;
  RETURN_FALSE_ON_FAIL(source->ReadBits(&nal_hrd_parameters_present_flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(nal_hrd_parameters_present_flag, 1));
  if (nal_hrd_parameters_present_flag) RETURN_FALSE_ON_FAIL(CopyHrdParameters(source, destination));
  uint32_t vcl_hrd_parameters_present_flag = 0;
  RETURN_FALSE_ON_FAIL(source->ReadBits(&vcl_hrd_parameters_present_flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(vcl_hrd_parameters_present_flag, 1));
  if (vcl_hrd_parameters_present_flag) RETURN_FALSE_ON_FAIL(CopyHrdParameters(source, destination));
  // low_delay_hrd_flag.
  if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag) {
    RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 1));
  }
  // pic_struct_present_flag.
  RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 1));

  uint32_t bitstream_restriction_flag = 0;
  RETURN_FALSE_ON_FAIL(source->ReadBits(&bitstream_restriction_flag, 1));
  RETURN_FALSE_ON_FAIL(destination->WriteBits(1, 1));
  if (!bitstream_restriction_flag) {
    RETURN_FALSE_ON_FAIL(AddBitstreamRestriction(destination, sps.max_num_ref_frames));
    return true;
  }
  // motion_vectors_over_pic_boundaries_flag, max_bytes_per_pic_denom,
  // max_bits_per_mb_denom and the two motion vector length limits.
  RETURN_FALSE_ON_FAIL(CopyBits(source, destination, 1));
  for (int i = 0; i < 4; ++i) RETURN_FALSE_ON_FAIL(CopyExpGolomb(source, destination));
  uint32_t max_num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 0;
  RETURN_FALSE_ON_FAIL(source->ReadExponentialGolomb(&max_num_reorder_frames));
  RETURN_FALSE_ON_FAIL(source->ReadExponentialGolomb(&max_dec_frame_buffering));
  if (max_num_reorder_frames == 0 && max_dec_frame_buffering <= sps.max_num_ref_frames) {
    *result = VuiResult::kAlreadyOptimal;
    return true;
  }
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(0));
  RETURN_FALSE_ON_FAIL(destination->WriteExponentialGolomb(sps.max_num_ref_frames));
  return true;
}

// Copies what follows the VUI (the stop bit and alignment included).
bool CopyRemainingBits(rtc::BitBuffer* source, rtc::BitBufferWriter* destination) {
  const size_t partial_bits = source->RemainingBitCount() % 8;
  if (partial_bits > 0) RETURN_FALSE_ON_FAIL(CopyBits(source, destination, partial_bits));
  while (source->RemainingBitCount() > 0) {
    const size_t bits = std::min<uint64_t>(32, source->RemainingBitCount());
    RETURN_FALSE_ON_FAIL(CopyBits(source, destination, bits));
  }
  return true;
}

#undef RETURN_FALSE_ON_FAIL

}  // namespace

SpsVuiRewriter::ParseResult SpsVuiRewriter::ParseAndRewriteSps(
    const uint8_t* buffer, size_t length, std::optional<SpsParser::SpsState>* sps,
    std::vector<uint8_t>* destination, rtc::LogSummary* optimal_vui_lines) {
  const std::vector<uint8_t> unescaped = H264ParseRbsp(buffer, length);
  rtc::BitBuffer source(unescaped.data(), unescaped.size());
  const std::optional<SpsParser::SpsState> parsed = SpsParser::ParseSpsUpToVui(&source);
  if (!parsed) return ParseResult::kFailure;
  *sps = parsed;
  if (parsed->pic_order_cnt_type >= 2) return ParseResult::kPocOk;

  // The head of the SPS is copied as it is; writing starts over
  // vui_parameters_present_flag, the last bit read.
  std::vector<uint8_t> work(unescaped.size() + kMaxVuiGrowthBytes, 0);
  size_t byte_offset = 0;
  size_t bit_offset = 0;
  source.GetCurrentOffset(&byte_offset, &bit_offset);
  memcpy(work.data(), unescaped.data(), byte_offset + (bit_offset > 0 ? 1 : 0));
  rtc::BitBufferWriter writer(work.data(), work.size());
  if (bit_offset == 0) {
    writer.Seek(byte_offset - 1, 7);
  } else {
    writer.Seek(byte_offset, bit_offset - 1);
  }

  VuiResult vui_result = VuiResult::kRewritten;
  if (!CopyAndRewriteVui(*parsed, &source, &writer, &vui_result) ||
      (vui_result == VuiResult::kRewritten && !CopyRemainingBits(&source, &writer))) {
    RTC_LOG(LS_ERROR) << "Failed to parse/copy SPS VUI.";
    return ParseResult::kFailure;
  }
  if (vui_result == VuiResult::kAlreadyOptimal) {
    uint64_t passed_over = 0;
    if (optimal_vui_lines == nullptr || optimal_vui_lines->Due(&passed_over)) {
      RTC_LOG(LS_INFO) << "VUI bitstream already contains an optimal VUI."
                       << (passed_over ? " (" + std::to_string(passed_over) + " more since the last line)"
                                       : std::string());
    }
    return ParseResult::kVuiOk;
  }

  writer.GetCurrentOffset(&byte_offset, &bit_offset);
  if (bit_offset > 0) {
    // Zero padding up to the byte's end; the work buffer starts zeroed
    // beyond the copied head, but the head's last byte may hold old bits.
    writer.WriteBits(0, 8 - bit_offset);
    ++byte_offset;
  }
  H264WriteRbsp(work.data(), byte_offset, destination);
  return ParseResult::kVuiRewritten;
}

}  // namespace webrtc
