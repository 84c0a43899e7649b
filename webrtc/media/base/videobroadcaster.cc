/*
 * Keeps the combined wants up to date and passes frames on to the sinks. Each add, update or
 * removal recomputes the combination from scratch, so limits loosen again when a strict sink
 * leaves. The mutex is held throughout delivery, so RemoveSink waits for a running OnFrame, and a
 * removed sink gets nothing more once it returns.
 */
#include "webrtc/media/base/videobroadcaster.h"

#include <algorithm>
#include <limits>

#include "webrtc/rtc_base/logging.h"

namespace rtc {
namespace {

constexpr int kNoLimit = std::numeric_limits<int>::max();

}  // namespace

// Gives wants() a set pixel limit even before the first sink.
VideoBroadcaster::VideoBroadcaster() {
  MutexLock lock(&mutex_);
  UpdateWantsLocked();
}

void VideoBroadcaster::AddOrUpdateSink(VideoSinkInterface<webrtc::VideoFrame>* sink,
                                       const VideoSinkWants& wants) {
  MutexLock lock(&mutex_);
  VideoSourceBase::AddOrUpdateSink(sink, wants);
  UpdateWantsLocked();
}

void VideoBroadcaster::RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) {
  MutexLock lock(&mutex_);
  VideoSourceBase::RemoveSink(sink);
  UpdateWantsLocked();
}

VideoSinkWants VideoBroadcaster::wants() {
  MutexLock lock(&mutex_);
  return current_wants_;
}

bool VideoBroadcaster::frame_wanted() {
  MutexLock lock(&mutex_);
  return !sink_pairs().empty();
}

void VideoBroadcaster::UpdateWantsLocked() {
  VideoSinkWants wants;
  // Must be set before the loop, which dereferences it.
  wants.max_pixel_count = kNoLimit;
  for (const SinkPair& pair : sink_pairs()) {
    wants.rotation_applied |= pair.wants.rotation_applied;
    wants.max_pixel_count =
        std::min(*wants.max_pixel_count, pair.wants.max_pixel_count.value_or(kNoLimit));
    wants.max_framerate_fps = std::min(wants.max_framerate_fps, pair.wants.max_framerate_fps);
    if (pair.wants.target_pixel_count) {
      wants.target_pixel_count =
          std::min(wants.target_pixel_count.value_or(kNoLimit), *pair.wants.target_pixel_count);
    }
  }
  // A target may not ask for more than the maximum: with a maximum of 307200, a target of 400000
  // becomes 307200.
  if (wants.target_pixel_count && *wants.target_pixel_count >= *wants.max_pixel_count)
    wants.target_pixel_count = *wants.max_pixel_count;
  current_wants_ = wants;
}

// A new size gets a new buffer rather than a repaint, so frames that still hold the old one keep
// their picture.
const webrtc::VideoFrame VideoBroadcaster::BlackFrameLocked(const webrtc::VideoFrame& frame) {
  if (!black_frame_buffer_ || black_frame_buffer_->width() != frame.width() ||
      black_frame_buffer_->height() != frame.height()) {
    black_frame_buffer_ = webrtc::I420Buffer::Create(frame.width(), frame.height());
    webrtc::I420Buffer::SetBlack(black_frame_buffer_.get());
  }
  return webrtc::VideoFrame(black_frame_buffer_, frame.rotation(), frame.timestamp_us());
}

void VideoBroadcaster::OnFrame(const webrtc::VideoFrame& frame) {
  MutexLock lock(&mutex_);
  for (const SinkPair& pair : sink_pairs()) {
    // Nothing is rotated here, and this check comes before the black picture, so a sink wanting
    // both gets nothing for a rotated frame.
    if (pair.wants.rotation_applied && frame.rotation() != webrtc::kVideoRotation_0) {
      RTC_LOG(LS_VERBOSE) << "Discarding frame with unexpected rotation.";
      continue;
    }
    if (pair.wants.black_frames)
      pair.sink->OnFrame(BlackFrameLocked(frame));
    else
      pair.sink->OnFrame(frame);
  }
}

}  // namespace rtc
