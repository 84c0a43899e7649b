/*
 * Takes frames from outside callers and feeds them to the source's frame path on a thread of its
 * own. The public DeliverFrame checks a frame, adopts or copies its bytes, queues it and posts one
 * task; InputVideoFrame takes the oldest entry and passes it on as a ProducedFrame. queue_mutex_
 * guards the queue, the spare buffers, the looper and the last size, but is not held during
 * delivery.
 */
#include "ua/device_manager/video_source/video_data_input_proxy.h"

#include <new>
#include <utility>

#include "webrtc/rtc_base/logging.h"

#define INPUT_LOG(sev) RTC_LOG_TAG(sev, "PAAS_KIVSDK", "VideoDataInputProxy")

VideoDataInputProxy::VideoDataInputProxy() { INPUT_LOG(LS_INFO) << "VideoDataInputProxy"; }

VideoDataInputProxy::~VideoDataInputProxy() {
  std::unique_ptr<Looper> looper;
  {
    // The looper is moved out under the lock but stopped outside it. InputVideoFrame needs the
    // same lock, so waiting for it with the lock held could deadlock.
    rtc::MutexLock lock(&queue_mutex_);
    looper = std::move(looper_);
  }
  // The running delivery finishes before the source part goes; the frames
  // still waiting go with the queue, undelivered.
  if (looper) looper->Stop(true);
  INPUT_LOG(LS_INFO) << "~VideoDataInputProxy";
}

int VideoDataInputProxy::DeliverFrame(const ExternalVideoFrame& frame, int /*reserved*/) {
  if (!frame.data || frame.length <= 0) {
    INPUT_LOG(LS_ERROR) << "VideoDataInputProxy::DeliverFrame() input invalid frame";
    return -1;
  }
  rtc::MutexLock lock(&queue_mutex_);
  // A full queue refuses the new frame and keeps the older ones. Nothing has been adopted at this
  // point, so a hand_over buffer still belongs to the caller.
  if (queue_.size() >= kMaxQueued) {
    INPUT_LOG(LS_ERROR) << "VideoDataInputProxy::DeliverFrame() Current frame size "
                        << queue_.size() << " , skip incoming frame";
    return -2;
  }
  QueuedFrame entry;
  entry.head = frame;
  if (frame.hand_over) {
    entry.adopted.reset(frame.data);
  } else {
    // A used buffer keeps its capacity, so copying a frame of the same size needs no new
    // allocation.
    if (!spare_.empty()) {
      entry.copy = std::move(spare_.back());
      spare_.pop_back();
    }
    try {
      entry.copy.assign(frame.data, frame.data + frame.length);
    } catch (const std::bad_alloc&) {
      INPUT_LOG(LS_ERROR) << "VideoDataInputProxy::DeliverFrame() malloc fail";
      return -1;
    }
  }
  // The bytes now belong to `adopted` or `copy`, so the header must not keep a second pointer to
  // them.
  entry.head.data = nullptr;
  entry.head.hand_over = false;
  // The size is that of the frame accepted last, which may still be waiting in the queue.
  width_ = frame.width;
  height_ = frame.height;
  queue_.push_back(std::move(entry));
  // The thread starts with the first accepted frame, so an input that never gets one has no
  // thread.
  if (!looper_) {
    INPUT_LOG(LS_INFO) << "VideoDataInputProxy::DeliverFrame() input first frame width: "
                       << frame.width << " , height: " << frame.height
                       << " , length: " << frame.length << " , rotation: " << frame.rotation
                       << " , format: " << frame.video_type << " , lineSize[0]: " << frame.stride_y
                       << " , lineSize[1]: " << frame.stride_u
                       << " , lineSize[2]: " << frame.stride_v;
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
    if (queue_.empty()) {
      INPUT_LOG(LS_ERROR) << "VideoDataInputProxy::InputVideoFrame() list is empty";
      return;
    }
    frame = std::move(queue_.front());
    queue_.pop_front();
  }
  // The frame path may change the bytes in place (effects, debug input).
  uint8_t* bytes = frame.adopted ? const_cast<uint8_t*>(frame.adopted.get()) : frame.copy.data();
  ProducedFrame produced;
  produced.data = bytes;
  produced.length = static_cast<uint64_t>(frame.head.length);
  produced.width = frame.head.width;
  produced.height = frame.head.height;
  produced.strides[0] = frame.head.stride_y;
  produced.strides[1] = frame.head.stride_u;
  produced.strides[2] = frame.head.stride_v;
  produced.type = frame.head.video_type;
  produced.timestamp = frame.head.timestamp;
  produced.rotation = frame.head.rotation;
  // Calls the overload for a ProducedFrame, without the lock, so callers can queue more frames
  // meanwhile.
  DeliverFrame(produced);
  // The adopted buffer is freed with `frame`; a copy's buffer serves again.
  if (!frame.adopted) {
    rtc::MutexLock lock(&queue_mutex_);
    // The limit keeps at most kMaxQueued idle buffers; a surplus one is freed with `frame`.
    if (spare_.size() < kMaxQueued) spare_.push_back(std::move(frame.copy));
  }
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
