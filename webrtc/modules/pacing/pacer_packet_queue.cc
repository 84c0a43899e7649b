/*
 * Orders packets through a heap of iterators into the list that owns them. A pop takes the
 * iterator off the heap first, and the list entry goes only when the pop is finalized. Waiting
 * time is charged in bulk for the whole list, and a finalized packet takes its own share back out.
 */
#include "webrtc/modules/pacing/pacer_packet_queue.h"

#include "webrtc/rtc_base/checks.h"

namespace webrtc {

// True when `first` leaves after `second` (the heap keeps its largest on top).
bool PacerPacketQueue::Comparator::operator()(PacketIterator first, PacketIterator second) const {
  if (first->priority != second->priority) return first->priority > second->priority;
  if (first->retransmission != second->retransmission) return second->retransmission;
  if (first->capture_time_ms != second->capture_time_ms) return first->capture_time_ms > second->capture_time_ms;
  return first->enqueue_order > second->enqueue_order;
}

void PacerPacketQueue::Push(const Packet& packet) {
  // Must precede the insert, or the new packet would be charged for time before it arrived.
  UpdateQueueTime(packet.enqueue_time_ms);
  packets_.push_front(packet);
  heap_.push(packets_.begin());
  bytes_ += packet.bytes;
}

const PacerPacketQueue::Packet& PacerPacketQueue::BeginPop() {
  RTC_CHECK(!pop_pending_ && !heap_.empty());
  popped_ = heap_.top();
  heap_.pop();
  pop_pending_ = true;
  return *popped_;
}

void PacerPacketQueue::CancelPop() {
  RTC_CHECK(pop_pending_);
  heap_.push(popped_);
  pop_pending_ = false;
}

void PacerPacketQueue::FinalizePop() {
  RTC_CHECK(pop_pending_);
  pop_pending_ = false;
  bytes_ -= popped_->bytes;
  // Enqueued at 100, paused for 20, last update at 150: 150 - 100 - 20 = 30 ms leave the sum.
  queue_time_sum_ms_ -= time_last_updated_ms_ - popped_->enqueue_time_ms - popped_->time_paused_ms;
  packets_.erase(popped_);
  if (packets_.empty()) queue_time_sum_ms_ = 0;
}

void PacerPacketQueue::UpdateQueueTime(int64_t now_ms) {
  if (now_ms < time_last_updated_ms_) return;  // A packet stamped before the last update.
  int64_t delta_ms = now_ms - time_last_updated_ms_;
  if (paused_) {
    // Kept per packet because later arrivals miss part of the pause.
    for (Packet& packet : packets_) packet.time_paused_ms += delta_ms;
  } else {
    queue_time_sum_ms_ += delta_ms * static_cast<int64_t>(packets_.size());
  }
  time_last_updated_ms_ = now_ms;
}

void PacerPacketQueue::SetPauseState(bool paused, int64_t now_ms) {
  if (paused_ == paused) return;
  // Charges the elapsed interval under the old state before the flag flips.
  UpdateQueueTime(now_ms);
  paused_ = paused;
}

int64_t PacerPacketQueue::AverageQueueTimeMs() const {
  if (packets_.empty()) return 0;
  return queue_time_sum_ms_ / static_cast<int64_t>(packets_.size());
}

}  // namespace webrtc
