#ifndef UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_
#define UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_

#include <map>
#include <mutex>

#include "ua/provider/modules/provider_video_source.h"

// An application video source that records the sinks registered with it and
// their wants; camera or screen content.
class FakeVideoSource : public ProviderVideoSource {
 public:
  explicit FakeVideoSource(bool screencast = false) : screencast_(screencast) {}
  ~FakeVideoSource() override = default;

  bool IsScreencast() const override { return screencast_; }
  void AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                       const rtc::VideoSinkWants& wants) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_[sink] = wants;
  }
  void RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sinks_.erase(sink);
  }
  // The pixel limit the first sink asked for; 0 without a sink or limit.
  int pixel_limit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sinks_.empty() ? 0 : sinks_.begin()->second.max_pixel_count.value_or(0);
  }
  size_t sink_count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sinks_.size();
  }

 private:
  const bool screencast_;
  mutable std::mutex mutex_;
  std::map<rtc::VideoSinkInterface<webrtc::VideoFrame>*, rtc::VideoSinkWants> sinks_;
};

#endif  // UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_
