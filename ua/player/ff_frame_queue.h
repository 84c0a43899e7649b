#ifndef UA_PLAYER_FF_FRAME_QUEUE_H_
#define UA_PLAYER_FF_FRAME_QUEUE_H_

#include <condition_variable>
#include <cstdint>

#include "ua/player/ff_packet_queue.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

// One decoded frame with its timing, as a decoder queued it.
struct QueuedFrame {
  AVFrame* frame = nullptr;
  int serial = 0;
  double pts = 0;       // seconds; NaN when unknown
  double duration = 0;  // seconds
  int64_t pos = -1;     // byte position in the source
  int width = 0;
  int height = 0;
  int format = -1;
  AVRational sar{0, 1};
};

// A ring of decoded frames between one decoder (the writer) and the playback
// thread (the reader). With keep-last the frame last shown stays in the ring
// (PeekLast) until the next one is shown. Waits end when the packet queue
// closes.
class FrameQueue {
 public:
  static constexpr int kMaxSlots = 16;

  FrameQueue() = default;
  ~FrameQueue();
  FrameQueue(const FrameQueue&) = delete;
  FrameQueue& operator=(const FrameQueue&) = delete;

  // 0, or AVERROR(ENOMEM) when a frame cannot be allocated.
  int Init(const PacketQueue* packets, int max_size, bool keep_last);

  // Writer: the next free slot, waiting while full; null once the packet
  // queue is closed.
  QueuedFrame* PeekWritable();
  void Push();

  // Reader: the frame to show next, the last shown, the one after next.
  QueuedFrame* Peek() { return &slots_[(read_index_ + read_index_shown_) % max_size_]; }
  QueuedFrame* PeekLast() { return &slots_[read_index_]; }
  QueuedFrame* PeekNext() { return &slots_[(read_index_ + read_index_shown_ + 1) % max_size_]; }
  // Moves past the frame shown (releasing it, except the first kept one).
  void Next();
  int Remaining();
  // Wakes a waiting writer (the packet queue was closed).
  void Signal();

 private:
  QueuedFrame slots_[kMaxSlots];
  const PacketQueue* packets_ = nullptr;
  int max_size_ = 1;
  bool keep_last_ = false;
  // Each index is written by one side only; the size under the lock tells
  // the other side.
  int read_index_ = 0;
  int write_index_ = 0;
  rtc::Mutex mutex_;
  std::condition_variable_any changed_;
  int size_ RTC_GUARDED_BY(mutex_) = 0;
  // Written under the lock, read without it by the reader that writes it.
  int read_index_shown_ = 0;
};

#endif  // UA_PLAYER_FF_FRAME_QUEUE_H_
