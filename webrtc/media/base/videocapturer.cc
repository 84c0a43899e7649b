#include "webrtc/media/base/videocapturer.h"

namespace cricket {

std::vector<VideoFormat> VideoCapturer::GetSupportedFormats() const {
  rtc::MutexLock lock(&mutex_);
  return formats_;
}

void VideoCapturer::SetSupportedFormats(const std::vector<VideoFormat>& formats) {
  rtc::MutexLock lock(&mutex_);
  formats_ = formats;
}

bool VideoCapturer::BeginCapturing(const VideoFormat& format) {
  CaptureState result = Start(format);
  if (result == CS_RUNNING)
    SetCaptureState(CS_RUNNING);
  return result == CS_STARTING || result == CS_RUNNING;
}

bool VideoCapturer::GetLastFrameSize(int* width, int* height) const {
  rtc::MutexLock lock(&mutex_);
  if (!frame_seen_)
    return false;
  *width = last_width_;
  *height = last_height_;
  return true;
}

CaptureState VideoCapturer::capture_state() const {
  rtc::MutexLock lock(&mutex_);
  return state_;
}

void VideoCapturer::SetCaptureState(CaptureState state) {
  {
    rtc::MutexLock lock(&mutex_);
    if (state_ == state)
      return;
    state_ = state;
  }
  SignalStateChange(this, state);
}

void VideoCapturer::AddOrUpdateSink(
    rtc::VideoSinkInterface<webrtc::VideoFrame>* sink,
    const rtc::VideoSinkWants& wants) {
  broadcaster_.AddOrUpdateSink(sink, wants);
}

void VideoCapturer::RemoveSink(rtc::VideoSinkInterface<webrtc::VideoFrame>* sink) {
  broadcaster_.RemoveSink(sink);
}

void VideoCapturer::OnCapturedFrame(const webrtc::VideoFrame& frame, int width,
                                    int height) {
  {
    rtc::MutexLock lock(&mutex_);
    frame_seen_ = true;
    last_width_ = width;
    last_height_ = height;
  }
  broadcaster_.OnFrame(frame);
}

}  // namespace cricket
