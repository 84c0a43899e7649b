#ifndef TEST_SUPPORT_LOSSY_LINK_H_
#define TEST_SUPPORT_LOSSY_LINK_H_

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "webrtc/rtc_base/random.h"

namespace webrtc {
class Clock;
}

namespace kiv_test {

// One direction of a datagram path on a fake clock: each datagram sent is
// dropped, delayed, held back (reordered) or doubled as the seeded
// impairments say, and handed to the receiver when the clock reaches its
// arrival time. The same seed gives the same fate to the same sequence of
// datagrams.
//
//   LossyLink link(&clock, {/*loss*/ 0.1, /*delay_ms*/ 20}, 7, deliver);
//   link.Send(data, size);
//   clock.AdvanceTimeMilliseconds(20);
//   link.DeliverDue();  // `deliver` runs for what has arrived.
class LossyLink {
 public:
  struct Impairments {
    double loss = 0;            // Probability that a datagram is dropped.
    int64_t delay_ms = 0;       // One-way delay of every datagram.
    double reorder = 0;         // Probability that one is held back ...
    int64_t reorder_extra_ms = 0;  // ... by this much more.
    double duplicate = 0;       // Probability that a second copy follows.
  };
  // What became of one datagram.
  enum class Fate { kDropped, kDelivered, kReordered, kDuplicated };
  using Deliver = std::function<void(const uint8_t* data, size_t size)>;

  LossyLink(const webrtc::Clock* clock, const Impairments& impairments, uint64_t seed, Deliver deliver);
  LossyLink(const LossyLink&) = delete;
  LossyLink& operator=(const LossyLink&) = delete;

  // Takes a datagram at the clock's time; says what will become of it.
  Fate Send(const uint8_t* data, size_t size);
  // Hands every datagram whose arrival time has come to the receiver, in
  // arrival order (datagrams due at the same time in the order sent).
  void DeliverDue();
  // The next arrival time, or -1 when nothing is in flight.
  int64_t NextArrivalMs() const;

 private:
  bool Draw(double probability);

  const webrtc::Clock* const clock_;
  const Impairments impairments_;
  webrtc::Random random_;
  const Deliver deliver_;
  uint64_t sent_count_ = 0;
  // (arrival ms, send order) -> datagram.
  std::map<std::pair<int64_t, uint64_t>, std::vector<uint8_t>> in_flight_;
};

}  // namespace kiv_test

#endif  // TEST_SUPPORT_LOSSY_LINK_H_
