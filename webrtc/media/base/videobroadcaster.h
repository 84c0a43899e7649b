#ifndef WEBRTC_MEDIA_BASE_VIDEOBROADCASTER_H_
#define WEBRTC_MEDIA_BASE_VIDEOBROADCASTER_H_

#include "webrtc/api/video/i420_buffer.h"
#include "webrtc/api/video/video_frame.h"
#include "webrtc/api/videosourceinterface.h"
#include "webrtc/media/base/videosourcebase.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace rtc {

// A sink that hands every frame to the sinks added to it, each by its
// wants, and keeps the wants of all sinks combined. Sinks may be added and
// removed from any thread while frames arrive on another; they are called
// with the broadcaster's lock held, so a sink must not add or remove sinks
// from inside OnFrame.
class VideoBroadcaster : public VideoSourceBase,
                         public VideoSinkInterface<webrtc::VideoFrame> {
 public:
  VideoBroadcaster();
  VideoBroadcaster(const VideoBroadcaster&) = delete;
  VideoBroadcaster& operator=(const VideoBroadcaster&) = delete;

  void AddOrUpdateSink(VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const VideoSinkWants& wants) override;
  void RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) override;
  // The combined wants: rotation when any sink wants it, never black
  // frames, the smallest pixel count, target and frame rate.
  VideoSinkWants wants();
  // Whether any sink is registered.
  bool frame_wanted();

  // A sink that wants rotation applied gets no rotated frame; a sink that
  // wants black frames gets a black picture of the frame's size.
  void OnFrame(const webrtc::VideoFrame& frame) override;

 private:
  void UpdateWantsLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  const webrtc::VideoFrame BlackFrameLocked(const webrtc::VideoFrame& frame)
      RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  Mutex mutex_;
  VideoSinkWants current_wants_ RTC_GUARDED_BY(mutex_);
  // Reused while the frame size holds.
  scoped_refptr<webrtc::I420Buffer> black_frame_buffer_ RTC_GUARDED_BY(mutex_);
};

}  // namespace rtc

#endif  // WEBRTC_MEDIA_BASE_VIDEOBROADCASTER_H_
