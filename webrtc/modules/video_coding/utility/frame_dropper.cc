#include "webrtc/modules/video_coding/utility/frame_dropper.h"

#include <algorithm>
#include <limits>

#include "webrtc/modules/video_coding/utility/video_quality_mode_flag.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

constexpr float kDefaultFrameSizeAlpha = 0.9f;
constexpr float kDefaultKeyFrameRatioAlpha = 0.99f;
constexpr float kDefaultKeyFrameRatioValue = 1.0f / 300.0f;
constexpr float kDefaultDropRatioAlpha = 0.9f;
constexpr float kDefaultDropRatioMax = 0.96f;
constexpr float kDefaultTargetBitrateKbps = 300.0f;
constexpr float kDefaultIncomingFrameRate = 30.0f;
constexpr float kLargeDeltaFactor = 3.0f;
constexpr float kAccumulatorCapBufferSizeSecs = 3.0f;
constexpr int64_t kEncodedRateWindowMs = 1000;

// Truncates toward zero; values beyond int's range take its bounds (a rate
// from outside may be anything).
int TruncateToInt(float value) {
  if (!(value > static_cast<float>(std::numeric_limits<int>::min())))
    return std::numeric_limits<int>::min();
  if (!(value < static_cast<float>(std::numeric_limits<int>::max())))
    return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

}  // namespace

FrameDropper::FrameDropper()
    : key_frame_ratio_(kDefaultKeyFrameRatioAlpha),
      delta_frame_size_avg_kbits_(kDefaultFrameSizeAlpha),
      drop_ratio_(kDefaultDropRatioAlpha, kDefaultDropRatioMax),
      enabled_(true),
      max_drop_duration_secs_(4.0f),
      encoded_rate_kbps_(kEncodedRateWindowMs, 1.0f) {
  Reset();
}

void FrameDropper::Reset() {
  key_frame_ratio_.Reset(kDefaultKeyFrameRatioAlpha);
  key_frame_ratio_.Apply(1.0f, kDefaultKeyFrameRatioValue);
  delta_frame_size_avg_kbits_.Reset(kDefaultFrameSizeAlpha);
  accumulator_ = 0.0f;
  accumulator_max_ = 150.0f;
  target_bitrate_ = kDefaultTargetBitrateKbps;
  incoming_frame_rate_ = kDefaultIncomingFrameRate;
  input_frame_rate_ = kDefaultIncomingFrameRate;
  large_frame_accumulation_count_ = 0;
  large_frame_accumulation_chunk_size_ = 0.0f;
  large_frame_accumulation_spread_ = 15.0f;
  drop_next_ = false;
  drop_ratio_.Reset(kDefaultDropRatioAlpha);
  drop_ratio_.Apply(0.0f, 0.0f);
  drop_count_ = 0;
  was_below_max_ = true;
}

void FrameDropper::Enable(bool enable) {
  enabled_ = enable;
}

std::optional<uint32_t> FrameDropper::EncodedRateKbps() {
  return encoded_rate_kbps_.Rate(rtc::TimeMillis());
}

void FrameDropper::Fill(size_t bytes, bool delta_frame) {
  if (!enabled_)
    return;
  RTC_LOG(LS_VERBOSE) << "\t encoded bytes \t" << bytes;
  float framesize_kbits = 8.0f * static_cast<float>(bytes) / 1000.0f;
  encoded_rate_kbps_.Update(bytes * 8, rtc::TimeMillis());
  RTC_LOG(LS_VERBOSE) << "\t accumulator FrameDropper::Fill framesize_kbits\t" << framesize_kbits;
  if (!delta_frame) {
    key_frame_ratio_.Apply(1.0f, 1.0f);
    if (large_frame_accumulation_count_ == 0) {
      const float key_ratio = key_frame_ratio_.filtered();
      const float spread = key_ratio > 1e-5f
                               ? std::min(large_frame_accumulation_spread_, 1.0f / key_ratio)
                               : large_frame_accumulation_spread_;
      large_frame_accumulation_count_ = std::max(1, TruncateToInt(spread + 0.5f));
      large_frame_accumulation_chunk_size_ = framesize_kbits / large_frame_accumulation_count_;
      framesize_kbits = 0.0f;
    }
  } else {
    const float delta_avg = delta_frame_size_avg_kbits_.filtered();
    if (delta_avg != ExpSmoothingFilter::kValueUndefined &&
        framesize_kbits > kLargeDeltaFactor * delta_avg && large_frame_accumulation_count_ == 0) {
      large_frame_accumulation_count_ =
          std::max(1, TruncateToInt(large_frame_accumulation_spread_ + 0.5f));
      large_frame_accumulation_chunk_size_ = framesize_kbits / large_frame_accumulation_count_;
      framesize_kbits = 0.0f;
    } else {
      delta_frame_size_avg_kbits_.Apply(1.0f, framesize_kbits);
    }
    key_frame_ratio_.Apply(1.0f, 0.0f);
  }
  accumulator_ += framesize_kbits;
  RTC_LOG(LS_VERBOSE) << "\t accumulator FrameDropper::Fill framesize_kbits \t" << framesize_kbits
                      << "\t accumulator_ \t" << accumulator_
                      << "\t large_frame_accumulation_count_ \t " << large_frame_accumulation_count_
                      << " \t large_frame_accumulation_chunk_size_ \t"
                      << large_frame_accumulation_chunk_size_ << " \t delta_frame_size_avg_kbits \t "
                      << delta_frame_size_avg_kbits_.filtered();
  if (accumulator_ > kAccumulatorCapBufferSizeSecs * target_bitrate_)
    accumulator_ = kAccumulatorCapBufferSizeSecs * target_bitrate_;
}

void FrameDropper::Leak(uint32_t input_framerate) {
  if (!enabled_ || input_framerate == 0 || target_bitrate_ < 0.0f)
    return;
  input_frame_rate_ = static_cast<float>(input_framerate);
  large_frame_accumulation_spread_ = std::max(0.5f * input_frame_rate_, 5.0f);
  float expected_bits_per_frame = target_bitrate_ / input_frame_rate_;
  RTC_LOG(LS_VERBOSE) << "\t accumulator FrameDropper::Leak expected_bits_per_frame \t"
                      << expected_bits_per_frame << " \t target_bitrate_ \t " << target_bitrate_
                      << " \t input_framerate \t" << input_framerate
                      << "\t large_frame_accumulation_count_ \t" << large_frame_accumulation_count_;
  if (large_frame_accumulation_count_ > 0) {
    expected_bits_per_frame -= large_frame_accumulation_chunk_size_;
    --large_frame_accumulation_count_;
  }
  accumulator_ -= expected_bits_per_frame;
  RTC_LOG(LS_VERBOSE) << "\t accumulator FrameDropper::Leak expected_bits_per_frame \t"
                      << expected_bits_per_frame << "\t accumulator_ \t" << accumulator_
                      << "\t large_frame_accumulation_count_ \t " << large_frame_accumulation_count_
                      << " \t large_frame_accumulation_chunk_size_ \t"
                      << large_frame_accumulation_chunk_size_;
  const float floor = VideoQualityModeFlag() ? -accumulator_max_ : 0.0f;
  if (accumulator_ < floor)
    accumulator_ = floor;
  UpdateDropRatio();
}

void FrameDropper::UpdateDropRatio() {
  drop_ratio_.SetAlpha(accumulator_ > 1.3f * accumulator_max_ ? 0.8f : 0.9f);
  bool over = accumulator_ > accumulator_max_;
  if (VideoQualityModeFlag()) {
    const std::optional<uint32_t> rate = EncodedRateKbps();
    if (rate && accumulator_ > 0.5f * accumulator_max_ &&
        static_cast<int64_t>(*rate) > static_cast<int64_t>(target_bitrate_)) {
      over = true;
    }
  }
  const char* label;
  if (over) {
    if (was_below_max_)
      drop_next_ = true;
    drop_ratio_.Apply(1.0f, 1.0f);
    drop_ratio_.SetAlpha(0.9f);
    label = "\t drop_ratio accumulator_ > accumulator_max_\t ";
  } else {
    drop_ratio_.Apply(1.0f, 0.0f);
    label = "\t drop_ratio else accumulator_ > accumulator_max_\t ";
  }
  RTC_LOG(LS_VERBOSE) << label << drop_ratio_.filtered() << "\t accumulator_ \t" << accumulator_
                      << "\taccumulator_max_ \t" << accumulator_max_;
  RTC_LOG(LS_VERBOSE) << "\t accumulator  all drop_ratio \t " << drop_ratio_.filtered()
                      << "\t accumulator_ \t" << accumulator_ << "\taccumulator_max_ \t"
                      << accumulator_max_;
  was_below_max_ = accumulator_max_ > accumulator_;
}

bool FrameDropper::DropFrame() {
  if (!enabled_)
    return false;
  if (drop_next_) {
    drop_next_ = false;
    drop_count_ = 0;
  }
  const bool quality_mode = VideoQualityModeFlag();
  if (quality_mode) {
    const std::optional<uint32_t> rate = EncodedRateKbps();
    if (rate && static_cast<int64_t>(*rate) <= static_cast<int64_t>(target_bitrate_)) {
      // This frame is kept, and the count says so: a cycle of kept frames
      // per drop resumes at its kept end once the rate goes over again. A
      // count of 0 here would be the start of a drop, and every crossing of
      // the target from below would drop a frame for as long as the drop
      // ratio takes to fall to zero (a minute after a full moment), however
      // little the rate went over.
      drop_count_ = -1;
      return false;
    }
  }
  const float ratio = drop_ratio_.filtered();
  if (ratio >= 0.5f) {
    // Drops per kept frame.
    int limit = 1.0f - ratio < 1e-5f ? 99999 : TruncateToInt(1.0f / (1.0f - ratio) - 1.0f + 0.5f);
    const int max_limit = TruncateToInt(incoming_frame_rate_ * max_drop_duration_secs_);
    limit = std::min(limit, max_limit);
    if (accumulator_ > 0.0f) {
      const float expected_bits_per_frame = target_bitrate_ / input_frame_rate_;
      RTC_LOG(LS_VERBOSE) << "all drop_ratio max_drop_frames \t"
                          << accumulator_ / expected_bits_per_frame << " \t limit \t" << limit
                          << "\t accumulator_\t" << accumulator_ << " \t expected_bits_per_frame \t"
                          << expected_bits_per_frame;
      // The run ends where the bucket would be empty.
      if (quality_mode && expected_bits_per_frame > 0.0f)
        limit = std::min(limit, TruncateToInt(accumulator_ / expected_bits_per_frame));
    }
    RTC_LOG(LS_VERBOSE) << "all drop_ratio limit \t" << limit;
    RTC_LOG(LS_VERBOSE) << "\t all drop_ratio more 5 drop_ratio \t " << ratio << " \t limit \t "
                        << limit << " \t max_limit \t " << max_limit << "\tincoming_frame_rate_\t"
                        << incoming_frame_rate_ << "\tmax_drop_duration_secs_"
                        << max_drop_duration_secs_;
    if (drop_count_ < 0)
      drop_count_ = -drop_count_;
    if (drop_count_ < limit) {
      ++drop_count_;
      return true;
    }
    drop_count_ = 0;
    return false;
  }
  if (ratio > 0.0f && ratio < 0.5f) {
    // Kept frames per drop.
    if (drop_count_ > 0)
      drop_count_ = -drop_count_;
    const int limit = ratio < 1e-5f ? -99999 : -TruncateToInt(1.0f / ratio - 1.0f + 0.5f);
    RTC_LOG(LS_VERBOSE) << "\t all drop_ratio less 5 drop_ratio \t " << ratio << "\tlimit\t"
                        << limit << "\tdrop_count_\t" << drop_count_;
    if (drop_count_ > limit) {
      const bool drop = drop_count_ == 0;
      --drop_count_;
      return drop;
    }
    drop_count_ = 0;
    return false;
  }
  drop_count_ = 0;
  return false;
}

void FrameDropper::SetRates(float bitrate_kbps, float incoming_framerate) {
  accumulator_max_ = 0.5f * bitrate_kbps;
  if (target_bitrate_ > 0.0f && bitrate_kbps < target_bitrate_ && accumulator_ > accumulator_max_)
    accumulator_ = bitrate_kbps / target_bitrate_ * accumulator_;
  target_bitrate_ = bitrate_kbps;
  if (accumulator_ > kAccumulatorCapBufferSizeSecs * bitrate_kbps)
    accumulator_ = kAccumulatorCapBufferSizeSecs * bitrate_kbps;
  incoming_frame_rate_ = incoming_framerate;
}

}  // namespace webrtc
