/*
 * Hands out recycled buffers, fills them in place as header plus payload, and cuts a received
 * chunked payload apart again. AllocAgentPacketBuffer takes a buffer off the free list and resets
 * it; CopyData and WriteChunkBuffer then append at the current length and rewrite packet_size, so
 * header and payload agree after each append. FreeAgentPacketBuffer trims the buffer and lists it
 * again. The pool's mutex guards the free list, the sequence number and the event pointer; a
 * buffer's own memory has no lock and belongs to whoever holds the buffer.
 */
#include "ua/signal/nexo_agent/nexo_agent_packet_builder.h"

#include <cstdlib>
#include <cstring>

#include "webrtc/rtc_base/checks.h"
#include "webrtc/rtc_base/logging.h"

namespace {
// Largest chunk length word a chunked body may carry.
constexpr uint32_t kMaxChunkLength = kAgentMaxPacketSize - 1;
}  // namespace

AgentPacketBuffer::AgentPacketBuffer()
    : memory_(static_cast<uint8_t*>(
          std::malloc(kAgentHeaderSize + kInitialCapacity))),
      capacity_(kInitialCapacity) {
  RTC_CHECK(memory_ != nullptr) << "out of memory for the packet pool";
  // malloc leaves the header bytes undefined; this zeroes them and sets packet_size to 32.
  Reset(0);
}

AgentPacketBuffer::~AgentPacketBuffer() {
  std::free(memory_);
}

bool AgentPacketBuffer::Reset(uint32_t need) {
  if (need > capacity_) {
    // A failed realloc leaves the old block in place, so memory_ and capacity_ still match and the
    // buffer can go back to the pool.
    void* grown = std::realloc(memory_, static_cast<size_t>(need) + kAgentHeaderSize);
    if (grown == nullptr)
      return false;
    memory_ = static_cast<uint8_t*>(grown);
    capacity_ = need;
  }
  // Only the header is zeroed; old payload bytes stay in memory, but behind a length_ of 0.
  std::memset(memory_, 0, kAgentHeaderSize);
  length_ = 0;
  header()->packet_size = kAgentHeaderSize;
  return true;
}

void AgentPacketBuffer::ShrinkIfLarge() {
  if (capacity_ <= kKeptCapacity)
    return;
  void* shrunk = std::realloc(memory_, kAgentHeaderSize + kInitialCapacity);
  if (shrunk == nullptr)
    return;  // Keeps the larger block.
  memory_ = static_cast<uint8_t*>(shrunk);
  capacity_ = kInitialCapacity;
  // length_ may still describe a payload larger than the shrunk block, so the buffer is emptied at
  // once.
  Reset(0);
}

// Grows to exactly `wanted`, without headroom, so each append past the capacity reallocates;
// giving the full size to AllocAgentPacketBuffer avoids that. The block may move, which ends
// pointers taken earlier from header() or data().
bool AgentPacketBuffer::Grow(uint64_t wanted, const char* error_text,
                             const char* warning_text, uint32_t write_size) {
  if (wanted > kAgentMaxPayloadSize) {
    RTC_LOG(LS_ERROR) << error_text << capacity_ << " writesize:" << write_size
                      << " size:" << length_ << " mem size" << wanted
                      << " over the packet limit " << kAgentMaxPacketSize;
    return false;
  }
  void* grown = std::realloc(memory_, static_cast<size_t>(wanted) + kAgentHeaderSize);
  if (grown == nullptr) {
    RTC_LOG(LS_ERROR) << error_text << capacity_ << " datasize:" << write_size
                      << " mem size" << wanted << " in size" << length_;
    return false;
  }
  memory_ = static_cast<uint8_t*>(grown);
  capacity_ = static_cast<uint32_t>(wanted);
  RTC_LOG(LS_WARNING) << warning_text << capacity_ << " writesize:" << write_size
                      << " size:" << length_ << " mem size" << wanted
                      << " in size" << length_;
  return true;
}

bool AgentPacketBuffer::CopyData(const void* bytes, uint32_t n, uint8_t extra) {
  const uint32_t tail = extra ? 1 : 0;
  // Summed in 64 bits, so a huge `n` cannot wrap round and slip under the capacity check.
  const uint64_t total = static_cast<uint64_t>(n) + tail;
  const uint64_t wanted = length_ + total;
  if (bytes == nullptr && n > 0)
    return false;
  if (wanted > capacity_ &&
      !Grow(wanted, "AgentPacketBuffer CopyData error capacity:",
            "AgentPacketBuffer CopyData warning capacity:",
            static_cast<uint32_t>(total))) {
    return false;
  }
  if (n > 0)
    std::memcpy(data() + length_, bytes, n);
  // The NUL is written here, so `bytes` needs only `n` readable bytes. A text of 7 characters in
  // an empty buffer gives length_ 8 and packet_size 40.
  if (tail)
    data()[length_ + n] = 0;  // A text body always ends in its NUL.
  length_ = static_cast<uint32_t>(wanted);
  header()->packet_size = length_ + kAgentHeaderSize;
  return true;
}

bool AgentPacketBuffer::WriteChunkBuffer(const char* text, uint32_t n) {
  // The 5 is the four-byte length word plus the NUL: nine characters take 14 bytes and carry the
  // word 10.
  const uint64_t wanted = static_cast<uint64_t>(length_) + n + 5;
  if (text == nullptr && n > 0)
    return false;
  if (wanted > capacity_ &&
      !Grow(wanted, "AgentPacketBuffer WriteChunkBuffer alloc memory error capacity:",
            "AgentPacketBuffer WriteChunkBuffer warning capacity:", n)) {
    return false;
  }
  const uint32_t chunk_length = n + 1;
  uint8_t* out = data() + length_;
  // Copied bytewise because a chunk that follows one of odd size starts unaligned.
  std::memcpy(out, &chunk_length, sizeof(chunk_length));
  if (n > 0)
    std::memcpy(out + 4, text, n);
  out[4 + n] = 0;
  length_ = static_cast<uint32_t>(wanted);
  header()->packet_size = length_ + kAgentHeaderSize;
  return true;
}

AgentPacketPool::AgentPacketPool() {
  all_.reserve(kBufferCount);
  free_.reserve(kBufferCount);
  for (int i = 0; i < kBufferCount; ++i) {
    all_.push_back(std::make_unique<AgentPacketBuffer>());
    free_.push_back(all_.back().get());
  }
}

AgentPacketPool::~AgentPacketPool() = default;

uint32_t AgentPacketPool::NextSequenceLocked() {
  const uint32_t value = sequence_;
  // 0 in a header means no sequence number, so the wrap steps over it.
  if (++sequence_ == 0)
    sequence_ = 1;
  return value;
}

uint32_t AgentPacketPool::NextSequence() {
  rtc::MutexLock lock(&mutex_);
  return NextSequenceLocked();
}

AgentPacketBuffer* AgentPacketPool::AllocAgentPacketBuffer(uint32_t size,
                                                           bool new_seq,
                                                           uint8_t extra) {
  const uint64_t need = static_cast<uint64_t>(size) + (extra ? 1 : 0);
  if (need > kAgentMaxPayloadSize) {
    RTC_LOG(LS_ERROR) << "Failed to AllocAgentPacketBuffer alloc size:" << size
                      << " over the packet limit " << kAgentMaxPacketSize;
    return nullptr;
  }
  AgentPacketBuffer* buffer = nullptr;
  uint32_t seq = 0;
  int free_count = 0;
  {
    rtc::MutexLock lock(&mutex_);
    if (!free_.empty()) {
      buffer = free_.back();
      free_.pop_back();
      // Numbered only with a buffer in hand, so an empty pool uses up no number; a failed Reset
      // below does leave a gap.
      if (new_seq)
        seq = NextSequenceLocked();
    }
    free_count = static_cast<int>(free_.size());
  }
  if (buffer == nullptr) {
    uint64_t passed_over = 0;
    if (empty_pool_refusals_.Due(&passed_over)) {
      RTC_LOG(LS_ERROR) << "Failed to AllocAgentPacketBuffer alloc count:" << free_count
                        << " alloc size:" << size << " (" << passed_over
                        << " more since the last line)";
    }
    return nullptr;
  }
  // Runs outside the lock, since growing may copy memory; the buffer is already off the list, so
  // no other caller can be given it.
  if (!buffer->Reset(static_cast<uint32_t>(need))) {
    FreeAgentPacketBuffer(buffer);
    RTC_LOG(LS_ERROR) << "Failed to AllocAgentPacketBuffer reset capacity count:"
                      << FreeCount() << " alloc size:" << size;
    return nullptr;
  }
  // Must follow Reset, which zeroes the header.
  buffer->header()->seq = seq;
  return buffer;
}

void AgentPacketPool::FreeAgentPacketBuffer(AgentPacketBuffer* buffer) {
  if (buffer == nullptr)
    return;
  // Trimmed before the push, because afterwards another thread may take the buffer at once. Return
  // a buffer once per hand-out: a second push would give it to two users.
  buffer->ShrinkIfLarge();
  rtc::MutexLock lock(&mutex_);
  free_.push_back(buffer);
  // Set after the push and under the lock: a woken sender finds the list already updated, and once
  // SetBufferReturnedEvent has returned, the former event is not touched again.
  if (buffer_returned_ != nullptr)
    buffer_returned_->Set();
}

void AgentPacketPool::SetBufferReturnedEvent(rtc::Event* event) {
  rtc::MutexLock lock(&mutex_);
  buffer_returned_ = event;
}

int AgentPacketPool::FreeCount() const {
  rtc::MutexLock lock(&mutex_);
  return static_cast<int>(free_.size());
}

void AgentPacketPool::SetNextSequenceForTesting(uint32_t next) {
  rtc::MutexLock lock(&mutex_);
  sequence_ = next == 0 ? 1 : next;
}

// The results point into `payload` and live no longer than it does. The rest starts at the first
// byte not cut: behind the last whole chunk, or at the length word of a chunk that runs past the
// end. On -1 `rest` is left untouched, though earlier entries of `chunks` may be filled.
int GetChunkBuffers(const uint8_t* payload, uint32_t size, ChunkBuffer* chunks,
                    int max_count, ChunkBuffer* rest) {
  const uint8_t* position = payload;
  const uint8_t* const end = payload + size;
  int count = 0;
  while (position < end && count < max_count) {
    const uint32_t remaining = static_cast<uint32_t>(end - position);
    // One to three bytes cannot hold a length word, so they stay in the rest.
    if (remaining < 4)
      break;
    uint32_t length;
    std::memcpy(&length, position, sizeof(length));
    if (length > kMaxChunkLength)
      return -1;
    // With 12 bytes left, a length of 8 fits exactly and 9 ends the cut.
    if (remaining - 4 < length) {
      RTC_LOG(LS_ERROR) << "AgentPacketBuffer GetChunkBuffers error dataSize:"
                        << size << " remain:" << remaining;
      break;
    }
    chunks[count].length = length;
    chunks[count].data = position + 4;
    ++count;
    position += 4 + length;
  }
  if (rest != nullptr) {
    rest->length = static_cast<uint32_t>(end - position);
    rest->data = position;
  }
  return count;
}
