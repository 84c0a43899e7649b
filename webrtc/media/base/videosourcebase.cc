/*
 * Keeps one entry per sink in order of first registration: adding looks the pointer up first, so a
 * repeated call replaces the wants in place.
 */
#include "webrtc/media/base/videosourcebase.h"

#include <algorithm>

namespace rtc {

void VideoSourceBase::AddOrUpdateSink(
    VideoSinkInterface<webrtc::VideoFrame>* sink, const VideoSinkWants& wants) {
  if (SinkPair* pair = FindSinkPair(sink))
    pair->wants = wants;
  else
    sinks_.push_back({sink, wants});
}

void VideoSourceBase::RemoveSink(VideoSinkInterface<webrtc::VideoFrame>* sink) {
  // A sink that is not listed leaves the list unchanged.
  sinks_.erase(std::remove_if(sinks_.begin(), sinks_.end(),
                              [sink](const SinkPair& pair) {
                                return pair.sink == sink;
                              }),
               sinks_.end());
}

VideoSourceBase::SinkPair* VideoSourceBase::FindSinkPair(
    const VideoSinkInterface<webrtc::VideoFrame>* sink) {
  // The result points into the vector, so it holds only until a sink is added or removed.
  for (SinkPair& pair : sinks_) {
    if (pair.sink == sink)
      return &pair;
  }
  return nullptr;
}

}  // namespace rtc
