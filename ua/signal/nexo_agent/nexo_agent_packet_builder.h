#ifndef UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_BUILDER_H_
#define UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_BUILDER_H_

// Packets are built in pooled buffers: one heap allocation holds the header
// and the payload, so a packet is sent as it stands. A pool makes its 100
// buffers up front and never more; a buffer grown for a packet keeps its size
// up to kKeptCapacity and gives larger memory (decoded frames) back when it
// returns to the pool, so a queue of frames does not pin it. Every packet, header included, stays within kAgentMaxPacketSize: a
// body that would pass it is refused here, so a receiver never sees one.

#include <cstdint>
#include <memory>
#include <vector>

#include "ua/signal/nexo_agent/nexo_agent_header.h"
#include "webrtc/rtc_base/event.h"
#include "webrtc/rtc_base/log_summary.h"
#include "webrtc/rtc_base/mutex.h"
#include "webrtc/rtc_base/thread_annotations.h"

class AgentPacketBuffer {
 public:
  static constexpr uint32_t kInitialCapacity = 32768;
  // Largest capacity a buffer keeps between packets.
  static constexpr uint32_t kKeptCapacity = 1433600;

  AgentPacketBuffer();
  ~AgentPacketBuffer();
  AgentPacketBuffer(const AgentPacketBuffer&) = delete;
  AgentPacketBuffer& operator=(const AgentPacketBuffer&) = delete;

  AGENT_HEADER* header() { return reinterpret_cast<AGENT_HEADER*>(memory_); }
  // First payload byte, right behind the header.
  uint8_t* data() { return memory_ + kAgentHeaderSize; }
  uint32_t capacity() const { return capacity_; }
  uint32_t length() const { return length_; }
  // Header and payload, header()->packet_size bytes.
  const uint8_t* packet() const { return memory_; }

  // Appends `n` bytes and, when `extra` is 1, the byte after them in `bytes`
  // (the NUL of a text). False, buffer unchanged, when it cannot grow.
  bool CopyData(const void* bytes, uint32_t n, uint8_t extra);
  // Appends one chunk: u32 n + 1, the `n` characters and their NUL.
  bool WriteChunkBuffer(const char* text, uint32_t n);

  // Clears the header and the payload for a new packet of up to `need`
  // payload bytes. False when it cannot grow to `need`.
  bool Reset(uint32_t need);
  // Gives back memory above kKeptCapacity (down to kInitialCapacity).
  void ShrinkIfLarge();

 private:
  bool Grow(uint64_t wanted, const char* error_text, const char* warning_text,
            uint32_t write_size);

  uint8_t* memory_;
  uint32_t capacity_;
  uint32_t length_ = 0;
};

class AgentPacketPool {
 public:
  static constexpr int kBufferCount = 100;

  AgentPacketPool();
  ~AgentPacketPool();
  AgentPacketPool(const AgentPacketPool&) = delete;
  AgentPacketPool& operator=(const AgentPacketPool&) = delete;

  // A cleared buffer for `size` payload bytes plus `extra` (1 for the NUL of
  // a text body); seq is the next sequence number when `new_seq`, else 0.
  // Null when all buffers are out or the packet would exceed the limit.
  // Refusals of an empty pool come at packet rate: one line per 10 s, with
  // the count of those passed over.
  AgentPacketBuffer* AllocAgentPacketBuffer(uint32_t size, bool new_seq,
                                            uint8_t extra);
  // Takes back a buffer handed out by this pool and sets the returned-buffer
  // event, when one is given; null is ignored.
  void FreeAgentPacketBuffer(AgentPacketBuffer* buffer);
  // `event` (null: none) is set whenever a buffer comes back, so that a sender
  // that found the pool empty can wait for one; it must outlive the pool.
  void SetBufferReturnedEvent(rtc::Event* event);
  // Next sequence number: starts at 1, never 0, 0xFFFFFFFF is followed by 1.
  uint32_t NextSequence();

  int FreeCount() const;
  void SetNextSequenceForTesting(uint32_t next);

 private:
  uint32_t NextSequenceLocked() RTC_EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  mutable rtc::Mutex mutex_;
  // A stack: last returned first out.
  std::vector<AgentPacketBuffer*> free_ RTC_GUARDED_BY(mutex_);
  std::vector<std::unique_ptr<AgentPacketBuffer>> all_;  // Set up once, then read only.
  uint32_t sequence_ RTC_GUARDED_BY(mutex_) = 1;
  rtc::Event* buffer_returned_ RTC_GUARDED_BY(mutex_) = nullptr;
  rtc::LogSummary empty_pool_refusals_{10000};
};

// One chunk of a chunked body, or the raw rest behind the chunks.
struct ChunkBuffer {
  uint32_t length = 0;
  const uint8_t* data = nullptr;
};

// Cuts up to `max_count` chunks from a chunked payload into `chunks` and, when
// `rest` is given, the bytes behind them. Returns the chunk count; a chunk
// running past the payload ends the cut early (logged); -1 for a chunk length
// no packet can hold.
int GetChunkBuffers(const uint8_t* payload, uint32_t size, ChunkBuffer* chunks,
                    int max_count, ChunkBuffer* rest);

#endif  // UA_SIGNAL_NEXO_AGENT_NEXO_AGENT_PACKET_BUILDER_H_
