/*
 * Finds the quantiser (QP) of the last slice in an H.264 stream without decoding pictures.
 * ParseBitstream walks the NAL units, keeps the latest SPS and PPS and sends other units to the
 * slice reader, which steps through the header to slice_qp_delta; GetLastSliceQp adds that delta
 * to the PPS's initial QP. Parameter sets and delta stay in the object between calls, so an SPS
 * and a PPS must have been parsed before a slice can be read.
 */
#include "webrtc/common_video/h264/h264_bitstream_parser.h"

#include <stdlib.h>

#include <vector>

#include "webrtc/common_video/h264/h264_common.h"
#include "webrtc/rtc_base/bitbuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {

namespace {

constexpr uint8_t kNaluIdr = 5;
constexpr uint8_t kNaluSei = 6;
constexpr uint8_t kNaluSps = 7;
constexpr uint8_t kNaluPps = 8;
constexpr uint8_t kNaluAccessUnitDelimiter = 9;
constexpr uint8_t kNaluPrefix = 20;
constexpr uint8_t kNaluExtensionSlice = 21;

// slice_type modulo 5.
constexpr uint32_t kSliceP = 0;
constexpr uint32_t kSliceB = 1;
constexpr uint32_t kSliceI = 2;
constexpr uint32_t kSliceSp = 3;
constexpr uint32_t kSliceSi = 4;

// A slice QP delta this large cannot give a QP in 0..51.
constexpr int32_t kMaxAbsQpDeltaValue = 51;

// Slice headers end within their first bytes; reading them from an
// unescaped prefix spares copying the slice data.
constexpr size_t kSliceHeaderPrefixBytes = 256;

}  // namespace

void H264BitstreamParser::ParseBitstream(const uint8_t* bitstream, size_t length) {
  H264FindNaluIndices(bitstream, length, &nalu_indices_);
  for (const H264NaluIndex& index : nalu_indices_) {
    // An empty unit has no header byte, and nalu[0] below would read past it.
    if (index.payload_size == 0) continue;
    const uint8_t* nalu = bitstream + index.payload_start_offset;
    switch (H264ParseNaluType(nalu[0])) {
      case kNaluSps:
        // The parser gets the payload behind the one-byte NAL header. A failed parse leaves sps_
        // empty, so later slices are refused until a good SPS arrives instead of being read with
        // outdated field widths.
        sps_ = SpsParser::ParseSps(nalu + 1, index.payload_size - 1);
        if (!sps_) RTC_LOG(LS_WARNING) << "Unable to parse SPS from H264 bitstream.";
        break;
      case kNaluPps:
        // As with the SPS, a failure drops the previous set, and GetLastSliceQp then returns false
        // as well.
        pps_ = PpsIdParser::ParsePps(nalu + 1, index.payload_size - 1);
        if (!pps_) RTC_LOG(LS_WARNING) << "Unable to parse PPS from H264 bitstream.";
        break;
      case kNaluSei:
      case kNaluAccessUnitDelimiter:
        break;
      default:
        ParseSlice(nalu, index.payload_size);
        break;
    }
  }
}

bool H264BitstreamParser::GetLastSliceQp(int* qp) const {
  if (!last_slice_qp_delta_ || !pps_) return false;
  // For example, pic_init_qp_minus26 of 2 and a delta of -5 give 26 + 2 - 5 = 23. The PPS used is
  // the latest one parsed at the time of this call.
  const int parsed_qp = 26 + pps_->pic_init_qp_minus26 + *last_slice_qp_delta_;
  // On any false return *qp is left untouched.
  if (parsed_qp < 0 || parsed_qp > 51) {
    RTC_LOG(LS_ERROR) << "Parsed invalid QP from bitstream.";
    return false;
  }
  *qp = parsed_qp;
  return true;
}

// Errors end here with a log line, so one unreadable slice does not stop ParseBitstream from going
// on to the next unit.
void H264BitstreamParser::ParseSlice(const uint8_t* nalu, size_t length) {
  const Result result = ParseNonParameterSetNalu(nalu, length, H264ParseNaluType(nalu[0]));
  if (result != Result::kOk) {
    RTC_LOG(LS_INFO) << "Failed to parse bitstream. Error: " << static_cast<int>(result);
  }
}

H264BitstreamParser::Result H264BitstreamParser::ParseNonParameterSetNalu(const uint8_t* nalu,
                                                                          size_t length,
                                                                          uint8_t nalu_type) {
  // Field widths and the presence of many fields come from these two sets; ReadSliceHeader
  // dereferences both without asking again.
  if (!sps_ || !pps_) return Result::kInvalidStream;
  // Cleared before reading, so a slice that fails from here on leaves no QP rather than that of an
  // earlier slice.
  last_slice_qp_delta_.reset();
  bool read_failed = false;
  if (length > kSliceHeaderPrefixBytes) {
    // A read that reaches the prefix's end is done again over the whole unit.
    H264ParseRbsp(nalu, kSliceHeaderPrefixBytes, &unescaped_);
    // Failed reads are not logged here, because running out of the prefix does not yet mean that
    // the stream is broken.
    const Result result =
        ReadSliceHeader(unescaped_, nalu_type, /*log_failed_reads=*/false, &read_failed);
    // Any result reached without a failed read was decided on bits inside the prefix, so the rest
    // of the unit could not change it. For a 5000 byte slice this normally means unescaping 256
    // bytes only.
    if (!read_failed) return result;
  }
  H264ParseRbsp(nalu, length, &unescaped_);
  // ReadSliceHeader reads the first byte unconditionally.
  if (unescaped_.empty()) return Result::kInvalidStream;
  return ReadSliceHeader(unescaped_, nalu_type, /*log_failed_reads=*/true, &read_failed);
}

// Reads the fields in stream order. The header has no offsets, so fields whose values are not
// needed must still be consumed, into golomb_tmp or bits_tmp; skipping one, or testing a wrong
// condition, would shift everything after it, including the QP delta.
H264BitstreamParser::Result H264BitstreamParser::ReadSliceHeader(
    const std::vector<uint8_t>& unescaped, uint8_t nalu_type, bool log_failed_reads,
    bool* read_failed) {
  // Sets the flag that tells the caller to retry over the whole unit; the text names the read for
  // the log.
  auto FailedRead = [&](const char* read) {
    *read_failed = true;
    if (log_failed_reads) {
      RTC_LOG(LS_ERROR) << "ParseNonParameterSetNalu" << ": " << "FAILED: " << read;
    }
    return Result::kInvalidStream;
  };
  // The slice reader keeps the quirk that the IDR test looks at four bits
  // of the header only.
  const bool is_idr = (unescaped[0] & 0x0f) == kNaluIdr;
  // In the header byte 0x65 these two bits give 3 and the low five bits give type 5.
  const uint8_t nal_ref_idc = (unescaped[0] & 0x60) >> 5;
  rtc::BitBuffer slice_reader(unescaped.data() + 1, unescaped.size() - 1);
  uint32_t golomb_tmp = 0;
  uint32_t bits_tmp = 0;

  // first_mb_in_slice.
  if (!slice_reader.ReadExponentialGolomb(&golomb_tmp))
    return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
  uint32_t slice_type = 0;
  if (!slice_reader.ReadExponentialGolomb(&slice_type))
    return FailedRead("slice_reader.ReadExponentialGolomb(&slice_type)");
  slice_type %= 5;
  // pic_parameter_set_id.
  if (!slice_reader.ReadExponentialGolomb(&golomb_tmp))
    return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
  // colour_plane_id.
  if (sps_->separate_colour_plane_flag && !slice_reader.ReadBits(&bits_tmp, 2))
    return FailedRead("slice_reader.ReadBits(&bits_tmp, 2)");
  // frame_num.
  if (!slice_reader.ReadBits(&bits_tmp, sps_->log2_max_frame_num_minus4 + 4))
    return FailedRead("slice_reader.ReadBits(&bits_tmp, sps_->log2_max_frame_num_minus4 + 4)");
  // Stays 0 when the SPS allows frames only, which the bottom delta condition below relies on.
  uint32_t field_pic_flag = 0;
  if (!sps_->frame_mbs_only_flag) {
    if (!slice_reader.ReadBits(&field_pic_flag, 1))
      return FailedRead("slice_reader.ReadBits(&field_pic_flag, 1)");
    // bottom_field_flag.
    if (field_pic_flag && !slice_reader.ReadBits(&bits_tmp, 1))
      return FailedRead("slice_reader.ReadBits(&bits_tmp, 1)");
  }
  // idr_pic_id.
  if (is_idr && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
    return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
  // A field picture has no second field to describe, so the extra delta is present for frames
  // only. Both order count types below use this.
  const bool has_bottom_delta =
      pps_->bottom_field_pic_order_in_frame_present_flag && !field_pic_flag;
  // Type 0 sends the low bits of the order count, type 1 sends deltas unless the SPS says they are
  // always zero, and type 2 sends nothing.
  if (sps_->pic_order_cnt_type == 0) {
    // pic_order_cnt_lsb.
    if (!slice_reader.ReadBits(&bits_tmp, sps_->log2_max_pic_order_cnt_lsb_minus4 + 4))
      return FailedRead(
          "slice_reader.ReadBits( &bits_tmp, sps_->log2_max_pic_order_cnt_lsb_minus4 + 4)");
    // delta_pic_order_cnt_bottom.
    if (has_bottom_delta && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
      return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
  }
  if (sps_->pic_order_cnt_type == 1 && !sps_->delta_pic_order_always_zero_flag) {
    // delta_pic_order_cnt[0], and [1] for the bottom field.
    if (!slice_reader.ReadExponentialGolomb(&golomb_tmp))
      return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
    if (has_bottom_delta && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
      return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
  }
  // redundant_pic_cnt.
  if (pps_->redundant_pic_cnt_present_flag && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
    return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
  // direct_spatial_mv_pred_flag.
  if (slice_type == kSliceB && !slice_reader.ReadBits(&bits_tmp, 1))
    return FailedRead("slice_reader.ReadBits(&bits_tmp, 1)");

  // The PPS defaults hold unless the slice overrides them. The counts decide how many entries the
  // weight table has.
  uint32_t num_ref_idx_l0_active_minus1 = pps_->num_ref_idx_l0_default_active_minus1;
  uint32_t num_ref_idx_l1_active_minus1 = pps_->num_ref_idx_l1_default_active_minus1;
  if (slice_type == kSliceP || slice_type == kSliceSp || slice_type == kSliceB) {
    uint32_t num_ref_idx_active_override_flag = 0;
    if (!slice_reader.ReadBits(&num_ref_idx_active_override_flag, 1))
      return FailedRead("slice_reader.ReadBits(&num_ref_idx_active_override_flag, 1)");
    if (num_ref_idx_active_override_flag) {
      if (!slice_reader.ReadExponentialGolomb(&num_ref_idx_l0_active_minus1))
        return FailedRead("slice_reader.ReadExponentialGolomb(&num_ref_idx_l0_active_minus1)");
      // Only B slices use a second reference list, so only they send a second count.
      if (slice_type == kSliceB &&
          !slice_reader.ReadExponentialGolomb(&num_ref_idx_l1_active_minus1))
        return FailedRead("slice_reader.ReadExponentialGolomb(&num_ref_idx_l1_active_minus1)");
    }
  }
  // Types 20 and 21 use another list modification syntax from this point on, so reading further
  // would misplace all later fields.
  if (nalu_type == kNaluPrefix || nalu_type == kNaluExtensionSlice) {
    RTC_LOG(LS_ERROR) << "Unsupported nal unit type.";
    return Result::kUnsupportedStream;
  }

  // Reference picture list modification. Every pass of a loop reads at
  // least one bit, so forged lists end at the payload's end.
  auto read_list_modification = [&](uint32_t* flag, const char* flag_read) {
    if (!slice_reader.ReadBits(flag, 1)) return FailedRead(flag_read);
    if (!*flag) return Result::kOk;
    uint32_t modification_of_pic_nums_idc = 0;
    // Commands 0 to 2 carry one value and 3 ends the list: the codes 0, 5, 3 are command 0 with
    // value 5, then the end.
    do {
      if (!slice_reader.ReadExponentialGolomb(&modification_of_pic_nums_idc))
        return FailedRead("slice_reader.ReadExponentialGolomb( &modification_of_pic_nums_idc)");
      // abs_diff_pic_num_minus1 or long_term_pic_num.
      if (modification_of_pic_nums_idc <= 2 && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
        return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
    } while (modification_of_pic_nums_idc != 3);
    return Result::kOk;
  };
  if (slice_type != kSliceI && slice_type != kSliceSi) {
    uint32_t ref_pic_list_modification_flag_l0 = 0;
    const Result l0 = read_list_modification(
        &ref_pic_list_modification_flag_l0,
        "slice_reader.ReadBits(&ref_pic_list_modification_flag_l0, 1)");
    if (l0 != Result::kOk) return l0;
  }
  if (slice_type == kSliceB) {
    uint32_t ref_pic_list_modification_flag_l1 = 0;
    const Result l1 = read_list_modification(
        &ref_pic_list_modification_flag_l1,
        "slice_reader.ReadBits(&ref_pic_list_modification_flag_l1, 1)");
    if (l1 != Result::kOk) return l1;
  }

  // Prediction weight table.
  if ((pps_->weighted_pred_flag && (slice_type == kSliceP || slice_type == kSliceSp)) ||
      (pps_->weighted_bipred_idc == 1 && slice_type == kSliceB)) {
    // weighted_bipred_idc 2 derives the weights without sending them, so only 1 leads a B slice
    // here. With chroma_array_type 0 the table has neither the chroma denominator nor the chroma
    // entries.
    const bool has_chroma = sps_->chroma_array_type != 0;
    // luma_log2_weight_denom, then chroma_log2_weight_denom.
    if (!slice_reader.ReadExponentialGolomb(&golomb_tmp))
      return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
    if (has_chroma && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
      return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
    auto read_weights = [&](uint32_t num_ref_idx_active_minus1, const char* luma_flag_read,
                            const char* chroma_flag_read) {
      // The count is stored minus one, so 2 means three entries. The 64-bit index keeps the
      // comparison from being true forever at the largest 32-bit count; each pass reads at least
      // one bit, so a huge count ends in a failed read.
      for (uint64_t i = 0; i <= num_ref_idx_active_minus1; ++i) {
        uint32_t luma_weight_flag = 0;
        if (!slice_reader.ReadBits(&luma_weight_flag, 1)) return FailedRead(luma_flag_read);
        // luma_weight and luma_offset.
        if (luma_weight_flag && (!slice_reader.ReadExponentialGolomb(&golomb_tmp) ||
                                 !slice_reader.ReadExponentialGolomb(&golomb_tmp)))
          return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
        if (!has_chroma) continue;
        uint32_t chroma_weight_flag = 0;
        if (!slice_reader.ReadBits(&chroma_weight_flag, 1)) return FailedRead(chroma_flag_read);
        if (!chroma_weight_flag) continue;
        // Weight and offset of Cb and of Cr.
        for (int j = 0; j < 4; ++j) {
          // Weights and offsets are signed, but signed and unsigned codes have the same length, so
          // the unsigned read skips them correctly.
          if (!slice_reader.ReadExponentialGolomb(&golomb_tmp))
            return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
        }
      }
      return Result::kOk;
    };
    const Result l0 = read_weights(num_ref_idx_l0_active_minus1,
                                   "slice_reader.ReadBits(&luma_weight_l0_flag, 1)",
                                   "slice_reader.ReadBits(&chroma_weight_l0_flag, 1)");
    if (l0 != Result::kOk) return l0;
    // The entries of list 1 directly follow those of list 0.
    if (slice_type == kSliceB) {
      const Result l1 = read_weights(num_ref_idx_l1_active_minus1,
                                     "slice_reader.ReadBits(&luma_weight_l1_flag, 1)",
                                     "slice_reader.ReadBits(&chroma_weight_l1_flag, 1)");
      if (l1 != Result::kOk) return l1;
    }
  }

  // Decoded reference picture marking.
  if (nal_ref_idc != 0) {
    // Only reference pictures, with a nonzero nal_ref_idc, carry marking data. An IDR picture has
    // two plain flags in its place, other pictures an optional command list.
    if (is_idr) {
      // no_output_of_prior_pics_flag and long_term_reference_flag.
      if (!slice_reader.ReadBits(&bits_tmp, 1) || !slice_reader.ReadBits(&bits_tmp, 1))
        return FailedRead("slice_reader.ReadBits(&bits_tmp, 1)");
    } else {
      uint32_t adaptive_ref_pic_marking_mode_flag = 0;
      if (!slice_reader.ReadBits(&adaptive_ref_pic_marking_mode_flag, 1))
        return FailedRead("slice_reader.ReadBits(&adaptive_ref_pic_marking_mode_flag, 1)");
      if (adaptive_ref_pic_marking_mode_flag) {
        uint32_t memory_management_control_operation = 0;
        // Operation 0 ends the list. The codes 1, 4, 0 are operation 1 with value 4, then the end;
        // operation 5 has no value and operation 3 has two.
        do {
          if (!slice_reader.ReadExponentialGolomb(&memory_management_control_operation))
            return FailedRead(
                "slice_reader.ReadExponentialGolomb( &memory_management_control_operation)");
          const uint32_t operation = memory_management_control_operation;
          // difference_of_pic_nums_minus1, long_term_pic_num,
          // long_term_frame_idx or max_long_term_frame_idx_plus1.
          const bool has_value = operation == 1 || operation == 2 || operation == 3 ||
                                 operation == 4 || operation == 6;
          if (has_value && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
            return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
          // Operation 3 carries both a difference and a frame index.
          if (operation == 3 && !slice_reader.ReadExponentialGolomb(&golomb_tmp))
            return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");
        } while (memory_management_control_operation != 0);
      }
    }
  }
  // cabac_init_idc.
  if (pps_->entropy_coding_mode_flag && slice_type != kSliceI && slice_type != kSliceSi &&
      !slice_reader.ReadExponentialGolomb(&golomb_tmp))
    return FailedRead("slice_reader.ReadExponentialGolomb(&golomb_tmp)");

  // The first field whose value is kept; the rest of the slice is not read.
  int32_t last_slice_qp_delta = 0;
  if (!slice_reader.ReadSignedExponentialGolomb(&last_slice_qp_delta))
    return FailedRead("slice_reader.ReadSignedExponentialGolomb(&last_slice_qp_delta)");
  // A delta of 51 still passes, and the sum is checked again in GetLastSliceQp: a PPS base of 30
  // with a delta of 40 gives 70 and is refused there.
  if (abs(last_slice_qp_delta) > kMaxAbsQpDeltaValue) {
    RTC_LOG(LS_WARNING) << "Parsed QP value out of range.";
    return Result::kInvalidStream;
  }
  // Stored only after the range check, so the member holds either a delta in -51..51 or nothing.
  last_slice_qp_delta_ = last_slice_qp_delta;
  return Result::kOk;
}

}  // namespace webrtc
