#ifndef WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_BANDWIDTH_SAMPLER_H_
#define WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_BANDWIDTH_SAMPLER_H_

#include <cstdint>
#include <deque>
#include <optional>

#include "webrtc/modules/congestion_controller/bbr/data_rate.h"
#include "webrtc/modules/congestion_controller/bbr/data_size.h"
#include "webrtc/modules/congestion_controller/bbr/time_delta.h"
#include "webrtc/modules/congestion_controller/bbr/timestamp.h"

namespace webrtc {

// The delivery rate measured by one acknowledgement; {0, 0, false} when the
// packet gives no measurement.
struct BandwidthSample {
  DataRate bandwidth;
  TimeDelta rtt;
  bool is_app_limited = false;
};

// Turns every acknowledged packet into a delivery-rate sample: the smaller of
// the rate at which the data acknowledged since the packet's send was sent and
// the rate at which it was acknowledged.
//
// Packets are tracked by their (unwrapped, increasing) number in a queue of at
// most kMaxTrackedPackets numbers; a packet that would stretch it further
// pushes the oldest entries out as lost, so a peer that stops acknowledging
// cannot grow it without end.
class BandwidthSampler {
 public:
  static constexpr int64_t kMaxTrackedPackets = 10000;

  BandwidthSampler() = default;
  BandwidthSampler(const BandwidthSampler&) = delete;
  BandwidthSampler& operator=(const BandwidthSampler&) = delete;

  // Records a packet; a number not above the last queued one is not tracked.
  void OnPacketSent(Timestamp send_time, int64_t packet_number, DataSize size, DataSize data_in_flight);
  // The sample of a tracked packet, which is then forgotten; the empty sample otherwise.
  BandwidthSample OnPacketAcknowledged(Timestamp ack_time, int64_t packet_number);
  // Forgets the packet.
  void OnPacketLost(int64_t packet_number);
  // Marks the samples app-limited until the last sent packet is acknowledged.
  void OnAppLimited();
  // Forgets every packet below `least_unacked`.
  void DropOldPackets(int64_t least_unacked);

  DataSize total_data_acked() const { return total_data_acked_; }
  bool is_app_limited() const { return is_app_limited_; }
  // Number of queue positions in use (tracked packets and the gaps between them).
  int64_t tracked_span() const { return static_cast<int64_t>(queue_.size()); }
  int64_t first_tracked_number() const { return first_number_; }

 private:
  // The sampler's state at the moment a packet was sent.
  struct SentPacketState {
    Timestamp send_time;
    DataSize size;
    DataSize total_data_sent;
    DataSize total_data_sent_at_last_acked_packet;
    std::optional<Timestamp> last_acked_packet_sent_time;
    std::optional<Timestamp> last_acked_packet_ack_time;
    DataSize total_data_acked_at_the_last_acked_packet;
    bool is_app_limited = false;
  };
  struct Entry {
    SentPacketState state;
    bool present = false;
  };

  BandwidthSample SampleFrom(Timestamp ack_time, int64_t packet_number, const SentPacketState& sent);
  void Insert(int64_t packet_number, const SentPacketState& state);
  void Remove(int64_t packet_number);
  int64_t LastQueuedNumber() const { return first_number_ + static_cast<int64_t>(queue_.size()) - 1; }

  DataSize total_data_sent_;
  DataSize total_data_acked_;
  DataSize total_data_sent_at_last_acked_packet_;
  std::optional<Timestamp> last_acked_packet_sent_time_;
  std::optional<Timestamp> last_acked_packet_ack_time_;
  int64_t last_sent_packet_ = 0;
  bool is_app_limited_ = false;
  int64_t end_of_app_limited_phase_ = 0;

  // Entry of packet n at position n - first_number_.
  std::deque<Entry> queue_;
  int64_t first_number_ = 0;
  int64_t present_count_ = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_CONGESTION_CONTROLLER_BBR_BANDWIDTH_SAMPLER_H_
