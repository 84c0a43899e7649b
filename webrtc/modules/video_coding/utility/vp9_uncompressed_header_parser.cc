/*
 * Walks a VP9 uncompressed header up to base_q_idx, which has no fixed offset: profile, frame
 * type, coded sizes and loop filter deltas all move it. GetQp passes a single bit reader through
 * the helpers in bitstream order, and each helper consumes exactly its own section. Any false
 * result ends the parse, since the reader's position means nothing after a failed step. Refused
 * field values are logged, while data that runs out and frames that show an earlier one fail
 * silently.
 */
#include "webrtc/modules/video_coding/utility/vp9_uncompressed_header_parser.h"

#include "webrtc/rtc_base/bitbuffer.h"
#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace vp9 {

namespace {

constexpr uint32_t kFrameMarker = 2;
constexpr uint32_t kSyncCode = 0x498342;
constexpr uint32_t kColorSpaceSrgb = 7;
constexpr int kRefFrames = 3;
constexpr int kRefLfDeltas = 4;
constexpr int kModeLfDeltas = 2;

// Leaves the calling helper at the first failed step. It expands to a bare if, so an else written
// after it would bind to that if.
#define RETURN_FALSE_IF_ERROR(x) \
  if (!(x)) return false

bool ReadSyncCode(rtc::BitBuffer* reader) {
  uint32_t sync_code = 0;
  RETURN_FALSE_IF_ERROR(reader->ReadBits(&sync_code, 24));
  if (sync_code != kSyncCode) {
    RTC_LOG(LS_WARNING) << "Failed to get QP. Invalid sync code.";
    return false;
  }
  return true;
}

bool ReadReservedZero(rtc::BitBuffer* reader) {
  uint32_t reserved = 0;
  RETURN_FALSE_IF_ERROR(reader->ReadBits(&reserved, 1));
  if (reserved) {
    RTC_LOG(LS_WARNING) << "Failed to get QP. Reserved bit set.";
    return false;
  }
  return true;
}

// The length depends on profile and color space. Outside sRGB, profile 0 takes 3 + 1 = 4 bits and
// profile 1 takes 3 + 1 + 2 + 1 = 7; sRGB in profile 3 takes 1 + 3 + 1 = 5.
bool SkipColorConfig(rtc::BitBuffer* reader, uint32_t profile) {
  if (profile >= 2) RETURN_FALSE_IF_ERROR(reader->ConsumeBits(1));  // ten_or_twelve_bit.
  uint32_t color_space = 0;
  RETURN_FALSE_IF_ERROR(reader->ReadBits(&color_space, 3));
  const bool subsampling_coded = profile == 1 || profile == 3;
  if (color_space != kColorSpaceSrgb) {
    RETURN_FALSE_IF_ERROR(reader->ConsumeBits(1));  // color_range.
    if (subsampling_coded) {
      RETURN_FALSE_IF_ERROR(reader->ConsumeBits(2));  // subsampling_x and _y.
      RETURN_FALSE_IF_ERROR(ReadReservedZero(reader));
    }
    return true;
  }
  // sRGB implies 4:4:4, which only the odd profiles can carry.
  if (!subsampling_coded) {
    RTC_LOG(LS_WARNING) << "Failed to get QP. 4:4:4 color not supported in profile 0 or 2.";
    return false;
  }
  return ReadReservedZero(reader);
}

// frame_width_minus_1 and frame_height_minus_1, then the render size.
bool SkipFrameSize(rtc::BitBuffer* reader) { return reader->ConsumeBits(32); }

// Takes one bit, or 33 when a separate render size follows.
bool SkipRenderSize(rtc::BitBuffer* reader) {
  uint32_t render_and_frame_size_different = 0;
  RETURN_FALSE_IF_ERROR(reader->ReadBits(&render_and_frame_size_different, 1));
  return !render_and_frame_size_different || reader->ConsumeBits(32);
}

// The flags stop at the first set one, so reading all three regardless would eat into the next
// field. A found reference supplies the frame size; with none, the size is coded explicitly. The
// render size follows in both cases.
bool SkipFrameSizeWithRefs(rtc::BitBuffer* reader) {
  uint32_t found_ref = 0;
  for (int i = 0; i < kRefFrames && !found_ref; ++i) {
    RETURN_FALSE_IF_ERROR(reader->ReadBits(&found_ref, 1));
  }
  if (!found_ref) RETURN_FALSE_IF_ERROR(SkipFrameSize(reader));
  return SkipRenderSize(reader);
}

// Takes 10 bits with the deltas disabled and at most 9 + 1 + 1 + 6 * 8 = 59 with all of them
// updated.
bool SkipLoopFilterParams(rtc::BitBuffer* reader) {
  RETURN_FALSE_IF_ERROR(reader->ConsumeBits(9));  // filter_level and sharpness.
  uint32_t mode_ref_delta_enabled = 0;
  RETURN_FALSE_IF_ERROR(reader->ReadBits(&mode_ref_delta_enabled, 1));
  if (!mode_ref_delta_enabled) return true;
  uint32_t mode_ref_delta_update = 0;
  RETURN_FALSE_IF_ERROR(reader->ReadBits(&mode_ref_delta_update, 1));
  if (!mode_ref_delta_update) return true;
  for (int i = 0; i < kRefLfDeltas + kModeLfDeltas; ++i) {
    uint32_t update = 0;
    RETURN_FALSE_IF_ERROR(reader->ReadBits(&update, 1));
    if (update) RETURN_FALSE_IF_ERROR(reader->ConsumeBits(7));  // Six bits and a sign.
  }
  return true;
}

#undef RETURN_FALSE_IF_ERROR

}  // namespace

// Writes qp only on success, so a caller's value survives every refusal.
bool GetQp(const uint8_t* buf, size_t length, int* qp) {
  rtc::BitBuffer reader(buf, length);
  uint32_t frame_marker = 0;
  if (!reader.ReadBits(&frame_marker, 2)) return false;
  if (frame_marker != kFrameMarker) {
    RTC_LOG(LS_WARNING) << "Failed to get QP. Frame marker should be 2.";
    return false;
  }
  uint32_t profile_low_bit = 0;
  uint32_t profile_high_bit = 0;
  if (!reader.ReadBits(&profile_low_bit, 1) || !reader.ReadBits(&profile_high_bit, 1)) return false;
  // The low bit is sent first: the bits 0 then 1 mean profile 2.
  const uint32_t profile = profile_high_bit * 2 + profile_low_bit;
  if (profile == 3) {
    uint32_t reserved = 0;
    if (!reader.ReadBits(&reserved, 1)) return false;
    if (reserved) {
      RTC_LOG(LS_WARNING) << "Failed to get QP. Unsupported bitstream profile.";
      return false;
    }
  }
  uint32_t show_existing_frame = 0;
  // Such a frame has no quantiser of its own to report.
  if (!reader.ReadBits(&show_existing_frame, 1) || show_existing_frame) return false;
  uint32_t frame_type = 0;
  uint32_t show_frame = 0;
  uint32_t error_resilient_mode = 0;
  if (!reader.ReadBits(&frame_type, 1) || !reader.ReadBits(&show_frame, 1) ||
      !reader.ReadBits(&error_resilient_mode, 1)) {
    return false;
  }

  if (frame_type == 0) {  // Key frame.
    if (!ReadSyncCode(&reader) || !SkipColorConfig(&reader, profile) || !SkipFrameSize(&reader) ||
        !SkipRenderSize(&reader)) {
      return false;
    }
  } else {
    uint32_t intra_only = 0;
    // The bit is coded only for hidden frames. For a shown frame intra_only keeps its zero, and
    // the frame is parsed as an inter frame.
    if (!show_frame && !reader.ReadBits(&intra_only, 1)) return false;
    if (!error_resilient_mode && !reader.ConsumeBits(2)) return false;  // reset_frame_context.
    if (intra_only) {
      if (!ReadSyncCode(&reader)) return false;
      // A profile 0 intra-only frame has no color config; reading one would misplace everything
      // after it.
      if (profile > 0 && !SkipColorConfig(&reader, profile)) return false;
      // The 8 bits are refresh_frame_flags, which here come after the sync code and color config.
      if (!reader.ConsumeBits(8) || !SkipFrameSize(&reader) || !SkipRenderSize(&reader)) {
        return false;
      }
    } else {
      // refresh_frame_flags, then each reference's index and sign bias.
      if (!reader.ConsumeBits(8) || !reader.ConsumeBits(kRefFrames * 4)) return false;
      if (!SkipFrameSizeWithRefs(&reader)) return false;
      if (!reader.ConsumeBits(1)) return false;  // allow_high_precision_mv.
      uint32_t is_filter_switchable = 0;
      if (!reader.ReadBits(&is_filter_switchable, 1)) return false;
      // A fixed interpolation filter is named in two more bits.
      if (!is_filter_switchable && !reader.ConsumeBits(2)) return false;
    }
  }
  // refresh_frame_context and frame_parallel_decoding_mode.
  if (!error_resilient_mode && !reader.ConsumeBits(2)) return false;
  if (!reader.ConsumeBits(2)) return false;  // frame_context_idx.
  if (!SkipLoopFilterParams(&reader)) return false;
  uint32_t base_q_idx = 0;
  if (!reader.ReadBits(&base_q_idx, 8)) return false;
  *qp = static_cast<int>(base_q_idx);
  return true;
}

}  // namespace vp9
}  // namespace webrtc
