/*
 * Builds frames of two kinds, with a pixel buffer or with encoded data, and answers size queries
 * for both. The presence of buffer_ decides which size counts.
 */
#include "webrtc/api/video/video_frame.h"

#include <utility>

namespace webrtc {

VideoFrame::VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
                       VideoRotation rotation, int64_t timestamp_us)
    : buffer_(buffer), timestamp_us_(timestamp_us), rotation_(rotation) {}

VideoFrame::VideoFrame(const rtc::scoped_refptr<VideoFrameBuffer>& buffer,
                       uint32_t timestamp_rtp, int64_t render_time_ms, VideoRotation rotation)
    : buffer_(buffer),
      timestamp_rtp_(timestamp_rtp),
      timestamp_us_(render_time_ms * 1000),
      rotation_(rotation) {}

VideoFrame::VideoFrame(void* encoded_data, uint32_t timestamp_rtp, int64_t render_time_ms,
                       VideoRotation rotation, int width, int height)
    : timestamp_rtp_(timestamp_rtp),
      timestamp_us_(render_time_ms * 1000),
      rotation_(rotation),
      encoded_data_(encoded_data),
      width_(width),
      height_(height) {}

VideoFrame::VideoFrame(const VideoFrame&) = default;
// Moving empties buffer_ in the source, but the raw encoded_data_ pointer and the numbers are
// merely copied, so both frames then name the same encoded storage.
VideoFrame::VideoFrame(VideoFrame&&) = default;
VideoFrame& VideoFrame::operator=(const VideoFrame&) = default;
VideoFrame& VideoFrame::operator=(VideoFrame&&) = default;
VideoFrame::~VideoFrame() = default;

// A frame built with a buffer never fills width_, so it reports 0 once the buffer is moved out.
int VideoFrame::width() const { return buffer_ ? buffer_->width() : width_; }

int VideoFrame::height() const { return buffer_ ? buffer_->height() : height_; }

// The casts come before the multiplication to keep it unsigned: 640 x 360 gives 230400.
uint32_t VideoFrame::size() const {
  return static_cast<uint32_t>(width()) * static_cast<uint32_t>(height());
}

}  // namespace webrtc
