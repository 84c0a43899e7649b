#include "webrtc/media/base/videobroadcaster.h"

namespace rtc {

void VideoBroadcaster::AddOrUpdateSink(
    VideoSinkInterface<webrtc::VideoFrame>* sink, const VideoSinkWants& wants) {
  MutexLock lock(&mutex_);
  VideoSourceBase::AddOrUpdateSink(sink, wants);
}

void VideoBroadcaster::RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) {
  MutexLock lock(&mutex_);
  VideoSourceBase::RemoveSink(sink);
}

bool VideoBroadcaster::has_sinks() {
  MutexLock lock(&mutex_);
  return !sink_pairs().empty();
}

void VideoBroadcaster::OnFrame(const webrtc::VideoFrame& frame) {
  MutexLock lock(&mutex_);
  for (const SinkPair& pair : sink_pairs())
    pair.sink->OnFrame(frame);
}

}  // namespace rtc
