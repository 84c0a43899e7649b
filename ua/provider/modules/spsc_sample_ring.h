#ifndef UA_PROVIDER_MODULES_SPSC_SAMPLE_RING_H_
#define UA_PROVIDER_MODULES_SPSC_SAMPLE_RING_H_

#include <stddef.h>
#include <stdint.h>

#include <atomic>
#include <memory>

// A fixed ring of 16-bit samples between one producer thread and one
// consumer thread, without a lock: neither side ever waits for the other.
// The storage is allocated once, at construction; nothing allocates after.
//
// Invariants:
//  1. Only the producer writes slots and advances written_; only the consumer
//     advances read_. Both only grow (64 bits: they never wrap).
//  2. The producer writes slots only in [written_, read_ + capacity): the
//     slots the consumer has given back (it read read_ with acquire, which
//     pairs with the consumer's release after its copy).
//  3. The consumer reads slots only in [read_, written_): the slots the
//     producer has filled (it read written_ with acquire, which pairs with
//     the producer's release after its copy).
//  4. discard_to_ is a position the producer had reached; it only grows. The
//     consumer skips to it at its next read, so a discard from any thread
//     never touches a slot, and the room it makes comes back to the producer
//     when the consumer has skipped.
// A producer or consumer may be a different thread over time when the
// hand-over orders them (a lock held by every producer, a pump restarted).
class SpscSampleRing {
 public:
  // Room for `capacity` samples.
  explicit SpscSampleRing(size_t capacity);
  SpscSampleRing(const SpscSampleRing&) = delete;
  SpscSampleRing& operator=(const SpscSampleRing&) = delete;

  size_t capacity() const { return capacity_; }

  // Producer: the samples it may write now (the room only grows until it
  // writes). Samples discarded but not yet skipped still take room.
  size_t Free() const;
  // Producer: appends all `count` samples; false, nothing written, when
  // fewer are free.
  bool Write(const int16_t* samples, size_t count);

  // Consumer: copies up to `count` samples from the front into `out` (after
  // skipping what was discarded); the count copied.
  size_t Read(int16_t* out, size_t count);

  // Any thread: the samples held, not counting those discarded.
  size_t Size() const;
  // Any thread: drops every sample written so far (see invariant 4).
  void DiscardAll();

 private:
  const size_t capacity_;
  const std::unique_ptr<int16_t[]> slots_;
  // Apart, so that the producer's and the consumer's stores do not share a
  // cache line.
  alignas(64) std::atomic<uint64_t> written_{0};
  alignas(64) std::atomic<uint64_t> read_{0};
  alignas(64) std::atomic<uint64_t> discard_to_{0};
};

#endif  // UA_PROVIDER_MODULES_SPSC_SAMPLE_RING_H_
