#ifndef WEBRTC_MODULES_PACING_PACER_PACKET_QUEUE_H_
#define WEBRTC_MODULES_PACING_PACER_PACKET_QUEUE_H_

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <queue>
#include <vector>

namespace webrtc {

// The pacer's queue of packet descriptors. The next packet to send (lowest
// priority value, then retransmissions, then the earliest capture time, then
// enqueue order) comes from a heap, the oldest from the list's back; the
// queueing time of all packets is kept as a running sum. Not locked; the
// pacer's lock covers every call.
class PacerPacketQueue {
 public:
  struct Packet {
    int priority;
    uint32_t ssrc;
    uint16_t sequence_number;
    int64_t capture_time_ms;
    int64_t enqueue_time_ms;
    int64_t time_paused_ms;
    size_t bytes;
    bool retransmission;
    uint64_t enqueue_order;
  };

  explicit PacerPacketQueue(int64_t now_ms) : time_last_updated_ms_(now_ms) {}
  PacerPacketQueue(const PacerPacketQueue&) = delete;
  PacerPacketQueue& operator=(const PacerPacketQueue&) = delete;

  void Push(const Packet& packet);
  // The next packet to send; it leaves the heap but stays queued until
  // FinalizePop or goes back with CancelPop. One at a time; not empty.
  const Packet& BeginPop();
  void CancelPop();
  void FinalizePop();

  bool Empty() const { return packets_.empty(); }
  size_t SizeInPackets() const { return packets_.size(); }
  uint64_t SizeInBytes() const { return bytes_; }
  // Enqueue time of the oldest packet; 0 when empty.
  int64_t OldestEnqueueTimeMs() const { return packets_.empty() ? 0 : packets_.back().enqueue_time_ms; }
  // Brings the queueing time sum up to `now_ms` (paused time is kept apart).
  void UpdateQueueTime(int64_t now_ms);
  void SetPauseState(bool paused, int64_t now_ms);
  // Mean queueing time of the queued packets as of the last update; 0 when empty.
  int64_t AverageQueueTimeMs() const;

 private:
  using PacketIterator = std::list<Packet>::iterator;
  struct Comparator {
    bool operator()(PacketIterator first, PacketIterator second) const;
  };

  std::list<Packet> packets_;  // Newest at the front.
  std::priority_queue<PacketIterator, std::vector<PacketIterator>, Comparator> heap_;
  PacketIterator popped_;
  bool pop_pending_ = false;
  uint64_t bytes_ = 0;
  int64_t queue_time_sum_ms_ = 0;
  int64_t time_last_updated_ms_;
  bool paused_ = false;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_PACING_PACER_PACKET_QUEUE_H_
