#include "ua/provider/modules/local_video_source.h"

#include "webrtc/rtc_base/logging.h"

LocalVideoSource::LocalVideoSource(const std::string& id, bool screencast)
    : id_(id), screencast_(screencast) {}

LocalVideoSource::~LocalVideoSource() = default;

void LocalVideoSource::AddOrUpdateSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
                                       const rtc::VideoSinkWants& wants) {
  rtc::MutexLock lock(&mutex_);
  sinks_[sink] = wants;
}

void LocalVideoSource::RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  rtc::MutexLock lock(&mutex_);
  sinks_.erase(sink);
}

size_t LocalVideoSource::sink_count() const {
  rtc::MutexLock lock(&mutex_);
  return sinks_.size();
}

void LocalVideoSource::OnCapturedFrame(const SdkVideoFrame& frame) {
  frame_count_.fetch_add(1);
  rtc::MutexLock lock(&mutex_);
  if (dropped_.Drop()) {
    RTC_LOG(LS_WARNING) << "LocalVideoSource " << (screencast_ ? "screen" : "camera") << " "
                        << frame.width << "x" << frame.height << ": the video channel is not "
                        << "available yet, frame dropped (" << dropped_.count()
                        << " in this burst, " << sinks_.size() << " track sinks)";
  }
}
