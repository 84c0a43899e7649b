#include "webrtc/modules/remote_bitrate_estimator/inter_arrival.h"

#include "webrtc/rtc_base/logging.h"

namespace webrtc {
namespace {

constexpr int kReorderedResetThreshold = 3;
constexpr int64_t kArrivalTimeOffsetThresholdMs = 3000;
constexpr int64_t kBurstDeltaThresholdMs = 5;

// `a` is newer than `b` in 32-bit wrap-around order.
bool IsNewerTimestamp(uint32_t a, uint32_t b) {
  const uint32_t forward = a - b;
  if (forward == 0x80000000u) return a > b;
  return forward != 0 && forward < 0x80000000u;
}

}  // namespace

InterArrival::InterArrival(uint32_t timestamp_group_length_ticks, double timestamp_to_ms_coeff,
                           bool enable_burst_grouping)
    : timestamp_group_length_ticks_(timestamp_group_length_ticks),
      timestamp_to_ms_coeff_(timestamp_to_ms_coeff),
      burst_grouping_(enable_burst_grouping) {}

bool InterArrival::ComputeDeltas(uint32_t timestamp, int64_t arrival_time_ms, int64_t system_time_ms,
                                 size_t packet_size, uint32_t* timestamp_delta, int64_t* arrival_time_delta_ms,
                                 int* packet_size_delta) {
  bool calculated_deltas = false;
  if (current_timestamp_group_.IsFirstPacket()) {
    current_timestamp_group_.timestamp = timestamp;
    current_timestamp_group_.first_timestamp = timestamp;
  } else if (!PacketInOrder(timestamp)) {
    return false;
  } else if (NewTimestampGroup(arrival_time_ms, timestamp)) {
    if (prev_timestamp_group_.complete_time_ms >= 0) {
      *timestamp_delta = current_timestamp_group_.timestamp - prev_timestamp_group_.timestamp;
      *arrival_time_delta_ms = current_timestamp_group_.complete_time_ms - prev_timestamp_group_.complete_time_ms;
      const int64_t system_time_delta_ms =
          current_timestamp_group_.last_system_time_ms - prev_timestamp_group_.last_system_time_ms;
      if (*arrival_time_delta_ms - system_time_delta_ms >= kArrivalTimeOffsetThresholdMs) {
        RTC_LOG(LS_WARNING) << "The arrival time clock offset has changed (diff = "
                            << *arrival_time_delta_ms - system_time_delta_ms << " ms), resetting.";
        Reset();
        return false;
      }
      if (*arrival_time_delta_ms < 0) {
        ++num_consecutive_reordered_packets_;
        if (num_consecutive_reordered_packets_ >= kReorderedResetThreshold) {
          RTC_LOG(LS_WARNING) << "Packets are being reordered on the path from the socket to the bandwidth "
                                 "estimator. Ignoring this packet for bandwidth estimation, resetting.";
          Reset();
        }
        return false;
      }
      num_consecutive_reordered_packets_ = 0;
      *packet_size_delta = static_cast<int>(current_timestamp_group_.size) - static_cast<int>(prev_timestamp_group_.size);
      calculated_deltas = true;
    }
    prev_timestamp_group_ = current_timestamp_group_;
    current_timestamp_group_.first_timestamp = timestamp;
    current_timestamp_group_.timestamp = timestamp;
    current_timestamp_group_.size = 0;
  } else if (IsNewerTimestamp(timestamp, current_timestamp_group_.timestamp)) {
    current_timestamp_group_.timestamp = timestamp;
  }
  current_timestamp_group_.size += packet_size;
  current_timestamp_group_.complete_time_ms = arrival_time_ms;
  current_timestamp_group_.last_system_time_ms = system_time_ms;
  return calculated_deltas;
}

bool InterArrival::PacketInOrder(uint32_t timestamp) const {
  // Half a wrap or more behind the group's first packet: out of order.
  return timestamp - current_timestamp_group_.first_timestamp < 0x80000000u;
}

bool InterArrival::NewTimestampGroup(int64_t arrival_time_ms, uint32_t timestamp) const {
  if (BelongsToBurst(arrival_time_ms, timestamp)) return false;
  return timestamp - current_timestamp_group_.first_timestamp > timestamp_group_length_ticks_;
}

bool InterArrival::BelongsToBurst(int64_t arrival_time_ms, uint32_t timestamp) const {
  if (!burst_grouping_) return false;
  const uint32_t timestamp_diff = timestamp - current_timestamp_group_.timestamp;
  const int64_t ts_delta_ms = static_cast<int64_t>(timestamp_to_ms_coeff_ * timestamp_diff + 0.5);
  if (ts_delta_ms == 0) return true;
  const int64_t arrival_time_delta_ms = arrival_time_ms - current_timestamp_group_.complete_time_ms;
  return arrival_time_delta_ms - ts_delta_ms < 0 && arrival_time_delta_ms <= kBurstDeltaThresholdMs;
}

void InterArrival::Reset() {
  num_consecutive_reordered_packets_ = 0;
  current_timestamp_group_ = TimestampGroup();
  prev_timestamp_group_ = TimestampGroup();
}

}  // namespace webrtc
