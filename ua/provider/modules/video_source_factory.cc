#include "ua/provider/modules/video_source_factory.h"

#include "webrtc/rtc_base/logging.h"

VideoSourceFactory* VideoSourceFactory::GetInstance() {
  static VideoSourceFactory instance;
  return &instance;
}

LocalVideoSource* VideoSourceFactory::CreateLocalVideoSource(bool is_screencast) {
  RTC_LOG(LS_INFO) << "CreateLocalVideoSource, is_screencast:" << (is_screencast ? 1 : 0);
  // The capturer that would open and start with the source is the video
  // channel's; until it exists the source counts what it is given.
  return new LocalVideoSource("", is_screencast);
}

void VideoSourceFactory::DestroyVideoSource(LocalVideoSource* source) {
  if (!source) return;
  RTC_LOG(LS_INFO) << "DestroyVideoSource, video source id:" << source->id();
  delete source;
}
