#ifndef WEBRTC_CALL_SEND_SIDE_BITRATE_ALLOCATOR_OBSERVER_H_
#define WEBRTC_CALL_SEND_SIDE_BITRATE_ALLOCATOR_OBSERVER_H_

#include <stdint.h>

namespace webrtc {

// A send stream's face towards the bitrate allocator.
class BitrateAllocatorObserver {
 public:
  // The stream's new share with the estimate's loss fractions (of 256),
  // congestion flag, RTT and probing interval; returns the part of
  // `bitrate_bps` the stream spends on protection.
  virtual uint32_t OnBitrateUpdated(uint32_t bitrate_bps, uint8_t fraction_congestion_loss,
                                    uint8_t fraction_background_loss, uint8_t more_like_congestion,
                                    int64_t rtt_ms, int64_t probing_interval_ms) = 0;

 protected:
  virtual ~BitrateAllocatorObserver() = default;
};

// Told the sum of the enforced minimums and the padding total whenever they
// change (the call).
class AllocationLimitObserver {
 public:
  virtual void OnAllocationLimits(uint32_t min_send_bitrate_bps,
                                  uint32_t max_padding_bitrate_bps) = 0;

 protected:
  virtual ~AllocationLimitObserver() = default;
};

}  // namespace webrtc

#endif  // WEBRTC_CALL_SEND_SIDE_BITRATE_ALLOCATOR_OBSERVER_H_
