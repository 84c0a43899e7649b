#ifndef WEBRTC_MODULES_RTP_RTCP_SOURCE_PACKET_LOSS_STATS_H_
#define WEBRTC_MODULES_RTP_RTCP_SOURCE_PACKET_LOSS_STATS_H_

#include <stdint.h>

#include <set>

#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

// Sorts lost RTP packets (known from NACKs) into single losses and runs of
// consecutive losses, across the sequence number wrap. Keeps at most about
// 100 numbers; older runs are folded into counts. Thread safe.
class PacketLossStats {
 public:
  PacketLossStats();
  ~PacketLossStats();
  PacketLossStats(const PacketLossStats&) = delete;
  PacketLossStats& operator=(const PacketLossStats&) = delete;

  void AddLostPacket(uint16_t sequence_number);
  // Runs of one lost packet.
  int GetSingleLossCount() const;
  // Runs of two or more lost packets, and the packets in them.
  int GetMultipleLossEventCount() const;
  int GetMultipleLossPacketCount() const;

 private:
  struct Counts {
    int single_losses = 0;
    int multiple_loss_events = 0;
    int multiple_loss_packets = 0;
  };

  Counts ComputeCounts() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void PruneBuffer() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  // Takes the oldest run out of the sets into the historic counts.
  void RemoveOldestRun() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  uint16_t TakeOldest() RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  bool WrappedSetPassedQuarter() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  rtc::CriticalSection lock_;
  std::set<uint16_t> lost_packets_buffer_ RTC_GUARDED_BY(lock_);
  // Numbers from after the sequence number wrap.
  std::set<uint16_t> lost_packets_wrapped_buffer_ RTC_GUARDED_BY(lock_);
  Counts historic_ RTC_GUARDED_BY(lock_);
};

}  // namespace webrtc

#endif  // WEBRTC_MODULES_RTP_RTCP_SOURCE_PACKET_LOSS_STATS_H_
