#ifndef UA_PLAYER_FF_PACKET_QUEUE_H_
#define UA_PLAYER_FF_PACKET_QUEUE_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>

#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

extern "C" {
#include <libavcodec/packet.h>
}

// Demuxed packets of one stream, from the read thread to its decoder. Every
// flush packet put starts a new serial; each packet keeps the serial it was
// put under, so a decoder can skip what came before a seek. The queue starts
// closed and refuses packets until Start.
class PacketQueue {
 public:
  // `flush_packet` is the player's marker packet (data points at itself).
  explicit PacketQueue(const AVPacket* flush_packet);
  ~PacketQueue();
  PacketQueue(const PacketQueue&) = delete;
  PacketQueue& operator=(const PacketQueue&) = delete;

  // Opens the queue and puts the flush packet (serial 1 on the first start).
  void Start();
  // Closes the queue and wakes a blocked Get.
  void Abort();
  // Takes the packet's reference; -1 (packet released) when closed.
  int Put(AVPacket* packet);
  // Puts the flush packet: a new serial.
  int PutFlush();
  // An empty packet for `stream_index`: its decoder drains the codec.
  int PutNullPacket(int stream_index);
  // 1 with the first packet moved into `packet`, 0 when empty and not
  // blocking, -1 when closed.
  int Get(AVPacket* packet, bool block, int* serial);
  // Releases every packet.
  void Flush();

  bool IsFlush(const AVPacket* packet) const { return packet->data == flush_packet_->data; }
  bool aborted() const { return abort_request_; }
  int serial() const { return serial_; }
  const std::atomic<int>* serial_pointer() const { return &serial_; }
  int packets() const { return packets_; }
  int bytes() const { return bytes_; }
  int64_t duration() const { return duration_; }

 private:
  struct Node {
    AVPacket* packet;
    int serial;
    Node* next;
  };
  int PutLocked(AVPacket* packet) RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void FlushLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const AVPacket* const flush_packet_;
  rtc::Mutex mutex_;
  std::condition_variable_any changed_;
  Node* first_ RTC_GUARDED_BY(mutex_) = nullptr;
  Node* last_ RTC_GUARDED_BY(mutex_) = nullptr;
  // Read without the lock by the read thread's fill checks.
  std::atomic<int> packets_{0};
  std::atomic<int> bytes_{0};
  std::atomic<int64_t> duration_{0};
  std::atomic<bool> abort_request_{true};
  std::atomic<int> serial_{0};
};

#endif  // UA_PLAYER_FF_PACKET_QUEUE_H_
