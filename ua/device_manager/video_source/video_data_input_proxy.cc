#include "ua/device_manager/video_source/video_data_input_proxy.h"

#include <utility>

VideoDataInputProxy::VideoDataInputProxy() = default;

VideoDataInputProxy::~VideoDataInputProxy() {
  std::unique_ptr<Looper> looper;
  {
    rtc::MutexLock lock(&queue_mutex_);
    looper = std::move(looper_);
  }
  // The running delivery finishes before the source part goes.
  if (looper) looper->Stop(true);
}

int VideoDataInputProxy::DeliverFrame(const ExternalVideoFrame& frame, int /*reserved*/) {
  if (!frame.data || frame.length <= 0) return -1;
  rtc::MutexLock lock(&queue_mutex_);
  width_ = frame.width;
  height_ = frame.height;
  if (queue_.size() >= kMaxQueued) return -2;
  QueuedFrame copy;
  copy.head = frame;
  copy.bytes.assign(frame.data, frame.data + frame.length);
  copy.head.data = nullptr;
  copy.head.hand_over = false;
  if (frame.hand_over) delete[] frame.data;
  queue_.push_back(std::move(copy));
  if (!looper_) {
    looper_.reset(new Looper("VideoDataInputProxy"));
    looper_->Start();
    handle_.looper = looper_.get();
  }
  Looper::Post(&handle_, Looper::ClosureTask::Make("InputVideoFrame", [this] { InputVideoFrame(); }));
  return 0;
}

void VideoDataInputProxy::InputVideoFrame() {
  QueuedFrame frame;
  {
    rtc::MutexLock lock(&queue_mutex_);
    if (queue_.empty()) return;
    frame = std::move(queue_.front());
    queue_.pop_front();
  }
  ProducedFrame produced;
  produced.data = frame.bytes.data();
  produced.length = frame.bytes.size();
  produced.width = frame.head.width;
  produced.height = frame.head.height;
  produced.strides[0] = frame.head.stride_y;
  produced.strides[1] = frame.head.stride_u;
  produced.strides[2] = frame.head.stride_v;
  produced.type = frame.head.video_type;
  produced.timestamp = frame.head.timestamp;
  produced.rotation = frame.head.rotation;
  DeliverFrame(produced);
  // `frame` (the copy) is freed here, after the delivery.
}

int32_t VideoDataInputProxy::GetWidth() {
  rtc::MutexLock lock(&queue_mutex_);
  return width_;
}

int32_t VideoDataInputProxy::GetHeight() {
  rtc::MutexLock lock(&queue_mutex_);
  return height_;
}

size_t VideoDataInputProxy::queued() {
  rtc::MutexLock lock(&queue_mutex_);
  return queue_.size();
}
