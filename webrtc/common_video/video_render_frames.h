#ifndef WEBRTC_COMMON_VIDEO_VIDEO_RENDER_FRAMES_H_
#define WEBRTC_COMMON_VIDEO_VIDEO_RENDER_FRAMES_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <optional>

#include "webrtc/api/video/video_frame.h"

namespace webrtc {

// The frames of one received stream waiting for their render time (minus
// a render delay), on the clock of rtc::TimeMillis. Frames of the
// pass-through path carry an EncodedDataHolder and are never held back;
// one the time rules refuse is kept aside as an ignored frame, to go out
// just before the next rendered frame not earlier than itself. Whoever
// takes a frame that carries a holder releases it once; frames this queue
// drops or still holds at its end it releases itself. One thread.
class VideoRenderFrames {
 public:
  static constexpr int64_t kDefaultRenderDelayMs = 10;
  static constexpr int64_t kMinRenderDelayMs = 10;
  static constexpr int64_t kMaxRenderDelayMs = 500;
  static constexpr int64_t kOldFrameMs = 500;
  static constexpr int64_t kFutureFrameMs = 10000;
  static constexpr int64_t kEmptyQueueWaitMs = 200;
  static constexpr size_t kWarnFrames = 100;
  // Remote timestamps drive the render times, so a stuck head could keep
  // every ignored frame: the oldest go past this many.
  static constexpr size_t kMaxIgnoredFrames = 300;

  explicit VideoRenderFrames(int64_t render_delay_ms);
  VideoRenderFrames(const VideoRenderFrames&) = delete;
  VideoRenderFrames& operator=(const VideoRenderFrames&) = delete;
  ~VideoRenderFrames();

  int64_t render_delay_ms() const { return render_delay_ms_; }

  // The number of queued frames, or -1 when the frame is refused (too old,
  // too far ahead or out of order; nothing is released).
  int AddFrame(const VideoFrame& frame);
  // The frame due now: a pass-through head at once, else the latest of the
  // due decoded frames (the earlier ones are dropped).
  std::optional<VideoFrame> NextFrameToRender();
  // Milliseconds until the head is due; kEmptyQueueWaitMs when empty.
  int64_t TimeToNextFrameRelease() const;
  bool HasPendingFrames() const { return !incoming_frames_.empty(); }
  // The number of ignored frames.
  int AddIgnoredFrame(const VideoFrame& frame);
  // The first ignored frame when it is not later than `max_render_time_ms`.
  std::optional<VideoFrame> IgnoredFrameToRender(int64_t max_render_time_ms);

 private:
  std::list<VideoFrame> incoming_frames_;
  std::list<VideoFrame> ignored_frames_;
  const int64_t render_delay_ms_;
  int64_t last_render_time_ms_ = 0;
};

// Releases the EncodedDataHolder a pass-through frame carries.
void ReleaseEncodedData(const VideoFrame& frame);

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_VIDEO_RENDER_FRAMES_H_
