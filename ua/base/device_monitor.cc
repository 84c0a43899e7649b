#include "ua/base/device_monitor.h"

#include <stdio.h>

#include <utility>

#include "webrtc/rtc_base/logging.h"
#include "webrtc/rtc_base/timeutils.h"

#define DEVICE_MONITOR_LOG RTC_LOG_TAG(LS_INFO, "PAAS_KIVSDK", "DeviceMonitor")

namespace {

std::string Format(const char* format, uint32_t value) {
  char text[32];
  snprintf(text, sizeof(text), format, value);
  return text;
}

}  // namespace

DeviceMonitor::DeviceMonitor(const std::string& device_name,
                             const std::string& local_call_id,
                             uint32_t device_ssrc,
                             VideoDeviceEventSink* event_sink,
                             std::function<void()> first_frame_callback)
    : device_name_(device_name),
      local_call_id_(local_call_id),
      device_ssrc_(device_ssrc),
      first_frame_callback_(std::move(first_frame_callback)),
      event_sink_(event_sink) {
  LogCreated();
}

DeviceMonitor::DeviceMonitor(const std::string& device_name, VideoDeviceEventSink* event_sink)
    : device_name_(device_name), event_sink_(event_sink) {
  LogCreated();
}

DeviceMonitor::~DeviceMonitor() {
  rtc::MutexLock lock(&mutex_);
  end_time_ = rtc::Time32();
  DEVICE_MONITOR_LOG << "End" << Report();
}

void DeviceMonitor::SetSsrc(uint32_t ssrc) {
  DEVICE_MONITOR_LOG << "SetSsrc=" << ssrc;
  rtc::MutexLock lock(&mutex_);
  device_ssrc_ = ssrc;
}

void DeviceMonitor::SetLocalCallID(const std::string& call_id) {
  DEVICE_MONITOR_LOG << "SetLocalCallID=" << call_id;
  rtc::MutexLock lock(&mutex_);
  local_call_id_ = call_id;
}

void DeviceMonitor::SetRemoteCallID(const std::string& call_id) {
  DEVICE_MONITOR_LOG << "SetRemoteCallID=" << call_id;
  rtc::MutexLock lock(&mutex_);
  remote_call_id_ = call_id;
}

std::string DeviceMonitor::remote_call_id() const {
  rtc::MutexLock lock(&mutex_);
  return remote_call_id_;
}

void DeviceMonitor::SetFrameSize(uint32_t width, uint32_t height) {
  rtc::MutexLock lock(&mutex_);
  frame_width_ = width;
  frame_height_ = height;
}

void DeviceMonitor::OnFrame() {
  {
    rtc::MutexLock lock(&mutex_);
    if (!CountFrameLocked()) return;
  }
  // Outside the lock: the callback may ask the monitor again.
  if (first_frame_callback_) first_frame_callback_();
}

bool DeviceMonitor::CountFrameLocked() {
  const bool first = !first_frame_seen_;
  if (first) {
    start_time_ = rtc::Time32();
    DEVICE_MONITOR_LOG << "First Frame Receive. device_name=" << device_name_
                       << ",device_ssrc=" << device_ssrc_
                       << ",local_call_id=" << local_call_id_
                       << ",remote_call_id=" << remote_call_id_
                       << ",frame_width=" << frame_width_
                       << ",frame_height=" << frame_height_;
    first_frame_seen_ = true;
  }
  if (++frame_count_ < kReportInterval)
    return first;
  end_time_ = rtc::Time32();
  DEVICE_MONITOR_LOG << Report();
  frame_count_ = 0;
  start_time_ = end_time_;
  end_time_ = 0;
  frame_rate_ = 0;
  ++completed_intervals_;
  return first;
}

void DeviceMonitor::OnEvent(const VideoDeviceEvent& event) {
  if (event.type == kFirstFrameResetEvent) {
    rtc::MutexLock lock(&mutex_);
    first_frame_seen_ = false;
    return;
  }
  if (event_sink_)
    event_sink_->OnCollectVideoDeviceEvent(event);
}

void DeviceMonitor::LogCreated() const {
  rtc::MutexLock lock(&mutex_);
  DEVICE_MONITOR_LOG << "device_name=" << device_name_ << ",local_call_id=" << local_call_id_
                     << ",device_ssrc=" << device_ssrc_;
}

std::string DeviceMonitor::Report() {
  uint32_t duration = end_time_ - start_time_;
  frame_rate_ = static_cast<float>(static_cast<double>(frame_count_) * 1000 /
                                   static_cast<float>(duration));
  char fps[64];
  snprintf(fps, sizeof(fps), "%f", frame_rate_);
  uint32_t total_frames = completed_intervals_ * kReportInterval + frame_count_;
  return "{ device_name: " + device_name_ + ", " +
         "local_call_id: " + local_call_id_ + ", " +
         "remote_call_id: " + remote_call_id_ + ", " +
         "device_ssrc: " + Format("%u", device_ssrc_) + ", " +
         "fps: " + fps + ", " +
         "duration: " + Format("%u", duration) + ", " +
         "frame_num: " + Format("%u", total_frames) + ", " +
         "frame_width: " + Format("%u", frame_width_) + ", " +
         "frame_height: " + Format("%u", frame_height_) + ", " +
         "start_time: " + Format("%u", start_time_) + ", " +
         "end_time: " + Format("%u", end_time_) + ". } ";
}
