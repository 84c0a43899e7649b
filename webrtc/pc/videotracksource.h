#ifndef WEBRTC_PC_VIDEOTRACKSOURCE_H_
#define WEBRTC_PC_VIDEOTRACKSOURCE_H_

#include <optional>

#include "webrtc/api/mediastreaminterface.h"
#include "webrtc/api/notifier.h"
#include "webrtc/rtc_base/mutex.h"

namespace webrtc {

// A video source over any frame source, which it does not own: sink
// registrations are passed on to it, and its state is what its owner sets.
class VideoTrackSource : public Notifier<VideoTrackSourceInterface> {
 public:
  VideoTrackSource(rtc::VideoSourceInterface<VideoFrame>* source, bool remote);
  VideoTrackSource(const VideoTrackSource&) = delete;
  VideoTrackSource& operator=(const VideoTrackSource&) = delete;

  // Tells the observers when the state changes.
  void SetState(SourceState new_state);
  // The frame source is gone: later sink calls are ignored. Once this
  // returns, no sink call reaches the old frame source any more.
  void OnSourceDestroyed();

  SourceState state() const override { return state_; }
  bool remote() const override { return remote_; }
  bool is_screencast() const override { return false; }
  std::optional<bool> needs_denoising() const override { return {}; }
  bool GetStats(Stats* /* stats */) override { return false; }

  void AddOrUpdateSink(rtc::VideoSinkInterface<VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override;
  void RemoveSink(rtc::VideoSinkInterface<VideoFrame>* sink) override;

 protected:
  ~VideoTrackSource() override = default;

 private:
  // Sink calls come from the worker thread, OnSourceDestroyed from the
  // signalling thread; the lock is held across each forwarded call.
  rtc::Mutex source_mutex_;
  rtc::VideoSourceInterface<VideoFrame>* source_ RTC_GUARDED_BY(source_mutex_);
  SourceState state_ = kInitializing;
  const bool remote_;
};

}  // namespace webrtc

#endif  // WEBRTC_PC_VIDEOTRACKSOURCE_H_
