/*
 * Measures the rates on both sides of an encoder and steers a frame dropper with them. An offered
 * frame goes through DropFrame(), which stamps its arrival, refreshes the input rate, leaks the
 * dropper and asks it for a verdict. Encoded output comes back through UpdateWithEncodedData(),
 * which refreshes the sent rates and fills the dropper. Input arrivals sit in a fixed array,
 * newest first; encoded samples sit in a vector, oldest first.
 */
#include "webrtc/modules/video_coding/utility/media_optimizer.h"

#include <algorithm>
#include <utility>

namespace webrtc {
namespace {
constexpr int64_t kFrameHistoryWindowMs = 2000;
constexpr int64_t kBitrateAverageWindowMs = 1000;
}  // namespace

VCMMediaOptimizer::VCMMediaOptimizer(Clock* clock)
    : VCMMediaOptimizer(clock, std::make_unique<FrameDropper>()) {}

VCMMediaOptimizer::VCMMediaOptimizer(Clock* clock, std::unique_ptr<FrameDropper> frame_dropper)
    : clock_(clock), frame_dropper_(std::move(frame_dropper)) {
  // -1 marks an empty slot: ProcessIncomingFrameRate() stops at the first time that is not above
  // zero.
  incoming_frame_times_.fill(-1);
  encoded_frame_samples_.reserve(kFrameCountHistorySize);
}

VCMMediaOptimizer::~VCMMediaOptimizer() = default;

void VCMMediaOptimizer::Reset() {
  rtc::CritScope lock(&crit_);
  // Zero stands for no maximum, so SetTargetRates() passes targets through uncapped until
  // SetEncodingData() sets one.
  max_bit_rate_ = 0;
  video_target_bitrate_ = 0;
  user_frame_rate_ = 0.0f;
  frame_dropper_->Reset();
  frame_dropper_->SetRates(0.0f, 0.0f);
  incoming_frame_times_.fill(-1);
  incoming_frame_rate_ = 0.0f;
  encoded_frame_samples_.clear();
  avg_sent_bit_rate_bps_ = 0;
  avg_sent_framerate_ = 0;
}

void VCMMediaOptimizer::SetEncodingData(int32_t max_bit_rate_bps, uint32_t target_bitrate_bps,
                                        uint16_t /*width*/, uint16_t /*height*/,
                                        uint32_t frame_rate, int /*num_temporal_layers*/,
                                        int32_t /*mtu*/) {
  rtc::CritScope lock(&crit_);
  max_bit_rate_ = max_bit_rate_bps;
  video_target_bitrate_ = target_bitrate_bps;
  // Only the dropper starts over; the measured input rate and the encoded samples carry across the
  // codec change.
  frame_dropper_->Reset();
  frame_dropper_->SetRates(static_cast<float>(target_bitrate_bps) / 1000.0f,
                           static_cast<float>(frame_rate));
  user_frame_rate_ = static_cast<float>(frame_rate);
}

uint32_t VCMMediaOptimizer::SetTargetRates(uint32_t target_bitrate_bps) {
  rtc::CritScope lock(&crit_);
  video_target_bitrate_ = target_bitrate_bps;
  if (max_bit_rate_ > 0 && video_target_bitrate_ >= static_cast<uint32_t>(max_bit_rate_))
    video_target_bitrate_ = static_cast<uint32_t>(max_bit_rate_);
  // While no input rate has been measured, the configured one stands in.
  const float framerate = incoming_frame_rate_ == 0.0f ? user_frame_rate_ : incoming_frame_rate_;
  frame_dropper_->SetRates(static_cast<float>(video_target_bitrate_) / 1000.0f, framerate);
  return video_target_bitrate_;
}

void VCMMediaOptimizer::EnableFrameDropper(bool enable) {
  rtc::CritScope lock(&crit_);
  frame_dropper_->Enable(enable);
}

bool VCMMediaOptimizer::DropFrame() {
  rtc::CritScope lock(&crit_);
  // The arrival is recorded before the leak, so the dropper leaks at a rate that already counts
  // this frame.
  UpdateIncomingFrameRate();
  frame_dropper_->Leak(InputFrameRateInternal());
  return frame_dropper_->DropFrame();
}

uint32_t VCMMediaOptimizer::InputFrameRate() {
  rtc::CritScope lock(&crit_);
  return InputFrameRateInternal();
}

uint32_t VCMMediaOptimizer::InputFrameRateInternal() {
  ProcessIncomingFrameRate(clock_->TimeInMilliseconds());
  // Adding 0.5 makes the cast round to nearest, and the clamp below keeps the value within what
  // the cast can represent.
  const double rate = static_cast<double>(incoming_frame_rate_) + 0.5;
  return rate >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(std::max(rate, 0.0));
}

void VCMMediaOptimizer::UpdateIncomingFrameRate() {
  const int64_t now = clock_->TimeInMilliseconds();
  if (incoming_frame_times_[0] != 0) {
    // The ranges overlap, so the copy runs from the back; the oldest time falls off and slot 0 is
    // free for the newest.
    std::copy_backward(incoming_frame_times_.begin(), incoming_frame_times_.end() - 1,
                       incoming_frame_times_.end());
  }
  incoming_frame_times_[0] = now;
  ProcessIncomingFrameRate(now);
}

// Divides the intervals inside the window by the time they span. Of 51 frames 40 ms apart the
// oldest is exactly 2000 ms old and still counts, so 50 intervals over 2000 ms give 25 fps. With
// only slot 0 in the window, the previous rate stays.
void VCMMediaOptimizer::ProcessIncomingFrameRate(int64_t now_ms) {
  size_t num = 1;
  for (; num < kFrameCountHistorySize - 1; ++num) {
    if (incoming_frame_times_[num] <= 0 ||
        now_ms - incoming_frame_times_[num] > kFrameHistoryWindowMs) {
      break;
    }
  }
  if (num > 1) {
    const int64_t diff = incoming_frame_times_[0] - incoming_frame_times_[num - 1];
    incoming_frame_rate_ =
        diff > 0 ? static_cast<float>((num - 1) * 1000) / static_cast<float>(diff) : 0.0f;
  }
}

int32_t VCMMediaOptimizer::UpdateWithEncodedData(const EncodedVideoImage& image) {
  rtc::CritScope lock(&crit_);
  const int64_t now = clock_->TimeInMilliseconds();
  PurgeOldFrameSamples(now);
  // Only the newest sample is compared, so layers merge when they arrive back to back; the merged
  // sample takes the last layer's completion time.
  if (!encoded_frame_samples_.empty() &&
      encoded_frame_samples_.back().timestamp == image.timestamp) {
    encoded_frame_samples_.back().size_bytes += image.length;
    encoded_frame_samples_.back().time_complete_ms = now;
  } else {
    encoded_frame_samples_.push_back({image.length, image.timestamp, now});
  }
  UpdateSentBitrate(now);
  UpdateSentFramerate();
  // An empty image still counts as a sample but adds nothing to the dropper.
  if (image.length > 0)
    frame_dropper_->Fill(image.length, image.frame_type != VideoFrameType::kKey);
  return 0;
}

uint32_t VCMMediaOptimizer::SentFrameRate() {
  rtc::CritScope lock(&crit_);
  const int64_t now = clock_->TimeInMilliseconds();
  // Purging on a read lets the rate fall to zero once encoding stops and no new image triggers it.
  PurgeOldFrameSamples(now);
  UpdateSentFramerate();
  return avg_sent_framerate_;
}

uint32_t VCMMediaOptimizer::SentBitRate() {
  rtc::CritScope lock(&crit_);
  const int64_t now = clock_->TimeInMilliseconds();
  PurgeOldFrameSamples(now);
  UpdateSentBitrate(now);
  return avg_sent_bit_rate_bps_;
}

void VCMMediaOptimizer::PurgeOldFrameSamples(int64_t now_ms) {
  // Samples are in completion order, so the first one young enough ends the search. One exactly
  // 1000 ms old stays; if none qualifies, the vector is emptied.
  auto first_kept = std::find_if(
      encoded_frame_samples_.begin(), encoded_frame_samples_.end(),
      [now_ms](const EncodedFrameSample& s) {
        return now_ms - s.time_complete_ms <= kBitrateAverageWindowMs;
      });
  encoded_frame_samples_.erase(encoded_frame_samples_.begin(), first_kept);
}

void VCMMediaOptimizer::UpdateSentBitrate(int64_t now_ms) {
  if (encoded_frame_samples_.empty()) {
    avg_sent_bit_rate_bps_ = 0;
    return;
  }
  uint64_t framesize_sum = 0;
  for (const EncodedFrameSample& sample : encoded_frame_samples_)
    framesize_sum += sample.size_bytes;
  const int64_t oldest = encoded_frame_samples_.front().time_complete_ms;
  const double bits = static_cast<double>(framesize_sum) * 8.0;
  // The divisor is the age of the oldest sample, not the full window: 10000 bytes over 330 ms give
  // 242424 bps. If that age is zero, the plain bit count stands in.
  const double rate = oldest < now_ms ? bits * 1000.0 / static_cast<double>(now_ms - oldest) + 0.5
                                      : bits;
  avg_sent_bit_rate_bps_ = rate >= 4294967295.0 ? 4294967295u : static_cast<uint32_t>(rate);
}

void VCMMediaOptimizer::UpdateSentFramerate() {
  const uint64_t count = encoded_frame_samples_.size();
  if (count <= 1) {
    avg_sent_framerate_ = static_cast<uint32_t>(count);
    return;
  }
  // Unsigned subtraction keeps the span right when the timestamp wraps around.
  const uint32_t span =
      encoded_frame_samples_.back().timestamp - encoded_frame_samples_.front().timestamp;
  // Ten frames 3000 ticks apart span 27000: (810000 + 13500) / 27000 gives 30, half the span being
  // added to round to nearest.
  avg_sent_framerate_ =
      span > 0 ? static_cast<uint32_t>((90000 * (count - 1) + span / 2) / span)
               : static_cast<uint32_t>(count);
}

}  // namespace webrtc
