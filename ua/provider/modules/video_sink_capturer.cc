#include "ua/provider/modules/video_sink_capturer.h"

VideoSinkCapturer::VideoSinkCapturer(
    rtc::VideoSourceInterface<webrtc::VideoFrame>* source,
    const ProviderSinkWants& wants,
    bool screencast)
    : source_(source), screencast_(screencast), wants_(wants) {}

VideoSinkCapturer::~VideoSinkCapturer() {
  Stop();
}

rtc::VideoSinkWants VideoSinkCapturer::SinkWantsOf(const ProviderSinkWants& wants) {
  rtc::VideoSinkWants sink_wants;
  if (wants.width > 0 && wants.height > 0)
    sink_wants.max_pixel_count = wants.width * wants.height;
  return sink_wants;
}

cricket::CaptureState VideoSinkCapturer::Start(const cricket::VideoFormat&) {
  ProviderSinkWants wants;
  {
    rtc::MutexLock lock(&mutex_);
    started_ = true;
    wants = wants_;
  }
  if (source_)
    source_->AddOrUpdateSink(this, SinkWantsOf(wants));
  return cricket::CS_RUNNING;
}

void VideoSinkCapturer::Stop() {
  {
    rtc::MutexLock lock(&mutex_);
    if (!started_)
      return;
    started_ = false;
  }
  if (source_)
    source_->RemoveSink(this);
  SetCaptureState(cricket::CS_STOPPED);
}

bool VideoSinkCapturer::IsRunning() {
  rtc::MutexLock lock(&mutex_);
  return started_;
}

void VideoSinkCapturer::UpdateWants(const ProviderSinkWants& wants) {
  bool started;
  {
    rtc::MutexLock lock(&mutex_);
    wants_ = wants;
    started = started_;
  }
  if (started && source_)
    source_->AddOrUpdateSink(this, SinkWantsOf(wants));
}

ProviderSinkWants VideoSinkCapturer::wants() const {
  rtc::MutexLock lock(&mutex_);
  return wants_;
}

void VideoSinkCapturer::OnFrame(const webrtc::VideoFrame& frame) {
  // Frames carry no size the provider can read yet: the size asked for
  // stands in for it.
  const ProviderSinkWants wants = this->wants();
  VideoCapturer::OnFrame(frame, wants.width, wants.height);
}
