#ifndef WEBRTC_COMMON_VIDEO_INCOMING_VIDEO_STREAM_H_
#define WEBRTC_COMMON_VIDEO_INCOMING_VIDEO_STREAM_H_

#include <stdint.h>

#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/common_video/video_render_frames.h"
#include "webrtc/rtc_base/race_checker.h"
#include "webrtc/rtc_base/task_queue.h"

namespace webrtc {

// Between the decoder and the renderer of one received stream: frames
// handed over on the decoding thread wait on the "IncomingVideoStream"
// queue until their render time and then go to the sink, which is called
// on that queue. After the sink saw a pass-through frame its holder is
// released. Destruction stops the queue first; frames still in it are
// released unrendered.
class IncomingVideoStream : public rtc::VideoSinkInterface<VideoFrame> {
 public:
  // `callback` (not owned) must outlive the stream.
  IncomingVideoStream(int32_t delay_ms, rtc::VideoSinkInterface<VideoFrame>* callback);
  IncomingVideoStream(const IncomingVideoStream&) = delete;
  IncomingVideoStream& operator=(const IncomingVideoStream&) = delete;
  ~IncomingVideoStream() override;

  // One thread at a time (a second one is a fatal error); never waits.
  void OnFrame(const VideoFrame& video_frame) override;

 private:
  class FrameTask;

  // On the queue.
  void Enqueue(const VideoFrame& frame);
  void Dequeue();

  rtc::RaceChecker decoder_race_checker_;
  VideoRenderFrames render_buffers_;
  rtc::VideoSinkInterface<VideoFrame>* const callback_;
  // Destroyed first, so that no task runs on the members below it.
  rtc::TaskQueue incoming_render_queue_;
};

}  // namespace webrtc

#endif  // WEBRTC_COMMON_VIDEO_INCOMING_VIDEO_STREAM_H_
