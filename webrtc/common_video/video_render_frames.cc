/*
 * Keeps frames in two lists: one in render-time order for frames AddFrame accepts, one in arrival
 * order for frames the caller hands to AddIgnoredFrame. AddFrame never stores a refused frame, so
 * after a -1 the holder is still the caller's to release or to pass on as ignored. Since render
 * times in the first list never decrease, NextFrameToRender and TimeToNextFrameRelease need to
 * look only at its head.
 */
#include "webrtc/common_video/video_render_frames.h"

#include <algorithm>

#include "webrtc/api/video/encoded_data_holder.h"
#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

namespace webrtc {
namespace {

// A value out of range becomes the default, not the nearest bound: 600 gives 10, not 500.
int64_t EnsureValidRenderDelay(int64_t delay_ms) {
  return delay_ms < VideoRenderFrames::kMinRenderDelayMs ||
                 delay_ms > VideoRenderFrames::kMaxRenderDelayMs
             ? VideoRenderFrames::kDefaultRenderDelayMs
             : delay_ms;
}

bool CarriesEncodedData(const VideoFrame& frame) { return frame.encoded_data() != nullptr; }

}  // namespace

void ReleaseEncodedData(const VideoFrame& frame) {
  if (auto* holder = static_cast<EncodedDataHolder*>(frame.encoded_data())) holder->Release();
}

VideoRenderFrames::VideoRenderFrames(int64_t render_delay_ms)
    : render_delay_ms_(EnsureValidRenderDelay(render_delay_ms)) {}

VideoRenderFrames::~VideoRenderFrames() {
  for (const VideoFrame& frame : incoming_frames_) ReleaseEncodedData(frame);
  for (const VideoFrame& frame : ignored_frames_) ReleaseEncodedData(frame);
}

int VideoRenderFrames::AddFrame(const VideoFrame& frame) {
  const int64_t now_ms = rtc::TimeMillis();
  const int64_t render_time_ms = frame.render_time_ms();
  // The age test needs a non-empty queue, so when every frame arrives late the stream still shows
  // some of them. At a clock of 1000000, a render time of 999500 passes and 999499 is refused.
  if (!incoming_frames_.empty() && render_time_ms + kOldFrameMs < now_ms) {
    RTC_LOG(LS_WARNING) << "Too old frame, timestamp=" << frame.timestamp();
    return -1;
  }
  if (render_time_ms > now_ms + kFutureFrameMs) {
    RTC_LOG(LS_WARNING) << "Frame too long into the future, timestamp=" << frame.timestamp();
    return -1;
  }
  // Equal render times pass. The mark outlives the frame that set it, so the order holds even
  // after the queue has drained.
  if (render_time_ms < last_render_time_ms_) {
    RTC_LOG(LS_WARNING) << "Frame scheduled out of order, render_time=" << render_time_ms
                        << ", latest=" << last_render_time_ms_;
    return -1;
  }
  // Moved only for accepted frames; a refused far-future time stored here would block the normal
  // frames after it.
  last_render_time_ms_ = render_time_ms;
  incoming_frames_.push_back(frame);
  if (incoming_frames_.size() > kWarnFrames) {
    RTC_LOG(LS_WARNING) << "Stored incoming frames: " << incoming_frames_.size();
  }
  return static_cast<int>(incoming_frames_.size());
}

std::optional<VideoFrame> VideoRenderFrames::NextFrameToRender() {
  if (incoming_frames_.empty()) return std::nullopt;
  // Only the head gets this treatment; an access unit behind a decoded head waits for the loop
  // below.
  if (CarriesEncodedData(incoming_frames_.front())) {
    VideoFrame frame = incoming_frames_.front();
    incoming_frames_.pop_front();
    return frame;
  }
  std::optional<VideoFrame> due;
  // An empty queue reports a positive wait and a due head reports 0, so this ends in both cases.
  while (!incoming_frames_.empty() && TimeToNextFrameRelease() <= 0) {
    // Only the latest due frame is rendered; an access unit among the
    // dropped ones would otherwise never be released.
    if (due) ReleaseEncodedData(*due);
    due = incoming_frames_.front();
    incoming_frames_.pop_front();
  }
  return due;
}

int64_t VideoRenderFrames::TimeToNextFrameRelease() const {
  if (incoming_frames_.empty()) return kEmptyQueueWaitMs;
  const int64_t release_ms =
      incoming_frames_.front().render_time_ms() - rtc::TimeMillis() - render_delay_ms_;
  return std::max<int64_t>(release_ms, 0);
}

int VideoRenderFrames::AddIgnoredFrame(const VideoFrame& frame) {
  RTC_LOG(LS_WARNING) << "AddIgnoredFrame";
  ignored_frames_.push_back(frame);
  // Checked after the push, so the 301st frame evicts the first and the count returned stays at
  // 300.
  if (ignored_frames_.size() > kMaxIgnoredFrames) {
    RTC_LOG(LS_WARNING) << "Too many ignored frames, releasing the oldest, timestamp="
                        << ignored_frames_.front().timestamp();
    ReleaseEncodedData(ignored_frames_.front());
    ignored_frames_.pop_front();
  }
  if (ignored_frames_.size() > kWarnFrames) {
    RTC_LOG(LS_WARNING) << "Stored ignored frames: " << ignored_frames_.size();
  }
  return static_cast<int>(ignored_frames_.size());
}

// Only the head is tested: an earlier frame queued behind a later one waits until that one has
// gone.
std::optional<VideoFrame> VideoRenderFrames::IgnoredFrameToRender(int64_t max_render_time_ms) {
  if (ignored_frames_.empty() || ignored_frames_.front().render_time_ms() > max_render_time_ms) {
    return std::nullopt;
  }
  VideoFrame frame = ignored_frames_.front();
  ignored_frames_.pop_front();
  RTC_LOG(LS_WARNING) << "IgnoredFrameToRender"
                      << " has ignored frame, frame time: " << frame.render_time_ms()
                      << ", max time: " << max_render_time_ms;
  return frame;
}

}  // namespace webrtc
