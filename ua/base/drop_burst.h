#ifndef UA_BASE_DROP_BURST_H_
#define UA_BASE_DROP_BURST_H_

#include <stdint.h>

// Counts dropped items of one kind so that a run of drops costs a line now
// and then instead of one per item: the first drop of a burst and every
// kLineEvery-th after it ask for a line (with the count so far); End closes
// the burst. Not locked: each counter belongs to one thread or lock.
class DropBurst {
 public:
  static constexpr uint32_t kLineEvery = 300;

  // Counts one drop; true when the caller should log it (with count()).
  bool Drop() {
    ++dropped_;
    return dropped_ == 1 || dropped_ % kLineEvery == 0;
  }
  // Drops of the current burst.
  uint32_t count() const { return dropped_; }
  // Ends the burst; how many drops it held (0 when there was none).
  uint32_t End() {
    const uint32_t dropped = dropped_;
    dropped_ = 0;
    return dropped;
  }

 private:
  uint32_t dropped_ = 0;
};

#endif  // UA_BASE_DROP_BURST_H_
