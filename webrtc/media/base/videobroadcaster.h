#ifndef WEBRTC_MEDIA_BASE_VIDEOBROADCASTER_H_
#define WEBRTC_MEDIA_BASE_VIDEOBROADCASTER_H_

#include "webrtc/api/videosourceinterface.h"
#include "webrtc/media/base/videosourcebase.h"
#include "webrtc/rtc_base/mutex.h"

namespace rtc {

// A sink that hands every frame to the sinks added to it. Sinks may be
// added and removed from any thread while frames arrive on another.
class VideoBroadcaster : public VideoSourceBase,
                         public VideoSinkInterface<webrtc::VideoFrame> {
 public:
  VideoBroadcaster() = default;
  VideoBroadcaster(const VideoBroadcaster&) = delete;
  VideoBroadcaster& operator=(const VideoBroadcaster&) = delete;

  void AddOrUpdateSink(VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const VideoSinkWants& wants) override;
  void RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) override;
  // Whether any sink is registered.
  bool has_sinks();

  void OnFrame(const webrtc::VideoFrame& frame) override;

 private:
  Mutex mutex_;
};

}  // namespace rtc

#endif  // WEBRTC_MEDIA_BASE_VIDEOBROADCASTER_H_
