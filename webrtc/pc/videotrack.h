#ifndef WEBRTC_PC_VIDEOTRACK_H_
#define WEBRTC_PC_VIDEOTRACK_H_

#include <string>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/media/base/videosourcebase.h"
#include "webrtc/pc/mediastreamtrack.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/scoped_ref_ptr.h"
#include "webrtc/rtc_base/thread.h"

namespace webrtc {

// A local or remote video track over a video source. It keeps the sinks
// its renderers registered and passes them on to the source, asking for
// black frames while the track is disabled.
//
// The sink registrations come from the worker thread, set_enabled from the
// signalling thread. Everything that touches the sink list or talks to the
// source runs on the worker thread (set_enabled waits for it there), so the
// source sees every sink's wants in the order they were decided, and a
// source proxy that marshals to the worker runs inline instead of waiting
// on a thread that waits on us.
class VideoTrack : public MediaStreamTrack<VideoTrackInterface>,
                   public rtc::VideoSourceBase,
                   public ChangeObserver {
 public:
  // Over |source|; starts live whatever the source's state. Without a
  // worker thread the sink work runs on the calling thread.
  static rtc::scoped_refptr<VideoTrack> Create(
      const std::string& id, VideoTrackSourceInterface* source,
      rtc::Thread* worker_thread);

  std::string kind() const override { return kVideoKind; }
  VideoTrackSourceInterface* GetSource() const override {
    return source_.get();
  }
  ContentHint content_hint() const override { return content_hint_; }
  void set_content_hint(ContentHint hint) override;
  // Re-registers every sink with the source (black frames when disabled)
  // on every call, writes "video.bEnable", and tells the observers when
  // the flag changed.
  bool set_enabled(bool enable) override;

  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) override;

 protected:
  VideoTrack(const std::string& id, VideoTrackSourceInterface* source,
             rtc::Thread* worker_thread);
  // Frees its sink list without telling the source.
  ~VideoTrack() override;

 private:
  template <class FunctorT>
  void RunOnWorker(FunctorT&& functor) {
    if (worker_thread_)
      worker_thread_->Invoke<void>(RTC_FROM_HERE, functor);
    else
      functor();
  }
  // The source's state changed.
  void OnChanged() override;

  rtc::Thread* const worker_thread_;
  const rtc::scoped_refptr<VideoTrackSourceInterface> source_;
  ContentHint content_hint_ = ContentHint::kNone;
  rtc::Mutex sinks_mutex_;
  // Whether the sinks get black frames: the opposite of the enabled flag
  // as last applied to the sinks.
  bool black_frames_ RTC_GUARDED_BY(sinks_mutex_) = false;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_VIDEOTRACK_H_
