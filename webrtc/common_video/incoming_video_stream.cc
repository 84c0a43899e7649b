/*
 * Carries frames from the decoding thread to a task queue and delivers them to the sink when they
 * are due. OnFrame only posts a task; Enqueue and Dequeue run on the queue, so the render buffer
 * they share needs no lock. Dequeue schedules its own next run for as long as frames are pending.
 */
#include "webrtc/common_video/incoming_video_stream.h"

#include <memory>
#include <optional>

#include "webrtc/rtc_base/trace_event.h"

namespace webrtc {
namespace {

}  // namespace

// Hands one frame to the queue; a frame the queue drops unrun (at its
// destruction) has its holder released here.
class IncomingVideoStream::FrameTask : public rtc::QueuedTask {
 public:
  FrameTask(IncomingVideoStream* stream, const VideoFrame& frame)
      : stream_(stream), frame_(frame) {}
  ~FrameTask() override {
    if (!ran_) ReleaseEncodedData(frame_);
  }

 private:
  bool Run() override {
    // Set before the hand-over: from here Enqueue and Dequeue see to the release, and the
    // destructor must not release a second time.
    ran_ = true;
    stream_->Enqueue(frame_);
    return true;
  }

  IncomingVideoStream* const stream_;
  const VideoFrame frame_;
  bool ran_ = false;
};

IncomingVideoStream::IncomingVideoStream(int32_t delay_ms,
                                         rtc::VideoSinkInterface<VideoFrame>* callback)
    : render_buffers_(delay_ms),
      callback_(callback),
      incoming_render_queue_("IncomingVideoStream", rtc::TaskQueue::HIGH) {}

IncomingVideoStream::~IncomingVideoStream() = default;

void IncomingVideoStream::OnFrame(const VideoFrame& video_frame) {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "IncomingVideoStream::OnFrame");
  RTC_CHECK_RUNS_SERIALIZED(&decoder_race_checker_);
  incoming_render_queue_.PostTask(std::make_unique<FrameTask>(this, video_frame));
}

void IncomingVideoStream::Enqueue(const VideoFrame& frame) {
  const int queued = render_buffers_.AddFrame(frame);
  // A count of 1 means the buffer was empty and no wake-up is pending, so Dequeue has to be
  // started here. With more frames, one is already scheduled.
  if (queued == 1) {
    Dequeue();
  } else if (queued == -1) {
    // A refused access unit still goes out, before the next rendered frame.
    if (frame.encoded_data()) render_buffers_.AddIgnoredFrame(frame);
  }
}

void IncomingVideoStream::Dequeue() {
  rtc::tracing::ScopedTraceEvent trace(rtc::tracing::WebRtcTraceCategory(), "IncomingVideoStream::Dequeue");
  std::optional<VideoFrame> frame = render_buffers_.NextFrameToRender();
  if (frame) {
    while (std::optional<VideoFrame> ignored =
               render_buffers_.IgnoredFrameToRender(frame->render_time_ms())) {
      callback_->OnFrame(*ignored);
      ReleaseEncodedData(*ignored);
    }
    callback_->OnFrame(*frame);
    ReleaseEncodedData(*frame);
  }
  // Also reached when nothing was due yet. With a delay of 30 ms, a frame to render in 100 ms
  // wakes the queue in 70.
  if (render_buffers_.HasPendingFrames()) {
    incoming_render_queue_.PostDelayedTask(
        [this] { Dequeue(); }, static_cast<uint32_t>(render_buffers_.TimeToNextFrameRelease()));
  }
}

}  // namespace webrtc
