/*
 * Both methods copy under one mutex, so readers get whole wants.
 */
#include "ua/device_manager/sdk_video_sink.h"

SinkWants SdkVideoSink::GetWants() {
  rtc::MutexLock lock(&wants_mutex_);
  return wants_;
}

void SdkVideoSink::SetWants(const SinkWants& wants) {
  rtc::MutexLock lock(&wants_mutex_);
  wants_ = wants;
}
