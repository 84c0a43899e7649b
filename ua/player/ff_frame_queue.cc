/*
 * Passes decoded frames through a fixed ring of reusable AVFrames. The writer fills the slot from
 * PeekWritable before Push, which makes it visible by raising the size; the reader checks
 * Remaining before Peek and gives slots back with Next.
 */
#include "ua/player/ff_frame_queue.h"

#include <algorithm>

#include "webrtc/rtc_base/logging.h"

FrameQueue::~FrameQueue() {
  RTC_LOG(LS_INFO) << "FFPlayer::frame_queue_destory() f = " << this;
  for (QueuedFrame& slot : slots_)
    av_frame_free(&slot.frame);
}

int FrameQueue::Init(const PacketQueue* packets, int max_size, bool keep_last) {
  RTC_LOG(LS_INFO) << "FFPlayer::frame_queue_init() f = " << this << " max_size = " << max_size;
  packets_ = packets;
  max_size_ = std::max(1, std::min(max_size, kMaxSlots));
  keep_last_ = keep_last;
  for (int i = 0; i < max_size_; ++i) {
    if (!(slots_[i].frame = av_frame_alloc()))
      return AVERROR(ENOMEM);
  }
  return 0;
}

QueuedFrame* FrameQueue::PeekWritable() {
  rtc::MutexLock lock(&mutex_);
  while (size_ >= max_size_ && !packets_->aborted())
    changed_.wait(mutex_);
  if (packets_->aborted())
    return nullptr;
  return &slots_[write_index_];
}

void FrameQueue::Push() {
  if (++write_index_ == max_size_)
    write_index_ = 0;
  rtc::MutexLock lock(&mutex_);
  ++size_;
  changed_.notify_all();
}

void FrameQueue::Next() {
  // The first Next with keep-last just marks the frame as shown and frees nothing. From then on
  // read_index_ is the shown frame and Peek looks one further, so a size of 1 means 0 remaining.
  if (keep_last_ && !read_index_shown_) {
    rtc::MutexLock lock(&mutex_);
    read_index_shown_ = 1;
    return;
  }
  av_frame_unref(slots_[read_index_].frame);
  if (++read_index_ == max_size_)
    read_index_ = 0;
  rtc::MutexLock lock(&mutex_);
  --size_;
  changed_.notify_all();
}

int FrameQueue::Remaining() {
  rtc::MutexLock lock(&mutex_);
  return size_ - read_index_shown_;
}

void FrameQueue::Signal() {
  rtc::MutexLock lock(&mutex_);
  changed_.notify_all();
}
