#ifndef WEBRTC_VIDEO_VIDEO_FRAME_RENDER_TOOLS_H_
#define WEBRTC_VIDEO_VIDEO_FRAME_RENDER_TOOLS_H_

#include <stdint.h>

#include <string>

#include "webrtc/video/interval_accumulator.h"

namespace webrtc {

class VideoFrame;

// Logs the pacing of one received stream where its pictures reach the
// renderer: the frame rate about once a second, and every 64 pictures the
// spacing of their RTP timestamps and of their arrival. Keeps no picture and
// changes nothing on the media path. Not locked: one rendering thread.
class VideoFrameRenderTools {
 public:
  VideoFrameRenderTools() = default;
  virtual ~VideoFrameRenderTools() = default;
  VideoFrameRenderTools(const VideoFrameRenderTools&) = delete;
  VideoFrameRenderTools& operator=(const VideoFrameRenderTools&) = delete;

  // The stream's track label and SSRC, which every line names.
  void SetTrackInfo(const std::string& track_id, uint32_t ssrc);
  // Counts a picture about to be rendered now (the monotonic clock).
  void OnFrameRendered(const VideoFrame& frame);
  // The same for a picture of `rtp_timestamp` at `now_ms`.
  void OnFrameRenderedAt(uint32_t rtp_timestamp, int64_t now_ms);

 private:
  void Start(uint32_t rtp_timestamp, int64_t now_ms);
  void LogSummary();
  std::string Prefix() const;

  std::string track_id_;
  uint32_t ssrc_ = 0;
  bool started_ = false;
  int64_t last_rtp_timestamp_ = 0;
  int64_t last_render_time_ms_ = 0;
  int64_t last_rate_log_time_ms_ = 0;
  int64_t frames_at_last_rate_log_ = 0;
  uint32_t frame_count_ = 0;
  IntervalAccumulator rtp_intervals_;
  IntervalAccumulator render_intervals_;
  int32_t saved_render_high_count_ = 0;
  int32_t saved_render_low_count_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_VIDEO_VIDEO_FRAME_RENDER_TOOLS_H_
