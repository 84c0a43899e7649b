#include "ua/provider/modules/spsc_sample_ring.h"

#include <string.h>

#include <algorithm>

SpscSampleRing::SpscSampleRing(size_t capacity)
    : capacity_(capacity), slots_(new int16_t[capacity > 0 ? capacity : 1]) {}

size_t SpscSampleRing::Free() const {
  // Relaxed for its own position, acquire for the consumer's (invariant 2).
  const uint64_t written = written_.load(std::memory_order_relaxed);
  const uint64_t read = read_.load(std::memory_order_acquire);
  return capacity_ - static_cast<size_t>(written - read);
}

bool SpscSampleRing::Write(const int16_t* samples, size_t count) {
  if (count > Free()) return false;
  if (count == 0) return true;
  const uint64_t written = written_.load(std::memory_order_relaxed);
  const size_t at = static_cast<size_t>(written % capacity_);
  const size_t first = std::min(count, capacity_ - at);
  memcpy(slots_.get() + at, samples, first * 2);
  memcpy(slots_.get(), samples + first, (count - first) * 2);
  // Release: the samples are in their slots before the consumer sees them.
  written_.store(written + count, std::memory_order_release);
  return true;
}

size_t SpscSampleRing::Read(int16_t* out, size_t count) {
  // Acquire: the slots below written_ hold what the producer copied, and a
  // discard's position is one the producer reached (invariant 4).
  const uint64_t written = written_.load(std::memory_order_acquire);
  const uint64_t discard_to = discard_to_.load(std::memory_order_acquire);
  uint64_t read = read_.load(std::memory_order_relaxed);
  read = std::min(std::max(read, discard_to), written);
  const size_t copied = std::min(count, static_cast<size_t>(written - read));
  if (copied == 0) {
    read_.store(read, std::memory_order_release);
    return 0;
  }
  const size_t at = static_cast<size_t>(read % capacity_);
  const size_t first = std::min(copied, capacity_ - at);
  memcpy(out, slots_.get() + at, first * 2);
  memcpy(out + first, slots_.get(), (copied - first) * 2);
  // Release: the copy is done before the producer may write the slots again.
  read_.store(read + copied, std::memory_order_release);
  return copied;
}

size_t SpscSampleRing::Size() const {
  // A snapshot for callers that only look; the order of the loads keeps it
  // within 0..capacity (read_ and discard_to_ never pass written_).
  const uint64_t read = std::max(read_.load(std::memory_order_acquire),
                                 discard_to_.load(std::memory_order_acquire));
  const uint64_t written = written_.load(std::memory_order_acquire);
  return written > read ? static_cast<size_t>(written - read) : 0;
}

void SpscSampleRing::DiscardAll() {
  // Acquire pairs with the producer's release: the position is one it reached.
  const uint64_t written = written_.load(std::memory_order_acquire);
  uint64_t discard_to = discard_to_.load(std::memory_order_relaxed);
  // Never backwards: a later discard may have been stored first. Release
  // pairs with the consumer's acquire of discard_to_.
  while (discard_to < written &&
         !discard_to_.compare_exchange_weak(discard_to, written, std::memory_order_release,
                                            std::memory_order_relaxed)) {
  }
}
