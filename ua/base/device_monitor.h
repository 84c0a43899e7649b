#ifndef UA_BASE_DEVICE_MONITOR_H_
#define UA_BASE_DEVICE_MONITOR_H_

#include <stdint.h>

#include <functional>
#include <string>

#include "ua/base/video_device_event.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

// Watches the frames of one video device: logs the first frame (and calls the
// first-frame callback), a frame-rate report every 900 frames and a last
// report at destruction; passes device events on to the event sink. Frames
// arrive on one thread; the setters may run meanwhile (a window set while
// the frames flow stamps the stream's ids), so the figures are locked.
class DeviceMonitor {
 public:
  // An event of this type clears the first-frame flag instead of being passed on.
  static constexpr int32_t kFirstFrameResetEvent = 18;
  static constexpr uint32_t kReportInterval = 900;

  DeviceMonitor(const std::string& device_name, const std::string& local_call_id,
                uint32_t device_ssrc, VideoDeviceEventSink* event_sink,
                std::function<void()> first_frame_callback);
  DeviceMonitor(const std::string& device_name, VideoDeviceEventSink* event_sink);
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;
  // Logs "End" and the report of the current interval.
  virtual ~DeviceMonitor();

  void SetSsrc(uint32_t ssrc);
  void SetLocalCallID(const std::string& call_id);
  void SetRemoteCallID(const std::string& call_id);
  std::string remote_call_id() const;
  void SetFrameSize(uint32_t width, uint32_t height);

  // Counts one frame of the device.
  void OnFrame();
  // Passes the event on to the sink, except the first-frame reset.
  void OnEvent(const VideoDeviceEvent& event);

 private:
  void LogCreated() const;
  // Counts a frame and logs its reports; whether it was the first.
  bool CountFrameLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Recomputes the frame rate and returns the report text.
  std::string Report() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  mutable rtc::Mutex mutex_;
  bool first_frame_seen_ RTC_GUARDED_BY(mutex_) = false;
  uint32_t frame_count_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t frame_width_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t frame_height_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t start_time_ RTC_GUARDED_BY(mutex_) = 0;
  uint32_t end_time_ RTC_GUARDED_BY(mutex_) = 0;
  float frame_rate_ RTC_GUARDED_BY(mutex_) = 0;
  const std::string device_name_;
  std::string local_call_id_ RTC_GUARDED_BY(mutex_);
  std::string remote_call_id_ RTC_GUARDED_BY(mutex_);
  uint32_t device_ssrc_ RTC_GUARDED_BY(mutex_) = 0;
  int32_t completed_intervals_ RTC_GUARDED_BY(mutex_) = 0;
  const std::function<void()> first_frame_callback_;
  VideoDeviceEventSink* const event_sink_ = nullptr;
};

#endif  // UA_BASE_DEVICE_MONITOR_H_
