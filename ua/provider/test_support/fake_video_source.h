#ifndef UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_
#define UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_

#include <map>

#include "ua/provider/modules/provider_video_source.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// An application video source that records the sinks registered with it and
// their wants; camera or screen content.
class FakeVideoSource : public ProviderVideoSource {
 public:
  explicit FakeVideoSource(bool screencast = false) : screencast_(screencast) {}
  ~FakeVideoSource() override = default;

  bool IsScreencast() const override { return screencast_; }
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override {
    rtc::MutexLock lock(&mutex_);
    sinks_[sink] = wants;
  }
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override {
    rtc::MutexLock lock(&mutex_);
    sinks_.erase(sink);
  }
  // The pixel limit the first sink asked for; 0 without a sink or limit.
  int pixel_limit() const {
    rtc::MutexLock lock(&mutex_);
    return sinks_.empty() ? 0 : sinks_.begin()->second.max_pixel_count.value_or(0);
  }
  size_t sink_count() const {
    rtc::MutexLock lock(&mutex_);
    return sinks_.size();
  }

 private:
  const bool screencast_;
  mutable rtc::Mutex mutex_;
  std::map<rtc::VideoSinkInterface<webrtc::VideoFrame>*, rtc::VideoSinkWants> sinks_
      RTC_GUARDED_BY(mutex_);
};

#endif  // UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_
