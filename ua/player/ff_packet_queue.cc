/*
 * Holds packets in a linked list under one mutex. The put paths end in PutLocked, which stamps the
 * node with the current serial, adds to the counters and notifies; Get takes the head and
 * subtracts the same amounts. A flush packet is known only by its data pointer, which is the
 * player's marker and not a buffer of its own, so it is cleared before such a packet is freed
 * here.
 */
#include "ua/player/ff_packet_queue.h"

#include "webrtc/rtc_base/logging.h"

PacketQueue::PacketQueue(const AVPacket* flush_packet) : flush_packet_(flush_packet) {}

PacketQueue::~PacketQueue() { Flush(); }

void PacketQueue::Start() {
  rtc::MutexLock lock(&mutex_);
  // Cleared first, since PutLocked refuses and frees packets while the flag is set.
  abort_request_ = false;
  AVPacket* flush = av_packet_alloc();
  if (flush) {
    flush->data = flush_packet_->data;
    PutLocked(flush);
  }
}

void PacketQueue::Abort() {
  rtc::MutexLock lock(&mutex_);
  abort_request_ = true;
  changed_.notify_all();
}

int PacketQueue::Put(AVPacket* packet) {
  rtc::MutexLock lock(&mutex_);
  return PutLocked(packet);
}

int PacketQueue::PutFlush() {
  AVPacket* flush = av_packet_alloc();
  if (!flush)
    return -1;
  flush->data = flush_packet_->data;
  return Put(flush);
}

int PacketQueue::PutNullPacket(int stream_index) {
  AVPacket* packet = av_packet_alloc();
  if (!packet)
    return -1;
  packet->stream_index = stream_index;
  return Put(packet);
}

// Takes ownership of `packet` (an av_packet_alloc'ed one) in every case.
int PacketQueue::PutLocked(AVPacket* packet) {
  Node* node = abort_request_ ? nullptr : new (std::nothrow) Node{packet, 0, nullptr};
  if (!node) {
    if (IsFlush(packet))
      packet->data = nullptr;
    av_packet_free(&packet);
    return -1;
  }
  if (IsFlush(packet))
    ++serial_;
  // Read after the increment, so a flush packet carries the serial it opens.
  node->serial = serial_;
  if (last_)
    last_->next = node;
  else
    first_ = node;
  last_ = node;
  ++packets_;
  bytes_ += packet->size + static_cast<int>(sizeof(Node));
  duration_ += packet->duration;
  changed_.notify_all();
  return 0;
}

int PacketQueue::Get(AVPacket* packet, bool block, int* serial) {
  rtc::MutexLock lock(&mutex_);
  while (true) {
    // Tested before the list, so a closed queue gives -1 even while packets remain.
    if (abort_request_)
      return -1;
    if (Node* node = first_) {
      first_ = node->next;
      if (!first_)
        last_ = nullptr;
      --packets_;
      // Must come before av_packet_move_ref, which resets the node packet's size and duration.
      bytes_ -= node->packet->size + static_cast<int>(sizeof(Node));
      duration_ -= node->packet->duration;
      av_packet_unref(packet);
      av_packet_move_ref(packet, node->packet);
      if (serial)
        *serial = node->serial;
      av_packet_free(&node->packet);
      delete node;
      return 1;
    }
    if (!block)
      return 0;
    changed_.wait(mutex_);
  }
}

void PacketQueue::Flush() {
  rtc::MutexLock lock(&mutex_);
  FlushLocked();
}

void PacketQueue::FlushLocked() {
  for (Node* node = first_; node;) {
    Node* next = node->next;
    if (IsFlush(node->packet))
      node->packet->data = nullptr;
    av_packet_free(&node->packet);
    delete node;
    node = next;
  }
  first_ = last_ = nullptr;
  packets_ = 0;
  bytes_ = 0;
  duration_ = 0;
}
