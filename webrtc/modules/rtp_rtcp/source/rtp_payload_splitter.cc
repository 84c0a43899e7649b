/*
 * Shares a payload out by fixing the number of packets first, then handing out one size per call
 * until the bytes or the packets run out.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_payload_splitter.h"

#include <algorithm>

namespace webrtc {

PayloadSplitter::PayloadSplitter(size_t payload_size, size_t capacity, size_t first_packet_reduction,
                                 size_t last_packet_reduction, size_t min_packets)
    : bytes_left_(payload_size), first_packet_reduction_(first_packet_reduction) {
  const size_t total = first_packet_reduction + payload_size + last_packet_reduction;
  if (capacity == 0 || payload_size == 0) return;
  num_packets_ = std::max(min_packets, (total + capacity - 1) / capacity);
  packets_left_ = num_packets_;
  per_packet_ = total / num_packets_;
  num_larger_packets_ = total % num_packets_;
}

size_t PayloadSplitter::NextPacketSize() {
  if (bytes_left_ == 0 || packets_left_ == 0) return 0;
  // packets_left_ passes this count once, so the larger share applies from here to the end. With
  // 10 bytes, capacity 4 and reductions 1 and 2, the total of 13 gives four packets of 3, one of
  // them larger, and the sizes come out as 2, 3, 3, 2.
  if (packets_left_ == num_larger_packets_) ++per_packet_;
  const size_t reduction = packets_left_ == num_packets_ ? first_packet_reduction_ : 0;
  size_t size;
  if (bytes_left_ + reduction <= per_packet_) {
    size = bytes_left_;
    // The last packet must not be left empty.
    if (packets_left_ == 2 && size > 1) --size;
  } else {
    size = per_packet_ > reduction ? std::min(per_packet_ - reduction, bytes_left_) : 1;
  }
  --packets_left_;
  bytes_left_ -= size;
  return size;
}

}  // namespace webrtc
