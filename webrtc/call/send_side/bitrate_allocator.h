#ifndef WEBRTC_CALL_SEND_SIDE_BITRATE_ALLOCATOR_H_
#define WEBRTC_CALL_SEND_SIDE_BITRATE_ALLOCATOR_H_

#include <stdint.h>

#include <map>
#include <string>
#include <vector>

#include "webrtc/api/call_switches.h"
#include "webrtc/call/send_side/bitrate_allocator_observer.h"
#include "webrtc/rtc_base/criticalsection.h"
#include "webrtc/rtc_base/thread_annotations.h"

namespace webrtc {

class Clock;

// Shares the call's video budget among the registered send streams, in the
// order of their track labels' ranks: every stream gets its share with the
// estimate's loss and RTT, streams that cannot get their minimum are paused
// and resumed with hysteresis, and the sum of the enforced minimums and the
// padding total go to the limit observer. With the adapt-start-bitrate
// switch, streams registered in the first 2000 ms after the first
// registration get fixed label-dependent shares.
//
// One recursive lock covers all state; observers are called with it held
// (and may call back in), the limit observer without it.
class BitrateAllocator {
 public:
  static constexpr int64_t kStartWindowMs = 2000;
  static constexpr uint32_t kInitialNonzeroTargetBps = 300000;

  // Both borrowed; they outlive the allocator.
  BitrateAllocator(AllocationLimitObserver* limit_observer, const Clock* clock,
                   const CallSwitches& switches);
  // Reports the pause events to "WebRTC.Call.NumberOfPauseEvents".
  ~BitrateAllocator();
  BitrateAllocator(const BitrateAllocator&) = delete;
  BitrateAllocator& operator=(const BitrateAllocator&) = delete;

  // Registers `observer` or updates its limits in place, then tells it (and
  // the others, once an estimate is known) its share.
  void AddObserver(BitrateAllocatorObserver* observer, uint32_t min_bitrate_bps,
                   uint32_t max_bitrate_bps, uint32_t padding_bps, bool min_required,
                   const std::string& track_id);
  // Removes the observer whatever its allocation.
  void RemoveObserver(BitrateAllocatorObserver* observer);
  // Removes the observer when `force` or it has a positive allocation; an
  // encoder that timed out while paused stays registered.
  void RemoveObserverWithReason(BitrateAllocatorObserver* observer, bool force);
  // A new estimate: every observer gets its share.
  void OnNetworkEstimate(uint32_t target_bitrate_bps, uint8_t fraction_congestion_loss,
                         uint8_t fraction_background_loss, uint8_t more_like_congestion,
                         int64_t rtt_ms, int64_t probing_interval_ms);
  // The bitrate `observer` may start at: its allocation, or an even share
  // of the last non-zero estimate.
  uint32_t StartBitrateFor(BitrateAllocatorObserver* observer);
  size_t ObserverCount();
  // Replaces the ranks of track labels; lower ranks are served first.
  void SetTrackRanks(const std::map<std::string, uint16_t>& ranks);

 private:
  struct ObserverEntry {
    BitrateAllocatorObserver* observer;
    uint32_t min_bitrate_bps;
    uint32_t max_bitrate_bps;
    uint32_t padding_bps;
    bool min_required;
    int64_t allocated_bitrate_bps;
    double media_share;
    std::string track_id;
  };
  using Allocation = std::map<BitrateAllocatorObserver*, uint32_t>;

  void InsertByRank(ObserverEntry entry) RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void EraseEntry(BitrateAllocatorObserver* observer, bool force);
  void UpdateAllocationLimits();
  bool InStartWindow() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  uint32_t StartWindowShare(const ObserverEntry& entry) const;

  Allocation ComputeAllocation(uint32_t bitrate) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  Allocation ZeroAllocation() const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  Allocation LowRateAllocation(uint32_t bitrate) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  Allocation NormalRateAllocation(uint32_t bitrate, uint32_t sum_min) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  Allocation MaxRateAllocation(uint32_t bitrate, uint32_t sum_max) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  bool EnoughBitrateForAll(uint32_t bitrate, uint32_t sum_min) const
      RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);
  void DistributeEvenly(uint32_t bitrate, bool include_zero_allocations, int max_multiplier,
                        Allocation* allocation) const RTC_EXCLUSIVE_LOCKS_REQUIRED(lock_);

  static uint32_t LastAllocatedBitrate(const ObserverEntry& entry);
  static uint32_t MinBitrateWithHysteresis(const ObserverEntry& entry);
  static double ProtectionFactor(const ObserverEntry& entry);
  static void SetMediaShare(ObserverEntry* entry, uint32_t allocated, uint32_t protection);

  AllocationLimitObserver* const limit_observer_;
  const Clock* const clock_;
  const CallSwitches switches_;

  rtc::CriticalSection lock_;
  std::vector<ObserverEntry> entries_ RTC_GUARDED_BY(lock_);
  std::map<std::string, uint16_t> track_ranks_ RTC_GUARDED_BY(lock_);
  uint32_t last_target_bps_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t last_nonzero_target_bps_ RTC_GUARDED_BY(lock_) = kInitialNonzeroTargetBps;
  uint8_t last_congestion_loss_ RTC_GUARDED_BY(lock_) = 0;
  uint8_t last_background_loss_ RTC_GUARDED_BY(lock_) = 0;
  uint8_t last_more_like_congestion_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_rtt_ms_ RTC_GUARDED_BY(lock_) = 0;
  // Reaches observers only with a zero share before the first estimate.
  int64_t last_probing_interval_ms_ RTC_GUARDED_BY(lock_) = 0;
  int32_t pause_event_count_ RTC_GUARDED_BY(lock_) = 0;
  int64_t last_bwe_log_ms_ RTC_GUARDED_BY(lock_) = 0;
  bool start_window_marked_ RTC_GUARDED_BY(lock_) = false;
  int64_t start_window_begin_ms_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t total_requested_padding_bitrate_ RTC_GUARDED_BY(lock_) = 0;
  uint32_t total_requested_min_bitrate_ RTC_GUARDED_BY(lock_) = 0;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_SEND_SIDE_BITRATE_ALLOCATOR_H_
