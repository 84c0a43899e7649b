/*
 * Gates captured frames by time and picks the size for those that pass.
 * OnResolutionFramerateRequest stores the limits; AdaptFrameResolution then runs the gate, gets a
 * fraction from FindScale, crops so that it divides evenly and rounds up. KeepFrame runs the same
 * gate without the sizing, so both move one shared expected time. One mutex guards limits, gate
 * and counters, and KeepFrameLocked expects it to be held already.
 */
#include "webrtc/media/base/videoadapter.h"

#include <stdlib.h>

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace cricket {
namespace {

// As a pixel limit it asks for no downscale; as a frame rate it makes the gate's interval 0, which
// lets frames through untimed.
constexpr int kNoLimit = std::numeric_limits<int>::max();

// The fraction applies to both sides, hence the squares: 921600 pixels at 3/8 give 921600 * 9 / 64
// = 129600.
int64_t ScaledPixels(int64_t pixels, int64_t numerator, int64_t denominator) {
  return pixels * numerator * numerator / (denominator * denominator);
}

// The smallest multiple of `step` not below `value`, or, when that passes
// `limit`, `limit` rounded down to a multiple of `step`.
int64_t RoundToMultiple(int64_t value, int64_t step, int64_t limit) {
  const int64_t up = (value + step - 1) / step * step;
  return up <= limit ? up : limit / step * step;
}

int RoundUpTo16(int64_t value) { return static_cast<int>((value + 15) / 16 * 16); }

}  // namespace

VideoAdapter::VideoAdapter(const std::atomic<int>* pxf_params_profile)
    : pxf_params_profile_(pxf_params_profile),
      resolution_request_target_pixel_count_(kNoLimit),
      resolution_request_max_pixel_count_(kNoLimit),
      max_framerate_request_(kNoLimit) {}

// Walks down the series until the output is at or below the target, keeping the nearest candidate
// within the maximum. For 921600 pixels, target 172800 and maximum 307200, 3/4 gives 518400 and is
// skipped, 1/2 misses by 57600 and 3/8 by 43200, so 3/8 wins.
VideoAdapter::Fraction VideoAdapter::FindScale(int64_t input_pixels, int64_t target_pixels,
                                               int64_t max_pixels) {
  if (target_pixels >= input_pixels) return {1, 1};
  Fraction current{1, 1};
  Fraction best{1, 1};
  int64_t best_distance =
      input_pixels <= max_pixels ? std::abs(input_pixels - target_pixels) : kNoLimit;
  while (ScaledPixels(input_pixels, current.numerator, current.denominator) > target_pixels) {
    // Multiplying by 3/4 and by 2/3 in turn keeps the terms reduced: 3/4 becomes 1/2, then 3/8,
    // then 1/4.
    if (current.numerator % 3 == 0 && current.denominator % 2 == 0) {
      current.numerator /= 3;
      current.denominator /= 2;
    } else {
      current.numerator *= 3;
      current.denominator *= 4;
    }
    const int64_t output = ScaledPixels(input_pixels, current.numerator, current.denominator);
    if (output > max_pixels) continue;
    const int64_t distance = std::abs(target_pixels - output);
    if (distance < best_distance) {
      best_distance = distance;
      best = current;
    }
  }
  return best;
}

bool VideoAdapter::KeepFrameLocked(int64_t in_timestamp_ns) {
  if (max_framerate_request_ <= 0) return false;
  const int64_t interval = 1000000000 / max_framerate_request_;
  if (interval <= 0) return true;
  if (next_frame_timestamp_ns_) {
    const int64_t early_by = *next_frame_timestamp_ns_ - in_timestamp_ns;
    // Near the expected time, a passing frame moves the gate on from that time and not from its
    // own, so jitter does not add up and the average rate holds.
    if (std::abs(early_by) < 2 * interval) {
      if (early_by > 0) return false;
      *next_frame_timestamp_ns_ += interval;
      return true;
    }
  }
  // The first frame, or one far from the expected time: restart the gate
  // half an interval ahead so that jitter does not drop the next frame.
  next_frame_timestamp_ns_ = in_timestamp_ns + interval / 2;
  return true;
}

bool VideoAdapter::AdaptFrameResolution(int in_width, int in_height, int64_t in_timestamp_ns,
                                        int* cropped_width, int* cropped_height,
                                        int* out_width, int* out_height) {
  rtc::MutexLock lock(&mutex_);
  ++frames_in_;
  const int max_pixels = resolution_request_max_pixel_count_;
  // A target above the maximum is cut down here, so the walk in FindScale ends on a size that
  // fits.
  const int target = std::min(resolution_request_target_pixel_count_, max_pixels);
  if (max_pixels <= 0 || !KeepFrameLocked(in_timestamp_ns)) {
    // The difference counts the drops so far, this one included, so a line is logged at each 90th
    // drop.
    if ((frames_in_ - frames_out_) % 90 == 0) {
      RTC_LOG(LS_INFO) << "VAdapt Drop Frame: scaled " << frames_scaled_ << " / out "
                       << frames_out_ << " / in " << frames_in_ << " Changes: "
                       << adaption_changes_ << " Input: " << in_width << "x" << in_height
                       << " timestamp: " << in_timestamp_ns << " Output: i" << 0;
    }
    return false;
  }
  const Fraction scale =
      FindScale(static_cast<int64_t>(in_width) * in_height, target, max_pixels);
  // Cropped sides must be multiples of the denominator for the divisions below to be exact. At
  // 3/8, a width of 1366 would go up to 1368, which passes the limit, so it becomes 1360, then
  // 510, then 512.
  const int64_t step = scale.denominator * required_resolution_alignment_;
  const int64_t crop_w = RoundToMultiple(in_width, step, in_width);
  const int64_t crop_h = RoundToMultiple(in_height, step, in_height);
  *cropped_width = static_cast<int>(crop_w);
  *cropped_height = static_cast<int>(crop_h);
  *out_width = RoundUpTo16(crop_w / scale.denominator * scale.numerator);
  *out_height = RoundUpTo16(crop_h / scale.denominator * scale.numerator);

  ++frames_out_;
  if (scale.numerator != scale.denominator) ++frames_scaled_;
  // A previous width of 0 means that no frame has gone out yet, so the first size is not a change.
  if (previous_width_ != 0 &&
      (*out_width != previous_width_ || *out_height != previous_height_)) {
    ++adaption_changes_;
    const int64_t now = rtc::TimeMillis();
    const int64_t continue_time = last_change_time_ms_ == -1 ? 0 : now - last_change_time_ms_;
    last_change_time_ms_ = now;
    RTC_LOG(LS_INFO) << "Frame size changed: scaled " << frames_scaled_ << " / out "
                     << frames_out_ << " / in " << frames_in_ << " Changes: "
                     << adaption_changes_ << " Input: " << in_width << "x" << in_height
                     << " continue time " << continue_time << " Scale: " << scale.numerator
                     << "/" << scale.denominator << " Output: " << *out_width << "x"
                     << *out_height << " i" << 0;
  }
  previous_width_ = *out_width;
  previous_height_ = *out_height;
  return true;
}

bool VideoAdapter::KeepFrame(int64_t in_timestamp_ns) {
  rtc::MutexLock lock(&mutex_);
  return KeepFrameLocked(in_timestamp_ns);
}

// The profile is read at each request, so a new value has no effect until the next one. It only
// lowers: under profile 2, 30 becomes 20 and 10 stays 10.
int VideoAdapter::CappedFramerate(int max_framerate_fps) const {
  switch (pxf_params_profile_->load(std::memory_order_relaxed)) {
    case 2:
      return std::min(max_framerate_fps, 20);
    case 3:
    case 6:
      return std::min(max_framerate_fps, 15);
    case 5:
      return std::min(max_framerate_fps, 18);
    default:
      return max_framerate_fps;
  }
}

void VideoAdapter::OnResolutionFramerateRequest(const std::optional<int>& target_pixel_count,
                                                int max_pixel_count, int max_framerate_fps) {
  rtc::MutexLock lock(&mutex_);
  // With no target given, the stored maximum stands in for the check and the log; it is at least
  // 1, so a missing target never causes a refusal. An accepted request stores its own maximum as
  // the target.
  const int target = target_pixel_count.value_or(resolution_request_max_pixel_count_);
  const bool accepted = max_pixel_count >= 1 && max_framerate_fps >= 1 && target >= 1;
  RTC_LOG_V(accepted ? rtc::LS_VERBOSE : rtc::LS_INFO)
      << " max_pixel_count " << max_pixel_count << " max_framerate_fps " << max_framerate_fps
      << " target_pixel_count " << target;
  if (!accepted) return;
  resolution_request_max_pixel_count_ = max_pixel_count;
  resolution_request_target_pixel_count_ = target_pixel_count.value_or(max_pixel_count);
  max_framerate_request_ = CappedFramerate(max_framerate_fps);
}

}  // namespace cricket
