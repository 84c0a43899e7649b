#ifndef UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_
#define UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_

#include <map>
#include <memory>
#include <string>

#include "ua/provider/modules/provider_video_sink.h"
#include "ua/provider/modules/provider_video_source.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// An application video source that records the sinks registered with it and
// their wants, and hands a frame to them on request; camera or screen
// content.
class FakeVideoSource : public ProviderVideoSource {
 public:
  explicit FakeVideoSource(bool screencast = false) : screencast_(screencast) {}
  ~FakeVideoSource() override = default;

  std::string GetSourceId() const override { return "fake"; }
  int AddOrUpdateSink(ProviderVideoSink* sink, const ProviderSinkWants& wants) override {
    rtc::MutexLock lock(&mutex_);
    sinks_[sink] = wants;
    return 0;
  }
  int RemoveSink(ProviderVideoSink* sink) override {
    rtc::MutexLock lock(&mutex_);
    sinks_.erase(sink);
    return 0;
  }
  bool IsScreencast() const override { return screencast_; }
  void SetBypassTrackFilter() override {}
  int SetDeviceMonitor(std::shared_ptr<DeviceMonitor>) override { return 0; }
  std::shared_ptr<DeviceMonitor> GetDeviceMonitor() override { return nullptr; }
  int DeliverFrame(const uint8_t*, uint64_t, int32_t, int32_t, const int32_t*, int32_t, int64_t,
                   int32_t) override {
    return -1;
  }

  // The wants of the first sink; zeros without a sink.
  ProviderSinkWants first_wants() const {
    rtc::MutexLock lock(&mutex_);
    return sinks_.empty() ? ProviderSinkWants() : sinks_.begin()->second;
  }
  size_t sink_count() const {
    rtc::MutexLock lock(&mutex_);
    return sinks_.size();
  }
  // Hands `frame` to every sink.
  void Push(const SdkVideoFrame& frame) {
    rtc::MutexLock lock(&mutex_);
    for (auto& entry : sinks_) entry.first->OnFrame(&frame);
  }

 private:
  const bool screencast_;
  mutable rtc::Mutex mutex_;
  std::map<ProviderVideoSink*, ProviderSinkWants> sinks_ RTC_GUARDED_BY(mutex_);
};

#endif  // UA_PROVIDER_TEST_SUPPORT_FAKE_VIDEO_SOURCE_H_
