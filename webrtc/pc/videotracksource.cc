/*
 * Forwards sink calls to a frame source until OnSourceDestroyed clears the pointer, and reports
 * real state changes to observers.
 */
#include "webrtc/pc/videotracksource.h"

namespace webrtc {

VideoTrackSource::VideoTrackSource(
    rtc::VideoSourceInterface<VideoFrame>* source, bool remote)
    : source_(source), remote_(remote) {}

void VideoTrackSource::SetState(SourceState new_state) {
  if (state_ == new_state)
    return;
  // Stored before the notification, so an observer that reads state() in its callback sees the new
  // value.
  state_ = new_state;
  FireOnChanged();
}

void VideoTrackSource::OnSourceDestroyed() {
  rtc::MutexLock lock(&source_mutex_);
  source_ = nullptr;
}

void VideoTrackSource::AddOrUpdateSink(
    rtc::VideoSinkInterface<VideoFrame>* sink,
    const rtc::VideoSinkWants& wants) {
  rtc::MutexLock lock(&source_mutex_);
  if (source_)
    source_->AddOrUpdateSink(sink, wants);
}

void VideoTrackSource::RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) {
  rtc::MutexLock lock(&source_mutex_);
  if (source_)
    source_->RemoveSink(sink);
}

}  // namespace webrtc
