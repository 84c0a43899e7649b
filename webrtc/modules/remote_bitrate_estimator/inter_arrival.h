#ifndef WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_INTER_ARRIVAL_H_
#define WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_INTER_ARRIVAL_H_

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Groups packets by send timestamp and yields the send-time, arrival-time and
// size differences between consecutive groups. Not locked.
class InterArrival {
 public:
  // `timestamp_group_length_ticks`: the send span of one group;
  // `timestamp_to_ms_coeff`: milliseconds per timestamp tick.
  InterArrival(uint32_t timestamp_group_length_ticks, double timestamp_to_ms_coeff, bool enable_burst_grouping);
  InterArrival(const InterArrival&) = delete;
  InterArrival& operator=(const InterArrival&) = delete;

  // Adds one packet; true, with the deltas between the two groups before it,
  // when it starts a new group after two complete ones.
  bool ComputeDeltas(uint32_t timestamp, int64_t arrival_time_ms, int64_t system_time_ms, size_t packet_size,
                     uint32_t* timestamp_delta, int64_t* arrival_time_delta_ms, int* packet_size_delta);

 private:
  struct TimestampGroup {
    bool IsFirstPacket() const { return complete_time_ms == -1; }
    size_t size = 0;
    uint32_t first_timestamp = 0;
    uint32_t timestamp = 0;
    int64_t complete_time_ms = -1;
    int64_t last_system_time_ms = 0;
  };

  bool PacketInOrder(uint32_t timestamp) const;
  bool NewTimestampGroup(int64_t arrival_time_ms, uint32_t timestamp) const;
  bool BelongsToBurst(int64_t arrival_time_ms, uint32_t timestamp) const;
  void Reset();

  const uint32_t timestamp_group_length_ticks_;
  const double timestamp_to_ms_coeff_;
  const bool burst_grouping_;
  TimestampGroup current_timestamp_group_;
  TimestampGroup prev_timestamp_group_;
  int num_consecutive_reordered_packets_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_REMOTE_BITRATE_ESTIMATOR_INTER_ARRIVAL_H_
