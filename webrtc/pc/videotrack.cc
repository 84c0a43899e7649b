/*
 * Hands the sinks of a track on to its source with the track's own black_frames setting. The base
 * class list keeps the wants as the caller gave them and the source gets an altered copy, so a
 * change of the enabled flag can rebuild every registration from the list. One lock covers the
 * list, black_frames_ and the calls to the source.
 */
#include "webrtc/pc/videotrack.h"

#include "webrtc/rtc_base/refcountedobject.h"
#include "webrtc/rtc_base/status_store.h"

namespace webrtc {

rtc::scoped_refptr<VideoTrack> VideoTrack::Create(
    const std::string& id, VideoTrackSourceInterface* source,
    rtc::Thread* worker_thread) {
  return new rtc::RefCountedObject<VideoTrack>(id, source, worker_thread);
}

VideoTrack::VideoTrack(const std::string& id,
                       VideoTrackSourceInterface* source,
                       rtc::Thread* worker_thread)
    : MediaStreamTrack<VideoTrackInterface>(id),
      worker_thread_(worker_thread),
      source_(source) {
  // The source has a plain pointer to this track from here on, so the destructor has to take it
  // back.
  source_->RegisterObserver(this);
}

VideoTrack::~VideoTrack() {
  source_->UnregisterObserver(this);
}

void VideoTrack::set_content_hint(ContentHint hint) {
  if (content_hint_ == hint)
    return;
  content_hint_ = hint;
  FireOnChanged();
}

bool VideoTrack::set_enabled(bool enable) {
  RunOnWorker([this, enable] {
    rtc::MutexLock lock(&sinks_mutex_);
    // Set under the lock the loop holds, so that a sink added afterwards gets the same setting.
    black_frames_ = !enable;
    for (const SinkPair& pair : sink_pairs()) {
      rtc::VideoSinkWants wants = pair.wants;
      wants.black_frames = !enable;
      source_->AddOrUpdateSink(pair.sink, wants);
    }
  });
  StatusStore::Instance()->SetBool(true, StatusStore::kVideoEnable, enable);
  return MediaStreamTrack<VideoTrackInterface>::set_enabled(enable);
}

void VideoTrack::AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink,
                                 const rtc::VideoSinkWants& wants) {
  RunOnWorker([this, sink, &wants] {
    rtc::MutexLock lock(&sinks_mutex_);
    VideoSourceBase::AddOrUpdateSink(sink, wants);
    rtc::VideoSinkWants modified = wants;
    // Replaces the caller's value: true asked for on an enabled track reaches the source as false.
    modified.black_frames = black_frames_;
    source_->AddOrUpdateSink(sink, modified);
  });
}

void VideoTrack::RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) {
  RunOnWorker([this, sink] {
    rtc::MutexLock lock(&sinks_mutex_);
    VideoSourceBase::RemoveSink(sink);
    source_->RemoveSink(sink);
  });
}

void VideoTrack::OnChanged() {
  set_state(source_->state() == MediaSourceInterface::kEnded ? kEnded
                                                             : kLive);
}

}  // namespace webrtc
