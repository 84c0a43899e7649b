/*
 * Decodes H.264 picture parameter sets, and the ids in PPS and slice payloads, from escaped bytes.
 * Each entry point first has H264ParseRbsp remove the escaping into a local vector, then runs a
 * BitBuffer over that vector, so no state outlives a call. The fields have no markers or offsets:
 * each one is found only by reading or skipping exactly what precedes it, so the order of the
 * reads is the format itself. ParsePps goes through the set up to redundant_pic_cnt_present_flag,
 * with SkipSliceGroupMap stepping over the variable-length part, while the other functions stop
 * after the first few values.
 */
#include "webrtc/common_video/h264/pps_id_parser.h"

#include <vector>

#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/rtc_base/bitbuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

// Bits of one slice group id: ceil(log2(groups)), 1 to 32 for the 2 to
// 2^32 - 1 groups a ue(v) count can name.
size_t SliceGroupIdBits(uint64_t groups) {
  // The shifted one is 64 bits wide because the shift can reach 32. Eight groups give 3 bits, nine
  // give 4.
  size_t bits = 0;
  while ((uint64_t{1} << bits) < groups) ++bits;
  return bits;
}

// Moves the reader past the slice group map without keeping any of it, so that the fields behind
// it are read at the right bit. Call it only for a nonzero num_slice_groups_minus1, with the
// reader just before slice_group_map_type. False means the data ran out.
bool SkipSliceGroupMap(rtc::BitBuffer* reader, uint32_t num_slice_groups_minus1) {
  uint32_t slice_group_map_type = 0;
  uint32_t ignored = 0;
  if (!reader->ReadExponentialGolomb(&slice_group_map_type)) return false;
  switch (slice_group_map_type) {
    case 0:  // run_length_minus1 of every group.
      for (uint32_t group = 0; group <= num_slice_groups_minus1; ++group) {
        if (!reader->ReadExponentialGolomb(&ignored)) return false;
      }
      return true;
    case 2:  // top_left and bottom_right of every group but the last.
      // The last group has no rectangle, as it takes the map units left over; hence < here,
      // against <= for type 0.
      for (uint32_t group = 0; group < num_slice_groups_minus1; ++group) {
        if (!reader->ReadExponentialGolomb(&ignored) || !reader->ReadExponentialGolomb(&ignored)) {
          return false;
        }
      }
      return true;
    case 3:
    case 4:
    case 5:  // slice_group_change_direction_flag, slice_group_change_rate_minus1.
      return reader->ConsumeBits(1) && reader->ReadExponentialGolomb(&ignored);
    case 6: {
      uint32_t pic_size_in_map_units_minus1 = 0;
      if (!reader->ReadExponentialGolomb(&pic_size_in_map_units_minus1)) return false;
      // At least one bit per map unit, so a forged size stops at the first
      // read past the end.
      const size_t id_bits = SliceGroupIdBits(uint64_t{num_slice_groups_minus1} + 1);
      // The 64-bit counter can pass any 32-bit limit, so the <= test still ends the loop at the
      // largest size.
      for (uint64_t unit = 0; unit <= pic_size_in_map_units_minus1; ++unit) {
        if (!reader->ConsumeBits(id_bits)) return false;
      }
      return true;
    }
    default:  // Type 1 and the unassigned types carry nothing.
      return true;
  }
}

}  // namespace

// Fills a local PpsState field by field and hands it out only after the last read succeeded, so a
// caller never sees a half-read set. The vector has to outlive the reader, which only points into
// it.
std::optional<PpsIdParser::PpsState> PpsIdParser::ParsePps(const uint8_t* data, size_t length) {
  const std::vector<uint8_t> unescaped = H264ParseRbsp(data, length);
  rtc::BitBuffer reader(unescaped.data(), unescaped.size());
  PpsState pps;
  uint32_t bit = 0;
  uint32_t ignored = 0;

  if (!reader.ReadExponentialGolomb(&pps.id) || !reader.ReadExponentialGolomb(&pps.sps_id)) {
    return std::nullopt;
  }
  if (!reader.ReadBits(&bit, 1)) return std::nullopt;
  pps.entropy_coding_mode_flag = bit != 0;
  if (!reader.ReadBits(&bit, 1)) return std::nullopt;
  pps.bottom_field_pic_order_in_frame_present_flag = bit != 0;

  uint32_t num_slice_groups_minus1 = 0;
  if (!reader.ReadExponentialGolomb(&num_slice_groups_minus1)) return std::nullopt;
  // With a single slice group the stream has no map type at all, so calling the helper then would
  // eat bits of the next fields.
  if (num_slice_groups_minus1 > 0 && !SkipSliceGroupMap(&reader, num_slice_groups_minus1)) {
    return std::nullopt;
  }

  if (!reader.ReadExponentialGolomb(&pps.num_ref_idx_l0_default_active_minus1) ||
      !reader.ReadExponentialGolomb(&pps.num_ref_idx_l1_default_active_minus1)) {
    return std::nullopt;
  }
  if (!reader.ReadBits(&bit, 1)) return std::nullopt;
  pps.weighted_pred_flag = bit != 0;
  if (!reader.ReadBits(&pps.weighted_bipred_idc, 2)) return std::nullopt;
  if (!reader.ReadSignedExponentialGolomb(&pps.pic_init_qp_minus26)) return std::nullopt;
  // The initial QP is 26 plus this value, so the limits stand for QP 0 and 51.
  if (pps.pic_init_qp_minus26 < -26 || pps.pic_init_qp_minus26 > 25) return std::nullopt;
  // pic_init_qs_minus26 and chroma_qp_index_offset (the length of an se(v)
  // is that of a ue(v)), deblocking_filter_control_present_flag and
  // constrained_intra_pred_flag.
  if (!reader.ReadExponentialGolomb(&ignored) || !reader.ReadExponentialGolomb(&ignored) ||
      !reader.ConsumeBits(2)) {
    return std::nullopt;
  }
  // The last field wanted; whatever follows it in the payload is left unread.
  if (!reader.ReadBits(&bit, 1)) return std::nullopt;
  pps.redundant_pic_cnt_present_flag = bit != 0;
  return pps;
}

// The results count only when this returns true: if the second read fails, *pps_id has already
// been written.
bool PpsIdParser::ParseSpsPpsIds(const uint8_t* data, size_t length, uint32_t* pps_id,
                                 uint32_t* sps_id) {
  const std::vector<uint8_t> unescaped = H264ParseRbsp(data, length);
  rtc::BitBuffer reader(unescaped.data(), unescaped.size());
  return reader.ReadExponentialGolomb(pps_id) && reader.ReadExponentialGolomb(sps_id);
}

std::optional<uint32_t> PpsIdParser::ParsePpsIdFromSlice(const uint8_t* data, size_t length) {
  const std::vector<uint8_t> unescaped = H264ParseRbsp(data, length);
  rtc::BitBuffer reader(unescaped.data(), unescaped.size());
  uint32_t first_mb_in_slice = 0;
  uint32_t slice_type = 0;
  uint32_t pps_id = 0;
  // pic_parameter_set_id is the third value of a slice header, and as the two before it vary in
  // length they must be decoded to reach it.
  if (!reader.ReadExponentialGolomb(&first_mb_in_slice) ||
      !reader.ReadExponentialGolomb(&slice_type) || !reader.ReadExponentialGolomb(&pps_id)) {
    return std::nullopt;
  }
  return pps_id;
}

// Unlike the PpsIdParser methods, this takes the unit with its header byte and steps over that
// byte after unescaping. In the bytes 0x41 0x22 the second one starts with 00100, which is ue(v)
// 3, so the slice is not the first.
bool IsFirstMBOfSlice(const uint8_t* nalu, size_t length) {
  const std::vector<uint8_t> unescaped = H264ParseRbsp(nalu, length);
  // Must come before the reader is built, since size() - 1 would wrap on an empty vector.
  if (unescaped.empty()) return true;
  rtc::BitBuffer slice_reader(unescaped.data() + 1, unescaped.size() - 1);
  uint32_t golomb_tmp = 0;
  if (!slice_reader.ReadExponentialGolomb(&golomb_tmp)) {
    RTC_LOG(LS_ERROR) << "IsFirstMBOfSlice" << ": "
                      << "FAILED: slice_reader.ReadExponentialGolomb(&golomb_tmp)";
    return true;
  }
  return golomb_tmp == 0;
}

}  // namespace webrtc
